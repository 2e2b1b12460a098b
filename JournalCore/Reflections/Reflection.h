#pragma once

namespace jg {

// The stored reflection of one week. Its fields come with the reflection
// record.
struct Reflection {
    bool operator==(const Reflection&) const = default;
};

} // namespace jg
