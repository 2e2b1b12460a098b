#include "JournalGlimm/Lock/SystemAuthentication.h"

#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Lock/UnlockDialog.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <openssl/crypto.h>
#include <QCoroFuture>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent>
#include <security/pam_appl.h>

namespace jg::SystemAuthentication {

namespace {

// Carries the login stack's later prompts and messages from the worker to
// the dialog and the user's answers back. Lives on the GUI thread, kept by
// the attempt until its worker has returned, so the worker may always post
// to it.
class DialogConversation final : public QObject {
public:
    explicit DialogConversation(UnlockDialog* dialog) : m_dialog(dialog)
    {
        connect(dialog, &UnlockDialog::unlockChosen, this, [this] { deliver(m_dialog->takeTypedText()); });
        connect(dialog, &QDialog::rejected, this, [this] { deliver(std::nullopt); });
        connect(dialog, &QObject::destroyed, this, [this] { deliver(std::nullopt); });
    }

    PamAuthenticator::Conversation conversation()
    {
        return {[this](const QString& prompt, bool echo) { return ask(prompt, echo); },
                [this](const QString& text, bool isError) {
                    show(text, isError);
                }};
    }

    bool userCancelled() const
    {
        std::lock_guard lock(m_mutex);
        return m_cancelled;
    }

private:
    // Worker thread.
    std::optional<QByteArray> ask(const QString& prompt, bool echo)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_cancelled) {
                return std::nullopt;
            }
            m_waiting = true;
            m_answer.reset();
        }
        QMetaObject::invokeMethod(
            this,
            [this, prompt, echo] {
                if (m_dialog) {
                    m_dialog->ask(prompt, echo);
                } else {
                    deliver(std::nullopt);
                }
            },
            Qt::QueuedConnection);
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_answer.has_value(); });
        m_waiting = false;
        return std::exchange(m_answer, std::nullopt).value();
    }

    // Worker thread.
    void show(const QString& text, bool isError)
    {
        QMetaObject::invokeMethod(
            this,
            [this, text, isError] {
                if (m_dialog) {
                    m_dialog->showMessage(text, isError);
                }
            },
            Qt::QueuedConnection);
    }

    // GUI thread: Unlock while a prompt waits answers it; Cancel or the
    // dialog going answers none and cancels the attempt.
    void deliver(std::optional<QByteArray> typed)
    {
        bool answered = false;
        {
            std::lock_guard lock(m_mutex);
            if (!typed) {
                m_cancelled = true;
            }
            if (m_waiting && !m_answer) {
                m_answer = std::move(typed);
                answered = true;
            } else if (typed && !typed->isEmpty()) {
                // Unlock with no prompt waiting: there is nothing to answer.
                OPENSSL_cleanse(typed->data(), size_t(typed->size()));
            }
        }
        if (answered && m_dialog) {
            m_dialog->setChecking(true);
        }
        m_changed.notify_all();
    }

    QPointer<UnlockDialog> m_dialog;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_waiting = false;
    bool m_cancelled = false;
    std::optional<std::optional<QByteArray>> m_answer;
};

// Waits for the user's next choice: true for Unlock, false for Cancel or
// the dialog going away.
QCoro::Task<bool> nextChoice(UnlockDialog* dialog)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    const auto settle = [promise](bool unlock) {
        if (!promise->future().isFinished()) {
            promise->addResult(unlock);
            promise->finish();
        }
    };
    QObject context;
    QObject::connect(dialog, &UnlockDialog::unlockChosen, &context, [settle] { settle(true); });
    QObject::connect(dialog, &QDialog::rejected, &context, [settle] { settle(false); });
    QObject::connect(dialog, &QObject::destroyed, &context, [settle] { settle(false); });
    co_return co_await promise->future();
}

// Hidden at once, deleted once the loop is back: the attempt may have ended
// inside one of the dialog's own signals.
void dismiss(UnlockDialog* dialog)
{
    if (dialog != nullptr) {
        dialog->hide();
        dialog->deleteLater();
    }
}

// The lock card the dialog would otherwise cover, when the window shows one.
void placeBesideLockCard(UnlockDialog& dialog, QWidget& window)
{
    for (const QWidget* card : window.findChildren<QWidget*>(QString(UnlockDialog::keepClearName))) {
        if (card->isVisible()) {
            dialog.keepClearOf(QRect(card->mapToGlobal(QPoint(0, 0)), card->size()));
            return;
        }
    }
}

AuthError cancelled()
{
    return AuthError{AuthError::userCancel, QStringLiteral("cancelled in the unlock dialog")};
}

} // namespace

PasswordCheck loginStack(const PamAuthenticator::Options& options)
{
    const PamAuthenticator authenticator(options);
    return {authenticator.user(),
            [authenticator](QByteArray password, const PamAuthenticator::Conversation& conversation) {
                return authenticator.authenticate(std::move(password), conversation);
            }};
}

bool canAuthenticate(const PamAuthenticator::Options& options)
{
    return PamAuthenticator(options).readiness() == PamAuthenticator::Readiness::ready;
}

AuthResult resultOf(const PamAuthenticator::Outcome& outcome)
{
    const QString description = QStringLiteral("PAM ") + QString::number(outcome.code);
    if (outcome.cancelled) {
        return cancelled();
    }
    switch (outcome.code) {
    case PAM_SUCCESS:
        return true;
    case PAM_AUTH_ERR:
    case PAM_USER_UNKNOWN:
    case PAM_MAXTRIES:
        return AuthError{AuthError::authenticationFailed, description};
    default:
        return AuthError{std::nullopt, description};
    }
}

QCoro::Task<AuthResult> authenticate(QWidget* window, const QString& reason, PasswordCheck check)
{
    if (window == nullptr) {
        co_return AuthError{AuthError::notInteractive, QStringLiteral("no window for the unlock dialog")};
    }
    QPointer<UnlockDialog> dialog = new UnlockDialog(check.user, reason, window);
    // Cancel may come at any moment, also between Unlock and the check.
    const auto rejected = std::make_shared<bool>(false);
    QObject::connect(dialog, &QDialog::rejected, dialog, [rejected] { *rejected = true; });
    placeBesideLockCard(*dialog, *window);
    dialog->open();
    // A wrong password keeps the dialog open with the failure under the
    // field; every other answer ends the attempt.
    while (true) {
        const bool unlock = co_await nextChoice(dialog);
        if (!unlock || !dialog || *rejected) {
            dismiss(dialog);
            co_return cancelled();
        }
        QByteArray password = dialog->takeTypedText();
        dialog->showMessage(QString(), true);
        dialog->setChecking(true);
        // Kept here until the worker has returned; the worker only borrows
        // it, so it is never deleted on the worker's thread.
        const auto conversation = std::make_unique<DialogConversation>(dialog);
        QFuture<PamAuthenticator::Outcome> checking = QtConcurrent::run(
            [check = check.check, talk = conversation->conversation(),
             password = std::move(password)]() mutable { return check(std::move(password), talk); });
        const PamAuthenticator::Outcome outcome = co_await checking;
        if (conversation->userCancelled() || *rejected || !dialog) {
            dismiss(dialog);
            co_return cancelled();
        }
        if (outcome.code != PAM_AUTH_ERR) {
            dismiss(dialog);
            co_return resultOf(outcome);
        }
        log(QStringLiteral("lock: password refused (PAM ") + QString::number(outcome.code) +
            QStringLiteral(")"));
        dialog->setChecking(false);
        dialog->showMessage(*AppLock::message(std::get<AuthError>(resultOf(outcome))), true);
    }
}

} // namespace jg::SystemAuthentication
