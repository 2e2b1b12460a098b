/*
 * Puts a new AppImage in place of the running one by completing a hidden copy in the same folder
 * and renaming it over the target. Until the rename succeeds the old file stays untouched, and a
 * failure removes the copy and throws UpdateError.
 */
#include "Platform/Updates/AppImageInstaller.h"

#include "Platform/Updates/UpdateError.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <sys/stat.h>
#include <unistd.h>

namespace jg::AppImageInstaller {

void install(const QString& package, const QString& appImage)
{
    const QFileInfo target(appImage);
    if (!target.isFile()) {
        throw UpdateError(QStringLiteral("the running AppImage is not a file"));
    }
    // The copy shares the target's folder because rename() cannot cross file systems. For
    // "/opt/J.AppImage" it is "/opt/.J.AppImage.update-" and a fresh UUID, so attempts do not
    // collide.
    const QString staged = target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                           QStringLiteral(".update-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Always throws, so the checks below need no return after it.
    const auto fail = [&staged](const QString& reason) {
        QFile::remove(staged);
        throw UpdateError(reason);
    };
    if (!QFile::copy(package, staged)) {
        fail(QStringLiteral("the update cannot be written beside the running AppImage"));
    }
    const QByteArray stagedPath = QFile::encodeName(staged);
    const int descriptor = ::open(stagedPath.constData(), O_RDONLY | O_CLOEXEC);
    // The mode is set before fsync() so that both reach the disk ahead of the rename.
    const bool written = descriptor >= 0 && ::fchmod(descriptor, 0755) == 0 && ::fsync(descriptor) == 0;
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    if (!written) {
        fail(QStringLiteral("the update cannot be made executable"));
    }
    if (::rename(stagedPath.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        fail(QStringLiteral("the update cannot replace the running AppImage"));
    }
    // Flushing the folder makes the rename itself last through a power cut; a failure is ignored,
    // since the new file is already in place.
    const int folder =
        ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace jg::AppImageInstaller
