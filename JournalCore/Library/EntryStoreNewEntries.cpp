/*
 * Makes new entries from an imported audio file, from a prepared entry with its recording and
 * photos, or from typed text. Entries with files are built through a scratch folder, media first
 * and record last, and reach listLocked only once createEntryFolderLocked has returned, so a
 * failed build is never listed. Text has no media and goes straight to saveLocked. Each path
 * checks that the id is free and stores the entry under one hold of m_lock, and the methods ending
 * in Locked rely on their caller holding it.
 */
#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/FilePath.h"
#include "JournalCore/Files/LibraryFiles.h"
#include "JournalCore/Files/StoragePath.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Library/StagedAttachment.h"
#include "JournalCore/Support/CrashPoint.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <algorithm>
#include <cmath>
#include <QFileInfo>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace jg {

namespace {

constexpr int maximumIDCandidates = 20;

// Everything a new entry shares, whatever its source.
Entry newEntry(const QString& id, const QDateTime& createdAt, EntrySource source,
               const std::optional<QString>& client)
{
    // Title, duration, transcript and pipeline.stage are left to the caller, because they differ
    // between voice and text.
    Entry entry;
    entry.schemaVersion = entrySchemaVersion;
    entry.id = id;
    entry.createdAt = createdAt;
    entry.updatedAt = createdAt;
    entry.revision = 1;
    entry.deleted = false;
    entry.source = source;
    entry.client = client;
    entry.pipeline.failedStage.reset();
    entry.pipeline.attempts = 0;
    entry.pipeline.lastError.reset();
    entry.pipeline.updatedAt = createdAt;
    return entry;
}

} // namespace

// A failed stat gives 0, the same as an empty file. holdsRecordedFile compares sizes only from 1
// up, so a recorded 0 rules no file out.
qint64 EntryStore::fileSize(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return 0;
    }
    return qint64(info.st_size);
}

// Nothing reserves the id once the lock is released here, which is why createWithFiles checks
// again that it is free.
QString EntryStore::allocateEntryID(const QDateTime& createdAt, const QTimeZone& timeZone)
{
    const std::lock_guard guard(m_lock);
    return allocateEntryIDLocked(createdAt, timeZone);
}

QString EntryStore::allocateEntryIDLocked(const QDateTime& createdAt, const QTimeZone& timeZone)
{
    // Only a taken id leads to another try; an invalid one throws at once. createdAt stays the
    // same throughout, so a different candidate has to come from the id maker itself. After 20
    // taken candidates the call throws.
    for (int attempt = 0; attempt < maximumIDCandidates; ++attempt) {
        const QString candidate =
            m_makeEntryID ? m_makeEntryID(createdAt) : EntryID::make(createdAt, timeZone);
        if (!EntryID::isValid(candidate)) {
            throw JournalError::invalidEntryID(candidate);
        }
        // A folder on disk counts even when its entry is unreadable: its
        // files are someone's, and a new entry must not mix with them.
        if (!listedLocked(candidate) && !LibraryFiles::pathExists(entryFolderURL(candidate))) {
            return candidate;
        }
    }
    throw JournalError::storage(QStringLiteral("Could not allocate an entry id"));
}

Entry EntryStore::importAudio(const QString& sourcePath, const QDateTime& createdAt, double duration,
                              bool move, const std::optional<QString>& client)
{
    if (!QFileInfo(sourcePath).isFile()) {
        throw JournalError::storage(QStringLiteral("Audio file not found: ") +
                                    FilePath::lastComponent(sourcePath));
    }
    const std::lock_guard guard(m_lock);
    const QString id = allocateEntryIDLocked(createdAt, QTimeZone::systemTimeZone());
    const QString folder = entryFolderURL(id);
    // Called for its check alone, before any folder is made; the path itself is not used.
    StoragePath::containedURL(folder, QString(defaultAudioFileName));

    Entry entry = newEntry(id, createdAt, EntrySource::voice, client);
    entry.title = QString();
    // NaN, infinite and negative durations are stored as 0: -3.5 becomes 0, while 12.5 stays 12.5.
    entry.duration = std::isfinite(duration) && duration >= 0 ? duration : 0;
    entry.transcript = Transcript{QString(), std::nullopt, std::nullopt};
    entry.pipeline.stage = PipelineStage::recorded;
    Entry stored;
    // The audio gets its place in the new folder before the record, and the
    // folder appears with both at once: no crash can leave a folder holding
    // the recording without the record that lists it.
    createEntryFolderLocked(folder, [&](const QString& scratch) {
        const QString destination = StoragePath::containedURL(scratch, QString(defaultAudioFileName));
        // Even a move leaves the source where it is at this point. If writing the record fails,
        // the caller still has the recording under its old path.
        if (move) {
            LibraryFiles::linkOrCopy(sourcePath, destination, fileSystem());
        } else {
            LibraryFiles::place(sourcePath, destination, false, fileSystem());
        }
        CrashPoint::reached("store.audio-placed");
        entry.audio = AudioInfo{QString(defaultAudioFileName), fileSize(destination), std::nullopt};
        stored = writeRecordLocked(scratch, entry);
    });
    listLocked(stored);

    // The recording is safely in the entry now; only then does its source go.
    if (move) {
        try {
            LibraryFiles::removeFileIfPresent(sourcePath);
            // Flushed so that the removal itself is on disk before the import returns.
            DurableFile::flushFolder(QFileInfo(sourcePath).absolutePath(), fileSystem());
        } catch (const JournalError& error) {
            // Only logged, because the entry is already stored and listed: an exception here would
            // report a failed import, and a retry would make a second entry.
            log(QStringLiteral("store: the imported audio's source could not be removed: ") +
                error.errorDescription());
        }
        CrashPoint::reached("store.source-removed");
    }
    return stored;
}

EntryStore::NewEntryResult EntryStore::createWithFiles(Entry entry, const NewEntryFiles& files)
{
    if (!EntryID::isValid(entry.id)) {
        throw JournalError::invalidEntryID(entry.id);
    }
    // Refuses the names the entry folder keeps for itself before any work.
    if (files.recordingPath) {
        audioURL(entry.id, files.audioFileName);
    }
    NewEntryResult result;
    // Each photo keeps its index in photoPaths, so a failure can be reported against the caller's
    // list even after earlier photos have dropped out. Staging runs before the lock is taken, so
    // slow photo work does not hold up other callers.
    std::vector<std::pair<qsizetype, StagedAttachment>> photos;
    for (qsizetype index = 0; index < files.photoPaths.size(); ++index) {
        try {
            photos.emplace_back(index,
                                StagedAttachment::stage(files.photoPaths[index], QStringLiteral("image")));
        } catch (...) {
            result.failedPhotos.append({index, std::current_exception()});
        }
    }

    const std::lock_guard guard(m_lock);
    if (listedLocked(entry.id) || exists(entry.id)) {
        throw JournalError::storage(QStringLiteral("Entry already exists: ") + entry.id);
    }
    createEntryFolderLocked(entryFolderURL(entry.id), [&](const QString& scratch) {
        if (files.recordingPath) {
            const QString copy = StoragePath::containedURL(scratch, files.audioFileName);
            LibraryFiles::place(*files.recordingPath, copy, false, fileSystem());
            CrashPoint::reached("store.recording-copied");
            entry.audio = AudioInfo{files.audioFileName, fileSize(copy), std::nullopt};
            // Runs with m_lock held, after entry.audio is set and before the record is written.
            // The path it gets lies in the scratch folder, not at the entry's final place.
            if (files.describeRecording) {
                files.describeRecording(entry, copy);
            }
        }
        const QString attachments = scratch + u'/' + attachmentsFolderName;
        for (const auto& [index, photo] : photos) {
            try {
                // Appending before the next copy lets copyInto see the photos already taken.
                // Unlike addAttachment, no intent is noted, since the record arrives together with
                // the folder.
                entry.attachments.append(
                    photo.copyInto(attachments, entry, std::nullopt, entry.updatedAt, fileSystem()));
                CrashPoint::reached("store.photo-copied");
            } catch (...) {
                // A photo that fails costs only itself, whereas a failure of the recording or the
                // record abandons the whole entry.
                result.failedPhotos.append({index, std::current_exception()});
            }
        }
        result.entry = writeRecordLocked(scratch, entry);
    });
    listLocked(result.entry);
    // Staging failures were added before copy failures. If photo 2 fails staging and photo 1 fails
    // its copy, the list holds 2, 1 and is sorted to 1, 2.
    std::sort(result.failedPhotos.begin(), result.failedPhotos.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return result;
}

Entry EntryStore::createText(const QString& text, const QDateTime& createdAt, bool tidy,
                             const std::optional<QString>& client)
{
    // The trimmed text is also what gets stored, and text of white space alone is refused before
    // an id is allocated.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        throw JournalError::storage(QStringLiteral("The entry is empty"));
    }
    const std::lock_guard guard(m_lock);
    Entry entry = newEntry(allocateEntryIDLocked(createdAt, QTimeZone::systemTimeZone()), createdAt,
                           EntrySource::text, client);
    entry.duration = 0;
    entry.transcript = Transcript{trimmed, std::nullopt, QStringLiteral("typed")};
    // With tidy the entry waits in refining with an empty title; without it the entry is done at
    // once and needs its fallback title now.
    entry.pipeline.stage = tidy ? PipelineStage::refining : PipelineStage::done;
    // The fallback title reads the finished entry, so it is computed last.
    entry.title = tidy ? QString() : EntryID::fallbackTitle(entry);
    return saveLocked(entry);
}

} // namespace jg
