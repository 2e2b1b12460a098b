/*
 * Finds out where a key comes from, saves or removes keys, and tells the user when no keyring will
 * hold them. The coroutines copy shared pointers to the stores, do the store calls on a worker and
 * come back to the model after the await. The startup probe and a refused save both raise the same
 * flag, m_keysKeptForThisRun, whose change signal goes out once, when it turns true.
 */
#include "JournalCore/Support/KnownSecrets.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Foundation/ErrorDescription.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/L10n/HumanError.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalServices/Secrets/KeychainSecretStore.h"
#include "JournalServices/Secrets/LayeredSecretStore.h"

namespace jg {

// The places are asked in order, so a key held in both the keychain and the environment is
// reported as keychain.
QCoro::Task<SecretSource> AppModel::secretSource(SecretKey key)
{
    const std::shared_ptr<PublishingSecretStore> secrets = m_secrets;
    const std::shared_ptr<InMemorySecretStore> kept = m_keptForThisRun;
    const bool keychainInUse = !m_launchOptions.noKeychain;
    auto lookup = WorkerCall::run([secrets, kept, keychainInUse, key] {
        // The cast is unchecked: the inner store must be a LayeredSecretStore, with the keychain
        // as its first layer whenever the keychain is in use.
        const auto& layers = static_cast<const LayeredSecretStore&>(*secrets->inner());
        if (keychainInUse && !layers.stores().isEmpty() && layers.stores().first()->secret(key)) {
            return SecretSource::keychain;
        }
        if (kept && kept->secret(key)) {
            return SecretSource::thisRun;
        }
        // A key found by neither check above but still answered by the whole store is put down to
        // the environment.
        return secrets->secret(key) ? SecretSource::environment : SecretSource::none;
    });
    co_return co_await lookup;
}

// Without a keyring nothing entered is kept: the settings say so from the
// start instead of after the first key is lost. The keyring may take long
// to answer, so it is asked on a worker, once.
QCoro::Task<> AppModel::probeKeyring(std::shared_ptr<KeychainSecretStore> keychain)
{
    const QPointer<AppModel> self(this);
    auto probe = WorkerCall::run([keychain] { return keychain->isAvailable(); });
    const bool available = co_await probe;
    // A refused save may have raised the flag during the await; stopping here avoids a second
    // signal.
    if (!self || available || m_keysKeptForThisRun) {
        co_return;
    }
    m_keysKeptForThisRun = true;
    emit keysKeptForThisRunChanged();
}

QString AppModel::keysKeptForThisRunText()
{
    return L10n::string(QStringLiteral("No keyring is available, so the key was not saved. It is used until "
                                       "Journal Glimm quits; to keep keys, set them in the environment or a "
                                       ".env file and start Journal Glimm with --no-keychain."));
}

QString AppModel::keysNotKeptText()
{
    return L10n::string(QStringLiteral("No keyring is available, so keys entered here are not kept after "
                                       "Journal Glimm quits. To keep them, set them in the environment or a "
                                       ".env file and start Journal Glimm with --no-keychain."));
}

// Returns nothing on a plain success. A text can mean failure, or that the key works for this run
// only.
QCoro::Task<std::optional<QString>> AppModel::saveSecret(std::optional<QString> value, SecretKey key)
{
    const QPointer<AppModel> self(this);
    const std::shared_ptr<PublishingSecretStore> secrets = m_secrets;
    const std::shared_ptr<InMemorySecretStore> kept = m_keptForThisRun;
    // True when the keyring would not take the key and this run keeps it.
    auto writing = WorkerCall::run([secrets, kept, value, key] {
        const QString trimmed = value.value_or(QString()).trimmed();
        if (kept) {
            // A key saved or removed now replaces what this run kept.
            kept->setSecret(std::nullopt, key);
        }
        try {
            secrets->setSecret(value, key);
            return false;
        } catch (...) {
            // A removal or a blank value leaves nothing to keep, so the keyring's error goes on to
            // the caller.
            if (!kept || trimmed.isEmpty()) {
                throw;
            }
            log(QStringLiteral("secrets: the keyring did not take a key (") +
                ErrorDescription::of(std::current_exception()) +
                QStringLiteral("); it is kept in memory until the process ends"));
        }
        // With the keyring refusing " abc ", "abc" is kept here and the result is true.
        kept->setSecret(trimmed, key);
        secrets->republish();
        return true;
    });
    // The error is held, not returned at once, so key presence is refreshed after a failed save
    // too.
    std::exception_ptr failure;
    bool keptForThisRun = false;
    try {
        keptForThisRun = co_await writing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        if (keptForThisRun && !self->m_keysKeptForThisRun) {
            self->m_keysKeptForThisRun = true;
            emit self->keysKeptForThisRunChanged();
        }
        refreshKeyPresence();
    }
    if (keptForThisRun) {
        co_return keysKeptForThisRunText();
    }
    if (!failure) {
        co_return std::nullopt;
    }
    co_return L10n::string(QStringLiteral("The key could not be saved.")) + u' ' +
        HumanError::describe(failure);
}

} // namespace jg
