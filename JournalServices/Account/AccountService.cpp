/*
 * Gives services that ignore device ids a default, which forwards to the two-argument call on the
 * same object.
 */
#include "JournalServices/Account/AccountService.h"

#include <utility>

namespace jg {

AccountDetails AccountService::account(const QString& token, const std::optional<QString>&,
                                       std::stop_token stop)
{
    return account(token, std::move(stop));
}

} // namespace jg
