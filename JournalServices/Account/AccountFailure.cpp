/*
 * Sorts the error of an account call in up to three steps: classify goes by the exception's type,
 * a JournalError then goes by its kind, and only a rejection goes on to its HTTP status. The call
 * matters in that last step alone, where one status can mean different things.
 */
#include "JournalServices/Account/AccountFailure.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalServices/Http/HTTPSession.h"

namespace jg::AccountFailures {

namespace {

AccountFailure fromStatus(qint64 status, AccountCall call)
{
    // A 400 or 422 is blamed on what the user typed, which depends on the call: wrongCode for
    // verify, invalidEmail for requestCode, and other for logout, where nothing was typed.
    if (status == 400 || status == 422) {
        switch (call) {
        case AccountCall::verify:
            return AccountFailure::wrongCode;
        case AccountCall::requestCode:
            return AccountFailure::invalidEmail;
        default:
            return AccountFailure::other;
        }
    }
    if (status == 401 || status == 403) {
        // verify runs before there is a session, so a refusal there can't mean an expired one and
        // is put down to the code.
        return call == AccountCall::verify ? AccountFailure::wrongCode : AccountFailure::sessionExpired;
    }
    if (status == 404) {
        return call == AccountCall::revokeSession ? AccountFailure::notFound : AccountFailure::other;
    }
    if (status == 429) {
        return AccountFailure::tooManyTries;
    }
    if (status >= 500) {
        return AccountFailure::server;
    }
    return AccountFailure::other;
}

AccountFailure fromJournalError(const JournalError& error, AccountCall call)
{
    switch (error.kind()) {
    case JournalError::Kind::providerRejected:
        return fromStatus(error.statusCode(), call);
    case JournalError::Kind::invalidResponse:
        return AccountFailure::server;
    case JournalError::Kind::network:
        return AccountFailure::network;
    case JournalError::Kind::cancelled:
        return AccountFailure::cancelled;
    default:
        return AccountFailure::other;
    }
}

} // namespace

AccountFailure classify(std::exception_ptr error, AccountCall call)
{
    if (!error) {
        return AccountFailure::other;
    }
    try {
        std::rethrow_exception(error);
    } catch (const JournalError& journalError) {
        return fromJournalError(journalError, call);
    } catch (const URLError&) {
        return AccountFailure::network;
    } catch (...) {
        return AccountFailure::other;
    }
}

} // namespace jg::AccountFailures
