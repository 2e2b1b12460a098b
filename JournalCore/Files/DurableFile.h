#pragma once

#include "JournalCore/Files/FileSystemCalls.h"

#include <exception>
#include <functional>
#include <optional>
#include <QByteArray>
#include <QLatin1String>
#include <QString>

namespace jg {

// Writes that a crash or power loss at any moment leaves as either the old or
// the new complete file, never a torn one, and reads that fall back to the
// backup kept beside a file. Stateless; callable from any thread. Every
// operation takes the file calls it is made of, so tests can make them fail.
namespace DurableFile {

// The quarantine folder created beside a file that is moved aside.
inline constexpr QLatin1String corruptFolderName{".corrupt"};

// The backup of `path`: its full path with ".bak" appended.
QString backupURL(const QString& path);

// A fresh name for the new content of `path` before it is renamed over it: a
// dot, the file's name, a dot, a fresh UUID and ".tmp". Hidden, unique per
// writer, and in the target's own folder so that the rename stays atomic.
QString temporaryURL(const QString& path);

// Whether `fileName` (a last path component) has the form temporaryURL gives.
// Such a name left on disk is what a writer cut off by a crash left behind.
bool isTemporaryName(const QString& fileName);

// The name of the file a temporary of that form is written for; nothing when
// `fileName` does not have the form.
std::optional<QString> targetOfTemporaryName(const QString& fileName);

// Flushes the folder itself: a rename or a new file in it is durable only
// then. Best effort, since the data is already safe in the file and some file
// systems refuse to flush a folder.
void flushFolder(const QString& folder, const FileSystemCalls& calls = FileSystemCalls::posix());

// Durably replaces the file at `path` by `data`: the bytes go to a temporary
// file beside it, which is flushed to disk and renamed over the target, and
// the folder is flushed. With `keepBackup` set the previous file (if any)
// becomes the backup first; a write that cannot refresh its backup does not
// happen. Missing folders are created. Throws JournalError::storage; after a
// failure the target is unchanged and no temporary file is left behind.
void write(const QByteArray& data, const QString& path, bool keepBackup,
           const FileSystemCalls& calls = FileSystemCalls::posix());

// Encodes `value` with the caller's encoder and writes the bytes as above. An
// encoding error is thrown before anything is touched on disk.
template <typename T, typename Encoder>
void write(const T& value, const QString& path, Encoder&& encode, bool keepBackup,
           const FileSystemCalls& calls = FileSystemCalls::posix())
{
    const QByteArray data = encode(value);
    write(data, path, keepBackup, calls);
}

// The byte-level read behind readRecoveringBackup: returns the bytes of the
// file when `accept` takes them, else the bytes of its backup when `accept`
// takes those (after moving the rejected file into quarantine and restoring
// the file from the backup), else nothing. A missing file counts as rejected.
// Any other read error (permission, too many open files, EIO) throws
// JournalError::storage and touches nothing: a file that merely could not be
// read right now must not be replaced by an older backup.
std::optional<QByteArray> readRecoveringBackupBytes(const QString& path,
                                                    const std::function<bool(const QByteArray&)>& accept,
                                                    const FileSystemCalls& calls = FileSystemCalls::posix());

// Decodes the file at `path` with `decode` (which throws on bytes it cannot
// read) and returns the value when `validate` accepts it; otherwise recovers
// from the backup as readRecoveringBackupBytes does. Returns nothing when
// neither copy gives an accepted value; throws only on read errors other than
// a missing file.
template <typename T>
std::optional<T> readRecoveringBackup(const QString& path, const std::function<T(const QByteArray&)>& decode,
                                      const std::function<bool(const T&)>& validate = {},
                                      const FileSystemCalls& calls = FileSystemCalls::posix())
{
    std::optional<T> value;
    const auto accept = [&](const QByteArray& bytes) {
        value.reset();
        try {
            value = decode(bytes);
        } catch (const std::exception&) {
            return false;
        }
        return !validate || validate(*value);
    };
    if (!readRecoveringBackupBytes(path, accept, calls)) {
        return std::nullopt;
    }
    return value;
}

// Moves the file at `path` into the ".corrupt" folder beside it, under its
// own name plus a time stamp and a random suffix, and returns its new path.
// Returns nothing when there is no file or it cannot be moved. Never deletes.
std::optional<QString> quarantine(const QString& path,
                                  const FileSystemCalls& calls = FileSystemCalls::posix());

} // namespace DurableFile

} // namespace jg
