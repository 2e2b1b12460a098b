#pragma once

#include <QWidget>

namespace jg {

class AppModel;
class OnboardingConfirmation;
class PrimaryCapsule;

// The account step once signed in: "Signed in as …" and "Continue", which
// moves on at once instead of waiting out the pause.
class OnboardingSignedIn final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 10;
    static constexpr int continueTopMargin = 6;

    OnboardingSignedIn(AppModel& model, const QString& email, QWidget* parent = nullptr);

    OnboardingConfirmation* confirmation() const { return m_confirmation; }
    PrimaryCapsule* continueButton() const { return m_continue; }

private:
    OnboardingConfirmation* m_confirmation;
    PrimaryCapsule* m_continue;
};

} // namespace jg
