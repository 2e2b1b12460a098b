/*
 * The path is made absolute and created one part at a time from the root, then checked to be a
 * folder.
 */
#include "JournalGlimm/PrivateFolder.h"

#include <cerrno>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace jg {

bool PrivateFolder::create(const QString& folder, bool tighten)
{
    constexpr mode_t privateMode = 0700;
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString& part : parts) {
        path += QLatin1Char('/') + part;
        // EEXIST also covers a plain file of that name; the next mkdir or the final stat then
        // fails the call.
        if (::mkdir(QFile::encodeName(path).constData(), privateMode) != 0 && errno != EEXIST) {
            return false;
        }
    }
    struct stat info = {};
    const QByteArray native = QFile::encodeName(absolute);
    if (::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }
    // The mask includes the set-id and sticky bits, so 02700 is tightened too.
    if (tighten && (info.st_mode & 07777) != privateMode) {
        ::chmod(native.constData(), privateMode);
    }
    return true;
}

} // namespace jg
