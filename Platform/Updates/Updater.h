#pragma once

#include "Platform/Updates/UpdateItem.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <stop_token>
#include <thread>

namespace jg {

class HTTPSession;

enum class UpdateCheckKind { userInitiated, scheduled };

// The answer of an updater's delegate that refuses a check.
struct UpdateCheckRefusal {
    QString domain;
    int code = 0;
    QString description;
};

// Where the updater keeps its two settings; the application hands it its
// preferences. Unset functions keep nothing (checks on, never checked).
struct UpdaterSettings {
    std::function<std::optional<bool>()> readAutomaticallyChecks;
    std::function<void(bool)> writeAutomaticallyChecks;
    std::function<std::optional<QDateTime>()> readLastCheckDate;
    std::function<void(const QDateTime&)> writeLastCheckDate;
};

struct UpdaterConfiguration {
    // https, or http on this machine (tests).
    QUrl feedURL;
    // The raw 32-byte Ed25519 key every package must be signed with.
    QByteArray publicKey;
    QString currentVersion;
    std::chrono::seconds checkInterval{86400};
    // The first automatic check of an updater that never checked.
    std::chrono::seconds firstCheckDelay{60};
    // The longest wait for the next bytes of a transfer.
    double idleTimeoutSeconds = 60;
    std::function<QDateTime()> now;
    UpdaterSettings settings;
    // Absent: the updater makes its own.
    std::shared_ptr<HTTPSession> session;
};

// The application's software updater. It fetches the signed update feed and
// the newest package on a worker thread, checks the package's length and
// Ed25519 signature before anything is offered, and reports on the GUI
// thread, where all its state lives. It presents nothing itself: the
// application connects to its signals. Every check, scheduled or asked for,
// first asks the delegate, which may refuse it.
class Updater final : public QObject {
    Q_OBJECT

public:
    using Delegate = std::function<std::optional<UpdateCheckRefusal>(UpdateCheckKind kind)>;

    struct CheckResult {
        // Absent when the feed lists nothing newer.
        std::optional<UpdateItem> item;
        // The verified package in the private scratch folder.
        QString packagePath;
    };

    Updater(UpdaterConfiguration configuration, Delegate delegate, QObject* parent = nullptr);
    ~Updater() override;

    // Starts the schedule. Fails (with the reason) when the feed address is
    // neither https nor on this machine or the key is not 32 bytes.
    std::optional<QString> start();

    bool canCheckForUpdates() const;
    bool automaticallyChecks() const { return m_automaticallyChecks; }
    void setAutomaticallyChecks(bool on);
    std::optional<QDateTime> lastUpdateCheckDate() const { return m_lastCheckDate; }
    std::optional<QUrl> feedURL() const;
    std::chrono::seconds checkInterval() const { return m_configuration.checkInterval; }

    void checkForUpdates();
    void checkForUpdatesInBackground();

    // One whole check: feed, newest item, download and verification. Blocks;
    // throws UpdateError, and URLError when a transfer fails or is stopped.
    // Nothing unverified is left behind.
    static CheckResult runCheck(HTTPSession& session, const UpdaterConfiguration& configuration,
                                std::stop_token stop);

signals:
    void canCheckForUpdatesChanged();
    void lastUpdateCheckDateChanged();
    void automaticallyChecksChanged();
    void updateFound(const jg::UpdateItem& item, const QString& packagePath, bool userInitiated);
    void noUpdateFound(bool userInitiated);
    void checkFailed(const QString& reason, bool userInitiated);
    void checkRefused(const jg::UpdateCheckRefusal& refusal, bool userInitiated);

private:
    void check(UpdateCheckKind kind);
    void finish(std::optional<CheckResult> result, const QString& failure, bool userInitiated);
    void schedule();
    QDateTime now() const;

    UpdaterConfiguration m_configuration;
    Delegate m_delegate;
    bool m_started = false;
    bool m_checking = false;
    bool m_automaticallyChecks = true;
    std::optional<QDateTime> m_lastCheckDate;
    // The package the last check offered; the next check replaces it, so
    // daily checks of an update the user puts off do not pile up copies.
    QString m_offeredPackage;
    QTimer m_schedule;
    // Last: stopped and joined first, while what it reports to still exists.
    std::jthread m_worker;
};

} // namespace jg
