#pragma once

#include <QTimer>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace jg {

class AppModel;
class CodeField;
class PrimaryCapsule;
class ResendLine;

// The account step once a code was sent: where it went, the code field with
// "Sign in", and the resend row with "Use another email". It verifies by
// itself when the controller's code becomes complete after the form came up.
class OnboardingCodeForm final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 12;
    static constexpr int codeFieldWidth = 150;
    static constexpr int codeRowSpacing = 10;
    static constexpr int resendRowSpacing = 16;
    static constexpr int resendTickMilliseconds = 1000;

    OnboardingCodeForm(AppModel& model, const QString& email, QWidget* parent = nullptr);

    void refresh();

    QLabel* message() const { return m_message; }
    CodeField* codeField() const { return m_codeField; }
    PrimaryCapsule* signInButton() const { return m_signIn; }
    ResendLine* resendLine() const { return m_resendLine; }
    QAbstractButton* useAnotherEmailButton() const { return m_useAnotherEmail; }
    bool isCountingDown() const { return m_tick.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void codeChanged();

    AppModel& m_model;
    QLabel* m_message;
    CodeField* m_codeField;
    PrimaryCapsule* m_signIn;
    ResendLine* m_resendLine;
    QAbstractButton* m_useAnotherEmail;
    QTimer m_tick;
};

} // namespace jg
