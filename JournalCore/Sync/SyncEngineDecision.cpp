// The sync engine's per-entry decision: from the local entry, the remote
// version and the record of the last agreement, nothing, an upload, a
// download, a conflict kept on one side with the other in a local conflict
// copy, or the tombstone rule.

#include "JournalCore/Entries/EntryAncestry.h"
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Library/AttachmentImage.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Sync/SyncEngine.h"

#include <algorithm>

namespace jg {

namespace {

// The scratch subfolder a losing remote version's media are fetched into;
// a name no audio file of an entry may have.
const QString conflictMediaScratch = QStringLiteral("conflict-copy.media");
// The same for a losing local version's media the library does not hold
// whole.
const QString localConflictMediaScratch = QStringLiteral("local-conflict-copy.media");

// Whether two records of one media file describe the same bytes, as far as
// the records tell.
bool sameRecordedFile(qint64 firstSize, const std::optional<QString>& firstDigest, qint64 secondSize,
                      const std::optional<QString>& secondDigest)
{
    return firstSize == secondSize && firstDigest == secondDigest;
}

// Whether two versions under one version number hold the same entry. The
// pipeline's bookkeeping (stage, progress notes) changes without a new
// revision and says nothing of what the user wrote.
bool sameContent(Entry first, Entry second)
{
    first.pipeline = {};
    second.pipeline = {};
    first.ancestry.clear();
    second.ancestry.clear();
    first.versionVector = {};
    second.versionVector = {};
    return first == second;
}

} // namespace

void SyncEngine::syncEntry(const std::optional<Entry>& local, EntryPass& pass, SyncState& state,
                           SyncReport& report)
{
    // A decision whose write found the entry changed, in the library or on
    // the target, wrote nothing over the change: deciding again from both
    // sides as they are now makes the change the winning version or a
    // conflict copy. An entry edited all the time is left to the next run
    // rather than held up here.
    constexpr int decisions = 4;
    // The run's listing first; the library's entry as it is now after that.
    const std::optional<Entry>* current = &local;
    std::optional<Entry> reread;
    for (int decision = 1;; ++decision) {
        pass.local = *current ? &**current : nullptr;
        bool remoteMovedOn = false;
        try {
            decideEntry(*current, pass, state, report);
            pass.local = nullptr;
            const auto agreed = state.entries.constFind(pass.id);
            report.conflicts += recoverKeptAside(pass, agreed == state.entries.cend() ? nullptr : &*agreed);
            return;
        } catch (const EntryStore::EntryMovedOn&) {
            pass.local = nullptr;
            if (decision == decisions) {
                throw;
            }
        } catch (const RemoteObjectChanged& changed) {
            pass.local = nullptr;
            if (decision == decisions) {
                throw;
            }
            log(QStringLiteral("sync: ") + changed.key() +
                QStringLiteral(" changed on the target during the run; deciding again"));
            remoteMovedOn = true;
        } catch (...) {
            pass.local = nullptr;
            throw;
        }
        if (remoteMovedOn) {
            startOverFromTarget(pass);
        } else {
            pass.startOver();
        }
        reread.reset();
        if (m_store->exists(pass.id)) {
            try {
                reread = m_store->load(pass.id);
            } catch (const JournalError& error) {
                if (error.kind() != JournalError::Kind::entryNotFound) {
                    throw;
                }
            }
        }
        current = &reread;
    }
}

void SyncEngine::decideEntry(const std::optional<Entry>& local, EntryPass& pass, SyncState& state,
                             SyncReport& report)
{
    // A copy: the transfers below replace the record in the state.
    std::optional<SyncedRecord> record;
    if (const auto found = state.entries.constFind(pass.id); found != state.entries.cend()) {
        record = *found;
    }
    pass.agreed = record ? std::optional(Version{record->revision, record->updatedAt, false}) : std::nullopt;
    pass.agreedPhotos = record ? record->attachmentsUploaded.value_or(QStringList()) : QStringList();
    pass.agreedVersionVector = record && record->versionVector ? *record->versionVector : VersionVector();

    // An entry without entry.json on the target does not exist there. A
    // listing the record still describes stands in for the remote version,
    // so an unchanged entry costs no download.
    std::optional<Version> remote;
    bool remoteDamaged = false;
    if (pass.remoteJSON) {
        const std::optional<Version> recorded =
            record && record->describesRemote(*pass.remoteJSON) ? Version::of(*record) : std::nullopt;
        if (local && recorded) {
            remote = recorded;
        } else {
            std::exception_ptr unread;
            try {
                remoteEntry(pass);
                remote = pass.remoteVersion;
            } catch (...) {
                unread = std::current_exception();
            }
            // A record that does not read may be one still being written (a
            // target that serves an object before its upload ends): it is
            // fetched once more before it is taken for damage.
            if (unread && isDamagedRecord(unread) && !JournalError::isCancellation(unread)) {
                log(QStringLiteral("sync: ") + pass.id +
                    QStringLiteral(": the target's entry.json did not read; fetching it again"));
                try {
                    remoteEntry(pass);
                    remote = pass.remoteVersion;
                    unread = nullptr;
                } catch (...) {
                    unread = std::current_exception();
                }
            }
            if (unread) {
                // A write cut off on a target that does not replace objects
                // whole, bytes altered on their way, a record without the
                // fields every version has: it names nothing anyone can read,
                // so the library that holds the entry writes its version over
                // it rather than failing at every run, and the damaged object
                // is kept aside first in case something in it can be saved.
                // Bytes judged damaged without being read as a record (a
                // sealed file that does not open, an object over the cap)
                // are taken for damage only while the entry's other file
                // reads: with a wrong key none would, and nothing is written
                // over.
                if (!local || !isDamagedRecord(unread) ||
                    (SyncProviders::isDamagedContent(unread) && !remoteMarkdownReads(pass))) {
                    std::rethrow_exception(unread);
                }
                remoteDamaged = true;
            }
        }
    }

    if (!local) {
        if (!remote) {
            return;
        }
        const Entry arrived = remoteEntry(pass);
        download(arrived, pass, state);
        ++(arrived.deleted ? report.deleted : report.downloaded);
        return;
    }
    if (!remote) {
        if (remoteDamaged) {
            keepDamagedRecordAside(pass);
        }
        upload(*local, pass, state);
        ++(local->deleted ? report.deleted : report.uploaded);
        return;
    }

    const Version localVersion = Version::of(*local);
    const SyncedRecord* agreed = record ? &*record : nullptr;
    const bool localChanged = changed(localVersion, agreed);
    // A version under the agreed number and time with another vector was
    // published anew (after a fork) or written over the agreed one: it is
    // another version whatever its number says.
    const bool otherVector = agreed && agreed->versionVector && pass.remoteEntry &&
                             !pass.remoteEntry->versionVector.isEmpty() &&
                             pass.remoteEntry->versionVector != *agreed->versionVector;
    const bool remoteChanged = changed(*remote, agreed) || otherVector;
    // Told by the remote version's vector, or for records of versions that
    // kept none by its ancestry, when it has one: whether it was made after
    // the agreed version or written over it unseen (a stale write on a
    // target that does not refuse one). Without either the rules below
    // stand alone.
    const Lineage lineage = agreed && remoteChanged && pass.remoteEntry
                                ? lineageOf(*pass.remoteEntry, *agreed)
                                : Lineage::unknown;
    if (lineage == Lineage::behind) {
        // Everything in it is in the agreed version already, which a held
        // or slow write of an earlier version landed over.
        log(QStringLiteral("sync: ") + pass.id +
            QStringLiteral(": the target's version is one this library's last synced version was made "
                           "after; publishing that again"));
        upload(*local, pass, state);
        ++(local->deleted ? report.deleted : report.uploaded);
        return;
    }
    if (lineage == Lineage::forked && !local->deleted) {
        keepOverwrittenVersion(*local, pass, state, report);
        return;
    }
    const bool remoteDescends = lineage == Lineage::descends;
    if (local->deleted || remote->deleted) {
        const bool inSync = local->deleted && remote->deleted && identical(localVersion, *remote);
        reconcileTombstone(*local, *remote, localChanged, remoteChanged, inSync, remoteDescends, pass, state,
                           report);
        return;
    }
    // An edit here under the remote version's number and time is told
    // apart by its content below; the agreed version itself is not the
    // remote one when their vectors differ.
    const bool sameVersion = identical(localVersion, *remote) && (localChanged || !otherVector);
    if (sameVersion && localChanged && remoteChanged && !sameContent(*local, remoteEntry(pass))) {
        // Two edits of one agreed version, each raising the revision by one,
        // stamped at the same instant by clocks that disagree (or in the same
        // millisecond): one version number, two texts. Taken for one version,
        // each library would keep its own, and the next edit on either side
        // would replace the other's text everywhere. The target's version
        // stays, so the other library has nothing to decide again, and this
        // library's edit is kept as a conflict copy.
        keepRemoteOverConflict(*local, pass, state);
        ++report.conflicts;
        ++report.downloaded;
        return;
    }
    if (sameVersion || (!localChanged && !remoteChanged)) {
        if (sameVersion) {
            // The version as published may name more ancestors than the
            // library's copy of it, which the library's next edit carries on.
            keepPublishedAncestry(*local, pass);
        }
        reconcileAttachments(*local, AttachmentDirection::settled, pass);
        // Photos left by an upload cut off after its entry.json, which no
        // upload of an unchanged entry would ever remove.
        deleteUnlistedAttachments(*local, pass);
        reconcileAudio(*local, pass, state);
        return;
    }
    settleLiveVersions(*local, *remote, agreed, localChanged, remoteChanged, remoteDescends, pass, state,
                       report);
}

void SyncEngine::keepOverwrittenVersion(const Entry& local, EntryPass& pass, SyncState& state,
                                        SyncReport& report)
{
    // The version this library agreed on was on the target, and another
    // library wrote over it without having seen it: that write should have
    // been refused. The library's version (the agreed one, or an edit of
    // it) is published again, naming the remote one among its ancestors so
    // that its writer takes it in, and a live remote version is kept here as
    // a conflict copy. A remote tombstone deletes no edit it never saw.
    log(QStringLiteral("sync: ") + pass.id +
        QStringLiteral(": the target's version was written over this library's last synced version "
                       "without having seen it; keeping both"));
    const Entry remote = remoteEntry(pass);
    if (remote.deleted) {
        upload(local, pass, state);
    } else {
        keepLocalOverConflict(local, pass, state);
    }
    ++report.conflicts;
    ++report.uploaded;
}

void SyncEngine::settleLiveVersions(const Entry& local, const Version& remote, const SyncedRecord* agreed,
                                    bool localChanged, bool remoteChanged, bool remoteDescends,
                                    EntryPass& pass, SyncState& state, SyncReport& report)
{
    const Version localVersion = Version::of(local);
    if (!localChanged && remoteChanged && remoteDescends) {
        // Its writer saw the version agreed here, so it stands whatever the
        // clocks say. When its revision is not above the agreed one it was
        // not made from that version but chosen over it in a conflict, which
        // kept the agreed version only in the writer's library: it is kept
        // here too before the remote one is taken in.
        if (remote.revision <= agreed->revision && !sameContent(local, remoteEntry(pass))) {
            keepRemoteOverConflict(local, pass, state);
            ++report.conflicts;
        } else {
            download(remoteEntry(pass), pass, state);
        }
        ++report.downloaded;
        return;
    }
    const bool localWins = wins(localVersion, remote);

    if (localChanged && !remoteChanged && !localWins) {
        // Only the local side changed, yet the remote version is later: a
        // clock set wrong on one machine, or a library file restored from a
        // backup. Judged again on the fetched entry; when the remote one
        // still wins, the local edit survives as a conflict copy.
        const Entry fetched = remoteEntry(pass);
        if (wins(localVersion, Version::of(fetched))) {
            upload(local, pass, state);
            ++report.uploaded;
            return;
        }
        keepRemoteOverConflict(local, pass, state);
        ++report.conflicts;
        ++report.downloaded;
        return;
    }
    if (!localChanged && remoteChanged && !localWins) {
        // Every edit raises the revision, and a transfer keeps it: a remote
        // version whose revision is not above the agreed one was not made
        // from it, but written over it by a library that never saw it. The
        // agreed version, the one here, survives as a conflict copy.
        if (agreed && remote.revision <= agreed->revision) {
            keepRemoteOverConflict(local, pass, state);
            ++report.conflicts;
            ++report.downloaded;
            return;
        }
        download(remoteEntry(pass), pass, state);
        ++report.downloaded;
        return;
    }
    if (localChanged && !remoteChanged) {
        upload(local, pass, state);
        ++report.uploaded;
        return;
    }
    // Both sides changed, or only the remote side did but with an earlier
    // time than the local version: the version that loses on time is kept
    // as a conflict copy before the other overwrites it.
    if (localWins) {
        keepLocalOverConflict(local, pass, state);
        ++report.conflicts;
        ++report.uploaded;
    } else {
        keepRemoteOverConflict(local, pass, state);
        ++report.conflicts;
        ++report.downloaded;
    }
}

void SyncEngine::keepLocalOverConflict(const Entry& local, EntryPass& pass, SyncState& state)
{
    // Checked first: without a way to publish the local version, a copy of
    // the remote one would only be written again at every run.
    if (!writesAllowed()) {
        throw WritesPaused();
    }
    const Entry remote = remoteEntry(pass);
    writeRemoteConflictCopy(remote, local, pass);
    upload(local, pass, state);
}

void SyncEngine::keepRemoteOverConflict(const Entry& local, EntryPass& pass, SyncState& state)
{
    writeLocalConflictCopy(local, pass);
    download(remoteEntry(pass), pass, state);
}

void SyncEngine::announceLibraryWrite(const EntryPass& pass, LibraryWrite write) const
{
    if (m_beforeLibraryWrite) {
        m_beforeLibraryWrite(pass.id, write);
    }
}

void SyncEngine::writeLocalConflictCopy(const Entry& local, EntryPass& pass)
{
    // The library's files, or where one does not hold what the version
    // records, the target's object of that name when it does: the store
    // keeps only files that match the version.
    EntryStore::ConflictCopyMedia media;
    if (local.audio) {
        const QString path = m_store->audioURL(local);
        const QString name = local.audio->fileName;
        media.audioPath = path;
        if (!EntryStore::holdsRecordedFile(path, local.audio->byteSize, local.audio->sha256) &&
            pass.remoteHasAudio(name)) {
            media.audioPath = fetchToScratch(pass, name, localConflictMediaScratch, name);
        }
    }
    for (const AttachmentInfo& attachment : local.attachments) {
        if (!AttachmentName::isValid(attachment.fileName)) {
            continue;
        }
        // Found nowhere whole, the library's file is kept as it is.
        media.attachmentPaths.insert(
            attachment.fileName,
            findRecordedPhoto(pass, attachment, local.attachments, localConflictMediaScratch)
                .value_or(m_store->attachmentURL(local.id, attachment.fileName)));
    }
    // Its files are the library's only while it is the stored version.
    announceLibraryWrite(pass, LibraryWrite::conflictCopy);
    m_store->keepConflictCopy(local, m_clock(), media, true);
}

void SyncEngine::writeRemoteConflictCopy(const Entry& remote, const Entry& local, EntryPass& pass)
{
    // A file the library holds under the same name and record, and whose
    // bytes still match that record, is the same file: linked, not fetched.
    // Everything else the losing version names is fetched, since the
    // transfer that follows deletes it from the target. The store keeps only
    // files that hold what the version records.
    EntryStore::ConflictCopyMedia media;
    if (remote.audio) {
        const QString name = remote.audio->fileName;
        const bool heldLocally = local.audio && local.audio->fileName == name &&
                                 sameRecordedFile(local.audio->byteSize, local.audio->sha256,
                                                  remote.audio->byteSize, remote.audio->sha256) &&
                                 EntryStore::holdsRecordedFile(m_store->audioURL(local),
                                                               remote.audio->byteSize, remote.audio->sha256);
        if (heldLocally) {
            media.audioPath = m_store->audioURL(local);
        } else if (pass.remoteHasAudio(name)) {
            media.audioPath = fetchToScratch(pass, name, conflictMediaScratch, name);
        }
    }
    for (const AttachmentInfo& photo : remote.attachments) {
        if (!AttachmentName::isValid(photo.fileName)) {
            continue;
        }
        if (const std::optional<QString> found =
                findRecordedPhoto(pass, photo, local.attachments, conflictMediaScratch)) {
            media.attachmentPaths.insert(photo.fileName, *found);
        }
    }
    announceLibraryWrite(pass, LibraryWrite::conflictCopy);
    m_store->keepConflictCopy(remote, m_clock(), media, false);
}

} // namespace jg
