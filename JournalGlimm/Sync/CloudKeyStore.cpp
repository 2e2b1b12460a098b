#include "JournalGlimm/Sync/CloudKeyStore.h"

#include "JournalCore/Support/SecretStore.h"

#include <condition_variable>
#include <mutex>
#include <QPromise>
#include <thread>

namespace jg {

// The state lives apart from the store so that a read still running when
// the store is dropped finishes against live memory.
struct CloudKeyStore::Shared {
    explicit Shared(std::shared_ptr<SecretStore> secrets) : base(std::move(secrets)) {}

    const std::shared_ptr<SecretStore> base;
    // Guards the fields below; never held across a call of `base`.
    std::mutex lock;
    // Signalled whenever `loaded` becomes true.
    std::condition_variable loadedChanged;
    std::optional<CloudKeyRecord> cached;
    bool loaded = false;
    bool persisted = false;
    // The one first read of the slot, once it has been started.
    QFuture<std::optional<CloudKeyRecord>> reading;

    // With `lock` held: starts the first read unless it runs already. The
    // read gets a thread of its own rather than a pool's: sync jobs on the
    // pool wait for it, and a queued read could otherwise sit behind them or
    // be taken over by a waiting GUI thread.
    void startReadingLocked(const std::shared_ptr<Shared>& self)
    {
        if (reading.isValid()) {
            return;
        }
        QPromise<std::optional<CloudKeyRecord>> promise;
        reading = promise.future();
        promise.start();
        std::thread([self, promise = std::move(promise)]() mutable {
            promise.addResult(self->readSlot());
            promise.finish();
        }).detach();
    }

    std::optional<CloudKeyRecord> readSlot()
    {
        std::optional<QString> text;
        try {
            text = base->secret(SecretKey::journalKey);
        } catch (...) {
            // The contract says reads never fail; one that does on this
            // thread of our own must not end the process. No text, no key.
        }
        const std::optional<CloudKeyRecord> found = text ? CloudKeyRecord::decode(*text) : std::nullopt;
        const std::lock_guard guard(lock);
        // A save or removal that came in while the slot was being read has
        // said what the slot holds now; the older text must not replace it.
        if (!loaded) {
            cached = found;
            persisted = found.has_value();
            loaded = true;
            loadedChanged.notify_all();
        }
        return cached;
    }

    void replace(std::optional<CloudKeyRecord> record, bool isPersisted)
    {
        const std::lock_guard guard(lock);
        cached = std::move(record);
        persisted = isPersisted;
        loaded = true;
        loadedChanged.notify_all();
    }
};

CloudKeyStore::CloudKeyStore(std::shared_ptr<SecretStore> base)
    : m_shared(std::make_shared<Shared>(std::move(base)))
{
}

CloudKeyStore::~CloudKeyStore() = default;

QFuture<std::optional<CloudKeyRecord>> CloudKeyStore::load() const
{
    const std::lock_guard guard(m_shared->lock);
    if (m_shared->loaded) {
        return QtFuture::makeReadyFuture(m_shared->cached);
    }
    m_shared->startReadingLocked(m_shared);
    return m_shared->reading;
}

std::optional<CloudKeyRecord> CloudKeyStore::record() const
{
    std::unique_lock guard(m_shared->lock);
    if (!m_shared->loaded) {
        m_shared->startReadingLocked(m_shared);
        // Waiting gives the lock up: the read takes it to publish.
        m_shared->loadedChanged.wait(guard, [this] { return m_shared->loaded; });
    }
    return m_shared->cached;
}

bool CloudKeyStore::isLoaded() const
{
    const std::lock_guard guard(m_shared->lock);
    return m_shared->loaded;
}

bool CloudKeyStore::persisted() const
{
    const std::lock_guard guard(m_shared->lock);
    return m_shared->persisted;
}

void CloudKeyStore::save(const CloudKeyRecord& record)
{
    bool stored = false;
    try {
        m_shared->base->setSecret(QString::fromUtf8(record.toJSON()), SecretKey::journalKey);
        stored = true;
    } catch (...) {
        // The key stays usable in memory; persisted() tells the caller the
        // slot did not take it.
    }
    m_shared->replace(record, stored);
}

void CloudKeyStore::remove()
{
    try {
        m_shared->base->setSecret(std::nullopt, SecretKey::journalKey);
    } catch (...) {
        // Forgotten in memory all the same, and the slot is never read again.
    }
    m_shared->replace(std::nullopt, false);
}

const std::shared_ptr<SecretStore>& CloudKeyStore::base() const
{
    return m_shared->base;
}

} // namespace jg
