#include "JournalCore/Library/LibraryFiles.h"

#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Support/JournalError.h"

#include <cerrno>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace jg::LibraryFiles {

namespace {

constexpr mode_t privateFileMode = 0600;
constexpr size_t copyChunkSize = 1024 * 1024;

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString parentFolder(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

[[noreturn]] void throwStorage(const QString& text, int error)
{
    throw JournalError::storage(text + QStringLiteral(" (errno ") + QString::number(error) + u')');
}

// Copies every byte of `from` into the new file `to`, flushed to disk. Returns
// 0 or the errno of the failure; `to` is removed on failure.
int copyFlushed(const QString& from, const QString& to, const FileSystemCalls& calls)
{
    const int input = calls.openRetrying(nativePath(from), O_RDONLY | O_CLOEXEC, 0);
    if (input < 0) {
        return errno;
    }
    const int output =
        calls.openRetrying(nativePath(to), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, privateFileMode);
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
            error = errno == EINTR ? 0 : errno;
            continue;
        }
        if (count == 0) {
            break;
        }
        error = calls.writeAll(output, QByteArrayView(buffer.data(), count));
    }
    if (error == 0 && calls.fsync(output) != 0) {
        error = errno;
    }
    calls.close(input);
    if (calls.close(output) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(nativePath(to).constData());
    }
    return error;
}

} // namespace

bool pathExists(const QString& path)
{
    struct stat info {};
    return ::lstat(nativePath(path).constData(), &info) == 0;
}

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
    if (!QDir(folder).removeRecursively()) {
        throw JournalError::storage(QStringLiteral("Could not remove ") + lastComponent(folder));
    }
}

namespace {

// Copies the source into a hidden file beside the destination, flushed to
// disk, and renames it over the destination.
void copyInPlace(const QString& source, const QString& destination, const FileSystemCalls& calls)
{
    const QString temporary = DurableFile::temporaryURL(destination);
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
    DurableFile::flushFolder(parentFolder(destination), calls);
}

} // namespace

Placement place(const QString& source, const QString& destination, bool move, const FileSystemCalls& calls)
{
    if (move) {
        if (calls.rename(nativePath(source), nativePath(destination)) == 0) {
            DurableFile::flushFolder(parentFolder(destination), calls);
            return Placement::renamed;
        }
        if (errno != EXDEV) {
            throwStorage(QStringLiteral("Could not move ") + lastComponent(source) + QStringLiteral(" to ") +
                             lastComponent(destination),
                         errno);
        }
    }
    copyInPlace(source, destination, calls);
    return Placement::copied;
}

void linkOrCopy(const QString& source, const QString& destination, const FileSystemCalls& calls)
{
    // Any refusal of the link (another file system, one without hard links,
    // a link count at its limit) leaves the copy, which works everywhere.
    if (calls.link(nativePath(source), nativePath(destination)) == 0) {
        DurableFile::flushFolder(parentFolder(destination), calls);
        return;
    }
    copyInPlace(source, destination, calls);
}

} // namespace jg::LibraryFiles
