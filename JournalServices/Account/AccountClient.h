#pragma once

#include "JournalServices/Account/AccountService.h"
#include "JournalServices/Http/ProviderSession.h"
#include "JournalServices/Http/ResponseChecks.h"

#include <exception>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace jg {

// The account service over HTTP: JSON bodies and answers under the service
// root, the session token as a bearer, and the service's error envelope on
// failures. Immutable: one client may serve any number of threads at once.
// It never retries and never stores anything; every call carries what it
// needs, and a failed call leaves nothing behind.
//
// Routes (every request sends "Accept: application/json"):
//   POST   auth/request-code     {"client","email","locale"}            Content-Type
//   POST   auth/verify           {"code","device","email"}              Content-Type
//   GET    account               Authorization, X-GL-Device-Id when given
//   POST   auth/logout           Authorization
//   DELETE account/sessions/<id> Authorization
// Bodies are compact JSON with sorted keys and "/" unescaped.
class AccountClient final : public AccountService {
public:
    static constexpr QLatin1String deviceIDHeader{"X-GL-Device-Id"};
    // The deadline of one whole call; ends a call long before the request's
    // own 60-second idle time-out, and also ends a call made while offline
    // (the shared session waits for the network up to the deadline).
    static constexpr double defaultTimeout = 20;
    static constexpr double requestTimeout = 60;

    // The product service's API root, "https://…/api/v1".
    static const QUrl& defaultBaseURL();

    // The root named by the --account-server option: the trimmed text when it
    // parses as an http or https URL (scheme in any case) with a host, taken
    // as written, path and trailing slash included. Plain http only for this
    // machine: the address, the code and the token would otherwise travel in
    // clear, so such an override is ignored with a log line. Anything else
    // gives the default root without a word.
    static QUrl baseURL(const std::optional<QString>& override);

    explicit AccountClient(QUrl root = defaultBaseURL(),
                           std::shared_ptr<HTTPSession> session = ProviderSession::shared(),
                           double timeout = defaultTimeout);

    const QUrl& baseURL() const { return m_baseURL; }
    const std::shared_ptr<HTTPSession>& session() const { return m_session; }
    double timeout() const { return m_timeout; }

    // The base without its trailing slashes, then "/" and each component
    // percent-encoded on its own ("/", ";", "?", "#" and "%" included), so a
    // session id from outside stays one path segment. The base itself when
    // the result does not parse.
    QUrl url(const QStringList& components) const;

    // Throws what the transport, the status or the answer makes of a failure
    // (see send and the reading of answers in the source): JournalError
    // network or cancelled, invalidResponse, providerRejected with the
    // service's error text, and missingAPIKey(sessionToken) for a blank token
    // before anything is sent.
    void requestCode(const QString& email, const QString& client, const QString& locale,
                     std::stop_token stop) override;
    // The answer's token must not be blank; it comes back as sent.
    AccountVerification verify(const QString& email, const QString& code, const DeviceInfo& device,
                               std::stop_token stop) override;
    // Never sends a device id.
    AccountDetails account(const QString& token, std::stop_token stop) override;
    AccountDetails account(const QString& token, const std::optional<QString>& deviceID,
                           std::stop_token stop) override;
    void logout(const QString& token, std::stop_token stop) override;
    void revokeSession(const QString& id, const QString& token, std::stop_token stop) override;

    // The error text of a failed answer: the envelope's code and message,
    // trimmed, blank ones dropped, joined by ": " and cut to 500 characters;
    // without a usable envelope, HTTP::errorMessage of the body.
    static QString serviceErrorMessage(const QByteArray& body);
    // The same with every occurrence of the trimmed token replaced by "•••",
    // for a token of at least four characters (a shorter one could be any
    // word of the text).
    static QString maskedServiceErrorMessage(const QByteArray& body, const std::optional<QString>& token);
    // The service's machine code at the head of a rejection's text ("invalid_code"
    // of "invalid_code: That code is not right."), or nothing: for any other
    // error, or when that head holds anything but letters, digits, "_" and "-".
    static std::optional<QString> serviceErrorCode(std::exception_ptr error);

private:
    HTTPRequest request(const QStringList& components, const QByteArray& method) const;
    HTTPRequest bodyRequest(const QStringList& components, const QByteArray& body) const;
    HTTPRequest authorizedRequest(const QStringList& components, const QByteArray& method,
                                  const QString& token) const;
    QByteArray send(const HTTPRequest& request, const std::optional<QString>& token,
                    std::stop_token stop) const;

    QUrl m_baseURL;
    std::shared_ptr<HTTPSession> m_session;
    double m_timeout;
};

} // namespace jg
