#include "JournalCore/Files/FileSystemCalls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jg {

int FileSystemCalls::open(const QByteArray& path, int flags, mode_t mode) const
{
    return ::open(path.constData(), flags, mode);
}

ssize_t FileSystemCalls::read(int fd, void* buffer, size_t size) const
{
    return ::read(fd, buffer, size);
}

ssize_t FileSystemCalls::write(int fd, const void* buffer, size_t size) const
{
    return ::write(fd, buffer, size);
}

int FileSystemCalls::fsync(int fd) const
{
    return ::fsync(fd);
}

int FileSystemCalls::close(int fd) const
{
    return ::close(fd);
}

int FileSystemCalls::rename(const QByteArray& from, const QByteArray& to) const
{
    return ::rename(from.constData(), to.constData());
}

int FileSystemCalls::renameNoReplace(const QByteArray& from, const QByteArray& to) const
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    struct stat info {};
    if (::lstat(to.constData(), &info) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.constData(), to.constData());
}

int FileSystemCalls::link(const QByteArray& from, const QByteArray& to) const
{
    return ::link(from.constData(), to.constData());
}

int FileSystemCalls::mkdir(const QByteArray& path, mode_t mode) const
{
    return ::mkdir(path.constData(), mode);
}

int FileSystemCalls::openRetrying(const QByteArray& path, int flags, mode_t mode) const
{
    int fd;
    do {
        fd = open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int FileSystemCalls::writeAll(int fd, QByteArrayView bytes) const
{
    const char* next = bytes.data();
    auto remaining = size_t(bytes.size());
    while (remaining > 0) {
        const ssize_t count = write(fd, next, remaining);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return errno;
        }
        if (count == 0) {
            return EIO;
        }
        next += count;
        remaining -= size_t(count);
    }
    return 0;
}

const FileSystemCalls& FileSystemCalls::posix()
{
    static const FileSystemCalls* const calls = new FileSystemCalls;
    return *calls;
}

} // namespace jg
