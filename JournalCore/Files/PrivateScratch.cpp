#include "JournalCore/Files/PrivateScratch.h"

#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Files/ScratchLock.h"
#include "JournalCore/Support/JournalError.h"

#include <cerrno>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QUuid>
#include <sys/stat.h>
#include <unistd.h>

namespace jg::PrivateScratch {

namespace {

constexpr mode_t privateFileMode = 0600;

QMutex overrideMutex;
QString& folderOverride()
{
    static QString path;
    return path;
}

QString defaultFolder()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    // XDG treats a relative value as invalid: it must be ignored.
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) {
        cache = QDir::homePath() + QStringLiteral("/.cache");
    }
    return QDir::cleanPath(cache + QStringLiteral("/JournalGlimm/scratch"));
}

[[noreturn]] void throwFolderError(const QString& path, const QString& reason)
{
    throw JournalError::storage(QStringLiteral("Could not prepare the private scratch folder ") + path +
                                ": " + reason);
}

// Creates the folder and its missing parents user-only, then opens it without
// following a symbolic link and checks it through the descriptor, so a folder
// swapped in between the checks cannot slip by.
void makeFolderPrivate(const QString& path)
{
    // Something other than a folder at the path itself is left to the
    // descriptor check, which names it.
    if (const auto failure = PrivateFolder::tryCreate(path);
        failure && !(failure->folder == path && failure->error == EEXIST)) {
        throwFolderError(path, qt_error_string(failure->error));
    }
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        throwFolderError(path, errno == ELOOP || errno == ENOTDIR ? QStringLiteral("not a plain folder")
                                                                  : qt_error_string(errno));
    }
    struct stat info = {};
    QString problem;
    if (::fstat(fd, &info) != 0) {
        problem = qt_error_string(errno);
    } else if (info.st_uid != ::geteuid()) {
        problem = QStringLiteral("owned by another user");
    } else if ((info.st_mode & 07777) != PrivateFolder::mode && ::fchmod(fd, PrivateFolder::mode) != 0) {
        problem = qt_error_string(errno);
    }
    ::close(fd);
    if (!problem.isEmpty()) {
        throwFolderError(path, problem);
    }
}

QString newUuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

constexpr qsizetype uuidLength = 36;
constexpr QChar ownerSeparator = u'_';

// This process's owner id in each scratch folder it made files in, with the
// lock that it holds until it ends (the descriptor is never closed).
QMutex ownersMutex;
QHash<QString, QString>& ownerIDs()
{
    static QHash<QString, QString> ids;
    return ids;
}

[[noreturn]] void throwFileError(int error)
{
    throw JournalError::storage(QStringLiteral("Could not create a scratch file: ") + qt_error_string(error));
}

// The owner id of this process in `folder`, its lock taken on first use.
QString ownerIn(const QString& folder)
{
    QMutexLocker lock(&ownersMutex);
    if (const auto known = ownerIDs().constFind(folder); known != ownerIDs().constEnd()) {
        return *known;
    }
    if (const auto failure = PrivateFolder::tryCreate(folder + u'/' + ownersFolderName)) {
        throwFileError(failure->error);
    }
    constexpr int attempts = 3;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QString owner = newUuidText();
        if (ScratchLock::create(ownerLockURL(folder, owner)) >= 0) {
            ownerIDs().insert(folder, owner);
            return owner;
        }
        if (errno != EAGAIN && errno != EEXIST) {
            throwFileError(errno);
        }
    }
    throwFileError(EAGAIN);
}

} // namespace

QString folder()
{
    QString path;
    {
        QMutexLocker lock(&overrideMutex);
        path = folderOverride();
    }
    if (path.isEmpty()) {
        path = defaultFolder();
    }
    path = QDir::cleanPath(QDir(path).absolutePath());
    makeFolderPrivate(path);
    return path;
}

QString createFile(const QString& prefix, const QString& suffix)
{
    const QString base = folder();
    const QString path = base + u'/' + prefix + ownerIn(base) + ownerSeparator + newUuidText() + suffix;
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateFileMode);
    if (fd < 0) {
        throwFileError(errno);
    }
    ::close(fd);
    return path;
}

QString ownerLockURL(const QString& folder, const QString& owner)
{
    return folder + u'/' + ownersFolderName + u'/' + owner + ScratchLock::suffix;
}

std::optional<QString> ownerOf(QStringView afterPrefix)
{
    if (afterPrefix.size() <= uuidLength || afterPrefix.at(uuidLength) != ownerSeparator) {
        return std::nullopt;
    }
    const QString owner = afterPrefix.left(uuidLength).toString();
    if (QUuid::fromString(owner).isNull() || owner != owner.toUpper()) {
        return std::nullopt;
    }
    return owner;
}

void setFolderOverride(const QString& path)
{
    QMutexLocker lock(&overrideMutex);
    folderOverride() = path;
}

} // namespace jg::PrivateScratch
