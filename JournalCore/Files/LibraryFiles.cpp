#include "JournalCore/Files/LibraryFiles.h"

#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/FileDescriptor.h"
#include "JournalCore/Files/FilePath.h"
#include "JournalCore/Support/JournalError.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace jg::LibraryFiles {

namespace {

constexpr mode_t privateFileMode = 0600;
constexpr size_t copyChunkSize = 1024 * 1024;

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

// Flushes and closes the new file `to` open at `output` after its bytes were
// written (`error` 0) or failed; a failed file is removed.
int finishWritten(int output, const QString& to, int error, const FileSystemCalls& calls,
                  struct stat* written)
{
    if (error == 0 && calls.fsync(output) != 0) {
        error = errno;
    }
    // The status before the close: the bytes are all there, and the rename
    // that puts the file in place keeps its size and time.
    if (error == 0 && written != nullptr && ::fstat(output, written) != 0) {
        error = errno;
    }
    if (calls.close(output) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(FilePath::nativePath(to).constData());
    }
    return error;
}

} // namespace

int copyFlushed(const QString& from, const QString& to, const FileSystemCalls& calls, struct stat* written)
{
    // Without O_NONBLOCK a FIFO put where a file was expected would hold the
    // open until some writer appears; the check below then refuses it.
    const int input = calls.openRetrying(FilePath::nativePath(from), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (input < 0) {
        return errno;
    }
    if (const int error = regularFileCheck(input); error != 0) {
        calls.close(input);
        return error;
    }
    const int output = calls.openRetrying(FilePath::nativePath(to), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                          privateFileMode);
    if (output < 0) {
        const int error = errno;
        calls.close(input);
        return error;
    }
    int error = 0;
    // Not zeroed: every byte written was read first, and a copy of many
    // small files would otherwise clear a megabyte for each.
    const auto buffer = std::make_unique_for_overwrite<char[]>(copyChunkSize);
    while (error == 0) {
        const ssize_t count = calls.read(input, buffer.get(), copyChunkSize);
        if (count < 0) {
            error = errno == EINTR ? 0 : errno;
            continue;
        }
        if (count == 0) {
            break;
        }
        error = calls.writeAll(output, QByteArrayView(buffer.get(), count));
    }
    calls.close(input);
    return finishWritten(output, to, error, calls, written);
}

int writeFlushed(QByteArrayView bytes, const QString& to, const FileSystemCalls& calls, struct stat* written)
{
    const int output = calls.openRetrying(FilePath::nativePath(to), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                          privateFileMode);
    if (output < 0) {
        return errno;
    }
    return finishWritten(output, to, calls.writeAll(output, bytes), calls, written);
}

bool pathExists(const QString& path)
{
    struct stat info {};
    return ::lstat(FilePath::nativePath(path).constData(), &info) == 0;
}

void removeFileIfPresent(const QString& path)
{
    if (::unlink(FilePath::nativePath(path).constData()) != 0 && errno != ENOENT) {
        throwStorage(QStringLiteral("Could not remove ") + FilePath::lastComponent(path), errno);
    }
}

namespace {

// One name inside a folder that is being removed. `isFolder` is what the
// listing said; a name listed as something else that turns out to be a folder
// is found when unlinking it fails.
struct ListedName {
    QByteArray name;
    bool isFolder = false;
};

// A folder on the way down from the top of the removal: what identifies it,
// its name in the folder above, and the names in it still to remove.
struct FolderLevel {
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray name;
    std::vector<ListedName> pending;
};

// Every name in the open folder but "." and "..". The listing works on a
// duplicate, so `folder` stays open. Returns 0 or the errno of the failure;
// what was read before it is kept.
int listNames(int folder, std::vector<ListedName>& names)
{
    const int duplicate = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0) {
        return errno;
    }
    DIR* listing = ::fdopendir(duplicate);
    if (!listing) {
        const int error = errno;
        ::close(duplicate);
        return error;
    }
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* item = ::readdir(listing);
        if (!item) {
            error = errno;
            break;
        }
        const QByteArray name(item->d_name);
        if (name != "." && name != "..") {
            names.push_back(ListedName{name, item->d_type == DT_DIR});
        }
    }
    ::closedir(listing);
    return error;
}

// Removes a tree the way the import writes one: every step goes through a
// descriptor of the folder above, so no path is ever longer than one name and
// the depth of the tree is no limit. A symbolic link is unlinked, never
// entered, and the walk never leaves the file system it started on. Only the
// folder being worked on is held open: the walk climbs back through "..",
// checked against the folder it came from, so a tree as deep as it likes
// needs no more descriptors than a flat one.
class TreeRemoval {
public:
    explicit TreeRemoval(const FileSystemCalls& calls) : m_calls(calls) {}

    // Removes `name` inside the folder `parent` with everything in it.
    // Returns 0, or the errno of the first failure; everything else that
    // could go is gone then.
    int run(const QByteArray& parent, const QByteArray& name)
    {
        m_current = FileDescriptor(m_calls.openRetrying(parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
        struct stat info {};
        if (!m_current.isOpen() || ::fstat(m_current.get(), &info) != 0) {
            return errno;
        }
        m_levels.push_back(FolderLevel{info.st_dev, info.st_ino, QByteArray(), {ListedName{name, true}}});
        while (!m_stopped) {
            if (!m_levels.back().pending.empty()) {
                ListedName next = std::move(m_levels.back().pending.back());
                m_levels.back().pending.pop_back();
                removeName(next);
            } else if (m_levels.size() > 1) {
                climb();
            } else {
                break;
            }
        }
        return m_firstError;
    }

private:
    void note(int error)
    {
        if (m_firstError == 0) {
            m_firstError = error;
        }
    }

    void removeName(const ListedName& listed)
    {
        if (!listed.isFolder) {
            if (m_calls.unlinkAt(m_current.get(), listed.name, 0) == 0 || errno == ENOENT) {
                return;
            }
            // Linux answers EISDIR for a folder, POSIX allows EPERM.
            if (errno != EISDIR && errno != EPERM) {
                note(errno);
                return;
            }
        }
        descend(listed.name);
    }

    void descend(const QByteArray& name)
    {
        FileDescriptor folder(
            m_calls.openAt(m_current.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
        if (!folder.isOpen()) {
            const int error = errno;
            if (error == ENOTDIR || error == ELOOP) {
                // Not a folder (any more): a link or a file, unlinked itself.
                if (m_calls.unlinkAt(m_current.get(), name, 0) != 0 && errno != ENOENT) {
                    note(errno);
                }
            } else if (error != ENOENT) {
                note(error);
            }
            return;
        }
        struct stat info {};
        if (::fstat(folder.get(), &info) != 0) {
            note(errno);
            return;
        }
        if (info.st_dev != m_levels.back().device) {
            // Something mounted inside is not part of the tree.
            note(EXDEV);
            return;
        }
        FolderLevel level{info.st_dev, info.st_ino, name, {}};
        if (const int error = listNames(folder.get(), level.pending); error != 0) {
            note(error);
        }
        m_levels.push_back(std::move(level));
        m_current = std::move(folder);
    }

    // Back to the folder above, then removes the emptied one. The tree moved
    // elsewhere while the walk was in it: the walk stops rather than remove
    // anything in a folder it did not come from.
    void climb()
    {
        FileDescriptor above(m_calls.openAt(m_current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
        struct stat info {};
        if (!above.isOpen() || ::fstat(above.get(), &info) != 0) {
            note(errno);
            m_stopped = true;
            return;
        }
        const FolderLevel& expected = m_levels[m_levels.size() - 2];
        if (info.st_dev != expected.device || info.st_ino != expected.inode) {
            note(ESTALE);
            m_stopped = true;
            return;
        }
        const QByteArray name = std::move(m_levels.back().name);
        m_levels.pop_back();
        m_current = std::move(above);
        if (m_calls.unlinkAt(m_current.get(), name, AT_REMOVEDIR) != 0 && errno != ENOENT) {
            note(errno);
        }
    }

    const FileSystemCalls& m_calls;
    FileDescriptor m_current;
    std::vector<FolderLevel> m_levels;
    int m_firstError = 0;
    bool m_stopped = false;
};

} // namespace

void removeFolderIfPresent(const QString& folder, const FileSystemCalls& calls)
{
    QString path = folder;
    while (path.size() > 1 && path.endsWith(u'/')) {
        path.chop(1);
    }
    struct stat info {};
    if (::lstat(FilePath::nativePath(path).constData(), &info) != 0) {
        if (errno == ENOENT) {
            return;
        }
        throwStorage(QStringLiteral("Could not remove ") + FilePath::lastComponent(path), errno);
    }
    // A link in place of the folder is removed itself; what it points to is
    // outside this folder and not ours to delete.
    if (!S_ISDIR(info.st_mode)) {
        removeFileIfPresent(path);
        return;
    }
    TreeRemoval removal(calls);
    if (const int error = removal.run(FilePath::nativePath(FilePath::parentFolder(path)),
                                      FilePath::nativePath(FilePath::lastComponent(path)));
        error != 0) {
        throwStorage(QStringLiteral("Could not remove ") + FilePath::lastComponent(path), error);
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
    if (calls.rename(FilePath::nativePath(temporary), FilePath::nativePath(destination)) != 0) {
        const int error = errno;
        ::unlink(FilePath::nativePath(temporary).constData());
        return PlaceFailure{PlaceFailure::Step::rename, error};
    }
    DurableFile::flushFolder(FilePath::parentFolder(destination), calls);
    return std::nullopt;
}

// A rename can reach the disk before the data of the file it names: unless
// the file is flushed first, a power cut can leave the new name on an empty
// or short file. Returns 0 or the errno.
int flushFile(const QString& path, const FileSystemCalls& calls)
{
    const int fd = calls.openRetrying(FilePath::nativePath(path), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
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
    throwStorage(verb + FilePath::lastComponent(source) + QStringLiteral(" to ") +
                     FilePath::lastComponent(destination),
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
        if (calls.rename(FilePath::nativePath(source), FilePath::nativePath(destination)) == 0) {
            DurableFile::flushFolder(FilePath::parentFolder(destination), calls);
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
    if (calls.link(FilePath::nativePath(source), FilePath::nativePath(destination)) == 0) {
        DurableFile::flushFolder(FilePath::parentFolder(destination), calls);
        return;
    }
    if (const auto failure =
            copyInPlace(source, destination, DurableFile::temporaryURL(destination), calls)) {
        throwPlaceFailure(*failure, source, destination);
    }
}

} // namespace jg::LibraryFiles
