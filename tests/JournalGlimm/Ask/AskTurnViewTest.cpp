#include "JournalGlimm/Ask/AskTurnView.h"

#include "JournalGlimm/Style/Palette.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

// The stretches set as citation markers.
QStringList markers(const InlineMarkdown::Text& text)
{
    const QColor accent = Palette::accentText().resolve(false);
    QStringList found;
    for (const QTextLayout::FormatRange& range : text.formats) {
        if (range.format.foreground().color() == accent && range.format.baselineOffset() > 0) {
            found.append(text.plain.mid(range.start, range.length));
        }
    }
    return found;
}

} // namespace

TEST(AskTurnViewTest, OnlyWellFormedMarkersAreStyledAlsoInsideMarkdown)
{
    const struct {
        const char* answer;
        const char* plain;
        QStringList markers;
    } cases[] = {
        {"You walked twice [1, 2].", "You walked twice [1, 2].", {"[1, 2]"}},
        {"[3] then [12, 4, 7]", "[3] then [12, 4, 7]", {"[3]", "[12, 4, 7]"}},
        {"[1,2] [#1] [ 1] [] [1, 2 ] [1,  2]", "[1,2] [#1] [ 1] [] [1, 2 ] [1,  2]", {}},
        {"**Rested well [1]** and *ran [2, 3]*", "Rested well [1] and ran [2, 3]", {"[1]", "[2, 3]"}},
        {"A [link](https://example.com) [1]", "A link [1]", {"[1]"}},
        {"[1](https://example.com)", "1", {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.answer);
        const InlineMarkdown::Text text = AskTurnView::styled(QString::fromUtf8(testCase.answer), false);
        EXPECT_EQ(text.plain, QString::fromUtf8(testCase.plain));
        EXPECT_EQ(markers(text), testCase.markers);
    }
}

TEST(AskTurnViewTest, AMarkerIsSmallSemiboldRaisedAndKeepsTheBoldAroundIt)
{
    const InlineMarkdown::Text text = AskTurnView::styled(QStringLiteral("**Slept [1]** ok"), true);
    ASSERT_EQ(text.plain, QStringLiteral("Slept [1] ok"));
    const auto marker = std::find_if(text.formats.begin(), text.formats.end(),
                                     [](const auto& range) { return range.start == 6; });
    ASSERT_NE(marker, text.formats.end());
    EXPECT_EQ(marker->length, 3);
    const QTextCharFormat& format = marker->format;
    EXPECT_EQ(format.foreground().color(), Palette::accentText().resolve(true));
    EXPECT_EQ(format.fontWeight(), QFont::DemiBold);
    EXPECT_EQ(format.font().pixelSize(), 12); // 11.5 drawn at the next whole pixel
    // Three pixels, as a percentage of the marker font's height.
    EXPECT_NEAR(format.baselineOffset() / 100 * QFontMetricsF(format.font()).height(),
                AskTurnView::markerRaise, 0.01);
    // The bold text before it is unchanged.
    EXPECT_EQ(text.formats.first().start, 0);
    EXPECT_EQ(text.formats.first().length, 6);
    EXPECT_EQ(text.formats.first().format.fontWeight(), QFont::Bold);
}

TEST(AskTurnViewTest, HostileAnswersComeBackAsTextWithoutACrash)
{
    const struct {
        const char* name;
        QString answer;
        QString plain;
        qsizetype markers;
    } cases[] = {
        {"other schemes",
         QStringLiteral("[mail](mailto:a@b.c) [f](file:///x) [j](javascript:x()) [g](journalglimm://x)"),
         QStringLiteral("mail f j g"), 0},
        {"unbalanced emphasis", QStringLiteral("**[1] *[2] _x"), QStringLiteral("**[1] *[2] _x"), 2},
        {"200,000 characters", QStringLiteral("ab*_`[ ").repeated(28'572), {}, 0},
        {"thousands of markers", QStringLiteral("[1, 2] ").repeated(5'000),
         QStringLiteral("[1, 2] ").repeated(5'000), 5'000},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const InlineMarkdown::Text text = AskTurnView::styled(testCase.answer, false);
        if (!testCase.plain.isEmpty()) {
            EXPECT_EQ(text.plain, testCase.plain);
        }
        EXPECT_EQ(markers(text).size(), testCase.markers);
        for (const auto& range : text.formats) {
            EXPECT_TRUE(range.format.anchorHref().isEmpty());
        }
    }
}

} // namespace jg
