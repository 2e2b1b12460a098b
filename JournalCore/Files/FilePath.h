#pragma once

#include <QByteArray>
#include <QString>

namespace jg {

// Small operations on the text of a path, for the code that calls the
// operating system directly. Paths use "/" only.
namespace FilePath {

// The path as the operating system's calls take it (the locale's file-name
// encoding).
QByteArray nativePath(const QString& path);

// What follows the last "/"; the whole path when it has none.
QString lastComponent(const QString& path);

// The path without its last component: "/" for a child of the root, "." for
// a path without any "/".
QString parentFolder(const QString& path);

// As parentFolder, but "/" also for a path without any "/".
QString parentFolderOrRoot(const QString& path);

// The absolute path of the folder holding `path`; a relative path is first
// taken from the working folder.
QString absoluteParentFolder(const QString& path);

} // namespace FilePath

} // namespace jg
