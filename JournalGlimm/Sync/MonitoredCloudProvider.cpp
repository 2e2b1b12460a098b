/*
 * Forwards storage calls to a wrapped provider and reports failures to a shared monitor on the way
 * out. Transfers, listings and removals pass through one helper, watched, which records an
 * exception and rethrows it, so callers see the same error as without this layer. A listing of the
 * whole target also opens a new pass in the monitor before the call is forwarded.
 */
#include "JournalGlimm/Sync/MonitoredCloudProvider.h"

#include "JournalCore/Sync/SyncEngine.h"
#include "JournalGlimm/Sync/CloudSyncMonitor.h"

namespace jg {

MonitoredCloudProvider::MonitoredCloudProvider(std::shared_ptr<SyncProvider> base,
                                               std::shared_ptr<CloudSyncMonitor> monitor)
    : m_base(std::move(base)), m_monitor(std::move(monitor))
{
}

// The return type is deduced from the body, so this definition has to stay above the methods that
// use it. It also fits calls that return nothing, as returning a void expression is allowed.
template <typename Call> auto MonitoredCloudProvider::watched(Call&& call)
{
    try {
        return call();
    } catch (const RemoteObjectChanged&) {
        // This handler must come before the catch-all, which would otherwise record a changed
        // remote object as a failure of the cloud.
        throw;
    } catch (...) {
        m_monitor->record(std::current_exception());
        throw;
    }
}

QString MonitoredCloudProvider::displayName() const
{
    return m_base->displayName();
}

QList<RemoteObject> MonitoredCloudProvider::listRemote(const QString& prefix, std::stop_token stop)
{
    // A run lists the whole target once, at its start: what the monitor
    // holds from here on belongs to this run. A narrower listing is a look
    // at one entry again within the run.
    if (prefix == SyncEngine::remotePrefix) {
        // Done before the listing is tried, so that a failure of the listing itself counts towards
        // the new run.
        m_monitor->beginPass();
    }
    // The token can be moved out of the captured parameter because watched invokes the call
    // exactly once.
    return watched([&] { return m_base->listRemote(prefix, std::move(stop)); });
}

void MonitoredCloudProvider::download(const QString& key, const QString& destinationPath,
                                      std::stop_token stop)
{
    watched([&] { m_base->download(key, destinationPath, std::move(stop)); });
}

std::optional<QByteArray> MonitoredCloudProvider::downloadBytes(const QString& key, qint64 maxBytes,
                                                                std::stop_token stop)
{
    return watched([&] { return m_base->downloadBytes(key, maxBytes, std::move(stop)); });
}

void MonitoredCloudProvider::upload(const QString& key, const QString& sourcePath, const QString& contentType,
                                    std::stop_token stop)
{
    // Not wrapped in watched here: the method called does that already, and a second layer would
    // record one failure twice. The returned object is dropped.
    uploadReportingObject(key, sourcePath, contentType, std::move(stop));
}

std::optional<RemoteObject> MonitoredCloudProvider::uploadReportingObject(const QString& key,
                                                                          const QString& sourcePath,
                                                                          const QString& contentType,
                                                                          std::stop_token stop)
{
    return watched([&] {
        return SyncProviders::uploadReportingObject(*m_base, key, sourcePath, contentType, std::move(stop));
    });
}

std::optional<RemoteObject>
MonitoredCloudProvider::uploadIfUnchanged(const QString& key, const QString& sourcePath,
                                          const QString& contentType,
                                          const std::optional<RemoteObject>& expected, std::stop_token stop)
{
    return watched(
        [&] { return m_base->uploadIfUnchanged(key, sourcePath, contentType, expected, std::move(stop)); });
}

void MonitoredCloudProvider::remove(const QString& key, std::stop_token stop)
{
    watched([&] { m_base->remove(key, std::move(stop)); });
}

bool MonitoredCloudProvider::holdsWritesUntilFlushed() const
{
    return m_base->holdsWritesUntilFlushed();
}

void MonitoredCloudProvider::flushWrites()
{
    m_base->flushWrites();
}

void MonitoredCloudProvider::keepAside(const QString& key, const QString& asideKey, std::stop_token stop)
{
    watched([&] { m_base->keepAside(key, asideKey, std::move(stop)); });
}

} // namespace jg
