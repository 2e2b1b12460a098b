#pragma once

#include "JournalGlimm/Account/CodeField.h"

#include <memory>
#include <optional>
#include <QTimer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace jg {

class AccountController;
class ResendLine;
class SettingsSection;
class Fade;
class StatusPill;

// Signing in with an e-mailed code, in the account pane: the e-mail step
// (address and "Send code") while signed out, the code step (the six digits,
// "Sign in", the resend countdown and "Use another email") once a code was
// sent, and the controller's error below either. Both fields are bound to the
// controller's `email` and `code`; the section holds nothing of the account
// itself beyond which field has the focus.
class SignInSection : public QWidget {
    Q_OBJECT

public:
    enum class Field { email, code };

    static constexpr int codeFieldWidth = 130;
    // How often the resend countdown is redrawn.
    static constexpr int resendTickMilliseconds = 1000;

    explicit SignInSection(AccountController& account, QWidget* parent = nullptr);
    ~SignInSection() override;

    // Re-reads the controller: the step, both fields, busy state, the resend
    // control and the error.
    void refresh();

    // The step on show: the e-mail step, or the code step once a code was sent.
    Field step() const { return m_step; }
    SettingsSection* section() const { return m_section; }
    QLineEdit* emailField() const { return m_emailField; }
    QAbstractButton* sendButton() const { return m_send; }
    CodeField* codeField() const { return m_codeField; }
    QAbstractButton* signInButton() const { return m_signIn; }
    // "We sent a six-digit code to …".
    QString codeSentence() const;
    // "Resend in 12 s" while the wait runs; empty once "Resend code" shows.
    QString shownResendWait() const;
    QAbstractButton* resendButton() const;
    QAbstractButton* useAnotherEmailButton() const { return m_useAnotherEmail; }
    bool showsSpinner() const;
    StatusPill* errorPill() const { return m_error; }
    bool showsError() const;
    // The countdown's timer: it exists only while the code step shows.
    const QTimer* resendTimer() const { return m_resendTimer.get(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRefresh() { m_refresh.start(); }
    void codeChanged();
    void send();
    void verify();
    void useAnotherEmail();
    void showStep(Field step);
    void focusStep();

    AccountController& m_account;
    SettingsSection* m_section;
    Field m_step = Field::email;
    bool m_stepShown = false;

    QWidget* m_emailStep;
    QLineEdit* m_emailField;
    QAbstractButton* m_send;
    QWidget* m_emailSpinner;

    QWidget* m_codeStep;
    QLabel* m_sentence;
    CodeField* m_codeField;
    QAbstractButton* m_signIn;
    QWidget* m_codeSpinner;
    ResendLine* m_resendLine;
    QAbstractButton* m_useAnotherEmail;
    std::unique_ptr<QTimer> m_resendTimer;

    StatusPill* m_error;
    Fade* m_errorFade;
    QTimer m_refresh;
};

} // namespace jg
