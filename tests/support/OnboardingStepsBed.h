/*
 * Presents the onboarding sheet for a test and reads back what it caused. SetUp only prepares the
 * shared hooks and the fixture; the test then calls present(), which builds model and window.
 * sheet(), view(), account() and settle() follow those pointers unchecked, so they may be used
 * only after it. The two counters read the requests the fake service has recorded. TearDown takes
 * down window and model before it resets the hooks.
 */
#pragma once

// The onboarding sheet presented by the main window over the real model and
// the real account controller, which talks to the loopback fake account
// service on the model's fake clock.
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/MainWindow/FeatureSheet.h"
#include "JournalGlimm/MainWindow/FeatureSheets.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Onboarding/OnboardingFlow.h"
#include "JournalGlimm/Onboarding/OnboardingView.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/EnglishInterface.h"
#include "support/FakeAccountService.h"
#include "support/LockScreenBed.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <QTest>

namespace jg::test {

class OnboardingStepsBed : public EnglishInterfaceTest {
protected:
    using Step = OnboardingFlow::Step;

    void SetUp() override
    {
        // Whatever opens the session bus by this address from now on finds no socket, so it cannot
        // reach the desktop's own bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        look.setReduceMotionOverride(true);
        StyleEnvironment::setSystemLook(&look);
        // The status is read at each call, so a test may change the field at any time. The flow is
        // shared and outlives this object, hence the restore in TearDown.
        OnboardingFlow::shared().setMicrophoneStatus([this] { return microphoneStatus; });
        fixture.settings->setOnboardingDone(true);
        // Records the program and its arguments joined by spaces, "open" with {"a", "b"} as "open
        // a b", and reports success so the caller takes it as started.
        fixture.startDetached = [this](const QString& program, const QStringList& arguments) {
            started.append(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
            return true;
        };
    }
    void TearDown() override
    {
        // The window was built on a reference to the model, so it has to go first.
        window.reset();
        model.reset();
        StyleEnvironment::setSystemLook(nullptr);
        OnboardingFlow::shared().restoreMicrophoneFunctions();
    }

    // Builds the model and presents the sheet on the account step.
    void present(Step step = Step::account)
    {
        // A failed ASSERT here returns from present() only, and the test body carries on unless it
        // checks HasFatalFailure().
        model = fixture.make({QStringLiteral("--account-server"), accounts.baseURL().toString()});
        AppLock& lock = model->appLock();
        lock.setAutoPromptEnabled(false);
        lock.setSessionBuses(unansweredSessionBuses(fixture.folder(QStringLiteral("no-bus"))));
        window = std::make_unique<MainWindow>(*model);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        model->setShowingOnboarding(true);
        ASSERT_TRUE(processEventsUntil([&] { return view() != nullptr && view()->isVisible(); }));
        // The step is reached by the model's own moves: none for welcome, one primary press for
        // account, that press and a skipped sign-in for microphone. Another step value stops where
        // account does.
        if (step != Step::welcome) {
            model->onboardingPrimary();
        }
        if (step == Step::microphone) {
            model->onboardingSkipSignIn();
        }
    }

    FeatureSheet* sheet() const { return window->sheets()->sheet(FeatureSheets::Sheet::onboarding); }
    OnboardingView* view() const
    {
        // Null while no sheet is up or it holds another kind of view, which lets present() poll
        // this.
        FeatureSheet* shown = sheet();
        return shown == nullptr ? nullptr : qobject_cast<OnboardingView*>(shown->view());
    }
    AccountController& account() const { return model->account(); }
    int codeRequests() const
    {
        int count = 0;
        for (const LoopbackServer::Request& request : accounts.requests()) {
            count += request.path.contains("/auth/request-code") ? 1 : 0;
        }
        return count;
    }
    int verifications() const
    {
        int count = 0;
        for (const LoopbackServer::Request& request : accounts.requests()) {
            count += request.path.contains("/auth/verify") ? 1 : 0;
        }
        return count;
    }
    bool settle()
    {
        // The condition also holds before any work has begun, so call this after the action that
        // starts it.
        return processEventsUntil([&] { return !account().isWorking(); });
    }

    SystemLook look{{.followsDesktop = false, .setsApplicationPalette = false}};
    MicrophoneAccess::Status microphoneStatus = MicrophoneAccess::Status::notDetermined;
    QStringList started;
    FakeAccountService accounts;
    ModelFixture fixture;
    // Members are destroyed in reverse order, so the window goes before the model, and the model
    // before the fixture and the account service.
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
};

} // namespace jg::test
