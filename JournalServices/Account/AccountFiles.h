#pragma once

#include "JournalCore/Files/FileSystemCalls.h"

#include <optional>
#include <QByteArray>
#include <QLatin1String>
#include <QString>

namespace jg {

// The small files the account keeps in the library's hidden ".cache" folder:
// the account cache and the device id. They hold the account's e-mail address
// and this computer's identifier, so the folder and the files are user-only.
namespace AccountFiles {

inline constexpr QLatin1String folderName{".cache"};

// `<library>/.cache/<fileName>`.
QString url(const QString& library, const QString& fileName);

// The whole file, or nothing when it cannot be read for any reason: missing,
// not a regular file (a folder in its place), unreadable, or larger than
// `maxBytes`, which no file of ours ever is. Never throws.
std::optional<QByteArray> readSmallFile(const QString& path, qint64 maxBytes);

// Replaces the file durably without a backup (a temporary file in the same
// folder, flushed, renamed over the target): the folder is created user-only
// when missing and made user-only when it is not, and the file is user-only.
// Throws JournalError::storage; after a failure the old file is as it was.
void writePrivately(const QByteArray& data, const QString& path,
                    const FileSystemCalls& calls = FileSystemCalls::posix());

} // namespace AccountFiles

} // namespace jg
