// The onboarding sheet as the main window presents it over the real model:
// its header, background and emblem on the welcome step, the look picker,
// Continue and Back, the animations, Escape on each step and its count.
#include "JournalGlimm/Onboarding/OnboardingView.h"

#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Onboarding/OnboardingFlow.h"
#include "JournalGlimm/Onboarding/PrimaryCapsule.h"
#include "JournalGlimm/Onboarding/StepDots.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/StyleCard.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/StylePicker.h"
#include "support/LogRecorder.h"
#include "support/OnboardingStepsBed.h"
#include "support/RequestGate.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace jg {

namespace {

using test::FakeAccountService;
using test::processEventsUntil;
using Sheet = FeatureSheets::Sheet;
using Step = OnboardingFlow::Step;

// The view and the model drive this same object, so a check here sees at once what a click on the
// sheet did to the step, the selection and the sheet count.
OnboardingFlow& flow()
{
    return OnboardingFlow::shared();
}

class OnboardingViewTest : public test::OnboardingStepsBed {
protected:
    void SetUp() override
    {
        // The status is in place before the base set-up runs and before the sheet is presented, so
        // nothing in between can see another answer.
        microphoneStatus = MicrophoneAccess::Status::authorized;
        OnboardingStepsBed::SetUp();
        present(Step::welcome);
        account().setEmail(QStringLiteral("ana@example.com"));
    }

    // A pick can restyle the window, and a restyle makes the sheet anew. The events are processed
    // here so that this work is done before the checks. Ask view() and sheet() again after a pick
    // instead of keeping a pointer from before it.
    void pick(AppStyle style)
    {
        QTest::mouseClick(view()->stylePicker()->card(style), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // ASSERT_EQ leaves only this helper when it fails, and the calling test goes on. The failure
    // is still recorded, but later checks then run on the wrong step.
    void toAccountStep()
    {
        QTest::mouseClick(view()->primary(), Qt::LeftButton);
        ASSERT_EQ(flow().step(), Step::account);
    }

};

} // namespace

TEST_F(OnboardingViewTest, TheWelcomeHeaderShowsOnlyTheDotsWithTheFirstCurrent)
{
    EXPECT_EQ(view()->size(), OnboardingView::sheetSize);
    EXPECT_EQ(view()->header()->height(), 22);
    EXPECT_FALSE(view()->backButton()->isVisible());
    EXPECT_EQ(view()->stepDots()->current(), 0);
    EXPECT_EQ(view()->stepDots()->accessibleName(), QStringLiteral("Step 1 of 3"));
    const QRect dots = view()->stepDots()->geometry();
    // The position is a whole pixel, so an odd difference in widths cannot be centred exactly.
    // Dots 41 wide in a header 480 wide start at 219 or 220, which puts their middle at 239.5 or
    // 240.5 against 240. The half pixel allows for that.
    EXPECT_NEAR(dots.x() + dots.width() / 2.0, view()->header()->width() / 2.0, 0.5);
    EXPECT_EQ(flow().visibleSheets(), 1);
}

TEST_F(OnboardingViewTest, APickPreviewsTheEmblemAndTheGlowAndTheSameCardAgainOnlySetsTheOverride)
{
    // Midnight has a glyph and no companion, with the fainter glow. Paper, picked next, has a
    // companion and the stronger one, so the two picks together show the emblem changing its kind
    // and not just its colours.
    pick(AppStyle::midnight);
    EXPECT_EQ(flow().styleSelection(), AppStyle::midnight);
    EXPECT_EQ(fixture.settings->styleOverride(), AppStyle::midnight);
    ASSERT_NE(view()->emblem(), nullptr);
    EXPECT_EQ(view()->emblem()->companionView(), nullptr);
    EXPECT_EQ(view()->emblem()->look().glyph, QStringLiteral("sparkles"));
    EXPECT_EQ(OnboardingView::glowOpacity(view()->decorationShown()), 0.07);

    pick(AppStyle::paper);
    ASSERT_NE(view()->emblem()->companionView(), nullptr);
    EXPECT_EQ(view()->emblem()->look().companion, GlimmCharacter::luna);
    EXPECT_EQ(OnboardingView::glowOpacity(view()->decorationShown()), 0.12);
    EXPECT_TRUE(view()->stylePicker()->card(AppStyle::paper)->isSelected());

    // The spy is set up before the override is cleared, so the zero below covers both steps:
    // neither clearing the override nor picking the selected card again changes the flow's
    // selection. The override still has to come back, because the preview follows it.
    QSignalSpy selections(&flow(), &OnboardingFlow::styleSelectionChanged);
    fixture.settings->setStyleOverride(std::nullopt);
    pick(AppStyle::paper);
    EXPECT_EQ(selections.count(), 0);
    EXPECT_EQ(fixture.settings->styleOverride(), AppStyle::paper);
    EXPECT_FALSE(fixture.settings->styleChosen()) << "a pick stores nothing";
}

// A pick is only a preview, held as an override. Leaving the welcome step is what stores the look,
// and the test does that twice, with a different card and a different input each time, so the
// second stored value cannot be left over from the first.
TEST_F(OnboardingViewTest, ContinueByClickAndByReturnStoresTheLookAndMovesToTheAccountStep)
{
    pick(AppStyle::paper);
    toAccountStep();
    EXPECT_EQ(fixture.settings->style(), AppStyle::paper);
    EXPECT_TRUE(fixture.settings->styleChosen());

    QTest::mouseClick(view()->backButton(), Qt::LeftButton);
    ASSERT_EQ(flow().step(), Step::welcome);
    EXPECT_TRUE(view()->stylePicker()->card(AppStyle::paper)->isSelected()) << "the same card";
    pick(AppStyle::midnight);
    // The key goes to the sheet and not to the button, so Return has to work without the button
    // being clicked or focused by the test. The sheet is asked for after the pick, which may have
    // replaced it.
    QTest::keyClick(sheet(), Qt::Key_Return);
    EXPECT_EQ(flow().step(), Step::account);
    EXPECT_EQ(fixture.settings->style(), AppStyle::midnight);
}

TEST_F(OnboardingViewTest, BackIsDisabledWhileTheAccountWorksAndAMinimalDecorationRemovesTheGlow)
{
    toAccountStep();
    EXPECT_TRUE(view()->backButton()->isVisible());
    EXPECT_TRUE(view()->backButton()->isEnabled());
    FakeAccountService::Switches switches;
    // The gate holds the account request open, so the working state lasts until the test ends it.
    // The test keeps its own pointer to the gate and opens it below, after the disabled buttons
    // have been checked.
    switches.stall = std::make_shared<test::RequestGate>();
    accounts.setSwitches(switches);
    model->onboardingPrimary();
    // No events are processed between the call and this check, so the account must count as
    // working as soon as the request is started.
    ASSERT_TRUE(model->account().isWorking());
    EXPECT_FALSE(view()->backButton()->isEnabled());
    auto* skip = view()->page()->findChild<QAbstractButton*>(QStringLiteral("onboarding-skip"));
    ASSERT_NE(skip, nullptr);
    EXPECT_FALSE(skip->isEnabled());
    switches.stall->open();
    ASSERT_TRUE(processEventsUntil([&] { return !model->account().isWorking(); }));
    EXPECT_TRUE(view()->backButton()->isEnabled());

    EXPECT_NE(OnboardingView::glowOpacity(view()->decorationShown()), std::nullopt);
    EXPECT_NE(view()->emblem()->companionView(), nullptr) << "the companion in effect";
    // The decoration is lowered in two ways, first by the override and then by the stored setting.
    // An empty opacity means no glow at all, which is different from a glow of zero.
    fixture.settings->setDecorationOverride(DecorationLevel::minimal);
    EXPECT_EQ(OnboardingView::glowOpacity(view()->decorationShown()), std::nullopt);
    EXPECT_EQ(view()->emblem()->companionView(), nullptr);
    // The override is cleared before the stored setting is changed. If it stayed at minimal, the
    // last check would pass whatever the stored setting did.
    fixture.settings->setDecorationOverride(std::nullopt);
    fixture.settings->setDecoration(DecorationLevel::minimal);
    EXPECT_EQ(OnboardingView::glowOpacity(view()->decorationShown()), std::nullopt);
}

TEST_F(OnboardingViewTest, TheAccountStepFocusesItsFieldEightyMillisecondsLaterAsTheStateThenAsks)
{
    toAccountStep();
    auto* email = view()->page()->findChild<QLineEdit*>(QStringLiteral("onboarding-email"));
    ASSERT_NE(email, nullptr);
    // The focus is moved away first, so that the field can only have it later because the wait
    // ended. The clock then stops at 0.079 s, one millisecond short, and the next 0.001 s
    // completes the 0.08 s.
    view()->stepDots()->setFocus();
    fixture.clock->advance(0.079);
    EXPECT_FALSE(email->hasFocus());
    fixture.clock->advance(0.001);
    EXPECT_TRUE(email->hasFocus());

    // A wait started before the code went out reads the state it ends in.
    view()->focusAccountField();
    accounts.setSwitches({});
    model->onboardingPrimary();
    ASSERT_TRUE(
        processEventsUntil([&] { return model->account().state().kind() == AccountState::Kind::codeSent; }));
    auto* code = view()->page()->findChild<QLineEdit*>(QStringLiteral("onboarding-code"));
    ASSERT_NE(code, nullptr);
    // The wait began while the email field was showing, but the clock is moved only after the
    // state became codeSent. The code field must therefore get the focus, not the field that was
    // there at the start.
    fixture.clock->advance(0.08);
    EXPECT_TRUE(code->hasFocus()) << "every wait reads the state when it ends";
}

TEST_F(OnboardingViewTest, UnderReduceMotionStepsChangeAtOnceWhileStateChangesStillFade)
{
    toAccountStep();
    EXPECT_FALSE(view()->isAnimatingStep());
    model->onboardingPrimary();
    ASSERT_TRUE(processEventsUntil([&] { return view()->isFadingState(); }));
    model->onboardingSkipSignIn();
    EXPECT_FALSE(view()->isAnimatingStep());
    // The first fade has to end before the microphone's answer is set. Otherwise the check after
    // it could pass on the fade that was still running.
    ASSERT_TRUE(processEventsUntil([&] { return !view()->isFadingState(); }));
    flow().setMicrophone(OnboardingFlow::Microphone::denied);
    EXPECT_TRUE(view()->isFadingState()) << "the microphone's answer fades in";

    // Motion is allowed from here on. Going back must now animate, where the same kind of step
    // change above did not.
    look.setReduceMotionOverride(false);
    model->onboardingBack();
    EXPECT_TRUE(view()->isAnimatingStep());
    EXPECT_TRUE(processEventsUntil([&] { return !view()->isAnimatingStep(); }));
}

// The steps are visited in order within one presentation. On each, close() comes before Escape,
// because Escape on the microphone step ends onboarding and leaves nothing to close. For welcome
// and account the model must still show onboarding after both; for microphone it must not.
TEST_F(OnboardingViewTest, EscapeFinishesOnlyOnTheMicrophoneStepAndTheCloseButtonDoesNothing)
{
    const Step steps[] = {Step::welcome, Step::account, Step::microphone};
    for (Step step : steps) {
        if (step == Step::account) {
            toAccountStep();
        } else if (step == Step::microphone) {
            model->onboardingSkipSignIn();
        }
        const bool last = step == Step::microphone;
        sheet()->close();
        EXPECT_TRUE(model->showingOnboarding());
        QTest::keyClick(sheet(), Qt::Key_Escape);
        EXPECT_EQ(model->showingOnboarding(), !last) << OnboardingFlow::rawValue(step);
        if (!last) {
            EXPECT_EQ(flow().step(), step);
            EXPECT_TRUE(sheet()->isVisible());
        }
    }
    EXPECT_TRUE(fixture.settings->onboardingDone());
}

TEST_F(OnboardingViewTest, TheSheetCountFollowsTheSheetAndNeverGoesBelowZero)
{
    EXPECT_EQ(flow().visibleSheets(), 1);
    pick(AppStyle::midnight);
    // A restyle makes the sheet anew: the old one leaves, the new one comes.
    // The old content goes as the event loop comes round.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // One means that the hide of the old sheet and the show of the new one balance. A missed hide
    // would leave 2, and a hide counted twice would leave 0.
    EXPECT_EQ(flow().visibleSheets(), 1);
    EXPECT_TRUE(view() != nullptr && view()->isVisible());
    EXPECT_TRUE(flow().begun());
    model->onboardingPrimary();
    model->onboardingSkipSignIn();
    model->finishOnboarding();
    ASSERT_TRUE(processEventsUntil([&] { return sheet() == nullptr; }));
    EXPECT_TRUE(processEventsUntil([&] { return flow().visibleSheets() == 0; }));
    // One more hide than there were shows: the count is at 0 already and must stay there instead
    // of going to -1, which would make the next sheet shown count as none.
    flow().countSheetHidden();
    EXPECT_EQ(flow().visibleSheets(), 0);
}

} // namespace jg
