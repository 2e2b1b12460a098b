#pragma once

#include "JournalServices/Http/HTTPSession.h"
#include "JournalServices/Http/ProviderAuth.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <stop_token>

namespace jg {

// One exchange with a chat-completions model: a POST of a system and a user
// message, usually in JSON output mode, answered by a completion whose first
// choice carries the model's answer, as a JSON object in text form or, outside
// JSON mode, as plain text. The vendor and the
// AI proxy take the same body and give the same answer; only the address, the
// bearer and the reading of rejections differ (by `ResolvedAuth::isProxy`).
//
// Stateless: any number of exchanges may run at once on one session. There is
// no retry here; the pipeline retries whole stages.
namespace ChatCompletion {

// Low, so that tidying stays close to the author's words.
inline constexpr double temperature = 0.3;
// Both the longest wait for the next bytes and the deadline of the whole exchange.
inline constexpr double timeoutSeconds = 90;

// How freely the model writes, and whether it is held to one JSON object.
// The defaults are the refiner's.
struct Sampling {
    double temperature = ChatCompletion::temperature;
    bool jsonMode = true;
};

// The request body, compact UTF-8 JSON: "model", "messages" (the system then
// the user message), "temperature", "stream" false, "response_format"
// {"type": "json_object"} in JSON mode only, and "max_tokens".
QByteArray requestBody(const QString& model, const QString& system, const QString& user, int maxTokens,
                       const Sampling& sampling);

// The POST of `body` to the target with its authorisation header and JSON
// content type and accept headers.
HTTPRequest request(const ResolvedAuth& target, const QByteArray& body);

// The answer of a 2xx completion body: the first choice's content read as a
// JSON object with the tolerant reader. Throws invalidResponse with "DeepSeek
// returned an unreadable completion" (no completion, or no choice), "DeepSeek
// output was cut off (too long)" (the choice stopped at the token limit,
// whatever it holds), "DeepSeek returned an empty message" (no content), or the
// tolerant reader's error.
QJsonObject answer(const QByteArray& completionBody);

// The model's reply of a 2xx completion body as text: the first choice's
// content trimmed of white space and line breaks. Throws invalidResponse with
// "DeepSeek returned an unreadable completion" (no completion, or no choice),
// "DeepSeek output was cut off (too long)" (stopped at the token limit,
// whatever it holds) or "DeepSeek returned an empty message" (no content, or
// only blanks).
QString replyText(const QByteArray& completionBody);

// The whole exchange under the 90-second deadline. Transport failures,
// cancellation through `stop` and rejections come from the HTTP layer
// unchanged; the answer is read as `answer` reads it.
QJsonObject complete(HTTPSession& session, const QString& model, const QString& system, const QString& user,
                     int maxTokens, const ResolvedAuth& target, std::stop_token stop = {},
                     const Sampling& sampling = {});

// The same exchange, its reply read as `replyText` reads it. `deadlineSeconds`
// bounds the whole exchange; the deadline ends it with network("The request
// timed out").
QString completeText(HTTPSession& session, const QString& model, const QString& system, const QString& user,
                     int maxTokens, const ResolvedAuth& target, std::stop_token stop,
                     const Sampling& sampling, double deadlineSeconds = timeoutSeconds);

} // namespace ChatCompletion

} // namespace jg
