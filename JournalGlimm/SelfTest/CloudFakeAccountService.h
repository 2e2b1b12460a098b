#pragma once

#include "JournalGlimm/SelfTest/FixedAccountService.h"

namespace jg {

// The account service of the cloud self-test: the code "913577" signs in to
// the account "acc_cloud_selftest" with the fake cloud server's own token, so
// the application's real sign-in ends in a session that server accepts.
// Logging out leaves the token good.
class CloudFakeAccountService final : public FixedAccountService {
public:
    static constexpr const char* code = "913577";
    static constexpr const char* accountID = "acc_cloud_selftest";

    explicit CloudFakeAccountService(const QString& token);
};

} // namespace jg
