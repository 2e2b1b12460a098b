#pragma once

#include "JournalGlimm/SelfTest/InMemoryAccountService.h"

namespace jg {

// The account service of the AI-routing self-test: one account, the code
// "264801", one token, no devices and no bookkeeping. It answers at once.
class RoutingFakeAccountService final : public InMemoryAccountService {
public:
    static constexpr const char* code = "264801";

    RoutingFakeAccountService();

    using AccountService::account;

    // Records nothing and never refuses.
    void requestCode(const QString& email, const QString& client, const QString& locale,
                     std::stop_token stop) override;
    // The accepted code with any address gives the token; another code is refused with 400.
    AccountVerification verify(const QString& email, const QString& code, const DeviceInfo& device,
                               std::stop_token stop) override;
    // Its own token: the account without sessions; another: 401 "unauthorized".
    AccountDetails account(const QString& token, std::stop_token stop) override;
    // Always succeed.
    void logout(const QString& token, std::stop_token stop) override;
    void revokeSession(const QString& id, const QString& token, std::stop_token stop) override;
};

} // namespace jg
