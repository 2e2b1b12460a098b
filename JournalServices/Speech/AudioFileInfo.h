#pragma once

#include <QString>

namespace jg {

// The SHA-256 digest and the size of a file on disk: the digest an entry's
// audio record keeps, the size the uploaders send. Nothing is cached; both may
// be called from any thread.
namespace AudioFileInfo {

// Lower-case hexadecimal SHA-256 of the file's bytes (64 characters). The
// file is streamed in 1 MiB chunks, so memory use does not grow with the
// recording. Throws JournalError::storage "Could not read <name>: <reason>".
QString sha256(const QString& fileURL);

// The file's size in bytes. Throws JournalError::storage
// "Could not read the size of <name>: <reason>".
qint64 byteSize(const QString& fileURL);

} // namespace AudioFileInfo

} // namespace jg
