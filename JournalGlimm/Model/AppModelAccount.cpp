// The account controller and what it reads of the model.
#include "JournalCore/Support/KnownSecrets.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Model/AppModel.h"

namespace jg {

// Made while the model is being built: the host reads the secret store and
// the device-id keychain only once the controller starts, after both exist.
AccountController* AppModel::makeAccount()
{
    return new AccountController(
        {.openLibrary = [this] { return store() ? libraryURL() : std::nullopt; },
         .secrets = [this]() -> std::shared_ptr<SecretStore> { return sharedSecrets(); },
         .deviceIDKeychain = [this] { return deviceIDKeychain(); },
         .openSettingsWindow =
             [this] {
                 raiseSettingsOpenRequest();
             }},
        m_launchOptions, m_clock, this);
}

} // namespace jg
