#include "JournalGlimm/SelfTest/RoutingFakeAccountService.h"

#include "JournalCore/Support/JournalError.h"

#include <QDateTime>

namespace jg {

RoutingFakeAccountService::RoutingFakeAccountService()
    : InMemoryAccountService(QStringLiteral("gl-routing-"), QString::fromLatin1(code),
                             Account{QStringLiteral("acc_routing"),
                                     QStringLiteral("routing@journalglimm.invalid"),
                                     QDateTime::currentDateTimeUtc()})
{
}

void RoutingFakeAccountService::requestCode(const QString&, const QString&, const QString&, std::stop_token)
{
}

AccountVerification RoutingFakeAccountService::verify(const QString&, const QString& code, const DeviceInfo&,
                                                      std::stop_token)
{
    if (code != acceptedCode()) {
        throw invalidCode();
    }
    return AccountVerification{token(), accountRecord()};
}

AccountDetails RoutingFakeAccountService::account(const QString& token, std::stop_token)
{
    if (token != this->token()) {
        throw unauthorized();
    }
    return AccountDetails{accountRecord(), {}};
}

void RoutingFakeAccountService::logout(const QString&, std::stop_token) {}

void RoutingFakeAccountService::revokeSession(const QString&, const QString&, std::stop_token) {}

} // namespace jg
