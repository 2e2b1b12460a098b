#pragma once

#include <optional>
#include <QLatin1String>
#include <QString>
#include <QStringView>

namespace jg {

// A per-user folder for scratch copies that hold user data (upload bodies,
// photo and recording copies). It is never the shared temporary folder: other
// users can list and sometimes read that one. The folder is
// $XDG_CACHE_HOME/JournalGlimm/scratch (~/.cache/JournalGlimm/scratch when the
// variable is unset), owned by the user and kept at mode 0700.
namespace PrivateScratch {

// The scratch folder's absolute path. Creates it (and its parents) user-only
// when missing and tightens it to 0700 when it exists with looser permissions.
// Throws JournalError::storage when it cannot be made private (for example
// when the path is a symbolic link or belongs to someone else).
QString folder();

// Creates a new empty file, readable and writable by the user only (0600),
// inside folder(), named prefix + this process's owner id + "_" + a fresh
// UUID + suffix. The file is created exclusively, so it never reuses or
// follows an existing name. Returns its absolute path; the caller owns and
// removes it. Throws JournalError::storage.
//
// The owner id marks the file as this process's: the process holds the lock
// of ownerLockURL(folder(), id) for as long as it runs, so that a sweep can
// tell the file of a live process (this application on another library, say)
// from one a killed process left.
QString createFile(const QString& prefix, const QString& suffix);

// The hidden folder inside the scratch folder that holds the owners' lock
// files, one per process that made files there.
inline constexpr QLatin1String ownersFolderName{".owners"};

// The lock file of `owner` in the scratch folder `folder`.
QString ownerLockURL(const QString& folder, const QString& owner);

// The owner id a createFile name carries, given the name's text after its
// prefix; nothing for a name without one (made by an earlier version).
std::optional<QString> ownerOf(QStringView afterPrefix);

// Points the scratch folder at another path (tests); an empty path restores
// the default. The folder is created and tightened on the next use.
void setFolderOverride(const QString& path);

} // namespace PrivateScratch

} // namespace jg
