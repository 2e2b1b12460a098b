/*
 * Turns an export layout into text and back; the reverse compares the text with rawValue of each
 * listed case, so both directions share one spelling.
 */
#include "JournalCore/ExportLayout.h"

namespace jg::ExportLayouts {

QString rawValue(ExportLayout layout)
{
    return layout == ExportLayout::perMonth ? QStringLiteral("perMonth") : QStringLiteral("perEntry");
}

std::optional<ExportLayout> fromRawValue(const QString& raw)
{
    for (const ExportLayout layout : allCases) {
        if (raw == rawValue(layout)) {
            return layout;
        }
    }
    return std::nullopt;
}

} // namespace jg::ExportLayouts
