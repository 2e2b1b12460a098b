#include "JournalCore/Files/DurableFile.h"

#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Files/FilePath.h"
#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Support/CrashPoint.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <cerrno>
#include <fcntl.h>
#include <QDateTime>
#include <QFile>
#include <QUuid>
#include <sys/stat.h>
#include <unistd.h>

namespace jg {

namespace {

// Files created here hold journal data: user-only.
constexpr mode_t privateFileMode = 0600;

QString withErrno(const QString& text, int error)
{
    return text + QStringLiteral(" (errno ") + QString::number(error) + u')';
}

QString newUuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool exists(const QString& path)
{
    struct stat info {};
    return ::stat(FilePath::nativePath(path).constData(), &info) == 0;
}

// Reads the whole file. Nothing when it does not exist; any other failure is
// thrown, since the caller must not mistake "unreadable right now" for
// "missing" or "corrupt".
std::optional<QByteArray> readIfPresent(const QString& path, const FileSystemCalls& calls)
{
    const int fd = calls.openRetrying(FilePath::nativePath(path), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return std::nullopt;
        }
        throw JournalError::storage(
            withErrno(QStringLiteral("Could not open ") + FilePath::lastComponent(path), error));
    }
    QByteArray contents;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = calls.read(fd, buffer, sizeof buffer);
        if (count < 0) {
            const int error = errno;
            if (error == EINTR) {
                continue;
            }
            calls.close(fd);
            throw JournalError::storage(
                withErrno(QStringLiteral("Could not read ") + FilePath::lastComponent(path), error));
        }
        if (count == 0) {
            break;
        }
        contents.append(buffer, count);
    }
    calls.close(fd);
    return contents;
}

// Creates `path` (which must not exist), writes `data` into it and flushes it
// to disk. `name` is the file the caller is writing, for the error texts.
// On failure the new file is removed before the error is thrown.
void writeNewFile(const QString& path, const QByteArray& data, const QString& name,
                  const FileSystemCalls& calls)
{
    const int fd = calls.openRetrying(FilePath::nativePath(path), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                      privateFileMode);
    if (fd < 0) {
        const int error = errno;
        log(withErrno(QStringLiteral("storage: could not create temporary file for ") + name, error));
        throw JournalError::storage(QStringLiteral("Could not create temporary file for ") + name);
    }
    try {
        if (const int error = calls.writeAll(fd, data); error != 0) {
            throw JournalError::storage(withErrno(QStringLiteral("Could not write ") + name, error));
        }
        if (calls.fsync(fd) != 0) {
            throw JournalError::storage(
                withErrno(QStringLiteral("Could not flush ") + name + QStringLiteral(" to disk"), errno));
        }
    } catch (...) {
        calls.close(fd);
        ::unlink(FilePath::nativePath(path).constData());
        throw;
    }
    if (calls.close(fd) != 0) {
        const int error = errno;
        ::unlink(FilePath::nativePath(path).constData());
        throw JournalError::storage(withErrno(QStringLiteral("Could not close ") + name, error));
    }
    // What a crash from here to the rename leaves is the temporary alone.
    CrashPoint::reached("file.temporary-written");
}

void renameReplacing(const QString& from, const QString& to, const FileSystemCalls& calls)
{
    if (calls.rename(FilePath::nativePath(from), FilePath::nativePath(to)) != 0) {
        throw JournalError::storage(withErrno(QStringLiteral("Could not move ") +
                                                  FilePath::lastComponent(from) + QStringLiteral(" to ") +
                                                  FilePath::lastComponent(to),
                                              errno));
    }
}

// Flushes the file linked at `path` to disk under the name `name`, for the
// error texts. On failure the link is removed before the error is thrown.
void flushLinked(const QString& path, const QString& name, const FileSystemCalls& calls)
{
    const QByteArray native = FilePath::nativePath(path);
    const int fd = calls.openRetrying(native, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        const int error = errno;
        ::unlink(native.constData());
        throw JournalError::storage(withErrno(QStringLiteral("Could not open ") + name, error));
    }
    if (calls.fsync(fd) != 0) {
        const int error = errno;
        calls.close(fd);
        ::unlink(native.constData());
        throw JournalError::storage(
            withErrno(QStringLiteral("Could not flush ") + name + QStringLiteral(" to disk"), error));
    }
    calls.close(fd);
}

// Makes the current target the backup under a temporary name, flushed to
// disk, and only then renames it over the backup, so that a power loss can
// never leave an empty or partial backup in place. The target is only ever
// replaced by a rename, never written in place, so a second link to it keeps
// the previous version as it is without reading and writing it again: a
// state file of ten thousand records is saved every few dozen entries. Where
// the file system has no links, the bytes are copied.
void refreshBackup(const QString& path, const FileSystemCalls& calls)
{
    const QString backup = DurableFile::backupURL(path);
    const QString temporary = DurableFile::temporaryURL(backup);
    if (calls.link(FilePath::nativePath(path), FilePath::nativePath(temporary)) == 0) {
        flushLinked(temporary, FilePath::lastComponent(backup), calls);
    } else {
        if (errno == ENOENT || errno == ENOTDIR) {
            return;
        }
        const std::optional<QByteArray> current = readIfPresent(path, calls);
        if (!current) {
            return;
        }
        writeNewFile(temporary, *current, FilePath::lastComponent(backup), calls);
    }
    try {
        renameReplacing(temporary, backup, calls);
    } catch (...) {
        ::unlink(FilePath::nativePath(temporary).constData());
        throw;
    }
}

// Colons are not welcome in file names on every file system a library may
// be synced to, so the time stamp uses hyphens in the time.
QString quarantinedName(const QString& fileName)
{
    QString stamp = ISO8601::string(QDateTime::currentDateTimeUtc());
    stamp.replace(u':', u'-');
    return fileName + u'.' + stamp + u'.' + newUuidText().left(8) + QStringLiteral(".corrupt");
}

} // namespace

namespace DurableFile {

QString backupURL(const QString& path)
{
    return path + QStringLiteral(".bak");
}

QString temporaryURL(const QString& path)
{
    return FilePath::parentFolder(path) + QStringLiteral("/.") + FilePath::lastComponent(path) + u'.' +
           newUuidText() + QStringLiteral(".tmp");
}

namespace {

constexpr qsizetype temporaryNameUuidLength = 36;
constexpr QLatin1String temporaryNameSuffix{".tmp"};

} // namespace

bool isTemporaryName(const QString& fileName)
{
    // "." + a name of at least one character + "." + 36 UUID characters + ".tmp".
    constexpr qsizetype uuidLength = temporaryNameUuidLength;
    constexpr QLatin1String suffix = temporaryNameSuffix;
    if (!fileName.startsWith(u'.') || !fileName.endsWith(suffix) ||
        fileName.size() < 3 + uuidLength + suffix.size()) {
        return false;
    }
    const qsizetype uuidStart = fileName.size() - suffix.size() - uuidLength;
    if (fileName.at(uuidStart - 1) != u'.') {
        return false;
    }
    for (qsizetype index = 0; index < uuidLength; ++index) {
        const QChar c = fileName.at(uuidStart + index);
        const bool dash = index == 8 || index == 13 || index == 18 || index == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
        if (dash ? c != u'-' : !hex) {
            return false;
        }
    }
    return true;
}

std::optional<QString> targetOfTemporaryName(const QString& fileName)
{
    if (!isTemporaryName(fileName)) {
        return std::nullopt;
    }
    return fileName.mid(1, fileName.size() - 2 - temporaryNameUuidLength - temporaryNameSuffix.size());
}

void flushFolder(const QString& folder, const FileSystemCalls& calls)
{
    const int fd = calls.openRetrying(FilePath::nativePath(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    calls.fsync(fd);
    calls.close(fd);
}

void write(const QByteArray& data, const QString& path, bool keepBackup, const FileSystemCalls& calls)
{
    const QString folder = FilePath::parentFolder(path);
    const QString name = FilePath::lastComponent(path);
    PrivateFolder::create(folder, calls);
    const QString temporary = temporaryURL(path);
    writeNewFile(temporary, data, name, calls);
    try {
        if (keepBackup) {
            refreshBackup(path, calls);
        }
        renameReplacing(temporary, path, calls);
    } catch (...) {
        ::unlink(FilePath::nativePath(temporary).constData());
        throw;
    }
    flushFolder(folder, calls);
}

std::optional<QByteArray> readRecoveringBackupBytes(const QString& path,
                                                    const std::function<bool(const QByteArray&)>& accept,
                                                    const FileSystemCalls& calls)
{
    const std::optional<QByteArray> primary = readIfPresent(path, calls);
    if (primary && accept(*primary)) {
        return primary;
    }
    const std::optional<QByteArray> backup = readIfPresent(backupURL(path), calls);
    if (!backup || !accept(*backup)) {
        return std::nullopt;
    }
    // The rejected primary is moved aside whole before the backup's bytes
    // take its place; if it cannot be moved it stays, since bad bytes are
    // never overwritten.
    if (primary && !quarantine(path, calls)) {
        log(QStringLiteral("storage: kept unreadable ") + FilePath::lastComponent(path) +
            QStringLiteral(" in place; it could not be moved aside"));
        return backup;
    }
    try {
        write(*backup, path, false, calls);
        log(QStringLiteral("storage: restored ") + FilePath::lastComponent(path) +
            QStringLiteral(" from its backup"));
    } catch (const JournalError& error) {
        log(QStringLiteral("storage: could not restore ") + FilePath::lastComponent(path) +
            QStringLiteral(" from its backup: ") + error.errorDescription());
    }
    return backup;
}

std::optional<QString> quarantine(const QString& path, const FileSystemCalls& calls)
{
    if (!exists(path)) {
        return std::nullopt;
    }
    const QString corruptFolder = FilePath::parentFolder(path) + u'/' + corruptFolderName;
    try {
        PrivateFolder::create(corruptFolder, calls);
    } catch (const JournalError& error) {
        log(QStringLiteral("storage: could not quarantine ") + FilePath::lastComponent(path) +
            QStringLiteral(": ") + error.errorDescription());
        return std::nullopt;
    }
    const QString destination = corruptFolder + u'/' + quarantinedName(FilePath::lastComponent(path));
    if (calls.rename(FilePath::nativePath(path), FilePath::nativePath(destination)) != 0) {
        log(withErrno(QStringLiteral("storage: could not move ") + FilePath::lastComponent(path) +
                          QStringLiteral(" into ") + corruptFolderName,
                      errno));
        return std::nullopt;
    }
    flushFolder(corruptFolder, calls);
    log(QStringLiteral("storage: moved unreadable ") + FilePath::lastComponent(path) +
        QStringLiteral(" into ") + corruptFolderName);
    return destination;
}

} // namespace DurableFile

} // namespace jg
