#include "JournalCore/Files/ScratchLock.h"

#include <cerrno>
#include <fcntl.h>
#include <QFile>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jg::ScratchLock {

namespace {

constexpr mode_t privateFileMode = 0600;

int openLocked(const QString& path, int extraFlags)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(),
                                  O_RDWR | O_NOFOLLOW | O_CLOEXEC | extraFlags, privateFileMode);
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

// Whether the open file is still the one named `path`.
bool isStillNamed(int descriptor, const QString& path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(descriptor, &opened) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

int create(const QString& path)
{
    const int descriptor = openLocked(path, O_CREAT | O_EXCL);
    if (descriptor < 0) {
        // Locked between its creation and our lock: only a sweep does that.
        if (errno == EWOULDBLOCK) {
            errno = EAGAIN;
        }
        return -1;
    }
    // A sweep may have locked the new file first, judged it a dead owner's
    // and unlinked it before letting go: the lock then guards nothing.
    if (!isStillNamed(descriptor, path)) {
        ::close(descriptor);
        errno = EAGAIN;
        return -1;
    }
    return descriptor;
}

int takeIfFree(const QString& path)
{
    return openLocked(path, 0);
}

} // namespace jg::ScratchLock
