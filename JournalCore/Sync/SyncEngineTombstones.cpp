// Deletions in sync: a tombstone wins over a live version on either side,
// whatever the times, and a live version edited since the last sync survives
// as a local conflict copy with its media.

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/CrashPoint.h"
#include "JournalCore/Sync/SyncEngine.h"

namespace jg {

void SyncEngine::reconcileTombstone(const Entry& local, const Version& remote, bool localChanged,
                                    bool remoteChanged, bool inSync, bool remoteDescends, EntryPass& pass,
                                    SyncState& state, SyncReport& report)
{
    const Version localVersion = Version::of(local);

    if (local.deleted && !remote.deleted && !localChanged && remoteDescends) {
        // A live version made after the agreed tombstone: a library whose
        // edit the deletion had written over unseen published its edit
        // again. It comes back here too.
        download(remoteEntry(pass), pass, state);
        ++report.downloaded;
        return;
    }

    if (local.deleted && !remote.deleted) {
        // A local deletion goes out.
        if (!writesAllowed()) {
            throw WritesPaused();
        }
        const bool conflict = remoteChanged;
        if (conflict) {
            writeRemoteConflictCopy(remoteEntry(pass), local, pass);
        }
        // The tombstone first: a failure after it leaves stray media beside
        // a remote tombstone, which the next run deletes.
        uploadEntryFiles(local, pass);
        deleteRemoteMedia(pass);
        deleteAllAttachments(local.id, pass);
        CrashPoint::reached("sync.tombstone.published");
        setRecord(localVersion, false, pass, state);
        report.conflicts += conflict ? 1 : 0;
        ++report.deleted;
        return;
    }

    if (!local.deleted && remote.deleted) {
        // A remote deletion comes in. The remote tombstone is not rewritten.
        const bool conflict = localChanged;
        if (conflict) {
            writeLocalConflictCopy(local, pass);
        }
        announceLibraryWrite(pass, LibraryWrite::deletion);
        adoptRemoteVersion(local, remote);
        CrashPoint::reached("sync.tombstone.adopted");
        removeDeletedMedia(pass, namedAudioFileName(local));
        CrashPoint::reached("sync.tombstone.audio-removed");
        deleteRemoteMedia(pass);
        deleteAllAttachments(local.id, pass);
        CrashPoint::reached("sync.tombstone.media-removed");
        setRecord(remote, false, pass, state);
        report.conflicts += conflict ? 1 : 0;
        ++report.deleted;
        return;
    }

    // Two tombstones: the later one stands on both sides, and whatever media
    // are left of the entry anywhere are deleted. Nothing is counted.
    const bool keepLocal = localChanged && (!remoteChanged || wins(localVersion, remote));
    if (!inSync && (localChanged || remoteChanged)) {
        if (keepLocal) {
            if (!writesAllowed()) {
                throw WritesPaused();
            }
            uploadEntryFiles(local, pass);
        } else {
            announceLibraryWrite(pass, LibraryWrite::deletion);
            adoptRemoteVersion(local, remote);
        }
    }
    deleteRemoteMedia(pass);
    removeDeletedMedia(pass, namedAudioFileName(local));
    deleteAllAttachments(local.id, pass);
    CrashPoint::reached("sync.tombstone.cleaned");
    setRecord(keepLocal ? localVersion : remote, false, pass, state);
}

} // namespace jg
