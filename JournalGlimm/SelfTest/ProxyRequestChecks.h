#pragma once

#include "JournalGlimm/SelfTest/ProxyRequest.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace jg {

// What a correct request to the product's AI proxy looks like from the
// proxy's side, judged over the requests the routing self-test's fake
// recorded (in arrival order): the vendor routes under the proxy base, the
// session token as a bearer, and no vendor key. Pure; the record is never
// changed. The tests over all requests pass on none: how many there must be
// is the scenario's own check.
namespace ProxyRequestChecks {

// "Bearer " and the token the scenario signed in with.
QString expectedAuthorization(const QString& sessionToken);

// The requests whose path ends with "/elevenlabs/speech-to-text" (exactly,
// so a query string after it does not count).
QList<ProxyRequest> speechRequests(const QList<ProxyRequest>& requests);
// The requests whose path ends with "/deepseek/chat/completions".
QList<ProxyRequest> chatRequests(const QList<ProxyRequest>& requests);
QStringList speechPaths(const QList<ProxyRequest>& requests);

// Every speech request carries "authorization" equal to `expected` and no
// "xi-api-key".
bool speechRequestsAuthorized(const QList<ProxyRequest>& requests, const QString& expected);
// Every chat request carries "authorization" equal to `expected`.
bool chatRequestsAuthorized(const QList<ProxyRequest>& requests, const QString& expected);

} // namespace ProxyRequestChecks

} // namespace jg
