#pragma once

#include "JournalCore/Support/JournalError.h"

#include <optional>
#include <QHash>
#include <QMutex>
#include <QString>

namespace jg {

// Reads and writes the named secrets. Values come back as stored: callers that
// need a usable value trim it and treat an empty result as missing.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // Never fails; nothing when the store holds no value for the key.
    virtual std::optional<QString> secret(SecretKey key) const = 0;
    // An absent value removes the key's value. Throws when the store cannot be written.
    virtual void setSecret(const std::optional<QString>& value, SecretKey key) = 0;
};

// A lock-guarded store in memory: the account and cloud controllers start with
// one, and the self-tests use it in place of the keychain.
class InMemorySecretStore final : public SecretStore {
public:
    explicit InMemorySecretStore(QHash<SecretKey, QString> values = {});
    std::optional<QString> secret(SecretKey key) const override;
    void setSecret(const std::optional<QString>& value, SecretKey key) override;

private:
    QHash<SecretKey, QString> m_values;
    mutable QMutex m_lock;
};

} // namespace jg
