#pragma once

#include <QPointer>
#include <type_traits>
#include <utility>

namespace jg {

// One operation of `target` for a view or panel that may outlive it: once
// the target is gone the call does nothing, and a read answers an empty
// value. The arguments of the call follow the target.
template <class Target, class Operation> auto guarded(const QPointer<Target>& target, Operation operation)
{
    return [target, operation](auto&&... arguments) {
        using Result = decltype(operation(*target, std::forward<decltype(arguments)>(arguments)...));
        if (!target) {
            if constexpr (std::is_void_v<Result>) {
                return;
            } else {
                return Result{};
            }
        }
        return operation(*target, std::forward<decltype(arguments)>(arguments)...);
    };
}

} // namespace jg
