/*
 * Checks the lock as a part of the whole model: the menu command, a launch argument, a wake of the
 * machine and the app's coming and going. Each test builds its model through make(), which swaps
 * the login for a counter before the model starts. Delays run on the fixture's clock, so a test
 * moves time forward itself and then lets events run. A trigger is judged by isLocked() and
 * lastTrigger(), a prompt by the number of attempts.
 */
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/PowerMonitor.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Shell/AppCommands.h"
#include "support/EnglishInterface.h"
#include "support/LockScreenBed.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <QAction>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>

namespace jg {
namespace {

using Trigger = AppLock::Trigger;

// The lock as the model makes, starts and drives it.
class AppLockModelTest : public test::EnglishInterfaceTest {
protected:
    // Returns a started model with locking switched on. The callbacks are put in place before
    // start(), so that no attempt can reach the real login.
    AppModel& make(const QStringList& arguments = {})
    {
        model = fixture.make(arguments);
        EXPECT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
        AppLock& lock = model->appLock();
        // The tests say when the app is in front, and count attempts
        // instead of asking anyone.
        lock.setIsAppActive([this] { return active; });
        lock.setAuthenticator([this](const QString&) -> QCoro::Task<AuthResult> {
            ++attempts;
            co_return AuthError::withCode(AuthError::userCancel);
        });
        lock.setSessionBuses(test::unansweredSessionBuses(fixture.folder("no-bus")));
        fixture.settings->setLockEnabled(true);
        model->start();
        return *model;
    }

    // Emits the application's signal directly, so the tests need no real window activation; what
    // the lock hears when it asks is set apart from this, through active.
    void comeToTheFront() { emit qGuiApp->applicationStateChanged(Qt::ApplicationActive); }

    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    bool active = true;
    int attempts = 0;
};

TEST_F(AppLockModelTest, TheMenuCommandLocksManually)
{
    AppModel& model = make();
    QMainWindow window;
    AppCommands commands(model, *window.menuBar(), {});
    QAction* item = commands.action(AppCommands::Item::lockJournal);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_TRUE(model.appLock().isLocked());
    EXPECT_EQ(model.appLock().lastTrigger(), Trigger::manual);
}

TEST_F(AppLockModelTest, LockNowLocksManuallyASecondIntoTheLaunchAndNeverPromptsByItself)
{
    AppModel& model = make({"--lock-now"});
    AppLock& lock = model.appLock();
    EXPECT_FALSE(lock.autoPromptEnabled());
    EXPECT_FALSE(lock.isLocked());
    ASSERT_TRUE(test::processEventsUntil([&] {
        // The condition moves the clock by 0.1 at each pass, so the delayed lock comes due after
        // some passes without any real waiting.
        fixture.clock->advance(0.1);
        return lock.isLocked();
    }));
    EXPECT_EQ(lock.lastTrigger(), Trigger::manual);
    comeToTheFront();
    // Well past the 0.3 seconds after which a prompt would come on its own, as a later test
    // measures.
    fixture.clock->advance(5);
    test::processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(attempts, 0);
}

TEST_F(AppLockModelTest, AWakeLocksWhenLockOnSleepIsOn)
{
    AppModel& model = make();
    // The same wake is sent with the setting off and then on, so the setting alone makes the
    // difference, and it takes effect without a restart.
    fixture.settings->setLockOnSleep(false);
    PowerMonitor::shared().handleDidWake(QStringLiteral("test"));
    EXPECT_FALSE(model.appLock().isLocked());
    fixture.settings->setLockOnSleep(true);
    PowerMonitor::shared().handleDidWake(QStringLiteral("test"));
    EXPECT_TRUE(model.appLock().isLocked());
    EXPECT_EQ(model.appLock().lastTrigger(), Trigger::wake);
}

TEST_F(AppLockModelTest, ComingToTheFrontWhileLockedPromptsAfterAMoment)
{
    AppModel& model = make();
    model.appLock().lock(Trigger::manual);
    comeToTheFront();
    // The prompt is due at 0.3 seconds: nothing yet at 0.29, and the next 0.01 brings it.
    fixture.clock->advance(0.29);
    EXPECT_EQ(attempts, 0);
    fixture.clock->advance(0.01);
    ASSERT_TRUE(test::processEventsUntil([&] { return attempts == 1; }));
}

TEST_F(AppLockModelTest, LeavingTheAppLocksAtOnceWithImmediately)
{
    AppModel& model = make();
    fixture.settings->setLockAfterMinutes(0);
    comeToTheFront();
    // Changed before the signal, so that the callback and the signal agree that the app has left.
    active = false;
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(model.appLock().isLocked());
    EXPECT_EQ(model.appLock().lastTrigger(), Trigger::deactivated);
}

TEST_F(AppLockModelTest, AnIsolatedLockIgnoresWakeAndActivation)
{
    AppModel& model = make();
    AppLock& lock = model.appLock();
    lock.setIsolatedForSelfTest(true);
    PowerMonitor::shared().handleDidWake(QStringLiteral("test"));
    EXPECT_FALSE(lock.isLocked());
    // Gives the return to the front something to prompt for; without a lock, zero attempts would
    // prove nothing.
    lock.lock(Trigger::manual);
    comeToTheFront();
    fixture.clock->advance(5);
    test::processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(attempts, 0);
}

} // namespace
} // namespace jg
