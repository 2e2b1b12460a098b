/*
 * Walks the user through signing in by e-mailed code, with the controller as the single source of
 * truth. Edits and clicks go to the controller, its signals schedule `refresh`, and `refresh`
 * copies its state back into the widgets and picks the step from whether a code request exists.
 * `showStep` runs when that step changes; it swaps the two halves, starts or drops the countdown
 * timer and moves the focus. A change of the code takes its own direct path through `codeChanged`,
 * which may sign in at once.
 */
#include "JournalGlimm/Account/SignInSection.h"

#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/CodeField.h"
#include "JournalGlimm/Account/ResendLine.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/Style/Fade.h"
#include "JournalGlimm/Style/LinkButton.h"
#include "JournalGlimm/Style/SpinnerView.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"
#include "JournalServices/Account/AccountInput.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace jg {

namespace {

// Spaces and tabs only, as the e-mail field can hold no line break.
bool blankOfSpacesAndTabs(const QString& text)
{
    // True for an empty text as well, so one test keeps "Send code" disabled for both an empty and
    // a blank address.
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}

QLabel* wrappingCallout()
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Typography::systemFont(12));
    return label;
}

QHBoxLayout* row(QWidget* owner, int spacing)
{
    // Passing the owner installs the layout on it, so widgets added later become the owner's
    // children.
    auto* line = new QHBoxLayout(owner);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    return line;
}

} // namespace

SignInSection::SignInSection(AccountController& account, QWidget* parent)
    : QWidget(parent), m_account(account),
      m_section(new SettingsSection(
          L10n::string(QStringLiteral("Account")),
          L10n::string(QStringLiteral(
              "Your account keeps only your email address. Recordings and text pass through the Journal "
              "Glimm service on their way to ElevenLabs (speech to text) and DeepSeek (language model). Your "
              "entries stay on this computer and in the sync you choose; with Journal Glimm Cloud they are "
              "stored encrypted on the Journal Glimm service.")))),
      m_emailStep(new QWidget), m_emailField(new QLineEdit),
      m_send(new QPushButton(L10n::string(QStringLiteral("Send code")))), m_emailSpinner(new SpinnerView),
      m_codeStep(new QWidget), m_sentence(wrappingCallout()),
      m_codeField(new CodeField(account, codeFieldWidth)),
      m_signIn(new QPushButton(L10n::string(QStringLiteral("Sign in")))), m_codeSpinner(new SpinnerView),
      m_resendLine(new ResendLine(account)),
      m_useAnotherEmail(
          new LinkButton(L10n::string(QStringLiteral("Use another email")), Typography::small())),
      m_error(new StatusPill)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_section);
    QVBoxLayout* content = m_section->content();

    QLabel* intro = wrappingCallout();
    intro->setText(L10n::string(QStringLiteral(
        "Sign in with your email address. There is no password: we email you a six-digit code.")));
    content->addWidget(intro);
    content->addWidget(new SettingsDivider);

    // The e-mail step.
    QHBoxLayout* emailLine = row(m_emailStep, 8);
    m_emailField->setPlaceholderText(QStringLiteral("name@example.com"));
    m_emailField->setAccessibleName(L10n::string(QStringLiteral("Email")));
    m_emailField->setToolTip(L10n::string(QStringLiteral("Email")));
    emailLine->addWidget(m_emailField, 1);
    emailLine->addWidget(m_send);
    emailLine->addWidget(m_emailSpinner);
    content->addWidget(m_emailStep);

    // The code step.
    auto* codeColumn = new QVBoxLayout(m_codeStep);
    codeColumn->setContentsMargins(0, 0, 0, 0);
    codeColumn->setSpacing(10);
    codeColumn->addWidget(m_sentence);
    auto* codeLine = new QHBoxLayout;
    codeLine->setSpacing(8);
    codeLine->addWidget(m_codeField);
    codeLine->addWidget(m_signIn);
    codeLine->addWidget(m_codeSpinner);
    codeLine->addStretch(1);
    codeColumn->addLayout(codeLine);
    auto* resendLine = new QHBoxLayout;
    resendLine->setSpacing(14);
    resendLine->addWidget(m_resendLine);
    resendLine->addWidget(m_useAnotherEmail);
    resendLine->addStretch(1);
    codeColumn->addLayout(resendLine);
    content->addWidget(m_codeStep);

    m_error->hide();
    m_errorFade = new Fade(m_error, 0.15);
    content->addWidget(m_error);

    // Return in either field acts as the window's default button would.
    for (QAbstractButton* button : {m_send, m_signIn}) {
        // The members are typed as QAbstractButton, which has no `setAutoDefault`. The cast holds
        // because the constructor creates both as QPushButton; another button class here would
        // break it.
        static_cast<QPushButton*>(button)->setAutoDefault(false);
    }
    // `textEdited` fires for the user's edits and not for `setText`, so the value that `refresh`
    // writes back does not return to the controller as a new edit.
    connect(m_emailField, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_account.setEmail(text); });
    connect(m_emailField, &QLineEdit::returnPressed, this, &SignInSection::send);
    connect(m_send, &QAbstractButton::clicked, this, &SignInSection::send);
    connect(m_codeField, &QLineEdit::returnPressed, this, &SignInSection::verify);
    connect(m_signIn, &QAbstractButton::clicked, this, &SignInSection::verify);
    connect(m_useAnotherEmail, &QAbstractButton::clicked, this, &SignInSection::useAnotherEmail);

    // Zero-length and single-shot: a controller call that changes state, busy flag and error
    // together leads to one refresh, which sees the final values.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &SignInSection::refresh);
    for (const auto changed : {&AccountController::stateChanged, &AccountController::isWorkingChanged,
                               &AccountController::errorChanged, &AccountController::emailChanged}) {
        connect(&m_account, changed, this, &SignInSection::scheduleRefresh);
    }
    // Not coalesced: every change of the code is a chance to sign in, and
    // the check must see the value that changed it.
    connect(&m_account, &AccountController::codeChanged, this, &SignInSection::codeChanged);
    refresh();
}

SignInSection::~SignInSection() = default;

void SignInSection::refresh()
{
    const AccountState& state = m_account.state();
    const std::optional<AccountState::CodeRequest> request = state.codeRequest();
    const bool working = m_account.isWorking();
    // The step is derived afresh each time and never set by a click handler, so it cannot drift
    // from the controller's state.
    const Field step = request ? Field::code : Field::email;

    // Writing the same text again would still send the cursor to the end, which would disturb
    // someone correcting the middle of the address.
    if (m_emailField->text() != m_account.email()) {
        m_emailField->setText(m_account.email());
    }
    m_codeField->showCode(m_account.code());
    m_emailField->setEnabled(!working);
    m_send->setEnabled(!working && !blankOfSpacesAndTabs(m_account.email()));
    m_emailSpinner->setVisible(working);
    m_codeField->setEnabled(!working);
    // Stricter than the Return key, which the code field reports with fewer digits too; that path
    // leads to `verify` and leaves the answer to the controller.
    m_signIn->setEnabled(!working && AccountInput::isCompleteCode(m_account.code()));
    m_codeSpinner->setVisible(working);
    m_useAnotherEmail->setEnabled(!working);

    if (request) {
        m_sentence->setText(L10n::format(
            QStringLiteral("We sent a six-digit code to %@. It works for 10 minutes."), request->email));
        // Reached once a second through the resend timer while the code step shows, which is what
        // makes the countdown move.
        m_resendLine->refresh();
    }
    // After the enabling, so the field that takes the focus can take it.
    if (!m_stepShown || step != m_step) {
        showStep(step);
    }

    const std::optional<QString>& error = m_account.error();
    // With no error the pill keeps its last status, so the message does not go blank while the
    // fade takes it away.
    if (error) {
        m_error->setStatus(StatusPill::Status::failed(*error));
    }
    m_errorFade->setShown(error.has_value());
}

void SignInSection::showStep(Field step)
{
    m_step = step;
    m_stepShown = true;
    m_emailStep->setVisible(step == Field::email);
    m_codeStep->setVisible(step == Field::code);
    if (step == Field::code) {
        // The countdown needs a tick only while it can be seen.
        m_resendTimer = std::make_unique<QTimer>();
        m_resendTimer->setInterval(resendTickMilliseconds);
        // Each tick runs the whole `refresh`, not just the countdown. That is harmless to typing
        // because fields are rewritten only when their text differs, and the step is not shown
        // again unless it changed.
        connect(m_resendTimer.get(), &QTimer::timeout, this, &SignInSection::refresh);
        m_resendTimer->start();
    } else {
        m_resendTimer.reset();
    }
    focusStep();
}

void SignInSection::focusStep()
{
    (m_step == Field::code ? m_codeField : m_emailField)->setFocus(Qt::OtherFocusReason);
}

void SignInSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The constructor sets the focus before the section is on screen. Doing it again here puts the
    // cursor in the current step's field each time the section is shown.
    focusStep();
}

void SignInSection::codeChanged()
{
    // Runs on a later turn of the event loop, so if `verify` starts below, the redraw already
    // finds the state it left behind.
    scheduleRefresh();
    // Typing or pasting the sixth digit signs in without a key press, but
    // never beside a call that is already running.
    if (m_account.autoVerify() && m_account.state().codeRequest() && !m_account.isWorking() &&
        AccountInput::isCompleteCode(m_account.code())) {
        verify();
    }
}

void SignInSection::send()
{
    // The controller answers an unusable address with its own error line.
    m_account.requestCode();
}

// Shared by the button, the Return key and `codeChanged`. The busy check stops a second call when
// two of them come close together, before the delayed refresh has disabled the controls.
void SignInSection::verify()
{
    if (m_account.isWorking()) {
        return;
    }
    m_account.verify();
}

void SignInSection::useAnotherEmail()
{
    m_account.useAnotherEmail();
    // Called directly rather than scheduled, because the e-mail field must be visible and enabled
    // before it is given the focus on the next line.
    refresh();
    m_emailField->setFocus(Qt::OtherFocusReason);
}

QString SignInSection::codeSentence() const
{
    // The label keeps its sentence after the step changes, so the step decides whether there is
    // one to report.
    return m_step == Field::code ? m_sentence->text() : QString();
}

QString SignInSection::shownResendWait() const
{
    return m_step == Field::code ? m_resendLine->shownWait() : QString();
}

QAbstractButton* SignInSection::resendButton() const
{
    return m_resendLine->resendButton();
}

bool SignInSection::showsSpinner() const
{
    // `refresh` switches both spinners together, but just one sits in the step on show. That one's
    // own flag is read, independent of whether the window is visible.
    return !(m_step == Field::code ? m_codeSpinner : m_emailSpinner)->isHidden();
}

bool SignInSection::showsError() const
{
    return m_errorFade->isShown();
}

} // namespace jg
