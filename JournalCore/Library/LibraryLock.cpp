#include "JournalCore/Library/LibraryLock.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <QFile>
#include <QHash>
#include <sys/file.h>
#include <unistd.h>

namespace jg {

namespace {

// One open descriptor per locked folder in this process. flock belongs to the
// open file description, so a second open of the same folder in this process
// would conflict with the first: holders share this one instead.
struct HeldFolder {
    int fd = -1;
    int holders = 0;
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

} // namespace

std::shared_ptr<LibraryLock> LibraryLock::acquire(const QString& folder)
{
    Registry& locks = registry();
    const std::lock_guard guard(locks.mutex);
    auto found = locks.folders.find(folder);
    if (found == locks.folders.end()) {
        const int fd = lockFolder(folder);
        found = locks.folders.insert(folder, HeldFolder{fd, 0});
    }
    ++found->holders;
    return std::shared_ptr<LibraryLock>(new LibraryLock(folder));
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
        ::close(found->fd);
    }
    locks.folders.erase(found);
}

} // namespace jg
