#pragma once

#include <QTimer>
#include <QWidget>

namespace jg {

class AccountController;
class CloudController;
class DevicesSection;
class SettingsPage;
class SignedInSection;
class SignInSection;

// The Account tab of the Settings window: signing in with an e-mailed code
// while signed out or waiting for the code, the signed-in account and its
// devices once signed in. Everything goes through the app's one account
// controller; the pane only shows its state and calls its operations.
// Showing the pane serves a request to open this tab.
class AccountSettingsView : public QWidget {
    Q_OBJECT

public:
    static constexpr double switchSeconds = 0.15;

    AccountSettingsView(AccountController& account, CloudController& cloud, QWidget* parent = nullptr);

    // Re-reads the controller: which sections show, and the open-tab request.
    void refresh();

    SettingsPage* page() const { return m_page; }
    // The sections on show; null when the other state's sections show.
    SignInSection* signInSection() const { return m_signIn; }
    SignedInSection* signedInSection() const { return m_signedIn; }
    DevicesSection* devicesSection() const { return m_devices; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRefresh() { m_refresh.start(); }
    void showSections(bool signedIn);
    void serveTabRequest();

    AccountController& m_account;
    CloudController& m_cloud;
    SettingsPage* m_page;
    QWidget* m_content = nullptr;
    SignInSection* m_signIn = nullptr;
    SignedInSection* m_signedIn = nullptr;
    DevicesSection* m_devices = nullptr;
    QTimer m_refresh;
};

} // namespace jg
