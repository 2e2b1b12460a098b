/*
 * Builds the pane around one replaceable content widget that holds either the sign-in section or
 * the signed-in and devices sections. Controller signals only start a timer; its timeout runs the
 * refresh, which rebuilds the content when the signed-in state has flipped and then clears a
 * pending tab request if the pane is visible. A request made while the pane is hidden waits for
 * the show event.
 */
#include "JournalGlimm/Account/AccountSettingsView.h"

#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/DevicesSection.h"
#include "JournalGlimm/Account/SignedInSection.h"
#include "JournalGlimm/Account/SignInSection.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/Style/Fade.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <QVBoxLayout>

namespace jg {

AccountSettingsView::AccountSettingsView(AccountController& account, CloudController& cloud, QWidget* parent)
    : QWidget(parent), m_account(account), m_cloud(cloud), m_page(new SettingsPage)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_page);

    // A zero-interval single shot runs once control is back in the event loop, so several changes
    // in a row cost one refresh, and a section whose own action changed the state is not deleted
    // while its handler is still running.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &AccountSettingsView::refresh);
    connect(&m_account, &AccountController::stateChanged, this, &AccountSettingsView::scheduleRefresh);
    connect(&m_account, &AccountController::requestedTabChanged, this, &AccountSettingsView::scheduleRefresh);
    refresh();
}

void AccountSettingsView::refresh()
{
    const bool signedIn = m_account.isSignedIn();
    // The pointer to the signed-in section doubles as the record of what is on show. Moving from
    // signed out to waiting for a code leaves both sides false, so the sign-in section survives
    // that step.
    if (!m_content || signedIn != (m_signedIn != nullptr)) {
        showSections(signedIn);
    }
    // A request that arrives while the pane is on show is served at once, so
    // the next request is a change the Settings window sees again.
    if (isVisible()) {
        serveTabRequest();
    }
}

void AccountSettingsView::showSections(bool signedIn)
{
    // Must be read before the delete below; the first build has no old content and appears without
    // a fade.
    const bool animated = m_content != nullptr && !StyleEnvironment::reducesMotion();
    delete m_content;
    // Deleting the content deleted these sections as its children, so the accessors must not keep
    // the old addresses.
    m_signIn = nullptr;
    m_signedIn = nullptr;
    m_devices = nullptr;

    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(SettingsPage::sectionSpacing);
    if (signedIn) {
        m_signedIn = new SignedInSection(m_account, m_cloud);
        m_devices = new DevicesSection(m_account);
        column->addWidget(m_signedIn);
        column->addWidget(m_devices);
    } else {
        m_signIn = new SignInSection(m_account);
        column->addWidget(m_signIn);
    }
    if (animated) {
        // Qt shows a child added to a visible page's layout unless it was hidden explicitly, which
        // would put the sections on screen before the fade starts.
        m_content->hide();
    }
    m_page->column()->addWidget(m_content);
    if (animated) {
        (new Fade(m_content, switchSeconds))->setShown(true);
    }
}

void AccountSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    serveTabRequest();
}

void AccountSettingsView::serveTabRequest()
{
    if (m_account.requestedTab()) {
        m_account.setRequestedTab(std::nullopt);
    }
}

} // namespace jg
