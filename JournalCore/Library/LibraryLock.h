#pragma once

#include <memory>
#include <optional>
#include <QDateTime>
#include <QLatin1String>
#include <QString>

namespace jg {

// An advisory lock on a library folder that keeps two Journal Glimm processes
// from writing one library at the same time. The lock is flock(2) on the folder
// itself, so no file is added to the library for it and a crashed process
// leaves no stale lock behind. Holders within one process share one lock: a
// second store on the same folder is allowed; the folder is released when the
// last holder is gone.
//
// The time between the first holder and the last is the process's session on
// the library. Whether the previous session closed cleanly is kept in the
// record "cleanCloseFileName" in the folder: the first holder reads and
// removes it, the last one writes it again, so a session cut off by a crash
// leaves none. It says before when everything a crash may have left in the
// library was already cleaned up, which spares the next session a look
// through folders nobody changed since.
class LibraryLock {
public:
    static constexpr QLatin1String cleanCloseFileName{".clean-close.json"};

    // Locks `folder` (an absolute path with symbolic links resolved) or joins
    // this process's lock on it. Throws JournalError::storage with
    // "The library is open in another Journal Glimm process: " + folder when
    // another process holds it. Where the file system cannot lock at all the
    // library opens unlocked, which is logged.
    static std::shared_ptr<LibraryLock> acquire(const QString& folder);
    // Whether another process holds `folder` (as acquire() takes it) now. A
    // folder that is missing or cannot be locked at all is held by nobody.
    // Changes nothing in the folder.
    static bool isHeldElsewhere(const QString& folder);
    // The last holder records the clean close.
    ~LibraryLock();

    // For a process about to end without unwinding (a termination signal
    // ends it with _exit): records every library it holds as closed
    // cleanly, as their last holders would. A write cut off on the way out
    // leaves its folder changed after the clean-up the record speaks of, so
    // the next session still looks there. The locks stay held.
    static void recordCleanClosesBeforeExit();

    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;

    const QString& folder() const { return m_folder; }

    // As the previous session left the library: a folder whose modification
    // time is before this instant holds nothing a crash left. Absent after a
    // session that did not close cleanly (or never recorded it), when the
    // system clock has gone back since, and for a folder that could not be
    // locked: everything must be looked through then.
    const std::optional<QDateTime>& tidiedBefore() const { return m_tidiedBefore; }
    // A look through the library (of every folder changed since tidiedBefore)
    // that began after `before` cleaned up everything it found: the clean
    // close records the latest such instant of the session instead of the
    // previous one.
    void noteTidied(const QDateTime& before);

private:
    LibraryLock(QString folder, std::optional<QDateTime> tidiedBefore)
        : m_folder(std::move(folder)), m_tidiedBefore(std::move(tidiedBefore))
    {
    }

    QString m_folder;
    std::optional<QDateTime> m_tidiedBefore;
};

} // namespace jg
