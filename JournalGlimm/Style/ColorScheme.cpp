/*
 * Converts a colour scheme to its raw string and back through one shared table, so both directions
 * use the same spelling.
 */
#include "JournalGlimm/Style/ColorScheme.h"

#include "JournalCore/Support/RawValues.h"

namespace jg::ColorSchemes {

namespace {

constexpr RawValueRow<ColorScheme> raws[] = {
    {ColorScheme::light, "light"},
    {ColorScheme::dark, "dark"},
};

} // namespace

QString rawValue(ColorScheme value)
{
    return rawValueIn(raws, value);
}

std::optional<ColorScheme> fromRawValue(const QString& raw)
{
    return fromRawValueIn(raws, raw);
}

} // namespace jg::ColorSchemes
