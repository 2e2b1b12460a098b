#pragma once

#include "JournalCore/Support/SecretStore.h"

#include <chrono>
#include <QString>

namespace jg {

// Secrets in the user's keyring (KeychainItems): one item per slot with the
// attributes service = the store's service name and account = the slot's
// variable name, labelled "Journal Glimm: <name>" when it is made. Calls are
// synchronous D-Bus exchanges: call from a worker thread, never from the GUI
// thread. A locked keyring is not unlocked for a read (the read gives nothing,
// so a layered store falls through to the environment); a write to a locked
// keyring may ask the daemon to prompt, and every call is cancelled after
// `timeout`.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("JournalGlimm"),
                                 std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // The stored value trimmed; nothing when there is no item, the value is
    // blank or not UTF-8, the keyring is locked or unreachable. Never throws.
    std::optional<QString> secret(SecretKey key) const override;
    // Stores the trimmed value; an absent or blank value deletes the item
    // (deleting a missing item succeeds). Throws JournalError::storage
    // "Keychain write failed (status N)" or "Keychain delete failed (status N)",
    // N one of KeychainItems::Status.
    void setSecret(const std::optional<QString>& value, SecretKey key) override;

    const QString& service() const { return m_service; }

private:
    QString m_service;
    std::chrono::milliseconds m_timeout;
};

} // namespace jg
