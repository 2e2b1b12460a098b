#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalGlimm/EntryPage/EntryPageActions.h"

#include <functional>
#include <optional>
#include <QString>
#include <QStringList>

namespace jg {

class AppSettings;
class AttachmentsController;
class AudioPlayerController;
class EntryFeedback;
class ModelClock;
class SidebarState;
class SyncCoordinator;

// Everything the entry page and its sections read and ask: the state owners
// it shows, each followed through its own signals, and the model's
// operations. The owners outlive every page.
struct EntryPageSources {
    // The loaded entry with this id.
    std::function<std::optional<Entry>(const QString& id)> entry;
    // The tags of the journal, most used first.
    std::function<QStringList()> allTags;
    // Calls `handler` while `context` lives whenever the entry list changes.
    std::function<void(QObject* context, std::function<void()> handler)> followEntries;

    EntryFeedback& feedback;
    ModelClock& clock;
    AppSettings& settings;
    AttachmentsController& attachments;
    AudioPlayerController& player;
    // The remote-first ids the header reads an entry's origin from.
    SidebarState& sidebar;
    // Whose sync state tells whether an entry is synced.
    SyncCoordinator& sync;
    EntryPageActions actions;
};

} // namespace jg
