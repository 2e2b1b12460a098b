/*
 * Keeps the device id text as one keyring item, found by service and account; both calls hand the
 * backend and the time limit to KeychainItems.
 */
#include "JournalServices/Account/KeychainDeviceIDStore.h"

#include "JournalServices/Secrets/KeychainItems.h"

#include <utility>

namespace jg {

KeychainDeviceIDStore::KeychainDeviceIDStore(QString service, std::chrono::milliseconds timeout,
                                             std::shared_ptr<KeychainItems::Backend> backend)
    : m_service(std::move(service)), m_timeout(timeout), m_backend(std::move(backend))
{
}

std::optional<QString> KeychainDeviceIDStore::loadDeviceID() const
{
    // Only the text is kept of what readText reports.
    return KeychainItems::readText(m_backend, {m_service, account}, m_timeout).text;
}

void KeychainDeviceIDStore::saveDeviceID(const QString& id)
{
    KeychainItems::store(m_backend, {m_service, account}, label, id.toUtf8(), m_timeout);
}

} // namespace jg
