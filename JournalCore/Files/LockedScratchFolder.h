#pragma once

#include <QLatin1String>
#include <QString>

namespace jg {

// The folder of one piece of work inside the user's private scratch folder,
// "<prefix><UUID>" (never the shared temporary folder: these folders hold
// copies of journal data). While the work is alive it holds a lock on the file
// beside the folder ("<folder>.lock"), so that ScratchSweep::sweepStale can
// tell the folder of work that is still going, in this process or another,
// from one that a killed process left behind.
class LockedScratchFolder final {
public:
    // Holds nothing.
    LockedScratchFolder() = default;
    // Creates the lock file under a fresh name, locks it, and then the folder
    // (user-only). Throws JournalError::storage.
    static LockedScratchFolder create(QLatin1String prefix);
    // Lets go of the lock and keeps the folder: the next sweep removes it.
    ~LockedScratchFolder();

    LockedScratchFolder(LockedScratchFolder&& other) noexcept;
    LockedScratchFolder& operator=(LockedScratchFolder&& other) noexcept;
    LockedScratchFolder(const LockedScratchFolder&) = delete;
    LockedScratchFolder& operator=(const LockedScratchFolder&) = delete;

    // The folder's path; empty while nothing is held.
    const QString& path() const { return m_path; }
    bool isHeld() const { return m_lockDescriptor >= 0; }

    // Removes the folder with everything in it, then its lock file, and lets
    // go of the lock. Failures are ignored; holding nothing afterwards.
    void remove();

private:
    void release();

    QString m_path;
    int m_lockDescriptor = -1;
};

} // namespace jg
