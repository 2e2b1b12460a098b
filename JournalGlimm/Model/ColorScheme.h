#pragma once

namespace jg {

// A colour scheme forced on the windows; "none" (an absent value) follows the
// desktop.
enum class ColorScheme { light, dark };

} // namespace jg
