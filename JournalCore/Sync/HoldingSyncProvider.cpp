/*
 * Puts a hold check in front of another sync target's writes and forwards the rest untouched. Each
 * upload, removal or keepAside() first passes the key it writes to checkNotHeld(), which takes the
 * entry id from the key and throws EntryHeld when the shared set contains it; the wrapped target
 * is then not called at all. Listing, downloads and flushes go straight through. SyncEngine hands
 * a failed entry's error to isWriteRefusal(), which recognises EntryHeld, so the entry counts as
 * pending instead of failed.
 */
#include "JournalCore/Sync/HoldingSyncProvider.h"

#include "JournalCore/Sync/SyncEngine.h"

#include <exception>

namespace jg {

namespace {

// What a write under a held entry meets.
class EntryHeld final : public std::exception {
public:
    const char* what() const noexcept override { return "The entry is held back from sync"; }
};

// The entry id of "entries/<year>/<id>/…"; empty for any other key.
QString entryIDOf(const QString& key)
{
    // The prefix ends in "/", so "entries/2024/X/entry.json" leaves the parts "2024", "X" and
    // "entry.json", and part 1 is the id. "entries/2024/X" alone leaves two parts and counts as no
    // entry's key.
    if (!key.startsWith(SyncEngine::remotePrefix)) {
        return {};
    }
    const QStringList parts = key.mid(SyncEngine::remotePrefix.size()).split(u'/');
    return parts.size() >= 3 ? parts.at(1) : QString();
}

} // namespace

void HoldingSyncProvider::Held::set(const QSet<QString>& ids)
{
    // Replaces the whole set under the lock. A write that has already passed its check goes on;
    // the next check sees the new ids.
    std::lock_guard guard(m_lock);
    m_ids = ids;
}

bool HoldingSyncProvider::Held::contains(const QString& id) const
{
    std::lock_guard guard(m_lock);
    return m_ids.contains(id);
}

HoldingSyncProvider::HoldingSyncProvider(std::shared_ptr<SyncProvider> base, std::shared_ptr<const Held> held)
    : m_base(std::move(base)), m_held(std::move(held))
{
}

QString HoldingSyncProvider::displayName() const
{
    return m_base->displayName();
}

QList<RemoteObject> HoldingSyncProvider::listRemote(const QString& prefix, std::stop_token stop)
{
    return m_base->listRemote(prefix, std::move(stop));
}

void HoldingSyncProvider::download(const QString& key, const QString& destinationPath, std::stop_token stop)
{
    m_base->download(key, destinationPath, std::move(stop));
}

std::optional<QByteArray> HoldingSyncProvider::downloadBytes(const QString& key, qint64 maxBytes,
                                                             std::stop_token stop)
{
    return m_base->downloadBytes(key, maxBytes, std::move(stop));
}

void HoldingSyncProvider::upload(const QString& key, const QString& sourcePath, const QString& contentType,
                                 std::stop_token stop)
{
    checkNotHeld(key);
    m_base->upload(key, sourcePath, contentType, std::move(stop));
}

std::optional<RemoteObject> HoldingSyncProvider::uploadReportingObject(const QString& key,
                                                                       const QString& sourcePath,
                                                                       const QString& contentType,
                                                                       std::stop_token stop)
{
    checkNotHeld(key);
    return SyncProviders::uploadReportingObject(*m_base, key, sourcePath, contentType, std::move(stop));
}

std::optional<RemoteObject>
HoldingSyncProvider::uploadIfUnchanged(const QString& key, const QString& sourcePath,
                                       const QString& contentType,
                                       const std::optional<RemoteObject>& expected, std::stop_token stop)
{
    checkNotHeld(key);
    return m_base->uploadIfUnchanged(key, sourcePath, contentType, expected, std::move(stop));
}

std::optional<RemoteObject>
HoldingSyncProvider::uploadBytesIfUnchanged(const QString& key, const QByteArray& bytes,
                                            const QString& contentType,
                                            const std::optional<RemoteObject>& expected, std::stop_token stop)
{
    // EntryHeld is a type apart from RemoteObjectChanged, so the engine does not take a hold for a
    // file changed on the target and decide the entry again.
    checkNotHeld(key);
    return m_base->uploadBytesIfUnchanged(key, bytes, contentType, expected, std::move(stop));
}

void HoldingSyncProvider::remove(const QString& key, std::stop_token stop)
{
    checkNotHeld(key);
    m_base->remove(key, std::move(stop));
}

bool HoldingSyncProvider::holdsWritesUntilFlushed() const
{
    return m_base->holdsWritesUntilFlushed();
}

void HoldingSyncProvider::flushWrites()
{
    m_base->flushWrites();
}

void HoldingSyncProvider::keepAside(const QString& key, const QString& asideKey, std::stop_token stop)
{
    // Only the key being written is checked; `key` itself reaches the wrapped target unchecked.
    checkNotHeld(asideKey);
    m_base->keepAside(key, asideKey, std::move(stop));
}

bool HoldingSyncProvider::allowsWrites() const
{
    // A hold does not close the gate: it concerns single entries, and the others must still be
    // written.
    return SyncProviders::writesAllowed(*m_base);
}

bool HoldingSyncProvider::isWriteRefusal(const std::exception_ptr& error) const noexcept
{
    // Rethrowing reveals the type behind the pointer, which must not be null. Any other error
    // falls through to the wrapped target's judgement, so its own refusals still count.
    try {
        std::rethrow_exception(error);
    } catch (const EntryHeld&) {
        return true;
    } catch (...) {
    }
    return SyncProviders::isWriteRefusal(*m_base, error);
}

void HoldingSyncProvider::checkNotHeld(const QString& key) const
{
    const QString id = entryIDOf(key);
    if (!id.isEmpty() && m_held->contains(id)) {
        throw EntryHeld();
    }
}

} // namespace jg
