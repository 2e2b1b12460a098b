#pragma once

#include <optional>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace jg {

// Reading the JSON replies of a language model, which are asked for a bare
// JSON object but may come wrapped in a Markdown code fence, with a sentence
// before or after the object, or with raw line breaks and tabs inside string
// values; and turning the object of a labelling reply into an entry's
// metadata. Stateless; safe from any thread.
namespace TolerantJSON {

// The JSON object of a reply, salvaged in a fixed order: the trimmed reply
// without a surrounding code fence is parsed whole, then from its first "{"
// through its last "}"; the same two tries follow with raw control characters
// inside string literals escaped. Throws JournalError::invalidResponse "DeepSeek
// did not return a JSON object" when nothing yields an object.
QJsonObject parseJSONObject(const QString& reply);

// A JSON string value, trimmed (an all-blank string gives an empty text);
// nothing for a missing key (undefined), null, a number, a boolean, an array
// or an object.
std::optional<QString> string(const QJsonValue& value);

// The text with raw control characters inside JSON string literals written as
// escapes: tab, line feed and carriage return as \t, \n and \r, the others as
// \u00XX. Text outside string literals is never changed.
QString escapingControlCharactersInStrings(const QString& text);

// The text's JSON object when the whole text is one JSON document (no
// comments, trailing commas or single-quoted strings) whose top level is an
// object; nothing otherwise.
std::optional<QJsonObject> jsonObject(const QString& text);

// What a labelling reply says about an entry.
struct Metadata {
    QString title;                   // never empty
    std::optional<QString> summary;  // absent or non-empty
    QStringList tags;                // 0 to 5, lower-case, non-empty, distinct
    std::optional<QString> mood;     // absent or a mood key
    std::optional<QString> language; // absent or a two-letter code

    bool operator==(const Metadata&) const = default;
};

// The metadata of a labelling reply's object ("title", "summary", "tags",
// "mood", "language"; other keys are ignored). Only the title is required:
// throws JournalError::invalidResponse "DeepSeek returned no title" when it is
// missing, not a string or empty once normalised. A bad value of any other
// field gives an absent field or no tags.
Metadata metadata(const QJsonObject& object);

// Trimmed, without surrounding quote marks (straight, curly, guillemets,
// backticks), cut to its first eight words when it has nine or more, and
// without final full stops ("." or "。"); possibly empty.
QString normalizedTitle(const QString& title);

// Up to five distinct tags, trimmed, lower-case and without leading "#", from
// an array's string elements or from a string's comma-separated pieces.
QStringList normalizedTags(const QJsonValue& value);

// The mood key of a string value, trimmed of white space and punctuation;
// absent for a non-string, a blank text, "null" or "none". A mood word that
// matches no key is "neutral": the model named a mood, just not one we know.
std::optional<QString> normalizedMood(const QJsonValue& value);

} // namespace TolerantJSON

} // namespace jg
