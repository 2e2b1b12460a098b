#include "JournalCore/Files/LockedScratchFolder.h"

#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Files/PrivateScratch.h"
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
#include <utility>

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
// a lock file for a dead owner's and unlinked it between its creation and the
// lock.
bool isStillNamed(int descriptor, const QString& path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(descriptor, &opened) == 0 && ::lstat(nativePath(path).constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

void removeQuietly(const QString& folder)
{
    try {
        LibraryFiles::removeFolderIfPresent(folder);
    } catch (const JournalError&) {
        // Left for the next sweep.
    }
}

} // namespace

LockedScratchFolder LockedScratchFolder::create(QLatin1String prefix)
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
            throw JournalError::storage(QStringLiteral("Could not create the scratch folder ") + folder +
                                        ": " + qt_error_string(errno));
        }
        if (!isStillNamed(descriptor, lockPath)) {
            ::close(descriptor);
            continue;
        }
        LockedScratchFolder created;
        created.m_path = folder;
        created.m_lockDescriptor = descriptor;
        // The lock file comes first and goes last, so a folder is never
        // without one while its work is alive.
        try {
            PrivateFolder::create(folder);
        } catch (...) {
            created.remove();
            throw;
        }
        return created;
    }
    throw JournalError::storage(QStringLiteral("Could not create a scratch folder ") + prefix);
}

LockedScratchFolder::~LockedScratchFolder()
{
    release();
}

LockedScratchFolder::LockedScratchFolder(LockedScratchFolder&& other) noexcept
    : m_path(std::exchange(other.m_path, QString())),
      m_lockDescriptor(std::exchange(other.m_lockDescriptor, -1))
{
}

LockedScratchFolder& LockedScratchFolder::operator=(LockedScratchFolder&& other) noexcept
{
    if (this != &other) {
        release();
        m_path = std::exchange(other.m_path, QString());
        m_lockDescriptor = std::exchange(other.m_lockDescriptor, -1);
    }
    return *this;
}

void LockedScratchFolder::remove()
{
    if (m_lockDescriptor < 0) {
        return;
    }
    // The folder goes before its lock file: a folder without a lock file is
    // one that its work gave up on, and the next sweep removes what is left.
    removeQuietly(m_path);
    ::unlink(nativePath(lockPathOf(m_path)).constData());
    release();
}

void LockedScratchFolder::release()
{
    if (m_lockDescriptor >= 0) {
        ::close(m_lockDescriptor);
    }
    m_lockDescriptor = -1;
    m_path.clear();
}

int LockedScratchFolder::sweepStale(QLatin1String prefix, const QString& area)
{
    QString base;
    try {
        base = PrivateScratch::folder();
    } catch (const JournalError& error) {
        log(area + QStringLiteral(": could not look for stale scratch folders: ") + error.errorDescription());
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
            // Held by work that is still going, or not ours to judge.
            continue;
        }
        // Work creates its lock file before its folder and removes it after,
        // so a folder without one belongs to no live work.
        removeQuietly(folder);
        if (descriptor >= 0) {
            ::unlink(nativePath(lockPath).constData());
            ::close(descriptor);
        }
        ++removed;
    }
    if (removed > 0) {
        log(area + QStringLiteral(": removed scratch left by earlier runs: ") + QString::number(removed));
    }
    return removed;
}

} // namespace jg
