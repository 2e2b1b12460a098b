#pragma once

#include "JournalCore/Files/LockedScratchFolder.h"
#include "JournalCore/Import/ImportModel.h"
#include "JournalCore/Import/ImportRun.h"

#include <mutex>
#include <optional>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <stop_token>

namespace jg {

class EntryStore;

// An export read and ready to plan and run: the items and export-wide
// problems its reader returned, and the work folder an archive was unpacked
// into. Fixed once made and shared between tasks (std::shared_ptr); the only
// thing on disk it answers for is the work folder, which only cleanup()
// removes. While the instance lives it holds the folder's lock, so that the
// scratch sweep (ScratchSweep) leaves it alone; once released, a folder not
// cleaned up goes at the next launch.
class PreparedImport final {
public:
    PreparedImport(ImportFormat format, QString sourceURL, QList<ImportItem> items,
                   QList<ImportProblem> problems, std::optional<QString> workFolder = std::nullopt);
    // The same, holding the locked work folder the archive was unpacked into.
    PreparedImport(ImportFormat format, QString sourceURL, QList<ImportItem> items,
                   QList<ImportProblem> problems, LockedScratchFolder workFolder);

    PreparedImport(const PreparedImport&) = delete;
    PreparedImport& operator=(const PreparedImport&) = delete;

    // The format the caller asked for: it chose the reader.
    ImportFormat format() const { return m_format; }
    // The cleaned path the caller gave: the folder, archive or file itself,
    // never the unpacked copy.
    const QString& sourceURL() const { return m_sourceURL; }
    // What the reader returned, in its order.
    const QList<ImportItem>& items() const { return m_items; }
    const QList<ImportProblem>& problems() const { return m_problems; }
    // Where the archive was unpacked; absent for a folder or a plain file.
    const std::optional<QString>& workFolder() const { return m_workFolder; }

    // What an import into the store's library would write, counted without
    // writing anything: items whose earlier import still exists are skipped.
    // Without a store every item is new. Never fails.
    ImportPlan plan(EntryStore* store, const FileSystemCalls& calls = FileSystemCalls::posix()) const;

    // Creates one entry per new item, in order, with its recording and its
    // photos, each entry whole or not at all (EntryStore::createWithFiles),
    // and records each in the library's import index (saved every
    // `indexSaveInterval` entries and at the end). Every entry is noted in the
    // index's journal before it is made, so a run cut off at any moment
    // leaves nothing that the next run of the same export makes twice.
    // Blocks: call it on a worker thread. `progress` is called on that
    // thread once per item. `stop` is checked before each item; a stopped
    // run keeps and records what it created. Never throws: every failure is
    // a problem in the report.
    ImportReport run(EntryStore& store, const ImportOptions& options,
                     const std::function<void(const ImportProgress&)>& progress, std::stop_token stop) const;

    // A new entry id free in the store, from the creation time in the item's
    // own time zone. Throws JournalError.
    static QString allocateID(EntryStore& store, const QDateTime& createdAt, const QTimeZone& timeZone);

    // The name a recording is stored under in its entry folder: "audio." and
    // its extension's letters and digits, lower-cased; "audio.m4a" for an MP4
    // container (m4a, mp4) or when nothing is left.
    static QString audioFileName(const QString& recordingPath);

    // Removes the work folder with everything in it. Never fails; may be
    // called any number of times and from any thread.
    void cleanup();

private:
    ImportFormat m_format;
    QString m_sourceURL;
    QList<ImportItem> m_items;
    QList<ImportProblem> m_problems;
    std::optional<QString> m_workFolder;
    std::mutex m_cleanupMutex;
    LockedScratchFolder m_workFolderLock;
};

} // namespace jg
