/*
 * Pins down how an error from an account call is sorted into the AccountFailure that describes it.
 * Rejections by the service depend on the status and on which call was made, so the first test
 * goes through a grid of both. For other errors the second test expects the same result whichever
 * call it names, and it includes values that are not exceptions of this program at all.
 */
#include "JournalServices/Account/AccountFailure.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalServices/Http/HTTPSession.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace jg {
namespace {

// The position in this list is the column in the table of rejections, so a reordering or an
// addition means changing the rows, their array size and the loop bound of 5.
constexpr AccountCall calls[] = {AccountCall::requestCode, AccountCall::verify, AccountCall::account,
                                 AccountCall::logout, AccountCall::revokeSession};

// The exception takes the static type of the argument, so pass the concrete error and not a
// reference to its base.
template <class Error> std::exception_ptr thrown(Error error)
{
    return std::make_exception_ptr(std::move(error));
}

using F = AccountFailure;

TEST(AccountFailureTest, RejectionsAreSortedByStatusAndCall)
{
    // Expected failure per call, in the order of `calls`.
    const struct {
        qint64 status;
        // One status can mean different things: 400 is a bad address when requesting a code, a
        // wrong code when verifying it, and other elsewhere. A 404 has a meaning of its own only
        // in the last column, for revoking a session.
        F expected[5];
    } rows[] = {
        {400, {F::invalidEmail, F::wrongCode, F::other, F::other, F::other}},
        {422, {F::invalidEmail, F::wrongCode, F::other, F::other, F::other}},
        {401, {F::sessionExpired, F::wrongCode, F::sessionExpired, F::sessionExpired, F::sessionExpired}},
        {403, {F::sessionExpired, F::wrongCode, F::sessionExpired, F::sessionExpired, F::sessionExpired}},
        {404, {F::other, F::other, F::other, F::other, F::notFound}},
        {429, {F::tooManyTries, F::tooManyTries, F::tooManyTries, F::tooManyTries, F::tooManyTries}},
        {500, {F::server, F::server, F::server, F::server, F::server}},
        {503, {F::server, F::server, F::server, F::server, F::server}},
        {402, {F::other, F::other, F::other, F::other, F::other}},
        {418, {F::other, F::other, F::other, F::other, F::other}},
        {409, {F::other, F::other, F::other, F::other, F::other}},
    };
    for (const auto& row : rows) {
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(testing::Message() << "status " << row.status << ", call " << i);
            // The message plays no part: one that names another status changes nothing.
            for (const char* message : {"", "code expired (401)"}) {
                // With status 500 and a message that mentions 401, the result must still be
                // server.
                EXPECT_EQ(AccountFailures::classify(
                              thrown(JournalError::providerRejected(row.status, message)), calls[i]),
                          row.expected[i]);
            }
        }
    }
}

TEST(AccountFailureTest, OtherErrorsAreSortedByTheirType)
{
    // Similar names part ways here: a cancelled JournalError is cancelled, but a cancelled
    // URLError counts as network. The plan block named sessionExpired is other, not an expired
    // session. The last two rows cover a thrown int and a null pointer.
    const struct {
        const char* name;
        std::exception_ptr error;
        AccountFailure expected;
    } rows[] = {
        {"unreadable answer", thrown(JournalError::invalidResponse("no token")), F::server},
        {"network", thrown(JournalError::network("offline")), F::network},
        {"cancelled task", thrown(JournalError::cancelled()), F::cancelled},
        {"storage", thrown(JournalError::storage("disk full")), F::other},
        {"plan", thrown(JournalError::plan(PlanBlock::sessionExpired)), F::other},
        {"time-out of a load", thrown(URLError(URLError::timedOut)), F::network},
        {"cancelled load", thrown(URLError(URLError::cancelled)), F::network},
        {"unknown load failure", thrown(URLError(URLError::unknown)), F::network},
        {"coding error", thrown(JSONCodingError(JSONCodingError::Code::keyNotFound, "token", "missing")),
         F::other},
        {"standard error", thrown(std::runtime_error("boom")), F::other},
        {"not an exception class", std::make_exception_ptr(42), F::other},
        {"no error", std::exception_ptr(), F::other},
    };
    for (const auto& row : rows) {
        // Repeating each error for every call shows that the call has no influence on these.
        for (const AccountCall call : calls) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(AccountFailures::classify(row.error, call), row.expected);
        }
    }
}

} // namespace
} // namespace jg
