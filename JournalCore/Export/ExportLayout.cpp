/*
 * Converts layouts to stored text and back through one table, so the two directions cannot
 * disagree.
 */
#include "JournalCore/Export/ExportLayout.h"

#include "JournalCore/Support/RawValues.h"

#include <iterator>

namespace jg::ExportLayouts {

namespace {
constexpr RawValueRow<ExportLayout> rawValues[] = {
    {ExportLayout::perEntry, "perEntry"},
    {ExportLayout::perMonth, "perMonth"},
};
// Adding a layout to allCases without a row here stops the build.
static_assert(std::size(rawValues) == std::size(allCases));
} // namespace

QString rawValue(ExportLayout layout)
{
    return rawValueIn(rawValues, layout);
}

std::optional<ExportLayout> fromRawValue(const QString& raw)
{
    return fromRawValueIn(rawValues, raw);
}

} // namespace jg::ExportLayouts
