// The Markdown copy of a weekly reflection: the complete English example byte
// for byte, Indonesian labels, the optional parts, week ranges, and values
// that could break the front matter.
#include "JournalCore/Reflections/ReflectionMarkdown.h"

#include "support/BuildPaths.h"

#include <gtest/gtest.h>
#include <QFile>

namespace jg {

namespace {

QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

// The text and the mood summary carry white space at their ends on purpose: rendering has to trim
// it, as the tests on the labels and the stored file show. Tests change single fields of this
// record to reach the optional parts.
Reflection example()
{
    return Reflection(
        QStringLiteral("2026-W53"), QStringLiteral("2026-12-28"), QStringLiteral("2027-01-03"),
        at("2027-01-04T09:15:00.000Z"), std::nullopt, 1, QStringLiteral("mac"), QStringLiteral("en"),
        QStringLiteral("deepseek/deepseek-chat"), {QStringLiteral("E1"), QStringLiteral("E2")},
        QStringLiteral(
            "\n  A slow week between the years: long walks, two quiet evenings with the family and a "
            "first plan for spring.\n\n"),
        {QStringLiteral("rest"), QStringLiteral("family")},
        QStringLiteral(" Calm and a little tired, in a good way. "),
        QStringLiteral("What would make the first working week feel light?"));
}

// The file's lines after the front matter's closing "---".
QStringList body(const QString& markdown)
{
    // The separator is five characters long, hence the 5. An opening "---" at the very start of
    // the file has no line break before it, so the search finds the closing one. The first line
    // returned is the blank one, which puts the heading at index 1.
    const qsizetype end = markdown.indexOf(QStringLiteral("\n---\n"));
    return markdown.mid(end + 5).split(u'\n');
}

// Returns the first line that starts with the key and its colon, or an empty string when there is
// none, which is how a test recognises a field that was left out.
QString frontMatterLine(const QString& markdown, const QString& key)
{
    for (const QString& line : markdown.split(u'\n')) {
        if (line.startsWith(key + QStringLiteral(":"))) {
            return line;
        }
    }
    return {};
}

} // namespace

TEST(ReflectionMarkdownTest, TheCompleteEnglishExampleMatchesItsFileByteForByte)
{
    QFile golden(test::BuildPaths::fixture(u"reflections/2026-W53.md"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(ReflectionMarkdown::render(example()).toUtf8(), golden.readAll());
}

TEST(ReflectionMarkdownTest, IndonesianLabelsFollowTheNormalisedLanguageAndTheFrontMatterKeepsTheStoredText)
{
    Reflection reflection = example();
    reflection.language = QStringLiteral(" id ");
    const QString markdown = ReflectionMarkdown::render(reflection);
    // Two spaces follow the colon: one belongs to the format and one to the stored value. Choosing
    // the labels ignores the padding, but the front matter must not alter what was stored.
    EXPECT_EQ(frontMatterLine(markdown, QStringLiteral("language")), QStringLiteral("language:  id "));
    const QStringList lines = body(markdown);
    EXPECT_EQ(lines.at(1), QStringLiteral("# Minggumu · 28 Desember 2026 – 3 Januari 2027"));
    EXPECT_TRUE(markdown.contains(QStringLiteral("\n**Tema:** rest, family\n")));
    EXPECT_TRUE(markdown.contains(QStringLiteral("\n**Rasanya minggu ini:** Calm")));
    EXPECT_TRUE(markdown.contains(QStringLiteral("\n**Untuk minggu depan:** _What")));

    // An absent language is written as null and an empty one as nothing after the colon, so the
    // two can still be told apart in the file.
    reflection.language.reset();
    EXPECT_EQ(frontMatterLine(ReflectionMarkdown::render(reflection), QStringLiteral("language")),
              QStringLiteral("language: null"));
    reflection.language = QString();
    EXPECT_EQ(frontMatterLine(ReflectionMarkdown::render(reflection), QStringLiteral("language")),
              QStringLiteral("language: "));
}

TEST(ReflectionMarkdownTest, AnEmptyReflectionIsFrontMatterBlankLineAndHeading)
{
    // White space alone counts as no text and no mood summary, so neither leaves a label or an
    // extra blank line behind the heading.
    Reflection reflection = example();
    reflection.client.reset();
    reflection.text = QStringLiteral(" \n\n ");
    reflection.themes.clear();
    reflection.moodSummary = QStringLiteral("  ");
    reflection.question = QString();
    reflection.revision = 12;
    const QString markdown = ReflectionMarkdown::render(reflection);
    EXPECT_TRUE(
        markdown.endsWith(QStringLiteral("\n---\n\n# Your week · 28 December 2026 – 3 January 2027\n")))
        << markdown.toStdString();
    // A missing client drops its whole line, unlike a missing language, which is written as null.
    EXPECT_TRUE(frontMatterLine(markdown, QStringLiteral("client")).isEmpty());
    EXPECT_EQ(frontMatterLine(markdown, QStringLiteral("themes")), QStringLiteral("themes: []"));
    EXPECT_EQ(frontMatterLine(markdown, QStringLiteral("revision")), QStringLiteral("revision: 12"));
}

TEST(ReflectionMarkdownTest, ThemesAreQuotedAboveAndWrittenAsStoredBelow)
{
    Reflection reflection = example();
    // Within the quotes, a backslash is doubled and a quote gets a backslash before it, so a\b "c"
    // becomes "a\\b \"c\"". In the body the same theme appears unchanged, and the empty theme
    // leaves a bare comma at the start of the list.
    reflection.themes = {QString(), QStringLiteral("work"), QStringLiteral(R"(a\b "c")")};
    reflection.provider = QStringLiteral(R"(x\"y)");
    const QString markdown = ReflectionMarkdown::render(reflection);
    EXPECT_TRUE(
        markdown.contains(QStringLiteral("themes:\n  - \"\"\n  - \"work\"\n  - \"a\\\\b \\\"c\\\"\"\n")))
        << markdown.toStdString();
    EXPECT_EQ(frontMatterLine(markdown, QStringLiteral("provider")), QStringLiteral(R"(provider: "x\\\"y")"));
    EXPECT_TRUE(markdown.contains(QStringLiteral("\n**Themes:** , work, a\\b \"c\"\n")));
}

// A value with a line break or another control character used to split its
// front-matter line or leave a block YAML tools cannot read.
TEST(ReflectionMarkdownTest, ControlCharactersNeverSplitAFrontMatterLine)
{
    Reflection reflection = example();
    reflection.themes = {QStringLiteral("line\nbreak"), QStringLiteral("tab\there\r\x01")};
    reflection.client = QStringLiteral("mac\nrevision: 99");
    // U+2028 is a Unicode line separator. The language is otherwise written without quotes, so
    // this also checks that such a character brings on quoting and escaping.
    reflection.language = QStringLiteral("en\u2028");
    const QString markdown = ReflectionMarkdown::render(reflection);
    // Takes the part before the closing separator, since the body repeats the themes as stored and
    // would upset the counts.
    const QString frontMatter = markdown.section(QStringLiteral("\n---\n"), 0, 0);
    // 13 breaks make 14 lines, with two of them for the themes. A raw line break from one of the
    // values would raise the number.
    EXPECT_EQ(frontMatter.count(u'\n'), 13) << frontMatter.toStdString();
    EXPECT_TRUE(frontMatter.contains(QStringLiteral("  - \"line\\nbreak\"\n")));
    EXPECT_TRUE(frontMatter.endsWith(QStringLiteral("\n  - \"tab\\there\\r\\u0001\"")));
    EXPECT_TRUE(frontMatter.contains(QStringLiteral("client: \"mac\\nrevision: 99\"\n")));
    EXPECT_TRUE(frontMatter.contains(QStringLiteral("language: \"en\\u2028\"\n")));
    // One match is the real key and the other stands inside the quoted client value, where it is
    // mere text.
    EXPECT_EQ(frontMatter.count(QStringLiteral("revision:")), 2);
}

TEST(ReflectionMarkdownTest, WeekRangesByYearAndMonthAndUnreadableDays)
{
    // A part shared by both days is written once: nothing is shared across a change of year, the
    // year within one year, month and year within one month. If either day is unreadable, as in
    // month 13 or "soon", both are shown as stored, even when the other one is a valid date.
    const struct {
        const char* start;
        const char* end;
        const char* expected;
    } cases[] = {
        {"2024-12-30", "2025-01-05", "30 December 2024 – 5 January 2025"},
        {"2025-01-06", "2025-01-12", "6–12 January 2025"},
        {"2025-03-31", "2025-04-06", "31 March – 6 April 2025"},
        {"2026-13-01", "2026-13-07", "2026-13-01 – 2026-13-07"},
        {"soon", "2025-01-12", "soon – 2025-01-12"},
    };
    for (const auto& testCase : cases) {
        Reflection reflection = example();
        reflection.weekStart = QString::fromLatin1(testCase.start);
        reflection.weekEnd = QString::fromLatin1(testCase.end);
        // With false the month names are English. The expected text is read as UTF-8 because its
        // en dash does not exist in Latin-1.
        EXPECT_EQ(ReflectionMarkdown::weekRange(reflection, false), QString::fromUtf8(testCase.expected));
    }
}

} // namespace jg
