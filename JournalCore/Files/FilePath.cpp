/*
 * Splits paths at their last slash as plain text, apart from the encoding and absolute-path
 * helpers, which rely on Qt.
 */
#include "JournalCore/Files/FilePath.h"

#include <QFile>
#include <QFileInfo>

namespace jg::FilePath {

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

QString lastComponent(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so the cut starts at 0; "a/" gives an empty name.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString parentFolder(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // For example "/a" has its slash at 0 and gives "/", while "a" gives -1 and so ".".
    if (slash <= 0) {
        return slash == 0 ? QStringLiteral("/") : QStringLiteral(".");
    }
    return path.left(slash);
}

QString parentFolderOrRoot(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash > 0 ? path.left(slash) : QStringLiteral("/");
}

QString absoluteParentFolder(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace jg::FilePath
