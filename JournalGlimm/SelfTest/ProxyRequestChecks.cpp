/*
 * Picks the speech and chat requests out of a recorded list by the end of their path and checks
 * the headers they carry. Both authorization tests narrow the list first, so a request on another
 * route cannot change their result.
 */
#include "JournalGlimm/SelfTest/ProxyRequestChecks.h"

#include <algorithm>

namespace jg::ProxyRequestChecks {

namespace {

const QString speechRoute = QStringLiteral("/elevenlabs/speech-to-text");
const QString chatRoute = QStringLiteral("/deepseek/chat/completions");

// Keeps the recorded order and compares case-sensitively. Matching the end lets any base stand in
// front: "/api/v1/ai/elevenlabs/speech-to-text" matches speechRoute.
QList<ProxyRequest> endingWith(const QList<ProxyRequest>& requests, const QString& route)
{
    QList<ProxyRequest> selected;
    std::copy_if(requests.cbegin(), requests.cend(), std::back_inserter(selected),
                 [&](const ProxyRequest& request) { return request.path.endsWith(route); });
    return selected;
}

bool isAuthorized(const ProxyRequest& request, const QString& expected)
{
    // The lookup is case-sensitive and relies on ProxyRequest holding header names in lower case.
    // A missing header fails, and so does "bearer abc" where "Bearer abc" is expected.
    const auto found = request.headers.constFind(QStringLiteral("authorization"));
    return found != request.headers.constEnd() && *found == expected;
}

} // namespace

QString expectedAuthorization(const QString& sessionToken)
{
    return QStringLiteral("Bearer ") + sessionToken;
}

QList<ProxyRequest> speechRequests(const QList<ProxyRequest>& requests)
{
    return endingWith(requests, speechRoute);
}

QList<ProxyRequest> chatRequests(const QList<ProxyRequest>& requests)
{
    return endingWith(requests, chatRoute);
}

QStringList speechPaths(const QList<ProxyRequest>& requests)
{
    QStringList paths;
    for (const ProxyRequest& request : speechRequests(requests)) {
        paths.append(request.path);
    }
    return paths;
}

bool speechRequestsAuthorized(const QList<ProxyRequest>& requests, const QString& expected)
{
    const QList<ProxyRequest> speech = speechRequests(requests);
    return std::all_of(speech.cbegin(), speech.cend(), [&](const ProxyRequest& request) {
        // Presence alone decides here: an "xi-api-key" header with an empty value fails the
        // request too.
        return isAuthorized(request, expected) && !request.headers.contains(QStringLiteral("xi-api-key"));
    });
}

bool chatRequestsAuthorized(const QList<ProxyRequest>& requests, const QString& expected)
{
    const QList<ProxyRequest> chat = chatRequests(requests);
    return std::all_of(chat.cbegin(), chat.cend(),
                       [&](const ProxyRequest& request) { return isAuthorized(request, expected); });
}

} // namespace jg::ProxyRequestChecks
