/*
 * Answers each account call at once from the fixed values of its base class: verify hands out the
 * token for the accepted code, and account takes that token back.
 */
#include "JournalGlimm/SelfTest/FixedAccountService.h"

#include "JournalCore/Support/JournalError.h"

namespace jg {

void FixedAccountService::requestCode(const QString&, const QString&, const QString&, std::stop_token) {}

AccountVerification FixedAccountService::verify(const QString&, const QString& code, const DeviceInfo&,
                                                std::stop_token)
{
    if (code != acceptedCode()) {
        throw invalidCode();
    }
    return AccountVerification{token(), accountRecord()};
}

AccountDetails FixedAccountService::account(const QString& token, std::stop_token)
{
    // The parameter hides the method of the same name, hence `this->`.
    if (token != this->token()) {
        throw unauthorized();
    }
    return AccountDetails{accountRecord(), {}};
}

void FixedAccountService::logout(const QString&, std::stop_token) {}

void FixedAccountService::revokeSession(const QString&, const QString&, std::stop_token) {}

} // namespace jg
