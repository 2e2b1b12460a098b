#pragma once

#include <functional>

namespace jg {

class AppModel;

// Connects the model to the power monitor and the recorder once launching
// has finished: a recording paused by sleep and not resumed is stopped and
// saved by the recorder's auto-stop, recordings left in the recovery folder
// become entries 2 s after every wake, SIGTERM makes a pending delete final
// before the process exits, and the "writing an entry" activity follows the
// entries in processing. The recording test switches of the command line
// are applied here too. GUI thread only.
namespace RecordingSafety {

// Starts the power monitor for the model's recorder and installs the
// handlers that are not set yet; the handlers hold the model weakly.
// `requestQuit` asks the application to quit, for the recording test
// switches that end in quitting.
void install(AppModel& model, const std::function<void()>& requestQuit = {});

// One recovery of interrupted recordings 2 s from now, unless one runs or no
// library is open. The recording the recorder holds is left to it.
void recoverAfterWake(AppModel& model);

} // namespace RecordingSafety

} // namespace jg
