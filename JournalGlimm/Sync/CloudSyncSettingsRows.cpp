/*
 * Builds the managed cloud's rows once and then switches between a sign-in row and a signed-in
 * block by visibility alone. Signals from the account, the settings and the cloud controller go
 * through a zero-delay timer to refresh(), which reads the state again and fills in the texts.
 * While the rows are visible and signed in, each refresh() also books a wake on the model clock
 * that leads to the next one; hiding, signing out or destruction cancels it. The shown… methods
 * report from the widgets themselves, not from the controllers.
 */
#include "JournalGlimm/Sync/CloudSyncSettingsRows.h"

#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Home/HomeFonts.h"
#include "JournalGlimm/Home/HomeText.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/SpinnerView.h"
#include "JournalGlimm/Style/Typography.h"
#include "JournalGlimm/Sync/CloudController.h"
#include "JournalGlimm/Sync/CloudFormat.h"
#include "JournalGlimm/Sync/CloudUsageBar.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace jg {

namespace {

// Constructing the layout with the widget installs it there, so the widget owns the layout and
// takes over whatever is added to it.
QVBoxLayout* stack(QWidget* widget, int spacing)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

HomeText* leadingText(const DynamicColor& color, const QFont& font, int maximumLines)
{
    auto* text = new HomeText(color, font);
    text->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    text->setMaximumLines(maximumLines);
    // Asks for the lines it needs at about the width of a settings section:
    // the settings page stacks its sections at their size hints, and a hint
    // of the whole text on one line would leave room for one line only.
    text->setWidest(CloudSyncSettingsRows::preferredTextWidth);
    return text;
}

QPushButton* makeSignInButton()
{
    auto* button = new QPushButton(L10n::string(QStringLiteral("Sign in…")));
    // In a dialog, an auto-default button can be triggered by the Enter key; with this off, Enter
    // pressed in another field does not start a sign-in.
    button->setAutoDefault(false);
    return button;
}

} // namespace

CloudSyncSettingsRows::CloudSyncSettingsRows(AccountController& account, CloudController& cloud,
                                             const AppSettings& settings, std::shared_ptr<ModelClock> clock,
                                             QWidget* parent)
    : QWidget(parent), m_account(account), m_cloud(cloud), m_settings(settings),
      m_explanation(leadingText(Palette::inkSoft(), HomeFonts::callout(), 0)), m_signIn(makeSignInButton()),
      m_signedIn(new QWidget), m_status(leadingText(Palette::ink(), HomeFonts::callout(), 2)),
      m_storageValue(new HomeText(Palette::inkSoft(), font())), m_bar(new CloudUsageBar),
      m_keyFetch(new QWidget), m_issue(new QWidget),
      m_issueText(leadingText(Palette::recordText(), HomeFonts::callout(), 0)),
      m_issueSignIn(makeSignInButton()), m_clock(std::move(clock))
{
    m_explanation->setText(L10n::string(
        QStringLiteral("Your journal, encrypted, on every device you sign in on. Journal Glimm can read it "
                       "only to run features like the weekly reflection. Advanced protection, coming later, "
                       "keeps the key only on your devices.")));
    // Built in the body because m_signInRow is declared before m_signIn: members initialise in
    // declaration order, so an initialiser would read the button pointer before it was set.
    m_signInRow = new SettingsRow(L10n::string(QStringLiteral("Sign in to sync your journal")), m_signIn);

    QVBoxLayout* column = stack(this, spacing);
    column->addWidget(m_explanation);
    column->addWidget(new SettingsDivider);
    column->addWidget(m_signInRow);
    column->addWidget(m_signedIn);

    QVBoxLayout* signedIn = stack(m_signedIn, spacing);
    signedIn->addWidget(m_status);

    // A container of its own lets the bar sit 6 pixels below its row while the blocks around it
    // keep the column's 10.
    auto* storage = new QWidget;
    QVBoxLayout* storageStack = stack(storage, storageSpacing);
    m_storageValue->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    m_storageValue->setMaximumLines(1);
    storageStack->addWidget(new SettingsRow(L10n::string(QStringLiteral("Storage")), m_storageValue));
    storageStack->addWidget(m_bar);
    signedIn->addWidget(storage);

    auto* keyFetchLine = new QHBoxLayout(m_keyFetch);
    keyFetchLine->setContentsMargins(0, 0, 0, 0);
    keyFetchLine->setSpacing(keyFetchSpacing);
    HomeText* keyFetchText = leadingText(Palette::inkSoft(), Typography::small(), 1);
    keyFetchText->setText(L10n::string(QStringLiteral("Getting your journal key…")));
    keyFetchLine->addWidget(new SpinnerView, 0, Qt::AlignVCenter);
    keyFetchLine->addWidget(keyFetchText, 1, Qt::AlignVCenter);
    signedIn->addWidget(m_keyFetch);

    // The button stands at the top, level with the first line of the text.
    auto* issueLine = new QHBoxLayout(m_issue);
    issueLine->setContentsMargins(0, 0, 0, 0);
    issueLine->setSpacing(issueSpacing);
    issueLine->addWidget(m_issueText, 1, Qt::AlignTop);
    issueLine->addWidget(m_issueSignIn, 0, Qt::AlignTop);
    signedIn->addWidget(m_issue);

    connect(m_signIn, &QAbstractButton::clicked, &m_account, &AccountController::openSettings);
    connect(m_issueSignIn, &QAbstractButton::clicked, &m_account, &AccountController::openSettings);

    // Each start() restarts the timer, so a burst of changes, such as usage and issue together,
    // leads to one refresh() once control returns to the event loop.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &CloudSyncSettingsRows::refresh);
    connect(&m_account, &AccountController::stateChanged, this, &CloudSyncSettingsRows::scheduleRefresh);
    connect(&m_settings, &AppSettings::lastSyncAtChanged, this, &CloudSyncSettingsRows::scheduleRefresh);
    // The list needs one common element type, so a signal added here must have the same signature
    // as the others.
    for (const auto changed : {&CloudController::usageChanged, &CloudController::issueChanged,
                               &CloudController::isFetchingKeyChanged, &CloudController::hasKeyChanged}) {
        connect(&m_cloud, changed, this, &CloudSyncSettingsRows::scheduleRefresh);
    }
    refresh();
}

CloudSyncSettingsRows::~CloudSyncSettingsRows()
{
    // The clock is shared and may outlive the rows, so a pending wake is taken back here.
    cancelStatus();
}

bool CloudSyncSettingsRows::offersSignIn(const CloudIssue& issue)
{
    return issue == CloudIssue::problem(CloudProblem::sessionExpired) ||
           issue == CloudIssue::problem(CloudProblem::signedOut);
}

void CloudSyncSettingsRows::refresh()
{
    const std::optional<AccountSnapshot> snapshot = m_account.snapshot();
    // The snapshot is dereferenced further down, so being signed in without one counts as signed
    // out.
    const bool signedIn = m_account.isSignedIn() && snapshot.has_value();
    // The signed-in rows coming into view count as the rows being shown.
    const bool appears = signedIn && m_signedIn->isHidden() && isVisible();
    m_signInRow->setVisible(!signedIn);
    m_signedIn->setVisible(signedIn);
    // The status line is out of view, so its wake is dropped. The texts stay as they were, which
    // is why the shown… methods check visibility first.
    if (!signedIn) {
        cancelStatus();
        return;
    }

    const CloudController& cloud = m_cloud;
    m_status->setText(
        CloudFormat::statusLine(snapshot->account.email, m_settings.lastSyncAt(), m_clock->now()));
    const std::optional<CloudController::Usage>& usage = cloud.usage();
    m_storageValue->setText(usage ? CloudFormat::usedLine(*usage)
                                  : CloudFormat::usageAwaited(cloud.usageUnavailable()));
    m_bar->setFraction(CloudFormat::usageFraction(usage));
    // A re-fetch while a key is held changes nothing the user can act on.
    m_keyFetch->setVisible(cloud.isFetchingKey() && !cloud.hasKey());
    const std::optional<CloudIssue>& issue = cloud.issue();
    // Without an issue the old text remains in the hidden line; shownIssue() accounts for that.
    m_issue->setVisible(issue.has_value());
    if (issue) {
        m_issueText->setText(issue->text());
        m_issueSignIn->setVisible(offersSignIn(*issue));
    }
    // Hidden rows are still refreshed by signals but book no wake; showEvent() starts the schedule
    // again through refresh().
    if (isVisible()) {
        scheduleStatus();
    }
    if (appears) {
        m_cloud.refreshUsage();
    }
}

// MARK: - The status line's schedule

void CloudSyncSettingsRows::scheduleStatus()
{
    // At most one wake is pending, and its delay counts from the latest refresh: one at 0 s books
    // 30 s, and a usage change at 12 s moves that to 42 s.
    cancelStatus();
    m_statusWake = m_clock->scheduleWake(statusInterval, [self = QPointer(this)] {
        if (self) {
            // The wake has fired, so its number is cleared before refresh() reaches
            // cancelStatus(), which would otherwise cancel a wake that is already spent. The
            // QPointer check covers rows destroyed before the callback runs.
            self->m_statusWake = 0;
            self->refresh();
        }
    });
}

void CloudSyncSettingsRows::cancelStatus()
{
    if (m_statusWake != 0) {
        m_clock->cancelWake(m_statusWake);
        m_statusWake = 0;
    }
}

void CloudSyncSettingsRows::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Signals may have left a refresh waiting on the timer, and the status text has aged while
    // hidden, so the rows are brought up to date directly.
    refresh();
    m_cloud.refreshUsage();
}

void CloudSyncSettingsRows::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    cancelStatus();
}

// MARK: - What is shown

QString CloudSyncSettingsRows::shownExplanation() const
{
    return m_explanation->text();
}

bool CloudSyncSettingsRows::showsSignInRow() const
{
    // isHidden() reflects the row's own flag, whereas isVisible() would also be false whenever a
    // parent window is not shown.
    return !m_signInRow->isHidden();
}

QString CloudSyncSettingsRows::shownStatus() const
{
    return m_signedIn->isHidden() ? QString() : m_status->text();
}

QString CloudSyncSettingsRows::shownStorage() const
{
    return m_signedIn->isHidden() ? QString() : m_storageValue->text();
}

bool CloudSyncSettingsRows::showsKeyFetch() const
{
    // Hiding m_signedIn does not set the hidden flag of the widgets inside it, so the block and
    // the notice are both checked.
    return !m_signedIn->isHidden() && !m_keyFetch->isHidden();
}

QString CloudSyncSettingsRows::shownIssue() const
{
    // Either the whole block or just the issue line may be hidden, and in both cases m_issueText
    // can still hold an earlier message.
    return m_signedIn->isHidden() || m_issue->isHidden() ? QString() : m_issueText->text();
}

} // namespace jg
