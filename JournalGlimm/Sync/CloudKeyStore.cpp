#include "JournalGlimm/Sync/CloudKeyStore.h"

#include "JournalCore/Support/SecretStore.h"

#include <mutex>
#include <QtConcurrent>

namespace jg {

// The state lives apart from the store so that a read still running on a
// worker when the store is dropped finishes against live memory.
struct CloudKeyStore::Shared {
    explicit Shared(std::shared_ptr<SecretStore> secrets) : base(std::move(secrets)) {}

    const std::shared_ptr<SecretStore> base;
    // Guards the fields below; never held across a call of `base`.
    std::mutex lock;
    std::optional<CloudKeyRecord> cached;
    bool loaded = false;
    bool persisted = false;
    // The one first read of the slot, while it may be running.
    QFuture<std::optional<CloudKeyRecord>> reading;

    static std::optional<CloudKeyRecord> readSlot(const std::shared_ptr<Shared>& shared)
    {
        const std::optional<QString> text = shared->base->secret(SecretKey::journalKey);
        const std::optional<CloudKeyRecord> found = text ? CloudKeyRecord::decode(*text) : std::nullopt;
        const std::lock_guard guard(shared->lock);
        // A save or removal that came in while the slot was being read has
        // said what the slot holds now; the older text must not replace it.
        if (!shared->loaded) {
            shared->loaded = true;
            shared->cached = found;
            shared->persisted = found.has_value();
        }
        return shared->cached;
    }

    void replace(std::optional<CloudKeyRecord> record, bool isPersisted)
    {
        const std::lock_guard guard(lock);
        cached = std::move(record);
        loaded = true;
        persisted = isPersisted;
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
    if (!m_shared->reading.isValid()) {
        m_shared->reading = QtConcurrent::run([shared = m_shared] { return Shared::readSlot(shared); });
    }
    return m_shared->reading;
}

std::optional<CloudKeyRecord> CloudKeyStore::record() const
{
    {
        const std::lock_guard guard(m_shared->lock);
        if (m_shared->loaded) {
            return m_shared->cached;
        }
    }
    // Outside the lock: the read takes it to publish.
    load().waitForFinished();
    const std::lock_guard guard(m_shared->lock);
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
