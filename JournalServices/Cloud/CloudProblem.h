#pragma once

#include "JournalCore/Support/JournalError.h"

#include <exception>
#include <optional>
#include <QString>

namespace jg {

// The named problems of the managed cloud. The order is fixed: recognition
// from an error's text takes the first case whose message begins it.
enum class CloudProblem {
    sessionExpired,
    signedOut,
    keyChanged,
    storageFull,
    tooLarge,
    notEncrypted,
    invalidKey,
    rateLimited,
    serverError
};

namespace CloudProblems {
inline constexpr CloudProblem allCases[] = {
    CloudProblem::sessionExpired, CloudProblem::signedOut,   CloudProblem::keyChanged,
    CloudProblem::storageFull,    CloudProblem::tooLarge,    CloudProblem::notEncrypted,
    CloudProblem::invalidKey,     CloudProblem::rateLimited, CloudProblem::serverError};

// The service's code: "session_expired", ..., "storage_error" for serverError.
QString rawValue(CloudProblem problem);
std::optional<CloudProblem> fromRawValue(const QString& raw);

// The sentence that travels as the sync error's text; absent for the problems
// that stand for sign-in errors or for "try again later".
std::optional<QString> message(CloudProblem problem);
// JournalError::sync carrying the message; absent where there is none.
std::optional<JournalError> error(CloudProblem problem);

// The problem an error stands for, whoever raised it: the client before any
// request, or the service's answer translated by the client.
std::optional<CloudProblem> recognise(const JournalError& error);
std::optional<CloudProblem> recognise(const std::exception_ptr& error);
} // namespace CloudProblems

} // namespace jg
