#pragma once

#include "JournalCore/Files/LockedScratchFolder.h"
#include "JournalCore/Import/ImportModel.h"

#include <mutex>
#include <optional>
#include <QList>
#include <QString>

namespace jg {

// An export read and ready to plan and run: the items and export-wide
// problems its reader returned, and the work folder an archive was unpacked
// into. Fixed once made and shared between tasks (std::shared_ptr); the only
// thing on disk it answers for is the work folder, which only cleanup()
// removes. While the instance lives it holds the folder's lock, so that
// ImportArchive::removeStaleWorkFolders leaves it alone; once released, a
// folder not cleaned up goes at the next launch.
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
