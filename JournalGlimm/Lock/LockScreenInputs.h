#pragma once

#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Lock/LockRecordingLine.h"

#include <memory>

namespace jg {

class AppLock;
class AppModel;
class AppSettings;
class RecorderStatus;

// What the lock screen reads and calls: the lock, the look settings, the
// recorder that may run behind the lock and what its pills ask for.
struct LockScreenInputs {
    AppLock& lock;
    AppSettings& settings;
    RecorderStatus& recorder;
    LockRecordingLine::Actions recording;
    // Paces the companion; the system clock when null.
    std::shared_ptr<ModelClock> clock;

    // The model's own: its lock, settings and recorder; the pills pause and
    // stop through the model, which saves a stopped recording as an entry.
    static LockScreenInputs of(AppModel& model);
};

} // namespace jg
