#pragma once

#include "JournalGlimm/EntryPage/EntryPageActions.h"

namespace jg {

class AppSettings;
class AttachmentsController;
class AudioPlayerController;
class EntryFeedback;
class EntryList;
class ModelClock;
class SidebarState;
class SyncCoordinator;

// Everything the entry page and its sections read and ask: the state owners
// it shows, each followed through its own signals, and the model's
// operations. The owners outlive every page.
struct EntryPageSources {
    // The entry of the page is looked up here, and the journal's tags.
    EntryList& entries;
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
