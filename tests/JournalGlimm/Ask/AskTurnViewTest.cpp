/*
 * These tests check how one turn of a conversation is drawn: its question, then the waiting
 * indicator, the error or the answer with its chips. The view tests keep the turn in the fixture
 * and hand the view functions that read it and record what is opened or retried, so a change to
 * the turn shows after a refresh. The remaining tests call the static styling function directly
 * and inspect the plain text and format ranges it returns. Both halves meet in the answer, whose
 * markers and chips have to use the same numbers.
 */
#include "JournalGlimm/Ask/AskTurnView.h"

#include "JournalGlimm/Ask/AskCitationChip.h"
#include "JournalGlimm/Ask/AskThinking.h"
#include "JournalGlimm/Style/Palette.h"
#include "support/EnglishInterface.h"
#include "support/LoadedModelTest.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QLabel>
#include <QTextBrowser>

namespace jg {

namespace {

// The stretches set as citation markers.
QStringList markers(const InlineMarkdown::Text& text)
{
    // The argument matches the `false` that callers of this helper pass to styled(); text styled
    // with `true` may use another accent colour and would then not be found.
    const QColor accent = Palette::accentText().resolve(false);
    QStringList found;
    for (const QTextLayout::FormatRange& range : text.formats) {
        // Both signs are required, the accent colour and a raised baseline, so text with just one
        // of them is not counted.
        if (range.format.foreground().color() == accent && range.format.baselineOffset() > 0) {
            found.append(text.plain.mid(range.start, range.length));
        }
    }
    return found;
}

// The fixed date serves every source, as these tests tell them apart by id and title.
AskSource source(const QString& id, const QString& title)
{
    AskSource source;
    source.entryID = id;
    source.title = title;
    source.createdAt = QDateTime(QDate(2025, 3, 10), QTime(9, 0), QTimeZone::utc());
    return source;
}

// A turn view over a turn the test changes, recording what it reports.
class AskTurnViewModelTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    // The functions read and write the fixture's members each time they run, so the view must not
    // outlive the test. The views here are locals and end with the test body.
    std::unique_ptr<AskTurnView> makeView()
    {
        return std::make_unique<AskTurnView>(
            *model, [this] { return turn; }, [this](const QString& id) { opened.append(id); },
            [this] { ++retries; });
    }

    // Starts out thinking, with neither answer nor error; tests that need an outcome change it
    // before they make or refresh a view.
    std::optional<AskTurn> turn =
        AskTurn{QUuid::createUuid(), QStringLiteral("What did I do?"), {}, {}, {}, true};
    QStringList opened;
    int retries = 0;
};

} // namespace

TEST_F(AskTurnViewModelTest, TheTurnShowsThinkingThenItsOutcomeOnRefresh)
{
    const auto view = makeView();
    EXPECT_EQ(view->question()->text(), QStringLiteral("What did I do?"));
    EXPECT_NE(view->thinking(), nullptr);
    EXPECT_EQ(view->answerText(), nullptr);

    turn->isThinking = false;
    turn->error = QStringLiteral("The request timed out.");
    // The view is not told of the change to the turn; refresh() makes it read the turn again and
    // swap its parts.
    view->refresh();
    EXPECT_EQ(view->thinking(), nullptr);
    ASSERT_NE(view->errorText(), nullptr);
    EXPECT_EQ(view->errorText()->text(), QStringLiteral("The request timed out."));
    ASSERT_NE(view->retryButton(), nullptr);
    EXPECT_EQ(view->retryButton()->text(), QStringLiteral("Try Again"));
    view->retryButton()->click();
    EXPECT_EQ(retries, 1);

    // Neither answer nor error, and not thinking: only the question.
    turn->error.reset();
    view->refresh();
    EXPECT_EQ(view->errorText(), nullptr);
    EXPECT_EQ(view->answerText(), nullptr);
    EXPECT_EQ(view->thinking(), nullptr);
    EXPECT_EQ(view->question()->text(), QStringLiteral("What did I do?"));
}

TEST_F(AskTurnViewModelTest, ChipsFollowTheCitationOrderWithGaplessNumbersAndOpenTheirOwnEntry)
{
    // The answer cites c, missing and a, in that order. "missing" matches no source and takes up
    // no number, and b is a source but not cited, so the chips are 1 Gamma and 2 Alpha.
    turn->isThinking = false;
    turn->sources = {source(QStringLiteral("a"), QStringLiteral("Alpha")),
                     source(QStringLiteral("b"), QStringLiteral("Beta")),
                     source(QStringLiteral("c"), QStringLiteral("Gamma"))};
    turn->answer = AskAnswer{QStringLiteral("**Ran** [1, 2] and swam [3]."),
                             {QStringLiteral("c"), QStringLiteral("missing"), QStringLiteral("a")},
                             {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}};
    const auto view = makeView();
    ASSERT_NE(view->answerText(), nullptr);
    // toPlainText() turns no-break spaces into ordinary ones, so the marker reads "[1, 2]" here
    // although the styled text holds U+00A0 inside it.
    EXPECT_EQ(view->answerText()->toPlainText(), QStringLiteral("Ran [1, 2] and swam [3]."));
    // The line about entries looked through stands in for chips, so it is absent when there are
    // some.
    EXPECT_EQ(view->lookedThrough(), nullptr);

    const QList<AskCitationChip*> chips = view->chips();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips.at(0)->number(), 1);
    EXPECT_EQ(chips.at(0)->title(), QStringLiteral("Gamma"));
    EXPECT_EQ(chips.at(1)->number(), 2);
    EXPECT_EQ(chips.at(1)->title(), QStringLiteral("Alpha"));
    // Clicked in reverse, so that each chip must report its own entry and not simply the next one
    // in order.
    chips.at(1)->click();
    chips.at(0)->click();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
}

TEST_F(AskTurnViewModelTest, AnAnswerWithoutACitedSourceSaysHowManyEntriesWereRead)
{
    // The line counts the sources, not the citations. In the last case a citation exists but
    // matches no source, so no chip can be made and the line appears with 2.
    const struct {
        QStringList cited;
        qsizetype sources;
        const char* line;
    } cases[] = {
        {{}, 0, "Looked through 0 entries"},
        {{}, 3, "Looked through 3 entries"},
        {{QStringLiteral("gone")}, 2, "Looked through 2 entries"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.line);
        turn->isThinking = false;
        turn->sources.clear();
        for (qsizetype index = 0; index < testCase.sources; ++index) {
            turn->sources.append(source(QString::number(index), QStringLiteral("Entry")));
        }
        turn->answer = AskAnswer{QStringLiteral("Nothing stood out."), testCase.cited, {}};
        const auto view = makeView();
        EXPECT_TRUE(view->chips().isEmpty());
        ASSERT_NE(view->lookedThrough(), nullptr);
        EXPECT_EQ(view->lookedThrough()->text(), QString::fromUtf8(testCase.line));
    }
}

// A marker's spaces become no-break spaces, so it never wraps inside.
TEST(AskTurnViewTest, OnlyWellFormedMarkersAreStyledAlsoInsideMarkdown)
{
    // A marker is one or more numbers parted by a comma and exactly one space. The third case
    // lists near misses, such as no space, two spaces, a hash or empty brackets, which stay
    // untouched. In the last case the brackets belong to a Markdown link, so just its text "1"
    // remains.
    const struct {
        const char* answer;
        const char* plain;
        QStringList markers;
    } cases[] = {
        {"You walked twice [1, 2].", "You walked twice [1,\u00A02].", {"[1,\u00A02]"}},
        {"[3] then [12, 4, 7]", "[3] then [12,\u00A04,\u00A07]", {"[3]", "[12,\u00A04,\u00A07]"}},
        {"[1,2] [#1] [ 1] [] [1, 2 ] [1,  2]", "[1,2] [#1] [ 1] [] [1, 2 ] [1,  2]", {}},
        {"**Rested well [1]** and *ran [2, 3]*",
         "Rested well [1] and ran [2,\u00A03]",
         {"[1]", "[2,\u00A03]"}},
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
    // "Slept " takes positions 0 to 5, so the marker begins at 6 and runs for the three characters
    // of "[1]".
    const auto marker = std::find_if(text.formats.begin(), text.formats.end(),
                                     [](const auto& range) { return range.start == 6; });
    ASSERT_NE(marker, text.formats.end());
    EXPECT_EQ(marker->length, 3);
    const QTextCharFormat& format = marker->format;
    EXPECT_EQ(format.foreground().color(), Palette::accentText().resolve(true));
    // The marker's semibold replaces the bold of the surrounding text within its own range.
    EXPECT_EQ(format.fontWeight(), QFont::DemiBold);
    EXPECT_EQ(format.font().pixelSize(), 12); // 11.5 drawn at the next whole pixel
    // Three pixels, as a percentage of the marker font's height.
    EXPECT_NEAR(format.baselineOffset() / 100 * QFontMetricsF(format.font()).height(),
                AskTurnView::markerRaise, 0.01);
    // The bold text before it is unchanged.
    EXPECT_EQ(text.formats.first().start, 0);
    // The bold run is split at the marker: its first piece covers the six characters of "Slept "
    // and ends where the marker starts.
    EXPECT_EQ(text.formats.first().length, 6);
    EXPECT_EQ(text.formats.first().format.fontWeight(), QFont::Bold);
}

TEST(AskTurnViewTest, HostileAnswersComeBackAsTextWithoutACrash)
{
    // An empty `plain` means that the text is not compared. The long case repeats seven characters
    // 28,572 times, 200,004 in all, and checks the markers and links alone. Emphasis that is not
    // closed stays as typed, yet the markers within it are still found.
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
         QStringLiteral("[1,\u00A02] ").repeated(5'000), 5'000},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const InlineMarkdown::Text text = AskTurnView::styled(testCase.answer, false);
        if (!testCase.plain.isEmpty()) {
            EXPECT_EQ(text.plain, testCase.plain);
        }
        EXPECT_EQ(markers(text).size(), testCase.markers);
        for (const auto& range : text.formats) {
            // Links with these schemes keep their words but must lose their target, so no range
            // may carry an address.
            EXPECT_TRUE(range.format.anchorHref().isEmpty());
        }
    }
}

} // namespace jg
