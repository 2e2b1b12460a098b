#include "JournalCore/Library/LibraryLock.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/LibraryFiles.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <sys/file.h>
#include <unistd.h>

namespace jg {

namespace {

// One open descriptor per locked folder in this process. flock belongs to the
// open file description, so a second open of the same folder in this process
// would conflict with the first: holders share this one instead. The session
// fields are the process's session on the folder.
struct HeldFolder {
    int fd = -1;
    int holders = 0;
    // What the previous session recorded; what this one noted so far.
    std::optional<QDateTime> tidiedBefore;
    std::optional<QDateTime> tidiedNow;
};

struct Registry {
    std::mutex mutex;
    QHash<QString, HeldFolder> folders;
};

// Never destroyed: a store held by a static lets go of its lock while the
// process exits, in whatever order the statics go, and must still find the
// registry then.
Registry& registry()
{
    static auto* const shared = new Registry;
    return *shared;
}

// Opens and locks the folder; -1 when locking is not supported there.
int lockFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        log(QStringLiteral("store: could not open the library folder to lock it (errno %1)").arg(error));
        return -1;
    }
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        return fd;
    }
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
        throw JournalError::storage(QStringLiteral("The library is open in another Journal Glimm process: ") +
                                    folder);
    }
    log(QStringLiteral("store: the library folder cannot be locked, opening it unlocked (errno %1)")
            .arg(error));
    return -1;
}

const QString closedAtKey = QStringLiteral("closedAt");
const QString tidiedBeforeKey = QStringLiteral("tidiedBefore");

QString cleanCloseFile(const QString& folder)
{
    return folder + u'/' + LibraryLock::cleanCloseFileName;
}

// What the record of the previous clean close says, if it can be trusted.
std::optional<QDateTime> readCleanClose(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    try {
        const JSONObjectReader record(JSONCoding::sharedDecoder().decodeObject(file.readAll()));
        const QDateTime closedAt = record.requiredDate(closedAtKey);
        const QDateTime tidiedBefore = record.requiredDate(tidiedBeforeKey);
        // Folder times after a clock that went back say nothing about what
        // changed since the close.
        if (closedAt > QDateTime::currentDateTimeUtc() || tidiedBefore > closedAt) {
            log(QStringLiteral("store: the clock is behind the last clean close; looking through the whole "
                               "library"));
            return std::nullopt;
        }
        return tidiedBefore;
    } catch (const std::exception&) {
        log(QStringLiteral(
            "store: the record of the last clean close is unreadable; looking through the whole "
            "library"));
        return std::nullopt;
    }
}

// Reads the record and removes it before the session writes anything: from
// now on only a clean close puts it back. A record that cannot be removed
// stays as it is; it still holds, since whatever this session changes gets a
// later folder time than the close it records.
std::optional<QDateTime> takeCleanClose(const QString& folder)
{
    const QString path = cleanCloseFile(folder);
    if (!LibraryFiles::pathExists(path)) {
        return std::nullopt;
    }
    std::optional<QDateTime> tidiedBefore = readCleanClose(path);
    try {
        LibraryFiles::removeFileIfPresent(path);
        DurableFile::flushFolder(folder);
    } catch (const JournalError& error) {
        log(QStringLiteral("store: could not take away the record of the last clean close: ") +
            error.errorDescription());
    }
    return tidiedBefore;
}

void writeCleanClose(const QString& folder, const QDateTime& tidiedBefore)
{
    // A library folder removed while open is not made again for this.
    if (!QFileInfo(folder).isDir()) {
        return;
    }
    JSONObjectWriter record;
    record.setDate(closedAtKey, QDateTime::currentDateTimeUtc());
    record.setDate(tidiedBeforeKey, tidiedBefore);
    try {
        DurableFile::write(JSONCoding::sharedEncoder().encode(record.object()), cleanCloseFile(folder),
                           false);
    } catch (const JournalError& error) {
        log(QStringLiteral("store: could not record the clean close: ") + error.errorDescription());
    }
}

} // namespace

std::shared_ptr<LibraryLock> LibraryLock::acquire(const QString& folder)
{
    Registry& locks = registry();
    const std::lock_guard guard(locks.mutex);
    auto found = locks.folders.find(folder);
    if (found == locks.folders.end()) {
        const int fd = lockFolder(folder);
        HeldFolder held{fd, 0, takeCleanClose(folder), std::nullopt};
        // Unlocked, another process may be in a session of its own: neither
        // one's record could tell for the other.
        if (fd < 0) {
            held.tidiedBefore.reset();
        }
        found = locks.folders.insert(folder, held);
    }
    ++found->holders;
    return std::shared_ptr<LibraryLock>(new LibraryLock(folder, found->tidiedBefore));
}

bool LibraryLock::isHeldElsewhere(const QString& folder)
{
    Registry& locks = registry();
    const std::lock_guard guard(locks.mutex);
    if (locks.folders.contains(folder)) {
        return false;
    }
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    const bool held = result != 0 && errno == EWOULDBLOCK;
    // Closing the descriptor lets go of a lock it took.
    ::close(fd);
    return held;
}

void LibraryLock::noteTidied(const QDateTime& before)
{
    Registry& locks = registry();
    const std::lock_guard guard(locks.mutex);
    const auto found = locks.folders.find(m_folder);
    if (found != locks.folders.end() && (!found->tidiedNow || *found->tidiedNow < before)) {
        found->tidiedNow = before;
    }
}

void LibraryLock::recordCleanClosesBeforeExit()
{
    Registry& locks = registry();
    const std::lock_guard guard(locks.mutex);
    for (auto found = locks.folders.cbegin(); found != locks.folders.cend(); ++found) {
        if (found->fd < 0) {
            continue;
        }
        if (const std::optional<QDateTime> tidiedBefore =
                found->tidiedNow ? found->tidiedNow : found->tidiedBefore) {
            writeCleanClose(found.key(), *tidiedBefore);
        }
    }
}

LibraryLock::~LibraryLock()
{
    Registry& locks = registry();
    const std::lock_guard guard(locks.mutex);
    const auto found = locks.folders.find(m_folder);
    if (found == locks.folders.end() || --found->holders > 0) {
        return;
    }
    if (found->fd >= 0) {
        // Written while the folder is still locked, so another process never
        // reads a session as closed before it is.
        if (const std::optional<QDateTime> tidiedBefore =
                found->tidiedNow ? found->tidiedNow : found->tidiedBefore) {
            writeCleanClose(m_folder, *tidiedBefore);
        }
        ::close(found->fd);
    }
    locks.folders.erase(found);
}

} // namespace jg
