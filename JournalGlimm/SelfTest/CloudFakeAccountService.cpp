/*
 * Hands the base class the caller's token, the sign-in code and an account record whose time is
 * the moment of construction, in UTC.
 */
#include "JournalGlimm/SelfTest/CloudFakeAccountService.h"

#include <QDateTime>

namespace jg {

CloudFakeAccountService::CloudFakeAccountService(const QString& token)
    : FixedAccountService(GivenToken{token}, QString::fromLatin1(code),
                          Account{QString::fromLatin1(accountID),
                                  QStringLiteral("cloud@journalglimm.invalid"),
                                  QDateTime::currentDateTimeUtc()})
{
}

} // namespace jg
