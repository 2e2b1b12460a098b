#pragma once

#include "JournalCore/Support/JournalError.h"
#include "JournalServices/Http/HTTPSession.h"

#include <exception>
#include <functional>
#include <optional>
#include <QUrl>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace jg {

// Send, deadline and the mapping of transport failures onto JournalError;
// the answer's checks are in ResponseChecks.
namespace HTTP {

// Whether a bearer session token may be sent to this address: https, or plain
// http to this machine (loopback fakes).
bool maySendSessionToken(const QUrl& url);

// Sends under an optional deadline (absent: only the request's and session's own
// time-outs apply) and returns the answer of any status. Transport failures,
// the deadline and cancellation are thrown as mapTransportError makes them.
HTTPResult exchange(const HTTPRequest& request, HTTPSession& session, std::optional<double> deadline,
                    std::stop_token stop = {});

// Sends under an optional deadline (absent: only the request's and session's own
// time-outs apply) and validates the answer. Transport failures, the deadline
// and cancellation are mapped by mapTransportError; rejections come from
// validate. Returns the body and the response of a 2xx answer.
HTTPResult send(const HTTPRequest& request, HTTPSession& session, std::optional<double> deadline, bool proxy,
                std::stop_token stop = {});

// Runs operation(stopToken) on the calling thread. When `seconds` (negative
// counts as zero) pass first, the operation's token is stopped, the call
// waits for the operation to finish, and URLError(timedOut) is thrown. A stop
// request on `stop` reaches the operation too. An operation's own failure
// before the deadline is rethrown unchanged.
void runWithDeadline(double seconds, const std::function<void(std::stop_token)>& operation,
                     std::stop_token stop = {});

template <typename Operation>
auto withDeadline(double seconds, Operation&& operation, std::stop_token stop = {})
    -> std::invoke_result_t<Operation&, std::stop_token>
{
    using Result = std::invoke_result_t<Operation&, std::stop_token>;
    if constexpr (std::is_void_v<Result>) {
        runWithDeadline(seconds, operation, std::move(stop));
    } else {
        std::optional<Result> result;
        runWithDeadline(
            seconds, [&](std::stop_token token) { result.emplace(operation(std::move(token))); },
            std::move(stop));
        return std::move(*result);
    }
}

// Always a JournalError: a JournalError unchanged, cancellation as cancelled,
// every transport failure as network(short English text).
JournalError mapTransportError(std::exception_ptr error);

} // namespace HTTP

} // namespace jg
