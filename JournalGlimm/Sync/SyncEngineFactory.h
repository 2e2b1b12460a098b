#pragma once

#include "JournalCore/Sync/SyncReport.h"
#include "JournalCore/Sync/SyncState.h"

#include <memory>
#include <QString>
#include <stop_token>

namespace jg {

class EntryStore;
class SyncProvider;

// Builds the engine of one sync run or one state load. The model builds a
// fresh engine every time, so a changed configuration takes effect at the
// next run; tests install engines whose runs they release step by step.
class SyncEngineFactory {
public:
    // One library kept in step with one target.
    class Engine {
    public:
        virtual ~Engine() = default;
        // One run; blocks, so call it on a worker thread. Throws what the run
        // fails with (JournalError::cancelled() once `stop` is requested).
        virtual SyncReport sync(std::stop_token stop) = 0;
        // The library's sync state for this target; never fails.
        virtual SyncState loadState() const = 0;
    };

    virtual ~SyncEngineFactory() = default;

    virtual std::shared_ptr<Engine> make(std::shared_ptr<EntryStore> store,
                                         std::shared_ptr<SyncProvider> provider,
                                         const QString& targetID) const = 0;

    // The SyncEngine over the library's own "sync-state.json" and the system clock.
    static std::shared_ptr<SyncEngineFactory> standard();
};

} // namespace jg
