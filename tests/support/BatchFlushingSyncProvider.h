#pragma once

#include "support/InMemorySyncProvider.h"

#include <functional>
#include <mutex>
#include <optional>
#include <QByteArray>
#include <QHash>
#include <QMap>

namespace jg {

// An in-memory target that keeps its writes as a folder on a disk does when
// it flushes them in batches: an upload or removal shows at once, but lasts
// only once flushWrites() has run. What a power failure would leave at any
// moment is at hand: a file written since the last flush is torn (half its
// bytes) when it is new, and the one it replaced, or removed, is back.
class BatchFlushingSyncProvider : public InMemorySyncProvider {
public:
    // Called after every upload, removal and flush with how many of them
    // there were so far, counting from 1; set before the first write.
    std::function<void(int step)> afterStep;

    bool holdsWritesUntilFlushed() const override { return true; }
    void flushWrites() override;

    std::optional<RemoteObject> uploadReportingObject(const QString& key, const QString& sourcePath,
                                                      const QString& contentType,
                                                      std::stop_token stop) override;
    void remove(const QString& key, std::stop_token stop) override;
    // Read and copied in memory, as a folder reads them in place.
    std::optional<QByteArray> downloadBytes(const QString& key, qint64 maxBytes,
                                            std::stop_token stop) override;
    void keepAside(const QString& key, const QString& asideKey, std::stop_token stop) override;

    // Every key and its bytes as a power failure now would leave them.
    QMap<QString, QByteArray> afterPowerCut() const;

private:
    // Remembers what `key` durably held before its first write since the
    // last flush.
    void noteWrite(const QString& key);
    void stepDone();

    mutable std::mutex m_lock;
    // The durable content of each key written since the last flush; nothing
    // for a key that held nothing.
    QHash<QString, std::optional<QByteArray>> m_unflushed;
    int m_steps = 0;
};

} // namespace jg
