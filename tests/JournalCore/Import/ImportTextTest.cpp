/*
 * Checks the text helpers of a journal import against fixed inputs and expected outputs:
 * whitespace tidying, dated labels, sizes, plurals, hashes, headings, titles and tags. Most tests
 * walk a table of rows in a loop and use non-fatal expectations, so one failing row doesn't hide
 * the next. Two constants are shared, a joined emoji and an instant late in the UTC evening. The
 * default locale is the one piece of global state a test changes, and that test restores it.
 */
#include "JournalCore/Import/ImportText.h"

#include <gtest/gtest.h>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

namespace jg {

namespace {

// Reads up to the terminating zero, so a literal with U+0000 inside would be cut there.
QString text(const char16_t* utf16)
{
    return QString::fromUtf16(utf16);
}

// A family of three (man, woman, girl joined by zero-width joiners): one
// character of eight UTF-16 units.
const QString family = text(u"\U0001F468\u200D\U0001F469\u200D\U0001F467");

const QDateTime lateEvening = QDateTime::fromString(QStringLiteral("2024-05-01T22:30:00Z"), Qt::ISODate);

TEST(ImportTextTest, TidyWhitespaceUnifiesBreaksAndShrinksEmptyLines)
{
    const struct {
        const char16_t* input;
        const char16_t* tidied;
    } cases[] = {
        // CR and CR LF breaks, trailing blanks, four empty lines between paragraphs.
        {u"First line  \r\nstill first\t\r\r\r\r\rSecond\u00A0 \r\n", u"First line\nstill first\n\nSecond"},
        // An em space is not a trailing blank: its line is not empty.
        {u"a\n\u2003\n\n\nb", u"a\n\u2003\n\nb"},
        // Indentation inside stays; the whole text is trimmed at its ends.
        {u"  one\n\n\n    two  ", u"one\n\n    two"},
        // A blank carrying a combining mark is a visible character.
        {u"x \u0301\n", u"x \u0301"},
        {u" \t\r\n\u00A0\u2028\r\n ", u""},
        {u"", u""},
        // Tidy already: given back as it is.
        {u"# Day\n\nWalked \u0301\n\u2003\nhome\u2028.", u"# Day\n\nWalked \u0301\n\u2003\nhome\u2028."},
        // Tidy inside, with whitespace and newlines around.
        {u"\r\n\u2003\n  Coffee\n\ntea \t\n\n", u"Coffee\n\ntea"},
        // Only just untidy: a blank line end, two empty lines, a lone CR.
        {u"a \nb", u"a\nb"},
        {u"a\n\n\nb", u"a\n\nb"},
        {u"a\rb", u"a\nb"},
    };
    // In the first row the five CRs after "still first" are one line end and four empty lines; the
    // four shrink to one, which gives two LFs. U+2028 is not turned into LF: the tidy row keeps it
    // inside the text, though at the ends of the text it is trimmed.
    for (const auto& c : cases) {
        EXPECT_EQ(ImportText::tidyWhitespace(text(c.input)), text(c.tidied))
            << QString::fromUtf16(c.input).toStdString();
    }
}

TEST(ImportTextTest, DayIsTheZonesDateInAsciiDigitsWhateverTheLocale)
{
    // Copies the default locale, so it has to be built before setDefault() replaces it. The checks
    // in between are EXPECT, not ASSERT: a fatal failure would return early and leave the Arabic
    // locale to later tests.
    const QLocale previous;
    QLocale::setDefault(QLocale(QStringLiteral("ar_EG")));
    // 22:30 UTC is 05:30 on the next day in Jakarta, seven hours ahead, and 15:30 on the same day
    // in Los Angeles, seven hours behind in May.
    EXPECT_EQ(ImportText::day(lateEvening, QTimeZone("Asia/Jakarta")), "2024-05-02");
    EXPECT_EQ(ImportText::day(lateEvening, QTimeZone("America/Los_Angeles")), "2024-05-01");
    QLocale::setDefault(previous);

    // Every year has four digits at least, the Gregorian calendar reaching
    // back before its adoption.
    const struct {
        const char* instant;
        const char* day;
    } years[] = {
        {"0999-12-31T23:30:00Z", "1000-01-01"},  {"1582-10-10T12:00:00Z", "1582-10-10"},
        {"0001-01-01T06:00:00Z", "0001-01-01"},  {"9999-12-31T16:00:00Z", "9999-12-31"},
        {"9999-12-31T23:00:00Z", "10000-01-01"},
    };
    // Jakarta time moves 23:30 on the last day of 999 into the year 1000, and 23:00 at the end of
    // 9999 into a five-digit year. 16:00 on that day is only 23:00 there and stays in 9999.
    for (const auto& c : years) {
        EXPECT_EQ(ImportText::day(QDateTime::fromString(QString::fromUtf8(c.instant), Qt::ISODate),
                                  QTimeZone("Asia/Jakarta")),
                  c.day)
            << c.instant;
    }
}

TEST(ImportTextTest, LabelIsTheDayAndTheFirstLineCutToFortyCharacters)
{
    const QString forty = QString(u'x').repeated(40);
    const QString fortyOne = forty + u'y';
    // 38 letters, an accented e written with a combining accent and a family:
    // 40 characters however many units they take.
    const QString fortyWithClusters = QString(u'x').repeated(38) + text(u"e\u0301") + family;
    // 41 characters, with the family as the 39th. The cut keeps 39 and adds the ellipsis, so the
    // family must survive whole; counting UTF-16 units would split it.
    const QString fortyOneWithCluster = QString(u'x').repeated(38) + family + QStringLiteral("ab");
    const QTimeZone utc = QTimeZone::utc();
    const struct {
        // A blank or empty title falls back to the body, just as an absent one does.
        std::optional<QString> title;
        QString body;
        QTimeZone zone;
        QString label;
    } cases[] = {
        {QStringLiteral(" \t "), QStringLiteral("\n\nWalk on the beach\nmore"), utc,
         "2024-05-01 Walk on the beach"},
        {QStringLiteral("Title\u2029second"), QStringLiteral("Body"), utc, "2024-05-01 Title"},
        {std::nullopt, QStringLiteral("\u2028\r\n  spaced  \nx"), utc, "2024-05-01   spaced  "},
        {std::nullopt, forty, utc, "2024-05-01 " + forty},
        {std::nullopt, fortyOne, utc, "2024-05-01 " + QString(u'x').repeated(39) + u'\u2026'},
        {fortyWithClusters, QString(), utc, "2024-05-01 " + fortyWithClusters},
        {fortyOneWithCluster, QString(), utc,
         "2024-05-01 " + QString(u'x').repeated(38) + family + u'\u2026'},
        {QString(), QString(), utc, "2024-05-01"},
        {std::nullopt, QStringLiteral("\n \n"), utc, "2024-05-01  "},
        {QStringLiteral("Late"), QString(), QTimeZone("Asia/Jakarta"), "2024-05-02 Late"},
    };
    // Line breaks before the first line are skipped, but its spaces stay: "  spaced  " follows the
    // day and one separating space unchanged. A line holding a single space also counts, so "\n
    // \n" gives the day and two spaces, while an empty body gives the day with no space after it.
    for (const auto& c : cases) {
        EXPECT_EQ(ImportText::label(lateEvening, c.zone, c.title, c.body), c.label) << c.body.toStdString();
    }
}

TEST(ImportTextTest, SizeTextGivesGigabytesToThreeDigitsElseWholeMegabytes)
{
    // 64 bits wide so that the products in the table, up to nearly 1000 GB, don't overflow.
    constexpr qint64 megabyte = 1024 * 1024;
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 MB"},
        {megabyte - 1, "0 MB"},
        {50 * megabyte + 7, "50 MB"},
        {1024 * megabyte - 1, "1023 MB"},
        {1024 * megabyte, "1 GB"},
        {1536 * megabyte, "1.5 GB"},
        {16 * 1024 * megabyte, "16 GB"},
        {999 * 1024 * megabyte + 600 * megabyte, "1000 GB"},
        {998 * 1024 * megabyte + 600 * megabyte, "999 GB"},
    };
    // Megabytes are cut, not rounded: one byte short of 1024 MB is still "1023 MB". Gigabytes are
    // rounded: 999 GB and 600 MB is about 999.59, which becomes "1000 GB" and not an exponent
    // form, and 998.59 becomes "999 GB".
    for (const auto& c : cases) {
        EXPECT_EQ(ImportText::sizeText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
    }
}

TEST(ImportTextTest, CountedPluralisesEveryCountButOne)
{
    const struct {
        qint64 count;
        const char* noun;
        const char* phrase;
    } cases[] = {
        {0, "photo", "0 photos"},   {1, "photo", "1 photo"},           {2, "photo", "2 photos"},
        {1, "entry", "1 entry"},    {2, "entry", "2 entries"},         {0, "entry", "0 entries"},
        {2, "day", "2 days"},       {1, "other file", "1 other file"}, {2, "other file", "2 other files"},
        {-1, "video", "-1 videos"},
    };
    // The y turns into "ies" in "entry" but not in "day", where a vowel precedes it. In "other
    // file" only the last word changes, and -1 takes the plural.
    for (const auto& c : cases) {
        EXPECT_EQ(ImportText::counted(c.count, QString::fromUtf8(c.noun)), QString::fromUtf8(c.phrase));
    }
}

TEST(ImportTextTest, Fnv1aIsSixteenLowerCaseDigitsOfTheUtf8Bytes)
{
    const struct {
        const char16_t* input;
        const char* hash;
    } cases[] = {
        {u"", "cbf29ce484222325"},
        {u"a", "af63dc4c8601ec8c"},
        {u"entry-24400", "00eba2031986dfd0"},
        {u"\u65E5\u8A18", "de16f83589583587"},
    };
    // The empty input gives the FNV-1a starting value, since no byte is mixed in. "entry-24400"
    // hashes to a value with two leading zeros, which must be padded and not dropped. The last
    // input is two characters but six UTF-8 bytes.
    for (const auto& c : cases) {
        EXPECT_EQ(ImportText::fnv1a(text(c.input)), QString::fromLatin1(c.hash));
    }
}

TEST(ImportTextTest, HeadingTextReadsOneToSixMarksAndABlank)
{
    const struct {
        const char16_t* line;
        // An empty string is a heading without text, as in "## #"; nullopt means the line is no
        // heading at all.
        std::optional<QString> heading;
    } cases[] = {
        {u"# Trip to the coast", QStringLiteral("Trip to the coast")},
        {u"### Notes ###", QStringLiteral("Notes")},
        {u"####### Seven", std::nullopt},
        {u"#NoSpace", std::nullopt},
        {u"## #", QString()},
        {u"# C#", QStringLiteral("C")},
        {u"######\tSix", QStringLiteral("Six")},
        {u"###", std::nullopt},
        {u" # Indented", std::nullopt},
        // A "#" carrying a combining mark is another character.
        {u"#\u0301 Accent", std::nullopt},
    };
    // The closing run of marks goes even with no blank before it, so "# C#" yields "C". Seven
    // marks are too many, and "###" alone lacks the blank that must follow.
    for (const auto& c : cases) {
        EXPECT_EQ(ImportText::headingText(text(c.line)), c.heading)
            << QString::fromUtf16(c.line).toStdString();
    }
}

TEST(ImportTextTest, DeriveTitleTakesAHeadingOrAShortFirstLine)
{
    // Exactly the limit passed to deriveTitle() below; one more letter and the line is no longer a
    // title.
    const QString eighty = QString(u'w').repeated(80);
    // Longer than the 200 characters a heading title may have. The title is cut, but the body
    // keeps all 250, so no text is lost.
    const QString longHeading = QString(u'h').repeated(250);
    const struct {
        QString body;
        std::optional<QString> title;
        QString remaining;
    } cases[] = {
        {QStringLiteral("\n# Trip\n\nWe drove  \n\n\n\nHome"), QStringLiteral("Trip"),
         QStringLiteral("We drove\n\nHome")},
        {QStringLiteral(" \n  # Only heading  \n"), QStringLiteral("Only heading"),
         QStringLiteral("Only heading")},
        {QStringLiteral("\n \n# Last"), QStringLiteral("Last"), QStringLiteral("Last")},
        {QStringLiteral("# First\nnext"), QStringLiteral("First"), QStringLiteral("next")},
        {"# " + longHeading, longHeading.first(200), longHeading},
        {QStringLiteral("## #\nrest"), std::nullopt, QStringLiteral("## #\nrest")},
        {QStringLiteral("Single line"), std::nullopt, QStringLiteral("Single line")},
        {QStringLiteral("Short line\n \t\n"), std::nullopt, QStringLiteral("Short line\n \t\n")},
        {eighty + QStringLiteral("\nmore"), eighty, eighty + QStringLiteral("\nmore")},
        {eighty + QStringLiteral("w\nmore"), std::nullopt, eighty + QStringLiteral("w\nmore")},
        {QStringLiteral("**Bold start**\nmore text"), QStringLiteral("Bold start"),
         QStringLiteral("**Bold start**\nmore text")},
        {QStringLiteral("***\nmore text"), std::nullopt, QStringLiteral("***\nmore text")},
        {QStringLiteral("\u3000\t\n"), std::nullopt, QStringLiteral("\u3000\t\n")},
    };
    // A heading moves out of the body, and the rest is tidied. When nothing else remains, its text
    // becomes the body too, so the entry isn't left empty. A short first line serves as title only
    // if visible text follows, and then the body stays untouched. Unlike headingText(), this
    // accepts an indented heading.
    for (const auto& c : cases) {
        const ImportText::DerivedTitle derived = ImportText::deriveTitle(c.body, 80);
        EXPECT_EQ(derived.title, c.title) << c.body.toStdString();
        EXPECT_EQ(derived.body, c.remaining) << c.body.toStdString();
    }
}

TEST(ImportTextTest, NormalizeTagsLowersJoinsAndKeepsFirstOccurrences)
{
    const QStringList tags{
        QStringLiteral(" Travel "),
        QStringLiteral("TRAVEL"),
        QStringLiteral("road   trip"),
        QString(),
        text(u"Road\u00A0\u2028Trip"),
        QStringLiteral("#Work"),
        QStringLiteral(" \t"),
        text(u"Caf\u00E9"),
        text(u"cafe\u0301"),
        // ASCII whitespace is the tab, LF, VT, FF, CR and the space; the
        // unit separator is a visible character.
        text(u"\vWORK\r\n\fLife\t"),
        text(u"a\u001Fb"),
        // Already in their joined form.
        QStringLiteral("coffee shop"),
        QStringLiteral("walk"),
        QStringLiteral("shop "),
    };
    // Fourteen tags become nine. Two are blank and three repeat an earlier one once lowered and
    // joined, among them "cafe" with a combining accent, which matches the composed form. Order
    // matters in this comparison, and "shop" stays beside "coffee shop" because whole tags are
    // compared.
    EXPECT_EQ(ImportText::normalizeTags(tags),
              (QStringList{QStringLiteral("travel"), QStringLiteral("road trip"), QStringLiteral("#work"),
                           text(u"caf\u00E9"), QStringLiteral("work life"), text(u"a\u001Fb"),
                           QStringLiteral("coffee shop"), QStringLiteral("walk"), QStringLiteral("shop")}));
}

TEST(ImportTextTest, BlankTextIsWhitespaceAndNewlinesOnly)
{
    const struct {
        const char16_t* input;
        bool blank;
    } cases[] = {
        {u"", true},         {u" \n\t", true},        {u"\u00A0", true},
        {u"\u2028", true},   {u"\u0085\v\f\r", true}, {u"\u200B", false},
        {u" \u0301", false}, {u" a ", false},
    };
    // Empty text counts as blank. The zero-width space does not, as it is a format character and
    // no space separator.
    for (const auto& c : cases) {
        EXPECT_EQ(ImportText::isBlankText(text(c.input)), c.blank)
            << QString::fromUtf16(c.input).toStdString();
    }
}

TEST(ImportTextTest, TrimmingBlanksKeepsLineBreaksAndTrimmingWhitespaceDoesNot)
{
    const struct {
        const char16_t* input;
        const char16_t* blanksTrimmed;
        const char16_t* whitespaceTrimmed;
    } cases[] = {
        {u" \t\u00A0a b\u3000 ", u"a b", u"a b"},
        {u"\n a \r\n", u"\n a \r\n", u"a"},
        // A blank carrying a combining mark is a visible character and stays.
        {u" \u0301x ", u" \u0301x", u" \u0301x"},
        {u" \t ", u"", u""},
    };
    // Trimming blanks stops at a line break, so "\n a \r\n" comes back whole, even with blanks
    // just inside the breaks. Trimming whitespace goes through both and leaves "a".
    for (const auto& c : cases) {
        EXPECT_EQ(ImportText::trimmedBlanks(text(c.input)), text(c.blanksTrimmed));
        EXPECT_EQ(ImportText::trimmedWhitespace(text(c.input)), text(c.whitespaceTrimmed));
    }
}

// The set is the space separators, the tab and the seven line breaks:
// checked against Qt's own category table over the whole Basic Plane.
TEST(ImportTextTest, WhitespaceAndNewlinesAreExactlySpaceSeparatorsTabAndLineBreaks)
{
    // These need listing because Qt puts none of them under Separator_Space: the controls are
    // Other_Control, and U+2028 and U+2029 have categories of their own.
    const std::u16string lineBreaks = u"\t\n\v\f\r\u0085\u2028\u2029";
    // The counter is wider than 16 bits because a char16_t would wrap to 0 after 0xFFFF and the
    // loop would never end.
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        // Surrogates are halves of a pair and no characters by themselves.
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        const QChar unit(static_cast<char16_t>(c));
        const bool expected =
            unit.category() == QChar::Separator_Space || lineBreaks.find(char16_t(c)) != std::u16string::npos;
        // A view of explicit length one also covers U+0000, which a zero-terminated string can't
        // hold. ASSERT stops at the first mismatch, where EXPECT could report tens of thousands.
        ASSERT_EQ(ImportText::isBlankText(QStringView(&unit, 1)), expected)
            << "U+" << std::hex << unsigned(c);
    }
}

} // namespace

} // namespace jg
