#pragma once

#include <functional>
#include <QPointer>
#include <utility>

namespace jg {

namespace GuardedCallDetail {

template <typename Signature> struct Call;

template <typename Result, typename... Arguments> struct Call<Result(Arguments...)> {
    template <typename Target, typename Operation>
    static std::function<Result(Arguments...)> make(const QPointer<Target>& target, Operation operation)
    {
        return [target, operation](Arguments... arguments) -> Result {
            if (target) {
                return operation(*target, std::forward<Arguments>(arguments)...);
            }
            return Result();
        };
    }
};

} // namespace GuardedCallDetail

// A call on `target` that does nothing once it is gone: operations handed to
// views and panels that may outlive their owner. A call with a result gives
// the result type's empty value then.
template <typename Signature = void(), typename Target, typename Operation>
std::function<Signature> guarded(const QPointer<Target>& target, Operation operation)
{
    return GuardedCallDetail::Call<Signature>::make(target, std::move(operation));
}

} // namespace jg
