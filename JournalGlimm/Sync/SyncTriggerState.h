#pragma once

#include "JournalGlimm/Foundation/ModelTask.h"
#include "JournalGlimm/Sync/SyncStateFileKey.h"

#include <optional>
#include <QtGlobal>

namespace jg {

// The bookkeeping of the automatic sync triggers and of the origin
// information, kept by the model for its whole life (switching libraries
// does not reset it). GUI thread only.
struct SyncTriggerState {
    // The state file whose remote-first ids are published now.
    std::optional<SyncStateFileKey> appliedKey;
    // A refresh's read is in flight; another refresh only marks refreshAgain,
    // so there is never more than one read at a time.
    bool refreshing = false;
    bool refreshAgain = false;
    // How many refreshes read the file and applied what they found; only
    // grows. A diagnostic for the self-test.
    qint64 reads = 0;
    // The sync pending a few seconds after a wake; running until it wakes
    // uncancelled. Coming to the front requests nothing meanwhile.
    ModelTask wakeTask;
};

} // namespace jg
