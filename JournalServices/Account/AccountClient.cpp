/*
 * Turns each account operation into one HTTP exchange, and its answer into a record or a
 * JournalError. A public call builds its request through request(), with a JSON body or a bearer
 * header added, and hands it to send(), the one place where the status is judged. Successful
 * bodies that carry a record go on to decodeAnswer, while the body of any other status becomes
 * masked error text, from whose head serviceErrorCode can later recover the service's code. The
 * members are not changed after construction, so calls share nothing but the session.
 */
#include "JournalServices/Account/AccountClient.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalServices/Http/HTTPSend.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <utility>

namespace jg {

namespace {

const QString auth = QStringLiteral("auth");
const QString accountRoute = QStringLiteral("account");

// Three bullets stand where a token was.
const QString tokenMask = QStringLiteral("\u2022\u2022\u2022");

// Tokens this short could be any word of the text; they are left alone.
constexpr qsizetype shortestMaskedToken = 4;

// Compact, keys in ascending order (QJsonObject keeps them so) and "/" as is
// (QJsonDocument never escapes it).
QByteArray compactJSON(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The answer as a record; any failure to read it is the service's fault.
template <class Record> Record decodeAnswer(const QByteArray& body, const QString& what)
{
    // Only a JSONCodingError is translated; anything else thrown here passes through unchanged.
    // `what` is spliced into both the log line and the message, so it has to be a bare word:
    // "sign-in" gives "The sign-in answer could not be read".
    try {
        return JSONCoding::decode<Record>(body);
    } catch (const JSONCodingError& error) {
        // The path names a key, never a value.
        log(QStringLiteral("account: the %1 answer could not be read (%2 at \"%3\")")
                .arg(what, error.codeName(), error.codingPath()));
        throw JournalError::invalidResponse(QStringLiteral("The ") + what +
                                            QStringLiteral(" answer could not be read"));
    }
}

// Takes a whole code point, not a UTF-16 unit, so a letter stored as a surrogate pair is judged as
// one character. Letters and digits of any script pass, not just ASCII ones.
bool isCodeCharacter(char32_t character)
{
    return QChar::isLetter(character) || QChar::isDigit(character) || character == U'_' || character == U'-';
}

} // namespace

const QUrl& AccountClient::defaultBaseURL()
{
    // Built on the first call, which C++ makes thread-safe, and kept until the program ends, so
    // the returned reference stays valid for callers that hold on to it.
    static const QUrl url(QStringLiteral("https://api.journalglimm.app/api/v1"));
    return url;
}

QUrl AccountClient::baseURL(const std::optional<QString>& override)
{
    if (!override) {
        return defaultBaseURL();
    }
    const QString trimmed = override->trimmed();
    if (trimmed.isEmpty()) {
        return defaultBaseURL();
    }
    // Strict mode makes malformed text invalid, where the default tolerant mode would try to
    // repair it.
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Both host and scheme need checking, because text can parse and still name no server:
    // "localhost:8080" is read as the scheme "localhost" with no host, and so gives the default
    // root.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return defaultBaseURL();
    }
    if (!HTTP::maySendSessionToken(url)) {
        log(QStringLiteral(
            "account: ignoring --account-server (plain http is allowed only for this machine)"));
        return defaultBaseURL();
    }
    return url;
}

AccountClient::AccountClient(QUrl root, std::shared_ptr<HTTPSession> session, double timeout)
    : m_baseURL(std::move(root)), m_session(std::move(session)), m_timeout(timeout)
{
}

QUrl AccountClient::url(const QStringList& components) const
{
    // What a URL path allows, less "/", ";", "?", "#" and "%"; letters, digits
    // and "-._~" are never encoded.
    static const QByteArray keptAsIs = QByteArrayLiteral("!$&'()*+,=:@");
    // The base is taken in its encoded form, so the finished text can be parsed strictly.
    // Stripping the slashes first keeps "//" out of the joint: a base path "/api/v1/" with the
    // components "account", "sessions" and "a/b" ends as "/api/v1/account/sessions/a%2Fb".
    QString text = m_baseURL.toString(QUrl::FullyEncoded);
    while (text.endsWith(QLatin1Char('/'))) {
        text.chop(1);
    }
    for (const QString& component : components) {
        text += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(component, keptAsIs));
    }
    const QUrl joined(text, QUrl::StrictMode);
    return joined.isValid() ? joined : m_baseURL;
}

void AccountClient::requestCode(const QString& email, const QString& client, const QString& locale,
                                std::stop_token stop)
{
    const QJsonObject body{{QStringLiteral("client"), client},
                           {QStringLiteral("email"), email},
                           {QStringLiteral("locale"), locale}};
    // There is no token yet, hence nothing to mask in an error text. The answer's body is dropped:
    // any 2xx status counts as success.
    send(bodyRequest({auth, QStringLiteral("request-code")}, compactJSON(body)), std::nullopt,
         std::move(stop));
}

AccountVerification AccountClient::verify(const QString& email, const QString& code, const DeviceInfo& device,
                                          std::stop_token stop)
{
    const QJsonObject body{{QStringLiteral("code"), code},
                           {QStringLiteral("device"), device.toJson()},
                           {QStringLiteral("email"), email}};
    const QByteArray answer =
        send(bodyRequest({auth, QStringLiteral("verify")}, compactJSON(body)), std::nullopt, std::move(stop));
    AccountVerification verification = decodeAnswer<AccountVerification>(answer, QStringLiteral("sign-in"));
    // A token of white space alone decodes as a perfectly good string, but authorizedRequest would
    // refuse it on the next call. Failing here keeps such an answer from passing for a completed
    // sign-in.
    if (verification.token.trimmed().isEmpty()) {
        throw JournalError::invalidResponse(QStringLiteral("The sign-in answer had no token"));
    }
    return verification;
}

AccountDetails AccountClient::account(const QString& token, std::stop_token stop)
{
    return account(token, std::nullopt, std::move(stop));
}

AccountDetails AccountClient::account(const QString& token, const std::optional<QString>& deviceID,
                                      std::stop_token stop)
{
    HTTPRequest get = authorizedRequest({accountRoute}, "GET", token);
    // An absent, empty or blank id all end as an empty string, and the header is then left out
    // instead of being sent without a value.
    const QString device = deviceID.value_or(QString()).trimmed();
    if (!device.isEmpty()) {
        get.setHeader(QByteArray(deviceIDHeader.data(), deviceIDHeader.size()), device.toUtf8());
    }
    return decodeAnswer<AccountDetails>(send(get, token, std::move(stop)), QStringLiteral("account"));
}

void AccountClient::logout(const QString& token, std::stop_token stop)
{
    // The token is passed twice for two purposes: authorizedRequest puts it in the header, and
    // send() needs it to mask an error text that repeats it. The other calls that carry a token do
    // the same.
    send(authorizedRequest({auth, QStringLiteral("logout")}, "POST", token), token, std::move(stop));
}

void AccountClient::revokeSession(const QString& id, const QString& token, std::stop_token stop)
{
    send(authorizedRequest({accountRoute, QStringLiteral("sessions"), id}, "DELETE", token), token,
         std::move(stop));
}

QString AccountClient::serviceErrorMessage(const QByteArray& body)
{
    // The code goes before the message because serviceErrorCode looks for it at the head of the
    // text. A code "invalid_code" with the message "Try again" gives "invalid_code: Try again";
    // with a blank code the message stands alone, without the separator. An envelope whose two
    // parts are both blank falls through to HTTP::errorMessage.
    if (const std::optional<HTTP::ErrorEnvelope> envelope = HTTP::errorEnvelope(body)) {
        QStringList parts;
        for (const std::optional<QString>& part : {envelope->code, envelope->message}) {
            const QString trimmed = part.value_or(QString()).trimmed();
            if (!trimmed.isEmpty()) {
                parts.append(trimmed);
            }
        }
        if (!parts.isEmpty()) {
            return TextUnits::firstCharacters(parts.join(QStringLiteral(": ")), HTTP::errorTextCharacterLimit)
                .toString();
        }
    }
    return HTTP::errorMessage(body);
}

std::optional<QString> AccountClient::serviceErrorCode(std::exception_ptr error)
{
    if (!error) {
        return std::nullopt;
    }
    QString text;
    // An exception_ptr can be examined only by rethrowing it. Just providerRejected goes further,
    // since send() gives that kind the service's own words.
    try {
        std::rethrow_exception(error);
    } catch (const JournalError& journalError) {
        if (journalError.kind() != JournalError::Kind::providerRejected) {
            return std::nullopt;
        }
        text = journalError.text();
    } catch (...) {
        return std::nullopt;
    }
    // The first non-empty piece before a ":".
    const QStringList pieces = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // An empty text, or one made of colons alone, leaves no pieces, and first() must not be called
    // on an empty list.
    if (pieces.isEmpty()) {
        return std::nullopt;
    }
    const QString head = pieces.first();
    const QList<uint> characters = head.toUcs4();
    // When the service sent a message without a code, the head may be a plain sentence. The spaces
    // in "Try again later" disqualify it, so it is not returned as a code.
    for (const uint character : characters) {
        if (!isCodeCharacter(char32_t(character))) {
            return std::nullopt;
        }
    }
    return head;
}

// Every occurrence of the trimmed token replaced by the mask, in the body
// before it is read and again in the text after (where JSON escapes were
// undone), so no part of a token survives a cut at the length limit either.
QString AccountClient::maskedServiceErrorMessage(const QByteArray& body, const std::optional<QString>& token)
{
    // An absent token becomes an empty string, counts zero characters and so takes the unmasked
    // path; replacing an empty string would make no sense.
    const QString trimmed = token.value_or(QString()).trimmed();
    if (TextUnits::characterCount(trimmed) < shortestMaskedToken) {
        return serviceErrorMessage(body);
    }
    // replace() works in place, so it is given a copy and the caller's body stays as it was.
    QByteArray maskedBody = body;
    maskedBody.replace(trimmed.toUtf8(), tokenMask.toUtf8());
    return serviceErrorMessage(maskedBody).replace(trimmed, tokenMask);
}

HTTPRequest AccountClient::request(const QStringList& components, const QByteArray& method) const
{
    // This is the request's own time-out; the deadline of the whole call, m_timeout, is applied
    // separately in send().
    HTTPRequest request(url(components), method, requestTimeout);
    request.setHeader("Accept", "application/json");
    return request;
}

HTTPRequest AccountClient::bodyRequest(const QStringList& components, const QByteArray& body) const
{
    HTTPRequest post = request(components, "POST");
    post.body = body;
    post.setHeader("Content-Type", "application/json");
    return post;
}

HTTPRequest AccountClient::authorizedRequest(const QStringList& components, const QByteArray& method,
                                             const QString& token) const
{
    // Checked before a request is built, so a blank token never leads to an exchange. Trimming
    // also keeps a stray line break at the token's end out of the header value.
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty()) {
        throw JournalError::missingAPIKey(SecretKey::sessionToken);
    }
    HTTPRequest authorized = request(components, method);
    authorized.setHeader("Authorization", "Bearer " + trimmed.toUtf8());
    return authorized;
}

QByteArray AccountClient::send(const HTTPRequest& request, const std::optional<QString>& token,
                               std::stop_token stop) const
{
    // Errors thrown by the exchange itself pass through to the caller unchanged.
    const HTTPResult result = HTTP::exchange(request, *m_session, m_timeout, std::move(stop));
    if (!result.response.isHTTP()) {
        throw JournalError::invalidResponse(QStringLiteral("Not an HTTP response"));
    }
    const int status = result.response.statusCode;
    // Everything outside 200 to 299 is a rejection, including a 3xx status that gets this far. The
    // status travels with the error, and AccountFailures::classify sorts by it.
    if (status >= 200 && status <= 299) {
        return result.body;
    }
    throw JournalError::providerRejected(status, maskedServiceErrorMessage(result.body, token));
}

} // namespace jg
