#pragma once

#include "JournalGlimm/SelfTest/FixedAccountService.h"

namespace jg {

// The account service of the AI-routing self-test: one account, the code
// "264801", one token, no devices and no bookkeeping. It answers at once.
class RoutingFakeAccountService final : public FixedAccountService {
public:
    static constexpr const char* code = "264801";

    RoutingFakeAccountService();
};

} // namespace jg
