#pragma once

#include "JournalServices/Account/AccountRecords.h"

#include <optional>
#include <QString>
#include <stop_token>

namespace jg {

// The product's account service as the application sees it: password-less
// sign-in with an e-mailed code, then the account, its signed-in devices and
// signing out with the session token. Every call blocks and is meant for a
// worker thread; a stop request on its token cancels it with
// JournalError::cancelled. Failures are JournalErrors, sorted later by
// AccountFailures::classify. The HTTP implementation is AccountClient;
// self-tests put fakes in its place.
class AccountService {
public:
    virtual ~AccountService() = default;

    // Asks the service to e-mail a sign-in code to `email`.
    virtual void requestCode(const QString& email, const QString& client, const QString& locale,
                             std::stop_token stop) = 0;
    // Trades the address, the code and a description of this computer for a session token.
    virtual AccountVerification verify(const QString& email, const QString& code, const DeviceInfo& device,
                                       std::stop_token stop) = 0;
    // The account and its sessions.
    virtual AccountDetails account(const QString& token, std::stop_token stop) = 0;
    // The same, naming this computer's hashed device id so the service can
    // mark its session as current. By default the id is dropped and
    // account(token, stop) answers. (A class that overrides only one of the
    // two brings the other into scope with `using AccountService::account;`.)
    virtual AccountDetails account(const QString& token, const std::optional<QString>& deviceID,
                                   std::stop_token stop);
    // Ends the session of `token`.
    virtual void logout(const QString& token, std::stop_token stop) = 0;
    // Ends the session `id` of the account, this computer's or another's.
    virtual void revokeSession(const QString& id, const QString& token, std::stop_token stop) = 0;
};

} // namespace jg
