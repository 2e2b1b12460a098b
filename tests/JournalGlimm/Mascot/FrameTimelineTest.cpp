#include "JournalGlimm/Mascot/FrameTimeline.h"

#include "support/FakeClock.h"

#include <gtest/gtest.h>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace jg {

namespace {

constexpr int frameTimelinePatience = 10000; // ms, for a loaded machine

struct ShownHost {
    QWidget window;
    test::FakeClock* clock;
    FrameTimeline* timeline;

    ShownHost()
    {
        auto shared = std::make_shared<test::FakeClock>();
        clock = shared.get();
        timeline = new FrameTimeline(&window, shared);
        window.resize(40, 40);
        window.show();
    }
};

// Counts the update requests a window receives, before anyone takes them.
class UpdateRequestCounter : public QObject {
public:
    int requests = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest) {
            ++requests;
        }
        return false;
    }
};

// Makes timelines take the window's update requests as the display's, as
// they do where the platform ties those to the screen's refresh.
struct DisplayPacedUpdates {
    explicit DisplayPacedUpdates(bool follow) { FrameTimeline::setUpdateRequestsFollowDisplay(follow); }
    ~DisplayPacedUpdates() { FrameTimeline::setUpdateRequestsFollowDisplay(std::nullopt); }
};

// A widget that counts its paints.
class PaintCounter : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

TEST(FrameScheduleTest, StepsAreTheIntervalExceptPausedOrRaisedToOneSecondInLowFrequencyMode)
{
    struct Case {
        FrameSchedule schedule;
        TimelineMode mode;
        std::optional<double> step;
    };
    const Case cases[] = {
        {{0.05, false}, TimelineMode::normal, 0.05},
        {{1.0 / 12, false}, TimelineMode::normal, 1.0 / 12},
        {{0.05, false}, TimelineMode::lowFrequency, 1},
        {{1, false}, TimelineMode::lowFrequency, 1},
        {{2, false}, TimelineMode::lowFrequency, 2},
        {{1.0 / 30, true}, TimelineMode::normal, std::nullopt},
        {{2, true}, TimelineMode::lowFrequency, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.schedule.step(c.mode), c.step) << c.schedule.interval << " " << c.schedule.paused;
    }
    EXPECT_FALSE(FrameTimeline::followsLowFrequencyMode);
}

TEST(FrameTimelineTest, IntervalsBelowAFiftiethFollowTheDisplayAndLongerOnesAFixedStep)
{
    ShownHost host;
    host.timeline->setSchedule(0.05, false);
    EXPECT_EQ(host.timeline->path(), FrameTimeline::Path::fixedStep);
    EXPECT_TRUE(host.timeline->isRunning());
    const quint64 fixedStart = host.timeline->frameCount();
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.timeline->frameCount() >= fixedStart + 3; },
                                frameTimelinePatience));

    host.timeline->setSchedule(1.0 / 30, false);
    EXPECT_EQ(host.timeline->path(), FrameTimeline::Path::displaySynchronised);
    EXPECT_TRUE(host.timeline->isRunning());
    const quint64 displayStart = host.timeline->frameCount();
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.timeline->frameCount() >= displayStart + 3; },
                                frameTimelinePatience));
}

TEST(FrameTimelineTest, APausedTimelineDrawsOneFrameAtItsStartUntilTheScheduleChanges)
{
    ShownHost host;
    host.timeline->setSchedule(1.0 / 30, false);
    host.clock->advance(5);
    const quint64 before = host.timeline->frameCount();
    host.timeline->setSchedule(1.0 / 30, true);
    EXPECT_EQ(host.timeline->frameCount(), before + 1);
    EXPECT_FALSE(host.timeline->isRunning());
    EXPECT_EQ(host.timeline->frameDate(), FrameDate::now(*host.clock));

    // The same schedule again is no new schedule.
    host.timeline->setSchedule(1.0 / 30, true);
    EXPECT_EQ(host.timeline->frameCount(), before + 1);
    // A new interval while paused: one more frame, at the new date.
    host.clock->advance(2);
    host.timeline->setSchedule(0.05, true);
    EXPECT_EQ(host.timeline->frameCount(), before + 2);
    EXPECT_EQ(host.timeline->frameDate(), FrameDate::now(*host.clock));
    EXPECT_FALSE(host.timeline->isRunning());

    // Unpaused, the frames carry the current date: the picture continues.
    host.clock->advance(3);
    host.timeline->setSchedule(0.05, false);
    EXPECT_EQ(host.timeline->frameDate(), FrameDate::now(*host.clock));
    EXPECT_TRUE(host.timeline->isRunning());
}

TEST(FrameTimelineTest, DisplayFramesRepaintTheirHostsAloneAndEveryTimelineInAWindowKeepsItsPace)
{
    const DisplayPacedUpdates paced(true);
    QWidget window;
    window.resize(300, 100);
    auto clock = std::make_shared<test::FakeClock>();
    auto* first = new PaintCounter(&window);
    auto* second = new PaintCounter(&window);
    auto* bystander = new PaintCounter(&window);
    first->setGeometry(0, 0, 100, 100);
    second->setGeometry(100, 0, 100, 100);
    bystander->setGeometry(200, 0, 100, 100);
    auto* firstTimeline = new FrameTimeline(first, clock);
    auto* secondTimeline = new FrameTimeline(second, clock);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bystander->paints > 0; }, frameTimelinePatience));

    firstTimeline->setSchedule(1.0 / 30, false);
    secondTimeline->setSchedule(1.0 / 30, false);
    const int bystanderPaints = bystander->paints;
    const int firstPaints = first->paints;
    const int secondPaints = second->paints;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return first->paints >= firstPaints + 6 && second->paints >= secondPaints + 6; },
        frameTimelinePatience));
    // A repaint of the whole window at every frame would have painted it six
    // times too; one repaint of its own (the window becoming active, say) is
    // not the frames'.
    EXPECT_LE(bystander->paints, bystanderPaints + 1);

    // One timeline gone, the other goes on.
    delete firstTimeline;
    const quint64 frames = secondTimeline->frameCount();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return secondTimeline->frameCount() >= frames + 3; }, frameTimelinePatience));
}

TEST(FrameTimelineTest, ADisplayFrameCostsTheWindowOneUpdateRequest)
{
    const DisplayPacedUpdates paced(true);
    ShownHost host;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
    host.timeline->setSchedule(1.0 / 30, false);
    // Installed after the window's pacer, so it sees every request first.
    UpdateRequestCounter counter;
    host.window.windowHandle()->installEventFilter(&counter);
    const quint64 start = host.timeline->frameCount();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return host.timeline->frameCount() >= start + 20; }, frameTimelinePatience));
    // Asked as long before the frame is due as the window takes to answer: an
    // answer that comes before the frame is due asks a second time, which
    // every frame did when requests were made a fixed time ahead.
    EXPECT_LE(counter.requests, int(host.timeline->frameCount() - start) + 4);
}

TEST(FrameTimelineTest, WhereUpdateRequestsDoNotFollowTheDisplayFastFramesTickATimerAndAskTheWindowForNone)
{
    const DisplayPacedUpdates paced(false);
    ShownHost host;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
    UpdateRequestCounter counter;
    host.window.windowHandle()->installEventFilter(&counter);
    host.timeline->setSchedule(1.0 / 30, false);
    EXPECT_EQ(host.timeline->path(), FrameTimeline::Path::displaySynchronised);
    const quint64 start = host.timeline->frameCount();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return host.timeline->frameCount() >= start + 10; }, frameTimelinePatience));
    EXPECT_TRUE(host.timeline->isRunning());
    // The host's repaints are its own; none waits for the window.
    EXPECT_LE(counter.requests, 1);
}

} // namespace jg
