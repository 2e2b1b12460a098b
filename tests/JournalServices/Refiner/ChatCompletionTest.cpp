/*
 * Checks one chat completion from the request sent to the answer or error that comes back. Most
 * cases run ChatCompletion::complete over a real HTTPSession against a fake service on the
 * loopback interface, which records the calls and replies as told. The reading of a reply body is
 * checked without a connection, through ChatCompletion::answer. Failures are turned into values by
 * completionError and compared with the expected JournalError. Where a call must be interrupted,
 * the answer is held back first, the call is seen to arrive, and then the stop is requested.
 */
#include "JournalServices/Refiner/ChatCompletion.h"

#include "JournalServices/Http/ProviderSession.h"
#include "support/ErrorPrinter.h"
#include "support/FakeChatService.h"
#include "support/QtPrinters.h"

#include <future>
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>

using namespace jg;
using jg::test::FakeChatService;
using jg::test::LoopbackServer;

namespace {

// Starts from the provider's own settings so that the tests run with them. Waiting for
// connectivity is turned off because the closed-port case expects an error, not a wait.
std::shared_ptr<HTTPSession> testSession()
{
    SessionConfiguration configuration = ProviderSession::configuration();
    configuration.waitsForConnectivity = false;
    return std::make_shared<HTTPSession>(configuration);
}

// A direct target with the user's key. The rejection test sets isProxy on its copy to have the
// reply read as the proxy's.
ResolvedAuth vendorTarget(const QUrl& url)
{
    return {url, QStringLiteral("Authorization"), QStringLiteral("Bearer sk-test"), false};
}

// Gives nothing when the call succeeds, so a comparison with an expected error then fails instead
// of passing unnoticed. An exception of another type is not caught here and fails the test by
// itself.
template <typename Call> std::optional<JournalError> completionError(Call&& call)
{
    try {
        call();
    } catch (const JournalError& error) {
        return error;
    }
    return std::nullopt;
}

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// These four texts tell apart the stages of reading a reply: the completion around the answer, its
// finish reason, the presence of content, and the content as a JSON object.
const QString unreadable = QStringLiteral("DeepSeek returned an unreadable completion");
const QString cutOff = QStringLiteral("DeepSeek output was cut off (too long)");
const QString emptyMessage = QStringLiteral("DeepSeek returned an empty message");
const QString notAnObject = QStringLiteral("DeepSeek did not return a JSON object");

} // namespace

TEST(ChatCompletionTest, RequestIsOnePostOfTwoMessagesInJsonModeWithExactlySixKeys)
{
    FakeChatService service;
    const auto session = testSession();

    const QJsonObject answer = ChatCompletion::complete(
        *session, QStringLiteral("deepseek-chat"), QStringLiteral("You are an editor."),
        QStringLiteral("Transcript:\num hello / there"), 8192, vendorTarget(service.endpoint()));

    EXPECT_EQ(answer, (QJsonObject{{QStringLiteral("tidy"), FakeChatService::tidied(1)}}));
    // An ASSERT, because first() on the next line needs a non-empty list.
    ASSERT_EQ(service.calls().size(), 1);
    const FakeChatService::Call call = service.calls().first();
    EXPECT_EQ(call.request.method, "POST");
    EXPECT_EQ(call.request.path, "/chat/completions");
    EXPECT_EQ(call.request.header("authorization"), "Bearer sk-test");
    EXPECT_EQ(call.request.header("content-type"), "application/json");
    EXPECT_EQ(call.request.header("accept"), "application/json");

    // QJsonObject returns its keys sorted, hence the alphabetical order. Comparing the whole list
    // also catches a key too many, which the checks of single values below would miss.
    EXPECT_EQ(call.body.keys(),
              (QStringList{"max_tokens", "messages", "model", "response_format", "stream", "temperature"}));
    EXPECT_EQ(call.body.value("model").toString(), "deepseek-chat");
    EXPECT_EQ(call.body.value("messages").toArray(),
              (QJsonArray{QJsonObject{{"role", "system"}, {"content", "You are an editor."}},
                          QJsonObject{{"role", "user"}, {"content", "Transcript:\num hello / there"}}}));
    EXPECT_EQ(call.body.value("temperature").toDouble(), 0.3);
    // Compared as a QJsonValue, since toBool() would also give false for a missing key or a value
    // of another type.
    EXPECT_EQ(call.body.value("stream"), QJsonValue(false));
    EXPECT_EQ(call.body.value("response_format").toObject(), (QJsonObject{{"type", "json_object"}}));
    EXPECT_EQ(call.body.value("max_tokens"), QJsonValue(8192));
    // Compact JSON, with "/" left as it is.
    EXPECT_FALSE(call.request.body.contains('\n'));
    // Looked for in the raw bytes: once parsed, an escaped "\/" could not be told from a plain
    // slash.
    EXPECT_TRUE(call.request.body.contains("hello / there"));
}

TEST(ChatCompletionTest, TheAnswerIsTheFirstChoicesContentReadAsAJsonObject)
{
    const QJsonObject tidy{{QStringLiteral("tidy"), QStringLiteral("Hello there.")}};
    const QJsonObject message{{"role", "assistant"}, {"content", R"({"tidy": "Hello there."})"}};
    struct Case {
        const char* name;
        QByteArray body;
        std::optional<QString> failure; // the invalidResponse detail, or nothing for success
    };
    // The finish reason is judged before the content: "length" fails even with whole JSON, and
    // with null content it gives the cut-off error, not the empty one. Null or absent content is
    // an empty message, a number makes the completion unreadable, and an empty string gets as far
    // as the JSON check. A missing finish reason is accepted.
    const Case cases[] = {
        {"the service's own completion", FakeChatService::completion(R"({"tidy": "Hello there."})"),
         std::nullopt},
        {"a fenced answer", FakeChatService::completion("```json\n{\"tidy\": \"Hello there.\"}\n```"),
         std::nullopt},
        {"more choices: only the first counts",
         json({{"choices", QJsonArray{QJsonObject{{"message", message}, {"finish_reason", "stop"}},
                                      QJsonObject{{"message", QJsonObject{{"content", "{}"}}},
                                                  {"finish_reason", "length"}}}}}),
         std::nullopt},
        {"no finish reason", json({{"choices", QJsonArray{QJsonObject{{"message", message}}}}}),
         std::nullopt},
        {"cut off at the token limit though the JSON is whole",
         FakeChatService::completion(R"({"tidy": "Hello there."})", "length"), cutOff},
        {"cut off without content",
         json({{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", QJsonValue::Null}}},
                                                  {"finish_reason", "length"}}}}}),
         cutOff},
        {"null content",
         json({{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", QJsonValue::Null}}},
                                                  {"finish_reason", "stop"}}}}}),
         emptyMessage},
        {"no content and a null finish reason",
         json({{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"role", "assistant"}}},
                                                  {"finish_reason", QJsonValue::Null}}}}}),
         emptyMessage},
        {"not JSON", "<html>Bad gateway</html>", unreadable},
        {"empty body", "", unreadable},
        {"a JSON array", "[]", unreadable},
        {"no choices key", json({{"usage", QJsonObject{}}}), unreadable},
        {"null choices", json({{"choices", QJsonValue::Null}}), unreadable},
        {"no choice", json({{"choices", QJsonArray{}}}), unreadable},
        {"a choice without a message",
         json({{"choices", QJsonArray{QJsonObject{{"finish_reason", "stop"}}}}}), unreadable},
        {"content that is a number",
         json({{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", 42}}}}}}}), unreadable},
        {"content in prose", FakeChatService::completion("Sure! Here is your text."), notAnObject},
        {"empty content", FakeChatService::completion(""), notAnObject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The successful cases differ in wrapping alone, so one expected object serves them: a
        // code fence, a second choice or a missing finish reason must not change the answer.
        if (!c.failure) {
            EXPECT_EQ(ChatCompletion::answer(c.body), tidy);
            continue;
        }
        EXPECT_EQ(completionError([&] { ChatCompletion::answer(c.body); }),
                  JournalError::invalidResponse(*c.failure));
    }
}

TEST(ChatCompletionTest, RejectionsAreReadAsTheVendorOrTheProxyWritesThem)
{
    const QByteArray vendorAuthError =
        R"({"error":{"message":"Authentication Fails, Your api key: ****test is invalid",)"
        R"("type":"authentication_error","param":null,"code":"invalid_request_error"}})";
    struct Case {
        const char* name;
        LoopbackServer::Reply reply;
        bool proxy;
        JournalError expected;
    };
    // Who sent a reply decides how a rejection is read. A vendor 401 keeps its status and whole
    // body, while a proxy 401 becomes an expired session and a proxy envelope is reduced to "code:
    // message". A 200 passes the status check on both routes and is then judged as a completion.
    const Case cases[] = {
        {"vendor 401", LoopbackServer::Reply::json(401, vendorAuthError), false,
         JournalError::providerRejected(401, QString::fromUtf8(vendorAuthError))},
        {"vendor 503 without a body", LoopbackServer::Reply::json(503, ""), false,
         JournalError::providerRejected(503, QStringLiteral("No response body"))},
        {"proxy 401", LoopbackServer::Reply::json(401, R"({"error":{"code":"unauthorized"}})"), true,
         JournalError::plan(PlanBlock::sessionExpired)},
        {"proxy 429 with its envelope",
         LoopbackServer::Reply::json(429, R"({"error":{"code":" Rate_Limited ","message":" Slow down "}})"),
         true, JournalError::providerRejected(429, QStringLiteral("rate_limited: Slow down"))},
        {"proxy 502 in plain text", LoopbackServer::Reply::text(502, "Bad Gateway"), true,
         JournalError::providerRejected(502, QStringLiteral("Bad Gateway"))},
        {"vendor 200 in HTML", LoopbackServer::Reply::text(200, "<html></html>", "text/html"), false,
         JournalError::invalidResponse(unreadable)},
        {"proxy 200 cut off",
         LoopbackServer::Reply::json(200, FakeChatService::completion(R"({"tidy":"x"})", "length")), true,
         JournalError::invalidResponse(cutOff)},
    };
    FakeChatService service;
    const auto session = testSession();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda keeps its own copy of the reply. Setting it anew on each turn lets one
        // service and one session serve all the cases.
        service.setAnswer([reply = c.reply](const FakeChatService::Call&) { return reply; });
        ResolvedAuth target = vendorTarget(service.endpoint());
        target.isProxy = c.proxy;
        EXPECT_EQ(completionError([&] {
                      ChatCompletion::complete(*session, "deepseek-chat", "system", "user", 1024, target);
                  }),
                  c.expected);
    }
}

TEST(ChatCompletionTest, TransportFailuresAndStopRequestsComeFromTheHttpLayer)
{
    const auto session = testSession();
    // Filled from a server that is gone at the end of the block, so the address is well formed but
    // nothing listens on its port any more.
    QUrl closed;
    {
        const LoopbackServer gone;
        closed = gone.url(QStringLiteral("/chat/completions"));
    }
    EXPECT_EQ(completionError([&] {
                  ChatCompletion::complete(*session, "deepseek-chat", "system", "user", 1024,
                                           vendorTarget(closed));
              }),
              JournalError::network(QStringLiteral("Cannot connect to the server")));

    FakeChatService service;
    // Held before the call starts; otherwise the answer could arrive before the stop request and
    // the call would succeed.
    service.holdAnswers();
    std::stop_source stop;
    // The call blocks, so it runs on its own thread while this one requests the stop. The future
    // is declared after the objects the lambda borrows, so its destructor, which waits for the
    // thread, runs before theirs.
    auto call = std::async(std::launch::async, [&] {
        return completionError([&] {
            ChatCompletion::complete(*session, "deepseek-chat", "system", "user", 1024,
                                     vendorTarget(service.endpoint()), stop.get_token());
        });
    });
    // Once the service has seen the call, the stop meets a request under way and not one still to
    // be sent.
    ASSERT_TRUE(service.waitForCalls(1));
    stop.request_stop();
    EXPECT_EQ(call.get(), JournalError::cancelled());
}
