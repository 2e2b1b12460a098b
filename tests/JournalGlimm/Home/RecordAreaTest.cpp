/*
 * Drives the record area with simulated mouse events and watches the record button, its rings, the
 * mascot and the companion chooser follow the recorder. Recordings are begun through the test bed
 * or the recorder, because the microphone is refused for the whole fixture and a click that asks
 * for a start only sets the model's refusal flag. State reaches the button by a queued refresh, so
 * settle() has to run before the button shows a change. Timed effects move with the fake clock,
 * while saving, hovering and window changes are awaited on the event loop.
 */
#include "JournalGlimm/Home/RecordArea.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Home/CompanionPopover.h"
#include "JournalGlimm/Home/HomeView.h"
#include "JournalGlimm/Home/RecordButton.h"
#include "JournalGlimm/Home/RecordRings.h"
#include "JournalGlimm/Mascot/CompanionCard.h"
#include "JournalGlimm/Mascot/CompanionPicker.h"
#include "JournalGlimm/Mascot/FrameTimeline.h"
#include "JournalGlimm/Mascot/GlimmSpeechBubble.h"
#include "JournalGlimm/Mascot/GlimmView.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "support/EnglishInterface.h"
#include "support/HomeTestBed.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;

constexpr int patience = 10000; // ms, for a loaded machine

class RecordAreaTest : public test::EnglishInterfaceTest {
protected:
    // The refusal is static, so it outlives the fixture's model and must be lifted in TearDown(),
    // or tests run later in the same process would be refused too.
    void SetUp() override { AppModel::setMicrophoneRefusedForTesting(true); }
    void TearDown() override { AppModel::setMicrophoneRefusedForTesting(false); }

    // Makes a new model, then the area on it, and shows it, since focus and visibility can only be
    // checked on a shown widget. The reference holds until m_area is reset.
    RecordArea& shownArea(RecordArea::Inputs inputs = {.companion = GlimmCharacter::luna})
    {
        m_bed.makeModel();
        m_area.reset(HomeView::makeRecordArea(m_bed.model->homeContext(), inputs));
        test::HomeTestBed::show(*m_area);
        return *m_area;
    }

    // The button's face shows the recorder's state (its refresh is queued).
    void settle() { QCoreApplication::processEvents(); }

    RecordButtonFace& face() const { return *m_area->button()->face(); }
    // Null once a recording has ended, so ask again rather than keep the pointer across a stop.
    RecordRings* rings() const { return m_area->button()->rings(); }

    test::HomeTestBed m_bed;
    // Declared after the bed, so the area goes before the model it was built on.
    std::unique_ptr<RecordArea> m_area;
};

} // namespace

TEST_F(RecordAreaTest, TheButtonStartsAndStopsThroughTheModelAndIgnoresClicksWhileSavingKeepingTheFocus)
{
    RecordArea& area = shownArea();
    VoiceRecorder& recorder = m_bed.recorder();
    EXPECT_FALSE(face().showsStop());
    EXPECT_EQ(face().accessibleName(), "Start recording");

    // Idle: the click asks the model to start (which refuses here: no
    // microphone).
    QTest::mouseClick(&face(), Qt::LeftButton);
    EXPECT_TRUE(m_bed.model->micDenied());

    // Started by the bed rather than by a click, as a click would be refused like the one above.
    m_bed.startRecording();
    settle();
    EXPECT_TRUE(face().showsStop());
    EXPECT_EQ(face().accessibleName(), "Stop recording");
    ASSERT_NE(rings(), nullptr);
    EXPECT_FALSE(area.companionTarget()->isVisible());

    // Long enough to be kept: this recording ends as one entry, while record(1) in the next test
    // is dropped.
    m_bed.record(2);
    // The face must hold the focus before the click; otherwise the checks on where it goes and
    // that it comes back would prove nothing.
    face().setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(&face(), Qt::LeftButton);
    // The stop is being saved: the face takes no second click, and the focus
    // waits on the button rather than moving on to the next field.
    EXPECT_EQ(recorder.state(), VoiceRecorder::State::finishing);
    EXPECT_FALSE(face().isEnabled());
    // Qt takes the focus from a widget that is disabled, so the button holds it for the face until
    // saving is over.
    EXPECT_EQ(area.focusWidget(), area.button());
    QTest::mouseClick(&face(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return recorder.state() == VoiceRecorder::State::idle; }));
    settle();
    EXPECT_TRUE(face().isEnabled());
    EXPECT_EQ(area.focusWidget(), &face());
    EXPECT_FALSE(face().showsStop());
    EXPECT_EQ(rings(), nullptr);
    // The recorder can be idle before the model lists the new entry, so this is a wait of its own.
    ASSERT_TRUE(processEventsUntil([&] { return m_bed.model->entries().size() == 1; }));
    EXPECT_EQ(m_bed.model->store()->listAll(true).size(), 1);
    EXPECT_TRUE(area.companionTarget()->isVisible());
}

TEST_F(RecordAreaTest, AClickOnTheStopSquareNeverStartsARecordingThatEndedJustBefore)
{
    shownArea();
    VoiceRecorder& recorder = m_bed.recorder();
    const auto endsByItself = [&] {
        // What the length limit does; a recording this short is dropped at
        // once, and the face has not been redrawn when the click arrives.
        m_bed.model->stopRecording(AppModel::StopReason::lengthLimit);
        ASSERT_EQ(recorder.state(), VoiceRecorder::State::idle);
    };

    m_bed.startRecording();
    settle();
    m_bed.record(1);
    // No settle() before the click: the recorder is already idle while the face still shows the
    // stop square, which is the moment being tested.
    endsByItself();
    QTest::mouseClick(&face(), Qt::LeftButton);
    // Acting on the recorder's state now would have asked the model for a
    // new recording (refused here for want of a microphone).
    EXPECT_FALSE(m_bed.model->micDenied());
    EXPECT_EQ(recorder.state(), VoiceRecorder::State::idle);

    // The intent is taken when the button is pressed.
    settle();
    // micDenied() is still false here, so it can serve again as the sign of an unwanted start.
    m_bed.startRecording();
    settle();
    m_bed.record(1);
    // Press and release are sent apart so that the recording ends and the microphone is drawn
    // between them. The release still belongs to the press on the stop square and must not start
    // anything.
    QTest::mousePress(&face(), Qt::LeftButton);
    endsByItself();
    settle();
    EXPECT_FALSE(face().showsStop());
    QTest::mouseRelease(&face(), Qt::LeftButton);
    EXPECT_FALSE(m_bed.model->micDenied());
    EXPECT_EQ(recorder.state(), VoiceRecorder::State::idle);

    // And a press on the microphone starts, even when shown a moment late.
    QTest::mouseClick(&face(), Qt::LeftButton);
    // The flag that stayed false above turns true here, which shows that it does catch a start
    // request.
    EXPECT_TRUE(m_bed.model->micDenied());
}

TEST_F(RecordAreaTest, TheAccessibilityValueSpellsOutTheTimeAndSaysWhenPaused)
{
    shownArea();
    VoiceRecorder& recorder = m_bed.recorder();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&face());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Value), "");

    // A demonstration run counts 0.05 s a tick: just past 125 s.
    recorder.startDemo();
    // 2501 ticks of 0.05 s make 125.05 s, or 2 minutes and 5 seconds. The one tick beyond 2500
    // keeps a rounding error in the sum from leaving it just under 125.
    for (int tick = 0; tick < 2501; ++tick) {
        recorder.meterTick();
    }
    settle();
    EXPECT_EQ(accessible->text(QAccessible::Value), "2 minutes, 5 seconds");
    EXPECT_EQ(accessible->text(QAccessible::Name), "Stop recording");
    recorder.pause();
    // Read straight after pause(), with no settle(): the value has to follow the recorder at once
    // and not wait for the queued refresh.
    EXPECT_EQ(accessible->text(QAccessible::Value), "Paused, 2 minutes, 5 seconds");
    // The rings say nothing.
    ASSERT_NE(rings(), nullptr);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(rings())->state().invisible);
}

TEST_F(RecordAreaTest, TheRingsFreezeThreeHundredFiftyMillisecondsAfterAPauseUnlessResumed)
{
    shownArea();
    VoiceRecorder& recorder = m_bed.recorder();
    test::FakeClock& clock = *m_bed.fixture.clock;
    m_bed.startRecording();
    settle();
    ASSERT_NE(rings(), nullptr);
    EXPECT_TRUE(rings()->timeline().isRunning());
    EXPECT_DOUBLE_EQ(rings()->timeline().schedule().interval, 1.0 / 30);

    // settle() comes before the clock moves, so that the queued refresh has reached the rings
    // while the fake time is still that of the pause.
    recorder.pause();
    settle();
    // 0.34 s is just short of the wait, and the 0.01 s below completes the 0.35 s.
    clock.advance(0.34);
    EXPECT_TRUE(rings()->timeline().isRunning());
    // The sparkles have faded out by now.
    EXPECT_DOUBLE_EQ(rings()->inputs(FrameDate::now(clock)).sparkleAlpha, 0);
    EXPECT_DOUBLE_EQ(rings()->inputs(FrameDate::now(clock)).level, 0);
    clock.advance(0.01);
    EXPECT_FALSE(rings()->timeline().isRunning());

    // A resume within the wait cancels the freeze.
    recorder.resume();
    settle();
    EXPECT_TRUE(rings()->timeline().isRunning());
    recorder.pause();
    settle();
    // The recording goes on 0.2 s into the wait. The 1 s that follows passes the point at 0.35 s
    // where this pause would have stopped the rings, so a freeze left pending would show.
    clock.advance(0.2);
    recorder.resume();
    settle();
    clock.advance(1);
    EXPECT_TRUE(rings()->timeline().isRunning());
    EXPECT_FALSE(rings()->fadeFinished());
    EXPECT_DOUBLE_EQ(rings()->inputs(FrameDate::now(clock)).sparkleAlpha, 1);
}

TEST_F(RecordAreaTest, UnderMinimalOrReduceMotionAPauseFreezesTheRingsAtOnce)
{
    RecordArea& area = shownArea({.decoration = DecorationLevel::minimal});
    VoiceRecorder& recorder = m_bed.recorder();
    m_bed.startRecording();
    settle();
    recorder.pause();
    settle();
    // The clock has not moved since the pause: the freeze takes no time here, unlike the 0.35 s
    // wait in the test before.
    EXPECT_FALSE(rings()->timeline().isRunning());

    recorder.resume();
    settle();
    // Back to playful, so that reduced motion alone accounts for what follows. The rings then keep
    // running at 10 frames a second instead of 30, with `still` set, until the pause stops them.
    area.setInputs({.decoration = DecorationLevel::playful});
    m_bed.look.setReduceMotionOverride(true);
    EXPECT_TRUE(rings()->timeline().isRunning());
    EXPECT_DOUBLE_EQ(rings()->timeline().schedule().interval, 0.1);
    EXPECT_TRUE(rings()->inputs(FrameDate::now(*m_bed.fixture.clock)).still);
    recorder.pause();
    settle();
    EXPECT_FALSE(rings()->timeline().isRunning());
}

TEST_F(RecordAreaTest, MinimisingTheWindowStopsTheRings)
{
    RecordArea& area = shownArea();
    m_bed.startRecording();
    settle();
    ASSERT_TRUE(rings()->timeline().isRunning());
    area.showMinimized();
    // The window system reports the change of state in its own time, so it is polled for up to
    // `patience` ms; the wait ends as soon as the state is right.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rings()->timeline().isRunning(); }, patience));
    area.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return rings()->timeline().isRunning(); }, patience));
}

TEST_F(RecordAreaTest, TheRingsStartWithARippleAndShowNoSparklesWhenTheyAppearPaused)
{
    shownArea();
    VoiceRecorder& recorder = m_bed.recorder();
    test::FakeClock& clock = *m_bed.fixture.clock;
    m_bed.startRecording();
    settle();
    clock.advance(0.3);
    EXPECT_NEAR(rings()->inputs(FrameDate::now(clock)).sinceStart, 0.3, 1e-3);

    // A new area on a paused recording, as when Home opens again.
    recorder.pause();
    // The new rings have never seen this recording run. They begin with the sparkles at 0 instead
    // of fading them, yet still run for the usual 0.35 s before they freeze.
    m_area.reset(HomeView::makeRecordArea(m_bed.model->homeContext(), {}));
    test::HomeTestBed::show(*m_area);
    EXPECT_DOUBLE_EQ(rings()->inputs(FrameDate::now(clock)).sparkleAlpha, 0);
    EXPECT_TRUE(rings()->timeline().isRunning());
    clock.advance(0.35);
    EXPECT_FALSE(rings()->timeline().isRunning());

    // Without a start time there is no ripple.
    VoiceRecorder unstarted;
    // This recorder was never started, so sinceStart has nothing to count from and reads 10
    // instead.
    const RecordRings loose(unstarted, m_bed.fixture.clock, false, DecorationLevel::playful);
    EXPECT_DOUBLE_EQ(loose.inputs(FrameDate::now(clock)).sinceStart, 10);
}

TEST_F(RecordAreaTest, TheStageBubbleAndCompanionTargetSitWhereTheMascotStands)
{
    RecordArea& area = shownArea({.glimmState = GlimmState::idle,
                                  .companion = GlimmCharacter::pip,
                                  .decoration = DecorationLevel::playful,
                                  .showsBubble = true});
    // Positions below are offsets from this point in the area's coordinates, where y grows
    // downwards.
    const QPointF center = RecordArea::buttonCenter;
    ASSERT_NE(area.stage(), nullptr);
    EXPECT_EQ(area.stage()->geometry(), QRect(QPoint(130, 0), QSize(350, 160)));
    EXPECT_EQ(area.stage()->inputs().character, GlimmCharacter::pip);
    EXPECT_TRUE(area.stage()->inputs().waving);
    const auto centerOf = [](const QWidget* widget) {
        // QRect::center() works in whole pixels and would give 79 for a width of 160 starting at
        // 0; QRectF gives the true middle, 80.
        return QRectF(widget->geometry()).center();
    };
    EXPECT_EQ(centerOf(area.button()), center);

    EXPECT_EQ(centerOf(area.companionTarget()), center + QPointF(80, -83));
    // setInputs() replaces the whole set: fields left out fall back to their defaults, which is
    // why the bubble is hidden without being mentioned. Resting moves the target 32 to the left
    // and 8 down, from (80, -83) to (48, -75).
    area.setInputs({.glimmState = GlimmState::resting, .companion = GlimmCharacter::pip});
    EXPECT_EQ(centerOf(area.companionTarget()), center + QPointF(48, -75));
    EXPECT_FALSE(area.bubble()->isVisible());

    area.setInputs({.companion = GlimmCharacter::pip, .showsBubble = true});
    // bubbleRect() is in the bubble widget's own coordinates, so pos() moves it into the area's.
    // With its right edge at 292.2 and a width of 180, the bubble begins 112.2 right of the
    // button's centre.
    const QRectF bubble = area.bubble()->bubbleRect().translated(area.bubble()->pos());
    EXPECT_NEAR(bubble.right(), center.x() + 292.2, 1);
    EXPECT_NEAR(bubble.top(), center.y() - 106.2, 1);
    EXPECT_NEAR(bubble.width(), 180, 1);

    // Hovering the button leans the mascot, but not while recording.
    QTest::mouseMove(area.button()->face());
    EXPECT_TRUE(QTest::qWaitFor([&] { return area.stage()->inputs().leaning; }, patience));
    // The pointer stays where it is, so it is the recording that ends the lean.
    m_bed.startRecording();
    settle();
    EXPECT_FALSE(area.stage()->inputs().leaning);

    // Without a companion: no stage and no target.
    area.setInputs({});
    // The stage is null without a companion, while the target still exists and is only hidden.
    EXPECT_EQ(area.stage(), nullptr);
    EXPECT_FALSE(area.companionTarget()->isVisible());
}

TEST_F(RecordAreaTest, TheCompanionTargetOpensAChooserThatStoresTheChoiceAndStaysOpen)
{
    RecordArea& area = shownArea({.companion = GlimmCharacter::luna});
    AppSettings& settings = *m_bed.fixture.settings;
    // Stored first so that the choice of pip below is a real change, whatever the default is.
    settings.setCompanion(GlimmCharacter::luna);
    EXPECT_EQ(area.companionTarget()->accessibleName(), "Choose your companion");

    QTest::mouseClick(area.companionTarget(), Qt::LeftButton);
    // The same pointer is used after the popover is closed and opened again, so closing must hide
    // it and not delete it.
    CompanionPopover* popover = area.companionPopover();
    ASSERT_TRUE(popover->isVisible());
    EXPECT_TRUE(area.choosingCompanion());
    // Above the companion, pointing down at it.
    EXPECT_LE(popover->geometry().bottom(), area.companionTarget()->mapToGlobal(QPoint(0, 0)).y());

    // The cards are found by object name.
    CompanionCard* pip = popover->picker()->findChild<CompanionCard*>(QStringLiteral("pip"));
    ASSERT_NE(pip, nullptr);
    QTest::mouseClick(pip, Qt::LeftButton);
    EXPECT_EQ(settings.companion(), GlimmCharacter::pip);
    EXPECT_TRUE(pip->isSelected());
    EXPECT_TRUE(popover->isVisible());

    popover->close();
    EXPECT_FALSE(area.choosingCompanion());

    // A recording takes the target away, and the chooser with it.
    QTest::mouseClick(area.companionTarget(), Qt::LeftButton);
    ASSERT_TRUE(popover->isVisible());
    // Nothing closes the popover by hand this time: it has to go with the refresh that settle()
    // lets through.
    m_bed.startRecording();
    settle();
    EXPECT_FALSE(popover->isVisible());
    EXPECT_FALSE(area.choosingCompanion());
}

} // namespace jg

namespace jg {

TEST_F(RecordAreaTest, TheCompanionChooserPointsItsArrowDownAtTheCompanion)
{
    RecordArea& area = shownArea({.companion = GlimmCharacter::luna});
    QTest::mouseClick(area.companionTarget(), Qt::LeftButton);
    CompanionPopover* popover = area.companionPopover();
    ASSERT_TRUE(popover->isVisible());
    const QRect target(area.companionTarget()->mapToGlobal(QPoint(0, 0)), area.companionTarget()->size());
    const QPoint tip = popover->arrowTip();
    EXPECT_NEAR(tip.x(), target.center().x(), 1);
    EXPECT_LT(tip.y(), target.top());
    // With the check before it this allows a gap of 1 to 4 pixels: for a target top at 200, the
    // tip lies between 196 and 199.
    EXPECT_GE(tip.y(), target.top() - 4);
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so the added 1 puts
    // the tip on the first row below the popover.
    EXPECT_EQ(tip.y(), popover->geometry().bottom() + 1);
}

TEST_F(RecordAreaTest, TheFaceAtRestIsDrawnOnceAndDrawnAgainWhenItsIconOrAppearanceChanges)
{
    shownArea();
    const QImage microphone = face().grab().toImage();
    // Two grabs with no change between them must match pixel for pixel, or the comparisons below
    // would mean nothing.
    EXPECT_EQ(face().grab().toImage(), microphone);

    // Set on the face directly, with no recording involved, so the icon is the one thing that
    // changes.
    face().setShowsStop(true, false);
    const QImage stop = face().grab().toImage();
    EXPECT_NE(stop, microphone);
    face().setShowsStop(false, false);
    EXPECT_EQ(face().grab().toImage(), microphone);

    StyleEnvironment::setColorScheme(&face(), ColorScheme::dark);
    const QImage dark = face().grab().toImage();
    StyleEnvironment::setColorScheme(&face(), ColorScheme::light);
    // Grabbed again after the return to light, so a dark picture kept from before would be caught.
    EXPECT_NE(face().grab().toImage(), dark);
    EXPECT_NE(dark, microphone);
}

} // namespace jg
