#pragma once

#include "ComposerStateProbe.h"
#include "EntryListProbe.h"
#include "JournalCore/Pipeline/PipelineEvents.h"
#include "JournalGlimm/Model/AppModel.h"
#include "SidebarStateProbe.h"

namespace jg {

// Reads and drives the model's private working state, for tests only.
struct AppModelProbe {
    static qint64 libraryGeneration(const AppModel& model) { return model.m_libraryGeneration; }
    static qint64 entriesGeneration(const AppModel& model) { return model.entryList().generation(); }
    static qint64 sidebarGeneration(const AppModel& model)
    {
        return SidebarStateProbe::generation(model.sidebar());
    }
    static const EntryList::Index& indexByID(const AppModel& model) { return model.entryList().index(); }
    static std::optional<ModelClock::Instant> lastSearchEditAt(const AppModel& model)
    {
        return SidebarStateProbe::lastSearchEditAt(model.sidebar());
    }
    static bool draftSaveIsPending(const AppModel& model)
    {
        return ComposerStateProbe::draftSaveIsPending(model.composer());
    }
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

    static qint64 localChanges(const AppModel& model) { return model.m_localChanges; }
    static const SidebarOrderedIDs& sidebarOrderedIDs(const AppModel& model)
    {
        return model.sidebar().orderedIDs();
    }
    static bool reloadAfterLoad(const AppModel& model) { return model.m_reloadAfterLoad; }
    static void applyEntries(AppModel& model, const QList<Entry>& list, const SidebarEntryInfos& reusing = {})
    {
        model.applyEntries(list, reusing);
    }
    // Points an id at any position, as a stale index would.
    static void setIndex(AppModel& model, const QString& id, qsizetype position)
    {
        EntryListProbe::setIndex(model.entryList(), id, position);
    }
    // Returns once the search service has answered everything asked so far;
    // the answers are then waiting in the event loop.
    static void waitForSearches(AppModel& model) { SidebarStateProbe::waitForSearches(model.sidebar()); }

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
    // Puts `store` in place of the model's own, as when the library's disk
    // starts to refuse writes; the list stays as loaded.
    static void useStore(AppModel& model, std::shared_ptr<EntryStore> store)
    {
        model.setStore(std::move(store));
    }
    static void setLibraryURL(AppModel& model, const std::optional<QString>& url)
    {
        model.setLibraryURL(url);
    }
    static void setHotkeyRegistered(AppModel& model, bool registered)
    {
        model.assign(model.m_hotkeyRegistered, registered, &AppModel::hotkeyRegisteredChanged);
    }
};

} // namespace jg
