/*
 * Hands the base class its fixed data: a prefix string, the code and one account dated at the
 * moment of construction, in UTC.
 */
#include "JournalGlimm/SelfTest/RoutingFakeAccountService.h"

#include <QDateTime>

namespace jg {

RoutingFakeAccountService::RoutingFakeAccountService()
    : FixedAccountService(QStringLiteral("gl-routing-"), QString::fromLatin1(code),
                          Account{QStringLiteral("acc_routing"),
                                  QStringLiteral("routing@journalglimm.invalid"),
                                  QDateTime::currentDateTimeUtc()})
{
}

} // namespace jg
