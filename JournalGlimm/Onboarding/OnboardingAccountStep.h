#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLineEdit;

namespace jg {

class AppModel;
class Fade;
class OnboardingCodeForm;
class OnboardingEmblem;
class OnboardingSignedIn;
class PrimaryCapsule;
class StatusPill;

// The second onboarding step: the emblem, the sign-in group the account's
// state chooses (the e-mail form, the code form or the signed-in view), the
// account's error under it, and "Skip for now" while not signed in. The sheet
// builds it afresh whenever the account's state changes; in between it
// follows the busy state, the address and the error.
class OnboardingAccountStep final : public QWidget {
    Q_OBJECT

public:
    static constexpr int groupWidth = 420;
    static constexpr int groupGap = 24;
    static constexpr int emailFormSpacing = 12;
    static constexpr int emailRowSpacing = 10;
    static constexpr int emailFieldWidth = 260;
    static constexpr int pillGap = 10;
    static constexpr int bottomSpacerMinimum = 12;
    static constexpr int skipNoteGap = 4;
    static constexpr double errorFadeSeconds = 0.15;
    // Shown as it is: an address of a domain kept for examples.
    static inline const QString emailPlaceholder = QStringLiteral("you@example.com");

    OnboardingAccountStep(AppModel& model, OnboardingEmblem* emblem, QWidget* parent = nullptr);

    void refresh();

    // The step's capsule: "Send code", "Sign in" or "Continue".
    PrimaryCapsule* primary() const;
    QLineEdit* emailField() const { return m_emailField; }
    PrimaryCapsule* sendButton() const { return m_send; }
    OnboardingCodeForm* codeForm() const { return m_codeForm; }
    OnboardingSignedIn* signedIn() const { return m_signedIn; }
    StatusPill* errorPill() const { return m_error; }
    bool showsError() const;
    // Absent once signed in.
    QAbstractButton* skipButton() const { return m_skip; }

    // Spaces and tabs only: line breaks do not make an address blank.
    static bool isBlankAddress(const QString& text);

private:
    QWidget* emailForm();

    AppModel& m_model;
    QLineEdit* m_emailField = nullptr;
    PrimaryCapsule* m_send = nullptr;
    OnboardingCodeForm* m_codeForm = nullptr;
    OnboardingSignedIn* m_signedIn = nullptr;
    StatusPill* m_error;
    Fade* m_errorFade;
    QAbstractButton* m_skip = nullptr;
};

} // namespace jg
