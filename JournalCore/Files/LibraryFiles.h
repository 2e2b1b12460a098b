#pragma once

#include "JournalCore/Files/FileSystemCalls.h"

#include <QByteArrayView>
#include <QString>
#include <sys/stat.h>
#include <variant>

namespace jg {

// File operations of the library store beyond the durable write of one file
// and the creation of its folders (PrivateFolder::create): removals and
// putting a whole file in place. Failures throw JournalError::storage with the
// file's name and the errno.
namespace LibraryFiles {

// Whether anything (a file, a folder, a link) has this name; a link counts
// even when what it points to is missing.
bool pathExists(const QString& path);

// Removes the file; a missing file is fine.
void removeFileIfPresent(const QString& path);

// Removes the folder with everything in it; a missing folder is fine, and a
// file or a symbolic link in its place is removed itself. Works below the
// folder by descriptor, one name at a time, so any depth and any path length
// is removed; a symbolic link inside is unlinked and never followed, and
// nothing mounted inside is entered. When something cannot be removed the
// rest still goes, and the first failure is thrown.
void removeFolderIfPresent(const QString& folder, const FileSystemCalls& calls = FileSystemCalls::posix());

// How `place` got the file there.
enum class Placement {
    renamed, // the source itself was renamed: its path is free now
    copied,  // the bytes were copied: the source is still in place
};

// Why `tryPlace` failed: the step that failed and its errno.
struct PlaceFailure {
    enum class Step {
        copy,   // reading, writing or flushing the bytes
        rename, // renaming the file onto the destination
    };
    Step step = Step::copy;
    int error = 0;
};

// Copies every byte of the regular file `from` into the new file `to` (made
// private to the user), flushed to disk. Returns 0 or the errno of the
// failure; `to` is removed on failure. `written`, when given, receives the
// status of `to` as its last byte left it.
int copyFlushed(const QString& from, const QString& to,
                const FileSystemCalls& calls = FileSystemCalls::posix(), struct stat* written = nullptr);

// Writes `bytes` into the new file `to` (made private to the user), flushed
// to disk, with the results and `written` of copyFlushed().
int writeFlushed(QByteArrayView bytes, const QString& to, const FileSystemCalls& calls,
                 struct stat* written = nullptr);

// Puts the file at `source` in place at `destination`, replacing what is there
// in one rename: the old file stays until the new one is complete. With `move`
// the source is flushed to disk and renamed when it lies on the same file
// system; otherwise (or without `move`) its bytes are copied to the hidden
// file `temporary` beside the destination (a fresh DurableFile::temporaryURL
// when empty), flushed to disk, and renamed over it. The folder is flushed
// after the rename. A copied source is never removed here: the caller removes
// it once the new file is committed. Only a regular file is copied; opening
// the source never blocks. On failure the destination and the source are as
// they were, the temporary file is gone, and the failure is returned.
std::variant<Placement, PlaceFailure> tryPlace(const QString& source, const QString& destination, bool move,
                                               const QString& temporary,
                                               const FileSystemCalls& calls = FileSystemCalls::posix());

// As tryPlace, but throws JournalError::storage "Could not copy <source> to
// <destination> (errno N)" or "Could not move ...", naming the files.
Placement place(const QString& source, const QString& destination, bool move,
                const FileSystemCalls& calls = FileSystemCalls::posix(),
                const QString& temporary = QString());

// Gives the file at `source` a second name at `destination` (a hard link),
// or, where the file system has no link between the two, puts a copy there
// as `place` does. The source stays either way: the caller removes it once
// what names the new file is committed, so a crash in between still finds the
// file under its old name. On failure the destination is as it was.
void linkOrCopy(const QString& source, const QString& destination,
                const FileSystemCalls& calls = FileSystemCalls::posix());

} // namespace LibraryFiles

} // namespace jg
