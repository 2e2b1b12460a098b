/*
 * Identifies one version of a file from a single stat call; time, size and inode are either all
 * set or all absent.
 */
#include "JournalGlimm/Sync/SyncStateFileKey.h"

#include <QFile>
#include <sys/stat.h>

namespace jg {

SyncStateFileKey::SyncStateFileKey(const QString& path, const std::optional<QString>& targetID)
    : path(path), targetID(targetID)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        // Two keys of a missing file with the same path and target compare equal.
        return;
    }
    modifiedAt = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + qint64(info.st_mtim.tv_nsec);
    size = qint64(info.st_size);
    inode = quint64(info.st_ino);
}

} // namespace jg
