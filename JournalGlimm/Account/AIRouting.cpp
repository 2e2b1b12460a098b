/*
 * Picks the base URL of the AI proxy from three sources in turn, a process-wide slot, the launch
 * text and the built-in address, so a value put in the slot wins until it is replaced or cleared
 * with nullopt.
 */
#include "JournalGlimm/Account/AIRouting.h"

#include "JournalCore/Support/Log.h"
#include "JournalServices/Http/HTTPSend.h"
#include "JournalServices/Http/ProviderAuth.h"

namespace jg {

namespace {

std::optional<QUrl>& overrideSlot()
{
    static std::optional<QUrl> base;
    return base;
}

} // namespace

const std::optional<QUrl>& AIRouting::proxyBaseOverride()
{
    return overrideSlot();
}

void AIRouting::setProxyBaseOverride(const std::optional<QUrl>& base)
{
    overrideSlot() = base;
}

QUrl AIRouting::proxyBase(const std::optional<QString>& launchOverride)
{
    if (const std::optional<QUrl>& base = overrideSlot()) {
        return *base;
    }
    const QString text = launchOverride.value_or(QString()).trimmed();
    if (!text.isEmpty()) {
        // A bare "localhost:8080" parses with the scheme "localhost" and no host, so it fails the
        // test below and falls through to the built-in proxy without a log line.
        const QUrl url(text, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && !url.host().isEmpty() &&
            (scheme == QLatin1String("https") || scheme == QLatin1String("http"))) {
            if (HTTP::maySendSessionToken(url)) {
                return url;
            }
            // The address is left out: it may carry a user name or password.
            log(QStringLiteral("ai-routing: --ai-proxy ignored: plain http is only for this computer's "
                               "own addresses; using the built-in proxy"));
        }
    }
    return ProviderAuth::defaultProxyBaseURL();
}

} // namespace jg
