#pragma once

#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/SecretStore.h"
#include "JournalServices/Http/HTTPSession.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace jg {

// The one client session every service client shares.
namespace ProviderSession {
// A fresh configuration on each call: waits for connectivity, at most six
// connections per host, a 1,200-second resource time-out. Requests set their
// own idle time-out.
SessionConfiguration configuration();
// Built on first use (thread-safe) and kept for the life of the process.
const std::shared_ptr<HTTPSession>& shared();
} // namespace ProviderSession

// The stored secret, trimmed; throws JournalError::missingAPIKey when it is
// absent or blank.
QString requiredSecret(const SecretStore& store, SecretKey key);

// The concrete address and authorisation header of one AI request.
struct ResolvedAuth {
    QUrl url;
    QString headerName;
    QString headerValue;
    bool isProxy = false;

    bool operator==(const ResolvedAuth&) const = default;
};

// What an AI client tells about its vendor when resolving its authorisation.
struct AuthTarget {
    SecretKey keySlot;
    QUrl vendorEndpoint;
    QString vendorHeaderName;  // "xi-api-key", "Authorization"
    QString vendorValuePrefix; // "" or "Bearer "
    QString proxyPath;         // the route under the proxy base, "deepseek/chat/completions"
};

// How an AI request is authorised: straight to the vendor with the user's own
// key, or through the product service's AI proxy with the session token.
class ProviderAuth {
public:
    // Callable from any thread; the current session token or nothing.
    using TokenReader = std::function<std::optional<QString>()>;

    // The key is read from the store each time a request is made, never cached.
    static ProviderAuth ownKey(std::shared_ptr<SecretStore> store);
    static ProviderAuth proxy(TokenReader token, QUrl baseURL);

    bool isProxy() const { return m_isProxy; }
    // The own-key store; null for the proxy.
    const std::shared_ptr<SecretStore>& secrets() const { return m_secrets; }
    // The proxy's token reader and base; empty for an own key.
    const TokenReader& token() const { return m_token; }
    const QUrl& baseURL() const { return m_baseURL; }

    // The product service's AI proxy: its https host, path "/api/v1/ai".
    static const QUrl& defaultProxyBaseURL();
    // The base without its trailing slashes, then "/" and the path.
    static QUrl proxyURL(const QUrl& base, const QString& path);

    // Own key: the vendor endpoint with the vendor's header (throws
    // missingAPIKey). Proxy: the route under the base with "Bearer <token>"
    // (throws plan(signedOut) when there is no token). The session token only
    // ever travels over https, or to a fake on this machine; any other base
    // throws invalidResponse("The AI proxy address must use https").
    ResolvedAuth resolve(const AuthTarget& target) const;

private:
    ProviderAuth() = default;

    bool m_isProxy = false;
    std::shared_ptr<SecretStore> m_secrets;
    TokenReader m_token;
    QUrl m_baseURL;
};

// Send, deadline, validation and the mapping of failures onto JournalError.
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

// 2xx passes. Otherwise the proxy's rejections go through proxyError and a
// vendor's become providerRejected with the body's message. A peer that did
// not answer in HTTP gives invalidResponse("Not an HTTP response").
const HTTPResponse& validate(const HTTPResponse& response, const QByteArray& body, bool proxy);

// The proxy's rejection: 401 is always an expired session; otherwise the
// envelope's lower-cased code (and ": " message) or the body text.
JournalError proxyError(int status, const QByteArray& body);

// The error envelope of the product service's answers:
// {"error": {"code": "...", "message": "..."}}, both members optional.
struct ErrorEnvelope {
    std::optional<QString> code;
    std::optional<QString> message;
};

// The envelope of a body; nothing when the body is not JSON, has no "error"
// object, or a member is neither a string nor null.
std::optional<ErrorEnvelope> errorEnvelope(const QByteArray& body);

// The most characters of a service's error text that are kept.
inline constexpr qsizetype errorTextCharacterLimit = 500;

// At most 500 characters of the trimmed first 2,000 bytes, or "No response body".
QString errorMessage(const QByteArray& body);

// The start of an error answer's body that a download kept in a file;
// empty when the file cannot be read.
QByteArray leadingBytes(const QString& path, qint64 count);

// Always a JournalError: a JournalError unchanged, cancellation as cancelled,
// every transport failure as network(short English text).
JournalError mapTransportError(std::exception_ptr error);

} // namespace HTTP

// Which way AI work goes.
class AIMode {
public:
    enum class Kind { none, managed, ownKeys };

    static AIMode none(PlanBlock block) { return AIMode(Kind::none, block); }
    static AIMode managed() { return AIMode(Kind::managed, std::nullopt); }
    static AIMode ownKeys() { return AIMode(Kind::ownKeys, std::nullopt); }

    // Own keys win when chosen and present; else the proxy when the account is
    // served by it (managedActive absent: signed out); else nothing yet.
    static AIMode decide(bool useOwnKeys, bool hasOwnKeys, std::optional<bool> managedActive);

    Kind kind() const { return m_kind; }
    // The hold of `none`; absent for the other modes.
    std::optional<PlanBlock> block() const { return m_block; }
    // "own-keys", "managed" or "none(signed_out)".
    QString label() const;

    bool operator==(const AIMode&) const = default;

private:
    AIMode(Kind kind, std::optional<PlanBlock> block) : m_kind(kind), m_block(block) {}

    Kind m_kind;
    std::optional<PlanBlock> m_block;
};

} // namespace jg
