// The recording panel's content: the level strip's bars, the clock and
// status texts, and the controls, which act only through the model.
#include "JournalGlimm/Panels/HUDView.h"

#include "JournalGlimm/Mascot/FrameTimeline.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Panels/HUDButton.h"
#include "JournalGlimm/Panels/HUDLevelStrip.h"
#include "JournalGlimm/Style/Palette.h"
#include "support/EnglishInterface.h"
#include "support/FakePanels.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"

#include <QAbstractButton>

namespace jg {

namespace {

using State = VoiceRecorder::State;
using PauseReason = VoiceRecorder::PauseReason;
using test::processEventsUntil;

// Checks the recording panel's content from the level strip's arithmetic up to the working
// buttons. The strip tests use plain functions: a ring of levels becomes 24 bars, and the bars
// become shapes. The view tests drive a demo recording one meter tick at a time and click the
// view's own buttons, then read the result from the recorder, the model and the view. The last
// test checks how the control titles are made to fit their row.
HUDLevelStrip::Ring numberedRing()
{
    HUDLevelStrip::Ring ring{};
    for (std::size_t index = 0; index < ring.size(); ++index) {
        // Each slot's value names the slot: 0.42 can only have come from slot 42.
        ring[index] = float(index) / 100;
    }
    return ring;
}

TEST(HUDLevelStripTest, TheStripShowsTheNewestBarsOldestFirstAndDashesWhereNoneExistYet)
{
    const HUDLevelStrip::Ring ring = numberedRing();
    // The window is the 24 slots before the head. With head 5 and 3 written, slots 2 to 4 fill the
    // last three places and 21 stay absent. With head 10 on a full ring it starts at 10 - 24 + 64
    // = 50, and with head 2 at 2 - 24 + 64 = 42.
    const struct {
        const char* what;
        int head;
        int written;
        int absent;
        float oldest; // of the bars that exist
    } cases[] = {
        {"three bars so far", 5, 3, 21, 0.02f},
        {"no bar yet", 0, 0, 24, 0},
        {"a full ring", 10, 500, 0, 0.50f},
        // The newest bars sit just before the head; older ones wrap round to
        // the end of the ring.
        {"the window wraps round", 2, 30, 0, 0.42f},
    };
    for (const auto& c : cases) {
        const HUDLevelStrip::Bars bars = HUDLevelStrip::snapshot(ring, c.head, c.written);
        for (int index = 0; index < c.absent; ++index) {
            // -1 marks a bar that does not exist yet, which keeps it apart from a real level of 0.
            EXPECT_EQ(bars[std::size_t(index)], -1) << c.what << " at " << index;
        }
        // With no bar at all, the index c.absent would be 24, one past the end.
        if (c.absent < 24) {
            EXPECT_FLOAT_EQ(bars[std::size_t(c.absent)], c.oldest) << c.what;
            // Adding 63 modulo 64 steps back one slot without going negative: head 0 would give
            // slot 63.
            EXPECT_FLOAT_EQ(bars[23], ring[std::size_t((c.head + 63) % 64)])
                << c.what << ": the newest is last";
        }
    }
    const HUDLevelStrip::Bars three = HUDLevelStrip::snapshot(ring, 5, 3);
    EXPECT_FLOAT_EQ(three[21], 0.02f);
    EXPECT_FLOAT_EQ(three[22], 0.03f);
    EXPECT_FLOAT_EQ(three[23], 0.04f);
}

TEST(HUDLevelStripTest, LowBarsAndMissingOnesDrawAsDashesOnTheCentreLine)
{
    HUDLevelStrip::Bars values;
    values.fill(-1);
    values[22] = 0.1f; // 2.6 px of 26: too low for a bar
    values[23] = 1.0f;
    const HUDLevelStrip::Shapes shapes = HUDLevelStrip::shapes(values, QSizeF(106, 26));
    // Bars stand 4.5 px apart and are 2.5 px wide, so the last one starts at 103.5 and ends at
    // 106, the full width. Level 1 takes the whole height of 26.
    EXPECT_EQ(shapes.bars.boundingRect(), QRectF(4.5 * 23, 0, 2.5, 26));
    // The dashes run from place 0 to place 22, where the low bar joins the missing ones. They are
    // 2 px high, and (26 - 2) / 2 = 12 centres them.
    EXPECT_EQ(shapes.quiet.boundingRect(), QRectF(0, 12, 4.5 * 22 + 2.5, 2));
}

// Builds the view on a loaded model. The recording moves only when a test ticks the meter, so
// recorded lengths are exact and need no real time.
class HUDViewTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        // Set before the base SetUp runs; ticks from a loop of the recorder's own would add to the
        // ones counted here.
        fixture.recorder.runsMeterLoop = false;
        test::LoadedModelTest<test::EnglishInterfaceTest>::SetUp();
        // The panel is on screen, as it is whenever this view is.
        m_panels.hud().open = true;
        view = std::make_unique<HUDView>(model->recording(), model->clock(), model->recordingActions());
    }

    void TearDown() override
    {
        // The view goes first because it was built on parts of the model. Any recording a test
        // left running is then thrown away before the base takes the model down.
        view.reset();
        model->recorder().discard();
        test::LoadedModelTest<test::EnglishInterfaceTest>::TearDown();
    }

    // A demo recording of `seconds` (whole meter ticks).
    void record(double seconds)
    {
        VoiceRecorder& recorder = model->recorder();
        recorder.startDemo();
        // Adding 0.5 rounds to the nearest tick. The division can land just below a whole number,
        // and int() alone would then drop a tick.
        for (int tick = 0; tick < int(seconds / LevelMeter::tickSeconds + 0.5); ++tick) {
            recorder.meterTick();
        }
    }

    test::FakePanels m_panels;
    std::unique_ptr<HUDView> view;
};

TEST_F(HUDViewTest, TheClockGainsHoursAfterFiftyNineMinutesFiftyNineSeconds)
{
    // Negative time reads as zero. Units above the largest needed one are left out, but those
    // below it are kept even at zero: 3600 gives "1 hour, 0 minutes, 0 seconds", and 7325 is 2 *
    // 3600 + 2 * 60 + 5.
    EXPECT_EQ(HUDView::spokenTime(-3), QStringLiteral("0 seconds"));
    EXPECT_EQ(HUDView::spokenTime(7), QStringLiteral("7 seconds"));
    EXPECT_EQ(HUDView::spokenTime(61), QStringLiteral("1 minute, 1 second"));
    EXPECT_EQ(HUDView::spokenTime(3599), QStringLiteral("59 minutes, 59 seconds"));
    EXPECT_EQ(HUDView::spokenTime(3600), QStringLiteral("1 hour, 0 minutes, 0 seconds"));
    EXPECT_EQ(HUDView::spokenTime(7325), QStringLiteral("2 hours, 2 minutes, 5 seconds"));

    // Half a second short of the hour: the clock drops the fraction, so it must read 59:59 and not
    // round up.
    record(59 * 60 + 59.5);
    EXPECT_EQ(view->clockButton()->text(), QStringLiteral("59:59"));
    EXPECT_EQ(view->clockButton()->accessibleDescription(),
              QStringLiteral("Recording, 59 minutes, 59 seconds"));
    // Twelve ticks carry the recording over the missing half second and into the first second of
    // the new hour.
    for (int tick = 0; tick < 12; ++tick) {
        model->recorder().meterTick();
    }
    EXPECT_EQ(view->clockButton()->text(), QStringLiteral("1:00:00"));
    EXPECT_EQ(view->clockButton()->accessibleDescription(),
              QStringLiteral("Recording, 1 hour, 0 minutes, 0 seconds"));
    // The name tells what a click does and stays the same; the changing time is in the
    // description.
    EXPECT_EQ(view->clockButton()->accessibleName(), QStringLiteral("Open Journal Glimm"));
    EXPECT_EQ(view->accessibleName(), QStringLiteral("Recording"));
}

TEST_F(HUDViewTest, TheStatusLineSaysWhyARecordingIsPausedAndWarnsOfSilenceOnlyWhileRecording)
{
    // A pause without a reason reads like one made by the user. The third case also sets
    // hearsNothing and still says PAUSED, since silence matters only while recording.
    const struct {
        State state;
        std::optional<PauseReason> reason;
        bool hearsNothing;
        QString text;
        std::optional<QString> symbol;
        const DynamicColor* color;
        bool caps;
    } cases[] = {
        {State::recording, std::nullopt, false, QStringLiteral("RECORDING"), std::nullopt,
         &Palette::recordText(), true},
        {State::paused, PauseReason::user, false, QStringLiteral("PAUSED"), std::nullopt, &Palette::inkSoft(),
         true},
        {State::paused, std::nullopt, true, QStringLiteral("PAUSED"), std::nullopt, &Palette::inkSoft(),
         true},
        {State::paused, PauseReason::sleep, false, QStringLiteral("Paused while your computer slept"),
         QStringLiteral("moon.zzz"), &Palette::ink(), false},
        {State::paused, PauseReason::deviceLost, false, QStringLiteral("Paused: the microphone went away"),
         QStringLiteral("mic.slash"), &Palette::recordText(), false},
        {State::recording, std::nullopt, true, QStringLiteral("I can't hear you yet — check the microphone"),
         QStringLiteral("mic.slash"), &Palette::recordText(), false},
    };
    for (const auto& c : cases) {
        const HUDView::StatusLine line = HUDView::statusLine(c.state, c.reason, c.hearsNothing);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.symbol, c.symbol) << c.text.toStdString();
        // Compares addresses, so statusLine() must return the palette's own colour object; an
        // equal copy would fail.
        EXPECT_EQ(line.color, c.color) << c.text.toStdString();
        EXPECT_EQ(line.caps, c.caps) << c.text.toStdString();
    }
}

TEST_F(HUDViewTest, PauseTurnsIntoResumeAndBack)
{
    record(3);
    EXPECT_EQ(view->pauseButton()->text(), QStringLiteral("Pause"));
    // No event loop runs between the click and the checks: recorder, title and strip must all have
    // changed by the time click() returns.
    view->pauseButton()->click();
    EXPECT_EQ(model->recorder().state(), State::paused);
    EXPECT_EQ(view->pauseButton()->text(), QStringLiteral("Resume"));
    EXPECT_EQ(view->pauseButton()->systemImage(), QStringLiteral("play.fill"));
    EXPECT_EQ(view->levelStrip()->timeline().schedule().paused, true) << "the strip stands still";
    view->pauseButton()->click();
    EXPECT_EQ(model->recorder().state(), State::recording);
    EXPECT_EQ(view->pauseButton()->text(), QStringLiteral("Pause"));
    EXPECT_EQ(view->levelStrip()->timeline().schedule().paused, false);
}

TEST_F(HUDViewTest, DiscardThrowsAShortRecordingAwayAndAsksFirstForALongerOne)
{
    // The lengths 9.95 and 11 seconds lie on either side of the limit from which a discard has to
    // be confirmed.
    record(9.95);
    view->discardButton()->click();
    EXPECT_EQ(model->recorder().state(), State::idle);
    EXPECT_FALSE(view->showsQuestion());

    record(11);
    view->discardButton()->click();
    EXPECT_EQ(model->recorder().state(), State::recording);
    EXPECT_TRUE(view->showsQuestion());
    // The view itself is never shown in this test, so isVisible() would be false all along.
    // isHidden() tells whether the row was hidden on its own account.
    ASSERT_TRUE(processEventsUntil([&] { return view->controlsRow()->isHidden(); })) << "the rows cross-fade";

    view->cancelButton()->click();
    EXPECT_FALSE(view->showsQuestion());
    EXPECT_EQ(model->recorder().state(), State::recording) << "the recording goes on untouched";
    ASSERT_TRUE(processEventsUntil([&] { return view->questionRow()->isHidden(); }));

    view->discardButton()->click();
    // Clicked without waiting for the cross-fade: the question counts as asked from the first
    // click, whichever row is still fading.
    view->confirmDiscardButton()->click();
    EXPECT_EQ(model->recorder().state(), State::idle);
    EXPECT_FALSE(view->showsQuestion());
}

TEST_F(HUDViewTest, StopAndSaveStopsARecordingAndNeverStartsOne)
{
    EXPECT_FALSE(view->stopButton()->isEnabled()) << "no recording: nothing to stop";
    // Qt ignores click() on a disabled button, which is what keeps this button from starting a
    // recording.
    view->stopButton()->click();
    EXPECT_EQ(model->recorder().state(), State::idle);

    record(5);
    EXPECT_TRUE(view->stopButton()->isEnabled());
    view->stopButton()->click();
    // Saving may finish after the click returns, so the idle state is waited for.
    ASSERT_TRUE(processEventsUntil([&] { return model->recorder().state() == State::idle; }));
    EXPECT_FALSE(view->stopButton()->isEnabled());

    // A click that lands after the recording ended, as during the panel's
    // fade-out, finds the button disabled and starts nothing.
    view->stopButton()->click();
    EXPECT_EQ(model->recorder().state(), State::idle);
}

TEST_F(HUDViewTest, TheClockOpensTheHomePageAndDropsTheQuestion)
{
    record(11);
    view->discardButton()->click();
    ASSERT_TRUE(view->showsQuestion());
    // Any selection will do; the home page is the state with nothing selected.
    model->setSelectedID(QStringLiteral("some-entry"));
    view->clockButton()->click();
    // The question is recorded in the model as well as shown by the view, and the click must clear
    // both.
    EXPECT_FALSE(model->hudConfirmingDiscard());
    EXPECT_FALSE(view->showsQuestion());
    EXPECT_FALSE(model->selectedID().has_value());
}

TEST_F(HUDViewTest, ThePartsStandWhereTheCardPutsThem)
{
    const HUDView::Layout parts = HUDView::layout();
    // The side margin is 14: the strip ends at 180 + 106 = 286, the status line at 14 + 272 = 286,
    // and the card is 300 wide.
    EXPECT_EQ(parts.card, QRectF(0, 0, 300, 112));
    EXPECT_EQ(parts.strip, QRectF(180, 14, 106, 26));
    EXPECT_EQ(parts.status, QRectF(14, 44, 272, 18));
    EXPECT_EQ(parts.bottomRow, QRectF(14, 76, 272, 24));
    record(5);
    view->pauseButton()->click();
    view->show();
    // Makes sure the row is measured with "Resume" in it, the longer of the two titles.
    ASSERT_EQ(view->pauseButton()->text(), QStringLiteral("Resume"));
    for (const HUDButton* button : view->controlsRow()->findChildren<HUDButton*>()) {
        // QRect::right() is the last pixel inside, one less than the edge, hence the + 1 against
        // the row's width of 272.
        EXPECT_LE(button->geometry().right() + 1, 272) << button->text().toStdString() << " is not cut";
        EXPECT_EQ(button->width(), button->sizeHint().width()) << button->text().toStdString();
    }
}

// Step 0 is the full form and each later step is narrower. fitStep() must pick the first one that
// fits.
TEST(HUDControlsFitTest, LongTitlesGiveUpSymbolsThenSizeOnlyAsFarAsTheRowNeeds)
{
    const double row = HUDView::layout().bottomRow.width();
    const struct {
        QString pause, discard, stop;
    } titles[] = {
        {QStringLiteral("Pause"), QStringLiteral("Discard"), QStringLiteral("Stop & Save")},
        {QStringLiteral("Resume"), QStringLiteral("Discard"), QStringLiteral("Stop & Save")},
        {QStringLiteral("Jeda"), QStringLiteral("Buang"), QStringLiteral("Hentikan & Simpan")},
        {QStringLiteral("Lanjutkan"), QStringLiteral("Buang"), QStringLiteral("Hentikan & Simpan")},
        {QStringLiteral("Lanjutkan sekarang"), QStringLiteral("Buang rekaman"),
         QStringLiteral("Hentikan & Simpan")},
    };
    for (const auto& t : titles) {
        const int step = HUDView::fitStep(t.pause, t.discard, t.stop);
        const std::string name = t.pause.toStdString() + " / " + t.stop.toStdString();
        // The step before the chosen one must have been too wide, or the titles lost more than
        // necessary.
        if (step > 0) {
            EXPECT_GT(HUDView::controlsWidth(t.pause, t.discard, t.stop, step - 1), row)
                << name << ": gave up more than it had to";
        }
        // The last step is exempt: nothing narrower is left, so it is taken even if the row is
        // still too short.
        if (step < HUDView::fitSteps - 1) {
            EXPECT_LE(HUDView::controlsWidth(t.pause, t.discard, t.stop, step), row) << name;
        }
        // The widths must shrink strictly from step to step; otherwise the first fitting step
        // would not be the widest fitting one.
        for (int next = 1; next < HUDView::fitSteps; ++next) {
            EXPECT_LT(HUDView::controlsWidth(t.pause, t.discard, t.stop, next),
                      HUDView::controlsWidth(t.pause, t.discard, t.stop, next - 1))
                << name << ": each step is narrower";
        }
    }
    EXPECT_EQ(
        HUDView::fitStep(QStringLiteral("Pause"), QStringLiteral("Discard"), QStringLiteral("Stop & Save")),
        0)
        << "the English titles keep their symbols";

    HUDButton button(QStringLiteral("Buang"), QStringLiteral("trash"), HUDButton::Style::plain);
    const int full = button.sizeHint().width();
    // The title stays the same, so the smaller width comes from the missing symbol alone.
    button.setFit(HUDButton::Fit::withoutSymbol);
    EXPECT_FALSE(button.showsSymbol());
    EXPECT_LT(button.sizeHint().width(), full);
}

} // namespace

} // namespace jg
