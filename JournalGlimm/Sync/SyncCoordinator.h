#pragma once

#include "JournalCore/Sync/HoldingSyncProvider.h"
#include "JournalCore/Sync/SyncState.h"
#include "JournalGlimm/Foundation/ModelTask.h"
#include "JournalGlimm/Sync/SyncEngineFactory.h"
#include "JournalGlimm/Sync/SyncTarget.h"
#include "JournalGlimm/Sync/SyncTargetFactory.h"
#include "JournalGlimm/Sync/SyncTriggerState.h"

#include <functional>
#include <memory>
#include <optional>
#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

namespace jg {

class AccountController;
class AppSettings;
class CloudController;
class EntryStore;
class ModelClock;
class SecretStore;
struct LaunchOptions;

// Sync from the application's side: when a run starts, one run at a time
// with the requests of its time folded into one follow-up, the first sync
// after launch, the periodic loop and the automatic triggers, the target of
// each kind (the managed cloud's provider chain among them), the library's
// sync state, the origin information, and the outcome in the settings and
// the status text. Owned by the model, which forwards its sync members here;
// GUI thread only.
class SyncCoordinator final : public QObject {
    Q_OBJECT

public:
    // What the coordinator reads of the model that owns it, and what it asks
    // of it.
    struct Host {
        // The open library's store; none while no library is open.
        std::function<std::shared_ptr<EntryStore>()> store;
        // Changes whenever another library opens: what a run or a load read
        // for the library before is not this one's.
        std::function<qint64()> libraryGeneration;
        std::function<bool()> isLoaded;
        std::function<QDateTime()> launchedAt;
        // The entry whose delete can still be undone; none otherwise.
        std::function<std::optional<QString>()> undoableDeleteID;
        // The ids of the entries that first arrived from the sync target, as
        // the model publishes them.
        std::function<QSet<QString>()> remoteFirstIDs;
        std::function<void(const QSet<QString>&)> setRemoteFirstIDs;
        // Lists the library's entries again after a run brought changes.
        std::function<QCoro::Task<>()> reloadEntries;
    };

    // Empty factories mean the real engine and targets.
    SyncCoordinator(Host host, AppSettings& settings, const LaunchOptions& options,
                    std::shared_ptr<ModelClock> clock, std::shared_ptr<SecretStore> secrets,
                    AccountController& account, CloudController& cloud,
                    std::shared_ptr<SyncEngineFactory> engines, std::shared_ptr<SyncTargetFactory> targets,
                    QObject* parent = nullptr);
    ~SyncCoordinator() override;

    // Seconds after launch before the first sync; coming to the front
    // leaves that time to it.
    static constexpr double firstSyncDelay = 8;

    // MARK: Observed

    bool isSyncing() const { return m_isSyncing; }
    bool syncJustSucceeded() const { return m_syncJustSucceeded; }
    const SyncState& syncState() const { return m_syncState; }
    qint64 syncRequestCount() const { return m_syncRequestCount; }
    void setIsSyncing(bool value);
    void setSyncJustSucceeded(bool value);
    void setSyncState(const SyncState& value);

    // MARK: Requests, runs and the loop (SyncCoordinator.cpp)

    // Asks for a sync of the library and returns at once. Nothing happens
    // while sync is off, without a library or while a delete can be undone;
    // an automatic request is dropped while the first sync after launch is
    // pending; requests during a run fold into one follow-up run.
    void requestSync(bool automatic);
    // Remembers `folder` as the folder target, reloads the sync state and
    // restarts the periodic sync. The target kind is left as it is.
    void chooseSyncFolder(const QString& folder);
    // The status text of the sync button: "Not synced yet", or "Last sync:
    // <short date and time>" and on a second line the last outcome.
    QString syncTooltip() const;
    // Builds a fresh engine for the current target and loads the library's
    // sync state from it (in the background); an empty state without one.
    void loadSyncState();
    // Cancels the periodic sync and, while sync is configured, starts it again.
    void restartSyncTimer();
    // The owner calls this whenever the delete that can be undone changes: a
    // run under way must not publish that entry's tombstone meanwhile.
    void undoableDeleteChanged();
    // Requests the first sync once firstSyncDelay has passed since launch.
    void scheduleFirstSync();
    bool firstSyncIsPending() const { return m_firstSyncTask.isRunning(); }

    // MARK: Triggers and origin information (SyncCoordinatorTriggers.cpp)

    // Requests an automatic sync when one is due on coming to the front, and
    // refreshes the origin information either way.
    void syncOnActivation();
    // Requests an automatic sync a few seconds after the last of a run of
    // wakes, when one is due then.
    void syncOnWake();
    // Re-reads, off the GUI thread, which entries first arrived from the sync
    // target, and publishes them in the model's remoteFirstIDs; overlapping
    // calls are coalesced. Never fails for the caller.
    void refreshOriginInfo();
    // The id of the target whose remote-first ids are published: the one
    // the chosen target's runs stamp into the state file; none with sync off
    // or a target not set up yet.
    std::optional<QString> originTargetID() const;
    // What the triggers and the origin refresh keep between calls.
    const SyncTriggerState& triggers() const { return m_triggers; }

    // MARK: Managed cloud (SyncCoordinatorCloud.cpp)

    // The signed-in account's id; none in every other account state.
    std::optional<QString> cloudAccountID() const;
    // "cloud:" and the signed-in account's id; none while signed out.
    std::optional<QString> cloudTargetID() const;
    // cloudTargetID() once the journal key record of that account is on this
    // computer; none otherwise.
    std::optional<QString> cloudReadyTargetID() const;
    // The base of the managed cloud's API: the cloud controller's override,
    // else a usable "--cloud-server" (https, or http to this machine only; a
    // bare address gains "api/v1/cloud"), else the service's own.
    QUrl cloudServerURL() const;
    // The managed cloud's provider chain for the signed-in account: the
    // write gate (open once the key is confirmed), the error monitor, the
    // encryption and the client, with target id "cloud:<account>". None while
    // signed out, without the account's key record, or while the sync state
    // must first be reset for a new key. Sends nothing over the network.
    std::optional<SyncTarget> makeCloudProvider();

signals:
    void isSyncingChanged();
    void syncJustSucceededChanged();
    void syncStateChanged();

private:
    friend struct SyncCoordinatorProbe;

    QCoro::Task<> runSync();
    void flashSyncSuccess();
    std::optional<SyncTarget> makeProvider();
    std::optional<QString> resolveSyncFolder();
    std::shared_ptr<SyncEngineFactory::Engine> makeEngine(const std::shared_ptr<EntryStore>& store);

    Host m_host;
    AppSettings& m_settings;
    const LaunchOptions& m_options;
    std::shared_ptr<ModelClock> m_clock;
    std::shared_ptr<SecretStore> m_secrets;
    AccountController& m_account;
    CloudController& m_cloud;
    std::shared_ptr<SyncEngineFactory> m_engines;
    std::shared_ptr<SyncTargetFactory> m_targets;
    bool m_isSyncing = false;
    bool m_syncJustSucceeded = false;
    SyncState m_syncState;
    qint64 m_syncRequestCount = 0;
    bool m_syncAgain = false;
    std::optional<QString> m_scopedSyncFolderURL;
    ModelTask m_firstSyncTask;
    ModelTask m_syncTimerTask;
    ModelTask m_syncFlashTask;
    ModelTask m_syncStateTask;
    // The sync run under way: stopped when the coordinator goes.
    ModelTask m_syncRunTask;
    SyncTriggerState m_triggers;
    // The usable "--cloud-server" base (or none), worked out on first use.
    mutable std::optional<std::optional<QUrl>> m_cloudServerOption;
    // The entry whose delete can still be undone: no run writes it to the target.
    std::shared_ptr<HoldingSyncProvider::Held> m_syncHeld = std::make_shared<HoldingSyncProvider::Held>();
};

} // namespace jg
