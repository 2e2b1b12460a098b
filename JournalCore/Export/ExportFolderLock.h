#pragma once

#include <optional>
#include <QLatin1String>
#include <QString>

namespace jg {

// Keeps an export into a folder and the recovery of that folder from meeting,
// in this process or another: a running export's staging folder looks just
// like one a kill cut off. Two processes on two libraries may remember the
// same export folder, so the lock is not the library's: it is flock(2) on a
// file in the user's private scratch folder named by the SHA-256 of the
// folder's path with links resolved, so every name of one folder takes the
// same lock. The kernel lets go of it when its holder ends, however it ends.
// Lock files are never removed: one that is removed while held would let a
// second holder in through a new file of the same name.
class ExportFolderLock final {
public:
    // The folder of the lock files, inside PrivateScratch::folder().
    static constexpr QLatin1String locksFolderName{".export-locks"};

    // Takes the lock of `folder` (which must exist), waiting for as long as
    // an export or a recovery holds it. Throws JournalError::storage when the
    // folder or the lock file cannot be opened.
    static ExportFolderLock wait(const QString& folder);
    // The lock of `folder` when nobody holds it now; nothing when someone
    // does. Throws as wait() does.
    static std::optional<ExportFolderLock> tryTake(const QString& folder);

    ~ExportFolderLock();
    ExportFolderLock(ExportFolderLock&& other) noexcept;
    ExportFolderLock& operator=(ExportFolderLock&& other) noexcept;
    ExportFolderLock(const ExportFolderLock&) = delete;
    ExportFolderLock& operator=(const ExportFolderLock&) = delete;

    // The lock file of `folder`, which must exist.
    static QString lockFileOf(const QString& folder);

private:
    explicit ExportFolderLock(int descriptor) : m_descriptor(descriptor) {}
    static int openLockFile(const QString& folder);

    int m_descriptor = -1;
};

} // namespace jg
