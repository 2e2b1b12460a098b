/*
 * Judges a service's answer by its status and turns a refusal into a JournalError with a bounded
 * text. validate is the entry: it returns the response it was given or throws, handing a proxy's
 * refusal to proxyError. That one looks for a coded error envelope in the body and falls back to
 * the plain body text. Nothing here keeps state between calls.
 */
#include "JournalServices/Http/ResponseChecks.h"

#include "JournalCore/Support/TextUnits.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace jg {

namespace {

constexpr qsizetype errorBodyByteLimit = 2000;

// Absent and null both give nothing and leave the flag alone. Another type clears it, and it is
// never set back to true, so one flag can gather the outcome of several calls.
std::optional<QString> optionalString(const QJsonObject& object, const QString& key, bool& valid)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        valid = false;
        return std::nullopt;
    }
    return value.toString();
}

} // namespace

const HTTPResponse& HTTP::validate(const HTTPResponse& response, const QByteArray& body, bool proxy)
{
    if (!response.isHTTP()) {
        throw JournalError::invalidResponse(QStringLiteral("Not an HTTP response"));
    }
    if (response.statusCode >= 200 && response.statusCode <= 299) {
        return response;
    }
    if (proxy) {
        throw proxyError(response.statusCode, body);
    }
    throw JournalError::providerRejected(response.statusCode, errorMessage(body));
}

JournalError HTTP::proxyError(int status, const QByteArray& body)
{
    // A body without a readable envelope is no failure here: it only means that the raw text is
    // used further down.
    const std::optional<ErrorEnvelope> envelope = errorEnvelope(body);
    if (status == 401) {
        return JournalError::plan(PlanBlock::sessionExpired);
    }
    const QString code = envelope && envelope->code ? envelope->code->trimmed().toLower() : QString();
    if (!code.isEmpty()) {
        QString text = code;
        const QString message = envelope->message.value_or(QString()).trimmed();
        if (!message.isEmpty()) {
            text += QStringLiteral(": ") + message;
        }
        // The limit covers code and message together: a 20-character code and its ": " leave 478
        // of the 500 characters for the message.
        return JournalError::providerRejected(
            status, TextUnits::firstCharacters(text, errorTextCharacterLimit).toString());
    }
    return JournalError::providerRejected(status, errorMessage(body));
}

std::optional<HTTP::ErrorEnvelope> HTTP::errorEnvelope(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    // A missing member reads as undefined, which is not an object, so it takes the same exit as an
    // "error" that is a plain string.
    const QJsonValue error = document.object().value(QStringLiteral("error"));
    if (!error.isObject()) {
        return std::nullopt;
    }
    bool valid = true;
    ErrorEnvelope envelope;
    envelope.code = optionalString(error.toObject(), QStringLiteral("code"), valid);
    envelope.message = optionalString(error.toObject(), QStringLiteral("message"), valid);
    if (!valid) {
        return std::nullopt;
    }
    return envelope;
}

QByteArray HTTP::leadingBytes(const QString& path, qint64 count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // A file shorter than the count gives just the bytes it has.
    return file.read(count);
}

QString HTTP::errorMessage(const QByteArray& body)
{
    // Invalid UTF-8, such as a character cut at the byte limit, becomes U+FFFD.
    const QString text = QString::fromUtf8(body.left(errorBodyByteLimit)).trimmed();
    if (text.isEmpty()) {
        return QStringLiteral("No response body");
    }
    return TextUnits::firstCharacters(text, errorTextCharacterLimit).toString();
}

} // namespace jg
