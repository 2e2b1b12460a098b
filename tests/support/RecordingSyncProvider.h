#pragma once

#include "JournalCore/Sync/SyncProvider.h"

#include <functional>
#include <memory>
#include <mutex>
#include <QStringList>

namespace jg::test {

// Wraps a sync target, writes down every call made to it, and can fail one
// chosen call, the way a dropped connection would. Reports what it stored
// and gates writes exactly when the wrapped target does.
class RecordingSyncProvider : public SyncUploadReporting, public SyncWriteGating {
public:
    explicit RecordingSyncProvider(std::shared_ptr<SyncProvider> base);

    QString displayName() const override { return m_base->displayName(); }
    QList<RemoteObject> listRemote(const QString& prefix, std::stop_token stop) override;
    void download(const QString& key, const QString& destinationPath, std::stop_token stop) override;
    void upload(const QString& key, const QString& sourcePath, const QString& contentType,
                std::stop_token stop) override;
    void remove(const QString& key, std::stop_token stop) override;
    // Passed on unrecorded: it changes nothing a listing shows.
    void flushWrites() override { m_base->flushWrites(); }
    bool holdsWritesUntilFlushed() const override { return m_base->holdsWritesUntilFlushed(); }
    std::optional<RemoteObject> uploadReportingObject(const QString& key, const QString& sourcePath,
                                                      const QString& contentType,
                                                      std::stop_token stop) override;
    // Recorded as "upload <key>"; the condition goes to the wrapped target.
    std::optional<RemoteObject> uploadIfUnchanged(const QString& key, const QString& sourcePath,
                                                  const QString& contentType,
                                                  const std::optional<RemoteObject>& expected,
                                                  std::stop_token stop) override;
    bool allowsWrites() const override;
    bool isWriteRefusal(const std::exception_ptr& error) const noexcept override;

    // The calls so far, as "list <prefix>", "download <key>", "upload <key>"
    // and "remove <key>", the entry folder taken off keys below "entries/"
    // when `entryID` is given and the key is one of its files.
    QStringList calls(const QString& entryID = QString()) const;
    // The calls that change the target (uploads and removals).
    QStringList writes() const;
    void clear();

    // What uploadReportingObject answers: the wrapped target's object, or, as
    // targets that cannot tell or misreport do, nothing or a wrong size.
    enum class Reporting { asStored, nothing, wrongSize };
    void setReporting(Reporting reporting);

    // Makes the `number`-th call from now (1 for the next) throw
    // JournalError::network before it reaches the target; 0 disarms.
    void failCall(int number);
    // Calls since the last clear().
    int callCount() const;

    // Told of every call as it is made, with its number since the last
    // clear(), before it reaches the target.
    void setObserver(std::function<void(int number, const QString& call)> observer);

private:
    // Records the call and throws when it is the one chosen to fail.
    void enter(const QString& call);
    // What an upload answers, given what the wrapped target stored.
    std::optional<RemoteObject> reported(std::optional<RemoteObject> stored) const;

    std::shared_ptr<SyncProvider> m_base;
    mutable std::mutex m_mutex;
    QStringList m_calls;
    int m_failAt = 0;
    Reporting m_reporting = Reporting::asStored;
    std::function<void(int, const QString&)> m_observer;
};

} // namespace jg::test
