/*
 * Shows how much cloud storage the signed-in account uses, as text over a bar, and hides its
 * content when nobody is signed in. Account and usage signals start a zero-delay timer, whose
 * timeout runs refresh() to read both controllers afresh. Coming into view, by a show event or by
 * a sign-in while on screen, also asks the cloud controller for new figures, which come back
 * through the same signal path.
 */
#include "JournalGlimm/Sync/CloudStorageLine.h"

#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Home/HomeText.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Sync/CloudController.h"
#include "JournalGlimm/Sync/CloudFormat.h"
#include "JournalGlimm/Sync/CloudUsageBar.h"

#include <QVBoxLayout>

namespace jg {

CloudStorageLine::CloudStorageLine(AccountController& account, CloudController& cloud, QWidget* parent)
    : QWidget(parent), m_account(account), m_cloud(cloud), m_content(new QWidget),
      m_value(new HomeText(Palette::inkSoft(), font())), m_bar(new CloudUsageBar)
{
    m_value->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    m_value->setMaximumLines(1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_content);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addWidget(new SettingsRow(L10n::string(QStringLiteral("Cloud storage")), m_value));
    column->addWidget(m_bar);

    // Each start() restarts the single-shot timer, so several signals in one turn of the event
    // loop end in one refresh().
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &CloudStorageLine::refresh);
    connect(&m_account, &AccountController::stateChanged, this, &CloudStorageLine::scheduleRefresh);
    connect(&m_cloud, &CloudController::usageChanged, this, &CloudStorageLine::scheduleRefresh);
    refresh();
}

void CloudStorageLine::refresh()
{
    const bool signedIn = m_account.accountID().has_value();
    // Must be read before setVisible() below changes the flag. A refresh caused by the arriving
    // usage finds the content already shown, so it does not ask for usage again.
    const bool appears = signedIn && m_content->isHidden();
    m_content->setVisible(signedIn);
    if (!signedIn) {
        return;
    }
    const std::optional<CloudController::Usage>& usage = m_cloud.usage();
    m_value->setText(usage ? L10n::format(QStringLiteral("%@ of %@"), CloudFormat::bytes(usage->bytesUsed),
                                          CloudFormat::bytes(usage->bytesIncluded))
                           : CloudFormat::usageAwaited(m_cloud.usageUnavailable()));
    m_bar->setFraction(CloudFormat::usageFraction(usage));
    // The line coming into view for an account that just signed in is
    // shown as much as the whole widget being shown.
    if (appears && isVisible()) {
        m_cloud.refreshUsage();
    }
}

void CloudStorageLine::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
    if (m_account.accountID()) {
        m_cloud.refreshUsage();
    }
}

QString CloudStorageLine::shownValue() const
{
    // A signed-out refresh() returns before touching the text, so m_value may still hold the last
    // account's figures.
    return m_content->isHidden() ? QString() : m_value->text();
}

} // namespace jg
