#include "JournalCore/Files/PrivateScratch.h"

#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Support/JournalError.h"

#include <cerrno>
#include <fcntl.h>
#include <QDir>
#include <QFile>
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
    const QString path =
        folder() + '/' + prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + suffix;
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateFileMode);
    if (fd < 0) {
        throw JournalError::storage(QStringLiteral("Could not create a scratch file: ") +
                                    qt_error_string(errno));
    }
    ::close(fd);
    return path;
}

void setFolderOverride(const QString& path)
{
    QMutexLocker lock(&overrideMutex);
    folderOverride() = path;
}

} // namespace jg::PrivateScratch
