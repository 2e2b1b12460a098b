// The operations behind the onboarding sheet, whether onboarding covers the
// style chooser, and when the launch presents the sheet.
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Foundation/AttachedSheet.h"
#include "JournalGlimm/Foundation/NextSignal.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/TimedAction.h"
#include "JournalGlimm/Onboarding/OnboardingFlow.h"
#include "JournalGlimm/Settings/AppSettings.h"


namespace jg {

namespace {

using Step = OnboardingFlow::Step;
using Microphone = OnboardingFlow::Microphone;

} // namespace

// MARK: - Covering the style chooser

bool AppModel::onboardingCoversStylePicker() const
{
    if (m_showingOnboarding) {
        return true;
    }
    // Finished at this launch: not due again, whatever asked for it.
    if (OnboardingFlow::shared().finishedThisLaunch()) {
        return false;
    }
    // Without a library onboarding cannot run, and nothing should wait on it.
    if (!m_store) {
        return false;
    }
    if (m_launchOptions.showOnboarding) {
        return true;
    }
    if (m_settings.onboardingDone()) {
        return false;
    }
    // A run on another library is a tool's or a test's, not a first launch.
    return !m_launchOptions.libraryOverride.has_value();
}

void AppModel::watchOnboardingCover()
{
    m_announcedOnboardingCover = onboardingCoversStylePicker();
    connect(this, &AppModel::showingOnboardingChanged, this, &AppModel::recheckOnboardingCover);
    connect(this, &AppModel::storeChanged, this, &AppModel::recheckOnboardingCover);
    connect(&m_settings, &AppSettings::onboardingDoneChanged, this, &AppModel::recheckOnboardingCover);
    connect(&OnboardingFlow::shared(), &OnboardingFlow::finishedThisLaunchChanged, this,
            &AppModel::recheckOnboardingCover);
}

void AppModel::recheckOnboardingCover()
{
    const bool covers = onboardingCoversStylePicker();
    if (covers != m_announcedOnboardingCover) {
        m_announcedOnboardingCover = covers;
        emit onboardingCoversStylePickerChanged();
    }
}

// MARK: - Presenting at launch

// Onboarding picks the look, may sign in to an account (whose cloud may then
// receive the journal) and finishes over the journal: none of it may happen
// in front of a locked journal. The wait starts once the journal is open, and
// again when it locked during the wait.
QCoro::Task<> AppModel::presentOnboardingWhenUnlocked(double delay)
{
    const QPointer<AppModel> self(this);
    // Held here: a model closed during the wait takes its clock with it,
    // and the sleep must still end on a live clock.
    const std::shared_ptr<ModelClock> clock = m_clock;
    for (;;) {
        while (m_appLock->isLocked()) {
            NextSignal unlocked(m_appLock, &AppLock::isLockedChanged);
            co_await unlocked;
            if (!self) {
                co_return;
            }
        }
        // Named, not a temporary inside the co_await: g++ 12 destroys such
        // a temporary twice.
        auto waited = clock->sleep(delay);
        co_await waited;
        if (!self) {
            co_return;
        }
        if (!m_appLock->isLocked()) {
            break;
        }
    }
    setShowingOnboarding(true);
}

// MARK: - Steps

void AppModel::beginOnboarding()
{
    OnboardingFlow& flow = OnboardingFlow::shared();
    if (flow.begun()) {
        return;
    }
    flow.setBegun(true);
    flow.setStep(Step::welcome);
    flow.setSkippedSignIn(false);
    flow.setJustSignedIn(false);
    flow.setStyleSelection(stylePickerInitialStyle());
    // The whole application previews the selection; nothing is stored yet.
    m_settings.setStyleOverride(flow.styleSelection());
    flow.refreshMicrophone();
    m_account->clearError();
}

void AppModel::onboardingPrimary()
{
    OnboardingFlow& flow = OnboardingFlow::shared();
    switch (flow.step()) {
    case Step::welcome:
        m_settings.adopt(flow.styleSelection());
        setShowingStylePicker(false);
        flow.setStep(Step::account);
        return;
    case Step::account:
        // A press while a code is sent or checked does nothing: both
        // requests return at once while the account is working.
        switch (m_account->state().kind()) {
        case AccountState::Kind::signedOut:
            m_account->requestCode();
            return;
        case AccountState::Kind::codeSent:
            onboardingVerify();
            return;
        case AccountState::Kind::signedIn:
            onboardingGoToMicrophone();
            return;
        }
        return;
    case Step::microphone:
        switch (flow.microphone()) {
        case Microphone::notAsked:
            onboardingAllowMicrophone();
            return;
        case Microphone::asking:
            return;
        case Microphone::allowed:
        case Microphone::denied:
            finishOnboarding();
            return;
        }
        return;
    }
}

QCoro::Task<> AppModel::onboardingVerify()
{
    if (m_account->isWorking()) {
        co_return;
    }
    const QPointer<AppModel> self(this);
    co_await m_account->verify();
    // A wrong code keeps the step; the account shows its own error.
    if (!self || !m_account->isSignedIn()) {
        co_return;
    }
    OnboardingFlow::shared().setJustSignedIn(true);
    scheduleOnboardingAdvance();
}

// The signed-in state stays on screen for the pause, then the flow moves on
// unless the user already did (by hand, back, skip or finish), the model is
// gone or the sheet closed.
void AppModel::scheduleOnboardingAdvance()
{
    OnboardingFlow& flow = OnboardingFlow::shared();
    const QPointer<AppModel> self(this);
    TimedAction::runAfter(&flow, flow.advanceTask(), m_clock, flow.signedInPause(), [self] {
        if (self && OnboardingFlow::shared().step() == Step::account && self->showingOnboarding()) {
            self->onboardingGoToMicrophone();
        }
    });
}

void AppModel::onboardingSkipSignIn()
{
    OnboardingFlow::shared().setSkippedSignIn(true);
    m_account->clearError();
    onboardingGoToMicrophone();
}

void AppModel::onboardingBack()
{
    OnboardingFlow& flow = OnboardingFlow::shared();
    flow.advanceTask().cancel();
    flow.setJustSignedIn(false);
    switch (flow.step()) {
    case Step::welcome:
        return;
    case Step::account:
        m_account->clearError();
        flow.setStep(Step::welcome);
        return;
    case Step::microphone:
        // The account step shows whatever state the account is in now.
        flow.setStep(Step::account);
        return;
    }
}

void AppModel::onboardingGoToMicrophone()
{
    OnboardingFlow& flow = OnboardingFlow::shared();
    flow.advanceTask().cancel();
    flow.setJustSignedIn(false);
    flow.refreshMicrophone();
    flow.setStep(Step::microphone);
}

QCoro::Task<> AppModel::onboardingAllowMicrophone()
{
    OnboardingFlow& flow = OnboardingFlow::shared();
    if (flow.microphone() == Microphone::asking) {
        co_return;
    }
    flow.setMicrophone(Microphone::asking);
    // A copy: the flow's function may be replaced while the request is out.
    const OnboardingFlow::MicrophoneRequest request = flow.requestMicrophone();
    const bool granted = co_await request();
    OnboardingFlow::shared().setMicrophone(granted ? Microphone::allowed : Microphone::denied);
}

void AppModel::finishOnboarding()
{
    OnboardingFlow& flow = OnboardingFlow::shared();
    flow.advanceTask().cancel();
    // Someone who never confirmed a look keeps the one previewed last.
    if (!m_settings.styleChosen()) {
        m_settings.adopt(flow.styleSelection());
        setShowingStylePicker(false);
    }
    m_settings.setOnboardingDone(true);
    flow.setFinishedThisLaunch(true);
    flow.setBegun(false);
    flow.setJustSignedIn(false);
    setShowingOnboarding(false);
    setSelectedID(std::nullopt);
    setShowingCalendar(false);
}

void AppModel::refreshMicrophone()
{
    OnboardingFlow::shared().refreshMicrophone();
}

int AppModel::visibleSheetCount() const
{
    return int(AttachedSheet::all(m_mainWindow).size());
}

} // namespace jg
