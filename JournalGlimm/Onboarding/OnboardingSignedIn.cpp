/*
 * Stacks the confirmation for the given address over a button that hands its click to the model's
 * onboardingPrimary. The model is not stored but captured by the click handler, so it must outlive
 * this widget.
 */
#include "JournalGlimm/Onboarding/OnboardingSignedIn.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Onboarding/OnboardingConfirmation.h"
#include "JournalGlimm/Onboarding/PrimaryCapsule.h"

#include <QVBoxLayout>

namespace jg {

OnboardingSignedIn::OnboardingSignedIn(AppModel& model, const QString& email, QWidget* parent)
    : QWidget(parent),
      m_confirmation(new OnboardingConfirmation(L10n::format(QStringLiteral("Signed in as %@"), email))),
      m_continue(new PrimaryCapsule(L10n::string(QStringLiteral("Continue"))))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addWidget(m_confirmation, 0, Qt::AlignHCenter);
    // Comes on top of the layout's own spacing, so the button stands 10 + 6 = 16 px below the
    // confirmation.
    column->addSpacing(continueTopMargin);
    column->addWidget(m_continue, 0, Qt::AlignHCenter);
    connect(m_continue, &QAbstractButton::clicked, this, [&model] { model.onboardingPrimary(); });
}

} // namespace jg
