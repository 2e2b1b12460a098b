#pragma once

#include "JournalCore/Support/SecretStore.h"
#include "JournalServices/Secrets/KeychainItems.h"

#include <chrono>
#include <memory>
#include <optional>
#include <QHash>
#include <QMutex>
#include <QString>

class QThread;

namespace jg {

// Secrets in the user's keyring (KeychainItems): one item per slot with the
// attributes service = the store's service name and account = the slot's
// variable name, labelled "Journal Glimm: <name>" when it is made. A locked
// keyring is not unlocked for a read (the read gives nothing, so a layered
// store falls through to the environment); a write to a locked keyring may
// ask the daemon to prompt, and every call is given up after `timeout`.
//
// Keyring calls are D-Bus exchanges that may wait on a prompt: the thread set
// with answerFromMemoryOn (the GUI thread) never makes one. Reads there give
// the last value this store read or wrote, or nothing while none is known
// yet; any other thread reads the keyring, and what it reads is remembered.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(
        QString service = QStringLiteral("JournalGlimm"),
        std::chrono::milliseconds timeout = std::chrono::seconds(30),
        std::shared_ptr<KeychainItems::Backend> backend = KeychainItems::secretService());

    // The stored value trimmed; nothing when there is no item, the value is
    // blank or not UTF-8, the keyring is locked or unreachable. When the
    // keyring does not answer in time: the value last known. Never throws.
    std::optional<QString> secret(SecretKey key) const override;
    // Stores the trimmed value; an absent or blank value deletes the item
    // (deleting a missing item succeeds). Throws JournalError::storage
    // "Keychain write failed (status N)" or "Keychain delete failed (status N)",
    // N one of KeychainItems::Status.
    void setSecret(const std::optional<QString>& value, SecretKey key) override;

    // False when there is no keyring to keep a secret (KeychainItems::
    // isAvailable). A keyring call: never on the thread of answerFromMemoryOn.
    bool isAvailable() const;

    // Reads made on `thread` never reach the keyring from now on.
    void answerFromMemoryOn(QThread* thread);

    const QString& service() const { return m_service; }

private:
    void remember(SecretKey key, const std::optional<QString>& value) const;
    void forget(SecretKey key) const;

    QString m_service;
    std::chrono::milliseconds m_timeout;
    std::shared_ptr<KeychainItems::Backend> m_backend;
    // Guards the two below; never held across a keyring call.
    mutable QMutex m_memoryLock;
    QThread* m_memoryThread = nullptr;
    // Per slot, what the keyring last said (an absent value included);
    // a slot not in the table is not known yet.
    mutable QHash<SecretKey, std::optional<QString>> m_known;
};

} // namespace jg
