/*
 * Checks a parser that turns inline Markdown into plain text plus format ranges over that text,
 * leaving markers that do not pair up as written. Tables of inputs go through parse(), and looks()
 * reduces the ranges to a comparable form. Other tests cover which link destinations are kept and
 * opened, how overlay() merges another layer of formats before insert() writes the text into a
 * document, and how very large inputs behave.
 */
#include "JournalGlimm/Style/InlineMarkdown.h"

#include "support/RecordedLinkOpener.h"

#include <gtest/gtest.h>
#include <QTextCursor>
#include <QTextDocument>

namespace jg {

namespace {

// How one stretch of the parsed text is set, in the terms a reader sees.
struct Look {
    // The table entries fill these fields by position, so their order matters: {"x", false, true}
    // is bold, not italic.
    QString text;
    bool italic = false;
    bool bold = false;
    bool code = false;
    QString href;
    bool strike = false;

    bool operator==(const Look&) const = default;
};

// GoogleTest finds this by argument lookup in the namespace of Look and prints with it when a
// comparison fails, naming only the attributes that are set.
void PrintTo(const Look& look, std::ostream* out)
{
    *out << '"' << look.text.toStdString() << '"' << (look.italic ? " italic" : "")
         << (look.bold ? " bold" : "") << (look.code ? " code" : "")
         << (look.href.isEmpty() ? "" : " -> " + look.href.toStdString()) << (look.strike ? " struck" : "");
}

// The formatted stretches only; plain stretches are left out.
QList<Look> looks(const InlineMarkdown::Text& text)
{
    QList<Look> result;
    for (const QTextLayout::FormatRange& range : text.formats) {
        // Start and length count in the plain text, after the markers are gone, so the stretch is
        // cut from there. Code is recognised by its fixed pitch alone.
        result.append(Look{text.plain.mid(range.start, range.length), range.format.fontItalic(),
                           range.format.fontWeight() >= QFont::Bold, range.format.fontFixedPitch(),
                           range.format.anchorHref(), range.format.fontStrikeOut()});
    }
    return result;
}

} // namespace

TEST(InlineMarkdownTest, InlineMarkupIsAppliedAndBlockSyntaxSpacesAndBreaksStayAsWritten)
{
    // Nested markup gives several stretches: in the bold and italic case "bold " ends where the
    // italics begin, and the inner stretch carries both. Spaces, tabs and line breaks are compared
    // exactly.
    const struct {
        const char* markdown;
        const char* plain;
        QList<Look> looks;
    } cases[] = {
        {"*soft* and **firm**", "soft and firm", {{"soft", true}, {"firm", false, true}}},
        {"_soft_ and __firm__", "soft and firm", {{"soft", true}, {"firm", false, true}}},
        {"***both***", "both", {{"both", true, true}}},
        {"**bold *and italic***", "bold and italic", {{"bold ", false, true}, {"and italic", true, true}}},
        {"`*not* emphasis`", "*not* emphasis", {{"*not* emphasis", false, false, true}}},
        {"`` a `tick` ``", "a `tick`", {{"a `tick`", false, false, true}}},
        {"# Heading\n- item *one*\n\n  1. kept", "# Heading\n- item one\n\n  1. kept", {{"one", true}}},
        {"snake_case_name and 2 * 3 * 4", "snake_case_name and 2 * 3 * 4", {}},
        {"a  b\t c\n\n\nd ", "a  b\t c\n\n\nd ", {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.markdown);
        const InlineMarkdown::Text text = InlineMarkdown::parse(QString::fromUtf8(testCase.markdown));
        EXPECT_EQ(text.plain, QString::fromUtf8(testCase.plain));
        EXPECT_EQ(looks(text), testCase.looks);
    }
}

TEST(InlineMarkdownTest, MarkersThatDoNotPairUpStayLiteral)
{
    const char* const texts[] = {
        "**open and never closed",
        "*half",
        "closing only*",
        "** spaced **",
        "`unclosed code",
        "[label](https://example.com",
        "[no destination]",
        "[1, 2] and [3]",
        "*a **b c",
    };
    for (const char* markdown : texts) {
        SCOPED_TRACE(markdown);
        const InlineMarkdown::Text text = InlineMarkdown::parse(QString::fromUtf8(markdown));
        // An unpaired marker must survive in the text and leave no range behind, also beside
        // another one: in "*a **b c" neither pairs.
        EXPECT_EQ(text.plain, QString::fromUtf8(markdown));
        EXPECT_TRUE(text.formats.isEmpty());
    }
}

TEST(InlineMarkdownTest, OnlyHttpAndHttpsLinksAreFollowedTheRestIsPlainText)
{
    // Created before the open() calls at the end, whose links it collects.
    test::RecordedLinkOpener opener;
    const struct {
        const char* markdown;
        const char* href; // empty: shown as plain text
    } cases[] = {
        {"[the *site*](https://example.com/a_(b))", "https://example.com/a_(b)"},
        {"[the *site*](http://example.com \"Title\")", "http://example.com"},
        {"[the *site*](<https://example.com/x>)", "https://example.com/x"},
        {"[the *site*](mailto:someone@example.com)", ""},
        {"[the *site*](file:///etc/passwd)", ""},
        {"[the *site*](journalglimm://entry/123)", ""},
        {"[the *site*](javascript:alert(1))", ""},
        {"[the *site*](JavaScript:alert(1))", ""},
        {"[the *site*](entries/2024/x.md)", ""},
        {"[the *site*](https:nohost)", ""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.markdown);
        const InlineMarkdown::Text text = InlineMarkdown::parse(QString::fromUtf8(testCase.markdown));
        const QString href = QString::fromUtf8(testCase.href);
        // The label keeps its text and italics even when the destination is refused; only the link
        // is dropped.
        EXPECT_EQ(text.plain, QStringLiteral("the site"));
        // The italics split the label, so an accepted link covers two stretches that both carry
        // the address.
        const QList<Look> linked{{"the ", false, false, false, href}, {"site", true, false, false, href}};
        const QList<Look> plain{{"site", true}};
        EXPECT_EQ(looks(text), href.isEmpty() ? plain : linked);
        // Position 5 is the i of "site", since "the " takes 0 to 3.
        EXPECT_EQ(InlineMarkdown::linkAt(text, 5), href);
    }
    // These addresses do not come from parse(), so open() has to filter by itself; of the six only
    // the https one arrives.
    for (const char* href : {"https://example.com/ok", "mailto:a@example.com", "file:///tmp/x",
                             "javascript:x()", "journalglimm://new", ""}) {
        InlineMarkdown::open(QString::fromUtf8(href));
    }
    EXPECT_EQ(opener.opened, QStringList{QStringLiteral("https://example.com/ok")});
}

TEST(InlineMarkdownTest, StrikethroughAutolinksAndEscapesFollowTheirPairingRules)
{
    const Look struck{"gone", false, false, false, {}, true};
    // Tildes pair only in equal runs of one or two. A backslash is dropped before a marker but
    // stays before a letter and inside code. Autolinks lose their angle brackets even when the
    // address is refused as a link.
    const struct {
        const char* markdown;
        const char* plain;
        QList<Look> looks;
    } cases[] = {
        {"~~gone~~ now", "gone now", {struck}},
        {"~gone~ now", "gone now", {struck}},
        {"~~gone~ now", "~~gone~ now", {}},
        {"~~~gone~~~ now", "~~~gone~~~ now", {}},
        {"\\*not\\* soft, \\~\\~kept~~ and a\\b", "*not* soft, ~~kept~~ and a\\b", {}},
        {"\\[x](https://example.org)", "[x](https://example.org)", {}},
        {"`a\\*b` *c*", "a\\*b c", {{"a\\*b", false, false, true}, {"c", true}}},
        {"[paren](https://example.org/a\\))",
         "paren",
         {{"paren", false, false, false, "https://example.org/a)"}}},
        {"see <https://example.org/a_b>",
         "see https://example.org/a_b",
         {{"https://example.org/a_b", false, false, false, "https://example.org/a_b"}}},
        {"mail <someone@example.org>", "mail someone@example.org", {}},
        {"<file:///etc/passwd> <journalglimm://record> <javascript:alert(1)>",
         "file:///etc/passwd journalglimm://record javascript:alert(1)",
         {}},
        {"1 < 2 > 0 and <not a link>", "1 < 2 > 0 and <not a link>", {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.markdown);
        const InlineMarkdown::Text text = InlineMarkdown::parse(QString::fromUtf8(testCase.markdown));
        EXPECT_EQ(text.plain, QString::fromUtf8(testCase.plain));
        EXPECT_EQ(looks(text), testCase.looks);
    }
}

TEST(InlineMarkdownTest, OverlaySplitsRunsAndKeepsWhatTheLayerDoesNotSet)
{
    InlineMarkdown::Text text = InlineMarkdown::parse(QStringLiteral("plain **bold text** plain"));
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    // The bold runs from 6 to 15 and the underline from 2 to 11. They overlap from 6 to 11, so the
    // text, changed in place, ends up with three ranges: 2 to 6 underlined, 6 to 11 both, 11 to 15
    // bold.
    InlineMarkdown::overlay(text, {{2, 9, underline}});
    QList<std::tuple<int, int, bool, bool>> ranges;
    for (const QTextLayout::FormatRange& range : text.formats) {
        ranges.append({range.start, range.length, range.format.fontWeight() >= QFont::Bold,
                       range.format.fontUnderline()});
    }
    EXPECT_EQ(ranges, (QList<std::tuple<int, int, bool, bool>>{
                          {2, 4, false, true}, {6, 5, true, true}, {11, 4, true, false}}));

    QTextDocument document;
    QTextCursor cursor(&document);
    InlineMarkdown::insert(cursor, text);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("plain bold text plain"));
    QTextCursor reader(&document);
    // charFormat() describes the character before the cursor: position 8 reads character 7, inside
    // the doubly formatted range, and position 1 reads the plain first one.
    reader.setPosition(8);
    EXPECT_GE(reader.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(reader.charFormat().fontUnderline());
    reader.setPosition(1);
    EXPECT_FALSE(reader.charFormat().fontUnderline());
}

TEST(InlineMarkdownTest, HugeAndHostileTextsComeBackAsTextWithoutACrash)
{
    // The inputs run to about 200,000 characters, where rescanning the rest for each marker or
    // recursing per level gets costly: the nested case puts 100,000 markers in front of a single
    // letter.
    const struct {
        const char* name;
        QString markdown;
        bool literal; // nothing in it pairs up
    } cases[] = {
        {"stars", QString(200'000, u'*'), true},
        {"open brackets", QString(200'000, u'['), true},
        {"angle brackets", QString(200'000, u'<'), true},
        {"unclosed autolinks", QStringLiteral("<a:b").repeated(50'000), true},
        {"tildes", QStringLiteral("~a ~~b ").repeated(28'000), true},
        {"backtick runs", QStringLiteral("`").repeated(1) + QStringLiteral("a``").repeated(66'666), false},
        {"unclosed emphasis", QStringLiteral("*a _b ").repeated(33'333), true},
        {"nested emphasis",
         QStringLiteral("*_").repeated(50'000) + u'x' + QStringLiteral("_*").repeated(50'000), false},
        {"unfinished links", QStringLiteral("[a](").repeated(50'000), true},
        {"markers", QStringLiteral("[1, 2] ").repeated(28'000), true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const InlineMarkdown::Text text = InlineMarkdown::parse(testCase.markdown);
        // Where nothing pairs, the text must come back unchanged. Otherwise the check is loose:
        // some text remains and it is no longer than the input, since removing markers only
        // shortens it.
        if (testCase.literal) {
            EXPECT_EQ(text.plain, testCase.markdown);
            EXPECT_TRUE(text.formats.isEmpty());
        } else {
            EXPECT_FALSE(text.plain.isEmpty());
            EXPECT_LE(text.plain.size(), testCase.markdown.size());
        }
    }
}

} // namespace jg
