/*
 * Every secret goes through KeychainItems, with a mutex-guarded table holding the last known
 * outcome per slot. A read on the memory thread ends at that table; a read elsewhere asks the
 * keyring and then updates the table. A write touches the table only once the keyring call has
 * ended: success records the new value, failure drops the slot.
 */
#include "JournalServices/Secrets/KeychainSecretStore.h"

#include <QMutexLocker>
#include <QThread>

namespace jg {

KeychainSecretStore::KeychainSecretStore(QString service, std::chrono::milliseconds timeout,
                                         std::shared_ptr<KeychainItems::Backend> backend)
    : m_service(std::move(service)), m_timeout(timeout), m_backend(std::move(backend))
{
}

void KeychainSecretStore::answerFromMemoryOn(QThread* thread)
{
    const QMutexLocker lock(&m_memoryLock);
    m_memoryThread = thread;
}

std::optional<QString> KeychainSecretStore::secret(SecretKey key) const
{
    {
        const QMutexLocker lock(&m_memoryLock);
        // The check and the lookup share one lock; it is released before the keyring call below,
        // so a slow keyring cannot block the memory thread here.
        if (m_memoryThread != nullptr && QThread::currentThread() == m_memoryThread) {
            return m_known.value(key);
        }
    }
    const KeychainItems::Reading reading =
        KeychainItems::readText(m_backend, {m_service, SecretKeys::rawValue(key)}, m_timeout);
    // Without an answer the table stays as it is. An answer without text is remembered as absent,
    // so a deleted item does not live on in memory.
    if (!reading.answered) {
        const QMutexLocker lock(&m_memoryLock);
        return m_known.value(key);
    }
    remember(key, reading.text);
    return reading.text;
}

void KeychainSecretStore::setSecret(const std::optional<QString>& value, SecretKey key)
{
    const QString trimmed = value.value_or(QString()).trimmed();
    const KeychainItem item{m_service, SecretKeys::rawValue(key)};
    try {
        if (trimmed.isEmpty()) {
            KeychainItems::remove(m_backend, item, m_timeout);
        } else {
            KeychainItems::store(m_backend, item, QStringLiteral("Journal Glimm: ") + item.account,
                                 trimmed.toUtf8(), m_timeout);
        }
    } catch (...) {
        // A write given up may still land: what the keyring holds is unknown.
        forget(key);
        throw;
    }
    remember(key, trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
}

bool KeychainSecretStore::isAvailable() const
{
    return KeychainItems::isAvailable(m_backend, m_timeout);
}

void KeychainSecretStore::remember(SecretKey key, const std::optional<QString>& value) const
{
    const QMutexLocker lock(&m_memoryLock);
    m_known.insert(key, value);
}

void KeychainSecretStore::forget(SecretKey key) const
{
    const QMutexLocker lock(&m_memoryLock);
    m_known.remove(key);
}

} // namespace jg
