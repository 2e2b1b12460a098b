#pragma once

#include "JournalCore/Sync/SyncProvider.h"

#include <functional>
#include <memory>
#include <QString>

namespace jg::test {

// Wraps a sync target and lets one stale write through, as a store that
// accepts a write whatever its condition says does when the writer's link is
// slow: the first conditional upload of a key ending in `keySuffix` after
// arm() first runs `meanwhile` (another library's whole run), then writes
// over whatever is there now without looking, and reports the object it
// finds there afterwards. Everything else goes straight to the target.
class StaleWriteSyncProvider : public SyncProvider {
public:
    explicit StaleWriteSyncProvider(std::shared_ptr<SyncProvider> base);

    void arm(QString keySuffix, std::function<void()> meanwhile);
    bool fired() const { return m_fired; }

    QString displayName() const override { return m_base->displayName(); }
    QList<RemoteObject> listRemote(const QString& prefix, std::stop_token stop) override;
    void download(const QString& key, const QString& destinationPath, std::stop_token stop) override;
    std::optional<QByteArray> downloadBytes(const QString& key, qint64 maxBytes,
                                            std::stop_token stop) override;
    void upload(const QString& key, const QString& sourcePath, const QString& contentType,
                std::stop_token stop) override;
    void remove(const QString& key, std::stop_token stop) override;
    void keepAside(const QString& key, const QString& asideKey, std::stop_token stop) override;
    std::optional<RemoteObject> uploadIfUnchanged(const QString& key, const QString& sourcePath,
                                                  const QString& contentType,
                                                  const std::optional<RemoteObject>& expected,
                                                  std::stop_token stop) override;
    bool holdsWritesUntilFlushed() const override { return m_base->holdsWritesUntilFlushed(); }
    void flushWrites() override { m_base->flushWrites(); }

private:
    std::shared_ptr<SyncProvider> m_base;
    QString m_keySuffix;
    std::function<void()> m_meanwhile;
    bool m_fired = false;
};

} // namespace jg::test
