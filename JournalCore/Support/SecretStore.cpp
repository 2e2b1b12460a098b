/*
 * Keeps secrets in a hash guarded by one mutex, so reads and writes from several threads take
 * turns and a reader gets its own copy, made while the lock is held.
 */
#include "JournalCore/Support/SecretStore.h"

namespace jg {

InMemorySecretStore::InMemorySecretStore(QHash<SecretKey, QString> values) : m_values(std::move(values)) {}

std::optional<QString> InMemorySecretStore::secret(SecretKey key) const
{
    QMutexLocker lock(&m_lock);
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

void InMemorySecretStore::setSecret(const std::optional<QString>& value, SecretKey key)
{
    QMutexLocker lock(&m_lock);
    if (value) {
        m_values.insert(key, *value);
    } else {
        m_values.remove(key);
    }
}

} // namespace jg
