/*
 * Lists the account's sessions as rows under a settings heading and keeps them in step with the
 * controller. Controller signals start a zero-length timer, which calls `refresh`; that orders the
 * snapshot's sessions, rebuilds the rows if the list differs from `m_shown`, and then has each row
 * update its time and button. `m_shown`, `m_rows` and `m_dividers` describe the same list and are
 * replaced together in `rebuildRows`.
 */
#include "JournalGlimm/Account/DevicesSection.h"

#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/DeviceRow.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/Style/Typography.h"

#include <algorithm>
#include <QLabel>
#include <QVBoxLayout>

namespace jg {

QList<AccountSession> DevicesSection::ordered(QList<AccountSession> sessions)
{
    // Given A seen at 10:00, B never seen, C current and D seen at 10:00, the result is C, A, D,
    // B: A and D compare equal, and the stable sort keeps them as they came.
    std::stable_sort(sessions.begin(), sessions.end(), [](const AccountSession& a, const AccountSession& b) {
        if (a.current != b.current) {
            return a.current;
        }
        // A session never seen sorts as seen in the distant past.
        if (!b.lastSeenAt) {
            // Two sessions never seen must both compare as not less, or the ordering would
            // contradict itself; here the answer is false for that pair.
            return a.lastSeenAt.has_value();
        }
        return a.lastSeenAt && *a.lastSeenAt > *b.lastSeenAt;
    });
    return sessions;
}

DevicesSection::DevicesSection(AccountController& account, QWidget* parent)
    : QWidget(parent), m_account(account),
      m_section(new SettingsSection(
          L10n::string(QStringLiteral("Devices")),
          L10n::string(QStringLiteral(
              "Your account keeps your email address and the devices you sign in on. Recordings and text "
              "pass through the Journal Glimm service on their way to ElevenLabs (speech to text) and "
              "DeepSeek (language model). Your entries stay on this computer and in the sync you choose; "
              "with Journal Glimm Cloud they are stored encrypted on the Journal Glimm service.")))),
      m_empty(new QLabel(L10n::string(QStringLiteral("Signed-in devices show up here."))))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_section);
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setFont(Typography::systemFont(12));
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    m_section->content()->addWidget(m_empty);

    // Several signals in one turn of the event loop restart the same timer and end in one refresh.
    // The delay also keeps `rebuildRows` from deleting a row while the click on its "Revoke"
    // button is still being handled.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &DevicesSection::refresh);
    connect(&account, &AccountController::stateChanged, this, &DevicesSection::scheduleRefresh);
    connect(&account, &AccountController::isWorkingChanged, this, &DevicesSection::scheduleRefresh);
    refresh();
}

void DevicesSection::refresh()
{
    const std::optional<AccountSnapshot> snapshot = m_account.snapshot();
    // Signed out, the pane is about to show the sign-in section: keep the
    // last list rather than flash an empty one.
    if (snapshot) {
        const QList<AccountSession> sessions = ordered(snapshot->sessions);
        // An unchanged list keeps its widgets, so a mere change of the busy state does not cost a
        // row its focus or hover.
        if (sessions != m_shown || m_rows.size() != sessions.size()) {
            rebuildRows(sessions);
        }
    }
    m_empty->setVisible(m_shown.isEmpty());
    for (DeviceRow* row : std::as_const(m_rows)) {
        row->refresh();
    }
}

void DevicesSection::rebuildRows(const QList<AccountSession>& sessions)
{
    // Deleting a child widget also takes it out of its parent and layout, so clearing the lists is
    // all that remains to be done.
    qDeleteAll(m_rows);
    qDeleteAll(m_dividers);
    m_rows.clear();
    m_dividers.clear();
    for (const AccountSession& session : sessions) {
        // A divider goes in front of every row but the first: three rows get two.
        if (!m_rows.isEmpty()) {
            auto* divider = new SettingsDivider;
            m_section->content()->addWidget(divider);
            m_dividers.append(divider);
        }
        auto* row = new DeviceRow(m_account, session);
        m_section->content()->addWidget(row);
        m_rows.append(row);
    }
    m_shown = sessions;
}

bool DevicesSection::showsEmptyText() const
{
    // Reads the label's own flag, so the answer holds even while the section is not on screen.
    return !m_empty->isHidden();
}

} // namespace jg
