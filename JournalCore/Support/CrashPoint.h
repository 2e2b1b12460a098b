#pragma once

#include <atomic>

namespace jg {

// Named places on the roads that must survive a kill -9 (a recording's stop,
// export and import, a recovery pass, the store's writes). The application
// never installs a handler, so passing one costs a single load of a pointer.
// Crash drivers in the tests install one that ends the process when a chosen
// place is reached, so that every step of a road can be cut deterministically.
namespace CrashPoint {

using Handler = void (*)(const char* name);

namespace detail {
inline std::atomic<Handler> handler{nullptr};
} // namespace detail

// Calls the installed handler with `name`; nothing without one.
inline void reached(const char* name)
{
    if (const Handler handler = detail::handler.load(std::memory_order_relaxed)) {
        handler(name);
    }
}

// Installs the handler for the whole process (null removes it).
inline void install(Handler handler)
{
    detail::handler.store(handler, std::memory_order_relaxed);
}

} // namespace CrashPoint

} // namespace jg
