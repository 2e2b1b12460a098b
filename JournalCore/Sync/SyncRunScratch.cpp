#include "JournalCore/Sync/SyncRunScratch.h"

#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Files/StoragePath.h"
#include "JournalCore/Library/LibraryFiles.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <cerrno>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QUuid>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jg {

namespace {

constexpr QLatin1String lockSuffix{".lock"};
constexpr mode_t privateFileMode = 0600;

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

QString lockPathOf(const QString& folder)
{
    return folder + lockSuffix;
}

// Opens `path` (created exclusively with `extraFlags` O_CREAT | O_EXCL) and
// takes its lock without waiting. -1 when the file cannot be opened or
// another open file holds the lock; errno tells which.
int openLocked(const QString& path, int extraFlags)
{
    const int descriptor =
        ::open(nativePath(path).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | extraFlags, privateFileMode);
    if (descriptor < 0) {
        return -1;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
}

// Whether the open file is still the one named `path`: a sweep may have taken
// a lock file for a dead run's and unlinked it between its creation and the
// lock.
bool isStillNamed(int descriptor, const QString& path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(descriptor, &opened) == 0 && ::lstat(nativePath(path).constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool removeQuietly(const QString& folder)
{
    try {
        LibraryFiles::removeFolderIfPresent(folder);
        return true;
    } catch (const JournalError&) {
        return false;
    }
}

} // namespace

SyncRunScratch::SyncRunScratch() = default;

SyncRunScratch::~SyncRunScratch()
{
    remove();
}

QString SyncRunScratch::entryFolder(const QString& entryID)
{
    if (m_lockDescriptor < 0) {
        create();
    }
    const QString path = StoragePath::containedURL(m_folder, entryID);
    PrivateFolder::create(path);
    return path;
}

void SyncRunScratch::removeEntryFolder(const QString& entryID)
{
    if (m_lockDescriptor < 0) {
        return;
    }
    try {
        removeQuietly(StoragePath::containedURL(m_folder, entryID));
    } catch (const JournalError&) {
        // Not a name that could have a folder here.
    }
}

void SyncRunScratch::remove()
{
    if (m_lockDescriptor < 0) {
        return;
    }
    // The folder goes before its lock file: a folder without a lock file is
    // one that its run gave up on, and the next sweep removes what is left.
    removeQuietly(m_folder);
    ::unlink(nativePath(lockPathOf(m_folder)).constData());
    ::close(m_lockDescriptor);
    m_lockDescriptor = -1;
    m_folder.clear();
}

void SyncRunScratch::create()
{
    const QString base = PrivateScratch::folder();
    constexpr int attempts = 3;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QString folder =
            base + u'/' + prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QString lockPath = lockPathOf(folder);
        const int descriptor = openLocked(lockPath, O_CREAT | O_EXCL);
        if (descriptor < 0) {
            if (errno == EWOULDBLOCK) {
                continue;
            }
            throw JournalError::storage(QStringLiteral("Could not create the sync scratch folder: ") +
                                        qt_error_string(errno));
        }
        if (!isStillNamed(descriptor, lockPath)) {
            ::close(descriptor);
            continue;
        }
        m_folder = folder;
        m_lockDescriptor = descriptor;
        try {
            PrivateFolder::create(folder);
        } catch (...) {
            remove();
            throw;
        }
        return;
    }
    throw JournalError::storage(QStringLiteral("Could not create the sync scratch folder"));
}

int SyncRunScratch::sweepStale()
{
    QString base;
    try {
        base = PrivateScratch::folder();
    } catch (const JournalError& error) {
        log(QStringLiteral("sync: could not look for stale scratch folders: ") + error.errorDescription());
        return 0;
    }
    const QStringList names =
        QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QSet<QString> seen;
    int removed = 0;
    for (const QString& name : names) {
        if (!name.startsWith(prefix)) {
            continue;
        }
        const QString stem = name.endsWith(lockSuffix) ? name.chopped(lockSuffix.size()) : name;
        if (seen.contains(stem)) {
            continue;
        }
        seen.insert(stem);
        const QString folder = base + u'/' + stem;
        const QString lockPath = lockPathOf(folder);
        const int descriptor = openLocked(lockPath, 0);
        if (descriptor < 0 && errno != ENOENT) {
            // Held by a run that is still going, or not ours to judge.
            continue;
        }
        // A run creates its lock file before its folder and removes it
        // after, so a folder without one belongs to no live run.
        removeQuietly(folder);
        if (descriptor >= 0) {
            ::unlink(nativePath(lockPath).constData());
            ::close(descriptor);
        }
        ++removed;
    }
    if (removed > 0) {
        log(QStringLiteral("sync: removed scratch left by earlier runs: ") + QString::number(removed));
    }
    return removed;
}

} // namespace jg
