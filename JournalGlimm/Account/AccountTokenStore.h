#pragma once

#include "JournalCore/Support/SecretStore.h"

#include <memory>
#include <mutex>
#include <optional>
#include <QString>

namespace jg {

// The secret store every reader of the session token goes through: another
// store with the session token made dependable for the rest of the run.
//  - A sign-in works even when the base store refuses the token (under
//    --no-keychain only the read-only environment is there): the token is
//    then kept in memory until the application quits.
//  - A sign-out reads as signed out even when the base store refuses to
//    delete the token (one from the environment): the base's token is then
//    hidden until the application quits.
// Every other key passes straight through. Nothing is persisted here.
//
// Safe to call from any thread; the base store must be too. The lock guards
// the two fields alone and is never held across a call into the base store.
class AccountTokenStore final : public SecretStore {
public:
    explicit AccountTokenStore(std::shared_ptr<SecretStore> base);

    const std::shared_ptr<SecretStore>& base() const { return m_base; }

    // The session token: the one kept in memory, else nothing while the
    // base's is hidden, else the base's. Other keys: the base's value.
    std::optional<QString> secret(SecretKey key) const override;
    // The session token is trimmed; a blank or absent one removes it. Writing
    // and removing the session token never throw: a refusal by the base store
    // is absorbed as above. For other keys the base store's failure is thrown.
    void setSecret(const std::optional<QString>& value, SecretKey key) override;

private:
    const std::shared_ptr<SecretStore> m_base;
    mutable std::mutex m_lock;
    std::optional<QString> m_memory; // guarded by m_lock
    bool m_hidesBase = false;        // guarded by m_lock
};

} // namespace jg
