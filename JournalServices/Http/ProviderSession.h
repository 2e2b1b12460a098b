#pragma once

#include "JournalServices/Http/HTTPSession.h"

#include <memory>

namespace jg {

// The one client session every service client shares.
namespace ProviderSession {
// A fresh configuration on each call: waits for connectivity, at most six
// connections per host, a 1,200-second resource time-out. Requests set their
// own idle time-out.
SessionConfiguration configuration();
// Built on first use (thread-safe) and kept for the life of the process.
const std::shared_ptr<HTTPSession>& shared();
} // namespace ProviderSession

} // namespace jg
