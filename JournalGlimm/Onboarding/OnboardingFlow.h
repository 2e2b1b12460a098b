#pragma once

#include "JournalGlimm/Foundation/ModelTask.h"
#include "JournalGlimm/Recording/MicrophoneAccess.h"
#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <functional>
#include <QCoroTask>
#include <QObject>

namespace jg {

// The one onboarding state of the process, shared by the onboarding sheet,
// the model's onboarding operations, the main window and the onboarding
// self-test. Nothing of it is stored: its flags describe this launch only.
// The model's operations (AppModelOnboarding.cpp) change it; the sheet reads
// it and counts itself on screen. GUI thread only.
//
// The observed fields tell only on a real change. The microphone functions
// and the signed-in pause are the flow's injection points: the self-test and
// tests replace them, and put the two functions back when they are done.
class OnboardingFlow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(Step step READ step NOTIFY stepChanged)
    Q_PROPERTY(AppStyle styleSelection READ styleSelection NOTIFY styleSelectionChanged)
    Q_PROPERTY(Microphone microphone READ microphone NOTIFY microphoneChanged)
    Q_PROPERTY(bool skippedSignIn READ skippedSignIn NOTIFY skippedSignInChanged)
    Q_PROPERTY(bool justSignedIn READ justSignedIn NOTIFY justSignedInChanged)
    Q_PROPERTY(bool begun READ begun NOTIFY begunChanged)
    Q_PROPERTY(bool finishedThisLaunch READ finishedThisLaunch NOTIFY finishedThisLaunchChanged)
    Q_PROPERTY(int visibleSheets READ visibleSheets NOTIFY visibleSheetsChanged)
    Q_PROPERTY(int stylePickerAppearances READ stylePickerAppearances NOTIFY stylePickerAppearancesChanged)

public:
    // The raw value is the step's position: the sheet shows it plus one, of
    // `stepCount`.
    enum class Step { welcome = 0, account = 1, microphone = 2 };
    Q_ENUM(Step)
    static constexpr int stepCount = 3;
    static constexpr Step allSteps[] = {Step::welcome, Step::account, Step::microphone};
    static int rawValue(Step step) { return int(step); }

    // Where the microphone step stands: nothing asked yet (or nothing
    // decided), a request out and unanswered, or its answer.
    enum class Microphone { notAsked, asking, allowed, denied };
    Q_ENUM(Microphone)

    // Asks for the microphone; true when it may be used.
    using MicrophoneRequest = std::function<QCoro::Task<bool>()>;
    // Reads whether the microphone may be used, without asking.
    using MicrophoneStatusReader = std::function<MicrophoneAccess::Status()>;

    static OnboardingFlow& shared();

    // MARK: Observed

    Step step() const { return m_step; }
    void setStep(Step value);
    // The look picked on the welcome step; previewed at once, stored when
    // the step is confirmed or when onboarding ends without a stored look.
    AppStyle styleSelection() const { return m_styleSelection; }
    void setStyleSelection(AppStyle value);
    Microphone microphone() const { return m_microphone; }
    void setMicrophone(Microphone value);
    bool skippedSignIn() const { return m_skippedSignIn; }
    void setSkippedSignIn(bool value);
    // A code was just verified and the pause before moving on runs.
    bool justSignedIn() const { return m_justSignedIn; }
    void setJustSignedIn(bool value);
    // Onboarding began and has not finished: a sheet that comes on screen
    // again keeps the user's step.
    bool begun() const { return m_begun; }
    void setBegun(bool value);
    bool finishedThisLaunch() const { return m_finishedThisLaunch; }
    void setFinishedThisLaunch(bool value);
    // Onboarding sheets on screen; each counts itself in and out.
    int visibleSheets() const { return m_visibleSheets; }
    void countSheetShown();
    // Never below 0: a sheet leaving more often than it came tells no one.
    void countSheetHidden();
    int stylePickerAppearances() const { return m_stylePickerAppearances; }
    // The main window counts each time the style chooser comes on screen.
    void countStylePickerAppearance();
    // Starts the count afresh (the onboarding self-test's fresh start).
    void resetStylePickerAppearances();

    // MARK: Injection points

    const MicrophoneRequest& requestMicrophone() const { return m_requestMicrophone; }
    void setRequestMicrophone(MicrophoneRequest request) { m_requestMicrophone = std::move(request); }
    const MicrophoneStatusReader& microphoneStatus() const { return m_microphoneStatus; }
    void setMicrophoneStatus(MicrophoneStatusReader reader) { m_microphoneStatus = std::move(reader); }
    // Puts the two microphone functions back to this system's.
    void restoreMicrophoneFunctions();
    // Seconds the signed-in state stays on the account step before the flow
    // moves on by itself.
    double signedInPause() const { return m_signedInPause; }
    void setSignedInPause(double seconds) { m_signedInPause = seconds; }
    static constexpr double defaultSignedInPause = 0.9;

    // The pending move from the account step to the microphone step; a new
    // one cancels the old.
    ModelTask& advanceTask() { return m_advanceTask; }

    // MARK: Operations

    // Brings `microphone` in line with what the status reader says; a
    // request still out stays asking while nothing is decided.
    void refreshMicrophone();
    // The state `microphone` takes for a status, from `current`.
    static Microphone afterRefresh(Microphone current, MicrophoneAccess::Status status);

signals:
    void stepChanged();
    void styleSelectionChanged();
    void microphoneChanged();
    void skippedSignInChanged();
    void justSignedInChanged();
    void begunChanged();
    void finishedThisLaunchChanged();
    void visibleSheetsChanged();
    void stylePickerAppearancesChanged();

private:
    OnboardingFlow();

    template <class T> void assign(T& field, const T& value, void (OnboardingFlow::*changed)())
    {
        if (!(field == value)) {
            field = value;
            emit(this->*changed)();
        }
    }

    Step m_step = Step::welcome;
    AppStyle m_styleSelection = AppStyle::ink;
    Microphone m_microphone = Microphone::notAsked;
    bool m_skippedSignIn = false;
    bool m_justSignedIn = false;
    bool m_begun = false;
    bool m_finishedThisLaunch = false;
    int m_visibleSheets = 0;
    int m_stylePickerAppearances = 0;

    MicrophoneRequest m_requestMicrophone;
    MicrophoneStatusReader m_microphoneStatus;
    double m_signedInPause = defaultSignedInPause;
    ModelTask m_advanceTask;
};

} // namespace jg
