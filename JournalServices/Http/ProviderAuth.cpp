/*
 * Turns one of two ways of authorising into the address and header of a single request. The
 * factories fill either the key store or the token reader and base, and resolve branches on the
 * proxy flag to use only that set. Credentials are read inside resolve, so a changed key or token
 * counts from the next call, and a blank one ends in an exception before any address is returned.
 */
#include "JournalServices/Http/ProviderAuth.h"

#include "JournalServices/Http/HTTPSend.h"

namespace jg {

QString requiredSecret(const SecretStore& store, SecretKey key)
{
    const QString value = store.secret(key).value_or(QString()).trimmed();
    if (value.isEmpty()) {
        throw JournalError::missingAPIKey(key);
    }
    return value;
}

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
    const QUrl joined(text + QLatin1Char('/') + path, QUrl::StrictMode);
    if (joined.isValid() && !joined.scheme().isEmpty()) {
        return joined;
    }
    // Reached when the joined text is invalid or lacks a scheme, as with an empty base. The path
    // is then set on a copy of the base.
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
    // An unset reader, a reader that returns nothing and a blank token all become an empty string,
    // so all three count as signed out.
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

} // namespace jg
