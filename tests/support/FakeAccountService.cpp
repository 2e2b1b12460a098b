/*
 * Answers the account protocol from memory, so that client code can sign in, list and end sessions
 * and change settings without a real service. LoopbackServer passes each request to handle(),
 * which waits at the optional gate, applies the failure switches, picks the route, checks the
 * bearer token and calls one private handler. Accounts, sessions, requested addresses and switches
 * are shared between tests and the server's handler under m_lock. A sign-in needs a code request
 * for the same address before verify() accepts the code.
 */
#include "support/FakeAccountService.h"

#include "JournalServices/Account/AccountInput.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace jg::test {

namespace {

const QByteArray apiRoot = QByteArrayLiteral("/api/v1/");
const QByteArray sessionsRoute = QByteArrayLiteral("account/sessions/");

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A body member that must be a string; nothing when it is missing or not one.
std::optional<QString> stringMember(const QJsonObject& object, const QString& key)
{
    // A missing key gives an undefined value, which fails isString() just as a number does. An
    // empty string counts as present.
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// 40 characters, like the real service's tokens.
QString newToken()
{
    // Two 16-byte UUIDs are hashed to 20 bytes, which make 40 hex digits.
    const QByteArray random = QUuid::createUuid().toRfc4122() + QUuid::createUuid().toRfc4122();
    return QString::fromLatin1(QCryptographicHash::hash(random, QCryptographicHash::Sha1).toHex());
}

QDateTime now()
{
    QDateTime time = QDateTime::currentDateTimeUtc();
    // Drops the milliseconds, so 12:30:45.678 becomes 12:30:45 and survives a format that carries
    // whole seconds.
    time.setTime(QTime(time.time().hour(), time.time().minute(), time.time().second()));
    return time;
}

} // namespace

FakeAccountService::FakeAccountService()
{
    // The handler captures this, so the server is created only once the other members are
    // initialised.
    m_server = std::make_unique<LoopbackServer>(
        [this](const LoopbackServer::Request& request) { return handle(request); });
}

FakeAccountService::~FakeAccountService()
{
    m_server.reset();
}

QUrl FakeAccountService::baseURL() const
{
    return m_server->url(QStringLiteral("/api/v1"));
}

void FakeAccountService::setSwitches(const Switches& switches)
{
    const std::lock_guard lock(m_lock);
    m_switches = switches;
}

QByteArray FakeAccountService::envelope(const QString& code, const QString& message)
{
    return compact(QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), code},
                                                                     {QStringLiteral("message"), message}}}});
}

// Skips the code request and the address check that a sign-in over the wire goes through.
QString FakeAccountService::addSession(const QString& email, const DeviceInfo& device)
{
    const std::lock_guard lock(m_lock);
    return startSession(email, device);
}

QList<AccountSession> FakeAccountService::sessions(const QString& email) const
{
    const std::lock_guard lock(m_lock);
    QList<AccountSession> result;
    for (const StoredSession& session : m_sessions) {
        if (session.email == email) {
            // No request is being answered here, so no session is marked as the current one.
            result.append({session.id, session.device, session.lastSeenAt, false});
        }
    }
    return result;
}

QList<QString> FakeAccountService::codeRequests() const
{
    const std::lock_guard lock(m_lock);
    return m_codeRequests;
}

QList<LoopbackServer::Request> FakeAccountService::requests() const
{
    return m_server->requests();
}

// Waits without taking m_lock, which handle() needs in order to answer.
bool FakeAccountService::waitForRequests(int count, std::chrono::milliseconds timeout) const
{
    return m_server->waitForRequests(count, timeout);
}

LoopbackServer::Reply FakeAccountService::handle(const LoopbackServer::Request& request)
{
    std::shared_ptr<RequestGate> stall;
    {
        const std::lock_guard lock(m_lock);
        stall = m_switches.stall;
    }
    // Outside the lock, so the test can still look at the fake meanwhile.
    if (stall) {
        stall->pass();
    }
    // Held until the reply is built. The private handlers rely on it and must not call public
    // methods that lock m_lock, as std::mutex is not recursive. The switches are read again here,
    // so a failure set while a request is stalled still applies to it.
    const std::lock_guard lock(m_lock);
    LoopbackServer::Reply reply = [&] {
        // The order decides which switch wins: an explicit failure hides serverError, which hides
        // tooManyRequests. All three come before routing, so they also affect unknown paths.
        if (m_switches.failure) {
            return failure(m_switches.failure->status, m_switches.failure->code, m_switches.failure->message);
        }
        if (m_switches.serverError) {
            return failure(*m_switches.serverError, QStringLiteral("server_error"),
                           QStringLiteral("Something broke on our side."));
        }
        if (m_switches.tooManyRequests) {
            return failure(429, QStringLiteral("rate_limited"), QStringLiteral("Too many requests."));
        }
        if (!request.path.startsWith(apiRoot)) {
            return failure(404, QStringLiteral("not_found"), QStringLiteral("No such route."));
        }
        const QByteArray route = request.path.mid(apiRoot.size());
        if (request.method == "POST" && route == "auth/request-code") {
            return requestCode(request);
        }
        if (request.method == "POST" && route == "auth/verify") {
            return verify(request);
        }
        const bool settingsRoute =
            route == "journal/settings" && (request.method == "GET" || request.method == "PATCH");
        // DELETE needs exactly one non-empty segment after the prefix: "account/sessions/sess-2"
        // matches, while "account/sessions/" and "account/sessions/a/b" do not. The check runs on
        // the undecoded path, so an encoded slash stays part of the id.
        const bool accountRoute =
            settingsRoute || (request.method == "GET" && route == "account") ||
            (request.method == "POST" && route == "auth/logout") ||
            (request.method == "DELETE" && route.startsWith(sessionsRoute) &&
             route.size() > sessionsRoute.size() && !route.mid(sessionsRoute.size()).contains('/'));
        // Unknown routes are refused before the token is looked at, so they give 404 even to a
        // caller who is not signed in.
        if (!accountRoute) {
            return failure(404, QStringLiteral("not_found"), QStringLiteral("No such route."));
        }
        const std::optional<StoredSession> session = caller(request);
        // The switch leaves the stored sessions alone; clearing it makes the same tokens work
        // again.
        if (!session || m_switches.sessionExpired) {
            return failure(401, QStringLiteral("unauthorized"), QStringLiteral("Sign in again."));
        }
        if (settingsRoute) {
            return journalSettings(*session, request);
        }
        // The route check has left one possibility for each remaining method: GET is the account,
        // POST the logout and DELETE a session.
        if (request.method == "GET") {
            return account(*session);
        }
        if (request.method == "POST") {
            return logout(*session);
        }
        return revoke(*session, QUrl::fromPercentEncoding(route.mid(sessionsRoute.size())));
    }();
    // Set on every reply, replacing any delay that settingsAnswer carries.
    reply.delay = m_switches.delay;
    return reply;
}

LoopbackServer::Reply FakeAccountService::requestCode(const LoopbackServer::Request& request)
{
    // A body that is not a JSON object becomes an empty object here, and then fails as incomplete.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const std::optional<QString> email = stringMember(body, QStringLiteral("email"));
    if (!email || !stringMember(body, QStringLiteral("client")) ||
        !stringMember(body, QStringLiteral("locale"))) {
        return failure(400, QStringLiteral("bad_request"), QStringLiteral("The request is incomplete."));
    }
    // The address must already be in normalized form; one that normalizing would alter is refused,
    // not corrected.
    if (AccountInput::normalizedEmail(*email) != *email) {
        return failure(400, QStringLiteral("invalid_email"), QStringLiteral("That address is not valid."));
    }
    m_codeRequests.append(*email);
    return LoopbackServer::Reply::text(204, QByteArray());
}

LoopbackServer::Reply FakeAccountService::verify(const LoopbackServer::Request& request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const std::optional<QString> email = stringMember(body, QStringLiteral("email"));
    const std::optional<QString> code = stringMember(body, QStringLiteral("code"));
    if (!email || !code || !body.value(QStringLiteral("device")).isObject()) {
        return failure(400, QStringLiteral("bad_request"), QStringLiteral("The request is incomplete."));
    }
    // The address must match a requested one exactly. Nothing is used up on success, so the same
    // code can sign in repeatedly, each time with a new session.
    if (m_switches.wrongCode || !m_codeRequests.contains(*email) || *code != signInCode()) {
        return failure(400, QStringLiteral("invalid_code"), QStringLiteral("That code is not right."));
    }
    const DeviceInfo device = DeviceInfo::fromJson(body.value(QStringLiteral("device")).toObject());
    // Must come before m_accounts is read below: it creates the account on a first sign-in, and
    // value() would otherwise return an empty one.
    const QString token = startSession(*email, device);
    const AccountVerification verification{token, m_accounts.value(*email)};
    return LoopbackServer::Reply::json(200, compact(verification.toJson()));
}

LoopbackServer::Reply FakeAccountService::account(const StoredSession& caller)
{
    AccountDetails details{m_accounts.value(caller.email), {}};
    for (StoredSession& session : m_sessions) {
        if (session.email == caller.email) {
            // `caller` is a copy, so the stored session is found by id and stamped there. This
            // happens before it is appended, so the answer already shows the new time.
            if (session.id == caller.id) {
                session.lastSeenAt = now();
            }
            details.sessions.append(
                {session.id, session.device, session.lastSeenAt, session.id == caller.id});
        }
    }
    return LoopbackServer::Reply::json(200, compact(details.toJson()));
}

LoopbackServer::Reply FakeAccountService::logout(const StoredSession& caller)
{
    // `caller` refers to the copy held by handle(), so it stays valid while the stored session is
    // removed.
    m_sessions.removeIf([&](const StoredSession& session) { return session.id == caller.id; });
    return LoopbackServer::Reply::text(204, QByteArray());
}

LoopbackServer::Reply FakeAccountService::revoke(const StoredSession& caller, const QString& id)
{
    // The address must match too, so the id of another account's session gets the same 404 as an
    // unknown one. Callers may revoke their own session.
    const qsizetype removed = m_sessions.removeIf(
        [&](const StoredSession& session) { return session.id == id && session.email == caller.email; });
    if (removed == 0) {
        return failure(404, QStringLiteral("not_found"), QStringLiteral("No such session."));
    }
    return LoopbackServer::Reply::text(204, QByteArray());
}

bool FakeAccountService::weeklyReflections(const QString& email) const
{
    const std::lock_guard lock(m_lock);
    return m_weeklyReflections.value(email, true);
}

LoopbackServer::Reply FakeAccountService::journalSettings(const StoredSession& caller,
                                                          const LoopbackServer::Request& request)
{
    if (m_switches.settingsAnswer) {
        return *m_switches.settingsAnswer;
    }
    // A PATCH stores the value and then falls through to the shared answer, which reads it back. A
    // missing value or the string "true" is refused before anything is stored.
    if (request.method == "PATCH") {
        const QJsonValue value =
            QJsonDocument::fromJson(request.body).object().value(QStringLiteral("weeklyReflections"));
        if (!value.isBool()) {
            return failure(400, QStringLiteral("bad_request"), QStringLiteral("The request is incomplete."));
        }
        m_weeklyReflections.insert(caller.email, value.toBool());
    }
    return LoopbackServer::Reply::json(200,
                                       compact(QJsonObject{{QStringLiteral("weeklyReflections"),
                                                            m_weeklyReflections.value(caller.email, true)}}));
}

LoopbackServer::Reply FakeAccountService::failure(int status, const QString& code,
                                                  const QString& message) const
{
    if (!m_switches.envelopes) {
        return LoopbackServer::Reply::text(status, QByteArray());
    }
    return LoopbackServer::Reply::json(status, envelope(code, message));
}

// Looks only at the stored sessions: a token still counts as known while sessionExpired makes
// requests with it fail.
bool FakeAccountService::knowsToken(const QString& token) const
{
    std::lock_guard lock(m_lock);
    return std::any_of(m_sessions.begin(), m_sessions.end(),
                       [&token](const StoredSession& session) { return session.token == token; });
}

std::optional<FakeAccountService::StoredSession>
FakeAccountService::caller(const LoopbackServer::Request& request) const
{
    // A missing header becomes an empty value and so means no session. The prefix is matched with
    // its exact case, and its 7 characters are cut off: "Bearer abc" gives "abc".
    const QByteArray authorization = request.header("authorization").value_or(QByteArray());
    if (!authorization.startsWith("Bearer ")) {
        return std::nullopt;
    }
    const QString token = QString::fromUtf8(authorization.mid(7));
    for (const StoredSession& session : m_sessions) {
        if (session.token == token) {
            return session;
        }
    }
    return std::nullopt;
}

// Creates the account on first use and returns the existing one afterwards, so its id and creation
// time stay the same across sign-ins.
Account FakeAccountService::accountFor(const QString& email)
{
    if (!m_accounts.contains(email)) {
        m_accounts.insert(email, {QStringLiteral("acct-%1").arg(m_nextID++), email, now()});
    }
    return m_accounts.value(email);
}

// Needs m_lock held. Accounts and sessions draw ids from one counter: in a new fake the first
// sign-in makes acct-1 and sess-2, and a second one for the same address makes sess-3.
QString FakeAccountService::startSession(const QString& email, const DeviceInfo& device)
{
    accountFor(email);
    StoredSession session{QStringLiteral("sess-%1").arg(m_nextID++), newToken(), email, device, now()};
    m_sessions.append(session);
    return session.token;
}

} // namespace jg::test
