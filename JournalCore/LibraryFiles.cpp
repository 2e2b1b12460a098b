/*
 * Creates and removes folders, removes files, and puts a file in its place so that the destination
 * name never shows a half-written copy. A placement tries a plain rename when a move is asked for;
 * otherwise, or across file systems, it copies to a hidden temporary name, flushes that, renames
 * it and flushes the folder. Failures inside the helpers travel as errno values and become
 * JournalError::storage in the public functions.
 */
#include "JournalCore/LibraryFiles.h"

#include "JournalCore/JournalError.h"

#include <cerrno>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace jg::LibraryFiles {

namespace {

// Access for the owner only; the process's umask can narrow these modes but not widen them.
constexpr mode_t privateFileMode = 0600;
constexpr mode_t privateFolderMode = 0700;
constexpr size_t copyChunkSize = 1024 * 1024;

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// Used for error texts, which thus show no full path. Without a slash the index is -1, so mid(0)
// returns the whole text.
QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// "/a/b" gives "/a"; "/a" and "/" both give "/". Paths are expected to be absolute, as one without
// a slash gives "/" too.
QString parentFolder(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Takes the error as a value because clean-up calls made before throwing can overwrite errno.
[[noreturn]] void throwStorage(const QString& text, int error)
{
    throw JournalError::storage(text + QStringLiteral(" (errno ") + QString::number(error) + u')');
}

// stat follows links, so a link to a folder counts as a folder here, unlike in
// removeFolderIfPresent.
bool isFolder(const QString& path)
{
    struct stat info {};
    return ::stat(nativePath(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A signal can interrupt open before it has done anything, so it is simply repeated. Other
// failures return a negative descriptor with errno still set for the caller.
int openRetrying(const FileSystemCalls& calls, const QByteArray& path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = calls.open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Copies every byte of `from` into the new file `to`, flushed to disk. Returns
// 0 or the errno of the failure; `to` is removed on failure.
int copyFlushed(const QString& from, const QString& to, const FileSystemCalls& calls)
{
    const int input = openRetrying(calls, nativePath(from), O_RDONLY | O_CLOEXEC, 0);
    if (input < 0) {
        return errno;
    }
    // O_EXCL refuses a name that already exists. That failure returns before the unlink below, so
    // a file this call did not create is not deleted.
    const int output =
        openRetrying(calls, nativePath(to), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, privateFileMode);
    if (output < 0) {
        const int error = errno;
        calls.close(input);
        return error;
    }
    int error = 0;
    std::vector<char> buffer(copyChunkSize);
    while (error == 0) {
        const ssize_t count = calls.read(input, buffer.data(), buffer.size());
        if (count < 0) {
            // An interrupted read leaves error at 0, and the loop reads again.
            error = errno == EINTR ? 0 : errno;
            continue;
        }
        if (count == 0) {
            break;
        }
        // A write may take only part of the chunk: if 600 of 1000 bytes are written, the next
        // round writes 400 from offset 600.
        for (ssize_t done = 0; done < count && error == 0;) {
            const ssize_t written = calls.write(output, buffer.data() + done, size_t(count - done));
            if (written < 0) {
                error = errno == EINTR ? 0 : errno;
            } else if (written == 0) {
                // A write of nothing would leave `done` where it is and repeat forever, so it
                // counts as an I/O error.
                error = EIO;
            } else {
                done += written;
            }
        }
    }
    if (error == 0 && calls.fsync(output) != 0) {
        error = errno;
    }
    calls.close(input);
    // Closing can still report a failed write, so its result counts, but an earlier error is kept
    // as the real cause.
    if (calls.close(output) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(nativePath(to).constData());
    }
    return error;
}

// A rename is durable only once its folder is flushed. Best effort: some file
// systems refuse to flush a folder, and the data itself is already on disk.
void flushFolder(const QString& folder, const FileSystemCalls& calls)
{
    const int fd = openRetrying(calls, nativePath(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd >= 0) {
        calls.fsync(fd);
        calls.close(fd);
    }
}

} // namespace

// Makes missing parents first: with only "/a" present, "/a/b/c" creates "/a/b" and then "/a/b/c".
// The parent of "/" is "/" itself, which ends the recursion.
void createFolder(const QString& folder)
{
    if (isFolder(folder)) {
        return;
    }
    const QString parent = parentFolder(folder);
    if (parent != folder) {
        createFolder(parent);
    }
    if (::mkdir(nativePath(folder).constData(), privateFolderMode) != 0) {
        const int error = errno;
        // Someone else may have made the folder since the check above, which is fine. A plain file
        // of that name also gives EEXIST, but fails isFolder and is reported.
        if (error == EEXIST && isFolder(folder)) {
            return;
        }
        throwStorage(QStringLiteral("Could not create folder ") + folder, error);
    }
}

// A file that is already gone counts as success, so a removal can be repeated.
void removeFileIfPresent(const QString& path)
{
    if (::unlink(nativePath(path).constData()) != 0 && errno != ENOENT) {
        throwStorage(QStringLiteral("Could not remove ") + lastComponent(path), errno);
    }
}

void removeFolderIfPresent(const QString& folder)
{
    struct stat info {};
    if (::lstat(nativePath(folder).constData(), &info) != 0) {
        if (errno == ENOENT) {
            return;
        }
        throwStorage(QStringLiteral("Could not remove ") + lastComponent(folder), errno);
    }
    // A link in place of the folder is removed itself; what it points to is
    // outside this folder and not ours to delete.
    if (!S_ISDIR(info.st_mode)) {
        removeFileIfPresent(folder);
        return;
    }
    // Qt carries on past entries it cannot delete and returns only false, so the folder may be
    // partly emptied by then and the message has no errno.
    if (!QDir(folder).removeRecursively()) {
        throw JournalError::storage(QStringLiteral("Could not remove ") + lastComponent(folder));
    }
}

// After a copy the source is still there, even when `move` was asked for; the returned Placement
// tells the caller which of the two happened.
Placement place(const QString& source, const QString& destination, bool move, const FileSystemCalls& calls)
{
    const QString folder = parentFolder(destination);
    if (move) {
        if (calls.rename(nativePath(source), nativePath(destination)) == 0) {
            flushFolder(folder, calls);
            return Placement::renamed;
        }
        // EXDEV means source and destination are on different file systems, where rename cannot
        // work, so the copy below takes over. Any other error ends the move.
        if (errno != EXDEV) {
            throwStorage(QStringLiteral("Could not move ") + lastComponent(source) + QStringLiteral(" to ") +
                             lastComponent(destination),
                         errno);
        }
    }
    // Hidden, unique, and in the destination's folder so that the final rename
    // is atomic.
    const QString temporary = folder + QStringLiteral("/.") + lastComponent(destination) + u'.' +
                              QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                              QStringLiteral(".tmp");
    // Nothing to clean up here, as copyFlushed has already removed its partial file.
    if (const int error = copyFlushed(source, temporary, calls); error != 0) {
        throwStorage(QStringLiteral("Could not copy ") + lastComponent(source) + QStringLiteral(" to ") +
                         lastComponent(destination),
                     error);
    }
    if (calls.rename(nativePath(temporary), nativePath(destination)) != 0) {
        const int error = errno;
        ::unlink(nativePath(temporary).constData());
        throwStorage(QStringLiteral("Could not move ") + lastComponent(source) + QStringLiteral(" to ") +
                         lastComponent(destination),
                     error);
    }
    flushFolder(folder, calls);
    return Placement::copied;
}

} // namespace jg::LibraryFiles
