#include "JournalCore/Library/LibraryFiles.h"

#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Support/JournalError.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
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

// 0 when the open file is a regular file; otherwise the errno to report.
int regularFileCheck(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return errno;
    }
    if (S_ISREG(info.st_mode)) {
        return 0;
    }
    return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
}

// Copies every byte of `from` into the new file `to`, flushed to disk. Returns
// 0 or the errno of the failure; `to` is removed on failure.
int copyFlushed(const QString& from, const QString& to, const FileSystemCalls& calls)
{
    // Without O_NONBLOCK a FIFO put where a file was expected would hold the
    // open until some writer appears; the check below then refuses it.
    const int input = calls.openRetrying(nativePath(from), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (input < 0) {
        return errno;
    }
    if (const int error = regularFileCheck(input); error != 0) {
        calls.close(input);
        return error;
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

// Copies the source into `temporary` beside the destination, flushed to disk,
// and renames it over the destination.
std::optional<PlaceFailure> copyInPlace(const QString& source, const QString& destination,
                                        const QString& temporary, const FileSystemCalls& calls)
{
    if (const int error = copyFlushed(source, temporary, calls); error != 0) {
        return PlaceFailure{PlaceFailure::Step::copy, error};
    }
    if (calls.rename(nativePath(temporary), nativePath(destination)) != 0) {
        const int error = errno;
        ::unlink(nativePath(temporary).constData());
        return PlaceFailure{PlaceFailure::Step::rename, error};
    }
    DurableFile::flushFolder(parentFolder(destination), calls);
    return std::nullopt;
}

// A rename can reach the disk before the data of the file it names: unless
// the file is flushed first, a power cut can leave the new name on an empty
// or short file. Returns 0 or the errno.
int flushFile(const QString& path, const FileSystemCalls& calls)
{
    const int fd = calls.openRetrying(nativePath(path), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) {
        return errno;
    }
    const int error = calls.fsync(fd) == 0 ? 0 : errno;
    calls.close(fd);
    return error;
}

[[noreturn]] void throwPlaceFailure(const PlaceFailure& failure, const QString& source,
                                    const QString& destination)
{
    const QString verb = failure.step == PlaceFailure::Step::copy ? QStringLiteral("Could not copy ")
                                                                  : QStringLiteral("Could not move ");
    throwStorage(verb + lastComponent(source) + QStringLiteral(" to ") + lastComponent(destination),
                 failure.error);
}

} // namespace

std::variant<Placement, PlaceFailure> tryPlace(const QString& source, const QString& destination, bool move,
                                               const QString& temporary, const FileSystemCalls& calls)
{
    if (move) {
        if (const int error = flushFile(source, calls); error != 0) {
            return PlaceFailure{PlaceFailure::Step::copy, error};
        }
        if (calls.rename(nativePath(source), nativePath(destination)) == 0) {
            DurableFile::flushFolder(parentFolder(destination), calls);
            return Placement::renamed;
        }
        if (errno != EXDEV) {
            return PlaceFailure{PlaceFailure::Step::rename, errno};
        }
    }
    const QString staged = temporary.isEmpty() ? DurableFile::temporaryURL(destination) : temporary;
    if (const auto failure = copyInPlace(source, destination, staged, calls)) {
        return *failure;
    }
    return Placement::copied;
}

Placement place(const QString& source, const QString& destination, bool move, const FileSystemCalls& calls,
                const QString& temporary)
{
    const auto result = tryPlace(source, destination, move, temporary, calls);
    if (const auto* failure = std::get_if<PlaceFailure>(&result)) {
        throwPlaceFailure(*failure, source, destination);
    }
    return std::get<Placement>(result);
}

void linkOrCopy(const QString& source, const QString& destination, const FileSystemCalls& calls)
{
    // Any refusal of the link (another file system, one without hard links,
    // a link count at its limit) leaves the copy, which works everywhere.
    if (calls.link(nativePath(source), nativePath(destination)) == 0) {
        DurableFile::flushFolder(parentFolder(destination), calls);
        return;
    }
    if (const auto failure =
            copyInPlace(source, destination, DurableFile::temporaryURL(destination), calls)) {
        throwPlaceFailure(*failure, source, destination);
    }
}

} // namespace jg::LibraryFiles
