/*
 * Shows the controller's code and working state in the code field and buttons, and passes what the
 * user does on to the model or the controller. Return in the field and a click on the button both
 * end in onboardingPrimary, while a code that becomes complete by itself goes through codeChanged
 * to onboardingVerify. Every state change is drawn by refresh, which reads the controller afresh
 * and keeps no copy here. The resend line is also refreshed by a timer that runs between showEvent
 * and hideEvent.
 */
#include "JournalGlimm/Onboarding/OnboardingCodeForm.h"

#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/CodeField.h"
#include "JournalGlimm/Account/ResendLine.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Onboarding/OnboardingView.h"
#include "JournalGlimm/Onboarding/PrimaryCapsule.h"
#include "JournalGlimm/Style/LinkButton.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"
#include "JournalServices/Account/AccountInput.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace jg {

// The widgets are made without a parent and become children of the form once their rows join the
// column layout. The model is kept by reference, so it must outlive the form.
OnboardingCodeForm::OnboardingCodeForm(AppModel& model, const QString& email, QWidget* parent)
    : QWidget(parent), m_model(model),
      m_message(new TokenLabel(Palette::ink(), Typography::systemFont(OnboardingView::calloutSize))),
      m_codeField(new CodeField(model.account(), codeFieldWidth)),
      m_signIn(new PrimaryCapsule(L10n::string(QStringLiteral("Sign in")))),
      m_resendLine(new ResendLine(model.account())),
      m_useAnotherEmail(
          new LinkButton(L10n::string(QStringLiteral("Use another email")), Typography::small()))
{
    AccountController& account = model.account();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);

    // The address is written into the text here and not kept, and refresh leaves the message
    // alone.
    m_message->setText(
        L10n::format(QStringLiteral("We sent a six-digit code to %@. It works for 10 minutes."), email));
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);
    column->addWidget(m_message);

    // Equal stretches on both sides keep the field and the button together in the middle, whatever
    // the form's width.
    auto* codeRow = new QHBoxLayout;
    codeRow->setSpacing(codeRowSpacing);
    m_codeField->setObjectName(QStringLiteral("onboarding-code"));
    m_codeField->setAlignment(Qt::AlignCenter);
    m_codeField->showCode(account.code());
    OnboardingView::submitOnReturn(m_codeField, [this] { m_model.onboardingPrimary(); });
    codeRow->addStretch(1);
    codeRow->addWidget(m_codeField);
    codeRow->addWidget(m_signIn);
    codeRow->addStretch(1);
    column->addLayout(codeRow);
    connect(m_signIn, &QAbstractButton::clicked, this, [this] { m_model.onboardingPrimary(); });

    auto* resendRow = new QHBoxLayout;
    resendRow->setSpacing(resendRowSpacing);
    resendRow->addStretch(1);
    resendRow->addWidget(m_resendLine);
    resendRow->addWidget(m_useAnotherEmail);
    resendRow->addStretch(1);
    column->addLayout(resendRow);
    connect(m_useAnotherEmail, &QAbstractButton::clicked, &account, &AccountController::useAnotherEmail);

    // The countdown is read again only while it can be seen.
    m_tick.setInterval(resendTickMilliseconds);
    // Each tick goes straight to the resend line, so the code field and the buttons are not
    // touched once a second.
    connect(&m_tick, &QTimer::timeout, m_resendLine, &ResendLine::refresh);
    // Connected now: a code already complete when the form comes up does
    // not verify, only a change after it.
    connect(&account, &AccountController::codeChanged, this, &OnboardingCodeForm::codeChanged);
    connect(&account, &AccountController::isWorkingChanged, this, &OnboardingCodeForm::refresh);
    // The signals tell only of later changes; a controller that is already working, or already
    // holds a code, is taken up here.
    refresh();
}

void OnboardingCodeForm::refresh()
{
    const AccountController& account = m_model.account();
    const bool working = account.isWorking();
    m_codeField->showCode(account.code());
    m_codeField->setEnabled(!working);
    m_signIn->setBusy(working);
    // Busy and disabled are set apart: while a complete code is being verified the button is busy
    // but not disabled, and with an incomplete code and no work running it is disabled but not
    // busy.
    m_signIn->setDisabledState(!AccountInput::isCompleteCode(account.code()));
    m_useAnotherEmail->setEnabled(!working);
    m_resendLine->refresh();
}

void OnboardingCodeForm::codeChanged()
{
    // Drawn first, so the field and the button match the new code before a verification starts.
    refresh();
    const AccountController& account = m_model.account();
    // The model ignores a verification while one runs, so a Return landing
    // with the sixth digit sends one only.
    if (account.autoVerify() && AccountInput::isCompleteCode(account.code())) {
        m_model.onboardingVerify();
    }
}

void OnboardingCodeForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Brings the line up to date at once; the first tick comes a full interval, 1000 ms, later.
    m_resendLine->refresh();
    m_tick.start();
}

void OnboardingCodeForm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_tick.stop();
}

} // namespace jg
