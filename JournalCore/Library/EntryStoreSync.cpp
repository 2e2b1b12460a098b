#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/FileDigest.h"
#include "JournalCore/Files/LibraryFiles.h"
#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Files/StoragePath.h"
#include "JournalCore/Library/AttachmentImage.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/CrashPoint.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

namespace jg {

namespace {

// Puts a downloaded file in place and consumes it.
void installDownloaded(const QString& source, const QString& destination, const FileSystemCalls& calls)
{
    if (LibraryFiles::place(source, destination, true, calls) == LibraryFiles::Placement::copied) {
        try {
            LibraryFiles::removeFileIfPresent(source);
        } catch (const JournalError& error) {
            log(QStringLiteral("store: a downloaded file could not be removed after installing it: ") +
                error.errorDescription());
        }
    }
}

// The photos ("attachments/<name>") among media files given relative to
// their entry folder.
QStringList photosAmong(const QStringList& files)
{
    const QString photoPrefix = QString(EntryStore::attachmentsFolderName) + u'/';
    QStringList photos;
    for (const QString& file : files) {
        if (file.startsWith(photoPrefix)) {
            photos.append(file);
        }
    }
    return photos;
}

bool isConflictCopyName(const QString& name)
{
    return name.startsWith(QLatin1String("conflict-")) && name.endsWith(QLatin1String(".json"));
}

// Links (or copies) each given file of a conflict copy's version into its
// media folder, laid out as an entry folder. A given file that does not
// exist, or that the folder holds already, is passed over.
void keepConflictMedia(const QString& mediaFolder, const QString& audioName,
                       const EntryStore::ConflictCopyMedia& media, const FileSystemCalls& calls)
{
    const auto keep = [&](const QString& source, const QString& subfolder, const QString& fileName) {
        if (!LibraryFiles::pathExists(source)) {
            return;
        }
        const QString into = subfolder.isEmpty() ? mediaFolder : mediaFolder + u'/' + subfolder;
        const QString destination = StoragePath::containedURL(into, fileName);
        if (LibraryFiles::pathExists(destination)) {
            return;
        }
        PrivateFolder::create(into, calls);
        LibraryFiles::linkOrCopy(source, destination, calls);
    };
    if (media.audioPath) {
        keep(*media.audioPath, QString(), audioName);
    }
    for (auto it = media.attachmentPaths.cbegin(); it != media.attachmentPaths.cend(); ++it) {
        keep(it.value(), QString(EntryStore::attachmentsFolderName), it.key());
    }
}

// The given files that hold what the version records of them; a file found
// elsewhere than in the version's own library folder may since belong to
// another version of the same name.
EntryStore::ConflictCopyMedia filesHoldingTheVersion(const Entry& version,
                                                     const EntryStore::ConflictCopyMedia& media)
{
    const auto passOver = [&](const QString& name) {
        log(QStringLiteral("store: a conflict copy of ") + version.id +
            QStringLiteral(" is kept without a file that no longer holds its version: ") + name);
    };
    EntryStore::ConflictCopyMedia holding;
    if (media.audioPath) {
        if (!version.audio ||
            EntryStore::holdsRecordedFile(*media.audioPath, version.audio->byteSize, version.audio->sha256)) {
            holding.audioPath = media.audioPath;
        } else {
            passOver(version.audio->fileName);
        }
    }
    for (auto it = media.attachmentPaths.cbegin(); it != media.attachmentPaths.cend(); ++it) {
        const auto recorded =
            std::find_if(version.attachments.cbegin(), version.attachments.cend(),
                         [&](const AttachmentInfo& photo) { return photo.fileName == it.key(); });
        if (recorded != version.attachments.cend() &&
            EntryStore::holdsRecordedFile(it.value(), recorded->byteSize, recorded->sha256)) {
            holding.attachmentPaths.insert(it.key(), it.value());
        } else {
            passOver(it.key());
        }
    }
    return holding;
}

} // namespace

void EntryStore::installAudio(const QString& sourcePath, const QString& entryID, const QString& fileName)
{
    const std::lock_guard guard(m_lock);
    const QString destination = audioURL(entryID, fileName);
    PrivateFolder::create(entryFolderURL(entryID), fileSystem());
    installDownloaded(sourcePath, destination, fileSystem());
}

void EntryStore::installAttachment(const QString& sourcePath, const QString& entryID, const QString& fileName)
{
    const std::lock_guard guard(m_lock);
    const QString destination = attachmentURL(entryID, fileName);
    PrivateFolder::create(attachmentsFolderURL(entryID), fileSystem());
    installDownloaded(sourcePath, destination, fileSystem());
}

QStringList EntryStore::pruneAttachmentFiles(const QString& entryID, const QSet<QString>& keeping)
{
    const std::lock_guard guard(m_lock);
    return pruneAttachmentFilesLocked(entryID, keeping);
}

QStringList EntryStore::pruneAttachmentFilesLocked(const QString& entryID, const QSet<QString>& keeping)
{
    const QString folder = attachmentsFolderURL(entryID);
    const QDir directory(folder);
    if (!directory.exists()) {
        return {};
    }
    const QStringList names = directory.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QStringList removed;
    for (const QString& name : names) {
        if (keeping.contains(name) || name.startsWith(u'.')) {
            continue;
        }
        const QString path = StoragePath::containedURL(folder, name);
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) {
            LibraryFiles::removeFolderIfPresent(path);
        } else {
            LibraryFiles::removeFileIfPresent(path);
        }
        removed.append(name);
    }
    if (removed.size() == names.size() && keeping.isEmpty()) {
        QDir().rmdir(folder);
    }
    std::sort(removed.begin(), removed.end());
    return removed;
}

void EntryStore::removeAudio(const Entry& entry)
{
    const std::lock_guard guard(m_lock);
    removeAudioLocked(entry);
}

void EntryStore::removeAttachmentFiles(const QString& entryID)
{
    const std::lock_guard guard(m_lock);
    removeAttachmentFilesLocked(entryID);
}

QString EntryStore::compactStamp(const QDateTime& instant)
{
    return instant.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
}

QString EntryStore::writeConflictCopy(const Entry& entry, const QDateTime& stamp,
                                      const ConflictCopyMedia& media)
{
    const std::lock_guard guard(m_lock);
    return writeConflictCopyLocked(entry, stamp, media);
}

QString EntryStore::writeConflictCopyLocked(const Entry& entry, const QDateTime& stamp,
                                            const ConflictCopyMedia& media)
{
    const QString folder = entryFolderURL(entry.id);
    // Every name is checked before anything is written.
    const QString audioName = entry.audio ? entry.audio->fileName : QString(defaultAudioFileName);
    if (media.audioPath) {
        audioURL(entry.id, audioName);
    }
    for (auto it = media.attachmentPaths.cbegin(); it != media.attachmentPaths.cend(); ++it) {
        attachmentURL(entry.id, it.key());
    }

    const QString base = QStringLiteral("conflict-") + compactStamp(stamp);
    QString name = base;
    for (qint64 n = 2; LibraryFiles::pathExists(folder + u'/' + name + QStringLiteral(".json")) ||
                       LibraryFiles::pathExists(folder + u'/' + name + QStringLiteral(".media"));
         ++n) {
        name = base + u'-' + QString::number(n);
    }
    const QString destination = StoragePath::containedURL(folder, name + QStringLiteral(".json"));
    const QString mediaFolder = conflictCopyMediaFolder(destination);

    // The media before the record that names them, so that a copy never
    // names files it lost; a failure leaves no half-filled media folder.
    try {
        keepConflictMedia(mediaFolder, audioName, media, fileSystem());
        DurableFile::write(JSONCoding::encoder().encode(entry.toJson()), destination, false, fileSystem());
    } catch (...) {
        try {
            LibraryFiles::removeFolderIfPresent(mediaFolder);
        } catch (const JournalError& error) {
            log(QStringLiteral("store: the media of an unfinished conflict copy stay behind: ") +
                error.errorDescription());
        }
        throw;
    }
    return destination;
}

EntryStore::ConflictCopyMedia EntryStore::mediaInFolder(const Entry& version) const
{
    ConflictCopyMedia media;
    try {
        for (const AttachmentInfo& attachment : version.attachments) {
            if (AttachmentName::isValid(attachment.fileName)) {
                media.attachmentPaths.insert(attachment.fileName,
                                             attachmentURL(version.id, attachment.fileName));
            }
        }
        if (version.audio) {
            media.audioPath = audioURL(version);
        }
    } catch (const JournalError& error) {
        // A damaged record: what was found before the bad name is kept.
        log(QStringLiteral("store: a conflict copy's media are left out: ") + error.errorDescription());
    }
    return media;
}

QString EntryStore::conflictCopyMediaFolder(const QString& copyPath)
{
    return (copyPath.endsWith(QLatin1String(".json")) ? copyPath.chopped(5) : copyPath) +
           QStringLiteral(".media");
}

QStringList EntryStore::conflictCopies(const QString& entryID) const
{
    QString folder;
    try {
        folder = entryFolderURL(entryID);
    } catch (const JournalError&) {
        return {};
    }
    QStringList copies;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        if (isConflictCopyName(name)) {
            copies.append(folder + u'/' + name);
        }
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

// MARK: - Sync writes checked against what sync read

std::optional<EntryStore::FileIdentity> EntryStore::fileIdentity(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                        qint64(info.st_mtim.tv_sec) * 1'000'000'000 + qint64(info.st_mtim.tv_nsec)};
}

bool EntryStore::holdsRecordedFile(const QString& path, qint64 byteSize, const std::optional<QString>& sha256)
{
    const std::optional<FileIdentity> identity = fileIdentity(path);
    if (!identity || (byteSize >= 1 && identity->size != byteSize)) {
        return false;
    }
    if (!sha256) {
        return true;
    }
    try {
        return FileDigest::sha256(path).compare(*sha256, Qt::CaseInsensitive) == 0;
    } catch (const JournalError&) {
        return false;
    }
}

std::optional<Entry> EntryStore::storedEntryLocked(const QString& entryID)
{
    try {
        return loadLocked(entryID);
    } catch (const JournalError& error) {
        if (error.kind() == JournalError::Kind::entryNotFound) {
            return std::nullopt;
        }
        throw;
    }
}

void EntryStore::expectStoredLocked(const QString& entryID, const std::optional<Entry>& expected)
{
    if (storedEntryLocked(entryID) != expected) {
        throw EntryMovedOn();
    }
}

QString EntryStore::incomingDestinationLocked(const QString& entryID, const IncomingFile& file)
{
    const QString destination =
        file.isAttachment ? attachmentURL(entryID, file.fileName) : audioURL(entryID, file.fileName);
    if (fileIdentity(destination) != file.replaces) {
        throw EntryMovedOn();
    }
    return destination;
}

void EntryStore::placeIncomingLocked(const QString& entryID, const IncomingFile& file,
                                     const QString& destination)
{
    PrivateFolder::create(file.isAttachment ? attachmentsFolderURL(entryID) : entryFolderURL(entryID),
                          fileSystem());
    installDownloaded(file.sourcePath, destination, fileSystem());
}

Entry EntryStore::installVersion(const std::optional<Entry>& expected, const Entry& version,
                                 const QList<IncomingFile>& files)
{
    const std::lock_guard guard(m_lock);
    expectStoredLocked(version.id, expected);
    QStringList destinations;
    for (const IncomingFile& file : files) {
        destinations.append(incomingDestinationLocked(version.id, file));
    }
    QSet<QString> listed;
    if (!version.deleted) {
        for (const AttachmentInfo& attachment : version.attachments) {
            listed.insert(attachment.fileName);
        }
    }

    Entry stored;
    const QString folder = entryFolderURL(version.id);
    if (LibraryFiles::pathExists(folder)) {
        // The photos the stored record named that this version drops; files
        // no record named are a person's and stay.
        QStringList dropped;
        if (expected) {
            const QString photoPrefix = QString(attachmentsFolderName) + u'/';
            for (const QString& file : photosAmong(namedMediaOf(*expected))) {
                if (!listed.contains(file.mid(photoPrefix.size()))) {
                    dropped.append(file);
                }
            }
        }
        QStringList noted = dropped;
        for (const IncomingFile& file : files) {
            noted.append(file.isAttachment ? QString(attachmentsFolderName) + u'/' + file.fileName
                                           : file.fileName);
        }
        // The files first, under a note: the record that names them is
        // written last, and what a kill leaves unnamed goes at the next opening.
        MediaIntents::Note note = noteIntent(version.id, QStringLiteral("download"), noted);
        for (qsizetype index = 0; index < files.size(); ++index) {
            placeIncomingLocked(version.id, files.at(index), destinations.at(index));
        }
        stored = saveLocked(version);
        CrashPoint::reached("store.version-saved");
        if (removeMediaLocked(version.id, dropped)) {
            note.clear();
        }
        if (!expected) {
            // A folder without an entry of the library: its photo files
            // are strays of a download never finished.
            pruneAttachmentFilesLocked(version.id, listed);
        } else if (version.deleted) {
            removeEmptyAttachmentsFolderLocked(version.id);
        }
    } else {
        // A new entry's folder appears whole, with its files and record in it.
        createEntryFolderLocked(folder, [&](const QString& scratch) {
            for (const IncomingFile& file : files) {
                const QString into =
                    file.isAttachment ? scratch + u'/' + QString(attachmentsFolderName) : scratch;
                PrivateFolder::create(into, fileSystem());
                installDownloaded(file.sourcePath, StoragePath::containedURL(into, file.fileName),
                                  fileSystem());
            }
            stored = writeRecordLocked(scratch, version);
        });
        listLocked(stored);
        // Everything in a folder made just now is a download of this version.
        pruneAttachmentFilesLocked(version.id, listed);
    }
    return stored;
}

void EntryStore::installFile(const Entry& expected, const IncomingFile& file)
{
    const std::lock_guard guard(m_lock);
    expectStoredLocked(expected.id, expected);
    placeIncomingLocked(expected.id, file, incomingDestinationLocked(expected.id, file));
}

Entry EntryStore::renameAttachment(const Entry& expected, const QString& fileName, const QString& newName)
{
    const std::lock_guard guard(m_lock);
    expectStoredLocked(expected.id, expected);
    const QString source = attachmentURL(expected.id, fileName);
    const QString destination = attachmentURL(expected.id, newName);
    const bool recorded = std::any_of(expected.attachments.cbegin(), expected.attachments.cend(),
                                      [&](const AttachmentInfo& photo) {
                                          return photo.fileName.compare(newName, Qt::CaseInsensitive) == 0;
                                      });
    if (recorded || LibraryFiles::pathExists(destination)) {
        throw JournalError::storage(QStringLiteral("An attachment named ") + newName +
                                    QStringLiteral(" already exists"));
    }
    Entry renamed = expected;
    for (AttachmentInfo& photo : renamed.attachments) {
        if (photo.fileName == fileName) {
            photo.fileName = newName;
        }
    }
    const QString photoPrefix = QString(attachmentsFolderName) + u'/';
    MediaIntents::Note note = noteIntent(expected.id, QStringLiteral("photo rename"),
                                         {photoPrefix + newName, photoPrefix + fileName});
    LibraryFiles::linkOrCopy(source, destination, fileSystem());
    Entry stored;
    try {
        stored = saveLocked(renamed);
    } catch (...) {
        LibraryFiles::removeFileIfPresent(destination);
        note.clear();
        throw;
    }
    try {
        LibraryFiles::removeFileIfPresent(source);
        note.clear();
    } catch (const JournalError& error) {
        // The record names the new file: the old name is a noted file no
        // record names, which the next opening removes.
        log(QStringLiteral("store: a renamed photo's old name is removed later: ") +
            error.errorDescription());
    }
    return stored;
}

Entry EntryStore::adoptDeletion(const Entry& expected, qint64 revision, const QDateTime& updatedAt)
{
    const std::lock_guard guard(m_lock);
    expectStoredLocked(expected.id, expected);
    Entry tombstone = expected;
    tombstone.deleted = true;
    tombstone.audio.reset();
    tombstone.attachments.clear();
    tombstone.revision = revision;
    tombstone.updatedAt = updatedAt;
    // The recording goes with the photos, under the same note: once the
    // tombstone stands, no record names it, and a file no record names is
    // removed only when a note says the journal meant to remove it.
    return saveTombstoneLocked(tombstone, namedMediaOf(expected));
}

void EntryStore::removeDeletedMedia(const QString& entryID, const std::optional<QString>& audioFileName)
{
    const std::lock_guard guard(m_lock);
    const std::optional<Entry> stored = storedEntryLocked(entryID);
    if (!stored) {
        return;
    }
    if (!stored->deleted) {
        throw EntryMovedOn();
    }
    if (audioFileName) {
        // A name no path may be built from (a damaged or hostile record)
        // names no file of ours.
        std::optional<QString> audioFile;
        try {
            audioFile = audioURL(entryID, *audioFileName);
        } catch (const JournalError& error) {
            log(QStringLiteral("store: not removing the audio of a deleted entry: ") +
                error.errorDescription());
        }
        if (audioFile) {
            LibraryFiles::removeFileIfPresent(*audioFile);
        }
    }
    // The photos the record named went with adoptDeletion, and the journal's
    // own unfinished writes are noted for the clean-up: anything else left
    // in the folder is someone else's.
    removeEmptyAttachmentsFolderLocked(entryID);
}

QString EntryStore::keepConflictCopy(const Entry& version, const QDateTime& stamp,
                                     const ConflictCopyMedia& media, bool whileStored)
{
    const std::lock_guard guard(m_lock);
    if (whileStored) {
        expectStoredLocked(version.id, version);
    }
    // Only files that hold what the version records, the library's own
    // included: a copy with other bytes under a photo's name would pass
    // them off as that version's.
    const ConflictCopyMedia kept = filesHoldingTheVersion(version, media);
    if (const std::optional<QString> existing = conflictCopyOfLocked(version)) {
        const QString audioName = version.audio ? version.audio->fileName : QString(defaultAudioFileName);
        keepConflictMedia(conflictCopyMediaFolder(*existing), audioName, kept, fileSystem());
        return *existing;
    }
    removeUnfinishedConflictCopiesLocked(version.id);
    return writeConflictCopyLocked(version, stamp, kept);
}

std::optional<QString> EntryStore::conflictCopyOfLocked(const Entry& version)
{
    // Compared as stored: a copy holds what a read of its file gives.
    const Entry wanted = JSONCoding::decode<Entry>(JSONCoding::encode(version));
    for (const QString& copy : conflictCopies(version.id)) {
        QFile file(copy);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        try {
            if (JSONCoding::decode<Entry>(file.readAll()) == wanted) {
                return copy;
            }
        } catch (const JournalError&) {
            // Not a copy this store can read: not the one looked for.
        }
    }
    return std::nullopt;
}

void EntryStore::removeUnfinishedConflictCopiesLocked(const QString& entryID)
{
    // Media are kept before the record that names them: a media folder
    // without its record is what a crash left of a copy never finished.
    const QString folder = entryFolderURL(entryID);
    const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!name.startsWith(QLatin1String("conflict-")) || !name.endsWith(QLatin1String(".media"))) {
            continue;
        }
        const QString media = folder + u'/' + name;
        if (!LibraryFiles::pathExists(media.chopped(6) + QStringLiteral(".json"))) {
            LibraryFiles::removeFolderIfPresent(media);
        }
    }
}

} // namespace jg
