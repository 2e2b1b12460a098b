#pragma once

#include <exception>
#include <QByteArray>
#include <QString>

namespace jg {

// The failures of the encrypted-file format. `code()` is a stable text for
// programs and logs (three cases share "unsupported"); `errorDescription()`
// is the English sentence shown to the user. No case ever carries key bytes.
class CloudCryptoError : public std::exception {
public:
    enum class Kind {
        unsupportedVersion,
        unsupportedLevel,
        tooLarge,
        notEncrypted,
        truncated,
        authenticationFailed,
        invalidJournalKey,
    };

    static CloudCryptoError unsupportedVersion(quint8 version) { return {Kind::unsupportedVersion, version}; }
    static CloudCryptoError unsupportedLevel(quint8 level) { return {Kind::unsupportedLevel, level}; }
    static CloudCryptoError tooLarge(qint64 byteSize) { return {Kind::tooLarge, byteSize}; }
    static CloudCryptoError notEncrypted() { return {Kind::notEncrypted, 0}; }
    static CloudCryptoError truncated() { return {Kind::truncated, 0}; }
    static CloudCryptoError authenticationFailed() { return {Kind::authenticationFailed, 0}; }
    static CloudCryptoError invalidJournalKey() { return {Kind::invalidJournalKey, 0}; }

    Kind kind() const { return m_kind; }
    // The version or level found, or the size in bytes; 0 for the cases
    // without a payload.
    qint64 number() const { return m_number; }

    // "unsupported", "too_large", "not_encrypted", "auth_failed", "bad_key".
    QString code() const;
    // "Unsupported encrypted file version 2; update Journal Glimm", ….
    QString errorDescription() const;
    const char* what() const noexcept override { return m_what.constData(); }

    bool operator==(const CloudCryptoError& other) const
    {
        return m_kind == other.m_kind && m_number == other.m_number;
    }

private:
    CloudCryptoError(Kind kind, qint64 number);

    Kind m_kind;
    qint64 m_number;
    QByteArray m_what;
};

} // namespace jg
