// The recording line of the lock card on a fake recorder: its texts, dot and
// pills in each state, when its pills act, and how it arranges itself in the
// width it is given, in English and in Indonesian.
#include "JournalGlimm/Lock/LockRecordingLine.h"

#include "JournalGlimm/Lock/LockCard.h"
#include "JournalGlimm/Lock/LockPillButton.h"
#include "support/ChildTestRun.h"
#include "support/EnglishInterface.h"
#include "support/LockScreenBed.h"

#include <gtest/gtest.h>
#include <QFontMetricsF>
#include <QTest>

namespace jg {

namespace {

using State = RecorderStatus::State;
using Arrangement = LockRecordingLine::Arrangement;

// The room a line has inside the lock card.
constexpr int cardLineWidth = LockCard::cardWidth - 2 * LockCard::horizontalPadding;

// Counts the presses that get through to the line's callbacks, not the clicks sent to the buttons.
struct Pills {
    int pauses = 0;
    int stops = 0;
};

// A line shown in a window of `width`.
struct LineBed {
    explicit LineBed(int width = cardLineWidth)
        : line(recorder, {[this] { ++pressed.pauses; },
                          [this] {
                              ++pressed.stops;
                          }})
    {
        // The height depends on the width, because a narrow line puts its pills in a second row,
        // so it is asked for first.
        line.resize(width, line.heightForWidth(width));
    }
    void show()
    {
        line.show();
        // Waits for the window to be on screen. A failed ASSERT leaves only this helper, so the
        // calling test would go on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&line));
    }

    // Declared before the line, which takes the recorder in its constructor and reports presses to
    // `pressed`: members are built in this order and destroyed in reverse.
    test::FakeRecorderStatus recorder;
    Pills pressed;
    LockRecordingLine line;
};

// Every part lies inside the line, and the status text has all the room
// its words take.
::testing::AssertionResult nothingIsCut(const LockRecordingLine& line)
{
    const LockRecordingLine::Layout parts = line.currentLayout();
    const QRectF bounds(QPointF(0, 0), parts.size);
    // Measures the words with the line's own font, so the check holds for any language and
    // installed font.
    const double textWidth = QFontMetricsF(LockRecordingLine::font()).horizontalAdvance(line.statusText());
    if (parts.text.width() < textWidth) {
        return ::testing::AssertionFailure() << "the text has " << parts.text.width() << " of " << textWidth;
    }
    for (const QRectF& part : {parts.dot, parts.text, parts.pause, parts.stop}) {
        // QRectF::contains is false for an empty rectangle, so a part that was never given a place
        // fails here too.
        if (!bounds.contains(part)) {
            return ::testing::AssertionFailure() << "a part leaves the line";
        }
    }
    // Pills must have exactly their preferred size; a stretched one fails like a squeezed one.
    if (parts.pause.size() != line.pauseButton()->sizeHint() ||
        parts.stop.size() != line.stopButton()->sizeHint()) {
        return ::testing::AssertionFailure() << "a pill is squeezed";
    }
    return ::testing::AssertionSuccess();
}

// Must match the suite and test name below, since the child run is picked by this text.
const QString indonesianChild =
    QStringLiteral("LockRecordingLineIndonesianChild.ReportsTheArrangementInTheCard");

} // namespace

// Runs only as the child of the Indonesian case below.
TEST(LockRecordingLineIndonesianChild, ReportsTheArrangementInTheCard)
{
    if (test::childMode().isEmpty()) {
        GTEST_SKIP() << "runs only as the child process of the Indonesian case";
    }
    // Set before the line is built, so its words and widths are Indonesian from the start. It runs
    // in a process of its own, which keeps the English cases unaffected.
    ASSERT_TRUE(L10n::setLaunchLanguage(AppLanguage::id));
    LineBed bed;
    bed.recorder.show(State::recording, 125);
    bed.show();
    // The names reported here are the keys the parent case looks up, so both have to change
    // together.
    test::report("status", bed.line.statusText());
    test::report("stop", bed.line.stopButton()->title());
    test::report("arrangement", bed.line.currentLayout().arrangement == Arrangement::twoRows
                                    ? QStringLiteral("two")
                                    : QStringLiteral("one"));
    test::report("whole", nothingIsCut(bed.line) ? QStringLiteral("yes") : QStringLiteral("no"));
}

class LockRecordingLineTest : public test::EnglishInterfaceTest {};

TEST_F(LockRecordingLineTest, TheLineShowsTheRecordersStateAndClock)
{
    struct Case {
        State state;
        int seconds;
        const char* status;
        double dot;
        const char* pauseTitle;
        const char* pauseSymbol;
        const char* name;
        bool live;
    };
    // The hour shows only when there is one: 125 seconds is 02:05, while 3725 is 3600 + 120 + 5
    // and reads 1:02:05.
    const Case cases[] = {
        {State::recording, 125, "Recording · 02:05", 1, "Pause", "pause.fill", "Recording", true},
        {State::recording, 3725, "Recording · 1:02:05", 1, "Pause", "pause.fill", "Recording", true},
        {State::paused, 42, "Paused · 00:42", 0.4, "Resume", "play.fill", "Paused", true},
        {State::finishing, 42, "Saving…", 0.4, "Pause", "pause.fill", "Recording", false},
    };
    // One line goes through the rows in order, so each state must also undo the last: after the
    // paused row, the saving row has to turn Resume back into Pause.
    LineBed bed;
    bed.show();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.status);
        bed.recorder.show(row.state, row.seconds);
        EXPECT_EQ(bed.line.statusText(), QString::fromUtf8(row.status));
        EXPECT_EQ(bed.line.dotOpacity(), row.dot);
        EXPECT_EQ(bed.line.pauseButton()->title(), QLatin1String(row.pauseTitle));
        EXPECT_EQ(bed.line.pauseButton()->systemImage(), QLatin1String(row.pauseSymbol));
        EXPECT_FALSE(bed.line.pauseButton()->emphasized());
        EXPECT_EQ(bed.line.stopButton()->title(), "Stop & Save");
        EXPECT_EQ(bed.line.stopButton()->systemImage(), "stop.fill");
        EXPECT_TRUE(bed.line.stopButton()->emphasized());
        // The accessible name carries the state without the clock, so it stays the same from
        // second to second.
        EXPECT_EQ(bed.line.accessibleName(), QLatin1String(row.name));
        // While saving, both pills stay visible but are disabled and drawn at half strength.
        for (const LockPillButton* pill : {bed.line.pauseButton(), bed.line.stopButton()}) {
            EXPECT_EQ(pill->isEnabled(), row.live);
            EXPECT_EQ(pill->opacity(), row.live ? 1 : 0.5);
        }
    }
}

TEST_F(LockRecordingLineTest, ThePillsActOnlyOnARecordingUnderWay)
{
    LineBed bed;
    bed.show();
    bed.recorder.show(State::recording, 10);
    QTest::mouseClick(bed.line.pauseButton(), Qt::LeftButton);
    QTest::mouseClick(bed.line.stopButton(), Qt::LeftButton);
    EXPECT_EQ(bed.pressed.pauses, 1);
    EXPECT_EQ(bed.pressed.stops, 1);

    // The counts stay at 1 from the live recording above, so one press getting through in either
    // state would show.
    for (const State state : {State::finishing, State::idle}) {
        bed.recorder.show(state, 10);
        QTest::mouseClick(bed.line.pauseButton(), Qt::LeftButton);
        QTest::mouseClick(bed.line.stopButton(), Qt::LeftButton);
        // Presses the button from code as well, because being inert must not rest on mouse
        // handling alone.
        bed.line.stopButton()->click();
    }
    EXPECT_EQ(bed.pressed.pauses, 1) << "inert while saving and after the end";
    EXPECT_EQ(bed.pressed.stops, 1);
}

TEST_F(LockRecordingLineTest, ThePillsGoBelowTheStatusOnlyWhenOneRowDoesNotFit)
{
    LineBed bed;
    bed.recorder.show(State::paused, 42);
    bed.show();
    // The preferred width is exactly what one row needs, which makes it the edge between the two
    // arrangements.
    const QSize oneRow = bed.line.sizeHint();
    // Tries both sides of that edge: the exact width keeps one row, a single pixel less wraps, and
    // the minimum width must still show every part whole.
    for (const int width :
         {oneRow.width() + 40, oneRow.width(), oneRow.width() - 1, bed.line.minimumSizeHint().width()}) {
        SCOPED_TRACE(width);
        bed.line.resize(width, bed.line.heightForWidth(width));
        const LockRecordingLine::Layout parts = bed.line.currentLayout();
        const bool fits = width >= oneRow.width();
        EXPECT_EQ(parts.arrangement, fits ? Arrangement::oneRow : Arrangement::twoRows);
        EXPECT_TRUE(nothingIsCut(bed.line));
        // The layout works in fractions and widgets in whole pixels; the button gets the smallest
        // whole rectangle that holds its part.
        EXPECT_EQ(bed.line.pauseButton()->geometry(), parts.pause.toAlignedRect());
        if (fits) {
            EXPECT_EQ(parts.size.height(), LockPillButton::height + 20);
            EXPECT_EQ(parts.dot.left(), 12);
            EXPECT_EQ(parts.stop.right(), width - 12) << "the pills at the trailing edge";
        } else {
            EXPECT_GE(parts.pause.top(), parts.text.bottom() + 10);
            // Equal margins make the left edge and the right edge add up to the width: in a width
            // of 300, pills from 40 to 260 give 300. The tolerance of 1 allows for rounding.
            EXPECT_NEAR(parts.pause.left() + parts.stop.right(), width, 1) << "the pills centred";
        }
    }
}

TEST_F(LockRecordingLineTest, IndonesianWordsTakeTwoRowsInTheCardAndNothingIsCut)
{
    // A child that skipped would also exit with 0, so the reported values below are what prove
    // that it ran.
    const test::ChildRun run = test::runChildTest(indonesianChild, QStringLiteral("indonesian"));
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(run.reported.value("status"), QStringLiteral("Merekam · 02:05"));
    EXPECT_EQ(run.reported.value("stop"), QStringLiteral("Hentikan & Simpan"));
    EXPECT_EQ(run.reported.value("arrangement"), QStringLiteral("two"));
    EXPECT_EQ(run.reported.value("whole"), QStringLiteral("yes"));
}

} // namespace jg
