#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace jg {

class AccountController;

// The resend control of both sign-in forms: "Resend in %d s" while the
// controller's wait runs, then the "Resend code" link, which sends a new code
// to the address the last one went to.
class ResendLine final : public QWidget {
    Q_OBJECT

public:
    explicit ResendLine(AccountController& account, QWidget* parent = nullptr);

    // Reads the wait at the controller's clock and the busy state again.
    void refresh();

    // "Resend in 12 s" while the wait runs; empty once "Resend code" shows.
    QString shownWait() const;
    QLabel* waitLabel() const { return m_wait; }
    QAbstractButton* resendButton() const { return m_resend; }

    // Sends again where the last code went, whatever the e-mail field holds.
    static void resend(AccountController& account);

private:
    AccountController& m_account;
    QLabel* m_wait;
    QAbstractButton* m_resend;
};

} // namespace jg
