/*
 * Wraps the system's file calls in an object, so that code using them can be handed another set.
 * Most methods forward one call and leave its result and errno as they are. On top of these,
 * openRetrying, writeAll and copyAll loop over the object's own open, read, write and
 * copyFileRange, dealing with interruptions and partial transfers. The second class forwards to
 * the calls it was built with, except that its fsync does nothing.
 */
#include "JournalCore/Files/FileSystemCalls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    // The kernel checks for an existing target and renames in one step, failing with EEXIST when
    // there is one.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // EINVAL can mean that the file system does not know the flag, ENOSYS that the kernel lacks
    // the call; only these lead to the fallback. Any other error, EEXIST included, goes to the
    // caller.
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    struct stat info {};
    // lstat does not follow links, so a symbolic link whose target is gone still counts as an
    // existing name. The errno set here matches what renameat2 gives.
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

int FileSystemCalls::openAt(int folder, const QByteArray& name, int flags, mode_t mode) const
{
    // A relative name is looked up from the open folder, not from the working folder.
    return ::openat(folder, name.constData(), flags, mode);
}

int FileSystemCalls::unlinkAt(int folder, const QByteArray& name, int flags) const
{
    return ::unlinkat(folder, name.constData(), flags);
}

ssize_t FileSystemCalls::copyFileRange(int input, int output, size_t size) const
{
    // Null offsets make the kernel use and advance both descriptors' own positions; the loop in
    // copyAll depends on this to move forward.
    return ::copy_file_range(input, nullptr, output, nullptr, size, 0);
}

int FileSystemCalls::syncfs(int fd) const
{
    return ::syncfs(fd);
}

// Repeats an open that a signal interrupted; any other failure returns -1 with errno intact.
int FileSystemCalls::openRetrying(const QByteArray& path, int flags, mode_t mode) const
{
    int fd;
    do {
        fd = open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Returns 0 or the error number itself, not -1, so callers need not read errno. Empty input
// returns 0 without a write.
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
        // A write of nothing sets no errno and could repeat forever, so it is turned into an
        // error.
        if (count == 0) {
            return EIO;
        }
        // A write may take only part: of 10 bytes with 4 taken, the next call starts at byte 4
        // with 6 remaining.
        next += count;
        remaining -= size_t(count);
    }
    return 0;
}

// Copies from the current position of input to its end, writing at the current position of output.
// Returns 0 or an error number; after an error, output may hold part of the data.
int FileSystemCalls::copyAll(int input, int output) const
{
    // Large requests keep the number of calls small; the kernel copies at
    // most about 2 GB per call anyway.
    constexpr size_t rangeSize = size_t(1) << 30;
    bool copiedAny = false;
    for (;;) {
        const ssize_t count = copyFileRange(input, output, rangeSize);
        if (count > 0) {
            copiedAny = true;
            continue;
        }
        // Zero means the end of input, which is also how an empty input finishes.
        if (count == 0) {
            return 0;
        }
        if (errno == EINTR) {
            continue;
        }
        // Older kernels refuse copies between file systems, and some file
        // systems (and special files) refuse the call altogether; nothing
        // has been written then, so the plain copy starts where it stopped.
        const bool unsupported = errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL;
        // Once a range has been copied, even one of the errors above counts as a real failure and
        // ends the copy.
        if (!unsupported || copiedAny) {
            return errno;
        }
        break;
    }
    std::vector<char> buffer(size_t(256) * 1024);
    for (;;) {
        const ssize_t count = read(input, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return errno;
        }
        if (count == 0) {
            return 0;
        }
        // Passes on count bytes rather than the whole buffer, as a read may return fewer.
        if (const int error = writeAll(output, QByteArrayView(buffer.data(), count)); error != 0) {
            return error;
        }
    }
}

const FileSystemCalls& FileSystemCalls::posix()
{
    // Never deleted, so the reference stays valid for code that runs while static objects are
    // being destroyed at exit.
    static const FileSystemCalls* const calls = new FileSystemCalls;
    return *calls;
}

// MARK: - Without flushes

int UnflushedFileSystemCalls::open(const QByteArray& path, int flags, mode_t mode) const
{
    return m_calls.open(path, flags, mode);
}

ssize_t UnflushedFileSystemCalls::read(int fd, void* buffer, size_t size) const
{
    return m_calls.read(fd, buffer, size);
}

ssize_t UnflushedFileSystemCalls::write(int fd, const void* buffer, size_t size) const
{
    return m_calls.write(fd, buffer, size);
}

// Reports success without flushing, so a caller that checks the result carries on as after a real
// flush.
int UnflushedFileSystemCalls::fsync(int) const
{
    return 0;
}

int UnflushedFileSystemCalls::close(int fd) const
{
    return m_calls.close(fd);
}

int UnflushedFileSystemCalls::rename(const QByteArray& from, const QByteArray& to) const
{
    return m_calls.rename(from, to);
}

int UnflushedFileSystemCalls::renameNoReplace(const QByteArray& from, const QByteArray& to) const
{
    return m_calls.renameNoReplace(from, to);
}

int UnflushedFileSystemCalls::link(const QByteArray& from, const QByteArray& to) const
{
    return m_calls.link(from, to);
}

int UnflushedFileSystemCalls::mkdir(const QByteArray& path, mode_t mode) const
{
    return m_calls.mkdir(path, mode);
}

int UnflushedFileSystemCalls::openAt(int folder, const QByteArray& name, int flags, mode_t mode) const
{
    return m_calls.openAt(folder, name, flags, mode);
}

int UnflushedFileSystemCalls::unlinkAt(int folder, const QByteArray& name, int flags) const
{
    return m_calls.unlinkAt(folder, name, flags);
}

ssize_t UnflushedFileSystemCalls::copyFileRange(int input, int output, size_t size) const
{
    return m_calls.copyFileRange(input, output, size);
}

// Unlike fsync this is passed on, so one call can still flush a whole file system after many files
// were written without their own flush.
int UnflushedFileSystemCalls::syncfs(int fd) const
{
    return m_calls.syncfs(fd);
}

const UnflushedFileSystemCalls& UnflushedFileSystemCalls::posix()
{
    // Wraps the shared plain calls and, like them, is created once and never deleted.
    static const auto* const calls = new UnflushedFileSystemCalls(FileSystemCalls::posix());
    return *calls;
}

} // namespace jg
