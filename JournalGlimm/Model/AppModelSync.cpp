// The sync's two owners: what they share with the model, and the model's
// reads and operations they are given, built here once.
#include "JournalCore/Support/KnownSecrets.h"
#include "JournalGlimm/Foundation/Guarded.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Sync/CloudController.h"
#include "JournalGlimm/Sync/SyncCoordinator.h"

namespace jg {

CloudController* AppModel::makeCloudController()
{
    const QPointer<AppModel> model(this);
    CloudController::Host host{
        .secrets = guarded(model, [](AppModel& m) { return m.m_secrets; }),
        .store = guarded(model, [](AppModel& m) { return m.m_store; }),
        .isSyncing = guarded(model, [](AppModel& m) { return m.isSyncing(); }),
        .cloudReadyTargetID = guarded(model, [](AppModel& m) { return m.cloudReadyTargetID(); }),
        .cloudServerURL = guarded(model, [](AppModel& m) { return m.cloudServerURL(); }),
        .loadSyncState = guarded(model, [](AppModel& m) { m.loadSyncState(); }),
        .restartSyncTimer = guarded(model, [](AppModel& m) { m.restartSyncTimer(); }),
        .requestSync = guarded(model, [](AppModel& m) { m.requestSync(false); }),
    };
    return new CloudController(std::move(host), m_settings, m_launchOptions, m_clock, *m_account, this);
}

void AppModel::buildSync(Services& services)
{
    SyncCoordinator::Host host{
        .store = [this] { return m_store; },
        .libraryGeneration = [this] { return m_libraryGeneration; },
        .isLoaded = [this] { return isLoaded(); },
        .launchedAt = [this] { return m_launchedAt; },
        .undoableDeleteID =
            [this] { return m_deleteUndo ? std::optional<QString>(m_deleteUndo->id) : std::nullopt; },
        .remoteFirstIDs = [this] { return remoteFirstIDs(); },
        .setRemoteFirstIDs = [this](const QSet<QString>& ids) { setRemoteFirstIDs(ids); },
        .reloadEntries = [this] { return reloadEntriesInBackground(); },
    };
    m_sync =
        new SyncCoordinator(std::move(host), m_settings, m_launchOptions, m_clock, m_secrets, *m_account,
                            *m_cloud, std::move(services.syncEngines), std::move(services.syncTargets), this);
    connect(this, &AppModel::deleteUndoChanged, m_sync, &SyncCoordinator::undoableDeleteChanged);
    connect(m_sync, &SyncCoordinator::isSyncingChanged, this, &AppModel::isSyncingChanged);
    connect(m_sync, &SyncCoordinator::syncJustSucceededChanged, this, &AppModel::syncJustSucceededChanged);
    connect(m_sync, &SyncCoordinator::syncStateChanged, this, &AppModel::syncStateChanged);
    connect(this, &AppModel::isSyncingChanged, m_cloud, &CloudController::syncingChanged);
}

} // namespace jg
