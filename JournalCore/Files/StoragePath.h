#pragma once

#include <QString>

namespace jg {

// Turns names that come from data (entry ids, attachment names, remote keys,
// import items) into paths that lie directly inside a given folder, so that no
// stored or received name can reach outside the library.
namespace StoragePath {

// The path of `fileName` directly inside `folder`. The folder is standardised
// ("." and ".." removed, symbolic links kept). Throws JournalError::storage
// with "Invalid file name: " for an empty name, ".", "..", or a name holding a
// slash, a backslash or a NUL, and with "Path escapes its folder: " when the
// result would not be a direct child of the folder.
QString containedURL(const QString& folder, const QString& fileName);

// Whether `path` is a direct child of `folder` once both are standardised and
// their symbolic links resolved. The folder itself and grandchildren are not.
bool isContained(const QString& path, const QString& folder);

} // namespace StoragePath

} // namespace jg
