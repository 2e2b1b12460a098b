#pragma once

#include <memory>
#include <QString>

namespace jg {

// An advisory lock on a library folder that keeps two Journal Glimm processes
// from writing one library at the same time. The lock is flock(2) on the folder
// itself, so no file is added to the library and a crashed process leaves
// nothing stale behind. Holders within one process share one lock: a second
// store on the same folder is allowed; the folder is released when the last
// holder is gone.
class LibraryLock {
public:
    // Locks `folder` (an absolute path with symbolic links resolved) or joins
    // this process's lock on it. Throws JournalError::storage with
    // "The library is open in another Journal Glimm process: " + folder when
    // another process holds it. Where the file system cannot lock at all the
    // library opens unlocked, which is logged.
    static std::shared_ptr<LibraryLock> acquire(const QString& folder);
    ~LibraryLock();

    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;

    const QString& folder() const { return m_folder; }

private:
    explicit LibraryLock(QString folder) : m_folder(std::move(folder)) {}

    QString m_folder;
};

} // namespace jg
