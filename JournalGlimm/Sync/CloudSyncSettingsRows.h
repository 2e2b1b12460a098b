#pragma once

#include "JournalGlimm/Sync/CloudIssue.h"

#include <memory>
#include <QTimer>
#include <QWidget>

class QAbstractButton;

namespace jg {

class AccountController;
class AppSettings;
class CloudController;
class CloudUsageBar;
class HomeText;
class ModelClock;
class SettingsRow;

// What the Sync tab shows under its target picker while the managed cloud is
// chosen: what the cloud is, then either a row to sign in or the account's
// status, its storage use, a notice while the journal key is fetched and the
// current cloud issue. Everything shown is read from the account, the
// settings and the cloud controller on each refresh; the status line is also
// rebuilt every 30 s while shown, so "just now" ages. Showing the rows asks
// the controller for fresh usage.
class CloudSyncSettingsRows final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 10;
    static constexpr int storageSpacing = 6;
    static constexpr int keyFetchSpacing = 6;
    static constexpr int issueSpacing = 8;
    // How often the status line is rebuilt while shown, in seconds.
    static constexpr double statusInterval = 30;
    // The width at which the wrapping texts reckon their lines for the size
    // hint; wider, they take no more lines than that.
    static constexpr int preferredTextWidth = 440;

    CloudSyncSettingsRows(AccountController& account, CloudController& cloud, const AppSettings& settings,
                          std::shared_ptr<ModelClock> clock, QWidget* parent = nullptr);
    ~CloudSyncSettingsRows() override;

    // Re-reads everything the rows show and restarts the status line's
    // 30 s schedule.
    void refresh();

    // Whether the issue offers "Sign in…": only the sign-in problems do.
    static bool offersSignIn(const CloudIssue& issue);

    // What is on screen, for tests and the self-test.
    QString shownExplanation() const;
    bool showsSignInRow() const;
    QAbstractButton* signInButton() const { return m_signIn; }
    // Empty while signed out.
    QString shownStatus() const;
    QString shownStorage() const;
    const CloudUsageBar& usageBar() const { return *m_bar; }
    bool showsKeyFetch() const;
    // Empty without an issue.
    QString shownIssue() const;
    QAbstractButton* issueSignInButton() const { return m_issueSignIn; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void scheduleRefresh() { m_refresh.start(); }
    void scheduleStatus();
    void cancelStatus();

    AccountController& m_account;
    CloudController& m_cloud;
    const AppSettings& m_settings;
    HomeText* m_explanation;
    SettingsRow* m_signInRow;
    QAbstractButton* m_signIn;
    QWidget* m_signedIn;
    HomeText* m_status;
    HomeText* m_storageValue;
    CloudUsageBar* m_bar;
    QWidget* m_keyFetch;
    QWidget* m_issue;
    HomeText* m_issueText;
    QAbstractButton* m_issueSignIn;
    QTimer m_refresh;
    // The clock the status line's wake waits on, kept so that the wake can
    // be cancelled however the rows and their owner are torn down.
    std::shared_ptr<ModelClock> m_clock;
    // The pending wake of the status line; 0: none.
    quint64 m_statusWake = 0;
};

} // namespace jg
