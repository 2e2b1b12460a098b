/*
 * Turns the preview, the undo records and the result of a replace into JSON, and reads undo
 * records back. Fields are keyed by their raw values throughout. The undo record is the one type
 * here with a reader, so its two methods must agree on the keys and on the type under each. Match
 * totals are summed from the items' counts on each call, so they follow any change to the item
 * list.
 */
#include "JournalCore/Tags/ReplacePlan.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Support/TextUnits.h"

#include <QJsonArray>

namespace jg {

namespace {

// Writes held fields only: counts of 2 in the title and 1 in the raw transcript give {"raw": 1,
// "title": 2}, with no zeros for the rest. QJsonObject sorts its keys, so field order is not kept.
QJsonObject countsJson(const ReplaceCounts& counts)
{
    QJsonObject object;
    for (const ReplaceField field : counts.fields()) {
        object.insert(ReplaceFields::rawValue(field), counts.value(field));
    }
    return object;
}

QJsonObject fieldTextsJson(const QMap<ReplaceField, QString>& texts)
{
    QJsonObject object;
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        object.insert(ReplaceFields::rawValue(it.key()), it.value());
    }
    return object;
}

// The strict inverse of fieldTextsJson(). A missing object arrives here as an undefined value and
// throws like one of the wrong type, while an empty object is accepted and gives an empty map.
QMap<ReplaceField, QString> fieldTextsFromJson(const QJsonValue& value, const QString& codingPath)
{
    if (!value.isObject()) {
        throw JSONCodingError(JSONCodingError::Code::typeMismatch, codingPath,
                              QStringLiteral("Expected an object"));
    }
    QMap<ReplaceField, QString> texts;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Built from the key itself, so both errors below point at the field at fault rather than
        // at the object around it.
        const QString path = JSONCoding::childPath(codingPath, it.key());
        const std::optional<ReplaceField> field = ReplaceFields::fromRawValue(it.key());
        // An unknown key fails the whole record; skipping it would silently lose a text that the
        // undo has to restore or compare.
        if (!field) {
            throw JSONCodingError(JSONCodingError::Code::dataCorrupted, path,
                                  QStringLiteral("Unknown field: ") + it.key());
        }
        if (!it.value().isString()) {
            throw JSONCodingError(JSONCodingError::Code::typeMismatch, path,
                                  QStringLiteral("Expected a string"));
        }
        texts.insert(*field, it.value().toString());
    }
    return texts;
}

QJsonArray stringsJson(const QStringList& strings)
{
    return QJsonArray::fromStringList(strings);
}

} // namespace

QJsonObject ReplaceSnippet::toJson() const
{
    return {{QStringLiteral("field"), ReplaceFields::rawValue(field)},
            {QStringLiteral("before"), before},
            {QStringLiteral("match"), match},
            {QStringLiteral("after"), after}};
}

// The match starts where `before` ends in text(), so the length of `before` is the start. With
// "…ab" before a match of "cat" the range is start 3, length 3: the ellipsis counts as a
// character.
ReplaceSnippet::CharacterRange ReplaceSnippet::matchRange() const
{
    return {TextUnits::characterCount(before), TextUnits::characterCount(match)};
}

QJsonObject ReplacePlan::Item::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("createdAt"), JSONCoding::dateValue(createdAt)},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("isTyped"), isTyped},
                       {QStringLiteral("rawIsText"), rawIsText},
                       {QStringLiteral("counts"), countsJson(counts)}};
    // Without a snippet the key is left out altogether, not written as null.
    if (snippet) {
        object.insert(QStringLiteral("snippet"), snippet->toJson());
    }
    return object;
}

qint64 ReplacePlan::Item::matchCount() const
{
    return counts.total();
}

QJsonObject ReplacePlan::toJson() const
{
    QJsonArray itemsJson;
    for (const Item& item : items) {
        itemsJson.append(item.toJson());
    }
    // The query's texts are the user's own; the plan is printed for tests and
    // tools, never logged.
    const QJsonObject queryJson{{QStringLiteral("find"), query.find},
                                {QStringLiteral("replacement"), query.replacement},
                                {QStringLiteral("matchCase"), query.matchCase},
                                {QStringLiteral("wholeWords"), query.wholeWords},
                                {QStringLiteral("includeOriginal"), query.includeOriginal}};
    return {{QStringLiteral("query"), queryJson},
            {QStringLiteral("items"), itemsJson},
            {QStringLiteral("totalMatches"), totalMatches()},
            {QStringLiteral("entryCount"), entryCount()}};
}

qint64 ReplacePlan::totalMatches() const
{
    qint64 sum = 0;
    for (const Item& item : items) {
        sum += item.matchCount();
    }
    return sum;
}

// Counts a chosen part of the plan: an id that names no item adds nothing, and an empty set gives
// 0.
qint64 ReplacePlan::matches(const QSet<QString>& ids) const
{
    qint64 sum = 0;
    for (const Item& item : items) {
        if (ids.contains(item.id)) {
            sum += item.matchCount();
        }
    }
    return sum;
}

QJsonObject ReplaceUndoRecord::toJson() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("before"), fieldTextsJson(before)},
            {QStringLiteral("after"), fieldTextsJson(after)},
            {QStringLiteral("revision"), revision}};
}

// The id and revision are checked before either map is read, so a record with several faults
// reports those first. Braced initializers run left to right, so `before` is read ahead of
// `after`. Keys other than these four are ignored.
ReplaceUndoRecord ReplaceUndoRecord::fromJson(const QJsonObject& object)
{
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue revision = object.value(QStringLiteral("revision"));
    if (!id.isString()) {
        throw JSONCodingError(JSONCodingError::Code::typeMismatch, QStringLiteral("id"),
                              QStringLiteral("Expected a string"));
    }
    // JSON has a single number type, so isDouble() holds for whole numbers too. toInteger() then
    // returns a stored integer exactly, where a double would round beyond 2^53.
    if (!revision.isDouble()) {
        throw JSONCodingError(JSONCodingError::Code::typeMismatch, QStringLiteral("revision"),
                              QStringLiteral("Expected a number"));
    }
    return {id.toString(),
            fieldTextsFromJson(object.value(QStringLiteral("before")), QStringLiteral("before")),
            fieldTextsFromJson(object.value(QStringLiteral("after")), QStringLiteral("after")),
            revision.toInteger()};
}

QJsonObject ReplaceResult::toJson() const
{
    QJsonArray undoJson;
    // Keeps the list's order, so the array still lines up with changedIDs.
    for (const ReplaceUndoRecord& record : undo) {
        undoJson.append(record.toJson());
    }
    return {{QStringLiteral("replacedMatches"), replacedMatches},
            {QStringLiteral("changedIDs"), stringsJson(changedIDs)},
            {QStringLiteral("skippedIDs"), stringsJson(skippedIDs)},
            {QStringLiteral("failures"), stringsJson(failures)},
            {QStringLiteral("undo"), undoJson}};
}

} // namespace jg
