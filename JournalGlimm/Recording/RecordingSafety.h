#pragma once

#include "JournalGlimm/Recording/RecordingSafetyDebug.h"

#include <functional>
#include <memory>
#include <QPointer>
#include <QString>

namespace jg {

class EntryStore;
class RecordingSession;

// Connects the model to the power monitor and the recorder once launching
// has finished: a recording paused by sleep and not resumed is stopped and
// saved by the recorder's auto-stop, recordings left in the recovery folder
// become entries 2 s after every wake, SIGTERM saves pending text and makes
// a pending delete final before the process exits, a power-off announcement
// saves pending text, and the "writing an entry" activity follows the
// entries in processing. The recording test switches of the command line
// are applied here too. GUI thread only.
namespace RecordingSafety {

// What the handlers use of the application model, which builds it. They
// reach the model only through it: once the session is gone they do
// nothing, and every operation does nothing once the model is.
struct Host {
    // The model's recording session, with the recorder the monitor watches.
    QPointer<RecordingSession> recording;
    // The open library's store; none while no library is open.
    std::function<std::shared_ptr<EntryStore>()> store;
    // Lists the entries again, after a recovery restored some.
    std::function<void()> reloadEntries;
    // Hands a restored entry to the pipeline.
    std::function<void(const QString& id)> process;
    // Stops the running recording and saves it, as the user would.
    std::function<void()> stopRecording;
    // Makes a delete still offering its undo final.
    std::function<void()> finalizePendingDelete;
    // Writes what the user typed and is not saved yet (editors, drafts).
    std::function<void()> savePendingText;
    // Whether any entry is being processed, and how to follow that:
    // `handler` runs after each change for as long as the model lives.
    std::function<bool()> isProcessing;
    std::function<void(const std::function<void()>& handler)> onProcessingChanged;
    // What the recording test switches use.
    RecordingSafetyDebug::Host debug;
};

// Starts the power monitor for the session's recorder and installs the
// handlers that are not set yet. `requestQuit` asks the application to
// quit, for the recording test switches that end in quitting.
void install(const Host& host, const std::function<void()>& requestQuit = {});

// One recovery of interrupted recordings 2 s from now, unless one runs or no
// library is open. The recording the recorder holds is left to it.
void recoverAfterWake(const Host& host);

} // namespace RecordingSafety

} // namespace jg
