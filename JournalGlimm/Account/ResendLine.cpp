/*
 * Swaps between a countdown text and a resend link according to the controller's wait. It has no
 * timer of its own: the text moves on when the owner calls `refresh`. A click goes to the static
 * `resend`, which works from the controller alone.
 */
#include "JournalGlimm/Account/ResendLine.h"

#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/LinkButton.h"
#include "JournalGlimm/Style/Typography.h"

#include <QHBoxLayout>
#include <QLabel>

namespace jg {

ResendLine::ResendLine(AccountController& account, QWidget* parent)
    : QWidget(parent), m_account(account), m_wait(new QLabel),
      m_resend(new LinkButton(L10n::string(QStringLiteral("Resend code")), Typography::small()))
{
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    m_wait->setTextFormat(Qt::PlainText);
    m_wait->setFont(Typography::small());
    m_wait->setForegroundRole(QPalette::PlaceholderText);
    line->addWidget(m_wait);
    line->addWidget(m_resend);
    m_resend->setObjectName(QStringLiteral("resend-code"));
    connect(m_resend, &QAbstractButton::clicked, this, [this] { resend(m_account); });
    refresh();
}

void ResendLine::refresh()
{
    // A wait of 12 shows "Resend in 12 s" and hides the link; at 0 the two change places.
    const int wait = m_account.resendWait(m_account.now()());
    if (wait > 0) {
        m_wait->setText(L10n::format(QStringLiteral("Resend in %d s"), wait));
    }
    m_wait->setVisible(wait > 0);
    m_resend->setVisible(wait == 0);
    m_resend->setEnabled(!m_account.isWorking());
}

QString ResendLine::shownWait() const
{
    // The label keeps its last countdown text while hidden, so the text alone would not tell
    // whether the wait still runs.
    return m_wait->isHidden() ? QString() : m_wait->text();
}

void ResendLine::resend(AccountController& account)
{
    // Held by value, so the address stays valid while the calls below change the controller.
    // Without an earlier request there is nowhere to send to, and nothing happens.
    const std::optional<AccountState::CodeRequest> request = account.state().codeRequest();
    if (!request) {
        return;
    }
    // Must come before `requestCode`, which takes no address; the field may have been edited since
    // the last code went out.
    account.setEmail(request->email);
    account.requestCode();
}

} // namespace jg
