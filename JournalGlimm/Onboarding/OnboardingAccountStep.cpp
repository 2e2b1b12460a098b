/*
 * Lays out the sign-in page of the onboarding and keeps it in step with the account. The
 * constructor picks one of three groups from the account's state, and that choice holds for the
 * life of the widget. Typed text goes straight to the account, whose signals lead back to one
 * refresh that reads everything anew. The buttons here change nothing themselves: they hand over
 * to the model.
 */
#include "JournalGlimm/Onboarding/OnboardingAccountStep.h"

#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Onboarding/OnboardingCodeForm.h"
#include "JournalGlimm/Onboarding/OnboardingEmblem.h"
#include "JournalGlimm/Onboarding/OnboardingSignedIn.h"
#include "JournalGlimm/Onboarding/OnboardingView.h"
#include "JournalGlimm/Onboarding/PrimaryCapsule.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/Style/Fade.h"
#include "JournalGlimm/Style/LinkButton.h"
#include "JournalGlimm/Style/Typography.h"

#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace jg {

// The emblem comes from the caller, and adding it to the layout makes it a child of this step. The
// pill starts without a parent and gets one the same way.
OnboardingAccountStep::OnboardingAccountStep(AppModel& model, OnboardingEmblem* emblem, QWidget* parent)
    : QWidget(parent), m_model(model), m_error(new StatusPill)
{
    setObjectName(QStringLiteral("onboarding-account-step"));
    AccountController& account = model.account();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(emblem, 0, Qt::AlignHCenter);
    column->addSpacing(groupGap);

    QWidget* group = nullptr;
    const AccountState& state = account.state();
    // A pending code request wins over a signed-in snapshot. Each branch fills its own members and
    // leaves those of the others null, which refresh() and primary() use to tell the groups apart.
    if (const std::optional<AccountState::CodeRequest> request = state.codeRequest()) {
        group = m_codeForm = new OnboardingCodeForm(model, request->email);
    } else if (const std::optional<AccountSnapshot> snapshot = state.snapshot()) {
        group = m_signedIn = new OnboardingSignedIn(model, snapshot->account.email);
    } else {
        group = emailForm();
    }
    group->setMaximumWidth(groupWidth);
    group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (m_codeForm != nullptr) {
        // The message wraps at the group's width, not at the width its
        // longest word would allow.
        group->setFixedWidth(groupWidth);
    }
    // Centred by stretches, not by alignment: a vertical box asks a wrapping
    // row for its height at the whole column's width, which cut the code
    // form's message to one line.
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(group);
    centred->addStretch(1);
    column->addLayout(centred);

    column->addSpacing(pillGap);
    m_error->setMaximumWidth(groupWidth);
    m_error->hide();
    m_errorFade = new Fade(m_error, errorFadeSeconds);
    column->addWidget(m_error, 0, Qt::AlignHCenter);

    // Takes up the spare height, so the skip link sits at the bottom, at least 12 pixels below the
    // pill.
    column->addSpacerItem(
        new QSpacerItem(0, bottomSpacerMinimum, QSizePolicy::Minimum, QSizePolicy::Expanding));
    if (!state.isSignedIn()) {
        m_skip = new LinkButton(L10n::string(QStringLiteral("Skip for now")), Typography::small());
        m_skip->setObjectName(QStringLiteral("onboarding-skip"));
        connect(m_skip, &QAbstractButton::clicked, this, [this] { m_model.onboardingSkipSignIn(); });
        column->addWidget(m_skip, 0, Qt::AlignHCenter);
        column->addSpacing(skipNoteGap);
        column->addWidget(OnboardingView::note(L10n::string(
            QStringLiteral("Recording still works and saves. Entries wait until you sign in."))));
    }

    // One slot serves all three signals because refresh() doesn't depend on what changed. It needs
    // the fade, so the connections come after that is made.
    for (const auto changed : {&AccountController::isWorkingChanged, &AccountController::errorChanged,
                               &AccountController::emailChanged}) {
        connect(&account, changed, this, &OnboardingAccountStep::refresh);
    }
    // A page made while an error stands shows it at once, without a fade.
    if (account.error()) {
        m_error->setStatus(StatusPill::Status::failed(*account.error()));
        m_errorFade->setShown(true, false);
    }
    refresh();
}

// Sets m_emailField and m_send together, so a test of the field in refresh() covers the button
// too.
QWidget* OnboardingAccountStep::emailForm()
{
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(emailFormSpacing);
    auto* row = new QHBoxLayout;
    row->setSpacing(emailRowSpacing);
    m_emailField = new QLineEdit;
    m_emailField->setObjectName(QStringLiteral("onboarding-email"));
    m_emailField->setAccessibleName(L10n::string(QStringLiteral("Email")));
    m_emailField->setPlaceholderText(emailPlaceholder);
    m_emailField->setFixedWidth(emailFieldWidth);
    m_emailField->setMinimumHeight(int(PrimaryCapsule::capsuleHeight));
    m_emailField->setText(m_model.account().email());
    // textEdited reports only the user's typing, not setText(), so an address written by refresh()
    // isn't sent back to the account.
    connect(m_emailField, &QLineEdit::textEdited, &m_model.account(),
            [this](const QString& text) { m_model.account().setEmail(text); });
    // Return in the field and a click on the button take the same path through the model.
    OnboardingView::submitOnReturn(m_emailField, [this] { m_model.onboardingPrimary(); });
    m_send = new PrimaryCapsule(L10n::string(QStringLiteral("Send code")));
    connect(m_send, &QAbstractButton::clicked, this, [this] { m_model.onboardingPrimary(); });
    row->addStretch(1);
    row->addWidget(m_emailField);
    row->addWidget(m_send);
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(OnboardingView::note(
        L10n::string(QStringLiteral("Already have an account? Same email signs you in."))));
    return form;
}

void OnboardingAccountStep::refresh()
{
    const AccountController& account = m_model.account();
    const bool working = account.isWorking();
    if (m_emailField != nullptr) {
        // setText() moves the cursor to the end, so it is skipped when the text already matches,
        // as it does when the change came from typing in this field.
        if (m_emailField->text() != account.email()) {
            m_emailField->setText(account.email());
        }
        m_emailField->setEnabled(!working);
        m_send->setBusy(working);
        // Spaces alone keep the button disabled, but any other character enables it: the form of
        // the address isn't checked here.
        m_send->setDisabledState(isBlankAddress(account.email()));
    }
    if (m_skip != nullptr) {
        m_skip->setEnabled(!working);
    }
    // Without an error the pill's last message is left in place, so it doesn't go blank while it
    // fades out.
    if (const std::optional<QString>& error = account.error()) {
        m_error->setStatus(StatusPill::Status::failed(*error));
    }
    m_errorFade->setShown(account.error().has_value());
}

// Falls through to the send button, which exists exactly when neither of the other two groups was
// built.
PrimaryCapsule* OnboardingAccountStep::primary() const
{
    if (m_codeForm != nullptr) {
        return m_codeForm->signInButton();
    }
    if (m_signedIn != nullptr) {
        return m_signedIn->continueButton();
    }
    return m_send;
}

bool OnboardingAccountStep::showsError() const
{
    return m_errorFade->isShown();
}

bool OnboardingAccountStep::isBlankAddress(const QString& text)
{
    // An empty text counts as blank too, since all_of is true for an empty range. " \t" is blank,
    // while "a " is not.
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}

} // namespace jg
