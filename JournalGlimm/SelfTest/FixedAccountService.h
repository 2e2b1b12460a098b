#pragma once

#include "JournalGlimm/SelfTest/InMemoryAccountService.h"

namespace jg {

// An account service of a self-test that needs only a sign-in: its one code
// gives its one token, that token reads the account (without sessions) and no
// other does, and signing out or revoking a session always succeeds and
// changes nothing. It answers at once.
class FixedAccountService : public InMemoryAccountService {
public:
    using AccountService::account;

    // Sends nothing anywhere.
    void requestCode(const QString& email, const QString& client, const QString& locale,
                     std::stop_token stop) override;
    // Exactly the accepted code, with any address, gives the token; anything
    // else is refused with 400.
    AccountVerification verify(const QString& email, const QString& code, const DeviceInfo& device,
                               std::stop_token stop) override;
    // Exactly the token: the account without sessions; another: 401 "unauthorized".
    AccountDetails account(const QString& token, std::stop_token stop) override;
    void logout(const QString& token, std::stop_token stop) override;
    void revokeSession(const QString& id, const QString& token, std::stop_token stop) override;

protected:
    using InMemoryAccountService::InMemoryAccountService;
};

} // namespace jg
