#pragma once

#include "JournalServices/Account/AccountClient.h"
#include "JournalServices/Account/JournalSettingsService.h"
#include "JournalServices/Http/HTTPSession.h"
#include "JournalServices/Http/ProviderSession.h"

#include <memory>
#include <optional>
#include <QByteArray>
#include <QUrl>

namespace jg {

// The journal settings over HTTP, below the account service's API root:
//   GET   <root>/journal/settings   Accept, Authorization: Bearer <token>
//   PATCH <root>/journal/settings   the same and Content-Type, body
//                                   {"weeklyReflections":true|false}
// Its statuses are its own: 2xx passes, 401 means the session ended
// (JournalError::plan(sessionExpired)), any other is a rejection with the
// service's error text and the token masked. The whole exchange is bounded
// by `timeout`, well inside the request's own 60-second idle time-out.
// Immutable; one client may serve any number of threads.
class JournalSettingsClient final : public JournalSettingsService {
public:
    static constexpr double defaultTimeout = AccountClient::defaultTimeout;
    // A settings answer is a few bytes; anything far larger is not read.
    static constexpr qint64 maximumAnswerBytes = 64 * 1024;

    explicit JournalSettingsClient(QUrl baseURL,
                                   std::shared_ptr<HTTPSession> session = ProviderSession::shared(),
                                   double timeout = defaultTimeout);

    const QUrl& baseURL() const { return m_baseURL; }
    double timeout() const { return m_timeout; }
    // The base without its trailing slashes, then "/journal/settings".
    QUrl settingsURL() const;

    // Throws missingAPIKey(sessionToken) for a blank token before sending, and
    // invalidResponse "The journal settings answer could not be read" for an
    // answer without a usable value.
    JournalSettings fetch(const QString& token, std::stop_token stop) override;
    // An empty or blank answer, or one without the value, gives the value asked for.
    JournalSettings update(bool weeklyReflections, const QString& token, std::stop_token stop) override;

    // The value of an answer: the top-level "weeklyReflections", else the one
    // under "settings"; a Boolean, 0 or 1, or "true"/"false" in any case.
    // Nothing without a usable one; throws the read error for a body that is
    // not a JSON object.
    static std::optional<bool> weeklyReflections(const QByteArray& body);

private:
    HTTPRequest request(const QByteArray& method, const QString& trimmedToken) const;
    QByteArray send(const HTTPRequest& request, const QString& trimmedToken, std::stop_token stop) const;

    QUrl m_baseURL;
    std::shared_ptr<HTTPSession> m_session;
    double m_timeout;
};

} // namespace jg
