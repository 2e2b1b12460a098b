#pragma once

#include <cstddef>
#include <optional>
#include <QLatin1String>
#include <QString>

namespace jg {

// The raw values of an enumeration stored as text, as a table of rows. A row
// type only needs a `value` and a `raw` member, so a table may carry further
// columns (a summary, a label) beside them; RawValueRow is the plain row.
template <typename Enum> struct RawValueRow {
    Enum value;
    const char* raw; // ASCII
};

// The table's row for `value`, for its further columns; null for a value it
// does not list.
template <typename Row, std::size_t count>
const Row* rowIn(const Row (&table)[count], decltype(Row::value) value)
{
    for (const Row& row : table) {
        if (row.value == value) {
            return &row;
        }
    }
    return nullptr;
}

// The raw value the table gives `value`; empty for a value it does not list.
template <typename Row, std::size_t count>
QString rawValueIn(const Row (&table)[count], decltype(Row::value) value)
{
    const Row* row = rowIn(table, value);
    return row ? QString::fromLatin1(row->raw) : QString();
}

// The value whose raw value is exactly `raw`: case-sensitive, no trimming,
// nothing for any other text.
template <typename Row, std::size_t count>
std::optional<decltype(Row::value)> fromRawValueIn(const Row (&table)[count], const QString& raw)
{
    for (const Row& row : table) {
        if (raw == QLatin1String(row.raw)) {
            return row.value;
        }
    }
    return std::nullopt;
}

} // namespace jg
