/*
 * Builds each font on first use and never frees it, so the returned references stay valid until
 * the program ends.
 */
#include "JournalGlimm/Home/HomeFonts.h"

#include "JournalGlimm/Style/Typography.h"

namespace jg {

const QFont& HomeFonts::callout()
{
    static const QFont* const font = new QFont(Typography::systemFont(12));
    return *font;
}

const QFont& HomeFonts::calloutMedium()
{
    static const QFont* const font = new QFont(Typography::systemFont(12, QFont::Medium));
    return *font;
}

} // namespace jg
