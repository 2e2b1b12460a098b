/*
 * Simulates a disk that loses unflushed writes. Each write first records what the key held, then
 * changes the in-memory store, then reports a step; a flush forgets the records, which makes the
 * current content the durable one. afterPowerCut() lays the records over the current content
 * without changing either.
 */
#include "support/BatchFlushingSyncProvider.h"

#include "JournalCore/Support/JournalError.h"

#include <limits>

namespace jg {

void BatchFlushingSyncProvider::flushWrites()
{
    {
        const std::lock_guard guard(m_lock);
        m_unflushed.clear();
    }
    // Called outside the block above because stepDone() takes the same non-recursive lock.
    stepDone();
}

std::optional<RemoteObject> BatchFlushingSyncProvider::uploadReportingObject(const QString& key,
                                                                             const QString& sourcePath,
                                                                             const QString& contentType,
                                                                             std::stop_token stop)
{
    // Must come before the write, while the old bytes can still be read. If the upload throws, the
    // record stays and no step is counted.
    noteWrite(key);
    std::optional<RemoteObject> stored =
        InMemorySyncProvider::uploadReportingObject(key, sourcePath, contentType, std::move(stop));
    stepDone();
    return stored;
}

void BatchFlushingSyncProvider::remove(const QString& key, std::stop_token stop)
{
    noteWrite(key);
    InMemorySyncProvider::remove(key, std::move(stop));
    stepDone();
}

std::optional<QByteArray> BatchFlushingSyncProvider::downloadBytes(const QString& key, qint64 maxBytes,
                                                                   std::stop_token stop)
{
    if (stop.stop_requested()) {
        throw JournalError::cancelled();
    }
    const std::optional<QByteArray> stored = bytes(key);
    if (!stored) {
        throw JournalError::sync(QStringLiteral("No object stored under ") + key);
    }
    // Too large gives nothing, while a missing key throws; exactly `maxBytes` is still returned.
    return stored->size() > maxBytes ? std::nullopt : stored;
}

void BatchFlushingSyncProvider::keepAside(const QString& key, const QString& asideKey, std::stop_token stop)
{
    // With the largest limit the result always holds bytes, so it can be dereferenced below. A
    // missing key throws before anything is recorded.
    const std::optional<QByteArray> stored = downloadBytes(key, std::numeric_limits<qint64>::max(), stop);
    noteWrite(asideKey);
    put(asideKey, *stored);
    stepDone();
}

QMap<QString, QByteArray> BatchFlushingSyncProvider::afterPowerCut() const
{
    QMap<QString, QByteArray> held;
    for (const QString& key : keys()) {
        held.insert(key, bytes(key).value_or(QByteArray()));
    }
    const std::lock_guard guard(m_lock);
    for (auto it = m_unflushed.cbegin(); it != m_unflushed.cend(); ++it) {
        if (it.value()) {
            held.insert(it.key(), *it.value());
        } else if (held.contains(it.key())) {
            // The key held nothing at the last flush, so its new content is torn: 9 bytes become
            // 4. A key both created and removed since then is simply absent.
            held[it.key()].truncate(held[it.key()].size() / 2);
        }
    }
    return held;
}

void BatchFlushingSyncProvider::noteWrite(const QString& key)
{
    const std::optional<QByteArray> before = bytes(key);
    const std::lock_guard guard(m_lock);
    // Only the first write since a flush counts: after A is replaced by B and then C, the record
    // is still A.
    if (!m_unflushed.contains(key)) {
        m_unflushed.insert(key, before);
    }
}

void BatchFlushingSyncProvider::stepDone()
{
    int step = 0;
    {
        const std::lock_guard guard(m_lock);
        step = ++m_steps;
    }
    // Runs without the lock, so the callback may call afterPowerCut(), which takes it.
    if (afterStep) {
        afterStep(step);
    }
}

} // namespace jg
