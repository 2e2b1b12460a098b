#pragma once

#include <exception>
#include <optional>
#include <QString>

namespace jg {

// Why AI work waits for the account. The raw value is written into a waiting
// entry's last-error text and read back from it.
enum class PlanBlock { signedOut, sessionExpired };

namespace PlanBlocks {
QString rawValue(PlanBlock block);
std::optional<PlanBlock> fromRawValue(const QString& raw);
QString summary(PlanBlock block);
inline constexpr PlanBlock allCases[] = {PlanBlock::signedOut, PlanBlock::sessionExpired};
} // namespace PlanBlocks

// The named secret slots. The raw value is both the environment variable that
// may supply the secret and the keychain account it is stored under.
enum class SecretKey { elevenLabsAPIKey, deepSeekAPIKey, s3AccessKey, s3SecretKey, sessionToken, journalKey };

namespace SecretKeys {
QString rawValue(SecretKey key);
std::optional<SecretKey> fromRawValue(const QString& raw);
inline constexpr SecretKey allCases[] = {SecretKey::elevenLabsAPIKey, SecretKey::deepSeekAPIKey,
                                         SecretKey::s3AccessKey,      SecretKey::s3SecretKey,
                                         SecretKey::sessionToken,     SecretKey::journalKey};
} // namespace SecretKeys

// The one error type of the system. Its texts are part of the interface: they
// are stored as an entry's last error and recognised later by their wording,
// so each is produced exactly, trailing blank before the payload included.
class JournalError : public std::exception {
public:
    enum class Kind {
        invalidEntryID,
        entryNotFound,
        audioMissing,
        missingAPIKey,
        providerRejected,
        invalidResponse,
        network,
        storage,
        sync,
        plan,
        cancelled,
    };

    static JournalError invalidEntryID(const QString& id) { return {Kind::invalidEntryID, id}; }
    static JournalError entryNotFound(const QString& id) { return {Kind::entryNotFound, id}; }
    static JournalError audioMissing(const QString& id) { return {Kind::audioMissing, id}; }
    static JournalError missingAPIKey(SecretKey key);
    static JournalError providerRejected(qint64 statusCode, const QString& message);
    static JournalError invalidResponse(const QString& detail) { return {Kind::invalidResponse, detail}; }
    static JournalError network(const QString& detail) { return {Kind::network, detail}; }
    static JournalError storage(const QString& detail) { return {Kind::storage, detail}; }
    static JournalError sync(const QString& detail) { return {Kind::sync, detail}; }
    static JournalError plan(PlanBlock block);
    static JournalError cancelled() { return {Kind::cancelled, QString()}; }

    Kind kind() const { return m_kind; }
    // The text payload of the text cases (id or detail); empty for the others.
    const QString& text() const { return m_text; }
    std::optional<SecretKey> secretKey() const { return m_secretKey; }
    qint64 statusCode() const { return m_statusCode; }
    std::optional<PlanBlock> planBlock() const { return m_planBlock; }

    // The user-facing text; never empty except for a network/storage payload of "".
    QString errorDescription() const;
    // Network failures of any kind, and provider status 429 or above 499.
    bool isRetryable() const;

    // The text a report or a failed entry shows for any caught error: a
    // JournalError's description, any other exception's own text, and
    // "Unknown error" when either is empty or the error carries no text.
    static QString userText(const std::exception_ptr& error);
    // Whether a caught error is the cooperative stop of an operation
    // (JournalError::cancelled()) rather than a failure.
    static bool isCancellation(const std::exception_ptr& error) noexcept;

    const char* what() const noexcept override { return m_what.constData(); }

    bool operator==(const JournalError& other) const;

private:
    JournalError(Kind kind, QString text);

    Kind m_kind;
    QString m_text;
    std::optional<SecretKey> m_secretKey;
    qint64 m_statusCode = 0;
    std::optional<PlanBlock> m_planBlock;
    QByteArray m_what;
};

} // namespace jg
