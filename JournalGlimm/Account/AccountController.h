#pragma once

#include "JournalGlimm/Foundation/ModelTask.h"
#include "JournalGlimm/Model/LaunchOptions.h"
#include "JournalServices/Account/AccountRecords.h"

#include <functional>
#include <memory>
#include <optional>
#include <QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <stop_token>

namespace jg {

class AccountService;
class AccountTokenStore;
class DeviceIDStore;
class ModelClock;
class SecretStore;

// The application's one account object: signs in with an e-mailed six-digit
// code, keeps the session token, restores the signed-in state from the
// library's account cache at launch, refreshes the account in the
// background, signs this computer out and other devices out. The account
// pane and the onboarding's sign-in step bind to its observed properties and
// call its operations; the AI routing reads `state` and the token store.
//
// GUI thread only. No operation throws: outcomes land in `state`, `error`,
// `refreshNote` and the stores. The operations are coroutines that return
// when their work is done; service calls run on the thread pool, and the
// keychain, the device id and the account cache on the controller's own
// storage thread (one thread, so writes land in the order they were made),
// never on the GUI thread.
//
// A session epoch, raised by every sign-in, sign-out, revoke and session
// end, keeps an answer from applying to a session other than the one it was
// asked about: a refresh that lands after a sign-out is dropped instead of
// signing the user in again without a token.
class AccountController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(AccountState state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(std::optional<QString> error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(std::optional<QString> refreshNote READ refreshNote NOTIFY refreshNoteChanged)
    Q_PROPERTY(std::optional<QString> requestedTab READ requestedTab WRITE setRequestedTab NOTIFY
                   requestedTabChanged)
    Q_PROPERTY(bool autoVerify READ autoVerify WRITE setAutoVerify NOTIFY autoVerifyChanged)

public:
    using Clock = std::function<QDateTime()>;

    // The first background check after start, then its period, in seconds.
    static constexpr double firstRefreshCheck = 3;
    static constexpr double refreshCheckPeriod = 3600;
    // A snapshot this old (or dated in the future) is fetched again.
    static constexpr double snapshotMaxAge = 86400;
    // Seconds before another code may be requested.
    static constexpr int resendInterval = 30;
    // What the service is told about the code request and this device.
    static constexpr const char* client = "mac";
    static constexpr const char* platform = "macOS";
    static constexpr double serviceTimeout = 20;
    // The keychain service of the device id.
    static constexpr const char* keychainService = "JournalGlimm";

    // What the controller reads of the application that owns it, and what
    // it asks of it.
    struct Host {
        // The open library's folder while its store is open; none otherwise.
        std::function<std::optional<QString>()> openLibrary;
        // The application's secret store, which keeps the session token.
        std::function<std::shared_ptr<SecretStore>()> secrets;
        // Where the device id is kept first; none under "--no-keychain".
        std::function<std::shared_ptr<DeviceIDStore>()> deviceIDKeychain;
        // Asks the application to open the Settings window.
        std::function<void()> openSettingsWindow;
    };

    // Signed out, with an in-memory token store and device-id store until
    // start() replaces them; nothing of the host or the launch options is
    // used before then.
    AccountController(Host host, LaunchOptions launchOptions, std::shared_ptr<ModelClock> clock,
                      QObject* parent = nullptr);
    // Cancels the calls under way and waits for the storage thread.
    ~AccountController() override;

    AccountController(const AccountController&) = delete;
    AccountController& operator=(const AccountController&) = delete;

    // MARK: Observed

    const AccountState& state() const { return m_state; }
    bool isWorking() const { return m_isWorking; }
    // The account pane's error line, already localised.
    const std::optional<QString>& error() const { return m_error; }
    const QString& email() const { return m_email; }
    void setEmail(const QString& value);
    // Holds only ASCII digits, at most six: every assignment is cleaned.
    const QString& code() const { return m_code; }
    void setCode(const QString& value);
    // Why the last background refresh failed while the account stays signed in.
    const std::optional<QString>& refreshNote() const { return m_refreshNote; }
    // A one-shot request to the Settings window to show a tab ("account");
    // the window selects it whenever this changes, and the pane clears it.
    const std::optional<QString>& requestedTab() const { return m_requestedTab; }
    void setRequestedTab(const std::optional<QString>& value);
    // The sign-in views verify by themselves once the code is complete.
    bool autoVerify() const { return m_autoVerify; }
    void setAutoVerify(bool value);
    // Used instead of the HTTP account client when set; tells on every assignment.
    const std::shared_ptr<AccountService>& serviceOverride() const { return m_serviceOverride; }
    void setServiceOverride(std::shared_ptr<AccountService> service);

    // MARK: Derived

    bool isSignedIn() const { return m_state.isSignedIn(); }
    // Whether `state` holds what the last run left: true once start() has
    // read the saved account, or a sign-in or sign-out decided first. Until
    // then a signed-out state only means "not known yet".
    bool isRestored() const { return m_restored; }
    std::optional<AccountSnapshot> snapshot() const { return m_state.snapshot(); }
    // The signed-in account's id; nothing while signed out.
    std::optional<QString> accountID() const;
    // A signed-in user is served by the product's AI proxy.
    bool isManagedAIActive() const { return isSignedIn(); }
    // The open library's ".cache/account.json"; nothing without one.
    std::optional<QString> cacheURL() const;
    // The override, else a client of the "--account-server" root (the
    // product's own by default).
    std::shared_ptr<AccountService> service() const;
    // Readers of the session token (the AI clients, the cloud) hold this.
    const std::shared_ptr<AccountTokenStore>& tokenStore() const { return m_tokenStore; }
    const std::shared_ptr<DeviceIDStore>& deviceIDStore() const { return m_deviceIDStore; }
    // The hashed device id once it is known.
    const std::optional<QString>& cachedDeviceIDHash() const { return m_cachedDeviceIDHash; }
    // The hashed device id, worked out on the storage thread (the raw id is
    // made and stored there when there is none yet).
    QCoro::Task<QString> deviceIDHash();

    // The program's version, "dev" when the build has none.
    static QString appVersion();
    // This computer as the account service lists it; no id. Blocks on the
    // system bus for the computer's name: call it from a worker thread.
    static DeviceInfo deviceInfo();
    // Where the device id is kept: the keychain first, then the open
    // library's ".cache/device-id"; under "--no-keychain" or without a
    // keychain only that file, or without a library a new in-memory store
    // (a new id each launch).
    static std::shared_ptr<DeviceIDStore> makeDeviceIDStore(const std::optional<QString>& openLibrary,
                                                            bool noKeychain,
                                                            const std::shared_ptr<DeviceIDStore>& keychain);

    // The controller's clock: code times, fetch times and every age.
    const Clock& now() const { return m_now; }
    void setNow(Clock clock) { m_now = std::move(clock); }

    // MARK: Operations

    // Wires the stores to the host, starts working out the device id, loads
    // the saved state and starts the background refresh (not under
    // "--self-test-account"). Only the first call has an effect.
    void start();
    // Restores `state` and `email` from the account cache and the stored token.
    QCoro::Task<> loadFromDisk();
    // Asks the service to e-mail a code to `email`.
    QCoro::Task<> requestCode();
    // Signs in with `code`.
    QCoro::Task<> verify();
    // Whole seconds left before a new code may be requested.
    int resendWait(const QDateTime& date) const;
    // Leaves the code step, keeping the e-mail address for editing.
    void useAnotherEmail();
    // Takes the error line away, as when the user leaves the sign-in step.
    void clearError() { setError(std::nullopt); }
    // Fetches the account. A quiet refresh reports through `refreshNote` and
    // leaves `isWorking` alone; a loud one shows `error` and holds `isWorking`.
    QCoro::Task<> refresh(bool quiet);
    // Signs this computer out; also offline.
    QCoro::Task<> signOut();
    // Signs one device session out.
    QCoro::Task<> revoke(QString sessionID);
    // Asks the application to open the Settings window on the Account tab.
    void openSettings();
    // Selects the Account tab of the visible Settings window; true only when
    // such a window shows that tab afterwards.
    static bool selectAccountTab();
    // Replaces the token store (self-tests).
    void useTokenStore(std::shared_ptr<AccountTokenStore> store);
    // Replaces the device-id store and works the hashed id out anew.
    void useDeviceIDStore(std::shared_ptr<DeviceIDStore> store);

signals:
    void stateChanged();
    void isWorkingChanged();
    void errorChanged();
    void emailChanged();
    void codeChanged();
    void refreshNoteChanged();
    void requestedTabChanged();
    void autoVerifyChanged();
    void serviceOverrideChanged();
    void isRestoredChanged();

private:
    template <class T> void assign(T& field, const T& value, void (AccountController::*changed)())
    {
        if (!(field == value)) {
            field = value;
            emit(this->*changed)();
        }
    }
    void setState(const AccountState& value) { assign(m_state, value, &AccountController::stateChanged); }
    void setIsWorking(bool value) { assign(m_isWorking, value, &AccountController::isWorkingChanged); }
    void setError(const std::optional<QString>& value)
    {
        assign(m_error, value, &AccountController::errorChanged);
    }
    void setRefreshNote(const std::optional<QString>& value)
    {
        assign(m_refreshNote, value, &AccountController::refreshNoteChanged);
    }

    QCoro::Task<std::optional<QString>> readToken();
    QCoro::Task<std::optional<QString>> tokenWhileIdle();
    void startDeviceIDHash();
    void apply(const AccountSnapshot& snapshot);
    // Ending a session: the token and the cache go first (on the storage
    // thread), then the pane shows signed out with `message`. The e-mail
    // address and the device id stay for the next sign-in.
    QCoro::Task<> forgetSession();
    void showSignedOut(const std::optional<QString>& message);
    QCoro::Task<> refreshIfDue();
    QCoro::Task<> runRefreshLoop(std::stop_token stop);

    // Observed, in declaration order.
    AccountState m_state;
    bool m_isWorking = false;
    std::optional<QString> m_error;
    QString m_email;
    QString m_code;
    std::optional<QString> m_refreshNote;
    std::optional<QString> m_requestedTab;
    bool m_autoVerify = true;
    std::shared_ptr<AccountService> m_serviceOverride;

    // The storage thread. Its work holds values and shared pointers, never
    // the controller.
    QThreadPool m_storage;
    std::shared_ptr<DeviceIDStore> m_deviceIDStore;
    std::optional<QString> m_cachedDeviceIDHash;
    QFuture<QString> m_deviceIDHashing;
    quint64 m_deviceIDGeneration = 0;
    Host m_host;
    const LaunchOptions m_launchOptions;
    // Paces the background refresh.
    std::shared_ptr<ModelClock> m_modelClock;
    std::shared_ptr<AccountTokenStore> m_tokenStore;
    Clock m_now;
    bool m_started = false;
    bool m_restored = false;
    ModelTask m_refreshLoop;
    std::optional<QDateTime> m_lastAttemptAt;
    quint64 m_sessionEpoch = 0;
    // Stops the service calls under way when the controller goes.
    std::stop_source m_calls;
};

} // namespace jg
