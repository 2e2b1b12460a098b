// Onboarding as the launched main window shows it: the style chooser waits
// until onboarding is over and counts itself once, and the onboarding sheet
// hides under the lock and comes back after the unlock.
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/MainWindow/FeatureSheet.h"
#include "JournalGlimm/MainWindow/FeatureSheets.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/MainWindow/StyleChooserSheet.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Onboarding/OnboardingFlow.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/EnglishInterface.h"
#include "support/LockScreenBed.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <QPointer>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;
using Sheet = FeatureSheets::Sheet;
using Step = OnboardingFlow::Step;

OnboardingFlow& windowFlow()
{
    return OnboardingFlow::shared();
}

class OnboardingWindowTest : public test::EnglishInterfaceTest {
protected:
    // The bus address points to a socket that does not exist, so the launch does not depend on the
    // desktop's services. The look is installed before a window is made, with motion reduced so
    // that step changes need no waiting.
    void SetUp() override
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        look.setReduceMotionOverride(true);
        StyleEnvironment::setSystemLook(&look);
        windowFlow().setMicrophoneStatus([] { return MicrophoneAccess::Status::authorized; });
    }
    // The window was made from a reference to the model, so it goes first. The style environment
    // holds a plain pointer to the look, a member of this fixture, and has to let go of it before
    // the fixture is destroyed.
    void TearDown() override
    {
        window.reset();
        model.reset();
        StyleEnvironment::setSystemLook(nullptr);
        windowFlow().restoreMicrophoneFunctions();
    }

    // The launched window; the launch work has presented onboarding.
    MainWindow& launch(const QStringList& arguments)
    {
        model = fixture.make(arguments);
        AppLock& lock = model->appLock();
        // The lock is set up before the window exists. Without the automatic prompt it stays
        // locked until a test calls unlock(), and the authenticator then agrees without asking
        // anyone.
        lock.setAutoPromptEnabled(false);
        lock.setIsAppActive([] { return true; });
        lock.setAuthenticator([](const QString&) -> QCoro::Task<AuthResult> { co_return true; });
        lock.setSessionBuses(test::unansweredSessionBuses(fixture.folder("no-bus")));
        window = std::make_unique<MainWindow>(*model);
        window->show();
        // EXPECT is used here because the ASSERT macros return without a value, which a function
        // returning a reference does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(processEventsUntil([&] {
            // The fixture's clock moves only when told to, so each poll advances it by 0.1 s while
            // the event loop runs. Waiting on real time alone would not move work that is timed by
            // that clock.
            fixture.clock->advance(0.1);
            return model->showingOnboarding();
        }));
        return *window;
    }

    // Null once the sheet is gone. The tests wait on that, so it is looked up anew at each call.
    FeatureSheet* onboardingSheet() const { return window->sheets()->sheet(Sheet::onboarding); }

    SystemLook look{{.followsDesktop = false, .setsApplicationPalette = false}};
    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(OnboardingWindowTest, AskedForWithAStoredLookTheChooserComesOnceOnboardingIsFinished)
{
    fixture.settings->adopt(AppStyle::midnight);
    fixture.settings->setOnboardingDone(true);
    // The flow outlives a single test and its count may already be above zero, so the tests
    // compare with the value from before the launch.
    const int before = windowFlow().stylePickerAppearances();
    launch({"--show-style-picker", "--show-onboarding"});
    ASSERT_NE(onboardingSheet(), nullptr);
    EXPECT_EQ(window->styleChooser(), nullptr);
    EXPECT_EQ(model->visibleSheetCount(), 1);

    model->beginOnboarding();
    // The selection begins with the stored look, so the user sees the present style selected when
    // onboarding is shown again.
    EXPECT_EQ(windowFlow().styleSelection(), AppStyle::midnight);
    model->onboardingSkipSignIn();
    model->finishOnboarding();
    ASSERT_TRUE(processEventsUntil([&] { return window->styleChooser() != nullptr; }));
    EXPECT_EQ(windowFlow().stylePickerAppearances(), before + 1);
    EXPECT_TRUE(processEventsUntil([&] { return onboardingSheet() == nullptr; }));
    // Onboarding's sheet has left the count and the chooser has entered it once. A 2 would mean
    // that the old sheet was still counted.
    EXPECT_EQ(model->visibleSheetCount(), 1) << "the chooser alone";
}

TEST_F(OnboardingWindowTest, AtAFirstLaunchTheLookIsChosenInOnboardingAndTheChooserNeverComes)
{
    const int before = windowFlow().stylePickerAppearances();
    launch({});
    // The model already asks for the chooser while the window shows none: the request waits behind
    // onboarding, and finishing onboarding with a chosen look has to drop it.
    ASSERT_TRUE(model->showingStylePicker());
    EXPECT_EQ(window->styleChooser(), nullptr);

    model->beginOnboarding();
    windowFlow().setStyleSelection(AppStyle::paper);
    // Continue goes from welcome to account and stores the look, the skip goes on to the
    // microphone step, and the second Continue finishes, as the status from SetUp is authorized.
    model->onboardingPrimary();
    model->onboardingSkipSignIn();
    model->onboardingPrimary();
    EXPECT_FALSE(model->showingOnboarding());
    EXPECT_TRUE(processEventsUntil([&] { return onboardingSheet() == nullptr; }));
    // One more pass of the event loop gives a chooser that was queued by the closing sheet its
    // chance to appear before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->styleChooser(), nullptr);
    EXPECT_EQ(windowFlow().stylePickerAppearances(), before);
    EXPECT_EQ(fixture.settings->style(), AppStyle::paper);
}

TEST_F(OnboardingWindowTest, TheSheetHidesUnderTheLockAndComesBackAtTheStepItShowed)
{
    fixture.settings->setOnboardingDone(true);
    launch({"--show-onboarding"});
    // The guarded pointer turns null if the sheet is deleted. That it still holds after the unlock
    // shows that the lock hid this very sheet and did not make another.
    const QPointer<FeatureSheet> sheet = onboardingSheet();
    ASSERT_NE(sheet, nullptr);
    model->beginOnboarding();
    // Moves off the welcome step, so that the step checked at the end cannot be one that a
    // restarted flow would show.
    model->onboardingPrimary();

    AppLock& lock = model->appLock();
    lock.lock(AppLock::Trigger::manual);
    ASSERT_TRUE(lock.isLocked());
    EXPECT_FALSE(sheet->isVisible());
    // Hidden by the lock is not the same as finished: no sheet counts as visible, yet the model
    // still shows onboarding, and that is what brings the sheet back.
    EXPECT_EQ(model->visibleSheetCount(), 0);
    EXPECT_TRUE(model->showingOnboarding());

    lock.unlock();
    ASSERT_TRUE(processEventsUntil([&] { return !lock.isLocked(); }));
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(processEventsUntil([&] { return sheet->isVisible(); }));
    EXPECT_EQ(windowFlow().step(), Step::account);
}

} // namespace jg
