#include "JournalGlimm/Lock/UnlockDialog.h"

#include "JournalGlimm/Lock/SystemAuthentication.h"
#include "support/AwaitTask.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"

#include <atomic>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <security/pam_appl.h>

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
        return {QStringLiteral("ada"), [this, reply](QByteArray password, const Conversation& talk) {
                    ++checks;
                    received = password;
                    return reply(talk);
                }};
    }

    // The dialog of the running attempt; one that is over is hidden at once.
    UnlockDialog* dialog() const
    {
        UnlockDialog* found = nullptr;
        for (UnlockDialog* shown : window.findChildren<UnlockDialog*>()) {
            found = shown->isVisible() ? shown : found;
        }
        return found;
    }

    void type(const QString& text)
    {
        dialog()->field()->setText(text);
        dialog()->unlockButton()->click();
    }

    QWidget window;
    std::atomic<int> checks{0};
    QByteArray received;
};

const Outcome success{PAM_SUCCESS, false};

TEST_F(UnlockDialogTest, WithoutAWindowNothingOpens)
{
    const AuthResult result = AwaitTask::result(SystemAuthentication::authenticate(
        nullptr, "unlock your journal", check([](const Conversation&) { return success; })));
    EXPECT_EQ(result, AuthResult(AuthError{AuthError::notInteractive, "no window for the unlock dialog"}));
    EXPECT_EQ(checks, 0);
}

TEST_F(UnlockDialogTest, CancelNeverReachesTheLoginStack)
{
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
    QPointer<UnlockDialog> shown = dialog();
    ASSERT_TRUE(shown);
    type("s3cret pässword");
    EXPECT_EQ(AwaitTask::result(std::move(attempt)), AuthResult(true));
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(received, QStringLiteral("s3cret pässword").toUtf8());
    // Deleted later, by the loop that ran the attempt's end.
    ASSERT_TRUE(test::processEventsUntil([&] {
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
    EXPECT_FALSE(shown.field()->isUndoAvailable());
}

TEST_F(UnlockDialogTest, LaterPromptsAndMessagesAppearInTheDialog)
{
    std::optional<QByteArray> code;
    QCoro::Task<AuthResult> attempt = SystemAuthentication::authenticate(
        &window, "unlock your journal", check([&](const Conversation& talk) {
            talk.show("Touch the key", false);
            code = talk.ask("One-time code:", true);
            return code == "123456" ? success : Outcome{PAM_AUTH_ERR, false};
        }));
    type("password");
    ASSERT_TRUE(test::processEventsUntil([&] { return dialog()->promptText() == "One-time code:"; }));
    EXPECT_EQ(dialog()->informationText(), "Touch the key");
    EXPECT_EQ(dialog()->field()->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(dialog()->unlockButton()->isEnabled());
    type("123456");
    EXPECT_EQ(AwaitTask::result(std::move(attempt)), AuthResult(true));
    EXPECT_EQ(checks, 1);
}

TEST_F(UnlockDialogTest, CancelAtALaterPromptCancelsTheAttempt)
{
    QCoro::Task<AuthResult> attempt = SystemAuthentication::authenticate(
        &window, "unlock your journal", check([](const Conversation& talk) {
            return talk.ask("Code:", false) ? success : Outcome{PAM_CONV_ERR, true};
        }));
    type("password");
    ASSERT_TRUE(test::processEventsUntil([&] { return dialog()->promptText() == "Code:"; }));
    dialog()->cancelButton()->click();
    const AuthResult result = AwaitTask::result(std::move(attempt));
    ASSERT_TRUE(std::holds_alternative<AuthError>(result));
    EXPECT_EQ(std::get<AuthError>(result).code, AuthError::userCancel);
}

TEST_F(UnlockDialogTest, LoginStackResults)
{
    struct Case {
        Outcome outcome;
        AuthResult result;
    };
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
