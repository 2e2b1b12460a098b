// The onboarding operations over the real model and the real account
// controller, signing in against the loopback account service on a fake
// clock; when onboarding covers the style chooser; and that the launch never
// presents onboarding over a locked journal.
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Onboarding/OnboardingFlow.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeAccountService.h"
#include "support/LockScreenBed.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/RequestGate.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace jg {

namespace {

using test::FakeAccountService;
using test::ModelFixture;
using test::processEventsUntil;
using Step = OnboardingFlow::Step;
using Microphone = OnboardingFlow::Microphone;
using Status = MicrophoneAccess::Status;

const QString email = QStringLiteral("ana@example.com");

OnboardingFlow& flow()
{
    // One flow serves the whole process, so what a test sets on it outlives that test's model and
    // fixture.
    return OnboardingFlow::shared();
}

class AppModelOnboardingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The function holds a pointer to this fixture, and the flow outlives it, so TearDown()
        // has to put the usual functions back. It reads the member at each call, which lets a test
        // change the status midway.
        flow().setMicrophoneStatus([this] { return microphoneStatus; });
        flow().setSignedInPause(OnboardingFlow::defaultSignedInPause);
    }
    void TearDown() override
    {
        // The model is destroyed before the functions are replaced, so it does not see them change
        // under it.
        model.reset();
        flow().restoreMicrophoneFunctions();
    }

    // A loaded model whose account talks to the fake service; its account is
    // started, the model itself is not.
    AppModel& make(QStringList arguments = {})
    {
        // The address of the fake service goes in as a launch option, so the account controller is
        // pointed at it from construction on.
        arguments << QStringLiteral("--account-server") << accounts.baseURL().toString();
        model = fixture.make(arguments);
        EXPECT_TRUE(ModelFixture::waitUntilLoaded(*model));
        // The tests that only need sign-in start the account by itself; the launch work of the
        // model stays out of their way.
        model->account().start();
        return *model;
    }

    // Begun and confirmed on the welcome step, with the sheet up.
    AccountController& atAccountStep()
    {
        AppModel& shown = make();
        // The sheet has to be up for these tests, because the move after signing in happens only
        // while it is shown.
        shown.setShowingOnboarding(true);
        shown.beginOnboarding();
        shown.onboardingPrimary();
        EXPECT_EQ(flow().step(), Step::account);
        AccountController& account = shown.account();
        account.setEmail(email);
        return account;
    }

    // A code was requested for `email` through the primary.
    AccountController& codeSent()
    {
        AccountController& account = atAccountStep();
        // On the account step the primary does what the account's state calls for: with an email
        // and no code sent yet, it requests one. After that the same button verifies the code.
        model->onboardingPrimary();
        EXPECT_TRUE(
            processEventsUntil([&] { return account.state().kind() == AccountState::Kind::codeSent; }));
        return account;
    }

    // A good code was verified through the primary; the pause runs.
    void signedInPauseRuns()
    {
        AccountController& account = codeSent();
        account.setCode(FakeAccountService::signInCode());
        model->onboardingPrimary();
        // A failed ASSERT leaves only this helper, and the calling test continues.
        ASSERT_TRUE(processEventsUntil([&] { return flow().justSignedIn(); }));
        ASSERT_EQ(flow().step(), Step::account);
    }

    void advance(double seconds)
    {
        // Moving the fake clock ends the waits that have come due; the turn of the event loop lets
        // the work behind them run before the caller checks anything.
        fixture.clock->advance(seconds);
        QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order, so the service and the fixture outlive the model
    // that uses them.
    FakeAccountService accounts;
    ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    Status microphoneStatus = Status::notDetermined;
};

} // namespace

// MARK: - Covering the style chooser

TEST_F(AppModelOnboardingTest, OnboardingCoversTheStyleChooserOnlyWhileShownOrStillDueAtThisLaunch)
{
    const QString notAFolder = fixture.folder(QStringLiteral("x")) + QStringLiteral("/file");
    EntryStoreFixtures::writeFile(notAFolder, "not a library");
    const QString other = fixture.folder(QStringLiteral("other"));
    // The rows give the order of precedence. A library that could not be opened means no cover,
    // even with --show-onboarding. A sheet on screen covers whatever the other flags say. Once
    // finished in this launch it no longer covers, not even with --show-onboarding, but that
    // option does outweigh having finished in an earlier launch. A --library option alone keeps a
    // first run from being due.
    const struct {
        const char* name;
        QStringList arguments;
        bool done;
        bool finishedThisLaunch;
        bool showing;
        bool covers;
    } cases[] = {
        {"no library", {"--show-onboarding", "--library", notAFolder}, false, false, false, false},
        {"sheet showing", {}, true, true, true, true},
        {"finished and closed", {}, false, true, false, false},
        {"finished and closed, --show-onboarding", {"--show-onboarding"}, true, true, false, false},
        {"--show-onboarding, done before", {"--show-onboarding"}, true, false, false, true},
        {"first launch", {}, false, false, false, true},
        {"--library, never done", {"--library", other}, false, false, false, false},
        {"done", {}, true, false, false, false},
    };
    for (const auto& row : cases) {
        fixture.settings->setOnboardingDone(row.done);
        flow().setFinishedThisLaunch(row.finishedThisLaunch);
        AppModel& shown = make(row.arguments);
        shown.setShowingOnboarding(row.showing);
        EXPECT_EQ(shown.onboardingCoversStylePicker(), row.covers) << row.name;
        // The next make() builds the new model before the assignment drops the old one, so without
        // this reset two models would share the settings and the flow for a moment.
        model.reset();
    }
}

TEST_F(AppModelOnboardingTest, TheCoverTellsWhenItsAnswerChangesFinishingIncluded)
{
    flow().setFinishedThisLaunch(false);
    fixture.settings->setOnboardingDone(true);
    AppModel& shown = make({"--show-onboarding"});
    // The signal follows the answer and not its inputs. Showing the sheet and finishing under it
    // both leave the answer at covered, so they count nothing; closing the sheet makes it false,
    // and taking back the finish makes it true again through --show-onboarding, which gives two.
    QSignalSpy told(&shown, &AppModel::onboardingCoversStylePickerChanged);
    ASSERT_TRUE(shown.onboardingCoversStylePicker());

    shown.setShowingOnboarding(true);
    EXPECT_EQ(told.count(), 0) << "still covered";
    flow().setFinishedThisLaunch(true);
    EXPECT_EQ(told.count(), 0);
    shown.setShowingOnboarding(false);
    EXPECT_EQ(told.count(), 1);
    EXPECT_FALSE(shown.onboardingCoversStylePicker());
    flow().setFinishedThisLaunch(false);
    EXPECT_EQ(told.count(), 2);
    EXPECT_TRUE(shown.onboardingCoversStylePicker());
}

// MARK: - A whole run

TEST_F(AppModelOnboardingTest, BeginningPreviewsTheStartingLookWithoutStoringIt)
{
    // The look to start from is the one in --style, else the stored choice, else ink.
    const struct {
        const char* name;
        QStringList arguments;
        std::optional<AppStyle> stored;
        AppStyle expected;
    } cases[] = {
        {"nothing chosen", {}, std::nullopt, AppStyle::ink},
        {"--style", {"--style", "midnight"}, AppStyle::paper, AppStyle::midnight},
        {"chosen before", {}, AppStyle::paper, AppStyle::paper},
    };
    for (const auto& row : cases) {
        // A flow already begun keeps its step and selection, so each row has to unset this to get
        // a real beginning.
        flow().setBegun(false);
        fixture.settings->setStyleChosen(row.stored.has_value());
        // A style is always stored here; only the separate chosen flag says whether the user
        // picked it, and that decides the row "nothing chosen".
        fixture.settings->setStyle(row.stored.value_or(AppStyle::ink));
        fixture.settings->setStyleOverride(std::nullopt);
        AppModel& shown = make(row.arguments);
        shown.beginOnboarding();
        EXPECT_TRUE(flow().begun()) << row.name;
        EXPECT_EQ(flow().step(), Step::welcome) << row.name;
        EXPECT_EQ(flow().styleSelection(), row.expected) << row.name;
        // The preview lives in the override alone. The chosen flag keeps its old value, so leaving
        // the sheet now would not count as a choice.
        EXPECT_EQ(fixture.settings->styleOverride(), row.expected) << row.name;
        EXPECT_EQ(fixture.settings->styleChosen(), row.stored.has_value()) << row.name;
        model.reset();
    }
}

TEST_F(AppModelOnboardingTest, AWholeRunStoresTheLookSignsInAndMovesOnAfterThePause)
{
    AppModel& shown = make();
    AppSettings& settings = *fixture.settings;
    shown.setShowingOnboarding(true);
    shown.beginOnboarding();
    ASSERT_TRUE(shown.showingStylePicker()) << "a first run asks for a look";
    // The welcome step's picker previews paper.
    flow().setStyleSelection(AppStyle::paper);
    // A picker has to set the selection, which is stored later, and the override, which is what is
    // seen meanwhile. The test does both by hand.
    settings.setStyleOverride(AppStyle::paper);

    // Leaving the welcome step turns the preview into the stored choice: the style is written,
    // decoration and companion follow from it, the chosen flag is set, the override is dropped and
    // the separate style picker is no longer asked for.
    shown.onboardingPrimary();
    EXPECT_EQ(flow().step(), Step::account);
    EXPECT_EQ(settings.style(), AppStyle::paper);
    EXPECT_EQ(settings.decoration(), DecorationLevel::playful);
    EXPECT_EQ(settings.visibleCompanion(), GlimmCharacter::luna);
    EXPECT_TRUE(settings.styleChosen());
    EXPECT_EQ(settings.styleOverride(), std::nullopt);
    EXPECT_FALSE(shown.showingStylePicker());

    AccountController& account = shown.account();
    account.setEmail(email);
    shown.onboardingPrimary();
    ASSERT_TRUE(processEventsUntil([&] { return account.state().kind() == AccountState::Kind::codeSent; }));
    EXPECT_EQ(accounts.codeRequests(), QList<QString>{email});

    account.setCode(FakeAccountService::signInCode());
    shown.onboardingPrimary();
    ASSERT_TRUE(processEventsUntil([&] { return flow().justSignedIn(); }));
    EXPECT_TRUE(account.isSignedIn());
    // The pause is 0.9 seconds. At 0.89 the step must not have moved; the last hundredth completes
    // the pause.
    advance(0.89);
    EXPECT_EQ(flow().step(), Step::account) << "the signed-in state stays for the pause";
    advance(0.01);
    EXPECT_EQ(flow().step(), Step::microphone);
    EXPECT_FALSE(flow().justSignedIn());
    EXPECT_FALSE(flow().skippedSignIn());
}

TEST_F(AppModelOnboardingTest, AWrongCodeKeepsTheCodeStepWithTheAccountsErrorAndSchedulesNothing)
{
    AccountController& account = codeSent();
    FakeAccountService::Switches switches;
    switches.wrongCode = true;
    accounts.setSwitches(switches);
    account.setCode(QStringLiteral("111111"));
    model->onboardingPrimary();
    // Both conditions are awaited, so that the checks below see the account after the failed
    // request has ended and not halfway through it.
    ASSERT_TRUE(processEventsUntil([&] { return account.error().has_value() && !account.isWorking(); }));
    EXPECT_EQ(account.state().kind(), AccountState::Kind::codeSent);
    EXPECT_FALSE(flow().justSignedIn());
    EXPECT_FALSE(flow().advanceTask().isRunning());
    // Far longer than the pause of 0.9 seconds, so a move wrongly scheduled by the failed code
    // would have happened by now.
    advance(5);
    EXPECT_EQ(flow().step(), Step::account);
}

TEST_F(AppModelOnboardingTest, AlreadySignedInThePrimaryMovesStraightOn)
{
    AccountController& account = codeSent();
    account.setCode(FakeAccountService::signInCode());
    // Verifying directly leads to the same pause as the primary does when a code has been sent.
    model->onboardingVerify();
    ASSERT_TRUE(processEventsUntil([&] { return flow().justSignedIn(); }));
    // Back at the account step later: signed in, nothing pending.
    model->onboardingBack();
    // Going back ended the pause but not the sign-in. The step is set by hand so that the primary
    // meets an account that is signed in with nothing pending; it must neither ask for a code nor
    // wait.
    flow().setStep(Step::account);
    model->onboardingPrimary();
    EXPECT_EQ(flow().step(), Step::microphone);
}

// MARK: - The pause

TEST_F(AppModelOnboardingTest, ThePrimaryDuringThePauseMovesOnAtOnceAndTheOldAdvanceDoesNothing)
{
    signedInPauseRuns();
    model->onboardingPrimary();
    EXPECT_EQ(flow().step(), Step::microphone);
    EXPECT_FALSE(flow().justSignedIn());
    // Stepping back makes a late move visible: on the microphone step, an old advance to that same
    // step could not be noticed.
    model->onboardingBack();
    ASSERT_EQ(flow().step(), Step::account);
    advance(1);
    EXPECT_EQ(flow().step(), Step::account) << "the old advance was cancelled";
}

TEST_F(AppModelOnboardingTest, BackDuringThePauseStaysAndNothingMovesLater)
{
    signedInPauseRuns();
    model->onboardingBack();
    // Going back ends the pause as well as changing the step. Resetting only the step would let
    // the timer move the user forward again.
    EXPECT_EQ(flow().step(), Step::welcome);
    EXPECT_FALSE(flow().justSignedIn());
    // Even on the account step again within the old pause.
    model->onboardingPrimary();
    ASSERT_EQ(flow().step(), Step::account);
    // The step is again the one the old advance would leave from, and a second is longer than the
    // pause, so only a real cancellation keeps it here.
    advance(1);
    EXPECT_EQ(flow().step(), Step::account);
}

TEST_F(AppModelOnboardingTest, TheAdvanceDoesNothingOnceTheSheetClosed)
{
    signedInPauseRuns();
    // Closing the sheet does not change the step by itself, so the step shows whether the advance
    // still ran.
    model->setShowingOnboarding(false);
    advance(1);
    EXPECT_EQ(flow().step(), Step::account);
}

TEST_F(AppModelOnboardingTest, TheAdvanceDoesNothingOnceTheModelIsGone)
{
    signedInPauseRuns();
    // The flow lives on without the model, so the pending advance has to end with the model and
    // must not reach for it when the clock moves on.
    model.reset();
    advance(1);
    EXPECT_EQ(flow().step(), Step::account);
}

TEST_F(AppModelOnboardingTest, SkippingWhileACodeIsSentGoesToTheMicrophoneAndClearsTheError)
{
    AccountController& account = codeSent();
    // Two digits are refused without a request, which is why the error can be checked right after
    // the call, with no waiting.
    account.setCode(QStringLiteral("12"));
    model->onboardingPrimary();
    ASSERT_TRUE(account.error().has_value()) << "an incomplete code is the account's error";
    model->onboardingSkipSignIn();
    EXPECT_EQ(flow().step(), Step::microphone);
    EXPECT_TRUE(flow().skippedSignIn());
    EXPECT_EQ(account.error(), std::nullopt);
    // Skipping clears the message but leaves the account where it was: a code already sent is not
    // given up.
    EXPECT_EQ(account.state().kind(), AccountState::Kind::codeSent);
}

// MARK: - Guards

TEST_F(AppModelOnboardingTest, ThePrimaryWhileTheAccountWorksSendsNothing)
{
    AccountController& account = atAccountStep();
    FakeAccountService::Switches switches;
    // The gate holds the service's answer back, which keeps the account working for as long as the
    // test needs. The service's copy of the switches shares this same gate, so opening it here
    // releases the request there.
    switches.stall = std::make_shared<test::RequestGate>();
    accounts.setSwitches(switches);
    model->onboardingPrimary();
    ASSERT_TRUE(account.isWorking());
    ASSERT_TRUE(processEventsUntil([&] { return switches.stall->arrived() == 1; }));
    // Neither the primary nor the direct verify may act while the first request is open. One code
    // request and one arrival at the gate afterwards show that nothing was sent or queued.
    model->onboardingPrimary();
    model->onboardingVerify();
    switches.stall->open();
    ASSERT_TRUE(processEventsUntil([&] { return account.state().kind() == AccountState::Kind::codeSent; }));
    EXPECT_EQ(accounts.codeRequests().size(), 1);
    EXPECT_EQ(switches.stall->arrived(), 1);
}

TEST_F(AppModelOnboardingTest, ASecondBeginKeepsTheStepAndTheSelection)
{
    AppModel& shown = make();
    shown.beginOnboarding();
    flow().setStyleSelection(AppStyle::midnight);
    shown.onboardingPrimary();
    shown.onboardingSkipSignIn();
    // The override now differs from the selection, midnight, so a second begin that applied the
    // preview again would be noticed.
    fixture.settings->setStyleOverride(AppStyle::paper);
    shown.beginOnboarding();
    EXPECT_EQ(flow().step(), Step::microphone);
    EXPECT_TRUE(flow().skippedSignIn());
    EXPECT_EQ(flow().styleSelection(), AppStyle::midnight);
    EXPECT_EQ(fixture.settings->styleOverride(), AppStyle::paper);
}

TEST_F(AppModelOnboardingTest, TwoAllowsWhileAskingMakeOneRequestAndThePrimaryWaitsForTheAnswer)
{
    AppModel& shown = make();
    int requests = 0;
    const std::shared_ptr<ModelClock> clock = fixture.clock;
    flow().setRequestMicrophone([&requests, clock]() -> QCoro::Task<bool> {
        ++requests;
        co_await clock->sleep(1);
        co_return false;
    });
    shown.beginOnboarding();
    shown.onboardingPrimary();
    shown.onboardingSkipSignIn();
    ASSERT_EQ(flow().microphone(), Microphone::notAsked);

    // On the microphone step the first primary asks for access. While the answer is out, neither
    // Allow nor the primary asks again or moves on.
    shown.onboardingPrimary();
    EXPECT_EQ(flow().microphone(), Microphone::asking);
    shown.onboardingAllowMicrophone();
    shown.onboardingPrimary();
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(flow().step(), Step::microphone);

    advance(1);
    EXPECT_EQ(flow().microphone(), Microphone::denied);
    EXPECT_EQ(flow().step(), Step::microphone) << "the step waits for Start";
    // Once there is an answer, even a refusal, the primary ends onboarding; the microphone is not
    // required.
    shown.onboardingPrimary();
    EXPECT_FALSE(shown.showingOnboarding());
    EXPECT_TRUE(fixture.settings->onboardingDone());
}

// MARK: - Microphone

TEST_F(AppModelOnboardingTest, ARefreshFollowsTheStatusAndKeepsAnOpenRequest)
{
    const Status statuses[] = {Status::authorized, Status::restricted, Status::denied, Status::notDetermined};
    const Microphone states[] = {Microphone::notAsked, Microphone::asking, Microphone::allowed,
                                 Microphone::denied};
    // By status, then by the state before: what a refresh leaves.
    const Microphone expected[4][4] = {
        {Microphone::allowed, Microphone::allowed, Microphone::allowed, Microphone::allowed},
        {Microphone::denied, Microphone::denied, Microphone::denied, Microphone::denied},
        {Microphone::denied, Microphone::denied, Microphone::denied, Microphone::denied},
        {Microphone::notAsked, Microphone::asking, Microphone::notAsked, Microphone::notAsked},
    };
    AppModel& shown = make();
    for (int status = 0; status < 4; ++status) {
        for (int before = 0; before < 4; ++before) {
            // The state is set anew for each of the sixteen pairs, so no pair depends on what the
            // refresh before it left.
            flow().setMicrophone(states[before]);
            microphoneStatus = statuses[status];
            shown.refreshMicrophone();
            EXPECT_EQ(flow().microphone(), expected[status][before]) << status << " " << before;
        }
    }
}

TEST_F(AppModelOnboardingTest, AlreadyAuthorisedTheMicrophoneStepIsAllowedAndThePrimaryFinishes)
{
    AppModel& shown = make();
    shown.beginOnboarding();
    shown.onboardingPrimary();
    // The status is read on entering the microphone step, so it has to change before the skip that
    // leads there.
    microphoneStatus = Status::authorized;
    shown.onboardingSkipSignIn();
    EXPECT_EQ(flow().microphone(), Microphone::allowed);
    shown.setShowingOnboarding(true);
    shown.onboardingPrimary();
    EXPECT_FALSE(shown.showingOnboarding());
    EXPECT_TRUE(flow().finishedThisLaunch());
}

TEST_F(AppModelOnboardingTest, TheSystemsMicrophoneIsAllowedWithAnInputDeviceAndDeniedWhenRefused)
{
    // This takes out the function installed by SetUp(), so that the flow asks the application's
    // own one.
    flow().restoreMicrophoneFunctions();
    // The switch is static and holds for the whole process, so it has to be set back before the
    // test ends.
    AppModel::setMicrophoneRefusedForTesting(true);
    EXPECT_EQ(flow().microphoneStatus()(), Status::denied);
    AppModel& shown = make();
    shown.beginOnboarding();
    shown.onboardingPrimary();
    shown.onboardingSkipSignIn();
    EXPECT_EQ(flow().microphone(), Microphone::denied);
    // Entering the step has already found the refusal. Resetting the state makes the request
    // itself run and reach the same answer.
    flow().setMicrophone(Microphone::notAsked);
    shown.onboardingAllowMicrophone();
    EXPECT_TRUE(processEventsUntil([&] { return flow().microphone() == Microphone::denied; }));
    AppModel::setMicrophoneRefusedForTesting(false);
    // Whether there is an input device depends on the machine running the test, so the expected
    // status is worked out here and not fixed.
    const Status expected = AppModel::microphoneAccess() ? Status::authorized : Status::denied;
    EXPECT_EQ(flow().microphoneStatus()(), expected);
}

// MARK: - Finishing

TEST_F(AppModelOnboardingTest, FinishingWithAStoredLookLeavesItAndThePickerRequestAlone)
{
    fixture.settings->adopt(AppStyle::midnight);
    // The entry is written before the model loads the library, so the selection made later names
    // an entry that exists.
    const QString id = EntryStore(fixture.library)
                           .createText(QStringLiteral("Morning pages"), EntryStoreFixtures::march14(8), false,
                                       QStringLiteral("mac"))
                           .id;
    AppModel& shown = make({"--show-style-picker"});
    shown.setShowingOnboarding(true);
    shown.beginOnboarding();
    // Differs from the stored midnight, so that finishing can be seen to ignore the selection when
    // a look was chosen before.
    flow().setStyleSelection(AppStyle::paper);
    shown.setSelectedID(id);
    shown.setShowingCalendar(true);

    shown.finishOnboarding();
    EXPECT_EQ(fixture.settings->style(), AppStyle::midnight);
    EXPECT_TRUE(shown.showingStylePicker());
    EXPECT_TRUE(fixture.settings->onboardingDone());
    EXPECT_FALSE(shown.showingOnboarding());
    // Finishing returns the user to the home page: the selection and the calendar are both
    // cleared.
    EXPECT_EQ(shown.selectedID(), std::nullopt);
    EXPECT_FALSE(shown.showingCalendar());
    EXPECT_TRUE(flow().finishedThisLaunch());
    // Begun is unset so that another showing starts over, while the finish is remembered for the
    // rest of the launch.
    EXPECT_FALSE(flow().begun());
}

TEST_F(AppModelOnboardingTest, FinishingWithoutAStoredLookAdoptsTheSelectionAndASecondShowingStartsOver)
{
    AppModel& shown = make();
    shown.setShowingOnboarding(true);
    shown.beginOnboarding();
    flow().setStyleSelection(AppStyle::paper);
    fixture.settings->setStyleOverride(AppStyle::paper);
    // There is no step before welcome, so going back there changes nothing.
    shown.onboardingBack();
    EXPECT_EQ(flow().step(), Step::welcome);
    // Finishing from the welcome step skips the primary, which would have stored the look, so the
    // finish has to adopt the selection itself and drop the preview.
    shown.finishOnboarding();
    EXPECT_EQ(fixture.settings->style(), AppStyle::paper);
    EXPECT_TRUE(fixture.settings->styleChosen());
    EXPECT_EQ(fixture.settings->styleOverride(), std::nullopt);
    EXPECT_FALSE(shown.showingStylePicker());
    EXPECT_TRUE(fixture.settings->onboardingDone());
    EXPECT_FALSE(shown.onboardingCoversStylePicker());

    // Placed on a later step so that the return to welcome below can only come from the new
    // beginning.
    flow().setStep(Step::microphone);
    shown.setShowingOnboarding(true);
    shown.beginOnboarding();
    EXPECT_EQ(flow().step(), Step::welcome);
    // The selection is now the stored choice and no longer the ink a first run starts from.
    EXPECT_EQ(flow().styleSelection(), AppStyle::paper);
    EXPECT_TRUE(flow().finishedThisLaunch()) << "stays for the rest of the launch";
}

namespace {

// What a later launch reads of the preferences written so far.
struct NextLaunch {
    bool styleChosen;
    bool useOwnKeys;
    bool onboardingDone;
};

NextLaunch nextLaunch(ModelFixture& fixture)
{
    // The next launch is read from the file, so whatever is still only in memory has to be written
    // first.
    fixture.preferences->flush();
    // A second store and a second settings object, sharing nothing with the running model, see
    // just what a new process would.
    const AppSettings next(PreferencesStore::open(fixture.folder(QStringLiteral("config")) +
                                                  QStringLiteral("/preferences.json")));
    return {next.styleChosen(), next.useOwnKeys(), next.onboardingDone()};
}

} // namespace

TEST_F(AppModelOnboardingTest, ANewUserWhoSkipsSignInIsStillANewUserAtTheNextLaunch)
{
    AppModel& shown = make();
    shown.setShowingOnboarding(true);
    shown.beginOnboarding();
    shown.onboardingPrimary();
    ASSERT_EQ(flow().step(), Step::account);
    // Quit here: the look is stored, and the next launch onboards again.
    NextLaunch next = nextLaunch(fixture);
    EXPECT_TRUE(next.styleChosen);
    // Storing the look must not make the next launch take this person for one who already uses
    // keys of their own.
    EXPECT_FALSE(next.useOwnKeys);
    EXPECT_FALSE(next.onboardingDone);

    shown.onboardingSkipSignIn();
    ASSERT_EQ(flow().step(), Step::microphone);
    shown.finishOnboarding();
    next = nextLaunch(fixture);
    EXPECT_TRUE(next.styleChosen);
    EXPECT_FALSE(next.useOwnKeys) << "the managed service stays in use";
    EXPECT_TRUE(next.onboardingDone);
}

TEST_F(AppModelOnboardingTest, TheSheetCountNeverGoesBelowZero)
{
    QSignalSpy told(&flow(), &OnboardingFlow::visibleSheetsChanged);
    flow().countSheetHidden();
    EXPECT_EQ(flow().visibleSheets(), 0);
    EXPECT_EQ(told.count(), 0);
    flow().countSheetShown();
    flow().countSheetHidden();
    flow().countSheetHidden();
    EXPECT_EQ(flow().visibleSheets(), 0);
    // One signal for the sheet shown and one for the sheet hidden; the hides at zero change
    // nothing and tell no one.
    EXPECT_EQ(told.count(), 2);
    AppModel& shown = make();
    EXPECT_EQ(shown.visibleSheetCount(), 0) << "no main window";
}

// MARK: - The lock

class OnboardingLockTest : public AppModelOnboardingTest {
protected:
    // Started with the launch options applied; locked from the start when
    // `locked`.
    AppModel& start(bool locked, QStringList arguments = {})
    {
        arguments << QStringLiteral("--draft-text") << QStringLiteral("x");
        AppModel& started = make(arguments);
        AppLock& lock = started.appLock();
        // Without automatic prompts the lock changes only through setLocked(), so each test
        // decides the moment of the unlock.
        lock.setAutoPromptEnabled(false);
        lock.setIsAppActive([] { return true; });
        lock.setAuthenticator([](const QString&) -> QCoro::Task<AuthResult> { co_return true; });
        lock.setSessionBuses(test::unansweredSessionBuses(fixture.folder("no-bus")));
        // The lock is set before start(), because the launch work begun there looks at it when
        // deciding whether onboarding may show.
        lock.setLocked(locked);
        // From here on time for the launch work is counted on the fake clock, which the tests move
        // by hand.
        started.start();
        // The leftover draft marks the moment the options were applied.
        EXPECT_TRUE(processEventsUntil([&] { return started.leftoverDraftSavedAt().has_value(); }));
        return started;
    }
};

TEST_F(OnboardingLockTest, AFirstRunLockedFromTheStartShowsOnboardingOnlyAfterTheUnlock)
{
    AppModel& started = start(true);
    // Much longer than the wait before the sheet, so a wait that had begun under the lock would
    // have ended.
    advance(5);
    EXPECT_FALSE(started.showingOnboarding());
    started.appLock().setLocked(false);
    // The launch work hears of the unlock when the events come round.
    QCoreApplication::processEvents();
    // The wait is 0.6 seconds from the unlock: 0.5 is too early and the next 0.1 completes it.
    advance(0.5);
    EXPECT_FALSE(started.showingOnboarding()) << "the wait starts at the unlock";
    advance(0.1);
    EXPECT_TRUE(started.showingOnboarding());
}

TEST_F(OnboardingLockTest, ALockDuringTheWaitHoldsItBackUntilTheNextUnlock)
{
    // Onboarding was done before, so only the --show-onboarding option makes it due here.
    fixture.settings->setOnboardingDone(true);
    AppModel& started = start(false, {"--show-onboarding"});
    // Half of the 0.6 seconds has passed when the lock comes.
    advance(0.3);
    started.appLock().setLocked(true);
    advance(2);
    EXPECT_FALSE(started.showingOnboarding());
    started.appLock().setLocked(false);
    QCoreApplication::processEvents();
    // The wait starts again in full after the unlock. If the earlier 0.3 seconds counted, the
    // sheet would be up after another 0.3; at 0.59 it still is not, and at 0.6 it is.
    advance(0.59);
    EXPECT_FALSE(started.showingOnboarding());
    advance(0.01);
    EXPECT_TRUE(started.showingOnboarding());
}

} // namespace jg
