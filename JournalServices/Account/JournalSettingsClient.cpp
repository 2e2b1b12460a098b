/*
 * Reads and changes the weekly reflections setting over HTTP. fetch and update share one path:
 * trimmedToken refuses a blank token, request builds the call, send exchanges it and turns the
 * status into a body or an error, and weeklyReflections takes the value from the JSON. They differ
 * at the end: fetch needs a value in the answer, while update can fall back on the one it sent.
 */
#include "JournalServices/Account/JournalSettingsClient.h"

#include "JournalServices/Http/HTTPSend.h"
#include "JournalServices/Http/ProviderAuth.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace jg {

namespace {

JournalError unreadable()
{
    return JournalError::invalidResponse(QStringLiteral("The journal settings answer could not be read"));
}

// Accepts several spellings of a Boolean: true, 1 and " TRUE " give true, while 2, "1" and null
// give nothing.
std::optional<bool> flag(const QJsonValue& value)
{
    if (value.isBool()) {
        return value.toBool();
    }
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (number == 0) {
            return false;
        }
        if (number == 1) {
            return true;
        }
        return std::nullopt;
    }
    if (value.isString()) {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true")) {
            return true;
        }
        if (text == QLatin1String("false")) {
            return false;
        }
    }
    return std::nullopt;
}

// An empty body counts as blank too, since all_of is true over no bytes. The four characters are
// JSON's own white space.
bool isBlank(const QByteArray& body)
{
    return std::all_of(body.cbegin(), body.cend(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

QString trimmedToken(const QString& token)
{
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty()) {
        throw JournalError::missingAPIKey(SecretKey::sessionToken);
    }
    return trimmed;
}

} // namespace

JournalSettingsClient::JournalSettingsClient(QUrl baseURL, std::shared_ptr<HTTPSession> session,
                                             double timeout)
    : m_baseURL(std::move(baseURL)), m_session(std::move(session)), m_timeout(timeout)
{
}

QUrl JournalSettingsClient::settingsURL() const
{
    return ProviderAuth::proxyURL(m_baseURL, QStringLiteral("journal/settings"));
}

HTTPRequest JournalSettingsClient::request(const QByteArray& method, const QString& token) const
{
    // Two time limits apply: requestTimeout travels with the request, and m_timeout is handed to
    // the exchange in send.
    HTTPRequest request(settingsURL(), method, AccountClient::requestTimeout);
    request.setHeader("Accept", "application/json");
    request.setHeader("Authorization", "Bearer " + token.toUtf8());
    request.maximumBodyBytes = maximumAnswerBytes;
    return request;
}

QByteArray JournalSettingsClient::send(const HTTPRequest& request, const QString& token,
                                       std::stop_token stop) const
{
    const HTTPResult result = HTTP::exchange(request, *m_session, m_timeout, std::move(stop));
    if (!result.response.isHTTP()) {
        throw JournalError::invalidResponse(QStringLiteral("Not an HTTP response"));
    }
    const int status = result.response.statusCode;
    if (status >= 200 && status <= 299) {
        // A cut-off body is refused only for a success, where it would be parsed; for an error
        // status it merely supplies the message.
        if (result.response.bodyTruncated) {
            throw unreadable();
        }
        return result.body;
    }
    if (status == 401) {
        throw JournalError::plan(PlanBlock::sessionExpired);
    }
    throw JournalError::providerRejected(status,
                                         AccountClient::maskedServiceErrorMessage(result.body, token));
}

std::optional<bool> JournalSettingsClient::weeklyReflections(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw unreadable();
    }
    const QJsonObject answer = document.object();
    // An unusable top-level value does not end the search:
    // {"weeklyReflections":2,"settings":{"weeklyReflections":false}} gives false.
    if (const std::optional<bool> value = flag(answer.value(QStringLiteral("weeklyReflections")))) {
        return value;
    }
    const QJsonValue settings = answer.value(QStringLiteral("settings"));
    if (settings.isObject()) {
        return flag(settings.toObject().value(QStringLiteral("weeklyReflections")));
    }
    return std::nullopt;
}

JournalSettings JournalSettingsClient::fetch(const QString& token, std::stop_token stop)
{
    const QString trimmed = trimmedToken(token);
    // The token goes in twice: into the Authorization header, and to send, which has it masked in
    // error texts.
    const QByteArray body = send(request("GET", trimmed), trimmed, std::move(stop));
    const std::optional<bool> value = weeklyReflections(body);
    if (!value) {
        throw unreadable();
    }
    return JournalSettings{*value};
}

JournalSettings JournalSettingsClient::update(bool weeklyReflections, const QString& token,
                                              std::stop_token stop)
{
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("weeklyReflections"), weeklyReflections}})
            .toJson(QJsonDocument::Compact);
    const QString trimmed = trimmedToken(token);
    HTTPRequest change = request("PATCH", trimmed);
    change.setHeader("Content-Type", "application/json");
    change.body = body;
    const QByteArray answer = send(change, trimmed, std::move(stop));
    // Tested before parsing, because weeklyReflections throws for an empty body; a 204 without
    // content thus counts as done.
    if (isBlank(answer)) {
        return JournalSettings{weeklyReflections};
    }
    // The class name is needed, as the bool parameter hides the static method. Text that is not a
    // JSON object still throws; value_or covers only an object without a usable value.
    return JournalSettings{JournalSettingsClient::weeklyReflections(answer).value_or(weeklyReflections)};
}

} // namespace jg
