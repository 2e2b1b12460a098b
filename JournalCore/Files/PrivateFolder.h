#pragma once

#include "JournalCore/Files/FileSystemCalls.h"

#include <optional>
#include <QString>
#include <sys/types.h>

namespace jg {

// Folders that hold only this user's data: the library, preferences, logs,
// scratch copies. New ones are created user-only, so that no other account on
// the machine can list or read what is in them.
namespace PrivateFolder {

// Read, write and search for the owner alone.
inline constexpr mode_t mode = 0700;

// Why a folder could not be created: the folder that failed (the one asked
// for or one of its missing parents) and the errno of the failure. EEXIST
// means something other than a folder stands at that path.
struct Failure {
    QString folder;
    int error = 0;
};

// Creates the folder and every missing parent with `mode`. Folders that
// already exist, the folder itself included, are left as they are. After each
// folder it makes, the parent is flushed to disk (best effort): a new folder's
// name is durable only then, and a file written into it later would vanish
// with it after a power cut. Returns the failure, or nothing when the folder
// is there afterwards.
std::optional<Failure> tryCreate(const QString& folder,
                                 const FileSystemCalls& calls = FileSystemCalls::posix());

// As tryCreate, but throws JournalError::storage "Could not create folder
// <folder> (errno N)", naming the folder that failed.
void create(const QString& folder, const FileSystemCalls& calls = FileSystemCalls::posix());

// Sets an existing folder whose permissions differ from `mode` to `mode`.
// Best effort: returns whether the path is a folder with `mode` afterwards.
bool tighten(const QString& folder);

} // namespace PrivateFolder

} // namespace jg
