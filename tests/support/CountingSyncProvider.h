#pragma once

#include "JournalCore/Sync/SyncProvider.h"

#include <deque>
#include <memory>
#include <mutex>
#include <QHash>

namespace jg {

// A wrapper that counts the calls reaching a sync target and can make the
// next calls fail, for tests of the wrappers stacked on a target. It passes
// every call to its inner target, plain upload() for uploads: it does not
// report what it stored (CountingReportingSyncProvider does).
class CountingSyncProvider : public virtual SyncProvider {
public:
    explicit CountingSyncProvider(std::shared_ptr<SyncProvider> inner);

    QString displayName() const override { return m_inner->displayName(); }
    QList<RemoteObject> listRemote(const QString& prefix, std::stop_token stop) override;
    void download(const QString& key, const QString& destinationPath, std::stop_token stop) override;
    // Counted as "downloadBytes", its limit kept.
    std::optional<QByteArray> downloadBytes(const QString& key, qint64 maxBytes,
                                            std::stop_token stop) override;
    void upload(const QString& key, const QString& sourcePath, const QString& contentType,
                std::stop_token stop) override;
    void remove(const QString& key, std::stop_token stop) override;

    // The next call (of any kind) throws `error` instead of reaching the
    // inner target; several queued errors fail as many calls.
    void failNextCall(std::exception_ptr error);

    // Calls that reached this wrapper, by operation: "listRemote",
    // "download", "downloadBytes", "upload", "remove".
    int calls(const QString& operation) const;
    int totalCalls() const;
    // The local file of the latest download or upload.
    QString lastLocalPath() const;
    // The limit of the latest downloadBytes.
    qint64 lastByteLimit() const;

protected:
    // Counts the call and throws a queued error, if any.
    void enter(const QString& operation, const QString& localPath = QString());

    std::shared_ptr<SyncProvider> m_inner;

private:
    mutable std::mutex m_mutex;
    QHash<QString, int> m_calls;
    std::deque<std::exception_ptr> m_failures;
    QString m_lastLocalPath;
    qint64 m_lastByteLimit = -1;
};

// The same, reporting what the inner target stored (counted as "upload").
class CountingReportingSyncProvider : public CountingSyncProvider, public SyncUploadReporting {
public:
    using CountingSyncProvider::CountingSyncProvider;

    std::optional<RemoteObject> uploadReportingObject(const QString& key, const QString& sourcePath,
                                                      const QString& contentType,
                                                      std::stop_token stop) override;
};

} // namespace jg
