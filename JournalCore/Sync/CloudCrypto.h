#pragma once

#include "JournalCore/Sync/CloudCryptoError.h"

#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace jg {

// The encrypted-file format of the managed cloud ("GLE1"). A sealed file is
//
//   "GLE1" | version 1 | level | key version (u32, big-endian) | nonce (12)
//   | AES-256-GCM ciphertext (as long as the plaintext) | tag (16)
//
// The first 22 bytes are the header. Each file is sealed with its own key,
// HKDF-SHA-256 of the journal key with the fixed salt and the object key as
// info, and the header plus the UTF-8 object key are the associated data: a
// file opens only with the right journal key and under the object key it was
// sealed for, and any changed header byte makes it fail.
//
// Stateless: every function may run on any thread at once. The failures of
// the format are CloudCryptoError; file access and cipher failures are
// JournalError::storage. No error text ever carries key bytes.
namespace CloudCrypto {

inline constexpr QByteArrayView magic{"GLE1", 4};
inline constexpr quint8 formatVersion = 1;
// What the application writes: the key the managed cloud hands out.
inline constexpr quint8 levelStandard = 1;
// Reserved for keys that stay on the user's devices; read and may be written.
inline constexpr quint8 levelAdvanced = 2;
inline constexpr qsizetype headerSize = 22;
inline constexpr qsizetype nonceSize = 12;
inline constexpr qsizetype tagSize = 16;
inline constexpr qsizetype overhead = headerSize + tagSize;
inline constexpr qsizetype journalKeySize = 32;
inline constexpr qint64 maxObjectSize = 256 * 1024 * 1024;
inline constexpr qint64 maxPlaintextSize = maxObjectSize - overhead;
// Every reader and writer of the format derives file keys with this salt:
// changing it makes every stored file unreadable.
inline constexpr QByteArrayView fileKeySalt{"JournalGlimm.GLE1", 17};

// The parsed first 22 bytes of a sealed file.
struct Header {
    quint8 version = formatVersion;
    quint8 level = levelStandard;
    quint32 keyVersion = 0;
    QByteArray nonce;

    // The 22 header bytes: magic, version, level, key version big-endian,
    // then the nonce as it is.
    QByteArray bytes() const;

    bool operator==(const Header&) const = default;
};

// True when `data` is at least 4 bytes long and begins with the magic.
bool isEncrypted(QByteArrayView data);

// The header of a whole sealed file (at least 38 bytes). Fails, in this
// order, with notEncrypted, truncated, unsupportedVersion, unsupportedLevel.
Header header(QByteArrayView file);

// The 32-byte key of the file stored under `relativeKey`. Throws
// JournalError::storage only when the cipher library cannot derive it.
QByteArray fileKey(QByteArrayView journalKey, const QString& relativeKey);

// The plaintext sealed for `relativeKey`. `nonce` is for known-answer tests:
// every real caller leaves it out and gets 12 fresh random bytes. Fails with
// invalidJournalKey, unsupportedLevel, or tooLarge (with the sealed size)
// when the sealed file would exceed `maxSealedSize`.
QByteArray seal(QByteArrayView plaintext, QByteArrayView journalKey, quint32 keyVersion,
                const QString& relativeKey, quint8 level = levelStandard,
                const std::optional<QByteArray>& nonce = std::nullopt, qint64 maxSealedSize = maxObjectSize);

// The plaintext of a file sealed for `relativeKey`. Fails with
// invalidJournalKey before looking at the data, then with the header's
// failures, then with authenticationFailed for every other reason.
QByteArray open(QByteArrayView sealed, QByteArrayView journalKey, const QString& relativeKey);

// Seals the file at `sourcePath` into `destinationPath` (missing folders made,
// replaced atomically) with a fresh nonce; returns the sealed size. A source
// too large fails from its size alone, before anything is read. On any
// failure the destination is as it was.
qint64 sealFile(const QString& sourcePath, const QString& destinationPath, QByteArrayView journalKey,
                quint32 keyVersion, const QString& relativeKey, quint8 level = levelStandard,
                qint64 maxSealedSize = maxObjectSize);

// Opens the sealed file at `sourcePath` into `destinationPath` as sealFile
// writes; returns true. A source without the magic is copied unchanged when
// `allowPlaintext` is set (returns false) and fails with notEncrypted
// otherwise. A source larger than `maxSealedSize` fails with tooLarge (its
// own size) before anything is read.
bool openFile(const QString& sourcePath, const QString& destinationPath, QByteArrayView journalKey,
              const QString& relativeKey, bool allowPlaintext, qint64 maxSealedSize = maxObjectSize);

} // namespace CloudCrypto

} // namespace jg
