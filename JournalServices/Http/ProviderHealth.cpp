#include "JournalServices/Http/ProviderHealth.h"

#include "JournalServices/Http/HTTPSend.h"
#include "JournalServices/Http/ProviderAuth.h"
#include "JournalServices/Http/ResponseChecks.h"

namespace jg {

namespace {

constexpr double checkTimeoutSeconds = 20;

// Sends one authenticated GET straight to the vendor, with no deadline of our
// own and never through the proxy.
void checkKey(HTTPSession& session, const QUrl& endpoint, const QByteArray& headerName,
              const QByteArray& headerValue, std::stop_token stop)
{
    HTTPRequest request(endpoint, "GET", checkTimeoutSeconds);
    request.setHeader(headerName, headerValue);
    request.setHeader("Accept", "application/json");
    HTTPResult result;
    try {
        result = session.data(request, std::move(stop));
    } catch (...) {
        throw HTTP::mapTransportError(std::current_exception());
    }
    HTTP::validate(result.response, result.body, false);
}

} // namespace

const QUrl& ProviderHealth::elevenLabsUserEndpoint()
{
    static const QUrl url(QStringLiteral("https://api.elevenlabs.io/v1/user"));
    return url;
}

const QUrl& ProviderHealth::deepSeekModelsEndpoint()
{
    static const QUrl url(QStringLiteral("https://api.deepseek.com/models"));
    return url;
}

bool ProviderHealth::checkElevenLabs(const SecretStore& secrets, HTTPSession& session, const QUrl& endpoint,
                                     std::stop_token stop)
{
    const QString key = requiredSecret(secrets, SecretKey::elevenLabsAPIKey);
    try {
        checkKey(session, endpoint, "xi-api-key", key.toUtf8(), std::move(stop));
    } catch (const JournalError& error) {
        // A key limited to some endpoints is refused the user record with
        // "missing_permissions": it is a real key, and that is all we ask.
        const bool limitedKey =
            error.kind() == JournalError::Kind::providerRejected &&
            (error.statusCode() == 401 || error.statusCode() == 403) &&
            error.text().contains(QLatin1String("missing_permissions"), Qt::CaseSensitive);
        if (!limitedKey) {
            throw;
        }
    }
    return true;
}

bool ProviderHealth::checkDeepSeek(const SecretStore& secrets, HTTPSession& session, const QUrl& endpoint,
                                   std::stop_token stop)
{
    const QString key = requiredSecret(secrets, SecretKey::deepSeekAPIKey);
    checkKey(session, endpoint, "Authorization", "Bearer " + key.toUtf8(), std::move(stop));
    return true;
}

} // namespace jg
