#pragma once

#include "JournalCore/Sync/SyncProvider.h"

#include <memory>

namespace jg {

class CloudSyncMonitor;

// The layer of the managed-cloud chain that tells the monitor what failed.
// Every call goes to the wrapped provider unchanged; a failure is recorded
// and then thrown on as it was, and a listing (the start of every sync run)
// begins a new pass first. Holds no state of its own: safe from several
// threads at once.
class MonitoredCloudProvider final : public SyncUploadReporting {
public:
    MonitoredCloudProvider(std::shared_ptr<SyncProvider> base, std::shared_ptr<CloudSyncMonitor> monitor);

    QString displayName() const override;
    QList<RemoteObject> listRemote(const QString& prefix, std::stop_token stop) override;
    void download(const QString& key, const QString& destinationPath, std::stop_token stop) override;
    std::optional<QByteArray> downloadBytes(const QString& key, qint64 maxBytes,
                                            std::stop_token stop) override;
    void upload(const QString& key, const QString& sourcePath, const QString& contentType,
                std::stop_token stop) override;
    // The wrapped provider's object when it reports, else nothing after a
    // plain upload.
    std::optional<RemoteObject> uploadReportingObject(const QString& key, const QString& sourcePath,
                                                      const QString& contentType,
                                                      std::stop_token stop) override;
    // The wrapped provider's conditional upload; its refusal is no failure
    // of the cloud and is not recorded.
    std::optional<RemoteObject> uploadIfUnchanged(const QString& key, const QString& sourcePath,
                                                  const QString& contentType,
                                                  const std::optional<RemoteObject>& expected,
                                                  std::stop_token stop) override;
    void remove(const QString& key, std::stop_token stop) override;
    bool holdsWritesUntilFlushed() const override;
    void flushWrites() override;
    void keepAside(const QString& key, const QString& asideKey, std::stop_token stop) override;

    const std::shared_ptr<SyncProvider>& base() const { return m_base; }
    const std::shared_ptr<CloudSyncMonitor>& monitor() const { return m_monitor; }

private:
    template <typename Call> auto watched(Call&& call);

    std::shared_ptr<SyncProvider> m_base;
    std::shared_ptr<CloudSyncMonitor> m_monitor;
};

} // namespace jg
