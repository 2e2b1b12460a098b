#include "JournalGlimm/SelfTest/CloudFakeAccountService.h"

#include "JournalCore/Support/JournalError.h"

#include <QDateTime>

namespace jg {

CloudFakeAccountService::CloudFakeAccountService(const QString& token)
    : InMemoryAccountService(GivenToken{token}, QString::fromLatin1(code),
                             Account{QString::fromLatin1(accountID),
                                     QStringLiteral("cloud@journalglimm.invalid"),
                                     QDateTime::currentDateTimeUtc()})
{
}

void CloudFakeAccountService::requestCode(const QString&, const QString&, const QString&, std::stop_token) {}

AccountVerification CloudFakeAccountService::verify(const QString&, const QString& code, const DeviceInfo&,
                                                    std::stop_token)
{
    if (code != acceptedCode()) {
        throw invalidCode();
    }
    return AccountVerification{token(), accountRecord()};
}

AccountDetails CloudFakeAccountService::account(const QString& token, std::stop_token)
{
    if (token != this->token()) {
        throw unauthorized();
    }
    return AccountDetails{accountRecord(), {}};
}

void CloudFakeAccountService::logout(const QString&, std::stop_token) {}

void CloudFakeAccountService::revokeSession(const QString&, const QString&, std::stop_token) {}

} // namespace jg
