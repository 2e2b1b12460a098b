#pragma once

namespace jg {

// The prompt input of one week's reflection. Its fields come with the
// reflections' input and prompt.
struct ReflectionInput {
    bool operator==(const ReflectionInput&) const = default;
};

} // namespace jg
