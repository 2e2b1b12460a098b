/*
 * Builds the JSON request for a chat model, sends it and reads the model's answer out of the
 * completion. complete and completeText share the path through requestBody, request and
 * HTTP::send, and part only at the end, where one parses the content as an object and the other
 * returns trimmed text. Both readers first pass through finishedContent, which turns decoding
 * errors into invalidResponse and refuses a truncated completion. No state is shared between
 * calls.
 */
#include "JournalServices/Refiner/ChatCompletion.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalServices/Http/HTTPSend.h"
#include "JournalServices/Refiner/TolerantJSON.h"

#include <optional>
#include <QJsonArray>
#include <QJsonDocument>
#include <utility>

namespace jg::ChatCompletion {

namespace {

// Both members may be missing without making the completion malformed. The callers of
// finishedContent decide what missing content means.
struct FirstChoice {
    std::optional<QString> finishReason;
    std::optional<QString> content;
};

QJsonObject message(const QString& role, const QString& content)
{
    return QJsonObject{{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
}

// Every choice must be a well-formed choice, as a strict decoder of the whole
// completion would demand; only the first one is used.
FirstChoice firstChoice(const QByteArray& completionBody)
{
    // The reader carries the path of the value it reads, so the nested readers below are given
    // theirs and an error can name its place.
    const JSONObjectReader completion(JSONCoding::sharedDecoder().decodeObject(completionBody));
    const QJsonArray choices = completion.requiredArray(QStringLiteral("choices"));
    std::optional<FirstChoice> first;
    for (qsizetype i = 0; i < choices.size(); ++i) {
        const QString path = JSONCoding::childPath(QStringLiteral("choices"), QString::number(i));
        if (!choices.at(i).isObject()) {
            throw JSONCodingError(JSONCodingError::Code::typeMismatch, path,
                                  QStringLiteral("Expected an object"));
        }
        const JSONObjectReader choice(choices.at(i).toObject(), path);
        const JSONObjectReader reply(choice.requiredObject(QStringLiteral("message")),
                                     choice.pathOf(QStringLiteral("message")));
        // Read for each choice, even those that are then dropped, because the reading is itself
        // the check of the member types.
        FirstChoice read{choice.optionalString(QStringLiteral("finish_reason")),
                         reply.optionalString(QStringLiteral("content"))};
        if (!first) {
            // Kept but not returned yet: a malformed second choice must still throw although the
            // first was good.
            first = std::move(read);
        }
    }
    // Only an empty array gets here, since any entry either filled the value or threw.
    if (!first) {
        throw JSONCodingError(JSONCodingError::Code::valueNotFound, QStringLiteral("choices"),
                              QStringLiteral("No choice"));
    }
    return *first;
}

} // namespace

QByteArray requestBody(const QString& model, const QString& system, const QString& user, int maxTokens,
                       const Sampling& sampling)
{
    // QJsonObject orders its members by key, so the order written here is not the order in the
    // sent text.
    QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("messages"),
         QJsonArray{message(QStringLiteral("system"), system), message(QStringLiteral("user"), user)}},
        {QStringLiteral("temperature"), sampling.temperature},
        {QStringLiteral("stream"), false},
        {QStringLiteral("max_tokens"), maxTokens},
    };
    // Outside JSON mode the member is left out altogether rather than sent with another value.
    if (sampling.jsonMode) {
        body.insert(QStringLiteral("response_format"),
                    QJsonObject{{QStringLiteral("type"), QStringLiteral("json_object")}});
    }
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

HTTPRequest request(const ResolvedAuth& target, const QByteArray& body)
{
    // This is the request's own time-out and stays at 90 seconds whatever deadline completeText
    // was given. A deadline of 30 therefore ends the exchange first, while one of 300 still leaves
    // 90 as the longest wait for the next bytes.
    HTTPRequest request(target.url, "POST", timeoutSeconds);
    request.setHeader(target.headerName.toUtf8(), target.headerValue.toUtf8());
    request.setHeader("Content-Type", "application/json");
    request.setHeader("Accept", "application/json");
    request.body = body;
    return request;
}

namespace {

// The first choice's content, when the completion was not cut off.
std::optional<QString> finishedContent(const QByteArray& completionBody)
{
    // Declared outside the try block so that the checks after it can use the choice. Only decoding
    // errors are translated; any other exception passes through as it is.
    FirstChoice choice;
    try {
        choice = firstChoice(completionBody);
    } catch (const JSONCodingError&) {
        throw JournalError::invalidResponse(QStringLiteral("DeepSeek returned an unreadable completion"));
    }
    // A completion stopped at the token limit holds a shortened text, or JSON
    // that only happens to parse: never take it as the answer.
    if (choice.finishReason == QLatin1String("length")) {
        throw JournalError::invalidResponse(QStringLiteral("DeepSeek output was cut off (too long)"));
    }
    // A missing finish reason compares unequal to "length", so such a completion is accepted. The
    // content is passed on untrimmed and may be absent.
    return choice.content;
}

JournalError emptyMessage()
{
    return JournalError::invalidResponse(QStringLiteral("DeepSeek returned an empty message"));
}

QByteArray completionBody(HTTPSession& session, const QString& model, const QString& system,
                          const QString& user, int maxTokens, const ResolvedAuth& target,
                          std::stop_token stop, const Sampling& sampling, double deadlineSeconds)
{
    const HTTPRequest post = request(target, requestBody(model, system, user, maxTokens, sampling));
    // The proxy flag goes along so that a refusal is read in the form of the side that answered.
    return HTTP::send(post, session, deadlineSeconds, target.isProxy, std::move(stop)).body;
}

} // namespace

QJsonObject answer(const QByteArray& completionBody)
{
    const std::optional<QString> content = finishedContent(completionBody);
    // Only absent or null content counts as empty here. A blank string goes on to the tolerant
    // reader, whose error then reaches the caller.
    if (!content) {
        throw emptyMessage();
    }
    return TolerantJSON::parseJSONObject(*content);
}

QString replyText(const QByteArray& completionBody)
{
    // Absent content becomes an empty string, so it meets the same check as a reply of nothing but
    // blanks.
    const QString content = finishedContent(completionBody).value_or(QString()).trimmed();
    if (content.isEmpty()) {
        throw emptyMessage();
    }
    return content;
}

QJsonObject complete(HTTPSession& session, const QString& model, const QString& system, const QString& user,
                     int maxTokens, const ResolvedAuth& target, std::stop_token stop,
                     const Sampling& sampling)
{
    // The deadline is fixed to the request's own time-out here; only completeText lets its caller
    // choose another.
    return answer(completionBody(session, model, system, user, maxTokens, target, std::move(stop), sampling,
                                 timeoutSeconds));
}

QString completeText(HTTPSession& session, const QString& model, const QString& system, const QString& user,
                     int maxTokens, const ResolvedAuth& target, std::stop_token stop,
                     const Sampling& sampling, double deadlineSeconds)
{
    return replyText(completionBody(session, model, system, user, maxTokens, target, std::move(stop),
                                    sampling, deadlineSeconds));
}

} // namespace jg::ChatCompletion
