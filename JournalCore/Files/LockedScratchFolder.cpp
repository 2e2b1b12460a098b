#include "JournalCore/Files/LockedScratchFolder.h"

#include "JournalCore/Files/LibraryFiles.h"
#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Files/ScratchLock.h"
#include "JournalCore/Support/JournalError.h"

#include <cerrno>
#include <QFile>
#include <QUuid>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace jg {

namespace {

QString lockPathOf(const QString& folder)
{
    return folder + ScratchLock::suffix;
}

void removeQuietly(const QString& folder)
{
    try {
        LibraryFiles::removeFolderIfPresent(folder);
    } catch (const JournalError&) {
        // Left for the next sweep.
    }
}

} // namespace

LockedScratchFolder LockedScratchFolder::create(QLatin1String prefix)
{
    const QString base = PrivateScratch::folder();
    constexpr int attempts = 3;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QString folder =
            base + u'/' + prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QString lockPath = lockPathOf(folder);
        const int descriptor = ScratchLock::create(lockPath);
        if (descriptor < 0) {
            if (errno == EAGAIN) {
                continue;
            }
            throw JournalError::storage(QStringLiteral("Could not create the scratch folder ") + folder +
                                        ": " + qt_error_string(errno));
        }
        LockedScratchFolder created;
        created.m_path = folder;
        created.m_lockDescriptor = descriptor;
        // The lock file comes first and goes last, so a folder is never
        // without one while its work is alive. Scratch never outlives a
        // crash, so the new folder's name is not flushed to disk.
        if (::mkdir(QFile::encodeName(folder).constData(), PrivateFolder::mode) != 0) {
            const int error = errno;
            created.remove();
            throw JournalError::storage(QStringLiteral("Could not create the scratch folder ") + folder +
                                        ": " + qt_error_string(error));
        }
        return created;
    }
    throw JournalError::storage(QStringLiteral("Could not create a scratch folder ") + prefix);
}

LockedScratchFolder::~LockedScratchFolder()
{
    release();
}

LockedScratchFolder::LockedScratchFolder(LockedScratchFolder&& other) noexcept
    : m_path(std::exchange(other.m_path, QString())),
      m_lockDescriptor(std::exchange(other.m_lockDescriptor, -1))
{
}

LockedScratchFolder& LockedScratchFolder::operator=(LockedScratchFolder&& other) noexcept
{
    if (this != &other) {
        release();
        m_path = std::exchange(other.m_path, QString());
        m_lockDescriptor = std::exchange(other.m_lockDescriptor, -1);
    }
    return *this;
}

void LockedScratchFolder::remove()
{
    if (m_lockDescriptor < 0) {
        return;
    }
    // The folder goes before its lock file: a folder without a lock file is
    // one that its work gave up on, and the next sweep removes what is left.
    removeQuietly(m_path);
    ::unlink(QFile::encodeName(lockPathOf(m_path)).constData());
    release();
}

void LockedScratchFolder::release()
{
    if (m_lockDescriptor >= 0) {
        ::close(m_lockDescriptor);
    }
    m_lockDescriptor = -1;
    m_path.clear();
}

} // namespace jg
