#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Files/StoragePath.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Library/LibraryFiles.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <cmath>
#include <QFileInfo>
#include <sys/stat.h>

namespace jg {

namespace {

constexpr int maximumIDCandidates = 20;

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

bool pathExists(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Everything a new entry shares, whatever its source.
Entry newEntry(const QString& id, const QDateTime& createdAt, EntrySource source,
               const std::optional<QString>& client)
{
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

qint64 EntryStore::fileSize(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return 0;
    }
    return qint64(info.st_size);
}

QString EntryStore::allocateEntryIDLocked(const QDateTime& createdAt)
{
    for (int attempt = 0; attempt < maximumIDCandidates; ++attempt) {
        const QString candidate =
            m_makeEntryID ? m_makeEntryID(createdAt) : EntryID::make(createdAt, QTimeZone::systemTimeZone());
        if (!EntryID::isValid(candidate)) {
            throw JournalError::invalidEntryID(candidate);
        }
        // A folder on disk counts even when its entry is unreadable: its
        // files are someone's, and a new entry must not mix with them.
        if (!m_cache.contains(candidate) && !pathExists(entryFolderURL(candidate))) {
            return candidate;
        }
    }
    throw JournalError::storage(QStringLiteral("Could not allocate an entry id"));
}

Entry EntryStore::importAudio(const QString& sourcePath, const QDateTime& createdAt, double duration,
                              bool move, const std::optional<QString>& client)
{
    if (!QFileInfo(sourcePath).isFile()) {
        throw JournalError::storage(QStringLiteral("Audio file not found: ") + lastComponent(sourcePath));
    }
    const std::lock_guard guard(m_lock);
    const QString id = allocateEntryIDLocked(createdAt);
    const QString folder = entryFolderURL(id);
    const QString destination = StoragePath::containedURL(folder, QString(defaultAudioFileName));

    std::optional<LibraryFiles::Placement> placement;
    try {
        PrivateFolder::create(folder);
        placement = LibraryFiles::place(sourcePath, destination, move, fileSystem());

        Entry entry = newEntry(id, createdAt, EntrySource::voice, client);
        entry.title = QString();
        entry.duration = std::isfinite(duration) && duration >= 0 ? duration : 0;
        entry.audio = AudioInfo{QString(defaultAudioFileName), fileSize(destination), std::nullopt};
        entry.transcript = Transcript{QString(), std::nullopt, std::nullopt};
        entry.pipeline.stage = PipelineStage::recorded;
        const Entry stored = saveLocked(entry);

        // A move that had to copy (the source is on another file system)
        // consumes the source only now that the entry is safely recorded.
        if (move && placement == LibraryFiles::Placement::copied) {
            try {
                LibraryFiles::removeFileIfPresent(sourcePath);
            } catch (const JournalError& error) {
                log(QStringLiteral("store: the imported audio's source could not be removed: ") +
                    error.errorDescription());
            }
        }
        return stored;
    } catch (...) {
        // Put the recording back where it came from before anything else:
        // it may be the only copy of what the user said.
        if (placement == LibraryFiles::Placement::renamed && pathExists(destination) &&
            !pathExists(sourcePath)) {
            try {
                LibraryFiles::place(destination, sourcePath, true, fileSystem());
            } catch (const JournalError& error) {
                log(QStringLiteral("store: could not put the audio back after a failed import: ") +
                    error.errorDescription());
            }
        }
        if (!pathExists(destination) || pathExists(sourcePath)) {
            try {
                LibraryFiles::removeFolderIfPresent(folder);
            } catch (const JournalError&) {
            }
        }
        m_cache.remove(id);
        forgetSortedLocked();
        throw;
    }
}

Entry EntryStore::createText(const QString& text, const QDateTime& createdAt, bool tidy,
                             const std::optional<QString>& client)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        throw JournalError::storage(QStringLiteral("The entry is empty"));
    }
    const std::lock_guard guard(m_lock);
    Entry entry = newEntry(allocateEntryIDLocked(createdAt), createdAt, EntrySource::text, client);
    entry.duration = 0;
    entry.transcript = Transcript{trimmed, std::nullopt, QStringLiteral("typed")};
    entry.pipeline.stage = tidy ? PipelineStage::refining : PipelineStage::done;
    // The fallback title reads the finished entry, so it is computed last.
    entry.title = tidy ? QString() : EntryID::fallbackTitle(entry);
    return saveLocked(entry);
}

} // namespace jg
