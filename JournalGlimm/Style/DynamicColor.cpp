/*
 * Picks a colour's value, asking the palette for its style at every call.
 */
#include "JournalGlimm/Style/DynamicColor.h"

#include "JournalGlimm/Style/Palette.h"

namespace jg {

const QColor& DynamicColor::resolve(bool dark) const
{
    return resolve(Palette::style(), dark);
}

} // namespace jg
