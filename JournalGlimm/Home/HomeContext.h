#pragma once

#include "JournalGlimm/Home/HomeActions.h"
#include "JournalGlimm/Recording/RecordingActions.h"

namespace jg {

class AccountController;
class AppSettings;
class ComposerState;
class EntryList;
class ModelClock;
class RecordingSession;
class ReflectionsController;

// Everything the home page and its parts read and call: the state owners
// they show and follow, the recording operations and the rest of the
// model's operations and values. The application builds it in one place
// (AppModel::homeContext()); a test may swap single operations of a copy.
struct HomeContext {
    // The recorder, the record area's texts and the short-lived hint.
    RecordingSession& recording;
    ModelClock& clock;
    AppSettings& settings;
    AccountController& account;
    // What the weekly reflection card shows, and the calls its button makes.
    ReflectionsController& reflections;
    // The draft left from an earlier run.
    ComposerState& composer;
    // The library's entries, newest first, whether they have loaded, and
    // the selection.
    EntryList& entryList;
    RecordingActions recordingActions;
    HomeActions actions;
};

} // namespace jg
