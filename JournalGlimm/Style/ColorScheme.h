#pragma once

#include <optional>
#include <QString>

namespace jg {

// A light or dark appearance asked for by the user (the "--appearance"
// launch option or the appearance setting). Where no scheme is asked for, an
// optional is empty and the desktop's appearance applies.
enum class ColorScheme { light, dark };

namespace ColorSchemes {
// "light" and "dark", as the launch option spells them.
QString rawValue(ColorScheme value);
std::optional<ColorScheme> fromRawValue(const QString& raw);
inline constexpr ColorScheme allCases[] = {ColorScheme::light, ColorScheme::dark};
} // namespace ColorSchemes

} // namespace jg
