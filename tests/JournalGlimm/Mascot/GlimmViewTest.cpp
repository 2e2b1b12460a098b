/*
 * Tests how GlimmView turns its inputs and the time into frames, and when it runs, slows or stops
 * its timeline. Views are shown in real windows, but their time comes from a fake clock that moves
 * only when a test advances it, so holds and blends can be checked to a hundredth of a second.
 * Waits on the real event loop are for the window system and for frames being drawn. The last
 * tests put the mascot over another widget and check that the picture kept from beneath is reused,
 * and dropped when it may be out of date.
 */
#include "JournalGlimm/Mascot/GlimmView.h"

#include "JournalGlimm/Mascot/FrameTimeline.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QPainter>
#include <QTest>

namespace jg {

namespace {

constexpr int glimmViewPatience = 10000; // ms, for a loaded machine

// Each test gets a fresh clock and a fresh look. The look is registered as a plain pointer for the
// whole process, so it is taken out again in TearDown, before the member it points to is
// destroyed.
class GlimmViewTest : public ::testing::Test {
protected:
    void SetUp() override { StyleEnvironment::setSystemLook(&m_look); }
    void TearDown() override { StyleEnvironment::setSystemLook(nullptr); }

    // A view in its own window, on screen and settled in `state`.
    std::unique_ptr<GlimmView> shown(GlimmView::Inputs inputs)
    {
        auto view = std::make_unique<GlimmView>(inputs, m_clock);
        view->resize(120, 100);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get(), glimmViewPatience));
        // The window's first visibility report is queued.
        QCoreApplication::processEvents();
        return view;
    }

    static GlimmView::Inputs in(GlimmState state)
    {
        GlimmView::Inputs inputs;
        inputs.state = state;
        return inputs;
    }

    // Starts from the view's present inputs, so only the state changes and settings such as the
    // decoration or the recorder stay as they were.
    static void change(GlimmView& view, GlimmState state)
    {
        GlimmView::Inputs inputs = view.inputs();
        inputs.state = state;
        view.setInputs(inputs);
    }

    static std::pair<double, bool> schedule(const GlimmView& view)
    {
        return {view.timeline().schedule().interval, view.timeline().schedule().paused};
    }

    FrameDate now() const { return FrameDate::now(*m_clock); }

    std::shared_ptr<test::FakeClock> m_clock = std::make_shared<test::FakeClock>();
    // Does not follow the desktop, so the settings of the machine running the tests have no say.
    // Tests switch reduced motion through the override.
    SystemLook m_look{{.followsDesktop = false, .setsApplicationPalette = false}};
};

// A plain colour under the mascot that counts its paints.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;
    // Counts paints from any cause, grabs of the window included, so a test has to read it before
    // it grabs.
    int paints = 0;
    QColor colour = QColor(200, 220, 240);

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), colour);
    }
};

// A window with a backdrop and the mascot over part of it.
struct MascotOverBackdrop {
    QWidget window;
    // Made before the view, which puts it below the view among the window's children. The window
    // owns both and deletes them.
    Backdrop* backdrop = new Backdrop(&window);
    GlimmView* view;

    MascotOverBackdrop(const GlimmView::Inputs& inputs, std::shared_ptr<ModelClock> clock)
        : view(new GlimmView(inputs, std::move(clock), &window))
    {
        window.resize(300, 200);
        backdrop->setGeometry(0, 0, 300, 200);
        view->setGeometry(40, 30, 120, 100);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, glimmViewPatience));
    }

    // Waits until the view has its picture of what lies beneath and returns false if that takes
    // longer than the patience allows.
    bool keepsBackground() const
    {
        return QTest::qWaitFor([this] { return view->keepsBackground(); }, glimmViewPatience);
    }
    // Waits for this many more frames. They come with the running event loop, and the fake clock
    // stands still meanwhile, so each of them shows the same moment.
    bool framesGoOn(quint64 frames) const
    {
        const quint64 start = view->timeline().frameCount();
        return QTest::qWaitFor([&] { return view->timeline().frameCount() >= start + frames; },
                               glimmViewPatience);
    }
    // What the view's top left corner shows, where the figure never reaches.
    QColor cornerColour() { return window.grab().toImage().pixelColor(view->geometry().topLeft()); }
};

// Schedules are compared exactly, which works because the expected interval is the same division
// that the view's interval has to come from.
const std::pair<double, bool> thirtyPerSecond{1.0 / 30, false};
const std::pair<double, bool> twelvePerSecond{1.0 / 12, false};

} // namespace

TEST_F(GlimmViewTest, ANewStateRunsAtThirtyUntilItSettlesAndRestingThenAtTwelve)
{
    const auto view = shown(in(GlimmState::idle));
    // Long after its last change (never), the first state settles at once.
    EXPECT_TRUE(view->isSettled());
    EXPECT_EQ(schedule(*view), thirtyPerSecond);
    EXPECT_EQ(view->timeline().path(), FrameTimeline::Path::displaySynchronised);

    change(*view, GlimmState::resting);
    EXPECT_EQ(view->previous(), GlimmState::idle);
    EXPECT_FALSE(view->isSettled());
    // The hold lasts 0.75 s. It is probed at 0.74, still open, and again 0.01 s later, when it is
    // over.
    m_clock->advance(0.74);
    EXPECT_EQ(schedule(*view), thirtyPerSecond);
    m_clock->advance(0.01);
    EXPECT_EQ(view->settledState(), GlimmState::resting);
    EXPECT_EQ(schedule(*view), twelvePerSecond);
    EXPECT_EQ(view->timeline().path(), FrameTimeline::Path::fixedStep);

    // Out of resting the hold is 0.55 s; a settled error draws one frame and stops.
    change(*view, GlimmState::error);
    EXPECT_EQ(schedule(*view), thirtyPerSecond);
    m_clock->advance(0.54);
    EXPECT_FALSE(view->isSettled());
    // The count is taken just before the hold ends, so that the one closing frame of the settled
    // error can be told from those before it.
    const quint64 frames = view->timeline().frameCount();
    m_clock->advance(0.01);
    EXPECT_TRUE(view->isSettled());
    EXPECT_TRUE(view->timeline().schedule().paused);
    EXPECT_FALSE(view->timeline().isRunning());
    // The stopped timeline still owes this frame; without it the screen would keep the last
    // picture from before the error had settled.
    EXPECT_EQ(view->timeline().frameCount(), frames + 1);

    // Leaving the error animates its way out again.
    change(*view, GlimmState::idle);
    EXPECT_EQ(schedule(*view), thirtyPerSecond);
    EXPECT_TRUE(view->timeline().isRunning());
    m_clock->advance(0.75);
    // Slowing to twelve frames is for resting alone: idle keeps thirty after its hold as well.
    EXPECT_EQ(schedule(*view), thirtyPerSecond);
}

TEST_F(GlimmViewTest, OfTwoChangesWithinTheHoldOnlyTheLastSettles)
{
    const auto view = shown(in(GlimmState::idle));
    change(*view, GlimmState::writing);
    // The second change comes 0.3 s into the first hold. The first would end at 0.75 s, the second
    // ends at 0.3 + 0.75 = 1.05 s, and the checks fall at 0.8 and 1.05 s.
    m_clock->advance(0.3);
    change(*view, GlimmState::listening);
    EXPECT_EQ(view->previous(), GlimmState::writing);
    // The first hold would have ended here; its wait was cancelled.
    m_clock->advance(0.5);
    EXPECT_EQ(view->settledState(), std::nullopt);
    // One wake is left, the one of the later hold. Two would mean that the replaced wait was still
    // due to fire.
    EXPECT_EQ(m_clock->pendingWakes(), 1);
    m_clock->advance(0.25);
    EXPECT_EQ(view->settledState(), GlimmState::listening);
    EXPECT_EQ(m_clock->pendingWakes(), 0);

    // Back to a state that settled before: not settled until its own hold is over.
    change(*view, GlimmState::writing);
    // Both changes happen at the same instant, so the view ends in the state that was settled a
    // moment ago. That earlier result must not carry over.
    change(*view, GlimmState::listening);
    EXPECT_FALSE(view->isSettled());
}

TEST_F(GlimmViewTest, AViewThatAppearsCelebratingStartsAQuarterSecondLaterAndWaitsTheWholeHold)
{
    const auto view = shown(in(GlimmState::done));
    EXPECT_EQ(view->previous(), GlimmState::idle);
    // A negative time since the change holds back the hop, the burst and the raised pencil until
    // the quarter second is over.
    EXPECT_DOUBLE_EQ(view->frameInputs(now()).sinceChange, -0.25);
    // The hold counts from the moment the view appears, delay included. When it ends at 0.75 s,
    // the celebration itself is 0.75 - 0.25 = 0.5 s old.
    m_clock->advance(0.74);
    EXPECT_FALSE(view->isSettled());
    m_clock->advance(0.01);
    EXPECT_TRUE(view->isSettled());
    // A settled celebration keeps its 30 frames a second.
    EXPECT_EQ(schedule(*view), thirtyPerSecond);
}

TEST_F(GlimmViewTest, StillPicturesReduceMotionAndAnErrorShownLateStopTheClock)
{
    // Moves the clock well away from its start, so that the error has to settle because the view
    // is new and not because the time is near zero.
    m_clock->advance(100);
    const auto failing = shown(in(GlimmState::error));
    EXPECT_TRUE(failing->isSettled());
    EXPECT_FALSE(failing->timeline().isRunning());
    const auto resting = shown(in(GlimmState::resting));
    EXPECT_EQ(schedule(*resting), twelvePerSecond);

    GlimmView::Inputs stillInputs = in(GlimmState::listening);
    stillInputs.still = true;
    const auto still = shown(stillInputs);
    EXPECT_TRUE(still->timeline().schedule().paused);

    // The resting view is already on screen, so the look has to reach it while it runs: it stops
    // at once and picks up its twelve frames again when motion is allowed.
    m_look.setReduceMotionOverride(true);
    EXPECT_TRUE(resting->timeline().schedule().paused);
    EXPECT_FALSE(resting->timeline().isRunning());
    m_look.setReduceMotionOverride(false);
    EXPECT_EQ(schedule(*resting), twelvePerSecond);
    EXPECT_TRUE(resting->timeline().isRunning());
}

TEST_F(GlimmViewTest, AStillPictureIsTheStatesPoseAtRestWithoutTheRecorder)
{
    GlimmView::Inputs inputs = in(GlimmState::listening);
    // Out of range on purpose: the frame below must carry the level as 1.
    inputs.level = 3;
    inputs.leaning = true;
    inputs.waving = true;
    const auto view = shown(inputs);
    m_look.setReduceMotionOverride(true);
    m_clock->advance(12);
    // The twelve seconds on the clock leave no mark. Time and orbit are 0, and the state is its
    // own previous one, so there is nothing to blend. The fixed 10 s since the change lies past
    // the blends, the hop and the burst, and lean and wave stand at their full value.
    EXPECT_EQ(view->frameInputs(now()), (GlimmFrame{.state = GlimmState::listening,
                                                    .previous = GlimmState::listening,
                                                    .time = 0,
                                                    .sinceChange = 10,
                                                    .orbitTime = 0,
                                                    .level = 1,
                                                    .lean = 1,
                                                    .wave = 1,
                                                    .reduceMotion = true}));
    m_look.setReduceMotionOverride(false);
    EXPECT_FALSE(view->frameInputs(now()).reduceMotion);
}

TEST_F(GlimmViewTest, AFixedIntervalKeepsItsStepAndOnlyFasterClocksFollowTheDisplay)
{
    struct Case {
        std::optional<double> interval;
        FrameTimeline::Path path;
    };
    // The three given intervals, 20, 12 and 15 frames a second, keep their own step. With none
    // given, the view chooses 1/30 s and goes with the display.
    for (const Case& c :
         {Case{0.05, FrameTimeline::Path::fixedStep}, Case{1.0 / 12, FrameTimeline::Path::fixedStep},
          Case{1.0 / 15, FrameTimeline::Path::fixedStep},
          Case{std::nullopt, FrameTimeline::Path::displaySynchronised}}) {
        GlimmView::Inputs inputs = in(GlimmState::writing);
        inputs.frameInterval = c.interval;
        const auto view = shown(inputs);
        EXPECT_EQ(view->timeline().path(), c.path) << c.interval.value_or(0);
        EXPECT_DOUBLE_EQ(view->timeline().schedule().interval, c.interval.value_or(1.0 / 30));
    }
}

TEST_F(GlimmViewTest, AGreetingWaveComesUpHoldsAndGoesDownUnlessPlayful)
{
    struct Case {
        double since;
        double blend;
    };
    // The arm rises for 0.4 s, stays up until about 1.233 s and sinks for another 0.4 s, ending at
    // about 1.633 s. The halves of both movements are probed 0.2 s in.
    const Case single[] = {
        {0, 0}, {0.2, 0.5}, {0.4, 1}, {1.2, 1}, {1.2333333333333334 + 0.2, 0.5}, {1.6333333333333334, 0},
        {5, 0}};
    for (const DecorationLevel decoration : DecorationLevels::allCases) {
        SCOPED_TRACE(DecorationLevels::rawValue(decoration).toStdString());
        GlimmView::Inputs inputs = in(GlimmState::idle);
        inputs.decoration = decoration;
        const auto view = shown(inputs);
        inputs.waving = true;
        view->setInputs(inputs);
        // The clock has not moved since the wave was switched on, so this is its exact start. The
        // cases then ask about later instants without advancing the clock.
        const ModelClock::Instant waveStart = m_clock->continuousNow();
        for (const Case& c : single) {
            // The cast cuts the seconds down to the clock's own unit, which is one reason for
            // comparing within a tolerance.
            const auto at = waveStart + std::chrono::duration_cast<ModelClock::Instant>(
                                            std::chrono::duration<double>(c.since));
            // A playful figure comes up in the same way but stays up for as long as the wave is
            // on, so from 0.4 s the answer is 1 even at 5 s.
            const double expected = decoration == DecorationLevel::playful && c.since >= 0.4 ? 1 : c.blend;
            EXPECT_NEAR(view->waveBlend(at), expected, 1e-6) << c.since;
        }
        // Turned off, the arm comes down in 0.4 s.
        m_clock->advance(0.4);
        inputs.waving = false;
        view->setInputs(inputs);
        const ModelClock::Instant off = m_clock->continuousNow();
        EXPECT_NEAR(view->waveBlend(off + std::chrono::milliseconds(200)), 0.5, 1e-6);
        EXPECT_NEAR(view->waveBlend(off + std::chrono::milliseconds(400)), 0, 1e-6);
    }
}

TEST_F(GlimmViewTest, MinimisingTheWindowPausesTheClockAndRestoringResumesAtTheCurrentTime)
{
    const auto view = shown(in(GlimmState::listening));
    EXPECT_TRUE(view->timeline().isRunning());
    view->showMinimized();
    // The window system reports the change in its own time, so the test waits for the view to
    // notice before it looks at the timeline.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->windowVisible(); }, glimmViewPatience));
    EXPECT_TRUE(view->timeline().schedule().paused);
    EXPECT_FALSE(view->timeline().isRunning());

    m_clock->advance(7);
    view->showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->windowVisible(); }, glimmViewPatience));
    EXPECT_TRUE(view->timeline().isRunning());
    // The first frame after restoring carries the present time and not the moment of minimising.
    // The 7 s without frames count toward the time since the change.
    EXPECT_EQ(view->timeline().frameDate(), now());
    EXPECT_GE(view->frameInputs(view->timeline().frameDate()).sinceChange, 7);
}

TEST_F(GlimmViewTest, WhileRecordingTheLevelAndTheOrbitFollowTheRecorderOnTheSameClock)
{
    // The recorder reads the same fake clock and runs no meter loop of its own, so its level moves
    // only with the ticks made below. It is declared before the view, which holds a pointer to it,
    // and so outlives it.
    VoiceRecorder recorder({.clock = [clock = m_clock] { return clock->now(); }, .runsMeterLoop = false});
    GlimmView::Inputs inputs = in(GlimmState::listening);
    inputs.recorder = &recorder;
    inputs.level = 0.9; // ignored while a recorder is given
    const auto view = shown(inputs);

    recorder.startDemo();
    for (int tick = 0; tick < 10; ++tick) {
        m_clock->advance(0.05);
        recorder.meterTick();
    }
    // Half a tick past the last one. Ten ticks of 0.05 s make 0.5 s, and the orbit has to include
    // the extra 0.025 s to move smoothly between ticks.
    m_clock->advance(0.025);
    const GlimmFrame recording = view->frameInputs(now());
    EXPECT_DOUBLE_EQ(recording.level, recorder.levelSnapshot(m_clock->now()).soft);
    EXPECT_NEAR(recording.orbitTime, 0.525, 1e-9);

    // Paused, the orbit stands still however long the pause lasts.
    recorder.pause();
    m_clock->advance(3);
    // Paused, the orbit is back at the 0.5 s of the ten ticks, and neither the extra 0.025 s nor
    // the 3 s of the pause is added.
    EXPECT_NEAR(view->frameInputs(now()).orbitTime, 0.5, 1e-9);
    EXPECT_EQ(view->frameInputs(now()).level, 0);
    recorder.stopDemo();
}

TEST_F(GlimmViewTest, TheMascotLetsClicksThroughAndIsHiddenFromAssistiveTechnology)
{
    const auto view = shown(in(GlimmState::idle));
    EXPECT_TRUE(view->testAttribute(Qt::WA_TransparentForMouseEvents));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view.get());
    ASSERT_NE(accessible, nullptr);
    // The interface still exists for the widget, but its state marks it as invisible, which is
    // what assistive technology goes by.
    EXPECT_TRUE(accessible->state().invisible);
}

TEST_F(GlimmViewTest, FramesOverAStillPageLeaveTheWidgetsBeneathAloneAndLookTheSame)
{
    MascotOverBackdrop bed(in(GlimmState::listening), m_clock);
    // Painted as Qt paints it, everything beneath first.
    const QImage painted = bed.window.grab().toImage();
    ASSERT_TRUE(bed.keepsBackground());
    // One frame over the kept picture has to be through before counting begins, so that paints
    // from showing and grabbing the window are not blamed on the frames.
    ASSERT_TRUE(bed.framesGoOn(1));

    const int backdropPaints = bed.backdrop->paints;
    ASSERT_TRUE(bed.framesGoOn(8));
    // For a translucent widget Qt normally repaints what lies beneath on each update, so eight
    // frames would raise this count. The check also has to come before the next grab, which paints
    // the backdrop itself.
    EXPECT_EQ(bed.backdrop->paints, backdropPaints)
        << "the widget under the mascot repainted with its frames";
    EXPECT_TRUE(bed.view->keepsBackground());
    // The clock stood still: the same frame over the kept picture.
    EXPECT_EQ(bed.window.grab().toImage(), painted);
}

TEST_F(GlimmViewTest, ThePictureBeneathIsDroppedAndKeptAnewWhenWhatLiesThereMayChange)
{
    const QColor first(200, 220, 240);
    const QColor repainted(90, 30, 60);
    const QColor patched(20, 120, 40);
    struct Case {
        const char* change;
        std::function<void(MascotOverBackdrop&)> make;
        QColor corner;
    };
    // Some of these changes alter the picture and some only might. The view has to drop its copy
    // in either case, and the expected corner colour shows whether the new copy is up to date.
    const Case cases[] = {
        {"the widget beneath repaints",
         [&](MascotOverBackdrop& bed) {
             bed.backdrop->colour = repainted;
             bed.backdrop->update();
         },
         repainted},
        {"the pointer enters the widget beneath",
         [](MascotOverBackdrop& bed) {
             // Hovering may change how a widget looks, so the event alone has to be enough. This
             // backdrop ignores it and keeps its first colour.
             QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
             QCoreApplication::sendEvent(bed.backdrop, &enter);
         },
         first},
        {"the view moves", [](MascotOverBackdrop& bed) { bed.view->move(60, 40); }, first},
        {"the view grows", [](MascotOverBackdrop& bed) { bed.view->resize(140, 110); }, first},
        {"a widget shows up beneath",
         [&](MascotOverBackdrop& bed) {
             // A child of the backdrop and not of the window, so the view has to notice changes
             // deeper down too. It covers the view's corner at (40, 30).
             auto* patch = new Backdrop(bed.backdrop);
             patch->colour = patched;
             patch->setGeometry(0, 0, 200, 150);
             patch->show();
         },
         patched},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.change);
        MascotOverBackdrop bed(in(GlimmState::listening), m_clock);
        ASSERT_TRUE(bed.keepsBackground());
        ASSERT_EQ(bed.cornerColour(), first);
        test.make(bed);
        // Waiting for the drop comes first. Asking straight away whether a picture is kept could
        // be answered by the old one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bed.view->keepsBackground(); }, glimmViewPatience));
        ASSERT_TRUE(bed.keepsBackground());
        EXPECT_EQ(bed.cornerColour(), test.corner);
    }
}

} // namespace jg
