#pragma once

#include "JournalCore/Support/SecretStore.h"

#include <memory>
#include <QList>

namespace jg {

// An ordered stack of secret stores: a read takes the first store whose value
// is not blank, a write goes to the first store only. So a removal deletes the
// first store's copy, and a key also set in a later store stays readable.
// The stack never changes after creation.
class LayeredSecretStore final : public SecretStore {
public:
    explicit LayeredSecretStore(QList<std::shared_ptr<SecretStore>> stores);

    // The first non-blank value, trimmed; nothing when no store has one.
    std::optional<QString> secret(SecretKey key) const override;
    // Passes the call to the first store and lets its error through. Throws
    // JournalError::storage("No writable secret store is configured") when the
    // stack is empty.
    void setSecret(const std::optional<QString>& value, SecretKey key) override;

    // In order of precedence: the settings window tells a keychain key (first
    // store) from one that comes from the environment.
    const QList<std::shared_ptr<SecretStore>>& stores() const { return m_stores; }

private:
    const QList<std::shared_ptr<SecretStore>> m_stores;
};

} // namespace jg
