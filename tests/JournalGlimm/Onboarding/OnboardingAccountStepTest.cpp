// The account step of the onboarding sheet: the e-mail form, the code form
// with its automatic verification and resend countdown, the signed-in view,
// the error pill, Skip for now and where the keyboard focus goes.
#include "JournalGlimm/Onboarding/OnboardingAccountStep.h"

#include "JournalGlimm/Account/CodeField.h"
#include "JournalGlimm/Account/ResendLine.h"
#include "JournalGlimm/Onboarding/OnboardingCodeForm.h"
#include "JournalGlimm/Onboarding/OnboardingConfirmation.h"
#include "JournalGlimm/Onboarding/OnboardingSignedIn.h"
#include "JournalGlimm/Onboarding/PrimaryCapsule.h"
#include "JournalGlimm/Onboarding/StepDots.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "support/OnboardingStepsBed.h"
#include "support/RequestGate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>

namespace jg {

namespace {

using test::FakeAccountService;
using test::processEventsUntil;
using Kind = AccountState::Kind;

// Drives the step in two ways: through its widgets with key and mouse events, and through the
// model's onboarding calls that the sheet shares. The helpers look up the page and the form at
// each call, so a test that goes to another step and back needn't keep a pointer to a page that
// may be gone.
class OnboardingAccountStepTest : public test::OnboardingStepsBed {
protected:
    // Null while the sheet shows a page of another type.
    OnboardingAccountStep* step() const { return qobject_cast<OnboardingAccountStep*>(view()->page()); }
    OnboardingCodeForm* codeForm() const { return step() == nullptr ? nullptr : step()->codeForm(); }
    // Needs the account step on show, as step() isn't checked here. An empty result means that no
    // error is showing.
    QString pillText() const { return step()->showsError() ? step()->errorPill()->status().text : QString(); }

    // Types into the e-mail field and presses Return in it.
    void submitEmail(const QString& text)
    {
        QLineEdit* field = step()->emailField();
        // Typing replaces the selection. Without it, an address kept from an earlier attempt would
        // stay and the new one would be added to it.
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    void sendCode()
    {
        account().setEmail(QStringLiteral("ana@example.com"));
        model->onboardingPrimary();
        ASSERT_TRUE(settle());
        ASSERT_EQ(account().state().kind(), Kind::codeSent);
    }
    // Types each character as a key event of its own; QTest's key clicks
    // know only ASCII.
    static void type(QLineEdit* field, const QString& text)
    {
        for (const QChar character : text) {
            // The field takes the character from the event's text, so the key itself can stay
            // unknown.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
            QApplication::sendEvent(field, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
            QApplication::sendEvent(field, &release);
        }
    }
    void paste(QLineEdit* field, const QString& text)
    {
        // Goes through the application's clipboard, so the whole text arrives as one edit, unlike
        // type(), which sends one character at a time.
        QApplication::clipboard()->setText(text);
        field->setFocus();
        QTest::keySequence(field, QKeySequence::Paste);
    }
};

} // namespace

TEST_F(OnboardingAccountStepTest, ABlankAddressCannotBeSentByTheCapsuleAndReturnShowsTheControllersMessage)
{
    present();
    // Empty, spaces only, and spaces around a tab. The field shows each one as it was set, so
    // blanks are judged without being rewritten.
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral(" \t ")}) {
        account().setEmail(blank);
        EXPECT_TRUE(step()->sendButton()->isDisabledState()) << blank.size();
        EXPECT_EQ(step()->emailField()->text(), blank);
        // Return in the field gets through even while the capsule is disabled, which is how the
        // user comes to see the message.
        QTest::keyClick(step()->emailField(), Qt::Key_Return);
        EXPECT_EQ(pillText(), QStringLiteral("Enter your email address."));
    }
    // Counted after all three attempts: the refusal happens before a request is made.
    EXPECT_EQ(codeRequests(), 0);
    EXPECT_LE(step()->errorPill()->maximumWidth(), 420);
    EXPECT_EQ(step()->emailField()->placeholderText(), QStringLiteral("you@example.com"));
    EXPECT_EQ(step()->emailField()->accessibleName(), QStringLiteral("Email"));
}

TEST_F(OnboardingAccountStepTest,
       AnAddressIsNormalisedWhenSentAndTheFormIsBusyAndSendsOnceWhileTheRequestRuns)
{
    present();
    FakeAccountService::Switches switches;
    // The gate holds the request until open() is called below, which leaves time to look at the
    // busy form.
    switches.stall = std::make_shared<test::RequestGate>();
    accounts.setSwitches(switches);
    // An address without an @ is refused at once and puts up the pill, so there is something for
    // the next attempt to clear. It makes no request, as the count of 1 at the end shows.
    account().setEmail(QStringLiteral("nope"));
    model->onboardingPrimary();
    ASSERT_TRUE(step()->showsError());

    submitEmail(QStringLiteral(" A@B.C "));
    ASSERT_TRUE(account().isWorking());
    EXPECT_EQ(step()->emailField()->text(), QStringLiteral("a@b.c"));
    EXPECT_FALSE(step()->emailField()->isEnabled());
    EXPECT_FALSE(view()->backButton()->isEnabled());
    EXPECT_FALSE(step()->skipButton()->isEnabled());
    EXPECT_TRUE(step()->sendButton()->isBusy());
    EXPECT_FALSE(step()->showsError()) << "a new request clears the pill";
    // Two more attempts while the first request is still held, one by key on the sheet and one by
    // the model. Both must be dropped, or the count below would be above 1.
    QTest::keyClick(sheet(), Qt::Key_Return);
    model->onboardingPrimary();

    switches.stall->open();
    ASSERT_TRUE(settle());
    EXPECT_EQ(codeRequests(), 1);
    ASSERT_EQ(account().state().kind(), Kind::codeSent);
    ASSERT_NE(codeForm(), nullptr);
    EXPECT_NE(step()->skipButton(), nullptr) << "skip stays with a code sent";
    // The focus moves to a new form's field after a wait of 80 ms, measured on the fixture's
    // clock.
    fixture.clock->advance(0.08);
    EXPECT_TRUE(codeForm()->codeField()->hasFocus());
}

TEST_F(OnboardingAccountStepTest, ARefusedRequestKeepsTheAddressAndThePillGoesOnBackAndOnSkip)
{
    present();
    struct Case {
        const char* name;
        FakeAccountService::Switches switches;
    };
    FakeAccountService::Switches limited;
    limited.tooManyRequests = true;
    FakeAccountService::Switches broken;
    broken.serverError = 500;
    // Both refusals go through the same form, since the state falls back to signedOut each time
    // and the address stays in the field.
    for (const Case& refusal : {Case{"429", limited}, Case{"500", broken}}) {
        accounts.setSwitches(refusal.switches);
        submitEmail(QStringLiteral("ana@example.com"));
        ASSERT_TRUE(settle());
        EXPECT_EQ(account().state().kind(), Kind::signedOut) << refusal.name;
        EXPECT_EQ(step()->emailField()->text(), QStringLiteral("ana@example.com"));
        // Asserted, not expected, because the next line dereferences the optional.
        ASSERT_TRUE(account().error().has_value());
        EXPECT_EQ(pillText(), *account().error()) << refusal.name;
    }
    model->onboardingBack();
    EXPECT_FALSE(account().error().has_value());
    // The first call returns to the account step, and the second sends the kept address again. The
    // server error is still switched on, so the pill comes back for Skip to clear.
    model->onboardingPrimary();
    model->onboardingPrimary();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(step()->showsError());
    model->onboardingSkipSignIn();
    EXPECT_FALSE(account().error().has_value());
    EXPECT_EQ(OnboardingFlow::shared().step(), Step::microphone);
}

TEST_F(OnboardingAccountStepTest, TheCodeFieldKeepsOnlyTheFirstSixAsciiDigitsAndVerifiesOnceWhenComplete)
{
    struct Case {
        const char* name;
        QString input;
        bool pasted;
        QString shown;
        int verifications;
    };
    // Only ASCII digits count. The full-width and Arabic-Indic rows leave the field empty and
    // start no verification, although Unicode classes those characters as digits too.
    const Case cases[] = {
        {"letters, dash and space typed", QStringLiteral("12a3-45 6"), false, QStringLiteral("123456"), 1},
        {"full-width digits", QStringLiteral("１２３４５６"), false, QString(), 0},
        {"Arabic-Indic digits", QStringLiteral("١٢٣٤٥٦"), true, QString(), 0},
        {"eight digits pasted", QStringLiteral("12345678"), true, QStringLiteral("123456"), 1},
        {"a megabyte pasted", QStringLiteral("x9").repeated(512 * 1024) + QStringLiteral("87654321"), true,
         QStringLiteral("876543"), 1},
    };
    present();
    // With each code refused, the state stays codeSent and one form serves all the rows. An
    // accepted code would sign in and take the form away.
    accounts.setSwitches({.wrongCode = true});
    sendCode();
    for (const Case& entry : cases) {
        // Cleared before the count is taken, so each row begins with an empty field and is
        // measured by the difference from there.
        account().setCode(QString());
        const int before = verifications();
        CodeField* field = codeForm()->codeField();
        if (entry.pasted) {
            paste(field, entry.input);
        } else {
            type(field, entry.input);
        }
        // Rows that start no verification have no request to wait for.
        if (entry.verifications > 0) {
            ASSERT_TRUE(settle());
        }
        EXPECT_EQ(verifications() - before, entry.verifications) << entry.name;
        // A wrong code empties the field for the next try.
        if (entry.verifications == 0) {
            EXPECT_EQ(codeForm()->codeField()->text(), entry.shown) << entry.name;
        } else {
            EXPECT_EQ(codeForm()->codeField()->text(), QString()) << entry.name;
            EXPECT_FALSE(pillText().isEmpty()) << entry.name;
        }
    }
    EXPECT_EQ(account().state().kind(), Kind::codeSent) << "the form stays after wrong codes";
}

TEST_F(OnboardingAccountStepTest, TheFieldShowsTheCleanedCodeAsItIsTyped)
{
    present();
    sendCode();
    CodeField* field = codeForm()->codeField();
    QTest::keyClicks(field, QStringLiteral("1a2"));
    EXPECT_EQ(field->text(), QStringLiteral("12"));
    EXPECT_EQ(account().code(), QStringLiteral("12"));
    // The dropped letter must not move the cursor: after "1a2" it stands at 2, behind the last
    // digit kept.
    EXPECT_EQ(field->cursorPosition(), 2);
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Six-digit code"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("123456"));
    EXPECT_EQ(field->width(), 150);
    EXPECT_EQ(field->font().pixelSize(), 18);
}

TEST_F(OnboardingAccountStepTest, FiveDigitsDisableSignInAndReturnAsksForSixWhileAutoVerifyOffWaitsForReturn)
{
    present();
    sendCode();
    CodeField* field = codeForm()->codeField();
    QTest::keyClicks(field, QStringLiteral("12345"));
    EXPECT_TRUE(codeForm()->signInButton()->isDisabledState());
    // As with a blank address, Return reaches the controller past a disabled capsule and brings up
    // the message. Five digits cause no verification.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(settle());
    EXPECT_EQ(pillText(), QStringLiteral("Enter the six digits from the email."));
    EXPECT_EQ(verifications(), 0);

    account().setAutoVerify(false);
    // Empties the field of the five digits, so that the code typed next is complete and nothing
    // more.
    account().setCode(QString());
    QTest::keyClicks(codeForm()->codeField(), FakeAccountService::signInCode());
    // Gives a verification that was only queued the chance to run, so the count of 0 below means
    // that none was started.
    QCoreApplication::processEvents();
    EXPECT_EQ(verifications(), 0);
    EXPECT_FALSE(codeForm()->signInButton()->isDisabledState());
    QTest::keyClick(codeForm()->codeField(), Qt::Key_Return);
    ASSERT_TRUE(settle());
    EXPECT_EQ(verifications(), 1);
    EXPECT_EQ(account().state().kind(), Kind::signedIn);
}

TEST_F(OnboardingAccountStepTest, ACompleteCodeAlreadyThereWhenTheFormComesUpDoesNotVerify)
{
    present();
    sendCode();
    // Switched off while the complete code is put in, or setting it would verify right away. It is
    // on again before the form is left, so what follows tests the coming up of the form and not
    // the switch.
    account().setAutoVerify(false);
    account().setCode(FakeAccountService::signInCode());
    account().setAutoVerify(true);
    // Leaves the account step and comes back with the state still codeSent, so the form appears
    // with its six digits already in place.
    model->onboardingBack();
    model->onboardingPrimary();
    ASSERT_NE(codeForm(), nullptr);
    EXPECT_EQ(codeForm()->codeField()->text(), FakeAccountService::signInCode());
    // A verification queued by the form's appearance would run here and be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(verifications(), 0);
}

TEST_F(OnboardingAccountStepTest, TheResendCountdownFollowsTheClockAndAResendStartsItAgain)
{
    present();
    QDateTime now = QDateTime::currentDateTimeUtc();
    // The lambda reads the local variable by reference, so advance() below moves the controller's
    // time as well. It is set before the code is sent, so that the countdown starts from this
    // time.
    account().setNow([&now] { return now; });
    sendCode();
    const auto advance = [&now](double seconds) { now = now.addMSecs(qint64(seconds * 1000)); };
    const auto shownWait = [&] {
        // Brings the line up to the moved clock at once, without waiting for it to update by
        // itself.
        codeForm()->resendLine()->refresh();
        return codeForm()->resendLine()->shownWait();
    };
    EXPECT_TRUE(codeForm()->isCountingDown());
    // The seconds left are rounded up: after 0.2 s, 29.8 remain and show as 30. After 29.5 s, 0.5
    // remains and shows as 1. At 30 s the text is empty and the button takes its place.
    advance(0.2);
    EXPECT_EQ(shownWait(), QStringLiteral("Resend in 30 s"));
    advance(29.3);
    EXPECT_EQ(shownWait(), QStringLiteral("Resend in 1 s"));
    advance(0.5);
    EXPECT_EQ(shownWait(), QString());
    EXPECT_TRUE(codeForm()->resendLine()->resendButton()->isVisible());

    // Neither edit may affect the resend: it goes to the address the first code was sent to, and
    // the half-typed code is cleared.
    account().setEmail(QStringLiteral("someone@else.org"));
    account().setCode(QStringLiteral("12"));
    QTest::mouseClick(codeForm()->resendLine()->resendButton(), Qt::LeftButton);
    ASSERT_TRUE(settle());
    EXPECT_EQ(codeRequests(), 2);
    EXPECT_EQ(account().state().codeRequest()->email, QStringLiteral("ana@example.com"));
    EXPECT_EQ(codeForm()->codeField()->text(), QString());
    // The clock hasn't moved since the click, so a full 30 s shows again.
    EXPECT_EQ(shownWait(), QStringLiteral("Resend in 30 s"));

    // Runs out the second countdown, as the button must be there to be clicked.
    advance(30);
    accounts.setSwitches({.tooManyRequests = true});
    QTest::mouseClick(codeForm()->resendLine()->resendButton(), Qt::LeftButton);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(step()->showsError());
    EXPECT_EQ(shownWait(), QString()) << "a failed resend keeps the link";

    QTest::mouseClick(codeForm()->useAnotherEmailButton(), Qt::LeftButton);
    ASSERT_NE(step()->emailField(), nullptr);
    EXPECT_EQ(step()->emailField()->text(), QStringLiteral("ana@example.com"));
}

TEST_F(OnboardingAccountStepTest, SignedInShowsTheAccountAndMovesOnByContinueOrAfterThePause)
{
    present();
    sendCode();
    QTest::keyClicks(codeForm()->codeField(), FakeAccountService::signInCode());
    // The pause starts when the verification's continuation has run, after
    // the controller stopped working.
    ASSERT_TRUE(processEventsUntil([] { return OnboardingFlow::shared().justSignedIn(); }));
    ASSERT_EQ(account().state().kind(), Kind::signedIn);
    ASSERT_NE(step()->signedIn(), nullptr);
    EXPECT_EQ(step()->signedIn()->confirmation()->text(), QStringLiteral("Signed in as ana@example.com"));
    EXPECT_EQ(step()->skipButton(), nullptr);
    // 0.89 s is still within the pause and 0.95 s in total is past it, so the step changes
    // somewhere between the two.
    fixture.clock->advance(0.89);
    EXPECT_EQ(OnboardingFlow::shared().step(), Step::account);
    fixture.clock->advance(0.06);
    EXPECT_EQ(OnboardingFlow::shared().step(), Step::microphone);

    model->onboardingBack();
    ASSERT_NE(step(), nullptr);
    ASSERT_NE(step()->signedIn(), nullptr) << "signed in on coming back";
    // Lets the 80 ms focus wait end, so a field that was going to take the focus would have it by
    // now. The check below also passes when no widget has the focus.
    fixture.clock->advance(0.08);
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr) << "no field once signed in";
    // The clock isn't advanced after the click, so it is the button that moves on and not the
    // pause.
    QTest::mouseClick(step()->signedIn()->continueButton(), Qt::LeftButton);
    EXPECT_EQ(OnboardingFlow::shared().step(), Step::microphone);
}

TEST_F(OnboardingAccountStepTest, TheEmailFieldTakesTheFocusEightyMillisecondsAfterTheStepComesUp)
{
    present();
    // Puts the focus elsewhere first, so the field can't already have it when the wait ends.
    view()->stepDots()->setFocus();
    // One millisecond short of the 80, which the next advance completes.
    fixture.clock->advance(0.079);
    EXPECT_FALSE(step()->emailField()->hasFocus());
    fixture.clock->advance(0.001);
    EXPECT_TRUE(step()->emailField()->hasFocus());
}

TEST_F(OnboardingAccountStepTest, TwoStateChangesInQuickSuccessionEndOnTheLastStatesField)
{
    present();
    fixture.clock->advance(0.08);
    // The code form's wait starts here and would end at 80 ms. The change back to the e-mail form
    // comes at 40 ms and starts another, which ends at 120 ms.
    sendCode();
    fixture.clock->advance(0.04);
    account().useAnotherEmail();
    ASSERT_NE(step()->emailField(), nullptr);
    // Takes the focus away from the fields, so the check below sees a real change.
    view()->stepDots()->setFocus();
    // The wait started for the code form ends first; it reads the state as
    // it is then, so the code field never takes the focus.
    fixture.clock->advance(0.04);
    EXPECT_TRUE(step()->emailField()->hasFocus());
    // The second wait ends now and finds the field already focused, which must leave it as it is.
    fixture.clock->advance(0.04);
    EXPECT_TRUE(step()->emailField()->hasFocus());
}

TEST_F(OnboardingAccountStepTest, AMegabyteAddressIsRefusedByTheControllersRule)
{
    present();
    paste(step()->emailField(), QStringLiteral("a").repeated(1024 * 1024) + QStringLiteral("@b.c"));
    QTest::keyClick(step()->emailField(), Qt::Key_Return);
    EXPECT_EQ(pillText(), QStringLiteral("Enter your email address."));
    // The refusal comes before any request, with the same message as for a blank address.
    EXPECT_EQ(codeRequests(), 0);
}

} // namespace jg
