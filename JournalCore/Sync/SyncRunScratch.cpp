#include "JournalCore/Sync/SyncRunScratch.h"

#include "JournalCore/Files/FileSystemCalls.h"
#include "JournalCore/Files/LibraryFiles.h"
#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Files/ScratchSweep.h"
#include "JournalCore/Files/StoragePath.h"
#include "JournalCore/Support/JournalError.h"

namespace jg {

SyncRunScratch::SyncRunScratch() = default;

SyncRunScratch::~SyncRunScratch()
{
    remove();
}

QString SyncRunScratch::entryFolder(const QString& entryID)
{
    if (!m_scratch.isHeld()) {
        m_scratch = LockedScratchFolder::create(prefix);
    }
    const QString path = StoragePath::containedURL(m_scratch.path(), entryID);
    // Scratch, emptied by the next run should this one be cut off: no flush.
    PrivateFolder::create(path, UnflushedFileSystemCalls::posix());
    return path;
}

void SyncRunScratch::removeEntryFolder(const QString& entryID)
{
    if (!m_scratch.isHeld()) {
        return;
    }
    try {
        LibraryFiles::removeFolderIfPresent(StoragePath::containedURL(m_scratch.path(), entryID));
    } catch (const JournalError&) {
        // Not a name that could have a folder here, or one that goes with
        // the run's folder.
    }
}

void SyncRunScratch::remove()
{
    m_scratch.remove();
}

int SyncRunScratch::sweepStale()
{
    return ScratchSweep::sweepStale();
}

} // namespace jg
