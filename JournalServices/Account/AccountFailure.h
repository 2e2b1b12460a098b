#pragma once

#include <exception>

namespace jg {

// The operations of the account service, to tell which one failed.
enum class AccountCall { requestCode, verify, account, logout, revokeSession };

// The kinds of failure the application words and acts on (an expired session
// ends it, a wrong code asks again).
enum class AccountFailure {
    sessionExpired,
    tooManyTries,
    wrongCode,
    invalidEmail,
    notFound,
    server,
    network,
    cancelled,
    other
};

namespace AccountFailures {

// Sorts any error of an account call: a rejection by its HTTP status and the
// call, an unreadable answer as the server's fault, a transport failure
// (JournalError::network or a URLError of any code) as the network's, a
// cancelled task as cancelled, anything else as other. The rejection's
// message plays no part. Never throws; a null error is other.
AccountFailure classify(std::exception_ptr error, AccountCall call);

} // namespace AccountFailures

} // namespace jg
