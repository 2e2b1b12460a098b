/*
 * Drives SystemAuthentication::authenticate and the dialog it opens, with a scripted password
 * check in place of PAM. A test starts the attempt, types and clicks in the dialog found under
 * `window`, then awaits the task for its result. The check runs on another thread, since some
 * replies block while the test goes on processing events. It leaves its traces in `checks` and
 * `received`, which belong to the fixture, so an attempt has to be finished before the test
 * returns.
 */
#include "JournalGlimm/Lock/UnlockDialog.h"

#include "JournalGlimm/Lock/SystemAuthentication.h"
#include "support/AwaitTask.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"

#include <atomic>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <security/pam_appl.h>
#include <semaphore>

namespace jg {
namespace {

using Outcome = PamAuthenticator::Outcome;
using Conversation = PamAuthenticator::Conversation;

class UnlockDialogTest : public test::EnglishInterfaceTest {
protected:
    // A check that records what reached it and answers with `reply`, which
    // may talk to the user first.
    SystemAuthentication::PasswordCheck check(std::function<Outcome(const Conversation&)> reply)
    {
        // The password is stored before `reply` runs, so a reply can decide by `received`. The
        // lambda holds `this` and whatever the reply captured by reference, and all of that must
        // outlive the check.
        return {QStringLiteral("ada"), [this, reply](QByteArray password, const Conversation& talk) {
                    ++checks;
                    received = password;
                    return reply(talk);
                }};
    }

    // The dialog of the running attempt; one that is over is hidden at once.
    UnlockDialog* dialog() const
    {
        // Null when no dialog is visible, which is also the state after an attempt has ended.
        UnlockDialog* found = nullptr;
        for (UnlockDialog* shown : window.findChildren<UnlockDialog*>()) {
            found = shown->isVisible() ? shown : found;
        }
        return found;
    }

    // Needs a visible dialog. The click returns before the check has answered, so callers wait on
    // the dialog or on the task afterwards.
    void type(const QString& text)
    {
        dialog()->field()->setText(text);
        dialog()->unlockButton()->click();
    }

    QWidget window;
    // Atomic because the checking thread counts while the test may read.
    std::atomic<int> checks{0};
    QByteArray received;
};

// The second member tells whether the user cancelled a prompt; LoginStackResults pairs true with
// `userCancel`.
const Outcome success{PAM_SUCCESS, false};

TEST_F(UnlockDialogTest, WithoutAWindowNothingOpens)
{
    const AuthResult result = AwaitTask::result(SystemAuthentication::authenticate(
        nullptr, "unlock your journal", check([](const Conversation&) { return success; })));
    EXPECT_EQ(result, AuthResult(AuthError{AuthError::notInteractive, "no window for the unlock dialog"}));
    // The reply would have been success, so a count of zero shows that the missing window alone
    // ended the attempt.
    EXPECT_EQ(checks, 0);
}

TEST_F(UnlockDialogTest, CancelNeverReachesTheLoginStack)
{
    // The coroutine runs up to its open dialog before the call returns, so the dialog can be
    // looked up without processing events first.
    QCoro::Task<AuthResult> attempt = SystemAuthentication::authenticate(
        &window, "unlock your journal", check([](const Conversation&) { return success; }));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->windowModality(), Qt::WindowModal);
    dialog()->field()->setText("typed but not sent");
    dialog()->cancelButton()->click();
    const AuthResult result = AwaitTask::result(std::move(attempt));
    ASSERT_TRUE(std::holds_alternative<AuthError>(result));
    EXPECT_EQ(std::get<AuthError>(result).code, AuthError::userCancel);
    EXPECT_EQ(checks, 0);
}

TEST_F(UnlockDialogTest, UnlockChecksTheTypedPasswordOnce)
{
    test::LogRecorder log;
    QCoro::Task<AuthResult> attempt = SystemAuthentication::authenticate(
        &window, "unlock your journal", check([](const Conversation&) { return success; }));
    // The dialog is deleted after the attempt, and only a guarded pointer can be asked about that
    // below.
    QPointer<UnlockDialog> shown = dialog();
    ASSERT_TRUE(shown);
    type("s3cret pässword");
    EXPECT_EQ(AwaitTask::result(std::move(attempt)), AuthResult(true));
    EXPECT_EQ(checks, 1);
    // The check gets UTF-8: the ä takes two bytes, so these 15 characters arrive as 16 bytes.
    EXPECT_EQ(received, QStringLiteral("s3cret pässword").toUtf8());
    // Deleted later, by the loop that ran the attempt's end.
    ASSERT_TRUE(test::processEventsUntil([&] {
        // Ordinary event processing can leave deferred deletes in the queue, so each poll sends
        // them explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown.isNull();
    }));
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains("s3cret")) << line.toStdString();
    }
}

TEST_F(UnlockDialogTest, TakingTheTypedTextEmptiesTheField)
{
    UnlockDialog shown("ada", "unlock your journal", &window);
    shown.field()->setText("s3cret");
    EXPECT_EQ(shown.takeTypedText(), QByteArray("s3cret"));
    EXPECT_TRUE(shown.field()->text().isEmpty());
    // Clearing the text is not enough: an undo step left in the field could bring the password
    // back.
    EXPECT_FALSE(shown.field()->isUndoAvailable());
}

TEST_F(UnlockDialogTest, LaterPromptsAndMessagesAppearInTheDialog)
{
    // Stays empty if the prompt is cancelled, and an empty optional never equals the code, so only
    // the typed digits give success.
    std::optional<QByteArray> code;
    QCoro::Task<AuthResult> attempt = SystemAuthentication::authenticate(
        &window, "unlock your journal", check([&](const Conversation& talk) {
            talk.show("Touch the key", false);
            code = talk.ask("One-time code:", true);
            return code == "123456" ? success : Outcome{PAM_AUTH_ERR, false};
        }));
    type("password");
    // The code goes into the same field as the password, so typing has to wait until the dialog
    // shows the later prompt.
    ASSERT_TRUE(test::processEventsUntil([&] { return dialog()->promptText() == "One-time code:"; }));
    EXPECT_EQ(dialog()->informationText(), "Touch the key");
    EXPECT_EQ(dialog()->field()->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(dialog()->unlockButton()->isEnabled());
    type("123456");
    EXPECT_EQ(AwaitTask::result(std::move(attempt)), AuthResult(true));
    // Two texts were typed but only one check ran: the second answered `ask` inside the running
    // check.
    EXPECT_EQ(checks, 1);
}

TEST_F(UnlockDialogTest, CancelAtALaterPromptCancelsTheAttempt)
{
    QCoro::Task<AuthResult> attempt = SystemAuthentication::authenticate(
        &window, "unlock your journal", check([](const Conversation& talk) {
            // A cancelled prompt makes `ask` return an empty optional. The reply then reports a
            // conversation error with the cancel flag set, and that flag is what turns the result
            // into `userCancel`.
            return talk.ask("Code:", false) ? success : Outcome{PAM_CONV_ERR, true};
        }));
    type("password");
    ASSERT_TRUE(test::processEventsUntil([&] { return dialog()->promptText() == "Code:"; }));
    dialog()->cancelButton()->click();
    const AuthResult result = AwaitTask::result(std::move(attempt));
    ASSERT_TRUE(std::holds_alternative<AuthError>(result));
    EXPECT_EQ(std::get<AuthError>(result).code, AuthError::userCancel);
}

TEST_F(UnlockDialogTest, AWrongPasswordKeepsTheDialogOpenWithTheFailureUnderTheField)
{
    test::LogRecorder log;
    // Each check waits until the test lets it answer, as a slow stack does.
    std::counting_semaphore<2> answer(0);
    QCoro::Task<AuthResult> attempt =
        SystemAuthentication::authenticate(&window, "unlock your journal", check([&](const Conversation&) {
            answer.acquire();
            return received == "right" ? success : Outcome{PAM_AUTH_ERR, false};
        }));
    QPointer<UnlockDialog> shown = dialog();
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->isChecking());
    EXPECT_FALSE(shown->busySign()->isVisibleTo(shown));

    type("wrong");
    // The check is held at the semaphore, so the busy state cannot pass before the assertions
    // below have seen it.
    ASSERT_TRUE(test::processEventsUntil([&] { return shown->isChecking(); }));
    EXPECT_TRUE(shown->busySign()->isVisibleTo(shown));
    EXPECT_FALSE(shown->unlockButton()->isEnabled());
    EXPECT_FALSE(shown->field()->isEnabled());
    EXPECT_TRUE(shown->cancelButton()->isEnabled());
    answer.release();
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown->isChecking(); }));
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(dialog(), shown.data()) << "the same dialog stays";
    EXPECT_EQ(shown->errorText(), "That didn't match. Try again.");
    EXPECT_TRUE(shown->field()->isEnabled());
    EXPECT_TRUE(shown->field()->text().isEmpty());
    EXPECT_EQ(log.linesStartingWith("lock: password refused (PAM 7)").size(), 1);

    // Still the same attempt and task: a refusal does not complete it, and the second try runs a
    // second check.
    type("right");
    ASSERT_TRUE(test::processEventsUntil([&] { return shown->isChecking(); }));
    EXPECT_EQ(shown->errorText(), QString()) << "a new try clears the last failure";
    answer.release();
    EXPECT_EQ(AwaitTask::result(std::move(attempt)), AuthResult(true));
    EXPECT_EQ(checks, 2);
}

TEST_F(UnlockDialogTest, CancelAfterUnlockEndsTheAttemptOnceTheStackAnswers)
{
    // Cancel while the stack checks, and before the check has even begun.
    for (const bool whileChecking : {true, false}) {
        SCOPED_TRACE(whileChecking);
        std::binary_semaphore answer(0);
        QCoro::Task<AuthResult> attempt = SystemAuthentication::authenticate(
            &window, "unlock your journal", check([&](const Conversation&) {
                answer.acquire();
                return Outcome{PAM_AUTH_ERR, false};
            }));
        UnlockDialog* shown = dialog();
        ASSERT_NE(shown, nullptr);
        type("wrong");
        // Without this wait Cancel follows the Unlock click directly, with no events processed in
        // between.
        if (whileChecking) {
            ASSERT_TRUE(test::processEventsUntil([&] { return shown->isChecking(); }));
        }
        shown->cancelButton()->click();
        EXPECT_FALSE(shown->isVisible());
        // The dialog is already hidden, but a check that has begun still blocks, and the attempt
        // cannot end until it returns. If no check is waiting, the release merely leaves the count
        // at one. The semaphore lives for one round of the loop, so the task is awaited within it.
        answer.release();
        const AuthResult result = AwaitTask::result(std::move(attempt));
        ASSERT_TRUE(std::holds_alternative<AuthError>(result));
        // The reply was a refusal, so this code shows that the cancel outweighs what the stack
        // answered.
        EXPECT_EQ(std::get<AuthError>(result).code, AuthError::userCancel);
    }
}

TEST_F(UnlockDialogTest, TheDialogIsWideEnoughForItsTitleAndOpensBesideTheLockCard)
{
    // The card lies in the exact middle: 160 pixels remain on its left and right (700 - 160 - 380)
    // and 130 above and below (460 - 130 - 200). A dialog centred on the window would therefore
    // cover it.
    window.setGeometry(40, 40, 700, 460);
    auto* card = new QWidget(&window);
    card->setObjectName(UnlockDialog::keepClearName);
    card->setGeometry(160, 130, 380, 200);
    window.show();
    // The positions compared below are global ones, so the window has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QCoro::Task<AuthResult> attempt = SystemAuthentication::authenticate(
        &window, "unlock your journal", check([](const Conversation&) { return success; }));
    UnlockDialog* shown = dialog();
    ASSERT_NE(shown, nullptr);
    QFont titleFont = shown->font();
    titleFont.setBold(true);
    EXPECT_GE(shown->width(),
              QFontMetrics(titleFont).horizontalAdvance(shown->shownTitle()) + UnlockDialog::titleBarRoom);
    EXPECT_TRUE(shown->shownTitle().startsWith("Unlock Journal"));
    const QRect cardArea(card->mapToGlobal(QPoint(0, 0)), card->size());
    EXPECT_FALSE(shown->frameGeometry().intersects(cardArea));
    // Ends the attempt so that the task can be awaited before the card and window go.
    shown->cancelButton()->click();
    AwaitTask::result(std::move(attempt));
}

TEST_F(UnlockDialogTest, LoginStackResults)
{
    struct Case {
        Outcome outcome;
        AuthResult result;
    };
    // Codes 7, 10 and 11 count as a failed authentication. Codes 9, 3 and 26 carry no error code,
    // only the PAM number as detail, because the stack failed without judging the password.
    const Case cases[] = {
        {{PAM_SUCCESS, false}, true},
        {{PAM_AUTH_ERR, false}, AuthError{AuthError::authenticationFailed, "PAM 7"}},
        {{PAM_USER_UNKNOWN, false}, AuthError{AuthError::authenticationFailed, "PAM 10"}},
        {{PAM_MAXTRIES, false}, AuthError{AuthError::authenticationFailed, "PAM 11"}},
        {{PAM_AUTHINFO_UNAVAIL, false}, AuthError{std::nullopt, "PAM 9"}},
        {{PAM_SERVICE_ERR, false}, AuthError{std::nullopt, "PAM 3"}},
        {{PAM_ABORT, false}, AuthError{std::nullopt, "PAM 26"}},
        {{PAM_CONV_ERR, true}, AuthError{AuthError::userCancel, "cancelled in the unlock dialog"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome.code);
        EXPECT_EQ(SystemAuthentication::resultOf(c.outcome), c.result);
    }
}

} // namespace
} // namespace jg
