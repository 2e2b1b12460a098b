#pragma once

namespace jg {

// The entry text size the user sets with Ctrl+= and its menu items, kept in
// the standard preferences under "bodyFontSize".
namespace BodyFontSize {

// The stored size (16 when unset or not a number), as stored.
double stored();
// Moves the stored size by `step`, kept within 13 to 22; returns the new size.
double adjust(double step);

} // namespace BodyFontSize

} // namespace jg
