#pragma once

#include <QString>

namespace jg {

namespace FileDigest {

// Lower-case hexadecimal SHA-256 of the file's bytes, read in 1 MiB chunks so
// memory use does not grow with the file. Throws JournalError::storage when
// the file cannot be opened or read.
QString sha256(const QString& path);

} // namespace FileDigest

} // namespace jg
