#pragma once

#include "JournalCore/Pipeline/PipelineEvents.h"
#include "JournalGlimm/Model/AppModel.h"

namespace jg {

// Reads and drives the model's private working state, for tests only.
struct AppModelProbe {
    static qint64 libraryGeneration(const AppModel& model) { return model.m_libraryGeneration; }
    static qint64 entriesGeneration(const AppModel& model) { return model.m_entriesGeneration; }
    static qint64 sidebarGeneration(const AppModel& model) { return model.m_sidebarGeneration; }
    static const QHash<QString, qsizetype>& indexByID(const AppModel& model) { return model.m_indexByID; }
    static std::optional<ModelClock::Instant> lastSearchEditAt(const AppModel& model)
    {
        return model.m_lastSearchEditAt;
    }
    static bool draftSaveIsPending(const AppModel& model) { return model.m_draftSaveTask.isRunning(); }
    static bool isStarted(const AppModel& model) { return model.m_started; }
    static const std::optional<QString>& scopedLibraryURL(const AppModel& model)
    {
        return model.m_scopedLibraryURL;
    }

    static void setRemoteFirstIDs(AppModel& model, const QSet<QString>& ids) { model.setRemoteFirstIDs(ids); }

    // The model without an open library, and without an error saying why.
    static void closeLibrary(AppModel& model) { model.setStore(nullptr); }
    // As when a runner reports `event`.
    static void handle(AppModel& model, const PipelineEvent& event) { model.handle(event); }
    // As when a re-run of the entry has started and waits to be undone.
    static void addPendingUndo(AppModel& model, const RerunUndo& undo)
    {
        model.m_pendingUndos.insert(undo.id, undo);
    }
    static bool hasPendingUndo(const AppModel& model, const QString& id)
    {
        return model.m_pendingUndos.contains(id);
    }
};

} // namespace jg
