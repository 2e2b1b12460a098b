#pragma once

#include "JournalServices/Account/AccountRecords.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace jg {

class AccountController;

// One signed-in device of the account pane's device list: its symbol, its
// name with the "This Mac" pill on this computer's own session, a detail
// line (when it was last seen, the platform, the app version) and "Revoke"
// for every other session. This computer is signed out only through "Sign
// out", never from its own row.
class DeviceRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 10;
    static constexpr double symbolSize = 15;
    static constexpr int symbolFrameWidth = 22;

    // The symbol of the device's platform.
    static QString symbol(const DeviceInfo& device);
    // "Mac", "Web", "Telegram", "Command line", or the platform word as the
    // service sent it.
    static QString platformName(const DeviceInfo& device);
    // The device's own name, else its platform's, else "Unknown device".
    static QString name(const DeviceInfo& device);
    // Up to three parts joined by " · ": when it was last seen ("Active now"
    // for this computer), the platform name when the name does not already
    // say it, and the app version; empty with none.
    static QString detail(const AccountSession& session, const QDateTime& now);

    DeviceRow(AccountController& account, AccountSession session, QWidget* parent = nullptr);

    const AccountSession& session() const { return m_session; }
    // Re-reads the controller (busy state, its clock for the detail line).
    void refresh();

    QString shownSymbol() const { return m_symbol; }
    QString shownName() const;
    QString shownDetail() const;
    bool showsThisComputerPill() const;
    // Null for this computer's own row.
    QAbstractButton* revokeButton() const { return m_revoke; }

private:
    AccountController& m_account;
    AccountSession m_session;
    QString m_symbol;
    QLabel* m_name;
    QWidget* m_pill;
    QLabel* m_detail;
    QAbstractButton* m_revoke = nullptr;
};

} // namespace jg
