/*
 * Holds the onboarding state and tells observers when it changes. The setters and counters go
 * through assign, which drops an equal value and otherwise stores the new one before it emits, so
 * a slot reads the new value. The microphone state can also be brought in line with the status
 * reader: refreshMicrophone calls the reader, afterRefresh turns its answer into a state, and
 * setMicrophone publishes it.
 */
#include "JournalGlimm/Onboarding/OnboardingFlow.h"

#include "JournalGlimm/Model/AppModel.h"

#include <algorithm>

namespace jg {

namespace {

// This system asks no one: the microphone may be used when there is an
// input device, and the answer is the same as the status.
QCoro::Task<bool> requestFromSystem()
{
    co_return AppModel::microphoneAccess();
}

// Gives only authorized or denied, so with this reader a refresh ends in allowed or denied. Asking
// outlasts a refresh only when an injected reader answers notDetermined.
MicrophoneAccess::Status statusFromSystem()
{
    return AppModel::microphoneAccess() ? MicrophoneAccess::Status::authorized
                                        : MicrophoneAccess::Status::denied;
}

} // namespace

OnboardingFlow::OnboardingFlow()
{
    // Both functions start out empty, and calling an empty std::function throws, so they are
    // filled before anyone can reach the flow.
    restoreMicrophoneFunctions();
}

// Kept for the life of the process and never destroyed, so no pending
// advance or injected function outlives what it refers to at exit.
OnboardingFlow& OnboardingFlow::shared()
{
    static OnboardingFlow* const flow = new OnboardingFlow;
    return *flow;
}

void OnboardingFlow::setStep(Step value)
{
    assign(m_step, value, &OnboardingFlow::stepChanged);
}

void OnboardingFlow::setStyleSelection(AppStyle value)
{
    assign(m_styleSelection, value, &OnboardingFlow::styleSelectionChanged);
}

void OnboardingFlow::setMicrophone(Microphone value)
{
    assign(m_microphone, value, &OnboardingFlow::microphoneChanged);
}

void OnboardingFlow::setSkippedSignIn(bool value)
{
    assign(m_skippedSignIn, value, &OnboardingFlow::skippedSignInChanged);
}

void OnboardingFlow::setJustSignedIn(bool value)
{
    assign(m_justSignedIn, value, &OnboardingFlow::justSignedInChanged);
}

void OnboardingFlow::setBegun(bool value)
{
    assign(m_begun, value, &OnboardingFlow::begunChanged);
}

void OnboardingFlow::setFinishedThisLaunch(bool value)
{
    assign(m_finishedThisLaunch, value, &OnboardingFlow::finishedThisLaunchChanged);
}

void OnboardingFlow::countSheetShown()
{
    assign(m_visibleSheets, m_visibleSheets + 1, &OnboardingFlow::visibleSheetsChanged);
}

void OnboardingFlow::countSheetHidden()
{
    // With the count at 0, max(0, -1) gives 0 again, which assign sees as no change.
    assign(m_visibleSheets, std::max(0, m_visibleSheets - 1), &OnboardingFlow::visibleSheetsChanged);
}

void OnboardingFlow::countStylePickerAppearance()
{
    assign(m_stylePickerAppearances, m_stylePickerAppearances + 1,
           &OnboardingFlow::stylePickerAppearancesChanged);
}

void OnboardingFlow::resetStylePickerAppearances()
{
    assign(m_stylePickerAppearances, 0, &OnboardingFlow::stylePickerAppearancesChanged);
}

void OnboardingFlow::restoreMicrophoneFunctions()
{
    // Only the two functions are put back; a changed signed-in pause stays as it was set.
    m_requestMicrophone = requestFromSystem;
    m_microphoneStatus = statusFromSystem;
}

void OnboardingFlow::refreshMicrophone()
{
    setMicrophone(afterRefresh(m_microphone, m_microphoneStatus()));
}

OnboardingFlow::Microphone OnboardingFlow::afterRefresh(Microphone current, MicrophoneAccess::Status status)
{
    switch (status) {
    case MicrophoneAccess::Status::authorized:
        return Microphone::allowed;
    case MicrophoneAccess::Status::restricted:
    case MicrophoneAccess::Status::denied:
        return Microphone::denied;
    case MicrophoneAccess::Status::notDetermined:
        break;
    }
    // Reached only for notDetermined: asking is kept, while an earlier allowed or denied falls
    // back to notAsked.
    return current == Microphone::asking ? Microphone::asking : Microphone::notAsked;
}

} // namespace jg
