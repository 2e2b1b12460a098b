/*
 * Works out where an AI request goes and with which credential, sends requests, and turns failures
 * into JournalError. ProviderAuth::resolve yields the address and header from an own key or a
 * session token. HTTP::send runs exchange, which applies the optional deadline and passes failures
 * to mapTransportError, then hands the answer to validate. A rejected answer becomes an error
 * through proxyError or errorMessage, both of which bound the text they keep. ProviderAuth holds
 * the store or token reader, not the secret, and asks it again on each resolve. AIMode stands
 * apart and only chooses between the two ways.
 */
#include "JournalServices/Http/HTTPSupport.h"

#include "JournalCore/Support/ExceptionType.h"
#include "JournalCore/Support/TextUnits.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <system_error>
#include <thread>

namespace jg {

namespace {

// Counts bytes of the raw body, while errorTextCharacterLimit counts characters of the decoded
// text.
constexpr qsizetype errorBodyByteLimit = 2000;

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
    // Several codes share one text on purpose of display only; a code without an entry, such as
    // URLError::unknown, falls through to the numbered text below.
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
    // Other categories reuse the same small numbers for unrelated errors, so a value may be
    // compared with errno constants only in these two.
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
    // Cancellation stays its own kind of error, so that a caller can tell a stopped request from a
    // failed network.
    if (code == URLError::cancelled) {
        return JournalError::cancelled();
    }
    return JournalError::network(describe(code));
}

// Absent and null both give nothing and leave valid alone; a number, array or other type clears
// it. The flag is never set back to true here, so one flag can gather the outcome of several
// calls.
std::optional<QString> optionalString(const QJsonObject& object, const QString& key, bool& valid)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        valid = false;
        return std::nullopt;
    }
    return value.toString();
}

} // namespace

// MARK: ProviderSession

SessionConfiguration ProviderSession::configuration()
{
    SessionConfiguration configuration;
    configuration.waitsForConnectivity = true;
    configuration.maximumConnectionsPerHost = 6;
    configuration.resourceTimeoutSeconds = 1200;
    return configuration;
}

const std::shared_ptr<HTTPSession>& ProviderSession::shared()
{
    // Never destroyed: detached warm-up jobs may still hold it while the
    // process exits.
    static const auto* session =
        new std::shared_ptr<HTTPSession>(std::make_shared<HTTPSession>(ProviderSession::configuration()));
    return *session;
}

QString requiredSecret(const SecretStore& store, SecretKey key)
{
    // Trimming also removes a line break at the end of a stored key, which inside a header value
    // would make the transport refuse the request.
    const QString value = store.secret(key).value_or(QString()).trimmed();
    if (value.isEmpty()) {
        throw JournalError::missingAPIKey(key);
    }
    return value;
}

// MARK: ProviderAuth

ProviderAuth ProviderAuth::ownKey(std::shared_ptr<SecretStore> store)
{
    ProviderAuth auth;
    auth.m_secrets = std::move(store);
    return auth;
}

ProviderAuth ProviderAuth::proxy(TokenReader token, QUrl baseURL)
{
    ProviderAuth auth;
    auth.m_isProxy = true;
    auth.m_token = std::move(token);
    auth.m_baseURL = std::move(baseURL);
    return auth;
}

const QUrl& ProviderAuth::defaultProxyBaseURL()
{
    static const QUrl url(QStringLiteral("https://api.journalglimm.app/api/v1/ai"));
    return url;
}

QUrl ProviderAuth::proxyURL(const QUrl& base, const QString& path)
{
    QString text = base.toString(QUrl::FullyEncoded);
    while (text.endsWith(QLatin1Char('/'))) {
        text.chop(1);
    }
    // A base path ending in "/ai//" and the path "x/y" join as "/ai/x/y". Strict mode makes a
    // malformed result invalid instead of repairing it, which leads to the fallback below.
    const QUrl joined(text + QLatin1Char('/') + path, QUrl::StrictMode);
    if (joined.isValid() && !joined.scheme().isEmpty()) {
        return joined;
    }
    // The fallback changes only the path component of the base. An empty base also lands here,
    // because the joined text has no scheme; the result has none either, and resolve turns it down
    // through maySendSessionToken.
    QUrl appended = base;
    QString basePath = appended.path();
    if (!basePath.endsWith(QLatin1Char('/'))) {
        basePath += QLatin1Char('/');
    }
    appended.setPath(basePath + path);
    return appended;
}

ResolvedAuth ProviderAuth::resolve(const AuthTarget& target) const
{
    if (!m_isProxy) {
        if (!m_secrets) {
            throw JournalError::missingAPIKey(target.keySlot);
        }
        const QString key = requiredSecret(*m_secrets, target.keySlot);
        return {target.vendorEndpoint, target.vendorHeaderName, target.vendorValuePrefix + key, false};
    }
    // An empty std::function would throw when called, so a missing reader counts as a missing
    // token. An absent and a blank token both end as signed out, before the address is looked at.
    const QString token = (m_token ? m_token() : std::nullopt).value_or(QString()).trimmed();
    if (token.isEmpty()) {
        throw JournalError::plan(PlanBlock::signedOut);
    }
    const QUrl url = proxyURL(m_baseURL, target.proxyPath);
    // The session token opens the user's account: it never goes over plain
    // http, except to a fake on this machine.
    if (!HTTP::maySendSessionToken(url)) {
        throw JournalError::invalidResponse(QStringLiteral("The AI proxy address must use https"));
    }
    return {url, QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token, true};
}

// MARK: HTTP

bool HTTP::maySendSessionToken(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackURL(url));
}

// The operation runs on the calling thread in both cases. The catch covers the deadline's URLError
// as well as the session's own failures, so callers have JournalError as the one type to handle.
HTTPResult HTTP::exchange(const HTTPRequest& request, HTTPSession& session, std::optional<double> deadline,
                          std::stop_token stop)
{
    try {
        if (deadline) {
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
    // Transport failures leave from exchange, so validate sees only answers that did arrive. Its
    // returned reference is ignored because result already owns the response.
    HTTPResult result = exchange(request, session, deadline, std::move(stop));
    validate(result.response, result.body, proxy);
    return result;
}

void HTTP::runWithDeadline(double seconds, const std::function<void(std::stop_token)>& operation,
                           std::stop_token stop)
{
    // Longer than any caller's deadline, and safe from overflow in the clock's arithmetic.
    constexpr double longestWait = 366.0 * 24 * 3600;
    // The comparison is false for NaN as well as for negative numbers, so both become 0. An
    // infinite value is cut to longestWait, 31,622,400 seconds.
    const double wait = seconds > 0 ? std::min(seconds, longestWait) : 0.0;

    std::stop_source operationStop;
    // When stop was already requested, the callback runs at once in this constructor and the
    // operation starts with a stopped token.
    std::stop_callback forwardCallerStop(stop, [&operationStop] { operationStop.request_stop(); });
    // Written by the timer thread and read by the calling thread. It is what tells an expired
    // deadline from a stop by the caller, since both reach the operation through the same token.
    std::atomic<bool> expired = false;
    const auto expire = [&] {
        expired = true;
        operationStop.request_stop();
    };

    std::jthread timer;
    // A zero deadline needs no thread, but the operation is still called, with its token already
    // stopped, so it must look at the token to end early.
    if (wait == 0.0) {
        expire();
    } else {
        timer = std::jthread([&, wait](std::stop_token timerStop) {
            std::mutex mutex;
            std::condition_variable_any wakeUp;
            std::unique_lock lock(mutex);
            // The predicate is never true, so a spurious wake-up goes back to waiting; only the
            // time running out or a stop of the timer ends this. The check below tells the two
            // apart.
            wakeUp.wait_for(lock, timerStop, std::chrono::duration<double>(wait), [] { return false; });
            if (!timerStop.stop_requested()) {
                expire();
            }
        });
    }
    // Stopping wakes the timer early, and joining guarantees that it no longer touches the local
    // variables it holds by reference.
    const auto stopTimer = [&timer] {
        if (timer.joinable()) {
            timer.request_stop();
            timer.join();
        }
    };

    try {
        operation(operationStop.get_token());
    } catch (...) {
        // The join must come before expired is read: afterwards the flag can no longer change.
        // Once it is set, whatever the operation threw while winding down is replaced by the
        // time-out.
        stopTimer();
        if (expired) {
            throw URLError(URLError::timedOut);
        }
        throw;
    }
    // The flag is not consulted here, so an operation that returns normally keeps its result even
    // if the timer fired near its end.
    stopTimer();
}

const HTTPResponse& HTTP::validate(const HTTPResponse& response, const QByteArray& body, bool proxy)
{
    if (!response.isHTTP()) {
        throw JournalError::invalidResponse(QStringLiteral("Not an HTTP response"));
    }
    // Both ends are included. An answer outside the range is a rejection even when it is no error
    // in HTTP terms, such as a 304.
    if (response.statusCode >= 200 && response.statusCode <= 299) {
        return response;
    }
    if (proxy) {
        throw proxyError(response.statusCode, body);
    }
    throw JournalError::providerRejected(response.statusCode, errorMessage(body));
}

JournalError HTTP::proxyError(int status, const QByteArray& body)
{
    const std::optional<ErrorEnvelope> envelope = errorEnvelope(body);
    // Tested before the code, so the envelope of a 401 has no influence on the result.
    if (status == 401) {
        return JournalError::plan(PlanBlock::sessionExpired);
    }
    const QString code = envelope && envelope->code ? envelope->code->trimmed().toLower() : QString();
    // A non-empty code implies that the envelope exists, which makes reading its message below
    // valid. Code " Quota_Full " with message "Try later" gives "quota_full: Try later".
    if (!code.isEmpty()) {
        QString text = code;
        const QString message = envelope->message.value_or(QString()).trimmed();
        if (!message.isEmpty()) {
            text += QStringLiteral(": ") + message;
        }
        // The limit applies to the joined text; with the code in front, a long message is what
        // gets cut.
        return JournalError::providerRejected(
            status, TextUnits::firstCharacters(text, errorTextCharacterLimit).toString());
    }
    return JournalError::providerRejected(status, errorMessage(body));
}

std::optional<HTTP::ErrorEnvelope> HTTP::errorEnvelope(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonValue error = document.object().value(QStringLiteral("error"));
    if (!error.isObject()) {
        return std::nullopt;
    }
    bool valid = true;
    ErrorEnvelope envelope;
    envelope.code = optionalString(error.toObject(), QStringLiteral("code"), valid);
    envelope.message = optionalString(error.toObject(), QStringLiteral("message"), valid);
    // One member of the wrong type discards the whole envelope, so proxyError falls back to the
    // body text. An empty "error" object is still an envelope, with both members absent.
    if (!valid) {
        return std::nullopt;
    }
    return envelope;
}

QByteArray HTTP::leadingBytes(const QString& path, qint64 count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.read(count);
}

// The byte cut comes before decoding, so a huge body is never converted whole: of 3,000 ASCII
// letters, 2,000 are decoded and 500 kept. A body of blanks alone counts as empty.
QString HTTP::errorMessage(const QByteArray& body)
{
    // Invalid UTF-8, such as a character cut at the byte limit, becomes U+FFFD.
    const QString text = QString::fromUtf8(body.left(errorBodyByteLimit)).trimmed();
    if (text.isEmpty()) {
        return QStringLiteral("No response body");
    }
    return TextUnits::firstCharacters(text, errorTextCharacterLimit).toString();
}

JournalError HTTP::mapTransportError(std::exception_ptr error)
{
    if (!error) {
        return JournalError::network(describe(URLError::unknown));
    }
    // Rethrowing is how the type behind an exception_ptr is found. A JournalError passes through
    // as it is, so an error that was already mapped is not wrapped again.
    try {
        std::rethrow_exception(error);
    } catch (const JournalError& journalError) {
        return journalError;
    } catch (const URLError& urlError) {
        return fromURLErrorCode(urlError.code());
    } catch (const std::system_error& systemError) {
        // Only errors with a counterpart among the URL codes get their text; the others are named
        // by ExceptionType, and what() is not used.
        if (const auto code = urlErrorCode(systemError.code())) {
            return fromURLErrorCode(*code);
        }
        return JournalError::network(ExceptionType::currentName());
    } catch (...) {
        return JournalError::network(ExceptionType::currentName());
    }
}

// MARK: AIMode

AIMode AIMode::decide(bool useOwnKeys, bool hasOwnKeys, std::optional<bool> managedActive)
{
    // Choosing own keys without having one is no dead end: the decision goes on to the managed
    // way. A managedActive of false ends like an absent one, in signedOut.
    if (useOwnKeys && hasOwnKeys) {
        return ownKeys();
    }
    if (managedActive.value_or(false)) {
        return managed();
    }
    return none(PlanBlock::signedOut);
}

QString AIMode::label() const
{
    // Without a default case, compilers can warn when a new Kind is not handled. Only none leaves
    // the switch, to be joined with its block.
    switch (m_kind) {
    case Kind::ownKeys:
        return QStringLiteral("own-keys");
    case Kind::managed:
        return QStringLiteral("managed");
    case Kind::none:
        break;
    }
    return QStringLiteral("none(") + PlanBlocks::rawValue(m_block.value_or(PlanBlock::signedOut)) +
           QLatin1Char(')');
}

} // namespace jg
