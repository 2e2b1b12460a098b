#pragma once

#include <QByteArray>
#include <QString>

namespace jg {

// Ed25519 signatures of update packages.
namespace PackageSignature {

// Whether `signature` (64 bytes) is the Ed25519 signature of the whole file
// at `path` under `publicKey` (32 raw bytes). A file that cannot be read, a
// key or signature of the wrong size: false. The file is mapped, not read
// into memory, since the signature covers all of it at once.
bool verifyFile(const QString& path, const QByteArray& signature, const QByteArray& publicKey);
// The same for bytes in memory (an empty message included).
bool verify(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey);

} // namespace PackageSignature

} // namespace jg
