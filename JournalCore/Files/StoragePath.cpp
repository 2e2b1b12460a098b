#include "JournalCore/Files/StoragePath.h"

#include "JournalCore/Files/FilePath.h"
#include "JournalCore/Support/JournalError.h"

#include <QDir>
#include <QFileInfo>

namespace jg {

namespace {

QString standardised(const QString& path)
{
    return QDir::cleanPath(path);
}

// The path without its last component; "/" for a child of the root.
QString parentPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) {
        return QString();
    }
    if (slash == 0) {
        return QStringLiteral("/");
    }
    return path.left(slash);
}

// Resolves symbolic links in every existing part of the path, a dangling link
// included (it points where a later write would land); components that do not
// exist yet are kept as written. `depth` stops a cycle of links.
QString resolvingSymlinks(const QString& path, int depth = 0)
{
    const QString clean = standardised(path);
    const QFileInfo info(clean);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty()) {
        return canonical;
    }
    if (info.isSymLink() && depth < 40) {
        return resolvingSymlinks(info.symLinkTarget(), depth + 1);
    }
    const QString parent = parentPath(clean);
    if (parent.isEmpty() || parent == clean) {
        return clean;
    }
    const QString resolvedParent = resolvingSymlinks(parent, depth);
    const QString name = FilePath::lastComponent(clean);
    return resolvedParent == QStringLiteral("/") ? u'/' + name : resolvedParent + u'/' + name;
}

bool isRefusedName(const QString& name)
{
    return name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\') ||
           name.contains(QChar(u'\0'));
}

} // namespace

namespace StoragePath {

QString containedURL(const QString& folder, const QString& fileName)
{
    if (isRefusedName(fileName)) {
        throw JournalError::storage(QStringLiteral("Invalid file name: ") + fileName);
    }
    const QString base = standardised(folder);
    const QString result = standardised(base + u'/' + fileName);
    if (parentPath(result) != base) {
        throw JournalError::storage(QStringLiteral("Path escapes its folder: ") + fileName);
    }
    return result;
}

bool isContained(const QString& path, const QString& folder)
{
    const QString resolvedFolder = resolvingSymlinks(folder);
    const QString resolvedPath = resolvingSymlinks(path);
    return parentPath(resolvedPath) == resolvedFolder && resolvedPath != resolvedFolder;
}

} // namespace StoragePath

} // namespace jg
