#pragma once

#include "JournalCore/Files/FileSystemCalls.h"

#include <QString>

namespace jg {

// File operations of the library store beyond the durable write of one file
// and the creation of its folders (PrivateFolder::create): removals and
// putting a whole file in place. Failures throw JournalError::storage with the
// file's name and the errno.
namespace LibraryFiles {

// Removes the file; a missing file is fine.
void removeFileIfPresent(const QString& path);

// Removes the folder with everything in it; a missing folder is fine.
void removeFolderIfPresent(const QString& folder);

// How `place` got the file there.
enum class Placement {
    renamed, // the source itself was renamed: its path is free now
    copied,  // the bytes were copied: the source is still in place
};

// Puts the file at `source` in place at `destination`, replacing what is there
// in one rename: the old file stays until the new one is complete. With `move`
// the source is renamed when it lies on the same file system; otherwise (or
// without `move`) its bytes are copied to a hidden temporary file beside the
// destination, flushed to disk, and renamed over it. A copied source is never
// removed here: the caller removes it once the new file is committed. On
// failure the destination and the source are as they were.
Placement place(const QString& source, const QString& destination, bool move,
                const FileSystemCalls& calls = FileSystemCalls::posix());

} // namespace LibraryFiles

} // namespace jg
