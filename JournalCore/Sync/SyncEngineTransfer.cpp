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
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Files/StoragePath.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Library/LibraryFiles.h"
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

    if (remote.deleted) {
        // The library may have gained the entry since the run listed it.
        std::optional<Entry> local;
        if (m_store->exists(remote.id)) {
            try {
                local = m_store->load(remote.id);
            } catch (const JournalError&) {
                // Unreadable: replaced by the tombstone below.
            }
        }
        if (local) {
            adoptRemoteVersion(*local, version);
            m_store->removeAudio(*local);
        } else {
            m_store->save(remote);
            m_store->pruneAttachmentFiles(remote.id, {});
        }
        setRecord(version, false, pass, state);
        return;
    }

    if (remoteHasAudio) {
        // A recording never changes: one already in place is not fetched again.
        if (!LibraryFiles::pathExists(m_store->audioURL(remote.id, audioName))) {
            const QString fetched = fetchToScratch(pass, audioName, QString(), audioName);
            m_store->installAudio(fetched, remote.id, audioName);
        }
    }
    reconcileAttachments(remote, AttachmentDirection::download, pass);
    m_store->save(remote);
    QSet<QString> listed;
    for (const AttachmentInfo& attachment : remote.attachments) {
        listed.insert(attachment.fileName);
    }
    m_store->pruneAttachmentFiles(remote.id, listed);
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
    const QString audioName = audioFileName(local);
    const bool remoteHasAudio = pass.remoteHasAudio(audioName);

    if (local.deleted) {
        // The target has no entry.json here, so nothing names these files.
        deleteRemoteMedia(pass);
        deleteAllAttachments(local.id, pass);
        reconcileAttachments(local, AttachmentDirection::upload, pass);
        uploadEntryFiles(local, pass);
        setRecord({local.revision, local.updatedAt, true}, false, pass, state);
        return;
    }

    // A recording travels once: one the target lists is not sent again.
    bool audioUploaded = remoteHasAudio;
    if (local.audio && !remoteHasAudio) {
        const QString path = m_store->audioURL(local);
        audioUploaded = LibraryFiles::pathExists(path);
        if (audioUploaded) {
            m_provider->upload(remoteKey(local.id, audioName), path, audioContentType, pass.stop);
        }
    }
    reconcileAttachments(local, AttachmentDirection::upload, pass);
    uploadEntryFiles(local, pass);
    deleteUnlistedAttachments(local, pass);
    setRecord({local.revision, local.updatedAt, false}, audioUploaded, pass, state);
}

void SyncEngine::uploadEntryFiles(const Entry& entry, EntryPass& pass)
{
    const Entry published = entry.deleted ? redactedTombstone(entry) : entry;
    const QString folder = pass.scratch();
    const QString markdownPath = folder + QStringLiteral("/upload-entry.md");
    const QString jsonPath = folder + QStringLiteral("/upload-entry.json");
    DurableFile::write(
        MarkdownRenderer::render(published, QString(EntryStore::attachmentsFolderName)).toUtf8(),
        markdownPath, false, *m_fileSystem);
    const QByteArray json = JSONCoding::encode(published);
    DurableFile::write(json, jsonPath, false, *m_fileSystem);

    m_provider->upload(remoteKey(entry.id, EntryStore::markdownFileName), markdownPath, markdownContentType,
                       pass.stop);
    pass.remoteJSON.reset();
    const QString key = remoteKey(entry.id, EntryStore::entryFileName);
    const std::optional<RemoteObject> stored =
        SyncProviders::uploadReportingObject(*m_provider, key, jsonPath, jsonContentType, pass.stop);
    // Trusted only when it is the object just written; otherwise the next
    // run fetches the entry.json once and then records its listing.
    if (stored && stored->key == key && stored->byteSize == json.size()) {
        pass.remoteJSON = stored;
    }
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
    return redacted;
}

// MARK: - Remote deletes

void SyncEngine::deleteAllAttachments(const QString& entryID, EntryPass& pass)
{
    for (const QString& name : sortedNames(pass.remoteAttachments())) {
        deleteRemote(remoteKey(entryID, QString(EntryStore::attachmentsFolderName) + u'/' + name), pass);
    }
    m_store->removeAttachmentFiles(entryID);
    pass.attachmentsPresent.reset();
}

void SyncEngine::deleteUnlistedAttachments(const Entry& entry, EntryPass& pass)
{
    QSet<QString> listed;
    for (const AttachmentInfo& attachment : entry.attachments) {
        listed.insert(attachment.fileName);
    }
    for (const QString& name : sortedNames(pass.remoteAttachments())) {
        if (!listed.contains(name)) {
            deleteRemote(remoteKey(entry.id, QString(EntryStore::attachmentsFolderName) + u'/' + name), pass);
        }
    }
}

void SyncEngine::deleteRemoteMedia(EntryPass& pass)
{
    // A tombstone names no audio, so the audio of the live version is found
    // by listing: every file beside entry.json and entry.md, whatever name
    // the recording had. Nothing of a deleted entry stays on the target.
    for (const QString& name : sortedNames(pass.remoteFiles)) {
        if (name == EntryStore::entryFileName || name == EntryStore::markdownFileName ||
            name.contains(u'/')) {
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
    return path;
}

} // namespace jg
