/*
 * Turns an entry into Markdown and reads the front matter of such a text back into a map.
 * Rendering picks the title once, then joins front matter lines and body lines. Text values pass
 * through `scalar`, which asks `needsQuoting` and escapes with `doubleQuoted`; reading undoes this
 * with `unquote`, so a change to the escapes on one side needs its match on the other. Reading
 * goes line by line, which works because a quoted value holds no raw line break. The compiled
 * patterns and the C locale are shared, made on first use and left unchanged.
 */
#include "JournalCore/Entries/MarkdownRenderer.h"

#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Support/PercentEncoding.h"
#include "JournalCore/Support/TextUnits.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <memory>
#include <stdexcept>
#include <unicode/regex.h>

namespace jg::MarkdownRenderer {

namespace {

constexpr char16_t indicatorCharacters[] = u"-?:,[]{}#&*!|>'\"%@`";
// Compared with the lower-cased value as a whole, so entries here must be lower case: "No" is
// quoted, "Norway" is not.
constexpr const char16_t* reservedWords[] = {u"true", u"false", u"yes", u"no", u"on",
                                             u"off",  u"null",  u"~",   u"y",  u"n"};

bool isControl(char16_t c)
{
    return c < 32 || c == 127;
}

// Tabs and the Unicode space separators: what YAML and the parser trim.
QString trimmedBlankSpace(const QString& text)
{
    return TextUnits::trimmedSpacesAndTabs(text).toString();
}

// Whether the first user-perceived character is a single indicator code point,
// not one with marks or joiners attached.
bool startsWithIndicator(const QString& value)
{
    // Reads the first unit without a check, so the value must not be empty; `needsQuoting` rules
    // that out first.
    const char16_t first = value[0].unicode();
    if (QStringView(indicatorCharacters).indexOf(QChar(first)) < 0) {
        return false;
    }
    return TextUnits::isCharacterBoundary(value, 1);
}

// Made once and kept for the life of the process. Number parsing must not follow the user's
// locale: with a decimal comma, "1.5" would stop being read at the point and pass for plain text.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

bool readsAsFloatingPoint(const QString& value)
{
    // The whole value has to be consumed: "1e5" and "nan" count as numbers, while "12 kg" stops
    // after the 12 and does not. Empty text is refused first, since there the parser stops where
    // the text ends and would seem to succeed.
    const QByteArray bytes = value.toUtf8();
    if (bytes.isEmpty()) {
        return false;
    }
    char* end = nullptr;
    strtod_l(bytes.constData(), &end, cLocale());
    return end == bytes.constData() + bytes.size();
}

// Compiled once; matchers are made per call because a matcher is not shareable
// between threads while the pattern is.
class Pattern {
public:
    Pattern(const char16_t* source, uint32_t flags)
    {
        // A pattern that does not compile throws. For the function-local statics below, that
        // leaves the static unset, and the next call tries again.
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        m_pattern.reset(icu::RegexPattern::compile(icu::UnicodeString(source), flags, parseError, status));
        if (U_FAILURE(status)) {
            throw std::runtime_error(std::string("markdown: bad pattern: ") + u_errorName(status));
        }
    }

    bool find(const QString& text) const
    {
        // The matcher refers to this string instead of copying it, so the string must outlive the
        // matcher; being declared first, it is destroyed last. A matching error counts as no
        // match.
        const icu::UnicodeString input(reinterpret_cast<const UChar*>(text.utf16()),
                                       static_cast<int32_t>(text.size()));
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(input, status));
        return U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status);
    }

private:
    std::unique_ptr<icu::RegexPattern> m_pattern;
};

// Catches YAML number forms that `readsAsFloatingPoint` misses, such as "0o17", ".inf" and
// "+.NaN".
bool isSpecialNumber(const QString& value)
{
    static const Pattern pattern(u"^[-+]?(0x[0-9a-fA-F]+|0o[0-7]+|\\.inf|\\.nan)$", UREGEX_CASE_INSENSITIVE);
    return pattern.find(value);
}

// The digits are not checked as a real date, so "2024-99-99" counts. "2024-05-01 walk" counts too,
// but "2024-05-01st" does not, because a T, a space or the end must follow the day.
bool beginsWithDate(const QString& value)
{
    static const Pattern pattern(u"^\\d{4}-\\d{2}-\\d{2}([Tt ]|$)", 0);
    return pattern.find(value);
}

// Whether every ")" closes an earlier "(" and every "(" is closed.
bool parenthesesPairUp(QStringView text)
{
    // The depth may not drop below zero: ")(" has equal counts, yet fails at its first character.
    qsizetype open = 0;
    for (const QChar c : text) {
        if (c == u'(') {
            ++open;
        } else if (c == u')' && --open < 0) {
            return false;
        }
    }
    return open == 0;
}

// One trailing slash is dropped from the prefix, so "files" and "files/" both give "files/a.png".
// An empty prefix or a lone "/" gives the bare file name. The prefix itself is not encoded.
QString attachmentLink(const QString& prefix, const QString& fileName)
{
    QString base = prefix;
    if (base.endsWith(u'/')) {
        base.chop(1);
    }
    const QString encoded = linkDestination(fileName);
    return base.isEmpty() ? encoded : base + u'/' + encoded;
}

QString titleOf(const Entry& entry)
{
    const QString title = TextUnits::trimmedWhiteSpace(entry.title).toString();
    return title.isEmpty() ? EntryID::fallbackTitle(entry) : title;
}

// Items must not be empty: a key with nothing below it is null in YAML, not an empty list. Both
// callers check this.
void appendList(QStringList& lines, const QString& key, const QStringList& items)
{
    lines.append(key + u':');
    for (const QString& item : items) {
        lines.append(QStringLiteral("  - ") + scalar(item));
    }
}

QStringList frontMatterLines(const Entry& entry, const QString& title)
{
    // An absent value is written as a bare null, while the text "null" goes through `scalar` and
    // comes out in quotes, so the two stay apart when read back.
    const auto optionalScalar = [](const std::optional<QString>& value) {
        return value ? scalar(*value) : QStringLiteral("null");
    };
    QStringList lines{
        QStringLiteral("---"),
        QStringLiteral("id: ") + scalar(entry.id),
        QStringLiteral("title: ") + scalar(title),
        QStringLiteral("date: ") + ISO8601::string(entry.createdAt),
        QStringLiteral("duration: ") + formatNumber(entry.duration),
        QStringLiteral("source: ") + EntrySources::rawValue(entry.source),
    };
    if (entry.client && !entry.client->isEmpty()) {
        lines.append(QStringLiteral("client: ") + scalar(*entry.client));
    }
    lines.append(QStringLiteral("language: ") + optionalScalar(entry.language));
    if (entry.tags.isEmpty()) {
        lines.append(QStringLiteral("tags: []"));
    } else {
        appendList(lines, QStringLiteral("tags"), entry.tags);
    }
    lines.append(QStringLiteral("mood: ") + optionalScalar(entry.mood));
    lines.append(QStringLiteral("summary: ") + optionalScalar(entry.summary));
    if (!entry.attachments.isEmpty()) {
        QStringList fileNames;
        for (const AttachmentInfo& attachment : entry.attachments) {
            fileNames.append(attachment.fileName);
        }
        appendList(lines, QStringLiteral("attachments"), fileNames);
    }
    if (entry.deleted) {
        lines.append(QStringLiteral("deleted: true"));
    }
    lines.append(QStringLiteral("---"));
    return lines;
}

// Each way out ends with an empty item, and the texts are trimmed, so joining the lines leaves one
// line break at the end of the document.
QStringList bodyLines(const Entry& entry, const QString& title, const QString& prefix)
{
    // A line break in the title would end the heading early, so it becomes a space here; the front
    // matter keeps it as an escape.
    QStringList lines{QString(), QStringLiteral("# ") + TextUnits::withLineBreaksAsSpaces(title), QString()};
    const QString tidy =
        TextUnits::trimmedWhiteSpace(entry.transcript.tidy.value_or(QString()).toString()).toString();
    const QString raw = TextUnits::trimmedWhiteSpace(entry.transcript.raw.toString()).toString();
    // With no tidied text, the raw text takes its place as the main text and gets no section of
    // its own.
    if (tidy.isEmpty()) {
        if (!raw.isEmpty()) {
            lines << raw << QString();
        }
        lines << imageLines(entry, prefix);
        return lines;
    }
    lines << tidy << QString() << imageLines(entry, prefix);
    const bool voice = entry.source == EntrySource::voice;
    // A voice entry shows its original even when it equals the tidied text; other sources show it
    // when the two differ after trimming.
    if (!raw.isEmpty() && (voice || raw != tidy)) {
        lines << (voice ? QStringLiteral("## Original transcript") : QStringLiteral("## Original text"))
              << QString() << raw << QString();
    }
    return lines;
}

bool isHexDigits(QStringView digits)
{
    return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

// Code points of a text, with lone surrogates kept as they are.
QList<char32_t> codePoints(QStringView text)
{
    QList<char32_t> points;
    points.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair becomes one element, so an unknown escape followed by an emoji is
        // stepped over as two elements, without splitting the pair.
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        points.append(c);
    }
    return points;
}

void appendCodePoint(QString& out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(static_cast<char16_t>(c)));
    }
}

// Goes through the code points with one index that each branch moves forward. A backslash at the
// very end has nothing to escape and is copied. `continue` goes on with the loop after a decoded
// escape, whereas `break` leaves just the switch and reaches the copying below it.
QString unescapedDoubleQuoted(QStringView inner)
{
    const QList<char32_t> points = codePoints(inner);
    QString out;
    out.reserve(inner.size());
    qsizetype i = 0;
    while (i < points.size()) {
        const char32_t c = points[i];
        if (c != U'\\' || i + 1 >= points.size()) {
            appendCodePoint(out, c);
            ++i;
            continue;
        }
        const char32_t escape = points[i + 1];
        switch (escape) {
        case U'"':
        case U'/':
        case U'\\':
            appendCodePoint(out, escape);
            i += 2;
            continue;
        case U'0':
            appendCodePoint(out, 0);
            i += 2;
            continue;
        case U'L':
            appendCodePoint(out, 0x2028);
            i += 2;
            continue;
        case U'P':
            appendCodePoint(out, 0x2029);
            i += 2;
            continue;
        case U'n':
            appendCodePoint(out, U'\n');
            i += 2;
            continue;
        case U'r':
            appendCodePoint(out, U'\r');
            i += 2;
            continue;
        case U't':
            appendCodePoint(out, U'\t');
            i += 2;
            continue;
        case U'x':
        case U'u':
        case U'U': {
            // The digit count is fixed by the letter: "\x41b" takes two digits, gives "A" and goes
            // on at "b". With too few characters left, the escape is kept as written.
            const qsizetype width = escape == U'x' ? 2 : escape == U'u' ? 4 : 8;
            if (i + 2 + width <= points.size()) {
                QString digits;
                for (qsizetype k = i + 2; k < i + 2 + width; ++k) {
                    appendCodePoint(digits, points[k]);
                }
                bool ok = false;
                const qulonglong value = digits.toULongLong(&ok, 16);
                // The number parser alone would accept a "0x" prefix, hence the separate digit
                // check. Surrogate values and those above 0x10FFFF are not characters, so such
                // escapes also stay as written.
                const bool valid =
                    ok && isHexDigits(digits) && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
                if (valid) {
                    appendCodePoint(out, static_cast<char32_t>(value));
                    i += 2 + width;
                    continue;
                }
            }
            break;
        }
        default:
            break;
        }
        // Not an escape this reader knows: both characters stay as written.
        appendCodePoint(out, c);
        appendCodePoint(out, escape);
        i += 2;
    }
    return out;
}

} // namespace

bool needsQuoting(const QString& value)
{
    // This test must stay first, because the indicator test reads the first character.
    if (value.isEmpty()) {
        return true;
    }
    if (trimmedBlankSpace(value) != value) {
        return true;
    }
    if (startsWithIndicator(value)) {
        return true;
    }
    // "note: x" would read as a nested key and "a #b" as text with a comment, while "12:30" and
    // "a#b" can stay plain.
    if (value.contains(u": ") || value.contains(u" #") || value.endsWith(u':')) {
        return true;
    }
    // Must come before the number test, which works on a null-terminated string and would stop at
    // an embedded null. Quoting also keeps a line break from splitting the value over two front
    // matter lines.
    for (QChar c : value) {
        if (isControl(c.unicode()) || c.unicode() == 0x2028 || c.unicode() == 0x2029) {
            return true;
        }
    }
    const QString lower = value.toLower();
    for (const char16_t* word : reservedWords) {
        if (lower == QStringView(word)) {
            return true;
        }
    }
    return readsAsFloatingPoint(value) || isSpecialNumber(value) || beginsWithDate(value);
}

// For example, a"b becomes "a\"b". Surrogate pairs are copied unit by unit and stay intact.
QString doubleQuoted(const QString& value)
{
    QString out;
    out.reserve(value.size() + 2);
    out.append(u'"');
    for (QChar c : value) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\t':
            out.append(u"\\t");
            break;
        case u'\n':
            out.append(u"\\n");
            break;
        case u'\r':
            out.append(u"\\r");
            break;
        case u'"':
            out.append(u"\\\"");
            break;
        case u'\\':
            out.append(u"\\\\");
            break;
        case 0x2028:
            out.append(u"\\L");
            break;
        case 0x2029:
            out.append(u"\\P");
            break;
        default:
            if (isControl(u)) {
                // Two digits are enough, since the largest control character is 127, written as
                // \x7F.
                out.append(QString::asprintf("\\x%02X", static_cast<unsigned>(u)));
            } else {
                out.append(c);
            }
        }
    }
    out.append(u'"');
    return out;
}

QString scalar(const QString& value)
{
    return needsQuoting(value) ? doubleQuoted(value) : value;
}

QString unquote(const QString& value)
{
    // A lone quote mark both starts and ends with itself, and would be taken for an empty quoted
    // text.
    if (value.size() < 2) {
        return value;
    }
    if (value.startsWith(u'\'') && value.endsWith(u'\'')) {
        // Single quotes know one escape, the doubled quote: 'it''s' gives it's, and backslashes
        // stay as they are.
        return value.mid(1, value.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    if (value.startsWith(u'"') && value.endsWith(u'"')) {
        return unescapedDoubleQuoted(QStringView(value).mid(1, value.size() - 2));
    }
    return value;
}

QString formatNumber(double value)
{
    if (!std::isfinite(value)) {
        return QStringLiteral("0");
    }
    // 1.23456 becomes 1234.56, then 1235, then 1.235. For huge values the product overflows to
    // infinity, and the value is then used unrounded.
    double rounded = std::round(value * 1000) / 1000;
    if (!std::isfinite(rounded)) {
        rounded = value;
    }
    // The limit keeps the cast within the integer's range. The cast also drops the sign of a
    // negative zero, so -0.0001 gives "0".
    if (rounded == std::trunc(rounded) && std::fabs(rounded) < 1e15) {
        return QString::number(static_cast<qint64>(rounded));
    }
    // The shortest digits that read back as the same double, whatever the locale.
    char buffer[64];
    // The result needs no error check: the shortest form of a double takes at most 24 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QStringList imageLines(const Entry& entry, const QString& prefix)
{
    QStringList lines;
    for (const AttachmentInfo& attachment : entry.attachments) {
        if (attachment.kind == u"image") {
            lines.append(QStringLiteral("![](") + attachmentLink(prefix, attachment.fileName) + u')');
        }
    }
    if (!lines.isEmpty()) {
        lines.append(QString());
    }
    return lines;
}

QString linkDestination(const QString& path)
{
    QByteArray kept(PercentEncoding::pathCharacters);
    if (!parenthesesPairUp(path)) {
        // Taking both characters out of the kept set makes the encoder write them as %28 and %29.
        kept.replace("(", "").replace(")", "");
    }
    return PercentEncoding::encoded(path, kept).value_or(path);
}

QString render(const Entry& entry, const QString& attachmentLinkPrefix)
{
    const QString title = titleOf(entry);
    return (frontMatterLines(entry, title) + bodyLines(entry, title, attachmentLinkPrefix)).join(u'\n');
}

std::optional<QMap<QString, QString>> frontMatter(const QString& markdown)
{
    QString text = markdown;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(u'\n');
    if (lines.isEmpty() || trimmedBlankSpace(lines.first()) != u"---") {
        return std::nullopt;
    }

    // `listKey` is set while a key without a value on its own line waits for "- " items. Blank
    // lines and comments leave the list open; another key, or a line without a colon, closes it.
    QMap<QString, QString> values;
    std::optional<QString> listKey;
    QStringList listItems;
    const auto closeList = [&] {
        if (listKey) {
            values.insert(*listKey, listItems.join(u", "));
            listKey.reset();
            listItems.clear();
        }
    };

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = trimmedBlankSpace(lines[i]);
        if (line == u"---") {
            // The list may be the last thing in the front matter, so it is stored before
            // returning.
            closeList();
            return values;
        }
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (listKey && (line.startsWith(u"- ") || line == u"-")) {
            listItems.append(unquote(trimmedBlankSpace(line.mid(1))));
            continue;
        }
        closeList();

        // The first colon splits the line, so a time such as 10:30 stays whole in the value.
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0) {
            continue;
        }
        const QString key = trimmedBlankSpace(line.left(colon));
        if (key.isEmpty()) {
            continue;
        }
        const QString value = trimmedBlankSpace(line.mid(colon + 1));
        // If no items follow, `closeList` stores an empty text. Removing the key first lets a
        // repeated key replace its earlier value.
        if (value.isEmpty()) {
            listKey = key;
            values.remove(key);
        } else if (value == u"[]") {
            values.insert(key, QString());
        } else if (value.startsWith(u'[') && value.endsWith(u']')) {
            // `render` does not write this form. A plain text such as [x] is not mistaken for it,
            // because `scalar` quotes a leading bracket.
            QStringList items;
            for (const QString& piece : value.mid(1, value.size() - 2).split(u',', Qt::SkipEmptyParts)) {
                items.append(unquote(trimmedBlankSpace(piece)));
            }
            values.insert(key, items.join(u", "));
        } else if (value == u"null" || value == u"~") {
            values.remove(key);
        } else {
            values.insert(key, unquote(value));
        }
    }
    // The closing "---" never came, so the values gathered so far are dropped.
    return std::nullopt;
}

} // namespace jg::MarkdownRenderer
