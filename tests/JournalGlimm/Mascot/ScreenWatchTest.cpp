/*
 * Puts two GlimmView timelines in one window through several ways of going unseen, and checks that
 * both stop and then deliver frames again. Minimising and hiding act on the window itself, while
 * the lock and the blanked screen are played by fake services on a private session bus that
 * ScreenWatch is told to watch first. The cases run in turn on the same window, so each has to
 * undo its own hiding before the next begins. ScreenWatch and StyleEnvironment are shared by the
 * whole process, which is why the fixture sets and resets them around the test.
 */
#include "JournalGlimm/Mascot/ScreenWatch.h"

#include "JournalGlimm/Mascot/FrameTimeline.h"
#include "JournalGlimm/Mascot/GlimmView.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/FakeBusService.h"
#include "support/FakeClock.h"
#include "support/FakeLogind.h"

#include <functional>
#include <gtest/gtest.h>
#include <QTest>

namespace jg {

namespace {

constexpr int screenWatchPatience = 10000; // ms, for a loaded machine

class ScreenWatchTest : public ::testing::Test {
protected:
    void SetUp() override { StyleEnvironment::setSystemLook(&m_look); }
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT and when no bus was there to watch. The fakes
        // are locals of the test body, so they are already gone by now.
        ScreenWatch::instance().stopWatching();
        // The environment was given a pointer to a member of this fixture, so it is cleared before
        // that member is destroyed.
        StyleEnvironment::setSystemLook(nullptr);
    }

    SystemLook m_look{{.followsDesktop = false, .setsApplicationPalette = false}};
};

} // namespace

// Both kinds of frame clock in one window: the mascot's display-paced 30
// frames a second and a fixed step. Each way the window or the screen stops
// being seen stops both, and both run again once it is seen again.
TEST_F(ScreenWatchTest, TimelinesStopWhileTheWindowOrTheScreenCannotBeSeenAndRunAgainAfter)
{
    // Empty when a private bus is there; otherwise it holds the reason, which is printed for each
    // skipped case.
    const std::optional<QString> noBus = test::privateSessionBusUnavailable();
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    std::unique_ptr<test::FakeLogind> logind;
    std::unique_ptr<test::FakeBusService> screenSaver;
    if (!noBus) {
        logind = std::make_unique<test::FakeLogind>(address);
        ASSERT_EQ(logind->setUpError(), QString());
        screenSaver =
            std::make_unique<test::FakeBusService>(address, "org.freedesktop.ScreenSaver",
                                                   "/org/freedesktop/ScreenSaver", new test::SilentBusObject);
        ASSERT_EQ(screenSaver->setUpError(), QString());
        // Both addresses are the same private bus, as both fakes are set up on it.
        ScreenWatch::instance().watch({address, address});
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return ScreenWatch::instance().sessionSignals()->knowsOwnSession(); }, screenWatchPatience));
    }

    const auto clock = std::make_shared<test::FakeClock>();
    QWidget window;
    window.resize(300, 120);
    // The window owns both views as their parent, so they are not deleted here.
    auto* displayPaced = new GlimmView({}, clock, &window);
    GlimmView::Inputs fixed;
    // Giving an interval selects the fixed-step path; the default inputs of the other view select
    // the display-paced one. The two path() checks below confirm this before anything relies on
    // it.
    fixed.frameInterval = 0.25;
    auto* fixedStep = new GlimmView(fixed, clock, &window);
    displayPaced->setGeometry(0, 0, 150, 120);
    fixedStep->setGeometry(150, 0, 150, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, screenWatchPatience));
    ASSERT_EQ(displayPaced->timeline().path(), FrameTimeline::Path::displaySynchronised);
    ASSERT_EQ(fixedStep->timeline().path(), FrameTimeline::Path::fixedStep);
    const auto running = [&] {
        return displayPaced->timeline().isRunning() && fixedStep->timeline().isRunning();
    };
    // Not the negation of running: with one timeline going and the other not, both lambdas return
    // false, so neither wait ends early.
    const auto stopped = [&] {
        return !displayPaced->timeline().isRunning() && !fixedStep->timeline().isRunning();
    };
    ASSERT_TRUE(QTest::qWaitFor(running, screenWatchPatience));

    struct Case {
        const char* name;
        // Marks the cases whose lambdas use logind or screenSaver. Both pointers stay null without
        // a bus, so these cases must be skipped then.
        bool needsBus;
        std::function<void()> hide;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"minimised", false, [&] { window.showMinimized(); },
         [&] {
             window.showNormal();
         }},
        {"hidden", false, [&] { window.hide(); },
         [&] {
             window.show();
         }},
        {"screen locked", true, [&] { logind->sendSessionLockedHint(true); },
         [&] {
             logind->sendSessionLockedHint(false);
         }},
        {"screen blanked", true,
         [&] { screenSaver->sendSignal("org.freedesktop.ScreenSaver", "ActiveChanged", {true}); },
         [&] {
             screenSaver->sendSignal("org.freedesktop.ScreenSaver", "ActiveChanged", {false});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsBus && noBus) {
            std::printf("skipped \"%s\": %s\n", c.name, qPrintable(*noBus));
            continue;
        }
        c.hide();
        ASSERT_TRUE(QTest::qWaitFor(stopped, screenWatchPatience));
        // Stopped means no frame comes any more, not merely a slower pace.
        const quint64 frames = displayPaced->timeline().frameCount() + fixedStep->timeline().frameCount();
        // Gives a frame that is already queued the chance to arrive and be counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(displayPaced->timeline().frameCount() + fixedStep->timeline().frameCount(), frames);

        c.show();
        ASSERT_TRUE(QTest::qWaitFor(running, screenWatchPatience));
        // isRunning() alone would not show that frames come. The count is the sum of both views,
        // so one new frame from either is enough.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return displayPaced->timeline().frameCount() + fixedStep->timeline().frameCount() > frames;
            },
            screenWatchPatience));
    }
}

} // namespace jg
