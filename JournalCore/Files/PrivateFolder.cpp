/*
 * Makes folders that only their owner can use, missing parents first. tryCreate does the work and
 * reports which folder failed; create turns that report into an exception. Neither alters a folder
 * that already exists: tighten does that, and it creates nothing.
 */
#include "JournalCore/Files/PrivateFolder.h"

#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/FilePath.h"
#include "JournalCore/Support/JournalError.h"

#include <cerrno>
#include <QFile>
#include <sys/stat.h>

namespace jg::PrivateFolder {

namespace {

// stat follows symbolic links, so a link to a folder counts as a folder.
bool isFolder(const QString& path)
{
    struct stat info {};
    return ::stat(FilePath::nativePath(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::optional<Failure> tryCreate(const QString& folder, const FileSystemCalls& calls)
{
    if (isFolder(folder)) {
        return std::nullopt;
    }
    const QString parent = FilePath::parentFolder(folder);
    // A folder that is its own parent ends the recursion.
    if (parent != folder) {
        if (auto failure = tryCreate(parent, calls)) {
            return failure;
        }
    }
    if (calls.mkdir(FilePath::nativePath(folder), mode) != 0) {
        // Saved at once, since the stat inside isFolder can overwrite errno.
        const int error = errno;
        // Another thread or process may have made it in the meantime.
        if (error == EEXIST && isFolder(folder)) {
            return std::nullopt;
        }
        return Failure{folder, error};
    }
    DurableFile::flushFolder(parent, calls);
    return std::nullopt;
}

void create(const QString& folder, const FileSystemCalls& calls)
{
    if (const auto failure = tryCreate(folder, calls)) {
        throw JournalError::storage(QStringLiteral("Could not create folder ") + failure->folder +
                                    QStringLiteral(" (errno ") + QString::number(failure->error) + u')');
    }
}

bool tighten(const QString& folder)
{
    const QByteArray native = FilePath::nativePath(folder);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }
    // The mask takes in the set-id and sticky bits, so 02700 differs from 0700 and is reset too.
    return (info.st_mode & 07777) == mode || ::chmod(native.constData(), mode) == 0;
}

} // namespace jg::PrivateFolder
