#pragma once

#include <QFont>

namespace jg {

// The entry page's text sizes, all derived from the body size S: the stored
// "bodyFontSize" kept within 13 to 22.
namespace EntryFonts {

inline constexpr double smallestBodySize = 13;
inline constexpr double largestBodySize = 22;
inline constexpr double defaultBodySize = 16;

// S for a stored size; a value that is not a number counts as the default.
double bodySize(double stored);
// S × 28/16 and S × 15/16.
double titleSize(double size);
double summarySize(double size);

// Regular serif at S: the editor, the raw text.
QFont body(double size);
// Semibold serif at the title size: the title field.
QFont title(double size);
// Italic serif at the title size: the placeholder while the entry is written.
QFont titlePlaceholder(double size);

} // namespace EntryFonts

} // namespace jg
