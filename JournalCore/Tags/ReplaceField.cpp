#include "JournalCore/Tags/ReplaceField.h"

#include "JournalCore/Support/RawValues.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalCore/Tags/ReplaceQuery.h"

namespace jg::ReplaceFields {

namespace {

constexpr RawValueRow<ReplaceField> rawValues[] = {
    {ReplaceField::title, "title"},
    {ReplaceField::tidy, "tidy"},
    {ReplaceField::raw, "raw"},
    {ReplaceField::summary, "summary"},
};

// Whether a text holds only white space. A preview asks this of every
// entry's tidied text, which is nearly always plain UTF-8 starting with a
// letter: its first byte that is not ASCII white space tells, and only a
// text whose first such byte is not ASCII is converted to be judged whole.
bool isBlank(const EntryText& text)
{
    if (text.isUtf8()) {
        for (const char byte : text.utf8()) {
            if (byte == ' ' || (byte >= '\t' && byte <= '\r')) {
                continue;
            }
            if (uchar(byte) < 0x80) {
                return false;
            }
            break;
        }
    }
    return TextUnits::isBlank(text.toString());
}

} // namespace

QString rawValue(ReplaceField field)
{
    return rawValueIn(rawValues, field);
}

std::optional<ReplaceField> fromRawValue(const QString& raw)
{
    return fromRawValueIn(rawValues, raw);
}

std::optional<QString> value(ReplaceField field, const Entry& entry)
{
    switch (field) {
    case ReplaceField::title:
        return entry.title;
    case ReplaceField::tidy:
        return entry.transcript.tidy;
    case ReplaceField::raw:
        return entry.transcript.raw;
    case ReplaceField::summary:
        return entry.summary;
    }
    return std::nullopt;
}

void assign(ReplaceField field, Entry& entry, const QString& text)
{
    switch (field) {
    case ReplaceField::title:
        entry.title = text;
        break;
    case ReplaceField::tidy:
        entry.transcript.tidy = text;
        break;
    case ReplaceField::raw:
        entry.transcript.raw = text;
        break;
    case ReplaceField::summary:
        entry.summary = text;
        break;
    }
}

bool rawIsVisibleText(const Entry& entry)
{
    return !entry.transcript.tidy || isBlank(*entry.transcript.tidy);
}

QList<ReplaceField> searched(const ReplaceQuery& query, const Entry& entry)
{
    if (query.includeOriginal || rawIsVisibleText(entry)) {
        return {ReplaceField::title, ReplaceField::tidy, ReplaceField::raw, ReplaceField::summary};
    }
    return {ReplaceField::title, ReplaceField::tidy, ReplaceField::summary};
}

} // namespace jg::ReplaceFields
