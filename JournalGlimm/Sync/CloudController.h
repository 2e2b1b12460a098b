#pragma once

#include "JournalGlimm/Sync/CloudIssue.h"

#include <functional>
#include <memory>
#include <optional>
#include <QCoroTask>
#include <QDateTime>
#include <QLatin1StringView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

namespace jg {

class AccountController;
class AppSettings;
class CloudKeyStore;
class CloudSyncMonitor;
class CloudSyncProvider;
class EntryStore;
class ModelClock;
class SecretStore;
class SignedInAccount;
struct CloudJournalKey;
struct CloudKeyRecord;
struct LaunchOptions;

// Supervises the managed cloud for the signed-in account. It never syncs by
// itself: it watches the account, the chosen sync kind and the model's sync
// runs, and
//  - keeps the account's journal key on this computer: fetched at sign-in,
//    checked once per run of the application before the first cloud writes
//    are let through, fetched again when the service says it changed or
//    downloads fail to decrypt;
//  - deletes the key record on sign-out and when it belongs to another account;
//  - resets the sync state when the key is replaced, so the next sync
//    settles the whole library again under the new key;
//  - switches sync on to the managed cloud the first time an account signs
//    in on this computer while sync is off;
//  - turns what the monitor saw in each cloud sync into the issue shown to
//    the user, keeps the storage usage fresh and asks the model for the
//    next sync.
//
// GUI thread only. The four watched inputs (account state, sync kind, last
// sync time, whether a sync runs) are coalesced into one zero-delay
// single-shot, so the work runs after the change has landed. Key and usage
// fetches run their network calls on the thread pool, at most one of each;
// every result is checked against the account that is signed in when it
// arrives. The key store's secret store may block, so the key record is
// read and written on a thread of the controller's own.
class CloudController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isFetchingKey READ isFetchingKey NOTIFY isFetchingKeyChanged)
    Q_PROPERTY(bool hasKey READ hasKey NOTIFY hasKeyChanged)

public:
    // Storage used and included, in bytes, as last known.
    struct Usage {
        qint64 bytesUsed = 0;
        qint64 bytesIncluded = 0;
        bool operator==(const Usage&) const = default;
    };

    // The preference listing the accounts whose automatic switch-on has
    // been decided on this computer.
    static constexpr QLatin1StringView autoOnAccountsKey{"cloudAutoOnAccounts"};
    // A failed key fetch is not tried again sooner than this, in seconds.
    static constexpr double keyRetryInterval = 60;

    // What the controller reads of the model that owns it, and the sync
    // operations it asks of it. Each does nothing (and reads as empty) once
    // the model is gone.
    struct Host {
        // The model's secrets, read at start: the key record is kept there.
        std::function<std::shared_ptr<SecretStore>()> secrets;
        // The open library's store; none while no library is open.
        std::function<std::shared_ptr<EntryStore>()> store;
        std::function<bool()> isSyncing;
        // The managed cloud's target id once the account's key record is here.
        std::function<std::optional<QString>()> cloudReadyTargetID;
        // The base of the managed cloud's API.
        std::function<QUrl()> cloudServerURL;
        std::function<void()> loadSyncState;
        std::function<void()> restartSyncTimer;
        // A sync that is not automatic.
        std::function<void()> requestSync;
    };

    // Not started: a key store over an empty in-memory secret store and a
    // monitor with an empty pass.
    CloudController(Host host, AppSettings& settings, const LaunchOptions& options,
                    std::shared_ptr<ModelClock> clock, AccountController& account, QObject* parent = nullptr);
    ~CloudController() override;

    CloudController(const CloudController&) = delete;
    CloudController& operator=(const CloudController&) = delete;

    // MARK: Observed (the settings rows)

    const std::optional<Usage>& usage() const { return m_usage; }
    // The last usage fetch failed and no usage is known: the rows say so
    // instead of checking forever. The next sync fetches again. Changes
    // with usageChanged.
    bool usageUnavailable() const { return m_usageUnavailable; }
    const std::optional<CloudIssue>& issue() const { return m_issue; }
    bool isFetchingKey() const { return m_isFetchingKey; }
    // The key store holds a record of the signed-in account.
    bool hasKey() const { return m_hasKey; }

    // MARK: The provider chain

    // The key was fetched for the signed-in account in this run of the
    // application, and no sync-state reset for a new key is outstanding:
    // chains built now let writes through.
    bool keyConfirmed() const;
    const std::shared_ptr<CloudKeyStore>& keyStore() const { return m_keyStore; }
    const std::shared_ptr<CloudSyncMonitor>& monitor() const { return m_monitor; }
    // The signed-in account as the chain's sources read it from sync threads.
    const std::shared_ptr<SignedInAccount>& signedInAccount() const { return m_signedIn; }
    // A chain was built with its gate closed for want of a confirmed key;
    // the confirming fetch then asks for a sync that makes the held writes.
    bool writesHeldForKey() const { return m_writesHeldForKey; }
    void setWritesHeldForKey(bool value) { m_writesHeldForKey = value; }
    // Whether no chain may be built now because the sync state must first be
    // reset for a new key (it still describes objects sealed with the old
    // one). A reset that failed is tried again here, before the next sync.
    bool holdsSyncForStateReset();
    // The target whose state must be reset once the running sync has ended.
    const std::optional<QString>& pendingStateReset() const { return m_pendingStateReset; }

    // MARK: Operations

    // Wires the controller up (once): the key store over the model's
    // secrets, the watched inputs, then the first evaluation once the key
    // record and the saved account have been read.
    void start();
    // The owner calls this whenever a sync run starts or ends; one of the
    // watched inputs once started.
    void syncingChanged();
    // Fetches the storage usage unless a fetch is running.
    void refreshUsage();
    // A client of the managed cloud at the model's base, sending the session
    // token only while `accountID` is the signed-in account.
    std::shared_ptr<CloudSyncProvider> makeClient(const QString& accountID) const;

    // MARK: Self-test hooks (unused in normal runs)

    const std::optional<QUrl>& serverOverride() const { return m_serverOverride; }
    void setServerOverride(const std::optional<QUrl>& url) { m_serverOverride = url; }
    // Replaces the key store; hasKey follows the new store's record (read
    // on the controller's thread).
    QCoro::Task<> useKeyStore(std::shared_ptr<CloudKeyStore> store);
    // Waits for the running key fetch, then the running usage fetch, and the
    // key store's writes.
    QCoro::Task<> settle();
    // Set by start() when another self-test than the cloud one runs: the
    // controller then never evaluates, handles no sync and fetches no usage.
    bool isPassive() const { return m_passive; }
    // Set by start() under the cloud self-test until resume().
    bool isSuspended() const { return m_suspended; }
    // Clears the suspension: a sync that ended before is not handled, and
    // the controller evaluates.
    void resume();
    // Suspends the controller again, so it starts no work of its own while
    // the cloud self-test puts back what it changed.
    void suspend() { m_suspended = true; }

signals:
    void usageChanged();
    void issueChanged();
    void isFetchingKeyChanged();
    void hasKeyChanged();

private:
    enum class KeyOutcome { unchanged, replaced, stored };

    template <class T> void assign(T& field, const T& value, void (CloudController::*changed)())
    {
        if (!(field == value)) {
            field = value;
            emit(this->*changed)();
        }
    }
    void setUsage(const std::optional<Usage>& value)
    {
        assign(m_usage, value, &CloudController::usageChanged);
    }
    void setUsageUnavailable(bool value)
    {
        assign(m_usageUnavailable, value, &CloudController::usageChanged);
    }
    void setIssue(const std::optional<CloudIssue>& value)
    {
        assign(m_issue, value, &CloudController::issueChanged);
    }
    void setIsFetchingKey(bool value)
    {
        assign(m_isFetchingKey, value, &CloudController::isFetchingKeyChanged);
    }
    void setHasKey(bool value) { assign(m_hasKey, value, &CloudController::hasKeyChanged); }

    QCoro::Task<> startWhenRead();
    void arm();
    void inputsChanged();
    void evaluate();
    void autoOnIfNeeded(const QString& accountID);
    void fetchKey(const QString& reason);
    QCoro::Task<> runKeyFetch(QString accountID, QString reason);
    QCoro::Task<> keyFetched(CloudJournalKey key, QString accountID, QString reason);
    void keyFetchFailed(const std::exception_ptr& error, const QString& reason);
    void syncFinished();
    void resetSyncState(const QString& target);
    QCoro::Task<> runStateReset(QString target);
    void applySharedUsage();
    QCoro::Task<> runUsageFetch(QString accountID);
    // Clears the key record on the controller's key thread.
    void removeKeyRecord();
    void refreshAccountQuietly();
    QDateTime now() const;
    bool keyFetchHeldBack() const;
    bool accountIsSignedIn(const QString& accountID) const;

    // Observed.
    std::optional<Usage> m_usage;
    bool m_usageUnavailable = false;
    std::optional<CloudIssue> m_issue;
    bool m_isFetchingKey = false;
    bool m_hasKey = false;

    std::shared_ptr<CloudKeyStore> m_keyStore;
    std::shared_ptr<CloudSyncMonitor> m_monitor;
    std::shared_ptr<SignedInAccount> m_signedIn;
    std::optional<QUrl> m_serverOverride;
    bool m_suspended = false;
    Host m_host;
    AppSettings& m_settings;
    const LaunchOptions& m_options;
    std::shared_ptr<ModelClock> m_clock;
    AccountController& m_account;
    bool m_started = false;
    // The first evaluation waits for the key record and the saved account.
    bool m_ready = false;
    bool m_passive = false;
    std::optional<QString> m_lastTarget;
    std::optional<QDateTime> m_lastSyncSeen;
    // The running fetches: at most one of each.
    bool m_keyTask = false;
    bool m_usageTask = false;
    // Key store writes handed to the key thread and not yet done.
    int m_keyWrites = 0;
    std::optional<QString> m_keyCheckedFor;
    std::optional<QDateTime> m_lastKeyFailureAt;
    bool m_refetchedAfterDecryptFailure = false;
    std::optional<QString> m_lastAccess;
    std::optional<QString> m_pendingStateReset;
    bool m_writesHeldForKey = false;
    int m_keyChangedPasses = 0;
    // A reset for a new key that is running or has failed: no chain is built
    // until it has been done.
    std::optional<QString> m_stateResetRunning;
    std::optional<QString> m_stateResetFailed;
    // Coalesces the watched inputs into one call of inputsChanged().
    QTimer m_inputs;
    // The key store's reads and writes, one at a time in the order asked.
    QThreadPool m_keyThread;
};

} // namespace jg
