/*
 * Turns a failed transfer's error into a cloud issue, and an issue into a log code or a sentence
 * for the user. Classifying goes from exception pointer to JournalError to issue, and an error
 * that fits nothing yields no issue. Codes are fixed strings, while sentences are looked up
 * through L10n on each call.
 */
#include "JournalGlimm/Sync/CloudIssue.h"

#include "JournalGlimm/L10n/L10n.h"

#include <ostream>

namespace jg {

namespace {

// What the encrypting layer's failure to open a downloaded file begins with.
const QString decryptFailurePrefix = QStringLiteral("Could not decrypt");

QString problemText(CloudProblem problem)
{
    // Without a default label, compilers can warn when a new CloudProblem has no sentence here;
    // the empty string after the switch covers values outside the listed cases.
    switch (problem) {
    case CloudProblem::sessionExpired:
    case CloudProblem::signedOut:
        return L10n::string(QStringLiteral("Sign in again"));
    case CloudProblem::keyChanged:
        return L10n::string(QStringLiteral(
            "Some files could not be synced because your journal key changed. Try again in a moment."));
    case CloudProblem::storageFull:
        return L10n::string(QStringLiteral("Cloud storage is full"));
    case CloudProblem::tooLarge:
        return L10n::string(
            QStringLiteral("A file is too large for cloud storage (the limit is 256 MB per file)."));
    case CloudProblem::notEncrypted:
    case CloudProblem::invalidKey:
        return L10n::string(QStringLiteral("Some files could not be synced. Try again in a moment."));
    case CloudProblem::rateLimited:
        return L10n::string(QStringLiteral("Journal Glimm Cloud is busy. Sync will try again in a moment."));
    case CloudProblem::serverError:
        return L10n::string(
            QStringLiteral("Journal Glimm Cloud is having trouble. Sync will try again later."));
    }
    return QString();
}

} // namespace

std::optional<CloudIssue> CloudIssue::classify(const JournalError& error)
{
    // Named problems are tried first, so they win even if the error's text also begins with the
    // decrypt prefix.
    if (const std::optional<CloudProblem> problem = CloudProblems::recognise(error)) {
        return CloudIssue::problem(*problem);
    }
    // Both tests must hold: a sync error reading "Could not decrypt a.json" gives decryptFailed,
    // the same text under another kind gives none. Rewording that message in the encrypting layer
    // would break this match.
    if (error.kind() == JournalError::Kind::sync && error.text().startsWith(decryptFailurePrefix)) {
        return decryptFailed();
    }
    return std::nullopt;
}

std::optional<CloudIssue> CloudIssue::classify(const std::exception_ptr& error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so null has to leave before the try.
    if (!error) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error);
    } catch (const JournalError& journalError) {
        return classify(journalError);
    } catch (...) {
        return std::nullopt;
    }
}

QString CloudIssue::code() const
{
    switch (m_kind) {
    case Kind::problem:
        // The dereference relies on problem() being the one factory that sets Kind::problem, and
        // it always passes a value.
        return CloudProblems::rawValue(*m_problem);
    case Kind::decryptFailed:
        return QStringLiteral("decrypt_failed");
    case Kind::keyUnavailable:
        return QStringLiteral("key_unavailable");
    }
    return QString();
}

QString CloudIssue::text() const
{
    switch (m_kind) {
    case Kind::problem:
        return problemText(*m_problem);
    case Kind::decryptFailed:
        return L10n::string(QStringLiteral(
            "Some files could not be decrypted. Journal Glimm is fetching your journal key again."));
    case Kind::keyUnavailable:
        return L10n::string(
            QStringLiteral("Your journal key could not be fetched. Check your connection and try again."));
    }
    return QString();
}

// GoogleTest finds this by argument-dependent lookup, so failed assertions print the code.
void PrintTo(const CloudIssue& issue, std::ostream* out)
{
    *out << issue.code().toStdString();
}

} // namespace jg
