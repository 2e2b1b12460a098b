/*
 * Forwards calls to an inner sync target while counting them by operation name. The forwarding
 * methods here call enter() first, which records the call and throws the oldest queued error, if
 * there is one; the inner target is reached only when enter() returns. One mutex guards the
 * counts, the queue and the remembered values, and it is not held while the inner target works.
 */
#include "support/CountingSyncProvider.h"

namespace jg {

CountingSyncProvider::CountingSyncProvider(std::shared_ptr<SyncProvider> inner) : m_inner(std::move(inner)) {}

QList<RemoteObject> CountingSyncProvider::listRemote(const QString& prefix, std::stop_token stop)
{
    enter(QStringLiteral("listRemote"));
    return m_inner->listRemote(prefix, std::move(stop));
}

void CountingSyncProvider::download(const QString& key, const QString& destinationPath, std::stop_token stop)
{
    enter(QStringLiteral("download"), destinationPath);
    m_inner->download(key, destinationPath, std::move(stop));
}

std::optional<QByteArray> CountingSyncProvider::downloadBytes(const QString& key, qint64 maxBytes,
                                                              std::stop_token stop)
{
    enter(QStringLiteral("downloadBytes"));
    {
        // Stored only after enter() has returned, so a call that fails by a queued error leaves
        // the earlier limit in place. The block ends the lock before the inner download starts.
        const std::lock_guard guard(m_mutex);
        m_lastByteLimit = maxBytes;
    }
    return m_inner->downloadBytes(key, maxBytes, std::move(stop));
}

void CountingSyncProvider::upload(const QString& key, const QString& sourcePath, const QString& contentType,
                                  std::stop_token stop)
{
    enter(QStringLiteral("upload"), sourcePath);
    m_inner->upload(key, sourcePath, contentType, std::move(stop));
}

void CountingSyncProvider::remove(const QString& key, std::stop_token stop)
{
    enter(QStringLiteral("remove"));
    m_inner->remove(key, std::move(stop));
}

void CountingSyncProvider::failNextCall(std::exception_ptr error)
{
    const std::lock_guard lock(m_mutex);
    m_failures.push_back(std::move(error));
}

int CountingSyncProvider::calls(const QString& operation) const
{
    const std::lock_guard lock(m_mutex);
    // value() gives 0 for an operation that was not called and, unlike operator[], adds no entry.
    return m_calls.value(operation);
}

int CountingSyncProvider::totalCalls() const
{
    const std::lock_guard lock(m_mutex);
    int total = 0;
    for (const int count : m_calls) {
        total += count;
    }
    return total;
}

qint64 CountingSyncProvider::lastByteLimit() const
{
    const std::lock_guard guard(m_mutex);
    // Still -1 while no downloadBytes call has got past enter().
    return m_lastByteLimit;
}

QString CountingSyncProvider::lastLocalPath() const
{
    const std::lock_guard lock(m_mutex);
    return m_lastLocalPath;
}

void CountingSyncProvider::enter(const QString& operation, const QString& localPath)
{
    std::exception_ptr failure;
    {
        const std::lock_guard lock(m_mutex);
        // Counted before the queue is looked at, so failed calls count too: with one error queued,
        // two remove() calls give calls("remove") 2 while the inner target sees one.
        ++m_calls[operation];
        // Operations without a local file pass an empty path, which must not wipe the path of the
        // last download or upload.
        if (!localPath.isEmpty()) {
            m_lastLocalPath = localPath;
        }
        if (!m_failures.empty()) {
            // Taken from the front, so errors are thrown in the order they were queued, one for
            // each call.
            failure = m_failures.front();
            m_failures.pop_front();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

std::optional<RemoteObject> CountingReportingSyncProvider::uploadReportingObject(const QString& key,
                                                                                 const QString& sourcePath,
                                                                                 const QString& contentType,
                                                                                 std::stop_token stop)
{
    // Shares the name "upload" with the plain method, so calls("upload") covers both. It does not
    // go through upload(), which would count the call twice.
    enter(QStringLiteral("upload"), sourcePath);
    return SyncProviders::uploadReportingObject(*m_inner, key, sourcePath, contentType, std::move(stop));
}

} // namespace jg
