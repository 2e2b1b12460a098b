#pragma once

#include <mutex>
#include <optional>
#include <QString>

namespace jg {

// The id of the account signed in now, readable from any thread. The managed
// cloud's token and key sources run on sync threads, where the account
// controller cannot be asked; they check here that the account a chain was
// built for is still the signed-in one. The GUI thread sets it the moment the
// account state changes.
class SignedInAccount {
public:
    std::optional<QString> id() const;
    void set(const std::optional<QString>& id);
    // Whether `accountID` is the signed-in account.
    bool is(const QString& accountID) const;

private:
    mutable std::mutex m_lock;
    std::optional<QString> m_id; // guarded by m_lock
};

} // namespace jg
