/*
 * Reads ask the stores in list order and stop at the first usable value; writes go to the front
 * store alone.
 */
#include "JournalServices/Secrets/LayeredSecretStore.h"

namespace jg {

LayeredSecretStore::LayeredSecretStore(QList<std::shared_ptr<SecretStore>> stores)
    : m_stores(std::move(stores))
{
}

std::optional<QString> LayeredSecretStore::secret(SecretKey key) const
{
    for (const std::shared_ptr<SecretStore>& store : m_stores) {
        if (const std::optional<QString> value = store->secret(key)) {
            const QString trimmed = value->trimmed();
            // A value of white space alone counts as absent, so it cannot hide a later store's
            // value.
            if (!trimmed.isEmpty()) {
                return trimmed;
            }
        }
    }
    return std::nullopt;
}

void LayeredSecretStore::setSecret(const std::optional<QString>& value, SecretKey key)
{
    // front() needs a non-empty list.
    if (m_stores.isEmpty()) {
        throw JournalError::storage(QStringLiteral("No writable secret store is configured"));
    }
    m_stores.front()->setSecret(value, key);
}

} // namespace jg
