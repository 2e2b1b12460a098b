// The reflection's line grammar, its inline runs, the measures the view
// draws with, and which links a click may follow.
#include "JournalGlimm/Reflections/ReflectionText.h"

#include "support/RecordedLinkOpener.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QTest>
#include <QTextBlock>

namespace jg {

// googletest finds this by argument-dependent lookup, so it has to stand in jg beside
// ReflectionText and not in the unnamed namespace below. A list of "one" and "two" prints as
// bullets([one][two]), a paragraph "a" as paragraph(a).
void PrintTo(const ReflectionText::Block& block, std::ostream* out)
{
    // Indexed by the value of Kind, so the names must keep the order of its enumerators, and a new
    // kind needs a name here.
    static const char* const names[] = {"heading", "paragraph", "bullets"};
    *out << names[int(block.kind)] << '(' << block.text.toStdString();
    for (const QString& item : block.items) {
        *out << '[' << item.toStdString() << ']';
    }
    *out << ')';
}

namespace {

using Block = ReflectionText::Block;
using Kind = ReflectionText::Block::Kind;

TEST(ReflectionTextTest, LinesBecomeHeadingsParagraphsAndListsFlushedAtTheirBoundaries)
{
    const struct {
        const char* name;
        QString text;
        QList<Block> blocks;
    } cases[] = {
        {"empty", QString(), {}},
        {"blank lines only", QStringLiteral("\n  \n\t\n\u2029"), {}},
        {"two lines join", QStringLiteral("Line one\nline two"), {Block::paragraph("Line one line two")}},
        {"a blank line splits",
         QStringLiteral("Line one\n\nline two"),
         {Block::paragraph("Line one"), Block::paragraph("line two")}},
        {"CRLF is one line end",
         QStringLiteral("Line one\r\nline two"),
         {Block::paragraph("Line one line two")}},
        {"CR CR is a blank line",
         QStringLiteral("Line one\r\rline two"),
         {Block::paragraph("Line one"), Block::paragraph("line two")}},
        {"NEL and the Unicode separators end lines",
         QStringLiteral("a\u0085b\u2028c\u2029\u2029d"),
         {Block::paragraph("a b c"), Block::paragraph("d")}},
        {"headings",
         QStringLiteral("## Themes\n#hashtag\n###\n#  spaced  "),
         {Block::heading("Themes"), Block::heading("hashtag"), Block::heading(""), Block::heading("spaced")}},
        {"a heading ends a paragraph and the next line starts anew",
         QStringLiteral("one\ntwo\n# Title\nthree"),
         {Block::paragraph("one two"), Block::heading("Title"), Block::paragraph("three")}},
        {"four markers make one list",
         QStringLiteral("- one\n* two\n\u2022 three\n\u2013 four"),
         {Block::bullets({"one", "two", "three", "four"})}},
        {"a blank line splits a list",
         QStringLiteral("- one\n\n- two"),
         {Block::bullets({"one"}), Block::bullets({"two"})}},
        {"no space after a marker, or a number, is paragraph text",
         QStringLiteral("-one\n1. first\n*word*\n-\n\u2022"),
         {Block::paragraph("-one 1. first *word* - \u2022")}},
        {"a bullet ends a paragraph and a line ends a list",
         QStringLiteral("intro\n- item\nafter"),
         {Block::paragraph("intro"), Block::bullets({"item"}), Block::paragraph("after")}},
        {"an indented bullet is trimmed",
         QStringLiteral("  - indented item  "),
         {Block::bullets({"indented item"})}},
        {"Unicode spaces and tabs are trimmed",
         QStringLiteral("\u00a0\t-\u2003spaced\u3000"),
         {Block::paragraph("-\u2003spaced")}},
        {"quotes and rules are text", QStringLiteral("> quoted\n---"), {Block::paragraph("> quoted ---")}},
    };
    for (const auto& testCase : cases) {
        // Adds the case's name to a failure. The comparison does not end the test, so one run
        // reports each row that fails.
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(ReflectionText::blocks(testCase.text), testCase.blocks);
    }
    // Equal blocks must hash alike, or they would be lost as keys of a hash. The next line shows
    // that the kind counts in a comparison, not just the text.
    EXPECT_EQ(qHash(Block::paragraph("a")), qHash(Block::paragraph("a")));
    EXPECT_NE(Block::paragraph("a"), Block::heading("a"));
}

TEST(ReflectionTextTest, InlineRunsFormatOnlyWhatPairsUpAndLinkOnlyTheWeb)
{
    // Positions in formats count in the plain text, after the markers are gone: in "Bold and soft"
    // the first run starts at 0 and the second at 9, each 4 long.
    const InlineMarkdown::Text styled = ReflectionText::inlineText(QStringLiteral("**Bold** and _soft_"));
    EXPECT_EQ(styled.plain, QStringLiteral("Bold and soft"));
    // Ends the test on a wrong count, since the lines below index into the list.
    ASSERT_EQ(styled.formats.size(), 2);
    EXPECT_EQ(styled.plain.mid(styled.formats[0].start, styled.formats[0].length), QStringLiteral("Bold"));
    EXPECT_GE(styled.formats[0].format.fontWeight(), QFont::Bold);
    EXPECT_EQ(styled.plain.mid(styled.formats[1].start, styled.formats[1].length), QStringLiteral("soft"));
    EXPECT_TRUE(styled.formats[1].format.fontItalic());

    // Code wins over emphasis: the asterisks between the backticks stay as characters and the
    // single run is fixed pitch, not italic.
    const InlineMarkdown::Text code = ReflectionText::inlineText(QStringLiteral("`a*b*`"));
    EXPECT_EQ(code.plain, QStringLiteral("a*b*"));
    ASSERT_EQ(code.formats.size(), 1);
    EXPECT_TRUE(code.formats[0].format.fontFixedPitch());
    EXPECT_FALSE(code.formats[0].format.fontItalic());

    // A marker without its partner is ordinary text. It must stay visible and must not style the
    // rest of the line.
    const InlineMarkdown::Text open = ReflectionText::inlineText(QStringLiteral("**open"));
    EXPECT_EQ(open.plain, QStringLiteral("**open"));
    EXPECT_TRUE(open.formats.isEmpty());

    const InlineMarkdown::Text link =
        ReflectionText::inlineText(QStringLiteral("[site](https://example.org)"));
    EXPECT_EQ(link.plain, QStringLiteral("site"));
    // The 0 is a position in the plain text "site", not in the Markdown source, where that place
    // holds the bracket.
    EXPECT_EQ(InlineMarkdown::linkAt(link, 0), QStringLiteral("https://example.org"));
}

// Line breaks, rectangles and click positions depend on the width and on a window that is really
// shown, so the cases below go through show() before they measure or click.
class ReflectionTextViewTest : public ::testing::Test {
protected:
    // Shown at `width`, laid out.
    void show(ReflectionText& view, int width = 360)
    {
        view.resize(width, 100);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
};

TEST_F(ReflectionTextViewTest, DrawsWithTheSerifFontsSpacingsAndBulletDots)
{
    ReflectionText view(
        QStringLiteral("## Themes\nA paragraph long enough to wrap onto a second line at this width, "
                       "and then onto a third one as well.\n- first item\n- second"));
    show(view);
    // Three blocks give four entries, because each list item is drawn as a run of its own. The
    // references below point into this list, so it has to outlive them.
    const QList<ReflectionText::Drawn> drawn = view.drawn();
    ASSERT_EQ(drawn.size(), 4);
    const ReflectionText::Drawn& heading = drawn[0];
    const ReflectionText::Drawn& paragraph = drawn[1];
    const ReflectionText::Drawn& first = drawn[2];
    const ReflectionText::Drawn& second = drawn[3];

    EXPECT_EQ(heading.kind, Kind::heading);
    EXPECT_EQ(heading.font.pixelSize(), 17);
    EXPECT_EQ(heading.font.weight(), QFont::DemiBold);
    EXPECT_EQ(paragraph.font.pixelSize(), 16);
    EXPECT_EQ(paragraph.font.weight(), QFont::Normal);
    for (const ReflectionText::Drawn& run : drawn) {
        // The style hint is what the view asks for, not the font the system picked, so this holds
        // whichever serif fonts are installed.
        EXPECT_EQ(run.font.styleHint(), QFont::Serif);
    }
    EXPECT_EQ(paragraph.lineSpacing, 6);
    EXPECT_GE(paragraph.lineCount, 2) << "a paragraph wraps, never cut";
    EXPECT_EQ(first.lineSpacing, 4);

    // 12 px between blocks and 6 px between items, from the last line of
    // one to the first of the next; the line spacing only between lines.
    EXPECT_NEAR(paragraph.rect.top() - heading.rect.bottom(), 12, 0.5);
    EXPECT_NEAR(first.rect.top() - paragraph.rect.bottom(), 12, 0.5);
    EXPECT_NEAR(second.rect.top() - first.rect.bottom(), 6, 0.5);
    const double lineHeight = QFontMetricsF(paragraph.font).height();
    // A paragraph of n lines has n line heights and n − 1 gaps: with three lines that is three
    // heights plus 2 × 6 = 12 px. The tolerance allows one pixel of rounding per line.
    EXPECT_NEAR(paragraph.rect.height(),
                paragraph.lineCount * lineHeight + (paragraph.lineCount - 1) * paragraph.lineSpacing,
                paragraph.lineCount);

    EXPECT_EQ(heading.rect.left(), 0);
    EXPECT_FALSE(paragraph.dot.has_value());
    for (const ReflectionText::Drawn* item : {&first, &second}) {
        // Must hold before the dot is dereferenced below.
        ASSERT_TRUE(item->dot.has_value());
        EXPECT_EQ(item->dot->size(), QSizeF(5, 5));
        // The dot spans 4 to 9 px from the left and the text starts 10 px after it, at 19. With
        // its centre 4 px above the first baseline, a 5 px dot reaches from 6.5 to 1.5 px above
        // it.
        EXPECT_EQ(item->dot->left(), 4);
        EXPECT_NEAR(item->dot->center().y(), item->firstBaseline - 4, 0.01);
        EXPECT_EQ(item->rect.left() - item->dot->right(), 10);
    }
    // show() asked for a height of only 100, so the view has to see to it that its last line is
    // not cut off.
    EXPECT_GE(view.height(), int(second.rect.bottom()));
}

TEST_F(ReflectionTextViewTest, TextIsSelectableAndCopyable)
{
    ReflectionText view(QStringLiteral("# Week\nSome **kind** words"));
    show(view);
    EXPECT_TRUE(view.textInteractionFlags() & Qt::TextSelectableByMouse);
    view.selectAll();
    view.copy();
    // What is copied is the text as shown, without the marks for heading and bold. The 12 px
    // between the blocks are layout only, so a single line end separates them.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Week\nSome kind words"));
}

TEST_F(ReflectionTextViewTest, AClickFollowsOnlyWebLinksThroughTheOneOpener)
{
    // Its list of opened addresses is the measure for the whole case: a click that is turned away
    // must leave it unchanged.
    test::RecordedLinkOpener opener;
    ReflectionText view(
        QStringLiteral("[file](file:///etc/passwd) [app](journalglimm://record) "
                       "[script](javascript:alert(1)) <journalglimm://record> [site](https://example.org)"));
    show(view, 800);

    // Only the web link is a link at all; the others are plain text.
    QStringList anchors;
    // The source has no line end and so makes one paragraph, which is why the fragments of the
    // first block cover the whole text.
    for (QTextBlock::iterator it = view.document()->begin().begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isAnchor()) {
            anchors.append(it.fragment().charFormat().anchorHref());
        }
    }
    EXPECT_EQ(anchors, QStringList{QStringLiteral("https://example.org")});

    const QString plain = view.document()->toPlainText();
    const auto clickOn = [&](const QString& word) {
        QTextCursor cursor(view.document());
        // One character into the word, so the click lands inside it and not on its edge, where it
        // could count for the space before. indexOf() takes the first match, so each word must
        // first occur at the link it stands for.
        cursor.setPosition(int(plain.indexOf(word)) + 1);
        // cursorRect() answers in viewport coordinates, which is why the click goes to the
        // viewport and not to the view.
        const QPoint at = view.cursorRect(cursor).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    };
    // The first three are labels that hide their address. The last is the address itself, from the
    // link in angle brackets.
    for (const char* word : {"file", "app", "script", "journalglimm"}) {
        clickOn(QString::fromLatin1(word));
    }
    EXPECT_TRUE(opener.opened.isEmpty());
    clickOn(QStringLiteral("site"));
    EXPECT_EQ(opener.opened, QStringList{QStringLiteral("https://example.org")});

    // A forged click on anything else is turned away too.
    for (const char* href : {"file:///etc/passwd", "journalglimm://record", "javascript:alert(1)"}) {
        // Emitting the signal skips the document, where these addresses are no anchors, and so
        // tests the check made when a link is followed, apart from the one made when the text is
        // built.
        emit view.anchorClicked(QUrl(QString::fromLatin1(href)));
    }
    // Still just the one from the click on "site".
    EXPECT_EQ(opener.opened.size(), 1);
}

} // namespace

} // namespace jg
