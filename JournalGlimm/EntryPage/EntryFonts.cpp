/*
 * Derives the entry page's text sizes and serif fonts from one body size.
 */
#include "JournalGlimm/EntryPage/EntryFonts.h"

#include "JournalGlimm/Style/Typography.h"

#include <algorithm>
#include <cmath>

namespace jg {

double EntryFonts::bodySize(double stored)
{
    // Checked before the clamp, which would let NaN through. A stored 30 gives 22, and 0 gives 13.
    if (!std::isfinite(stored)) {
        return defaultBodySize;
    }
    return std::clamp(stored, smallestBodySize, largestBodySize);
}

double EntryFonts::titleSize(double size)
{
    // A body size of 16 gives 28, and 13 gives 22.75.
    return size * 28 / 16;
}

double EntryFonts::summarySize(double size)
{
    return size * 15 / 16;
}

QFont EntryFonts::body(double size)
{
    return Typography::systemFont(size, QFont::Normal, Typography::Design::serif);
}

QFont EntryFonts::title(double size)
{
    return Typography::systemFont(titleSize(size), QFont::DemiBold, Typography::Design::serif);
}

QFont EntryFonts::titlePlaceholder(double size)
{
    return Typography::serifItalic(titleSize(size));
}

} // namespace jg
