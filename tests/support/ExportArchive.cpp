/*
 * Walks a folder tree, hidden items included, and passes each link, folder and file to a
 * ZipBuilder under its path from the root's parent.
 */
#include "support/ExportArchive.h"

#include "support/ZipFixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace jg::test {

QString zipFolder(const QString& root, const QString& zipPath)
{
    ZipBuilder zip(zipPath);
    const QDir base = QFileInfo(root).dir();
    QDirIterator walk(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QFileInfo info(walk.next());
        const QByteArray name = base.relativeFilePath(info.filePath()).toUtf8();
        // Links must be tested first: isDir and isFile follow them, so a link to a folder would
        // otherwise be stored as a folder.
        if (info.isSymLink()) {
            zip.symlink(name, info.symLinkTarget().toUtf8());
        } else if (info.isDir()) {
            zip.folder(name + '/');
        } else if (info.isFile()) {
            QFile file(info.filePath());
            file.open(QIODevice::ReadOnly);
            zip.file(name, file.readAll());
        }
    }
    zip.close();
    return zipPath;
}

} // namespace jg::test
