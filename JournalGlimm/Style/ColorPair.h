#pragma once

#include <cstdint>

namespace jg {

// One colour of a style in the light and in the dark appearance, each written
// 0xRRGGBB (the top byte is zero).
struct ColorPair {
    std::uint32_t light = 0;
    std::uint32_t dark = 0;

    bool operator==(const ColorPair&) const = default;
};

} // namespace jg
