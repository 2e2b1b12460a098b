/*
 * Sends requests through an HTTPSession, optionally under a deadline, and turns whatever goes
 * wrong into a JournalError. send builds on exchange and adds the check of the answer; exchange
 * itself returns an answer of any status. The deadline works by cooperation: a timer thread stops
 * the operation's token, the operation ends by failing, and that failure is rethrown as a
 * time-out. Errors are translated in exchange, so runWithDeadline still throws raw URLErrors.
 */
#include "JournalServices/Http/HTTPSend.h"

#include "JournalCore/Support/ExceptionType.h"
#include "JournalServices/Http/ResponseChecks.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace jg {

namespace {

QString describe(int code)
{
    struct Description {
        int code;
        const char* text;
    };
    static constexpr Description descriptions[] = {
        {URLError::timedOut, "The request timed out"},
        {URLError::notConnectedToInternet, "Not connected to the internet"},
        {URLError::networkConnectionLost, "The network connection was lost"},
        {URLError::cannotFindHost, "Cannot find the server"},
        {URLError::dnsLookupFailed, "Cannot find the server"},
        {URLError::cannotConnectToHost, "Cannot connect to the server"},
        {URLError::secureConnectionFailed, "Secure connection failed"},
        {URLError::serverCertificateUntrusted, "Secure connection failed"},
        {URLError::serverCertificateHasBadDate, "Secure connection failed"},
        {URLError::serverCertificateNotYetValid, "Secure connection failed"},
        {URLError::serverCertificateHasUnknownRoot, "Secure connection failed"},
    };
    for (const auto& description : descriptions) {
        if (description.code == code) {
            return QString::fromLatin1(description.text);
        }
    }
    return QStringLiteral("URL error ") + QString::number(code);
}

// The operating system's transport errors, read as the URL-loading codes.
std::optional<int> urlErrorCode(const std::error_code& error)
{
    // The errno values below have their meaning only in these two categories; the same number in
    // another one may stand for something else.
    if (error.category() != std::generic_category() && error.category() != std::system_category()) {
        return std::nullopt;
    }
    switch (error.value()) {
    case ECANCELED:
        return URLError::cancelled;
    case ETIMEDOUT:
        return URLError::timedOut;
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
        return URLError::cannotConnectToHost;
    case ENETDOWN:
        return URLError::notConnectedToInternet;
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
        return URLError::networkConnectionLost;
    default:
        return std::nullopt;
    }
}

JournalError fromURLErrorCode(int code)
{
    // Cancellation keeps a kind of its own, so callers can tell a stopped request from a network
    // failure.
    if (code == URLError::cancelled) {
        return JournalError::cancelled();
    }
    return JournalError::network(describe(code));
}

} // namespace

bool HTTP::maySendSessionToken(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // Plain http passes for a loopback host only; any scheme besides these two is refused,
    // whatever the host.
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackURL(url));
}

HTTPResult HTTP::exchange(const HTTPRequest& request, HTTPSession& session, std::optional<double> deadline,
                          std::stop_token stop)
{
    try {
        if (deadline) {
            // The session gets the token handed in by withDeadline, not the caller's `stop`: that
            // one is stopped by the deadline and by the caller alike.
            return withDeadline(
                *deadline, [&](std::stop_token token) { return session.data(request, std::move(token)); },
                stop);
        }
        return session.data(request, stop);
    } catch (...) {
        throw mapTransportError(std::current_exception());
    }
}

HTTPResult HTTP::send(const HTTPRequest& request, HTTPSession& session, std::optional<double> deadline,
                      bool proxy, std::stop_token stop)
{
    HTTPResult result = exchange(request, session, deadline, std::move(stop));
    validate(result.response, result.body, proxy);
    return result;
}

void HTTP::runWithDeadline(double seconds, const std::function<void(std::stop_token)>& operation,
                           std::stop_token stop)
{
    // Longer than any caller's deadline, and safe from overflow in the clock's arithmetic.
    constexpr double longestWait = 366.0 * 24 * 3600;
    // Zero, negative and NaN all fail the comparison and become 0, an already expired deadline.
    const double wait = seconds > 0 ? std::min(seconds, longestWait) : 0.0;

    std::stop_source operationStop;
    // If the caller's stop was requested earlier, the callback runs right here, so the operation
    // starts with a stopped token.
    std::stop_callback forwardCallerStop(stop, [&operationStop] { operationStop.request_stop(); });
    std::atomic<bool> expired = false;
    const auto expire = [&] {
        // The flag is set before the stop, so an operation that fails because of this stop finds
        // `expired` already true in the handler below.
        expired = true;
        operationStop.request_stop();
    };

    // Declared after the state its thread captures by reference, so on any exit it is joined
    // before that state is destroyed.
    std::jthread timer;
    if (wait == 0.0) {
        // The operation still runs with a zero deadline, but its token is already stopped.
        expire();
    } else {
        timer = std::jthread([&, wait](std::stop_token timerStop) {
            std::mutex mutex;
            std::condition_variable_any wakeUp;
            std::unique_lock lock(mutex);
            // The predicate is always false, so spurious wake-ups are ignored and the wait ends
            // only when the time is up or stopTimer asks for it.
            wakeUp.wait_for(lock, timerStop, std::chrono::duration<double>(wait), [] { return false; });
            if (!timerStop.stop_requested()) {
                expire();
            }
        });
    }
    const auto stopTimer = [&timer] {
        if (timer.joinable()) {
            timer.request_stop();
            timer.join();
        }
    };

    try {
        operation(operationStop.get_token());
    } catch (...) {
        // Joining first settles `expired`; read earlier, it could still change while the timer
        // thread runs.
        stopTimer();
        // Once expired, whatever the operation threw, usually a cancellation caused by the stop,
        // is replaced by the time-out.
        if (expired) {
            throw URLError(URLError::timedOut);
        }
        throw;
    }
    stopTimer();
}

JournalError HTTP::mapTransportError(std::exception_ptr error)
{
    if (!error) {
        return JournalError::network(describe(URLError::unknown));
    }
    try {
        std::rethrow_exception(error);
    } catch (const JournalError& journalError) {
        // Errors that already have their final form, such as the session's refused-header error,
        // keep their kind and text.
        return journalError;
    } catch (const URLError& urlError) {
        return fromURLErrorCode(urlError.code());
    } catch (const std::system_error& systemError) {
        // A code without a counterpart, such as EACCES, falls through to
        // ExceptionType::currentName(); the exception's own message is not passed on.
        if (const auto code = urlErrorCode(systemError.code())) {
            return fromURLErrorCode(*code);
        }
        return JournalError::network(ExceptionType::currentName());
    } catch (...) {
        return JournalError::network(ExceptionType::currentName());
    }
}

} // namespace jg
