#pragma once

#include <optional>
#include <QString>

namespace jg {

// How an export lays out its Markdown: one file per entry inside a folder per
// year, or one file per month at the top of the export folder. The raw value
// is part of the stored format (the export manifest and the "exportLayout"
// preference).
enum class ExportLayout { perEntry, perMonth };

namespace ExportLayouts {
QString rawValue(ExportLayout layout);
// Exact, case-sensitive: "permonth" is no layout.
std::optional<ExportLayout> fromRawValue(const QString& raw);
inline constexpr ExportLayout allCases[] = {ExportLayout::perEntry, ExportLayout::perMonth};
} // namespace ExportLayouts

} // namespace jg
