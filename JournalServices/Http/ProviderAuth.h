#pragma once

#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/SecretStore.h"

#include <functional>
#include <memory>
#include <optional>
#include <QString>
#include <QUrl>

namespace jg {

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

} // namespace jg
