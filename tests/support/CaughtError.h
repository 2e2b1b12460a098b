#pragma once

#include <exception>
#include <functional>

namespace jg {

// The error `action` throws, or null when it returns.
inline std::exception_ptr caught(const std::function<void()>& action)
{
    try {
        action();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace jg
