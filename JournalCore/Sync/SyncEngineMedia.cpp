// Photos and audio of an entry whose version is settled: each file goes to
// the side that lacks it. Names, sizes and the one listing of the run
// decide; where a copy on each side has the recorded size while a version
// is adopted or published, the recorded digest tells whether it is the
// version's photo.
//
// A photo object on the target is written over only with the bytes the
// record naming it gives: an object whose record names other bytes, or that
// no record names yet (another library's photo whose record is on its way),
// is never taken for the library's own without comparing digests, and the
// library's photo goes out under a free name instead.

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/FileDigest.h"
#include "JournalCore/Files/LibraryFiles.h"
#include "JournalCore/Library/AttachmentImage.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/CrashPoint.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "JournalCore/Sync/WorkInRuns.h"

#include <algorithm>
#include <QFile>
#include <QSet>
#include <vector>

namespace jg {

namespace {

enum class PhotoAction { skip, keep, upload, download };

// The size of a side that has no copy of a photo.
constexpr qint64 noCopy = -1;

// The scratch subfolder an object is fetched into to compare its bytes with
// a photo's; a name no audio file of an entry may have.
const QString comparedMediaScratch = QStringLiteral("compared.media");

// What to do with one photo, given the sizes of the two copies (noCopy when
// a side has none) and the size recorded when the photo was added. Sizes
// settle a difference when one side is being adopted as a whole, or when
// only the library's copy has the recorded size; two copies of the same
// size are compared by digest by the caller.
PhotoAction photoAction(qint64 localSize, qint64 remoteSize, qint64 recordedSize,
                        SyncEngine::AttachmentDirection direction)
{
    using Direction = SyncEngine::AttachmentDirection;
    if (localSize == noCopy) {
        return remoteSize == noCopy ? PhotoAction::skip : PhotoAction::download;
    }
    if (remoteSize == noCopy) {
        return PhotoAction::upload;
    }
    switch (direction) {
    case Direction::upload:
        return recordedSize >= 1 && remoteSize != recordedSize && localSize == recordedSize
                   ? PhotoAction::upload
                   : PhotoAction::keep;
    case Direction::download:
        // A library copy that is not the version's photo is never kept under
        // its record; the fetch is checked, and a target copy that is not
        // the photo either leaves the version for a later run.
        return recordedSize >= 1 && localSize != recordedSize ? PhotoAction::download : PhotoAction::keep;
    case Direction::settled:
        // The target's copy is not the photo its version records (another
        // library's photo of the same name written over it, or a transfer
        // cut short), while the library's is: it is put right.
        return recordedSize >= 1 && remoteSize != recordedSize && localSize == recordedSize
                   ? PhotoAction::upload
                   : PhotoAction::keep;
    }
    return PhotoAction::keep;
}

} // namespace

void SyncEngine::reconcileAttachments(const Entry& entry, AttachmentDirection direction, EntryPass& pass)
{
    if (entry.deleted) {
        return;
    }
    if (entry.attachments.isEmpty()) {
        pass.attachmentsPresent.reset();
        return;
    }
    const QString attachmentsFolder = EntryStore::attachmentsFolderName;
    QStringList present;
    for (const AttachmentInfo& photo : entry.attachments) {
        const QString& name = photo.fileName;
        if (!AttachmentName::isValid(name)) {
            continue;
        }
        // Made only for a transfer: a run in step asks about every photo.
        QString knownPath;
        const auto localPath = [&]() -> const QString& {
            if (knownPath.isEmpty()) {
                knownPath = m_store->attachmentURL(entry.id, name);
            }
            return knownPath;
        };
        // What a replacement expects to find there still.
        const std::optional<EntryStore::FileIdentity> localFile = localPhoto(entry.id, name);
        const RemoteObject* listed = pass.listedPhoto(name);
        const bool onTarget = listed != nullptr;
        const qint64 remoteSize = onTarget ? listed->byteSize : noCopy;

        PhotoAction action =
            photoAction(localFile ? localFile->size : noCopy, remoteSize, photo.byteSize, direction);
        if (action == PhotoAction::keep && direction == AttachmentDirection::upload &&
            pass.unconfirmedPhotos.contains(name)) {
            action = PhotoAction::upload;
        }
        // Two photos of one name and size are told apart by the digest the
        // version records: the copy that does not hold it is replaced.
        if (action == PhotoAction::keep && photo.sha256 && localFile && remoteSize == photo.byteSize &&
            localFile->size == photo.byteSize) {
            if (direction == AttachmentDirection::download &&
                !EntryStore::holdsRecordedFile(localPath(), photo.byteSize, photo.sha256)) {
                action = PhotoAction::download;
            } else if (direction == AttachmentDirection::upload &&
                       remoteRecordsOtherBytes(pass, attachmentsFolder + u'/' + name, photo.sha256)) {
                action = PhotoAction::upload;
            }
        }
        if (action == PhotoAction::upload && direction == AttachmentDirection::settled && onTarget &&
            !EntryStore::holdsRecordedFile(localPath(), photo.byteSize, photo.sha256)) {
            action = PhotoAction::keep;
        }
        // Both sides settled on a version without this library's record of
        // the agreement saying so: its copy of the size the version records
        // may still hold other bytes (a photo of the same name made here),
        // and is fetched again when it does. A record written after this
        // check stands for it in the runs that follow.
        if (action == PhotoAction::keep && direction == AttachmentDirection::settled && photo.sha256 &&
            localFile && localFile->size == photo.byteSize && onTarget &&
            (!pass.agreed || pass.remoteEntry) &&
            !EntryStore::holdsRecordedFile(localPath(), photo.byteSize, photo.sha256)) {
            action = PhotoAction::download;
        }
        switch (action) {
        case PhotoAction::skip:
            break;
        case PhotoAction::keep:
            present.append(name);
            break;
        case PhotoAction::upload:
            if (!writesAllowed()) {
                pass.skippedWrites = true;
                if (onTarget) {
                    present.append(name);
                }
                break;
            }
            // The library file itself: photos are never changed in place.
            if (const std::optional<RemoteObject> stored =
                    uploadOver(pass, attachmentsFolder + u'/' + name, localPath(),
                               photo.contentType.value_or(AttachmentContentType::forFileName(name)))) {
                pass.sentPhotos.insert(name, *stored);
            }
            CrashPoint::reached("sync.media.photo-sent");
            present.append(name);
            break;
        case PhotoAction::download: {
            const bool staged = std::any_of(pass.incomingFiles.cbegin(), pass.incomingFiles.cend(),
                                            [&](const EntryStore::IncomingFile& file) {
                                                return file.isAttachment && file.fileName == name;
                                            });
            if (staged) {
                // Listed twice: fetched once.
                present.append(name);
                break;
            }
            const EntryStore::IncomingFile incoming{fetchRecordedMedia(pass, attachmentsFolder + u'/' + name,
                                                                       attachmentsFolder, name,
                                                                       photo.byteSize, photo.sha256),
                                                    name, true, localFile};
            if (direction == AttachmentDirection::download) {
                // Put in place with the version that lists it.
                pass.incomingFiles.append(incoming);
            } else {
                // The entry is the library's own: a photo it lists but lacks.
                announceLibraryWrite(pass, LibraryWrite::mediaFile);
                m_store->installFile(entry, incoming);
            }
            CrashPoint::reached("sync.media.photo-installed");
            present.append(name);
            break;
        }
        }
    }
    std::sort(present.begin(), present.end());
    pass.attachmentsPresent = present.isEmpty() ? std::nullopt : std::optional(present);
}

void SyncEngine::reconcileAudio(const Entry& local, EntryPass& pass, SyncState& state)
{
    const QString name = audioFileName(local);
    const bool remoteHasAudio = pass.remoteHasAudio(name);
    bool audioUploaded = remoteHasAudio;
    if (!local.deleted && local.audio) {
        const bool localHasAudio = localRecordingExists(local);
        if (localHasAudio && !remoteHasAudio) {
            if (writesAllowed()) {
                uploadOver(pass, name, m_store->audioURL(local), QStringLiteral("audio/mp4"));
                CrashPoint::reached("sync.media.audio-sent");
                audioUploaded = true;
            } else {
                pass.skippedWrites = true;
            }
        } else if (!localHasAudio && remoteHasAudio) {
            const QString fetched =
                fetchRecordedMedia(pass, name, QString(), name, local.audio->byteSize, local.audio->sha256);
            announceLibraryWrite(pass, LibraryWrite::mediaFile);
            m_store->installFile(local, EntryStore::IncomingFile{fetched, name, false, std::nullopt});
            CrashPoint::reached("sync.media.audio-installed");
        }
    }
    setRecord(Version::of(local), audioUploaded, pass, state);
}

// MARK: - Names taken on the target

std::optional<AttachmentInfo> SyncEngine::remoteRecordOfPhoto(EntryPass& pass, const QString& name)
{
    if (!pass.remoteEntry) {
        if (!pass.listed(EntryStore::entryFileName)) {
            return std::nullopt;
        }
        try {
            remoteEntry(pass);
        } catch (...) {
            if (isDamagedRecord(std::current_exception())) {
                return std::nullopt;
            }
            throw;
        }
    }
    for (const AttachmentInfo& named : pass.remoteEntry->attachments) {
        if (named.fileName == name) {
            return named;
        }
    }
    return std::nullopt;
}

bool SyncEngine::remoteObjectHolds(EntryPass& pass, const QString& remoteName, qint64 byteSize,
                                   const QString& sha256)
{
    const std::optional<RemoteObject> listed = pass.listed(remoteName);
    if (!listed || listed->byteSize != byteSize) {
        return false;
    }
    const qsizetype slash = remoteName.lastIndexOf(u'/');
    const QString path = fetchToScratch(pass, remoteName, comparedMediaScratch, remoteName.mid(slash + 1));
    const bool holds = EntryStore::holdsRecordedFile(path, byteSize, sha256);
    LibraryFiles::removeFileIfPresent(path);
    return holds;
}

bool SyncEngine::photoNameTaken(EntryPass& pass, const AttachmentInfo& photo)
{
    if (pass.listedPhoto(photo.fileName) == nullptr) {
        return false;
    }
    if (const std::optional<AttachmentInfo> named = remoteRecordOfPhoto(pass, photo.fileName)) {
        if (named->sha256 && photo.sha256) {
            return named->sha256->compare(*photo.sha256, Qt::CaseInsensitive) != 0;
        }
        // A record of an older version without digests: its size is all
        // it tells.
        return named->byteSize != photo.byteSize;
    }
    // Named by no record: another library's photo whose record is still on
    // its way, or a copy of this one cut short. Only its bytes tell, and
    // an object that is not this photo is never written over. A record
    // made before photos had digests leaves the library's file to say.
    const QString path = m_store->attachmentURL(pass.id, photo.fileName);
    const std::optional<EntryStore::FileIdentity> file = EntryStore::fileIdentity(path);
    if (!file) {
        return true;
    }
    const QString digest = photo.sha256 ? *photo.sha256 : FileDigest::sha256(path);
    return !remoteObjectHolds(pass, QString(EntryStore::attachmentsFolderName) + u'/' + photo.fileName,
                              file->size, digest);
}

Entry SyncEngine::renamePhotosTakenOnTarget(const Entry& local, EntryPass& pass)
{
    Entry current = local;
    for (const AttachmentInfo& photo : local.attachments) {
        const QString& name = photo.fileName;
        if (!AttachmentName::isValid(name) || !photoNameTaken(pass, photo) ||
            !LibraryFiles::pathExists(m_store->attachmentURL(local.id, name))) {
            continue;
        }
        // Free in the library, in the target's record and among the objects
        // the target lists (another library's photo on its way may be one).
        QStringList existing;
        for (const AttachmentInfo& mine : current.attachments) {
            existing.append(mine.fileName);
        }
        if (pass.remoteEntry) {
            for (const AttachmentInfo& theirs : pass.remoteEntry->attachments) {
                existing.append(theirs.fileName);
            }
        }
        existing += pass.remoteAttachments().keys();
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString extension = dot > 0 ? name.mid(dot + 1) : QStringLiteral("bin");
        const auto taken = [&](const QString& candidate) {
            return LibraryFiles::pathExists(m_store->attachmentURL(local.id, candidate));
        };
        const QString suffix = m_store->photoNameSuffix();
        QString renamed = AttachmentName::next(photo.kind, extension, existing, taken, suffix);
        if (!AttachmentName::isValid(renamed)) {
            renamed = AttachmentName::next(QStringLiteral("image"), extension, existing, taken, suffix);
        }
        announceLibraryWrite(pass, LibraryWrite::mediaFile);
        current = m_store->renameAttachment(current, name, renamed);
        CrashPoint::reached("sync.upload.photo-renamed");
        log(QStringLiteral("sync: ") + local.id + QStringLiteral(": the target holds another photo named ") +
            name + QStringLiteral("; this one goes out as ") + renamed);
    }
    return current;
}

// MARK: - Photos no record names

bool SyncEngine::isLeftOver(const RemoteObject& object) const
{
    return object.modifiedAt && *object.modifiedAt < m_clock().addSecs(-unnamedPhotoLifetimeSeconds);
}

bool SyncEngine::holdsPhotoKeptHere(EntryPass& pass, const Entry& entry, const QString& name)
{
    const QString remoteName = QString(EntryStore::attachmentsFolderName) + u'/' + name;
    const std::optional<RemoteObject> listed = pass.listed(remoteName);
    if (!listed) {
        return false;
    }
    QList<AttachmentInfo> kept = entry.attachments;
    for (const QString& copy : m_store->conflictCopies(pass.id)) {
        QFile file(copy);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        try {
            kept += JSONCoding::decode<Entry>(file.readAll()).attachments;
        } catch (const JournalError&) {
            // A copy that does not read keeps nothing to compare with.
        }
    }
    QSet<QString> digests;
    for (const AttachmentInfo& photo : kept) {
        if (photo.sha256 && photo.byteSize == listed->byteSize) {
            digests.insert(photo.sha256->toLower());
        }
    }
    if (digests.isEmpty()) {
        return false;
    }
    const QString path = fetchToScratch(pass, remoteName, comparedMediaScratch, name);
    const bool holds = digests.contains(FileDigest::sha256(path));
    LibraryFiles::removeFileIfPresent(path);
    return holds;
}

// MARK: - Conflict copies

std::optional<QString> SyncEngine::findRecordedPhoto(EntryPass& pass, const AttachmentInfo& photo,
                                                     const QList<AttachmentInfo>& libraryPhotos,
                                                     const QString& scratchFolder)
{
    const auto holds = [&](const QString& path) {
        return EntryStore::holdsRecordedFile(path, photo.byteSize, photo.sha256);
    };
    const QString sameName = m_store->attachmentURL(pass.id, photo.fileName);
    if (holds(sameName)) {
        return sameName;
    }
    // A photo renamed on its way out holds the same bytes under another name.
    if (photo.sha256) {
        for (const AttachmentInfo& mine : libraryPhotos) {
            if (mine.fileName != photo.fileName && AttachmentName::isValid(mine.fileName) && mine.sha256 &&
                mine.sha256->compare(*photo.sha256, Qt::CaseInsensitive) == 0) {
                const QString path = m_store->attachmentURL(pass.id, mine.fileName);
                if (holds(path)) {
                    return path;
                }
            }
        }
    }
    // The target's object of that name first; other objects of its size
    // only when a digest says which one is the photo.
    QStringList candidates;
    if (pass.remoteAttachments().contains(photo.fileName)) {
        candidates.append(photo.fileName);
    }
    if (photo.sha256) {
        const RemoteFiles& listed = pass.remoteAttachments();
        for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
            if (it.key() != photo.fileName && it->byteSize == photo.byteSize) {
                candidates.append(it.key());
            }
        }
    }
    for (const QString& name : candidates) {
        const QString path =
            fetchToScratch(pass, QString(EntryStore::attachmentsFolderName) + u'/' + name,
                           scratchFolder + u'/' + EntryStore::attachmentsFolderName, photo.fileName);
        if (holds(path)) {
            return path;
        }
        LibraryFiles::removeFileIfPresent(path);
    }
    return std::nullopt;
}

// MARK: - Looks at the library's media

SyncEngine::MediaLooks SyncEngine::lookAtMedia(const EntryStore& store, const QList<Entry>& entries)
{
    const auto lookAt = [&store, &entries](qsizetype begin, qsizetype end) {
        MediaLooks looks;
        for (qsizetype index = begin; index < end; ++index) {
            const Entry& entry = entries.at(index);
            if (entry.deleted || (!entry.audio && entry.attachments.isEmpty())) {
                continue;
            }
            EntryMediaLook look;
            try {
                if (entry.audio) {
                    look.recordingExists = LibraryFiles::pathExists(store.audioURL(entry));
                }
                for (const AttachmentInfo& photo : entry.attachments) {
                    if (AttachmentName::isValid(photo.fileName)) {
                        look.photos.insert(photo.fileName, EntryStore::fileIdentity(store.attachmentURL(
                                                               entry.id, photo.fileName)));
                    }
                }
            } catch (const JournalError&) {
                // A name the library may not store: the entry's own work
                // meets it and reports it.
                continue;
            }
            looks.insert(entry.id, std::move(look));
        }
        return looks;
    };
    // A look is a system call or two: worth more threads only in numbers.
    std::vector<MediaLooks> runs = WorkInRuns::compute(entries.size(), 1024, 4, lookAt);
    MediaLooks looks = std::move(runs.front());
    for (auto run = runs.begin() + 1; run != runs.end(); ++run) {
        looks.insert(*run);
    }
    return looks;
}

std::optional<EntryStore::FileIdentity> SyncEngine::localPhoto(const QString& entryID, const QString& name)
{
    if (const auto look = m_mediaLooks.find(entryID); look != m_mediaLooks.end()) {
        if (const auto photo = look->photos.find(name); photo != look->photos.end()) {
            const std::optional<EntryStore::FileIdentity> identity = *photo;
            look->photos.erase(photo);
            return identity;
        }
    }
    return EntryStore::fileIdentity(m_store->attachmentURL(entryID, name));
}

bool SyncEngine::localRecordingExists(const Entry& entry)
{
    if (const auto look = m_mediaLooks.find(entry.id); look != m_mediaLooks.end() && look->recordingExists) {
        const bool exists = *look->recordingExists;
        look->recordingExists.reset();
        return exists;
    }
    return LibraryFiles::pathExists(m_store->audioURL(entry));
}

} // namespace jg
