#include "JournalCore/Support/KnownSecrets.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/L10n/HumanError.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalServices/Secrets/LayeredSecretStore.h"

namespace jg {

QCoro::Task<SecretSource> AppModel::secretSource(SecretKey key)
{
    const std::shared_ptr<PublishingSecretStore> secrets = m_secrets;
    const bool keychainInUse = !m_launchOptions.noKeychain;
    auto lookup = WorkerCall::run([secrets, keychainInUse, key] {
        const auto& layers = static_cast<const LayeredSecretStore&>(*secrets->inner());
        if (keychainInUse && !layers.stores().isEmpty() && layers.stores().first()->secret(key)) {
            return SecretSource::keychain;
        }
        return secrets->secret(key) ? SecretSource::environment : SecretSource::none;
    });
    co_return co_await lookup;
}

QCoro::Task<std::optional<QString>> AppModel::saveSecret(std::optional<QString> value, SecretKey key)
{
    const QPointer<AppModel> self(this);
    const std::shared_ptr<PublishingSecretStore> secrets = m_secrets;
    auto writing = WorkerCall::run([secrets, value, key] { secrets->setSecret(value, key); });
    std::exception_ptr failure;
    try {
        co_await writing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        refreshKeyPresence();
    }
    if (!failure) {
        co_return std::nullopt;
    }
    co_return L10n::string(QStringLiteral("The key could not be saved.")) + u' ' +
        HumanError::describe(failure);
}

} // namespace jg
