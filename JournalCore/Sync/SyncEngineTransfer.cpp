// Moving one whole entry between the library and the target: download,
// upload, the entry files and their redacted form for tombstones, and the
// remote deletes that follow a new version.
//
// On both sides the file that makes a version visible (entry.json) is
// written after the audio and photos it names and before the files it no
// longer names are deleted, so a transfer cut off anywhere leaves an
// entry.json whose files all exist, and the next run repeats the transfer.

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Entries/MarkdownRenderer.h"
#include "JournalCore/Files/LibraryFiles.h"
#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Files/StoragePath.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/CrashPoint.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Sync/SyncEngine.h"

#include <algorithm>
#include <QSet>

namespace jg {

namespace {

const QString markdownContentType = QStringLiteral("text/markdown");
const QString jsonContentType = QStringLiteral("application/json");
const QString audioContentType = QStringLiteral("audio/mp4");

QStringList sortedNames(const SyncEngine::RemoteFiles& files)
{
    QStringList names = files.keys();
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// MARK: - Download

void SyncEngine::download(const Entry& remote, EntryPass& pass, SyncState& state)
{
    const QString audioName = audioFileName(remote);
    const bool remoteHasAudio = pass.remoteHasAudio(audioName);
    const Version version = Version::of(remote);
    // What the library held when the decision was taken: the writes below
    // happen only while it still holds that, so an edit or a deletion made
    // since is decided again rather than overwritten.
    const std::optional<Entry> local = pass.local ? std::optional(*pass.local) : std::nullopt;

    if (remote.deleted) {
        if (local) {
            announceLibraryWrite(pass, LibraryWrite::deletion);
            adoptRemoteVersion(*local, version);
            CrashPoint::reached("sync.download.tombstone-adopted");
            removeDeletedMedia(pass, namedAudioFileName(*local));
        } else {
            // Stored as received; photo files of an id the library lacks
            // are strays.
            announceLibraryWrite(pass, LibraryWrite::newVersion);
            m_store->installVersion(std::nullopt, keptVersion(remote, pass), {});
            CrashPoint::reached("sync.download.tombstone-saved");
        }
        CrashPoint::reached("sync.download.tombstone-media-removed");
        deleteUnlistedAttachments(remote, pass);
        setRecord(version, false, pass, state);
        return;
    }

    pass.incomingFiles.clear();
    if (remoteHasAudio) {
        // A recording never changes: one already in place is not fetched
        // again, unless it holds other bytes than the version records (a
        // recording of the same name made elsewhere).
        const QString localAudio = m_store->audioURL(remote.id, audioName);
        const std::optional<EntryStore::FileIdentity> inPlace = EntryStore::fileIdentity(localAudio);
        const bool otherBytes =
            inPlace && remote.audio && remote.audio->sha256 &&
            !EntryStore::holdsRecordedFile(localAudio, remote.audio->byteSize, remote.audio->sha256);
        if (!LibraryFiles::pathExists(localAudio) || otherBytes) {
            pass.incomingFiles.append(EntryStore::IncomingFile{
                fetchRecordedMedia(pass, audioName, QString(), audioName,
                                   remote.audio ? remote.audio->byteSize : 0,
                                   remote.audio ? remote.audio->sha256 : std::nullopt),
                audioName, false, otherBytes ? inPlace : std::nullopt});
            CrashPoint::reached("sync.download.audio-installed");
        }
    }
    reconcileAttachments(remote, AttachmentDirection::download, pass);
    CrashPoint::reached("sync.download.photos-reconciled");
    // The fetched files, the record and the removal of photos it no longer
    // lists in one step of the store, so the library never shows the old
    // version with the new version's files.
    announceLibraryWrite(pass, LibraryWrite::newVersion);
    m_store->installVersion(local, keptVersion(remote, pass), pass.incomingFiles);
    pass.incomingFiles.clear();
    CrashPoint::reached("sync.download.saved");
    CrashPoint::reached("sync.download.pruned");
    // Photos the version agreed on here named that the new one drops, whose
    // removal the run that published it did not finish, and photos of this
    // pass that went out with a version that lost.
    deleteUnlistedAttachments(remote, pass);
    // pass.remoteJSON still lists the entry.json just taken in, so the
    // record describes it and the next run fetches nothing.
    setRecord(version, remoteHasAudio, pass, state);
}

// MARK: - Upload

void SyncEngine::upload(const Entry& local, EntryPass& pass, SyncState& state)
{
    if (!writesAllowed()) {
        throw WritesPaused();
    }
    const bool remoteHasAudio = pass.remoteHasAudio(audioFileName(local));

    if (local.deleted) {
        // The target has no entry.json here, so nothing names these files.
        deleteRemoteMedia(pass);
        deleteAllAttachments(local.id, pass);
        CrashPoint::reached("sync.upload.tombstone-media-removed");
        reconcileAttachments(local, AttachmentDirection::upload, pass);
        uploadEntryFiles(local, pass);
        setRecord({local.revision, local.updatedAt, true}, false, pass, state);
        return;
    }
    const Entry published = renamePhotosTakenOnTarget(local, pass);
    const QString audioName = audioFileName(published);

    // On a target that flushes in batches, a listed file that no record
    // says is there whole may have been torn by a power cut before its
    // flush: it is sent again rather than named.
    const bool batchedWrites = m_provider->holdsWritesUntilFlushed();
    const auto agreed = state.entries.constFind(pass.id);
    const bool known = agreed != state.entries.cend();
    const bool audioConfirmed = !batchedWrites || (known && agreed->audioUploaded);
    pass.unconfirmedPhotos.clear();
    if (batchedWrites) {
        const QStringList confirmed =
            known ? agreed->attachmentsUploaded.value_or(QStringList()) : QStringList();
        for (auto it = pass.remoteAttachments().keyBegin(); it != pass.remoteAttachments().keyEnd(); ++it) {
            if (!confirmed.contains(*it)) {
                pass.unconfirmedPhotos.insert(*it);
            }
        }
    }

    // A recording travels once: one the target lists is not sent again,
    // unless the target's version records other bytes under its name.
    bool audioUploaded = remoteHasAudio;
    if (published.audio && (!remoteHasAudio || !audioConfirmed ||
                            remoteRecordsOtherBytes(pass, audioName, published.audio->sha256))) {
        const QString path = m_store->audioURL(published);
        const bool sent = LibraryFiles::pathExists(path);
        if (sent) {
            uploadOver(pass, audioName, path, audioContentType);
            CrashPoint::reached("sync.upload.audio-sent");
        }
        audioUploaded = sent || remoteHasAudio;
    }
    reconcileAttachments(published, AttachmentDirection::upload, pass);
    pass.unconfirmedPhotos.clear();
    CrashPoint::reached("sync.upload.photos-reconciled");
    if (batchedWrites) {
        if (m_holdUploads) {
            m_heldUploads.push_back(HeldUpload{published, pass.continuation(), audioUploaded});
            return;
        }
        m_provider->flushWrites();
    }
    placeEntryFiles(published, pass);
    setRecord({published.revision, published.updatedAt, false}, audioUploaded, pass, state);
}

void SyncEngine::placeEntryFiles(const Entry& local, EntryPass& pass, std::optional<EntryFiles> files)
{
    // The photos of the record this upload replaces, taken before it is
    // replaced: the ones the new version drops are removed after it.
    QStringList namedBefore;
    if (pass.remoteEntry) {
        for (const AttachmentInfo& photo : pass.remoteEntry->attachments) {
            namedBefore.append(photo.fileName);
        }
    }
    uploadEntryFiles(local, pass, std::move(files));
    keepPublishedAncestry(local, pass);
    deleteUnlistedAttachments(local, pass, namedBefore);
    CrashPoint::reached("sync.upload.unlisted-removed");
}

SyncEngine::EntryFiles SyncEngine::renderEntryFiles(const Entry& entry, const EntryPass& pass) const
{
    EntryFiles files;
    files.published = entry.deleted ? redactedTombstone(entry) : entry;
    files.published.ancestry = publishedAncestry(entry, pass);
    files.published.versionVector = publishedVersionVector(entry, pass);
    files.markdown =
        MarkdownRenderer::render(files.published, QString(EntryStore::attachmentsFolderName)).toUtf8();
    files.json = JSONCoding::encode(files.published);
    return files;
}

void SyncEngine::uploadEntryFiles(const Entry& entry, EntryPass& pass, std::optional<EntryFiles> files)
{
    if (!files) {
        files = renderEntryFiles(entry, pass);
    }
    const Entry& published = files->published;
    const QByteArray& markdown = files->markdown;
    const QByteArray& json = files->json;
    CrashPoint::reached("sync.upload.files-written");

    // Each over what the pass saw: a version another library wrote since is
    // never replaced unseen, and the entry is decided again instead.
    uploadBytesOver(pass, EntryStore::markdownFileName, markdown, markdownContentType);
    CrashPoint::reached("sync.upload.markdown-sent");
    pass.remoteJSON.reset();
    const QString key = remoteKey(entry.id, EntryStore::entryFileName);
    const std::optional<RemoteObject> stored =
        uploadBytesOver(pass, EntryStore::entryFileName, json, jsonContentType);
    // Trusted only when it is the object just written; otherwise the next
    // run fetches the entry.json once and then records its listing.
    if (stored && stored->key == key && stored->byteSize == json.size()) {
        pass.remoteJSON = stored;
    }
    // The target now holds this version, should the entry be decided again.
    pass.remoteEntry = published;
    pass.remoteVersion = Version::of(published);
    CrashPoint::reached("sync.upload.entry-json-sent");
}

Entry SyncEngine::redactedTombstone(const Entry& entry)
{
    Entry redacted;
    redacted.schemaVersion = entry.schemaVersion;
    redacted.id = entry.id;
    redacted.createdAt = entry.createdAt;
    redacted.updatedAt = entry.updatedAt;
    redacted.revision = entry.revision;
    redacted.deleted = true;
    redacted.source = entry.source;
    redacted.client = entry.client;
    redacted.duration = entry.duration;
    redacted.pipeline.stage = PipelineStage::done;
    redacted.pipeline.updatedAt = entry.updatedAt;
    // Versions it descends from, which say nothing of the entry's words.
    redacted.ancestry = entry.ancestry;
    redacted.versionVector = entry.versionVector;
    return redacted;
}

std::optional<RemoteObject> SyncEngine::uploadOver(EntryPass& pass, const QString& name,
                                                   const QString& sourcePath, const QString& contentType)
{
    return noteStored(pass, name,
                      m_provider->uploadIfUnchanged(remoteKey(pass.id, name), sourcePath, contentType,
                                                    pass.listed(name), pass.stop));
}

std::optional<RemoteObject> SyncEngine::uploadBytesOver(EntryPass& pass, const QString& name,
                                                        const QByteArray& bytes, const QString& contentType)
{
    return noteStored(pass, name,
                      m_provider->uploadBytesIfUnchanged(remoteKey(pass.id, name), bytes, contentType,
                                                         pass.listed(name), pass.stop));
}

std::optional<RemoteObject> SyncEngine::noteStored(EntryPass& pass, const QString& name,
                                                   std::optional<RemoteObject> stored)
{
    // What a later write of the same file in this pass replaces. Unreported,
    // the earlier object stays expected, and that write is refused and the
    // entry decided again from a fresh listing.
    if (stored) {
        pass.remoteFiles.insert(name, *stored);
    }
    return stored;
}

bool SyncEngine::remoteRecordsOtherBytes(const EntryPass& pass, const QString& name,
                                         const std::optional<QString>& sha256)
{
    if (!pass.remoteEntry || !sha256) {
        return false;
    }
    const Entry& remote = *pass.remoteEntry;
    const auto otherDigest = [&](const std::optional<QString>& recorded) {
        return recorded && recorded->compare(*sha256, Qt::CaseInsensitive) != 0;
    };
    if (remote.audio && remote.audio->fileName == name) {
        return otherDigest(remote.audio->sha256);
    }
    const QString photoPrefix = QString(EntryStore::attachmentsFolderName) + u'/';
    if (name.startsWith(photoPrefix)) {
        const QString photo = name.mid(photoPrefix.size());
        for (const AttachmentInfo& attachment : remote.attachments) {
            if (attachment.fileName == photo) {
                return otherDigest(attachment.sha256);
            }
        }
    }
    return false;
}

// MARK: - Remote deletes

void SyncEngine::deleteAllAttachments(const QString& entryID, EntryPass& pass)
{
    for (const QString& name : sortedNames(pass.remoteAttachments())) {
        deleteRemote(remoteKey(entryID, QString(EntryStore::attachmentsFolderName) + u'/' + name), pass);
    }
    removeDeletedMedia(pass, std::nullopt);
    pass.attachmentsPresent.reset();
}

void SyncEngine::deleteUnlistedAttachments(const Entry& entry, EntryPass& pass,
                                           const QStringList& namedBefore)
{
    for (const QString& name : pass.unlistedPhotos(entry)) {
        const QString remoteName = QString(EntryStore::attachmentsFolderName) + u'/' + name;
        const std::optional<RemoteObject> listed = pass.listed(remoteName);
        const auto sent = pass.sentPhotos.constFind(name);
        // A photo no record names, that this pass did not store, may be
        // another library's whose record is on its way: it stays until it
        // is old.
        const bool known = namedBefore.contains(name) || pass.agreedPhotos.contains(name) ||
                           (sent != pass.sentPhotos.cend() && SyncProviders::isSameObject(listed, *sent)) ||
                           (listed && isLeftOver(*listed)) || holdsPhotoKeptHere(pass, entry, name);
        if (known) {
            deleteRemote(remoteKey(entry.id, remoteName), pass);
        }
    }
}

void SyncEngine::deleteRemoteMedia(EntryPass& pass)
{
    // A tombstone names no audio, so the audio of the live version is found
    // by listing: every file beside entry.json and entry.md, whatever name
    // the recording had. Nothing of a deleted entry stays on the target, not
    // even a damaged record of it that was kept aside.
    static const QString keptAside = damagedFolderName + u'/';
    for (const QString& name : sortedNames(pass.remoteFiles)) {
        if (name == EntryStore::entryFileName || name == EntryStore::markdownFileName ||
            (name.contains(u'/') && !name.startsWith(keptAside))) {
            continue;
        }
        deleteRemote(remoteKey(pass.id, name), pass);
    }
}

void SyncEngine::deleteRemote(const QString& key, EntryPass& pass)
{
    if (!writesAllowed()) {
        pass.skippedWrites = true;
        return;
    }
    m_provider->remove(key, pass.stop);
    CrashPoint::reached("sync.remote-removed");
}

bool SyncEngine::writesAllowed() const
{
    return !m_writeGating || m_writeGating->allowsWrites();
}

// MARK: - Scratch

QString SyncEngine::fetchToScratch(EntryPass& pass, const QString& remoteName, const QString& subfolder,
                                   const QString& fileName)
{
    QString folder = pass.scratch();
    if (!subfolder.isEmpty()) {
        folder += u'/' + subfolder;
        PrivateFolder::create(folder, *m_fileSystem);
    }
    const QString path = StoragePath::containedURL(folder, fileName);
    m_provider->download(remoteKey(pass.id, remoteName), path, pass.stop);
    CrashPoint::reached("sync.fetched");
    return path;
}

QString SyncEngine::fetchRecordedMedia(EntryPass& pass, const QString& remoteName, const QString& subfolder,
                                       const QString& fileName, qint64 byteSize,
                                       const std::optional<QString>& sha256)
{
    const QString path = fetchToScratch(pass, remoteName, subfolder, fileName);
    // A version names its media by name only: the object under that name may
    // hold another library's file of the same name, or a transfer cut short.
    if (!EntryStore::holdsRecordedFile(path, byteSize, sha256)) {
        throw MediaDoesNotMatch(remoteName);
    }
    return path;
}

QByteArray SyncEngine::fetchRemoteEntryJSON(EntryPass& pass)
{
    // No entry comes near the limit: an object over it is damaged or planted.
    const auto throwTooLarge = [] {
        SyncProviders::throwDamaged(
            JournalError::sync(QStringLiteral("The remote entry.json is larger than %1 MB")
                                   .arg(maxRemoteEntryBytes / (1024 * 1024))));
    };
    if (pass.remoteJSON && pass.remoteJSON->byteSize > maxRemoteEntryBytes) {
        throwTooLarge();
    }
    std::optional<QByteArray> bytes = m_provider->downloadBytes(remoteKey(pass.id, EntryStore::entryFileName),
                                                                maxRemoteEntryBytes, pass.stop);
    if (!bytes) {
        throwTooLarge();
    }
    return std::move(*bytes);
}

} // namespace jg
