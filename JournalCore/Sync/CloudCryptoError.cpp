/*
 * Turns a failure's kind and number into two texts: a short code for programs and a full sentence
 * for people. The sentence is built once, during construction, and kept as UTF-8 bytes so that
 * what() can return a pointer without allocating.
 */
#include "JournalCore/Sync/CloudCryptoError.h"

namespace jg {

// errorDescription() reads m_kind and m_number, so m_what must stay declared after both: members
// are initialised in declaration order.
CloudCryptoError::CloudCryptoError(Kind kind, qint64 number)
    : m_kind(kind), m_number(number), m_what(errorDescription().toUtf8())
{
}

QString CloudCryptoError::code() const
{
    switch (m_kind) {
    case Kind::unsupportedVersion:
    case Kind::unsupportedLevel:
    case Kind::truncated:
        return QStringLiteral("unsupported");
    case Kind::tooLarge:
        return QStringLiteral("too_large");
    case Kind::notEncrypted:
        return QStringLiteral("not_encrypted");
    case Kind::authenticationFailed:
        return QStringLiteral("auth_failed");
    case Kind::invalidJournalKey:
        return QStringLiteral("bad_key");
    }
    // Reached only for a value outside the enumerators, since each of them returns above.
    return {};
}

QString CloudCryptoError::errorDescription() const
{
    // QString::number writes plain decimal digits whatever the locale.
    const QString number = QString::number(m_number);
    switch (m_kind) {
    case Kind::unsupportedVersion:
        return QStringLiteral("Unsupported encrypted file version ") + number +
               QStringLiteral("; update Journal Glimm");
    case Kind::unsupportedLevel:
        return QStringLiteral("Unsupported protection level ") + number +
               QStringLiteral("; update Journal Glimm");
    // The number counts sealed bytes: sealFile reports a 268435456-byte source as 268435494, with
    // the 38 bytes of overhead.
    case Kind::tooLarge:
        return QStringLiteral("The file is too large for cloud storage (") + number +
               QStringLiteral(" bytes; the limit is 256 MB)");
    case Kind::notEncrypted:
        return QStringLiteral("The file is not encrypted (no GLE1 header)");
    case Kind::truncated:
        return QStringLiteral("The encrypted file is truncated");
    // A moved file fails too, because its object key enters both the key derivation and the
    // associated data.
    case Kind::authenticationFailed:
        return QStringLiteral(
            "The file could not be decrypted: wrong journal key, or the file was changed or moved");
    case Kind::invalidJournalKey:
        return QStringLiteral("The journal key must be 32 bytes");
    }
    return {};
}

} // namespace jg
