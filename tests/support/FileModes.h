#pragma once

#include <QFile>
#include <QString>
#include <sys/stat.h>

namespace jg {

// The permission bits of a file or folder (following links); 0 when there is
// nothing at the path.
inline mode_t fileModeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(0);
}

} // namespace jg
