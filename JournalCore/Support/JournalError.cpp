/*
 * Builds the application's error values and turns them, or any stored exception, into text and
 * yes-or-no answers. Two constant tables tie enum values to raw strings and serve the lookups in
 * both directions. Descriptions are computed from the kind and its detail fields, and m_what holds
 * a UTF-8 copy of them, so whatever sets a detail field must also rebuild m_what.
 */
#include "JournalCore/Support/JournalError.h"

#include "JournalCore/Support/RawValues.h"

namespace jg {

namespace {
struct PlanBlockRow {
    PlanBlock value;
    const char* raw;
    const char* summary;
};
constexpr PlanBlockRow planBlockRows[] = {
    {PlanBlock::signedOut, "signed_out", "Sign in to turn your recordings into text"},
    {PlanBlock::sessionExpired, "session_expired", "Your session expired: sign in again"},
};

constexpr RawValueRow<SecretKey> secretKeyRows[] = {
    {SecretKey::elevenLabsAPIKey, "ELEVENLABS_API_KEY"}, {SecretKey::deepSeekAPIKey, "DEEPSEEK_API_KEY"},
    {SecretKey::s3AccessKey, "GL_S3_ACCESS_KEY"},        {SecretKey::s3SecretKey, "GL_S3_SECRET_KEY"},
    {SecretKey::sessionToken, "GL_SESSION_TOKEN"},       {SecretKey::journalKey, "GL_JOURNAL_KEY"},
};
} // namespace

QString PlanBlocks::rawValue(PlanBlock block)
{
    return rawValueIn(planBlockRows, block);
}

std::optional<PlanBlock> PlanBlocks::fromRawValue(const QString& raw)
{
    return fromRawValueIn(planBlockRows, raw);
}

QString PlanBlocks::summary(PlanBlock block)
{
    for (const auto& row : planBlockRows) {
        if (row.value == block) {
            return QString::fromUtf8(row.summary);
        }
    }
    // A block without a row ends up here, and the empty text then travels through errorDescription
    // to userText, which shows "Unknown error"; a new PlanBlock therefore needs a row in the
    // table.
    return {};
}

QString SecretKeys::rawValue(SecretKey key)
{
    return rawValueIn(secretKeyRows, key);
}

std::optional<SecretKey> SecretKeys::fromRawValue(const QString& raw)
{
    return fromRawValueIn(secretKeyRows, raw);
}

JournalError::JournalError(Kind kind, QString text) : m_kind(kind), m_text(std::move(text))
{
    // Provisional for the kinds built by the factories below, whose detail field is not set until
    // this constructor has returned.
    m_what = errorDescription().toUtf8();
}

JournalError JournalError::missingAPIKey(SecretKey key)
{
    JournalError error(Kind::missingAPIKey, QString());
    error.m_secretKey = key;
    // Without this second pass m_what would lack the key's name, since the constructor ran before
    // m_secretKey was set.
    error.m_what = error.errorDescription().toUtf8();
    return error;
}

JournalError JournalError::providerRejected(qint64 statusCode, const QString& message)
{
    JournalError error(Kind::providerRejected, message);
    error.m_statusCode = statusCode;
    error.m_what = error.errorDescription().toUtf8();
    return error;
}

JournalError JournalError::plan(PlanBlock block)
{
    JournalError error(Kind::plan, QString());
    error.m_planBlock = block;
    error.m_what = error.errorDescription().toUtf8();
    return error;
}

QString JournalError::errorDescription() const
{
    // There is no default case, so a compiler that warns about unhandled enum values can point out
    // a new Kind without text.
    switch (m_kind) {
    case Kind::invalidEntryID:
        return "Invalid entry id: " + m_text;
    case Kind::entryNotFound:
        return "Entry not found: " + m_text;
    case Kind::audioMissing:
        return "Audio file is missing for entry " + m_text;
    case Kind::missingAPIKey:
        return "Missing API key: " + (m_secretKey ? SecretKeys::rawValue(*m_secretKey) : QString());
    case Kind::providerRejected:
        return "Provider rejected the request (" + QString::number(m_statusCode) + "): " + m_text;
    case Kind::invalidResponse:
        return "Unexpected response: " + m_text;
    case Kind::network:
        return "Network problem: " + m_text;
    case Kind::storage:
        return "Storage problem: " + m_text;
    case Kind::sync:
        return "Sync problem: " + m_text;
    case Kind::plan:
        return m_planBlock ? PlanBlocks::summary(*m_planBlock) : QString();
    case Kind::cancelled:
        return QStringLiteral("Cancelled");
    }
    return {};
}

bool JournalError::isRetryable() const
{
    switch (m_kind) {
    case Kind::network:
        return true;
    case Kind::providerRejected:
        // Too many requests (429) and codes from 500 up may succeed on a later try; 400, 401 or
        // 499 count as final.
        return m_statusCode == 429 || m_statusCode > 499;
    default:
        return false;
    }
}

QString JournalError::userText(const std::exception_ptr& error)
{
    static const QString unknown = QStringLiteral("Unknown error");
    if (!error) {
        return unknown;
    }
    QString description;
    try {
        std::rethrow_exception(error);
    } catch (const JournalError& journal) {
        description = journal.errorDescription();
    } catch (const std::exception& other) {
        // The bytes of what() are read as UTF-8, the encoding m_what is also built in.
        description = QString::fromUtf8(other.what());
    } catch (...) {
    }
    // A thrown value that neither typed handler catches, such as an int, leaves the description
    // empty and so becomes "Unknown error", as does an exception whose own text is empty.
    return description.isEmpty() ? unknown : description;
}

bool JournalError::isCancellation(const std::exception_ptr& error) noexcept
{
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const JournalError& journal) {
        return journal.kind() == Kind::cancelled;
    } catch (...) {
        return false;
    }
}

bool JournalError::operator==(const JournalError& other) const
{
    // m_what is not compared, as it is derived from the fields that are.
    return m_kind == other.m_kind && m_text == other.m_text && m_secretKey == other.m_secretKey &&
           m_statusCode == other.m_statusCode && m_planBlock == other.m_planBlock;
}

} // namespace jg
