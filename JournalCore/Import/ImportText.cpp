#include "JournalCore/Import/ImportText.h"

#include "JournalCore/Entries/DatePattern.h"
#include "JournalCore/Support/TextUnits.h"

#include <algorithm>
#include <limits>
#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QSet>
#include <unicode/uchar.h>

namespace jg::ImportText {

namespace {

// Whether one UTF-16 unit belongs to a character set. Every member of the
// sets used here lies in the Basic Multilingual Plane, so a surrogate never
// does.
using Membership = bool (*)(char16_t unit);

// The character sets, on ICU's properties. Every trim and split here names
// its set and steps by user-perceived characters, which QString::trimmed()
// does not.
namespace CharacterSets {
// Category Zs (U+00A0 and U+3000 among them) and the tab.
constexpr Membership blanks = [](char16_t unit) {
    return unit == u'\t' || u_charType(unit) == U_SPACE_SEPARATOR;
};
// The mandatory line breaks: LF, CR, NEL and the class BK (VT, FF, U+2028,
// U+2029).
constexpr Membership newlines = [](char16_t unit) {
    switch (u_getIntPropertyValue(unit, UCHAR_LINE_BREAK)) {
    case U_LB_LINE_FEED:
    case U_LB_CARRIAGE_RETURN:
    case U_LB_NEXT_LINE:
    case U_LB_MANDATORY_BREAK:
        return true;
    default:
        return false;
    }
};
constexpr Membership whitespaceAndNewlines = [](char16_t unit) {
    return blanks(unit) || newlines(unit);
};
} // namespace CharacterSets

// Whether a user-perceived character is made only of members: a single one,
// or CR LF. A blank carrying a combining mark is a visible character.
bool consistsOf(QStringView character, Membership member)
{
    return std::all_of(character.begin(), character.end(),
                       [member](QChar unit) { return member(unit.unicode()); });
}

QStringView trimmedStart(QStringView text, Membership member)
{
    qsizetype begin = 0;
    while (begin < text.size()) {
        const qsizetype next = TextUnits::characterOffset(text, begin, 1);
        if (!consistsOf(text.sliced(begin, next - begin), member)) {
            break;
        }
        begin = next;
    }
    return text.sliced(begin);
}

QStringView trimmedEnd(QStringView text, Membership member)
{
    qsizetype end = text.size();
    while (end > 0) {
        const qsizetype previous = TextUnits::characterOffset(text, end, -1);
        if (!consistsOf(text.sliced(previous, end - previous), member)) {
            break;
        }
        end = previous;
    }
    return text.first(end);
}

QStringView trimmed(QStringView text, Membership member)
{
    return trimmedEnd(trimmedStart(text, member), member);
}

// The text split at characters made of members, without empty pieces; at
// most the first `limit` pieces. Walks a character at a time, so finding the
// first line of a long body looks at that line only.
QList<QStringView> pieces(QStringView text, Membership separator,
                          qsizetype limit = std::numeric_limits<qsizetype>::max())
{
    QList<QStringView> found;
    qsizetype pieceStart = 0;
    for (qsizetype offset = 0; offset < text.size() && found.size() < limit;) {
        const qsizetype next = TextUnits::characterOffset(text, offset, 1);
        if (consistsOf(text.sliced(offset, next - offset), separator)) {
            if (offset > pieceStart) {
                found.append(text.sliced(pieceStart, offset - pieceStart));
            }
            pieceStart = next;
        }
        offset = next;
    }
    if (found.size() < limit && pieceStart < text.size()) {
        found.append(text.sliced(pieceStart));
    }
    return found;
}

constexpr Membership lineEndBlanks = [](char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\u00A0';
};
constexpr Membership headingMarks = [](char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'#';
};
constexpr Membership emphasisMarks = [](char16_t unit) {
    return unit == u'*' || unit == u'_' || unit == u' ';
};

constexpr qsizetype labelLength = 40;
constexpr qsizetype headingTitleLength = 200;
constexpr int headingLevels = 6;

QString plural(const QString& noun)
{
    if (TextUnits::lastCharacters(noun, 1) == u"y" && TextUnits::lastCharacters(noun, 2) != u"ay") {
        return noun.chopped(1) + QStringLiteral("ies");
    }
    return noun + u's';
}

// Whether a text trimmed of whitespace and newlines is already tidy inside,
// as most bodies are: no CR, no blank before a line break, no two empty lines
// in a row. Such a text is its own tidy form, found without copying it.
bool isTidyInside(QStringView trimmedText)
{
    for (qsizetype i = 0; i < trimmedText.size(); ++i) {
        const char16_t unit = trimmedText[i].unicode();
        if (unit == u'\r') {
            return false;
        }
        if (unit == u'\n' && i >= 1 &&
            (lineEndBlanks(trimmedText[i - 1].unicode()) ||
             (i >= 2 && trimmedText[i - 1] == u'\n' && trimmedText[i - 2] == u'\n'))) {
            return false;
        }
    }
    return true;
}

// The words of a lower-cased text joined by single spaces.
QString joinedWords(const QString& lowered)
{
    QStringList words;
    for (const QStringView word : pieces(lowered, CharacterSets::whitespaceAndNewlines)) {
        words.append(word.toString());
    }
    return words.join(u' ');
}

// The same for an ASCII text, as most tags are, without walking it by
// characters: its whitespace and newlines are the tab, LF, VT, FF, CR and
// the space.
QString joinedAsciiWords(const QString& text)
{
    const auto isSpace = [](char16_t unit) {
        return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
    };
    // Most tags are one lower-case word already and are their own result.
    bool alreadyJoined =
        !text.isEmpty() && !isSpace(text.front().unicode()) && !isSpace(text.back().unicode());
    for (qsizetype i = 0; alreadyJoined && i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        alreadyJoined =
            !(unit >= u'A' && unit <= u'Z') && (unit == u' ' ? text[i - 1] != u' ' : !isSpace(unit));
    }
    if (alreadyJoined) {
        return text;
    }
    QString joined;
    joined.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u' ' || (unit >= u'\t' && unit <= u'\r')) {
            pendingSpace = !joined.isEmpty();
            continue;
        }
        if (pendingSpace) {
            joined += u' ';
            pendingSpace = false;
        }
        joined += unit >= u'A' && unit <= u'Z' ? QChar(unit + (u'a' - u'A')) : c;
    }
    return joined;
}

bool hasTextAfter(const QList<QStringView>& lines, qsizetype index)
{
    return std::any_of(lines.begin() + index + 1, lines.end(),
                       [](QStringView line) { return !trimmed(line, CharacterSets::blanks).isEmpty(); });
}

} // namespace

QString tidyWhitespace(const QString& text)
{
    // Whatever lies around the trimmed text is whitespace and newlines that
    // the last step trims anyway; the lines between are left as they are.
    const QStringView core = trimmed(text, CharacterSets::whitespaceAndNewlines);
    if (isTidyInside(core)) {
        return core.size() == text.size() ? text : core.toString();
    }
    QString unified = text;
    if (unified.contains(u'\r')) {
        unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        unified.replace(u'\r', u'\n');
    }

    QString tidied;
    tidied.reserve(unified.size());
    int emptyRun = 0;
    bool first = true;
    for (const QStringView line : QStringView(unified).split(u'\n')) {
        const QStringView kept = trimmedEnd(line, lineEndBlanks);
        emptyRun = kept.isEmpty() ? emptyRun + 1 : 0;
        if (emptyRun > 1) {
            continue;
        }
        if (!first) {
            tidied += u'\n';
        }
        tidied += kept;
        first = false;
    }
    return trimmed(tidied, CharacterSets::whitespaceAndNewlines).toString();
}

QString day(const QDateTime& date, const QTimeZone& timeZone)
{
    // A reader labels every entry of an export, so the usual years take a
    // short way: from year 1 to 9999 the four digits are the proleptic
    // Gregorian date Qt counts, which is what the pattern writes. ICU's
    // formatter writes the rest (years of an era, more digits).
    if (date.isValid()) {
        const QTimeZone zone = timeZone.isValid() ? timeZone : QTimeZone::systemTimeZone();
        const QDate local = date.toOffsetFromUtc(zone.offsetFromUtc(date)).date();
        if (local.year() >= 1 && local.year() <= 9999) {
            char16_t digits[10];
            const auto put = [&digits](int at, int value, int width) {
                for (int i = width - 1; i >= 0; --i, value /= 10) {
                    digits[at + i] = char16_t(u'0' + value % 10);
                }
            };
            put(0, local.year(), 4);
            digits[4] = u'-';
            put(5, local.month(), 2);
            digits[7] = u'-';
            put(8, local.day(), 2);
            return QString::fromUtf16(digits, 10);
        }
    }
    static const DatePattern pattern(QStringLiteral("yyyy-MM-dd"), QStringLiteral("en_US_POSIX"));
    return pattern.format(date, timeZone);
}

QString label(const QDateTime& date, const QTimeZone& timeZone, const std::optional<QString>& title,
              const QString& body)
{
    const QString& source = title && !isBlankText(*title) ? *title : body;
    // Every newline character but CR LF stands alone as a user-perceived
    // character, so splitting by characters splits at each of them.
    QString line = pieces(source, CharacterSets::newlines, 1).value(0).toString();
    if (TextUnits::characterOffset(line, 0, labelLength) < line.size()) {
        line = TextUnits::firstCharacters(line, labelLength - 1).toString() + u'\u2026';
    }
    const QString dayText = day(date, timeZone);
    return line.isEmpty() ? dayText : dayText + u' ' + line;
}

QString counted(qint64 count, const QString& noun)
{
    if (count == 1) {
        return QStringLiteral("1 ") + noun;
    }
    return QString::number(count) + u' ' + plural(noun);
}

QString sizeText(qint64 bytes)
{
    constexpr double megabyte = 1024.0 * 1024.0;
    constexpr double gigabyte = megabyte * 1024.0;
    if (bytes >= qint64(gigabyte)) {
        // Three significant digits would write a thousand gigabytes as "1e+03".
        const double gigabytes = bytes / gigabyte;
        return (gigabytes < 999.5 ? QLocale::c().toString(gigabytes, 'g', 3)
                                  : QLocale::c().toString(qRound64(gigabytes))) +
               QStringLiteral(" GB");
    }
    return QLocale::c().toString(qint64(bytes / megabyte)) + QStringLiteral(" MB");
}

QString fnv1a(const QString& text)
{
    constexpr quint64 offsetBasis = 0xcbf29ce484222325ULL;
    constexpr quint64 prime = 0x100000001b3ULL;
    quint64 hash = offsetBasis;
    for (const char byte : text.toUtf8()) {
        hash ^= static_cast<quint8>(byte);
        hash *= prime;
    }
    return QString::number(hash, 16).rightJustified(16, u'0');
}

std::optional<QString> headingText(QStringView line)
{
    // Only a "#" that is a character of its own counts: "#" with a combining
    // mark is a different character.
    qsizetype marks = 0;
    while (marks < line.size() && line[marks] == u'#' && TextUnits::isCharacterBoundary(line, marks + 1)) {
        ++marks;
    }
    if (marks == 0 || marks > headingLevels || marks == line.size()) {
        return std::nullopt;
    }
    const QStringView next = line.sliced(marks, TextUnits::characterOffset(line, marks, 1) - marks);
    if (next != u" " && next != u"\t") {
        return std::nullopt;
    }
    return trimmed(line.sliced(marks), headingMarks).toString();
}

DerivedTitle deriveTitle(const QString& body, qsizetype maxLength)
{
    const QList<QStringView> lines = QStringView(body).split(u'\n');
    const auto found = std::find_if(lines.begin(), lines.end(), [](QStringView line) {
        return !trimmed(line, CharacterSets::blanks).isEmpty();
    });
    if (found == lines.end()) {
        return {std::nullopt, body};
    }
    const qsizetype index = found - lines.begin();
    const QStringView candidate = trimmed(*found, CharacterSets::blanks);

    if (const std::optional<QString> heading = headingText(candidate)) {
        if (heading->isEmpty()) {
            return {std::nullopt, body};
        }
        // The other lines joined by LF: the body without the heading line and
        // the one line break that separated it from its neighbour.
        const qsizetype lineStart = found->data() - body.data();
        const qsizetype lineEnd = lineStart + found->size();
        QString rest;
        if (index + 1 < lines.size()) {
            rest = body.first(lineStart);
            rest += QStringView(body).sliced(lineEnd + 1);
        } else if (index > 0) {
            rest = body.first(lineStart - 1);
        }
        const QString tidied = tidyWhitespace(rest);
        return {TextUnits::firstCharacters(*heading, headingTitleLength).toString(),
                tidied.isEmpty() ? *heading : tidied};
    }

    const QStringView plain = trimmed(candidate, emphasisMarks);
    if (!hasTextAfter(lines, index) || plain.isEmpty() || TextUnits::characterCount(plain) > maxLength) {
        return {std::nullopt, body};
    }
    return {plain.toString(), body};
}

QStringList normalizeTags(const QStringList& tags)
{
    QStringList taken;
    QSet<QString> seen;
    for (const QString& tag : tags) {
        const bool ascii = std::all_of(tag.begin(), tag.end(), [](QChar c) { return c.unicode() < 0x80; });
        const QString joined = ascii ? joinedAsciiWords(tag) : joinedWords(tag.toLower());
        // Two spellings of one tag that differ only in composed and decomposed
        // accents are the same tag to the reader; ASCII has one spelling.
        const QString canonical = ascii ? joined : joined.normalized(QString::NormalizationForm_C);
        if (joined.isEmpty() || seen.contains(canonical)) {
            continue;
        }
        seen.insert(canonical);
        taken.append(joined);
    }
    return taken;
}

bool isBlankText(QStringView text)
{
    // A character made only of members is a member, so checking every unit is
    // the same as trimming by characters.
    return consistsOf(text, CharacterSets::whitespaceAndNewlines);
}

QString trimmedBlanks(QStringView text)
{
    return trimmed(text, CharacterSets::blanks).toString();
}

QString trimmedWhitespace(QStringView text)
{
    return trimmed(text, CharacterSets::whitespaceAndNewlines).toString();
}

} // namespace jg::ImportText
