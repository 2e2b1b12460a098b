/*
 * Forwards each call to the system function of the same name and adds no retry: a short count, or
 * -1 with errno set, reaches the caller as it came.
 */
#include "JournalCore/FileSystemCalls.h"

#include <cstdio>
#include <fcntl.h>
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

const FileSystemCalls& FileSystemCalls::posix()
{
    // Built at the first call, once even when several threads arrive together.
    static const FileSystemCalls calls;
    return calls;
}

} // namespace jg
