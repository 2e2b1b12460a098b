/*
 * Builds the settings section for a signed-in account and keeps it in step with the account
 * controller. The constructor lays out the rows once; from then on refresh() is the one method
 * that copies controller state into the widgets. Controller signals reach it through a
 * zero-interval timer, while button clicks go straight to the controller. The shown...() and
 * shows...() getters read back from the widgets or the fade, so they report what refresh() last
 * put there.
 */
#include "JournalGlimm/Account/SignedInSection.h"

#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/AccountText.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/Style/Fade.h"
#include "JournalGlimm/Style/MiddleElidedLabel.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/SpinnerView.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"
#include "JournalGlimm/Sync/CloudStorageLine.h"

#include <cmath>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace jg {

namespace {

// A borderless button of one symbol in the accent's text colour.
class SymbolButton final : public QAbstractButton {
public:
    static constexpr int side = 20;
    static constexpr double symbolSide = 14;

    explicit SymbolButton(QString symbol) : m_symbol(std::move(symbol))
    {
        // The fixed 20 by 20 size leaves a margin of (20 - 14) / 2 = 3 pixels on each side of the
        // symbol.
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
        // The button can be reached with the Tab key, but a click does not move the keyboard focus
        // to it.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A QAbstractButton paints nothing by itself, so the disabled look has to be drawn here.
        // It shows while the account is working, when refresh() disables the button.
        if (!isEnabled()) {
            painter.setOpacity(0.4);
        }
        const QRectF square((width() - symbolSide) / 2, (height() - symbolSide) / 2, symbolSide, symbolSide);
        Symbols::paint(painter, square, m_symbol,
                       Palette::accentText().resolve(StyleEnvironment::isDark(this)));
    }

private:
    QString m_symbol;
};

} // namespace

// The widgets are made without a parent. Adding them to the layouts gives them one, and with it an
// owner that deletes them.
SignedInSection::SignedInSection(AccountController& account, CloudController& cloud, QWidget* parent)
    : QWidget(parent), m_account(account),
      m_section(new SettingsSection(L10n::string(QStringLiteral("Account")), std::nullopt)),
      m_email(new MiddleElidedLabel(Qt::AlignRight | Qt::AlignVCenter)),
      m_signOut(new QPushButton(L10n::string(QStringLiteral("Sign out")))), m_spinner(new SpinnerView),
      m_lastChecked(new QLabel), m_checkAgain(new SymbolButton(QStringLiteral("arrow.clockwise"))),
      m_note(new QLabel), m_error(new StatusPill)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_section);
    QVBoxLayout* content = m_section->content();

    auto* emailControl = new QWidget;
    auto* emailLine = new QHBoxLayout(emailControl);
    emailLine->setContentsMargins(0, 0, 0, 0);
    emailLine->setSpacing(10);
    emailLine->addWidget(m_email, 1, Qt::AlignVCenter);
    emailLine->addWidget(m_signOut, 0, Qt::AlignVCenter);
    // Inside a QDialog a push button is auto-default, and Return could then press it. Turning that
    // off keeps a stray Return from signing the account out. The cast is needed because the member
    // is declared as a QAbstractButton, which has no such setting.
    static_cast<QPushButton*>(m_signOut)->setAutoDefault(false);
    content->addWidget(new SettingsRow(L10n::string(QStringLiteral("Email")), emailControl));
    content->addWidget(new SettingsDivider);
    content->addWidget(new CloudStorageLine(account, cloud));
    content->addWidget(new SettingsDivider);

    auto* checkedControl = new QWidget;
    auto* checkedLine = new QHBoxLayout(checkedControl);
    checkedLine->setContentsMargins(0, 0, 0, 0);
    checkedLine->setSpacing(8);
    checkedLine->addWidget(m_spinner, 0, Qt::AlignVCenter);
    // Plain text keeps Qt from reading markup into the string.
    m_lastChecked->setTextFormat(Qt::PlainText);
    m_lastChecked->setForegroundRole(QPalette::PlaceholderText);
    checkedLine->addWidget(m_lastChecked, 0, Qt::AlignVCenter);
    const QString checkAgain = L10n::string(QStringLiteral("Check again"));
    m_checkAgain->setToolTip(checkAgain);
    m_checkAgain->setAccessibleName(checkAgain);
    checkedLine->addWidget(m_checkAgain, 0, Qt::AlignVCenter);
    content->addWidget(new SettingsRow(L10n::string(QStringLiteral("Last checked")), checkedControl));

    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->setFont(Typography::small());
    m_note->setForegroundRole(QPalette::PlaceholderText);
    content->addWidget(m_note);
    m_error->hide();
    m_errorFade = new Fade(m_error, 0.15);
    content->addWidget(m_error);

    connect(m_signOut, &QAbstractButton::clicked, this, [this] { m_account.signOut(); });
    connect(m_checkAgain, &QAbstractButton::clicked, this, [this] { m_account.refresh(false); });

    // A single shot of zero length fires once control is back in the event loop. Starting a
    // running timer only restarts it, so if working, error and note all change in one go, three
    // signals lead to one refresh().
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &SignedInSection::refresh);
    // One loop can connect all four because the signals share one signature, and so one pointer
    // type.
    for (const auto changed : {&AccountController::stateChanged, &AccountController::isWorkingChanged,
                               &AccountController::errorChanged, &AccountController::refreshNoteChanged}) {
        connect(&m_account, changed, this, &SignedInSection::scheduleRefresh);
    }
    // Called directly rather than scheduled, so the widgets and getters are already filled in when
    // the constructor returns.
    refresh();
}

void SignedInSection::refresh()
{
    const bool working = m_account.isWorking();
    // Signed out, the pane is about to show the sign-in section: keep what
    // was shown rather than blank it.
    if (const std::optional<AccountSnapshot> snapshot = m_account.snapshot()) {
        // The header declares this member as a plain QLabel. The cast holds because the
        // constructor always creates a MiddleElidedLabel; the full address must go through it, as
        // the label may show a shortened one.
        static_cast<MiddleElidedLabel*>(m_email)->setFullText(snapshot->account.email);
        // now() hands back the clock as a callable, and the second pair of brackets asks it for
        // the time.
        m_lastChecked->setText(AccountText::relative(snapshot->fetchedAt, m_account.now()()));
    }
    // Both buttons are off while the controller works, so neither can start a second request on
    // top of the first.
    m_signOut->setEnabled(!working);
    m_checkAgain->setEnabled(!working);
    m_spinner->setVisible(working);

    const std::optional<QString>& note = m_account.refreshNote();
    m_note->setText(note.value_or(QString()));
    m_note->setVisible(note.has_value());

    const std::optional<QString>& error = m_account.error();
    // The pill's status is replaced only when there is a new error. When the error clears, the old
    // message stays in place, so the pill does not go blank while it fades out.
    if (error) {
        m_error->setStatus(StatusPill::Status::failed(*error));
    }
    m_errorFade->setShown(error.has_value());
}

QString SignedInSection::shownEmail() const
{
    return static_cast<MiddleElidedLabel*>(m_email)->fullText();
}

QString SignedInSection::shownLastChecked() const
{
    return m_lastChecked->text();
}

bool SignedInSection::showsSpinner() const
{
    // isHidden() tells whether the spinner itself was hidden. isVisible() would also be false
    // whenever the window or a parent is not on screen.
    return !m_spinner->isHidden();
}

QString SignedInSection::shownNote() const
{
    return m_note->isHidden() ? QString() : m_note->text();
}

bool SignedInSection::showsError() const
{
    return m_errorFade->isShown();
}

} // namespace jg
