#pragma once

#include "JournalCore/Files/LockedScratchFolder.h"

#include <QLatin1String>
#include <QString>

namespace jg {

// The scratch folder of one sync run, "JournalGlimmSync-<UUID>" inside the
// user's private scratch folder (never the shared temporary folder: it holds
// downloaded entries and media, for the managed cloud in plain text). Each
// entry gets a subfolder named by its id. Nothing is created until an entry
// first needs it, and everything is removed when the object goes.
//
// While the folder exists its run holds a lock on the file beside it
// ("JournalGlimmSync-<UUID>.lock"), so that the scratch sweep can tell the
// folder of a run that is still going (in this process or another) from one
// that a killed process left behind.
class SyncRunScratch final {
public:
    static constexpr QLatin1String prefix{"JournalGlimmSync-"};

    // Creates nothing.
    SyncRunScratch();
    // remove().
    ~SyncRunScratch();

    SyncRunScratch(const SyncRunScratch&) = delete;
    SyncRunScratch& operator=(const SyncRunScratch&) = delete;

    // The folder of `entryID` inside the run's folder, creating both as
    // needed (user-only). Throws JournalError::storage.
    QString entryFolder(const QString& entryID);
    // Removes one entry's folder if it is there; failures are ignored.
    void removeEntryFolder(const QString& entryID);
    // Removes the run's folder and its lock file; failures are ignored.
    void remove();

    // The run's folder, or an empty text while nothing was created.
    const QString& folder() const { return m_scratch.path(); }

    // Removes what killed runs left, and every other scratch item whose owner
    // is gone (ScratchSweep::sweepStale). Best effort: never throws; returns
    // how many items it removed.
    static int sweepStale();

private:
    LockedScratchFolder m_scratch;
};

} // namespace jg
