#include "JournalServices/Account/KeychainDeviceIDStore.h"

#include "JournalServices/Secrets/KeychainItems.h"

#include <utility>

namespace jg {

KeychainDeviceIDStore::KeychainDeviceIDStore(QString service, std::chrono::milliseconds timeout)
    : m_service(std::move(service)), m_timeout(timeout)
{
}

std::optional<QString> KeychainDeviceIDStore::loadDeviceID() const
{
    return KeychainItems::readText({m_service, account}, m_timeout);
}

void KeychainDeviceIDStore::saveDeviceID(const QString& id)
{
    KeychainItems::store({m_service, account}, label, id.toUtf8(), m_timeout);
}

} // namespace jg
