#pragma once

#include "JournalGlimm/Foundation/SerialQueue.h"

#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

namespace jg {

// The log file kept in the open library's ".cache/log", so that diagnostics
// can include it. Each line is time-stamped and redacted; a message of
// several lines becomes one entry whose continuation lines are indented by
// four blanks. Lines logged before a folder is known are held in memory (the
// newest 500) and written when one is set. The file rotates to
// "journalglimm.1.log" when the next line would take it past the limit.
//
// Every change and every file operation runs on the log's own serial queue:
// the asynchronous operations return at once and never wait on disk; the
// synchronous ones wait for the queue and must not be called from it.
// The folder and files are created user-only (0700, 0600). File errors are
// absorbed: a line that cannot be written is lost and the next one tries again.
class RollingLog {
public:
    static constexpr qint64 defaultLimit = 1'000'000;
    static constexpr qint64 minimumLimit = 256;
    static constexpr int heldLineLimit = 500;
    static constexpr QLatin1StringView currentFileName{"journalglimm.log"};
    static constexpr QLatin1StringView previousFileName{"journalglimm.1.log"};

    // The limit is used as given (not raised to the minimum).
    RollingLog(qint64 limit, const QString& label);
    // Writes what is still queued, then closes the file.
    ~RollingLog();

    RollingLog(const RollingLog&) = delete;
    RollingLog& operator=(const RollingLog&) = delete;

    // The process-wide log that `log()` feeds once `installAsLogSink` ran.
    // Made on first use and never destroyed; at normal exit it writes what is
    // still queued.
    static RollingLog& shared();
    // Routes every `log()` line to the shared instance.
    static void installAsLogSink();

    // Queues one message, stamped with the time of this call. It is masked
    // with this log's secrets and with the process-wide known secrets.
    void append(const QString& text);
    // Sets or clears the log folder. The same folder given by an equivalent
    // path changes nothing; another folder closes the file and writes the
    // held lines there.
    void setFolder(const std::optional<QString>& folder);
    // Replaces this log's own secrets; values under eight characters are
    // dropped. Lines queued before the call keep the masking of their time.
    void setSecrets(const QStringList& values);
    // The rotation threshold from the next line on, at least `minimumLimit`.
    void setLimit(qint64 bytes);

    // Copies the current and then the previous file into `destination` under
    // their own names; returns the names copied (a missing file, or one whose
    // name is already taken there, is skipped).
    QStringList copyFiles(const QString& destination);
    // Returns when everything queued before it has run.
    void flush();
    std::optional<QString> folder();
    int bufferedCount();
    // What `setLimit` and `setSecrets` last set (once the queue ran them), so
    // that a caller changing them for a while can put them back.
    qint64 limit();
    QStringList secrets();

private:
    void enqueueLine(QString line);
    void write(const QString& line);
    void open();
    void rotate();
    void closeHandle();
    QStringList fileSecrets(const QStringList& processSecrets) const;

    // Everything below is touched only on the queue.
    const QString m_homePath;
    std::optional<QString> m_folder;
    QStringList m_pending;
    int m_fd = -1;
    qint64 m_size = 0;
    qint64 m_limit;
    QStringList m_secrets;

    // Last, so the queue stops before the state it works on goes away.
    SerialQueue m_queue;
};

} // namespace jg
