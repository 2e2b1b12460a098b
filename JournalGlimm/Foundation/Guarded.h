#pragma once

#include <functional>
#include <QPointer>

namespace jg {

// One read or operation of `owner`, for a part that may be asked after its
// owner is gone: it then does nothing and reads as a default `Result`.
template <typename Result = void, typename Owner, typename Call>
std::function<Result()> guarded(const QPointer<Owner>& owner, Call call)
{
    return [owner, call]() -> Result {
        if (!owner) {
            return Result();
        }
        return call(*owner);
    };
}

} // namespace jg
