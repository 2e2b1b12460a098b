#pragma once

#include <QTimer>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace jg {

class AccountController;
class CloudController;
class SettingsSection;
class Fade;
class StatusPill;

// The signed-in account in the account pane: the e-mail address with "Sign
// out" (no confirmation), when the account was last fetched with a button to
// fetch it again, the note of a failed background check and the error line.
class SignedInSection : public QWidget {
    Q_OBJECT

public:
    SignedInSection(AccountController& account, CloudController& cloud, QWidget* parent = nullptr);

    // Re-reads the controller's snapshot, busy state, note and error.
    void refresh();

    SettingsSection* section() const { return m_section; }
    QString shownEmail() const;
    QLabel* emailLabel() const { return m_email; }
    QAbstractButton* signOutButton() const { return m_signOut; }
    QString shownLastChecked() const;
    QAbstractButton* checkAgainButton() const { return m_checkAgain; }
    bool showsSpinner() const;
    // The note of a failed background check; empty when none shows.
    QString shownNote() const;
    StatusPill* errorPill() const { return m_error; }
    bool showsError() const;

private:
    void scheduleRefresh() { m_refresh.start(); }

    AccountController& m_account;
    SettingsSection* m_section;
    QLabel* m_email;
    QAbstractButton* m_signOut;
    QWidget* m_spinner;
    QLabel* m_lastChecked;
    QAbstractButton* m_checkAgain;
    QLabel* m_note;
    StatusPill* m_error;
    Fade* m_errorFade;
    QTimer m_refresh;
};

} // namespace jg
