#include "JournalServices/Secrets/KeychainSecretStore.h"

#include "JournalServices/Secrets/KeychainItems.h"

namespace jg {

KeychainSecretStore::KeychainSecretStore(QString service, std::chrono::milliseconds timeout)
    : m_service(std::move(service)), m_timeout(timeout)
{
}

std::optional<QString> KeychainSecretStore::secret(SecretKey key) const
{
    return KeychainItems::readText({m_service, SecretKeys::rawValue(key)}, m_timeout);
}

void KeychainSecretStore::setSecret(const std::optional<QString>& value, SecretKey key)
{
    const QString trimmed = value.value_or(QString()).trimmed();
    const KeychainItem item{m_service, SecretKeys::rawValue(key)};
    if (trimmed.isEmpty()) {
        KeychainItems::remove(item, m_timeout);
    } else {
        KeychainItems::store(item, QStringLiteral("Journal Glimm: ") + item.account, trimmed.toUtf8(),
                             m_timeout);
    }
}

} // namespace jg
