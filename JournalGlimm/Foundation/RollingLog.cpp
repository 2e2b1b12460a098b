#include "JournalGlimm/Foundation/RollingLog.h"

#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Files/FilePath.h"
#include "JournalCore/Files/FileSystemCalls.h"
#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/Redaction.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace jg {

namespace {

constexpr mode_t privateFileMode = 0600;
constexpr qsizetype minimumSecretLength = 8;

QString standardised(const QString& folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// One finished file line: the stamp, one blank, the message with every line
// break turned into a line feed plus four blanks of indentation.
QString fileLine(const QDateTime& stamp, QString redacted)
{
    redacted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    redacted.replace(QLatin1Char('\n'), QStringLiteral("\n    "));
    return ISO8601::string(stamp) + QLatin1Char(' ') + redacted + QLatin1Char('\n');
}

} // namespace

RollingLog::RollingLog(qint64 limit, const QString& label)
    : m_homePath(QDir::homePath()), m_limit(limit), m_queue(label)
{
}

RollingLog::~RollingLog()
{
    m_queue.stop();
    closeHandle();
}

RollingLog& RollingLog::shared()
{
    static RollingLog* const instance = [] {
        // Statics that the queue uses are made first, so that at exit they
        // are destroyed only after the handler below has stopped the queue.
        Redaction::redact(QStringLiteral("warm-up"), QDir::homePath(), {});
        ISO8601::string(QDateTime::currentDateTimeUtc());
        auto* log = new RollingLog(defaultLimit, QStringLiteral("rolling-log"));
        std::atexit([] { shared().m_queue.stop(); });
        return log;
    }();
    return *instance;
}

void RollingLog::installAsLogSink()
{
    RollingLog& log = shared();
    setLogSink([&log](const QString& line) { log.append(line); });
}

void RollingLog::append(const QString& text)
{
    const QDateTime stamp = QDateTime::currentDateTimeUtc();
    // The process-wide set is taken now, so the file masks exactly what
    // standard error masked for this line.
    const QStringList processSecrets = Redaction::knownSecrets();
    m_queue.post([this, stamp, text, processSecrets] {
        enqueueLine(fileLine(stamp, Redaction::redact(text, m_homePath, fileSecrets(processSecrets))));
    });
}

void RollingLog::enqueueLine(QString line)
{
    if (m_folder) {
        write(line);
        return;
    }
    m_pending.append(std::move(line));
    if (m_pending.size() > heldLineLimit) {
        m_pending.remove(0, m_pending.size() - heldLineLimit);
    }
}

void RollingLog::setFolder(const std::optional<QString>& folder)
{
    m_queue.post([this, folder] {
        const bool same = folder.has_value() == m_folder.has_value() &&
                          (!folder || standardised(*folder) == standardised(*m_folder));
        if (same) {
            return;
        }
        closeHandle();
        m_folder = folder;
        if (!m_folder) {
            return;
        }
        const QStringList held = std::exchange(m_pending, {});
        // Secrets that became known while the lines were held are masked too:
        // a line held from before the secrets were loaded must not carry one
        // into the file. Redacting again never unmasks anything.
        const QStringList secrets = fileSecrets(Redaction::knownSecrets());
        for (const QString& line : held) {
            write(Redaction::redact(line, m_homePath, secrets));
        }
    });
}

void RollingLog::setSecrets(const QStringList& values)
{
    QStringList kept;
    for (const QString& value : values) {
        if (value.size() >= minimumSecretLength) {
            kept.append(value);
        }
    }
    m_queue.post([this, kept] { m_secrets = kept; });
}

void RollingLog::setLimit(qint64 bytes)
{
    m_queue.post([this, bytes] { m_limit = std::max(bytes, minimumLimit); });
}

QStringList RollingLog::fileSecrets(const QStringList& processSecrets) const
{
    QStringList secrets = m_secrets;
    for (const QString& value : processSecrets) {
        if (!secrets.contains(value)) {
            secrets.append(value);
        }
    }
    return secrets;
}

void RollingLog::write(const QString& line)
{
    if (!m_folder) {
        return;
    }
    const QByteArray bytes = line.toUtf8();
    if (m_fd < 0) {
        open();
    }
    // A line is never split, and an empty file takes the next line whole.
    if (m_size > 0 && m_size + bytes.size() > m_limit) {
        rotate();
    }
    if (m_fd < 0) {
        return;
    }
    if (FileSystemCalls::posix().writeAll(m_fd, bytes) == 0) {
        m_size += bytes.size();
    } else {
        closeHandle();
    }
}

void RollingLog::open()
{
    // The log folder holds nothing but our own logs: tighten one left open.
    PrivateFolder::tryCreate(*m_folder);
    PrivateFolder::tighten(*m_folder);
    const QByteArray path = FilePath::nativePath(QDir(*m_folder).filePath(currentFileName));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, privateFileMode);
    if (fd < 0) {
        return;
    }
    // A file left by an older run may be readable by others.
    ::fchmod(fd, privateFileMode);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    m_size = end > 0 ? qint64(end) : 0;
    m_fd = fd;
}

void RollingLog::rotate()
{
    closeHandle();
    const QDir folder(*m_folder);
    const QByteArray current = FilePath::nativePath(folder.filePath(currentFileName));
    const QByteArray previous = FilePath::nativePath(folder.filePath(previousFileName));
    ::unlink(previous.constData());
    // When the rename fails the old file is opened again and takes the line.
    ::rename(current.constData(), previous.constData());
    open();
}

void RollingLog::closeHandle()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = -1;
    m_size = 0;
}

QStringList RollingLog::copyFiles(const QString& destination)
{
    QStringList copied;
    m_queue.sync([&] {
        if (!m_folder) {
            return;
        }
        const QDir source(*m_folder);
        const QDir target(destination);
        for (const QLatin1StringView name : {currentFileName, previousFileName}) {
            const QString from = source.filePath(name);
            if (QFileInfo::exists(from) && QFile::copy(from, target.filePath(name))) {
                copied.append(name);
            }
        }
    });
    return copied;
}

void RollingLog::flush()
{
    m_queue.sync();
}

std::optional<QString> RollingLog::folder()
{
    std::optional<QString> folder;
    m_queue.sync([&] { folder = m_folder; });
    return folder;
}

int RollingLog::bufferedCount()
{
    int count = 0;
    m_queue.sync([&] { count = int(m_pending.size()); });
    return count;
}

qint64 RollingLog::limit()
{
    qint64 limit = 0;
    m_queue.sync([&] { limit = m_limit; });
    return limit;
}

QStringList RollingLog::secrets()
{
    QStringList secrets;
    m_queue.sync([&] { secrets = m_secrets; });
    return secrets;
}

} // namespace jg
