/*
 * Translates between the named cloud problems, the service's codes and JournalError. The message
 * texts serve as identifiers: error puts one into a sync error, and recognise finds the problem
 * again by comparing the beginning of the error's text. Problems without a message are recognised
 * from the error's kind, status code or plan block instead. Changing a message therefore changes
 * what recognise matches.
 */
#include "JournalServices/Cloud/CloudProblem.h"

namespace jg {

QString CloudProblems::rawValue(CloudProblem problem)
{
    // There is no default case, so a compiler can warn when a new problem has no code here.
    switch (problem) {
    case CloudProblem::sessionExpired:
        return QStringLiteral("session_expired");
    case CloudProblem::signedOut:
        return QStringLiteral("signed_out");
    case CloudProblem::keyChanged:
        return QStringLiteral("key_changed");
    case CloudProblem::storageFull:
        return QStringLiteral("storage_full");
    case CloudProblem::tooLarge:
        return QStringLiteral("too_large");
    case CloudProblem::notEncrypted:
        return QStringLiteral("not_encrypted");
    case CloudProblem::invalidKey:
        return QStringLiteral("invalid_key");
    case CloudProblem::rateLimited:
        return QStringLiteral("rate_limited");
    case CloudProblem::serverError:
        // The code the service sends with its 500 answers.
        return QStringLiteral("storage_error");
    }
    return QString();
}

std::optional<CloudProblem> CloudProblems::fromRawValue(const QString& raw)
{
    // Searching through rawValue keeps the codes in one place. The comparison is exact, so
    // "Key_Changed" finds nothing.
    for (const CloudProblem problem : allCases) {
        if (rawValue(problem) == raw) {
            return problem;
        }
    }
    return std::nullopt;
}

std::optional<QString> CloudProblems::message(CloudProblem problem)
{
    switch (problem) {
    case CloudProblem::keyChanged:
        return QStringLiteral("The journal key of Journal Glimm Cloud has changed");
    case CloudProblem::storageFull:
        return QStringLiteral("Cloud storage is full");
    case CloudProblem::tooLarge:
        return QStringLiteral("The file is too large for cloud storage (the limit is 256 MB per file)");
    case CloudProblem::notEncrypted:
        return QStringLiteral("Journal Glimm Cloud only stores encrypted files");
    case CloudProblem::invalidKey:
        return QStringLiteral("Invalid cloud object key");
    case CloudProblem::sessionExpired:
    case CloudProblem::signedOut:
    case CloudProblem::rateLimited:
    case CloudProblem::serverError:
        break;
    }
    return std::nullopt;
}

std::optional<JournalError> CloudProblems::error(CloudProblem problem)
{
    if (const std::optional<QString> text = message(problem)) {
        return JournalError::sync(*text);
    }
    return std::nullopt;
}

std::optional<CloudProblem> CloudProblems::recognise(const JournalError& error)
{
    switch (error.kind()) {
    case JournalError::Kind::providerRejected:
        // 429 becomes rateLimited and 503 becomes serverError, while a 403 stands for no named
        // problem.
        if (error.statusCode() == 429) {
            return CloudProblem::rateLimited;
        }
        if (error.statusCode() >= 500) {
            return CloudProblem::serverError;
        }
        return std::nullopt;
    case JournalError::Kind::plan:
        if (error.planBlock() == PlanBlock::signedOut) {
            return CloudProblem::signedOut;
        }
        if (error.planBlock() == PlanBlock::sessionExpired) {
            return CloudProblem::sessionExpired;
        }
        return std::nullopt;
    case JournalError::Kind::sync:
        for (const CloudProblem problem : allCases) {
            const std::optional<QString> text = message(problem);
            // A prefix match lets the raiser append details: "Invalid cloud object key: a//b" is
            // still recognised as invalidKey.
            if (text && error.text().startsWith(*text)) {
                return problem;
            }
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<CloudProblem> CloudProblems::recognise(const std::exception_ptr& error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so it has to be turned away first.
    if (!error) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error);
    } catch (const JournalError& journalError) {
        return recognise(journalError);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace jg
