#pragma once

#include <QTimer>
#include <QWidget>

namespace jg {

class AccountController;
class CloudController;
class CloudUsageBar;
class HomeText;

// The "Cloud storage" row of the signed-in account settings: the managed
// cloud's storage use as "<used> of <included>" ("Checking…" until the
// controller knows it) over the usage bar. Signed out it shows nothing and
// asks for nothing; shown for a signed-in account it asks the cloud
// controller for fresh usage.
class CloudStorageLine final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 6;

    CloudStorageLine(AccountController& account, CloudController& cloud, QWidget* parent = nullptr);

    // Re-reads the account and the usage.
    void refresh();

    // Empty while signed out.
    QString shownValue() const;
    const CloudUsageBar& usageBar() const { return *m_bar; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRefresh() { m_refresh.start(); }

    AccountController& m_account;
    CloudController& m_cloud;
    QWidget* m_content;
    HomeText* m_value;
    CloudUsageBar* m_bar;
    QTimer m_refresh;
};

} // namespace jg
