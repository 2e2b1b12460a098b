/*
 * Passes sync calls on to a wrapped target after noting them in one list. Listing, downloading,
 * uploading and removing first go through enter(), which appends the call, tells the observer and
 * may throw, so a call chosen to fail never reaches the target. The conditional and reporting
 * uploads also pass their answer through reported(), which can falsify it. One mutex guards the
 * list, the armed failure, the reporting mode and the observer, and it is released before the
 * wrapped target is called.
 */
#include "support/RecordingSyncProvider.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Sync/SyncEngine.h"

namespace jg::test {

RecordingSyncProvider::RecordingSyncProvider(std::shared_ptr<SyncProvider> base) : m_base(std::move(base)) {}

QList<RemoteObject> RecordingSyncProvider::listRemote(const QString& prefix, std::stop_token stop)
{
    enter(QStringLiteral("list ") + prefix);
    return m_base->listRemote(prefix, std::move(stop));
}

void RecordingSyncProvider::download(const QString& key, const QString& destinationPath, std::stop_token stop)
{
    enter(QStringLiteral("download ") + key);
    m_base->download(key, destinationPath, std::move(stop));
}

void RecordingSyncProvider::upload(const QString& key, const QString& sourcePath, const QString& contentType,
                                   std::stop_token stop)
{
    enter(QStringLiteral("upload ") + key);
    m_base->upload(key, sourcePath, contentType, std::move(stop));
}

void RecordingSyncProvider::remove(const QString& key, std::stop_token stop)
{
    enter(QStringLiteral("remove ") + key);
    m_base->remove(key, std::move(stop));
}

std::optional<RemoteObject> RecordingSyncProvider::uploadReportingObject(const QString& key,
                                                                         const QString& sourcePath,
                                                                         const QString& contentType,
                                                                         std::stop_token stop)
{
    enter(QStringLiteral("upload ") + key);
    // The answer is altered only after the upload has finished, so the file is stored even when
    // the caller is told nothing.
    return reported(
        SyncProviders::uploadReportingObject(*m_base, key, sourcePath, contentType, std::move(stop)));
}

std::optional<RemoteObject>
RecordingSyncProvider::uploadIfUnchanged(const QString& key, const QString& sourcePath,
                                         const QString& contentType,
                                         const std::optional<RemoteObject>& expected, std::stop_token stop)
{
    enter(QStringLiteral("upload ") + key);
    return reported(m_base->uploadIfUnchanged(key, sourcePath, contentType, expected, std::move(stop)));
}

std::optional<RemoteObject> RecordingSyncProvider::reported(std::optional<RemoteObject> stored) const
{
    const std::lock_guard lock(m_mutex);
    if (m_reporting == Reporting::nothing) {
        return std::nullopt;
    }
    // A stored size of 100 bytes is answered as 101; an answer that was already empty stays empty.
    if (stored && m_reporting == Reporting::wrongSize) {
        stored->byteSize += 1;
    }
    return stored;
}

void RecordingSyncProvider::setReporting(Reporting reporting)
{
    const std::lock_guard lock(m_mutex);
    m_reporting = reporting;
}

bool RecordingSyncProvider::allowsWrites() const
{
    // Not recorded, so asking this does not shift the numbers that failCall() counts by.
    return SyncProviders::writesAllowed(*m_base);
}

bool RecordingSyncProvider::isWriteRefusal(const std::exception_ptr& error) const noexcept
{
    return SyncProviders::isWriteRefusal(*m_base, error);
}

QStringList RecordingSyncProvider::calls(const QString& entryID) const
{
    const std::lock_guard lock(m_mutex);
    if (entryID.isEmpty()) {
        return m_calls;
    }
    const QString folder = SyncEngine::remoteKey(entryID, QString());
    QStringList calls;
    // Each call is copied because replace() edits in place. Calls about other entries do not
    // contain the folder and keep their full key.
    for (QString call : m_calls) {
        calls.append(call.replace(folder, QString()));
    }
    return calls;
}

QStringList RecordingSyncProvider::writes() const
{
    QStringList writes;
    // calls() takes the mutex itself, so this method must not hold it: a std::mutex cannot be
    // locked twice by one thread.
    for (const QString& call : calls()) {
        if (call.startsWith(QLatin1String("upload ")) || call.startsWith(QLatin1String("remove "))) {
            writes.append(call);
        }
    }
    return writes;
}

void RecordingSyncProvider::clear()
{
    const std::lock_guard lock(m_mutex);
    m_calls.clear();
    // The armed position refers to the list just emptied, so it is dropped too. The observer and
    // the reporting mode stay.
    m_failAt = 0;
}

void RecordingSyncProvider::failCall(int number)
{
    const std::lock_guard lock(m_mutex);
    // Stored as a position in the list: after 3 calls, failCall(2) stores 5, and the second call
    // from now fails.
    m_failAt = number > 0 ? int(m_calls.size()) + number : 0;
}

int RecordingSyncProvider::callCount() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_calls.size());
}

void RecordingSyncProvider::setObserver(std::function<void(int, const QString&)> observer)
{
    const std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

// The observer runs with the mutex held, so it must not call back into methods that lock it, such
// as calls() or setObserver(). A failing call is still recorded and observed before the throw.
void RecordingSyncProvider::enter(const QString& call)
{
    const std::lock_guard lock(m_mutex);
    m_calls.append(call);
    if (m_observer) {
        m_observer(int(m_calls.size()), call);
    }
    if (m_failAt != 0 && m_calls.size() == m_failAt) {
        // Disarmed before throwing, so a retry of the same call goes through.
        m_failAt = 0;
        throw JournalError::network(QStringLiteral("The network connection was lost"));
    }
}

} // namespace jg::test
