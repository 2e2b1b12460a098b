/*
 * Turns the language model's reply into a JSON object and the object into normalized metadata.
 * `parseJSONObject` removes a code fence, tries the text and then its outermost braces, and
 * repeats both with control characters inside strings escaped. `metadata` reads each field of such
 * an object and passes it through its own clean-up, built on small helpers that trim by code
 * point. Two failures are raised here as `JournalError`: no readable object and no title left
 * after clean-up; a missing summary, tag list, mood or language is accepted.
 */
#include "JournalServices/Refiner/TolerantJSON.h"

#include "JournalCore/Entries/LanguageCode.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalServices/Refiner/MoodVocabulary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringView>

namespace jg::TolerantJSON {

namespace {

// The prompt asks for these limits as well, but a reply can ignore them, so they are applied again
// here.
constexpr qsizetype maximumTags = 5;
constexpr qsizetype maximumTitleWords = 8;
constexpr QStringView fence = u"```";
// Straight and curly double and single quotes, guillemets and the backtick.
constexpr QStringView titleQuotes = u"\"'\u201C\u201D\u2018\u2019\u00AB\u00BB`";

// The text must already be trimmed, because a fence is looked for only at the very start.
QString withoutCodeFence(const QString& trimmedReply)
{
    if (!trimmedReply.startsWith(fence)) {
        return trimmedReply;
    }
    // The fence line may name a language ("```json"); it goes as a whole.
    const qsizetype lineEnd = trimmedReply.indexOf(u'\n');
    // Without a line feed only the three backticks go. A language name then stays in front of the
    // object, where the brace slice in `objectIn` drops it.
    QString inner = lineEnd >= 0 ? trimmedReply.sliced(lineEnd + 1) : trimmedReply.sliced(fence.size());
    // Searching from the end spares backticks inside the object when a closing fence follows, and
    // drops what comes after that fence. A reply without a closing fence is kept to its end.
    const qsizetype closing = inner.lastIndexOf(fence);
    if (closing >= 0) {
        inner.truncate(closing);
    }
    return inner.trimmed();
}

// The whole candidate, then the slice from its first "{" through its last
// "}", which drops a sentence the model put around the object.
std::optional<QJsonObject> objectIn(const QString& candidate)
{
    if (auto object = jsonObject(candidate)) {
        return object;
    }
    const qsizetype open = candidate.indexOf(u'{');
    const qsizetype close = candidate.lastIndexOf(u'}');
    // The braces can stand the wrong way round, as in "} {"; the slice would then have a negative
    // length.
    if (open >= 0 && close >= 0 && open < close) {
        return jsonObject(candidate.sliced(open, close - open + 1));
    }
    return std::nullopt;
}

// `index` must be inside the text. A surrogate without its partner is returned as its own value,
// so odd input still yields something to test.
char32_t codePointAt(QStringView text, qsizetype index)
{
    const QChar unit = text[index];
    if (unit.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        return QChar::surrogateToUcs4(unit, text[index + 1]);
    }
    return unit.unicode();
}

// `end` is the position after the code point and must be at least 1.
char32_t codePointBefore(QStringView text, qsizetype end)
{
    const QChar unit = text[end - 1];
    if (unit.isLowSurrogate() && end >= 2 && text[end - 2].isHighSurrogate()) {
        return QChar::surrogateToUcs4(text[end - 2], unit);
    }
    return unit.unicode();
}

// An unpaired surrogate counts as one unit, which matches the single unit it was read from, so
// `trimmedBy` moves by exactly what it tested.
qsizetype unitsOf(char32_t codePoint)
{
    return QChar::requiresSurrogates(codePoint) ? 2 : 1;
}

// The text without the code points of the class at either end.
template <typename Predicate> QStringView trimmedBy(QStringView text, Predicate&& belongs)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && belongs(codePointAt(text, start))) {
        start += unitsOf(codePointAt(text, start));
    }
    // Stops at `start`, so a text made up entirely of the class gives an empty view. The result
    // points into the caller's text and must not outlive it.
    while (end > start && belongs(codePointBefore(text, end))) {
        end -= unitsOf(codePointBefore(text, end));
    }
    return text.sliced(start, end - start);
}

QString escapedControl(char16_t unit)
{
    switch (unit) {
    case u'\t':
        return QStringLiteral("\\t");
    case u'\n':
        return QStringLiteral("\\n");
    case u'\r':
        return QStringLiteral("\\r");
    default:
        return QStringLiteral("\\u%1").arg(static_cast<uint>(unit), 4, 16, QLatin1Char('0'));
    }
}

} // namespace

QJsonObject parseJSONObject(const QString& reply)
{
    const QString text = withoutCodeFence(reply.trimmed());
    if (auto object = objectIn(text)) {
        return *object;
    }
    // JSON allows no raw control characters in strings, yet a reply may hold real line feeds
    // between paragraphs. The reply is tried unchanged first, so one that parses is never
    // rewritten.
    const QString escaped = escapingControlCharactersInStrings(text);
    // If nothing was escaped, a second attempt would only fail in the same way.
    if (escaped != text) {
        if (auto object = objectIn(escaped)) {
            return *object;
        }
    }
    throw JournalError::invalidResponse(QStringLiteral("DeepSeek did not return a JSON object"));
}

std::optional<QString> string(const QJsonValue& value)
{
    if (!value.isString()) {
        return std::nullopt;
    }
    // A blank string comes back as an empty one, not as nothing, so callers have to test for both.
    return value.toString().trimmed();
}

QString escapingControlCharactersInStrings(const QString& text)
{
    // Every character this pass looks at is ASCII, so walking UTF-16 code
    // units gives the same result as walking code points.
    QString out;
    out.reserve(text.size() + text.size() / 8);
    bool insideString = false;
    bool afterBackslash = false;
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (!insideString) {
            out.append(character);
            // Outside strings, line feeds and tabs are legal whitespace and are copied as they
            // are; escaping them there would break the JSON.
            insideString = unit == u'"';
        } else if (afterBackslash) {
            out.append(character);
            afterBackslash = false;
        } else if (unit == u'"') {
            out.append(character);
            insideString = false;
        } else if (unit == u'\\') {
            out.append(character);
            afterBackslash = true;
        } else if (unit < 0x20) {
            out.append(escapedControl(unit));
        } else {
            out.append(character);
        }
    }
    return out;
}

std::optional<QJsonObject> jsonObject(const QString& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Text after the JSON value counts as a parse error, which is why `objectIn` also tries the
    // slice between braces. A valid array is refused as well.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

Metadata metadata(const QJsonObject& object)
{
    Metadata result;
    // A title that is missing, not a string, blank or made only of quotes or periods ends up empty
    // here and is refused below.
    result.title = normalizedTitle(string(object.value(QStringLiteral("title"))).value_or(QString()));
    if (result.title.isEmpty()) {
        throw JournalError::invalidResponse(QStringLiteral("DeepSeek returned no title"));
    }
    const std::optional<QString> summary = string(object.value(QStringLiteral("summary")));
    if (summary && !summary->isEmpty()) {
        result.summary = summary;
    }
    result.tags = normalizedTags(object.value(QStringLiteral("tags")));
    result.mood = normalizedMood(object.value(QStringLiteral("mood")));
    const std::optional<QString> language =
        LanguageCode::normalized(string(object.value(QStringLiteral("language"))));
    // Only a code of two characters is kept, in line with the two-letter code the prompt asks for;
    // otherwise the language stays unset.
    if (language && TextUnits::characterCount(*language) == 2) {
        result.language = language;
    }
    return result;
}

QString normalizedTitle(const QString& title)
{
    // The trimmed copy of the title lives only until the end of this statement, so the view into
    // it has to be turned into a string within it.
    QString text = trimmedBy(title.trimmed(),
                             [](char32_t c) {
                                 // A `QChar` holds one 16-bit unit. Without the range test,
                                 // U+10022 would be cut down to U+0022 and taken for a double
                                 // quote.
                                 return c <= 0xFFFF && titleQuotes.contains(QChar(static_cast<char16_t>(c)));
                             })
                       .toString()
                       .trimmed();
    const QList<QStringView> words = TextUnits::words(text);
    // Only a title that is too long is rebuilt with single spaces; a shorter one keeps its inner
    // spacing.
    if (words.size() > maximumTitleWords) {
        QString shortened = words.front().toString();
        for (qsizetype i = 1; i < maximumTitleWords; ++i) {
            shortened += u' ';
            shortened += words[i];
        }
        text = shortened;
    }
    // Runs after the shortening, because the eighth word may itself end in a period. The loop
    // takes a whole "..." and also the ideographic full stop.
    while (text.endsWith(u'.') || text.endsWith(u'\u3002')) {
        text.chop(1);
    }
    return text.trimmed();
}

QStringList normalizedTags(const QJsonValue& value)
{
    QStringList raw;
    if (value.isArray()) {
        for (const QJsonValue element : value.toArray()) {
            if (element.isString()) {
                raw.append(element.toString());
            }
        }
    } else if (value.isString()) {
        // Accepts a single string such as "work, family" in place of an array. Values of other
        // types give no tags.
        raw = value.toString().split(u',', Qt::SkipEmptyParts);
    }

    QStringList tags;
    for (const QString& item : raw) {
        // Lower case, trimming and removal of "#" all come before the comparison, so "#Work" and
        // "work " count as one tag.
        QString tag = item.trimmed().toLower();
        qsizetype hashes = 0;
        while (hashes < tag.size() && tag[hashes] == u'#') {
            ++hashes;
        }
        // Composed form, so that one tag typed two ways is taken once.
        tag = tag.sliced(hashes).trimmed().normalized(QString::NormalizationForm_C);
        if (tag.isEmpty() || tags.contains(tag)) {
            continue;
        }
        tags.append(tag);
        // Counts kept tags only, so blanks and repeats among the raw ones do not use up places.
        if (tags.size() == maximumTags) {
            break;
        }
    }
    return tags;
}

std::optional<QString> normalizedMood(const QJsonValue& value)
{
    if (!value.isString()) {
        return std::nullopt;
    }
    const QString lowered = value.toString().trimmed().toLower();
    // Takes off quotes and punctuation, so "happy!" becomes "happy". `lowered` is a named variable
    // because the trimmed view points into it.
    const QString word =
        trimmedBy(lowered, [](char32_t c) { return QChar::isSpace(c) || QChar::isPunct(c); }).toString();
    // The words "null" and "none" sent as strings mean the same as a real null: no mood.
    if (word.isEmpty() || word == u"null" || word == u"none") {
        return std::nullopt;
    }
    // A word the vocabulary does not know still counts as a stated mood and becomes "neutral",
    // unlike a blank one.
    return MoodVocabulary::normalize(word).value_or(QStringLiteral("neutral"));
}

} // namespace jg::TolerantJSON
