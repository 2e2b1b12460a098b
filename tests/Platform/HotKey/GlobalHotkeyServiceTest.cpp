// The global hot key over a fake desktop that the test presses keys at.
#include "Platform/HotKey/GlobalHotkeyService.h"

#include "support/FakeSystemInputs.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

namespace jg {

namespace {

using test::FakeHotkeyBackend;
using test::processEventsUntil;

// The whole set has to match: a press with one modifier more or fewer belongs to someone else.
constexpr Qt::KeyboardModifiers controlAlt{Qt::ControlModifier | Qt::AltModifier};

} // namespace

TEST(GlobalHotkeyServiceTest, ConfiguringTwiceHoldsOneGrabAndAPressRunsTheSecondActionAfterTheHandler)
{
    auto desktop = std::make_shared<FakeHotkeyBackend>();
    GlobalHotkeyService service(desktop);
    EXPECT_FALSE(service.isRegistered());
    QStringList ran;
    service.configure(true, [&] { ran.append(QStringLiteral("first")); });
    service.configure(true, [&] { ran.append(QStringLiteral("second")); });
    EXPECT_TRUE(service.isRegistered());
    // Two configure calls must leave a single grab, or disabling the service later could leave one
    // behind.
    EXPECT_EQ(desktop->held, 1);
    EXPECT_EQ(desktop->grabbedKey, int(Qt::Key_J));
    EXPECT_EQ(desktop->grabbedModifiers, controlAlt);

    // The result tells the desktop whether the service took the press.
    ASSERT_TRUE(desktop->press(Qt::Key_J, controlAlt));
    EXPECT_TRUE(ran.isEmpty()) << "the action runs after the desktop's callback has returned";
    // The action waits in the event loop, so it runs only once events are processed here. The list
    // then holds "second" alone, which shows that the first action was replaced.
    ASSERT_TRUE(processEventsUntil([&] { return !ran.isEmpty(); }));
    EXPECT_EQ(ran, QStringList{QStringLiteral("second")});
}

TEST(GlobalHotkeyServiceTest, APressThatIsNotOursIsPassedOnAndRunsNothing)
{
    auto desktop = std::make_shared<FakeHotkeyBackend>();
    GlobalHotkeyService service(desktop);
    int runs = 0;
    service.configure(true, [&] { ++runs; });
    // One row each for another key, a modifier too few, a modifier too many, and Meta in the place
    // of Alt.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
    } foreign[] = {
        {Qt::Key_K, controlAlt},
        {Qt::Key_J, Qt::ControlModifier},
        {Qt::Key_J, controlAlt | Qt::ShiftModifier},
        {Qt::Key_J, Qt::ControlModifier | Qt::MetaModifier},
    };
    for (const auto& press : foreign) {
        EXPECT_FALSE(desktop->press(press.key, press.modifiers)) << press.key << " " << press.modifiers;
    }
    // A press of ours queued behind them shows that none of them queued anything.
    ASSERT_TRUE(desktop->press(Qt::Key_J, controlAlt));
    ASSERT_TRUE(processEventsUntil([&] { return runs > 0; }));
    // One more turn of the loop gives a wrongly queued action the chance to run before the count
    // is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

TEST(GlobalHotkeyServiceTest, DisablingReleasesTheGrabAndANeverRegisteredServiceTouchesNothing)
{
    auto untouched = std::make_shared<FakeHotkeyBackend>();
    GlobalHotkeyService idle(untouched);
    idle.configure(false, [] {});
    // Switching off a service that holds nothing must not even try a grab, so the backend sees no
    // call.
    EXPECT_EQ(untouched->grabCalls, 0);
    EXPECT_FALSE(idle.isRegistered());

    auto desktop = std::make_shared<FakeHotkeyBackend>();
    GlobalHotkeyService service(desktop);
    service.configure(true, [] {});
    service.configure(false, [] {});
    EXPECT_FALSE(service.isRegistered());
    EXPECT_EQ(desktop->held, 0);
    // After the release the same press is no longer taken, so no handler is left behind on the
    // desktop.
    EXPECT_FALSE(desktop->press(Qt::Key_J, controlAlt));
}

TEST(GlobalHotkeyServiceTest, ARefusedGrabLeavesTheServiceUnregistered)
{
    auto desktop = std::make_shared<FakeHotkeyBackend>();
    // Set before configure, so the very first grab is turned down; the service must then report
    // itself unregistered although it was asked to be on.
    desktop->refuses = true;
    GlobalHotkeyService service(desktop);
    service.configure(true, [] {});
    EXPECT_FALSE(service.isRegistered());
    EXPECT_EQ(desktop->held, 0);
}

TEST(GlobalHotkeyServiceTest, OffX11TheKeyIsNotRegisteredAndOneLineSaysSo)
{
    // Tests run on the offscreen platform, which offers no system-wide grab.
    test::LogRecorder logs;
    // Built without a backend, so the service has to settle on its own what the platform offers.
    GlobalHotkeyService service;
    service.configure(true, [] {});
    service.configure(true, [] {});
    EXPECT_FALSE(service.isRegistered());
    // configure ran twice with the same outcome, but the reason is logged once.
    EXPECT_EQ(logs.linesStartingWith(QStringLiteral("hotkey: not on X11 (platform offscreen)")).size(), 1);
}

} // namespace jg
