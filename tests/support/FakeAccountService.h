#pragma once

#include "JournalServices/Account/AccountRecords.h"
#include "support/LoopbackServer.h"
#include "support/RequestGate.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

namespace jg::test {

// A stand-in for the product's account service on 127.0.0.1, speaking its
// wire protocol under "/api/v1":
//   POST   auth/request-code  {"client","email","locale"}  -> 204; the code is signInCode()
//   POST   auth/verify        {"code","device","email"}    -> 200 {"token","account"}, a new session
//   GET    account            Bearer                        -> 200 {"account","sessions"}; the
//                                                              caller's session is "current"
//   POST   auth/logout        Bearer                        -> 204, the caller's session ends
//   DELETE account/sessions/<id> Bearer                     -> 204, or 404 for an unknown id
//   GET    journal/settings   Bearer                        -> 200 {"weeklyReflections"} of the account
//   PATCH  journal/settings   Bearer {"weeklyReflections"}  -> 200 {"weeklyReflections"}, stored
// A bad address is refused with 400 "invalid_email", a wrong code with 400
// "invalid_code", an unknown token with 401 "unauthorized", a malformed body
// with 400 "bad_request", anything else with 404 "not_found"; each failure
// carries the error envelope {"error":{"code","message"}}.
class FakeAccountService {
public:
    // Ways to make the service misbehave; they apply to every request that
    // arrives after they are set.
    struct Switches {
        // Every verification is refused as a wrong code, even the right one.
        bool wrongCode = false;
        // Every token is refused (401), as when the session expired.
        bool sessionExpired = false;
        // Every request is refused with 429 "rate_limited".
        bool tooManyRequests = false;
        // Every request fails with this 5xx status.
        std::optional<int> serverError;
        // Every answer comes this late (cut short when the fake goes away).
        std::chrono::milliseconds delay{0};
        // Failures carry the error envelope; false: an empty body.
        bool envelopes = true;
        // Every request fails with this status and an envelope of this code
        // and message.
        struct Failure {
            int status = 500;
            QString code;
            QString message;
        };
        std::optional<Failure> failure;
        // The settings route answers a known token with this status and body
        // instead of the account's value (a change is not stored then).
        std::optional<LoopbackServer::Reply> settingsAnswer;
        // Every request waits here, before anything else, until the test
        // opens the gate.
        std::shared_ptr<RequestGate> stall;
    };

    FakeAccountService();
    ~FakeAccountService();
    FakeAccountService(const FakeAccountService&) = delete;
    FakeAccountService& operator=(const FakeAccountService&) = delete;

    // "http://127.0.0.1:<port>/api/v1".
    QUrl baseURL() const;

    void setSwitches(const Switches& switches);

    // The code every requested e-mail carries.
    static QString signInCode() { return QStringLiteral("424242"); }
    // The error envelope as the service writes it.
    static QByteArray envelope(const QString& code, const QString& message);

    // A session of the account of `email` (made when new) for another device,
    // as if it had signed in elsewhere; returns its token.
    QString addSession(const QString& email, const DeviceInfo& device);
    // The sessions of the account of `email`, in sign-in order.
    QList<AccountSession> sessions(const QString& email) const;
    // Whether `token` belongs to a live session.
    bool knowsToken(const QString& token) const;
    // The account's weekly-reflection switch as the service holds it.
    bool weeklyReflections(const QString& email) const;
    // The addresses a code was requested for, in order.
    QList<QString> codeRequests() const;

    QList<LoopbackServer::Request> requests() const;
    bool waitForRequests(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    struct StoredSession {
        QString id;
        QString token;
        QString email;
        DeviceInfo device;
        QDateTime lastSeenAt;
    };

    LoopbackServer::Reply handle(const LoopbackServer::Request& request);
    LoopbackServer::Reply requestCode(const LoopbackServer::Request& request);
    LoopbackServer::Reply verify(const LoopbackServer::Request& request);
    LoopbackServer::Reply account(const StoredSession& caller);
    LoopbackServer::Reply logout(const StoredSession& caller);
    LoopbackServer::Reply revoke(const StoredSession& caller, const QString& id);
    LoopbackServer::Reply journalSettings(const StoredSession& caller,
                                          const LoopbackServer::Request& request);
    LoopbackServer::Reply failure(int status, const QString& code, const QString& message) const;
    // The session of the request's bearer token; guarded by m_lock.
    std::optional<StoredSession> caller(const LoopbackServer::Request& request) const;
    Account accountFor(const QString& email);
    QString startSession(const QString& email, const DeviceInfo& device);

    mutable std::mutex m_lock;
    Switches m_switches;
    QHash<QString, Account> m_accounts;       // by e-mail
    QHash<QString, bool> m_weeklyReflections; // by e-mail; on when missing
    QList<StoredSession> m_sessions;
    QList<QString> m_codeRequests;
    int m_nextID = 1;

    // Last: destroyed first, while the state its handler uses still exists.
    std::unique_ptr<LoopbackServer> m_server;
};

} // namespace jg::test
