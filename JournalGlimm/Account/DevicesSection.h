#pragma once

#include "JournalServices/Account/AccountRecords.h"

#include <QList>
#include <QTimer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace jg {

class AccountController;
class DeviceRow;
class SettingsSection;

// The "Devices" section of the signed-in account pane: the devices signed in
// to the account, this computer first, then the most recently seen, one row
// each with a rule between rows; a short text when there are none. Its
// footer says what the account keeps and where recordings go.
class DevicesSection : public QWidget {
    Q_OBJECT

public:
    // This computer's session first; then the most recently seen (a session
    // never seen counting as seen in the distant past); ties keep the
    // service's order.
    static QList<AccountSession> ordered(QList<AccountSession> sessions);

    explicit DevicesSection(AccountController& account, QWidget* parent = nullptr);

    // Re-reads the sessions of the controller's snapshot and its busy state.
    void refresh();

    QList<DeviceRow*> rows() const { return m_rows; }
    int dividerCount() const { return m_dividers.size(); }
    bool showsEmptyText() const;
    SettingsSection* section() const { return m_section; }

private:
    void scheduleRefresh() { m_refresh.start(); }
    void rebuildRows(const QList<AccountSession>& sessions);

    AccountController& m_account;
    SettingsSection* m_section;
    QLabel* m_empty;
    QList<DeviceRow*> m_rows;
    QList<QWidget*> m_dividers;
    QList<AccountSession> m_shown;
    QTimer m_refresh;
};

} // namespace jg
