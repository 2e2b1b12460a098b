/*
 * Keeps an export's items and problems together with the work folder they were read from, if there
 * was one, and removes that folder on cleanup.
 */
#include "JournalCore/Import/PreparedImport.h"

#include "JournalCore/Files/LibraryFiles.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <utility>

namespace jg {

PreparedImport::PreparedImport(ImportFormat format, QString sourceURL, QList<ImportItem> items,
                               QList<ImportProblem> problems, std::optional<QString> workFolder)
    : m_format(format), m_sourceURL(std::move(sourceURL)), m_items(std::move(items)),
      m_problems(std::move(problems)), m_workFolder(std::move(workFolder))
{
}

// The delegated constructor copies the path before the body moves the folder object away.
PreparedImport::PreparedImport(ImportFormat format, QString sourceURL, QList<ImportItem> items,
                               QList<ImportProblem> problems, LockedScratchFolder workFolder)
    : PreparedImport(format, std::move(sourceURL), std::move(items), std::move(problems), workFolder.path())
{
    m_workFolderLock = std::move(workFolder);
}

void PreparedImport::cleanup()
{
    if (!m_workFolder) {
        return;
    }
    // Keeps the held check and the removal one step when two threads clean up.
    const std::lock_guard lock(m_cleanupMutex);
    if (m_workFolderLock.isHeld()) {
        // Removes the folder, then the lock file beside it.
        m_workFolderLock.remove();
    }
    try {
        // Runs in both cases, as a folder given by path alone has no lock to remove it.
        LibraryFiles::removeFolderIfPresent(*m_workFolder);
    } catch (const JournalError& error) {
        log(QStringLiteral("import: could not remove the work folder: ") + error.errorDescription());
    }
}

} // namespace jg
