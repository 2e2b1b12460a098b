#pragma once

#include "JournalCore/Entries/Entry.h"

#include <optional>
#include <QList>
#include <QString>

namespace jg {

struct ReplaceQuery;

// A text field of an entry that journal-wide replace searches. Stored (in
// undo records and printed plans) as its raw value; the declaration order
// is the order every list of fields shown to the user follows.
enum class ReplaceField { title, tidy, raw, summary };

namespace ReplaceFields {

QString rawValue(ReplaceField field);
// No field for any text but the four raw values.
std::optional<ReplaceField> fromRawValue(const QString& raw);
inline constexpr ReplaceField allCases[] = {ReplaceField::title, ReplaceField::tidy, ReplaceField::raw,
                                            ReplaceField::summary};

// The field's text in the entry; absent only for a missing tidied text or
// summary.
std::optional<QString> value(ReplaceField field, const Entry& entry);
// Puts `text` into the field.
void assign(ReplaceField field, Entry& entry, const QString& text);

// The entry's visible text is its raw transcript: the tidied text is absent
// or blank.
bool rawIsVisibleText(const Entry& entry);

// The fields to search, in order: the raw transcript only when the query
// asks for the original or when it is the text the entry shows.
QList<ReplaceField> searched(const ReplaceQuery& query, const Entry& entry);

} // namespace ReplaceFields

} // namespace jg
