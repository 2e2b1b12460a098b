/*
 * Gives one holder at a time the use of an export folder, through an exclusive `flock` on a lock
 * file kept in a private folder outside it. Both ways of taking the lock open the file first and
 * hand the descriptor to an `ExportFolderLock`, which owns it from then on. Closing that
 * descriptor releases the lock, so an error or an early return needs no cleanup.
 */
#include "JournalCore/Export/ExportFolderLock.h"

#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Support/CrashPoint.h"
#include "JournalCore/Support/JournalError.h"

#include <cerrno>
#include <fcntl.h>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace jg {

namespace {

[[noreturn]] void throwLockError(const QString& what, int error)
{
    throw JournalError::storage(QStringLiteral("Could not lock the export folder ") + what +
                                QStringLiteral(": ") + qt_error_string(error));
}

// flock, tried again for as long as a signal interrupts it; 0 or errno.
int lockRetrying(int descriptor, int operation)
{
    while (::flock(descriptor, operation) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

} // namespace

QString ExportFolderLock::lockFileOf(const QString& folder)
{
    // Symbolic links and relative parts are resolved, so different spellings of one folder share a
    // lock file. The result is empty when the folder does not exist, which is reported as an
    // error.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty()) {
        throwLockError(folder, ENOENT);
    }
    const QByteArray digest =
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex();
    return PrivateScratch::folder() + u'/' + locksFolderName + u'/' + QString::fromLatin1(digest) +
           QStringLiteral(".lock");
}

int ExportFolderLock::openLockFile(const QString& folder)
{
    const QString path = lockFileOf(folder);
    PrivateFolder::create(QFileInfo(path).path());
    int descriptor = -1;
    do {
        // Close-on-exec keeps a started program from inheriting the descriptor and holding the
        // lock on. A symbolic link in place of the lock file makes the open fail.
        descriptor =
            ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        throwLockError(folder, errno);
    }
    return descriptor;
}

ExportFolderLock ExportFolderLock::wait(const QString& folder)
{
    ExportFolderLock lock(openLockFile(folder));
    // Tried without blocking first, so that the crash point is reached just when another holder
    // makes this call wait.
    int error = lockRetrying(lock.m_descriptor, LOCK_EX | LOCK_NB);
    if (error == EWOULDBLOCK) {
        CrashPoint::reached("export.waiting-for-folder");
        error = lockRetrying(lock.m_descriptor, LOCK_EX);
    }
    if (error != 0) {
        throwLockError(folder, error);
    }
    return lock;
}

std::optional<ExportFolderLock> ExportFolderLock::tryTake(const QString& folder)
{
    ExportFolderLock lock(openLockFile(folder));
    const int error = lockRetrying(lock.m_descriptor, LOCK_EX | LOCK_NB);
    if (error == EWOULDBLOCK) {
        // Returning destroys `lock`, which closes the descriptor.
        return std::nullopt;
    }
    if (error != 0) {
        throwLockError(folder, error);
    }
    return lock;
}

ExportFolderLock::~ExportFolderLock()
{
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

// The source is left with -1, so its destructor does not close the descriptor that moved here.
ExportFolderLock::ExportFolderLock(ExportFolderLock&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

ExportFolderLock& ExportFolderLock::operator=(ExportFolderLock&& other) noexcept
{
    // Without this check, moving an object onto itself would release its own lock.
    if (this != &other) {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

} // namespace jg
