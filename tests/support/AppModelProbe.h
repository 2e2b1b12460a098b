#pragma once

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
    static void setKeyPresence(AppModel& model, bool elevenLabs, bool deepSeek)
    {
        model.setKeyPresence(elevenLabs, deepSeek);
    }
};

} // namespace jg
