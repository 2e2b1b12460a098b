#pragma once

#include <QByteArray>
#include <QString>

namespace jg {

namespace FileDigest {

// Lower-case hexadecimal SHA-256 of the file's bytes, read in 1 MiB chunks so
// memory use does not grow with the file. Throws JournalError::storage when
// the file cannot be opened or read.
QString sha256(const QString& path);

// Both digests an upload is sent with, from one reading of the file.
struct Digests {
    // Lower-case hexadecimal, as sha256() gives it.
    QString sha256;
    // The 16 raw bytes.
    QByteArray md5;
};
// Reads as sha256() does, with its failures.
Digests sha256AndMD5(const QString& path);

} // namespace FileDigest

} // namespace jg
