#pragma once

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Sync/SyncCoordinator.h"

namespace jg {

// Reads and drives the sync coordinator's private working state, for tests
// only; reached through the model that owns it.
struct SyncCoordinatorProbe {
    static bool syncAgain(const AppModel& model) { return model.syncCoordinator().m_syncAgain; }
    static bool firstSyncIsPending(const AppModel& model)
    {
        return model.syncCoordinator().firstSyncIsPending();
    }
    static void scheduleFirstSync(AppModel& model) { model.syncCoordinator().scheduleFirstSync(); }
    // As when the application comes to the front, or the system wakes.
    static void syncOnActivation(AppModel& model) { model.syncCoordinator().syncOnActivation(); }
    static void syncOnWake(AppModel& model) { model.syncCoordinator().syncOnWake(); }
    static void restartSyncTimer(AppModel& model) { model.syncCoordinator().restartSyncTimer(); }

    // As while a sync runs, and in the moments after one succeeded.
    static void setSyncing(AppModel& model, bool syncing) { model.syncCoordinator().setIsSyncing(syncing); }
    static void setSyncJustSucceeded(AppModel& model, bool succeeded)
    {
        model.syncCoordinator().setSyncJustSucceeded(succeeded);
    }
    // As when the sync state was read from the library: stored without telling.
    static void setSyncState(AppModel& model, const SyncState& state)
    {
        model.syncCoordinator().m_syncState = state;
    }
};

} // namespace jg
