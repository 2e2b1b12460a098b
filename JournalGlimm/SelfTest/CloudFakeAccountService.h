#pragma once

#include "JournalGlimm/SelfTest/InMemoryAccountService.h"

namespace jg {

// The account service of the cloud self-test: the code "913577" signs in to
// the account "acc_cloud_selftest" with the fake cloud server's own token, so
// the application's real sign-in ends in a session that server accepts. It
// answers at once and nothing in it changes after construction.
class CloudFakeAccountService final : public InMemoryAccountService {
public:
    static constexpr const char* code = "913577";
    static constexpr const char* accountID = "acc_cloud_selftest";

    explicit CloudFakeAccountService(const QString& token);

    using AccountService::account;

    // Sends nothing anywhere.
    void requestCode(const QString& email, const QString& client, const QString& locale,
                     std::stop_token stop) override;
    // Exactly the accepted code gives the token; anything else is refused with 400.
    AccountVerification verify(const QString& email, const QString& code, const DeviceInfo& device,
                               std::stop_token stop) override;
    // Exactly the token: the account without sessions; another: 401 "unauthorized".
    AccountDetails account(const QString& token, std::stop_token stop) override;
    // Succeed and change nothing: the token stays good.
    void logout(const QString& token, std::stop_token stop) override;
    void revokeSession(const QString& id, const QString& token, std::stop_token stop) override;
};

} // namespace jg
