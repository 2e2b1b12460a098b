// The Ask answer and the weekly reflection asked of DeepSeek: the request on
// both routes, what is made of the reply, and replies that are wrong or odd.
#include "JournalServices/Refiner/DeepSeekAssistant.h"

#include "JournalCore/Ask/AskPrompt.h"
#include "JournalCore/Reflections/ReflectionPrompt.h"
#include "JournalServices/Http/ProviderSession.h"
#include "JournalServices/Refiner/DeepSeekRefiner.h"
#include "support/FakeChatService.h"
#include "support/QtPrinters.h"
#include "support/ThrownError.h"

#include <future>
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>

using namespace jg;
using jg::test::FakeChatService;
using jg::test::LoopbackServer;
using jg::test::thrownError;

namespace {

// The clock the fixture's assistants are given, so that time stamps can be compared exactly. It is
// the Monday after the week described by weekInput.
const QDateTime stamped(QDate(2027, 1, 4), QTime(9, 15), QTimeZone::utc());

// ISO week 53 of 2026 runs from Monday 28 December to Sunday 3 January 2027, so the year in the
// week's ID differs from the year of its last day.
ReflectionInput weekInput()
{
    ReflectionInput input;
    input.weekID = QStringLiteral("2026-W53");
    input.weekStart = QStringLiteral("2026-12-28");
    input.weekEnd = QStringLiteral("2027-01-03");
    // The items differ in nothing but their IDs. Both are created on 2026-12-30, five days before
    // the fixed clock and inside the week.
    for (const char* id : {"2026-12-28_071500_ab3cd", "2026-12-29_210500_xk4mp"}) {
        ReflectionInput::Item item;
        item.entryID = QString::fromLatin1(id);
        item.createdAt = stamped.addDays(-5);
        item.title = QStringLiteral("Long walk");
        item.text = QStringLiteral("We walked to the lake");
        input.items.append(item);
    }
    input.entryCount = 2;
    input.voiceCount = 2;
    // Differs from the "en" that the fake's usual reflection yields, so a test can tell whether a
    // language came from the reply or from the input.
    input.dominantLanguage = QStringLiteral("id");
    input.timeZone = QTimeZone("Asia/Jakarta");
    return input;
}

LoopbackServer::Reply replyWith(const QJsonObject& object)
{
    return FakeChatService::answerWith(object);
}

// Joins a fake service, a key store and a real HTTP session, from which the helpers build
// assistants for the own-key or the proxy route. GoogleTest creates a new fixture for each test,
// so recorded calls, set answers and changed secrets do not carry over.
class DeepSeekAssistantTest : public ::testing::Test {
protected:
    DeepSeekAssistantTest()
    {
        SessionConfiguration configuration = ProviderSession::configuration();
        configuration.waitsForConnectivity = false;
        session = std::make_shared<HTTPSession>(configuration);
        // A usable key is the starting point. Tests of a missing key overwrite it with blanks
        // before they build their assistant.
        secrets->setSecret(QStringLiteral("sk-test"), SecretKey::deepSeekAPIKey);
    }

    DeepSeekAssistant assistant(ProviderAuth auth) const
    {
        // The vendor endpoint is handed over on both routes. The proxy tests rely on the auth's
        // own base winning over it, which they check through the request path.
        return DeepSeekAssistant(std::move(auth), QStringLiteral("mac"), session, service.endpoint(),
                                 QString::fromLatin1(DeepSeekRefiner::defaultModel), [] { return stamped; });
    }

    DeepSeekAssistant ownKeyAssistant() const { return assistant(ProviderAuth::ownKey(secrets)); }

    // The token is optional so that a test can stand for a user without a session: no token and a
    // blank one are both tried.
    DeepSeekAssistant proxyAssistant(std::optional<QString> token, const QUrl& base) const
    {
        return assistant(ProviderAuth::proxy([token] { return token; }, base));
    }

    // The reflection made of a reply holding this object.
    Reflection reflectionFrom(const QJsonObject& object)
    {
        // Replaces the service's usual reply, so the reflection is made from exactly this object
        // and the input of weekInput.
        service.setAnswer([object](const FakeChatService::Call&) { return replyWith(object); });
        return ownKeyAssistant().reflect(weekInput(), {});
    }

    JournalError errorFrom(const LoopbackServer::Reply& reply)
    {
        // For replies that must fail; the error itself is returned so that a table of cases can
        // compare kind and text together.
        service.setAnswer([reply](const FakeChatService::Call&) { return reply; });
        return thrownError([&] { ownKeyAssistant().reflect(weekInput(), {}); });
    }

    // Destroyed last: the calls' connections go before the fake stops.
    FakeChatService service;
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<HTTPSession> session;
};

} // namespace

TEST_F(DeepSeekAssistantTest, AReflectionIsOneJsonModeRequestAndIsBuiltFromTheReplyAndTheInput)
{
    // Kept in a variable because the expected prompt and entry IDs are taken from the same input
    // that was sent.
    const ReflectionInput input = weekInput();
    const Reflection reflection = ownKeyAssistant().reflect(input, {});

    ASSERT_EQ(service.calls().size(), 1);
    const FakeChatService::Call call = service.calls().first();
    EXPECT_EQ(call.kind, FakeChatService::CallKind::reflection);
    EXPECT_EQ(call.request.method, "POST");
    EXPECT_EQ(call.request.path, "/chat/completions");
    EXPECT_EQ(call.request.header("authorization"), "Bearer sk-test");
    // The list is sorted by QJsonObject. It has response_format, which the plain-text request for
    // an Ask answer must not have.
    EXPECT_EQ(call.body.keys(),
              (QStringList{"max_tokens", "messages", "model", "response_format", "stream", "temperature"}));
    EXPECT_EQ(call.body.value("model").toString(), "deepseek-chat");
    EXPECT_EQ(call.body.value("response_format").toObject(), (QJsonObject{{"type", "json_object"}}));
    EXPECT_EQ(call.body.value("temperature").toDouble(), 0.5);
    EXPECT_EQ(call.body.value("max_tokens"), QJsonValue(2048));
    EXPECT_EQ(call.body.value("stream"), QJsonValue(false));
    // The expected texts come from the prompt functions themselves, so this checks that they are
    // sent unchanged, one per role, and a new wording does not break the test.
    EXPECT_EQ(call.body.value("messages").toArray(),
              (QJsonArray{QJsonObject{{"role", "system"}, {"content", ReflectionPrompt::system()}},
                          QJsonObject{{"role", "user"}, {"content", input.promptText()}}}));

    // No answer was set, so the service sent its own reflection, and the expected texts are read
    // from that object instead of being written out twice.
    const QJsonObject answer = FakeChatService::reflection();
    // The week and the entry IDs come from the input, both time stamps from the fixed clock, and
    // the text, mood and question from the reply. The language is "en" although the input says
    // "id", because a usable language in the reply wins. The provider is "deepseek/" followed by
    // the model.
    EXPECT_EQ(reflection,
              Reflection(QStringLiteral("2026-W53"), QStringLiteral("2026-12-28"),
                         QStringLiteral("2027-01-03"), stamped, stamped, 1, QStringLiteral("mac"),
                         QStringLiteral("en"), QStringLiteral("deepseek/deepseek-chat"), input.entryIDs(),
                         answer.value("text").toString(), {QStringLiteral("rest"), QStringLiteral("family")},
                         answer.value("moodSummary").toString(), answer.value("question").toString()));
}

TEST_F(DeepSeekAssistantTest, TheProxyRouteGoesToOneAddressWithTheSessionToken)
{
    const QString base = service.proxyBase().toString();
    ASSERT_TRUE(base.endsWith(u'/'));
    // The base is tried with one slash at its end, with none and with two; the path must come out
    // the same, without a doubled or missing slash. The ASSERT above makes sure that chopped(1)
    // removes a slash and not a letter.
    for (const QString& written : {base, base.chopped(1), base + u'/'}) {
        SCOPED_TRACE(written.toStdString());
        const Reflection reflection =
            proxyAssistant(QStringLiteral(" tok-1\n"), QUrl(written)).reflect(weekInput(), {});
        EXPECT_EQ(reflection.provider, "deepseek/deepseek-chat");
        // The service keeps adding to its list over the loop, so the newest call is the last one.
        // The count of 3 at the end shows one request per spelling, with no retry.
        const FakeChatService::Call call = service.calls().last();
        EXPECT_EQ(call.request.path, "/api/v1/ai/deepseek/chat/completions");
        EXPECT_EQ(call.request.header("authorization"), "Bearer tok-1");
        EXPECT_EQ(call.body.value("temperature").toDouble(), 0.5);
    }
    EXPECT_EQ(service.calls().size(), 3);
}

TEST_F(DeepSeekAssistantTest, RouteFailuresAndAnEmptyWeekComeFirstAndSendNothing)
{
    // An empty week alone gives the error about entries. The same week with a blank token gives
    // the signed-out error, so the route is settled before the input is looked at.
    ReflectionInput empty = weekInput();
    empty.items.clear();
    EXPECT_EQ(thrownError([&] { ownKeyAssistant().reflect(empty, {}); }),
              JournalError::invalidResponse(QStringLiteral("No entries in week 2026-W53")));
    EXPECT_EQ(
        thrownError([&] { proxyAssistant(QStringLiteral(" \n"), service.proxyBase()).reflect(empty, {}); }),
        JournalError::plan(PlanBlock::signedOut));
    // A key of blanks counts as no key at all.
    secrets->setSecret(QStringLiteral("  "), SecretKey::deepSeekAPIKey);
    EXPECT_EQ(thrownError([&] { ownKeyAssistant().reflect(weekInput(), {}); }),
              JournalError::missingAPIKey(SecretKey::deepSeekAPIKey));
    // Checked once at the end, since it covers the three failed attempts together: none of them
    // may reach the network.
    EXPECT_TRUE(service.calls().isEmpty());
}

TEST_F(DeepSeekAssistantTest, ThemesComeFromAnArrayOrACommaTextTrimmedAndWithoutRepeats)
{
    // "#Work" loses its mark, "work." then counts as a repeat because case and the full stop are
    // ignored, and the first spelling stays. The empty text and the number 3 are skipped. "music"
    // is the fifth theme, so "more" is left out.
    const QJsonArray mixed{"#Work", "work.", "Family ", "", 3, "rest", "sleep", "music", "more"};
    EXPECT_EQ(DeepSeekAssistant::themes(mixed), (QStringList{"Work", "Family", "rest", "sleep", "music"}));
    EXPECT_EQ(DeepSeekAssistant::themes(QStringLiteral("family, #work, family")),
              (QStringList{"family", "work"}));
    // Several leading marks and a closing full stop are removed, and the pieces that are empty
    // after that, such as " . " and "#", are dropped.
    EXPECT_EQ(DeepSeekAssistant::themes(QStringLiteral(" ##Rest. ,, . ,#")), (QStringList{"Rest"}));
    // Nested objects and arrays are not searched for texts inside them.
    EXPECT_EQ(DeepSeekAssistant::themes(QJsonArray{QJsonObject{{"name", "work"}}, QJsonArray{"rest"}}),
              QStringList());
    // A value that is neither an array nor a text gives no themes and no error, and so does a
    // missing key, which QJsonObject reports as Undefined.
    EXPECT_EQ(DeepSeekAssistant::themes(QJsonValue(42)), QStringList());
    EXPECT_EQ(DeepSeekAssistant::themes(QJsonValue(QJsonValue::Undefined)), QStringList());
    QJsonArray hundred;
    for (int i = 0; i < 100; ++i) {
        hundred.append(QStringLiteral("theme %1").arg(i));
    }
    EXPECT_EQ(DeepSeekAssistant::themes(hundred).size(), 5);
}

TEST_F(DeepSeekAssistantTest, TheReplysOptionalPartsFallBackAsTheyShould)
{
    const QString text = QStringLiteral("A week.");
    // CRLF becomes a plain line feed while a lone CR stays. A moodSummary that is a text wins even
    // when blank, so mood_summary counts only if the other is absent or not a text. "ENG" is cut
    // to "en", but "english" is no language code and gives way to the input's "id". Blank optional
    // texts become nothing.
    const struct {
        const char* name;
        QJsonObject reply;
        std::optional<QString> moodSummary;
        std::optional<QString> question;
        std::optional<QString> language;
        QString text;
    } cases[] = {
        {"line ends",
         {{"text", "One.\r\n\r\nTwo.\rThree.\r\n"}},
         std::nullopt,
         std::nullopt,
         "id",
         "One.\n\nTwo.\rThree."},
        {"mood_summary only",
         {{"text", text}, {"mood_summary", " Calm. "}},
         "Calm.",
         std::nullopt,
         "id",
         text},
        {"both mood keys, camel case empty",
         {{"text", text}, {"moodSummary", " "}, {"mood_summary", "Calm."}, {"question", ""}},
         std::nullopt,
         std::nullopt,
         "id",
         text},
        {"camel case not a text",
         {{"text", text}, {"moodSummary", 7}, {"mood_summary", "Calm."}},
         "Calm.",
         std::nullopt,
         "id",
         text},
        {"a three-letter language",
         {{"text", text}, {"language", "ENG"}},
         std::nullopt,
         std::nullopt,
         "en",
         text},
        {"a language name",
         {{"text", text}, {"language", "english"}},
         std::nullopt,
         std::nullopt,
         "id",
         text},
        {"a language that is not a text",
         {{"text", text}, {"language", QJsonArray{"en"}}},
         std::nullopt,
         std::nullopt,
         "id",
         text},
        {"a question", {{"text", text}, {"question", " Why? "}}, std::nullopt, "Why?", "id", text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reflection reflection = reflectionFrom(c.reply);
        EXPECT_EQ(reflection.text, c.text);
        EXPECT_EQ(reflection.moodSummary, c.moodSummary);
        EXPECT_EQ(reflection.question, c.question);
        EXPECT_EQ(reflection.language, c.language);
        // None of these replies names a theme, and that must give an empty list, not a failure.
        EXPECT_TRUE(reflection.themes.isEmpty());
    }

    // With no language in the reply and none in the input, the field stays unset; no default is
    // put in its place.
    ReflectionInput noLanguage = weekInput();
    noLanguage.dominantLanguage.reset();
    service.setAnswer([](const FakeChatService::Call&) { return replyWith({{"text", "x"}}); });
    EXPECT_EQ(ownKeyAssistant().reflect(noLanguage, {}).language, std::nullopt);
}

TEST_F(DeepSeekAssistantTest, BadRepliesFailClearlyOrKeepOnlyWhatIsUsable)
{
    const QString noText = QStringLiteral("DeepSeek returned no reflection text");
    // The finish reason is looked at before the JSON, so the half-written object is reported as
    // cut off and not as bad JSON. A text of nothing but blanks counts as missing even if themes
    // are there, and the number 42 is not turned into a text.
    const struct {
        const char* name;
        LoopbackServer::Reply reply;
        QString detail;
    } failures[] = {
        {"cut off",
         LoopbackServer::Reply::json(200, FakeChatService::completion(R"({"text":"Half a)", "length")),
         QStringLiteral("DeepSeek output was cut off (too long)")},
        {"not JSON",
         LoopbackServer::Reply::json(200, FakeChatService::completion("Here is your reflection!")),
         QStringLiteral("DeepSeek did not return a JSON object")},
        {"empty text", replyWith({{"text", " \r\n "}, {"themes", "rest"}}), noText},
        {"no text", replyWith({{"moodSummary", "Calm."}}), noText},
        {"a number for text", replyWith({{"text", 42}}), noText},
        {"an unreadable completion", LoopbackServer::Reply::json(200, R"({"choices":[]})"),
         QStringLiteral("DeepSeek returned an unreadable completion")},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorFrom(c.reply), JournalError::invalidResponse(c.detail));
    }

    // 13 characters repeated 300,000 times make 3.9 million, and nothing but the blank at the end
    // may be lost. Themes of the wrong types are dropped without costing the reflection.
    const QString huge = QStringLiteral("A long week. ").repeated(300'000);
    const Reflection large = reflectionFrom({{"text", huge}, {"themes", QJsonArray{QJsonObject{}, 5}}});
    EXPECT_EQ(large.text, huge.trimmed());
    EXPECT_TRUE(large.themes.isEmpty());
}

TEST_F(DeepSeekAssistantTest, AStopRequestEndsAReflectionThatIsStillAwaited)
{
    // Must come before the call starts, or the reply could win the race against the stop request.
    service.holdAnswers();
    std::stop_source stop;
    // The reflection blocks its thread, so it runs apart from the one that requests the stop. The
    // error comes back through the future and is compared on the test's own thread.
    auto call = std::async(std::launch::async, [&] {
        return thrownError([&] { ownKeyAssistant().reflect(weekInput(), stop.get_token()); });
    });
    // Without this wait the stop might come before the request was sent, and the test would no
    // longer cover a call that is awaiting its reply.
    ASSERT_TRUE(service.waitForCalls(1));
    EXPECT_EQ(service.calls().first().kind, FakeChatService::CallKind::reflection);
    stop.request_stop();
    EXPECT_EQ(call.get(), JournalError::cancelled());
    // Lets go of the held reply once the call is over, before the fixture takes the service down.
    service.release(FakeChatService::reflectionKey);
}

namespace {

// Each call builds an equal context from fixed values, so a test can send one and compare with
// another. The sources are numbered from 1, the numbers that markers such as [#2] in a reply refer
// to.
AskContext askContext()
{
    AskContext context;
    context.question = QStringLiteral("When did I last go for a run?");
    for (int number = 1; number <= 2; ++number) {
        AskSource source;
        source.number = number;
        // arg() replaces both places marked %1, so number 2 gives "2024-03-02_080000_run2".
        source.entryID = QStringLiteral("2024-03-0%1_080000_run%1").arg(number);
        source.createdAt = QDateTime(QDate(2024, 3, number), QTime(8, 0), QTimeZone::utc());
        source.title = QStringLiteral("Run");
        source.passage = QStringLiteral("Ran by the river.");
        context.sources.append(source);
    }
    context.totalEntries = 12;
    context.now = stamped;
    return context;
}

// Adds the Ask call to the same fixture. Both helpers use the context from askContext, so expected
// entry IDs can be taken from a fresh copy of it.
class DeepSeekAssistantAnswerTest : public DeepSeekAssistantTest {
protected:
    // The question is passed apart from the context, which keeps its own. That lets a test send a
    // blank question with a context that is otherwise in order.
    AskAnswer ask(DeepSeekAssistant assistant, const QString& question = askContext().question,
                  std::stop_token stop = {})
    {
        return assistant.answer(question, askContext(), QStringLiteral("id"), std::move(stop));
    }

    JournalError askError(const LoopbackServer::Reply& reply)
    {
        service.setAnswer([reply](const FakeChatService::Call&) { return reply; });
        return thrownError([&] { ask(ownKeyAssistant()); });
    }
};

// A depth of 3 gives "[[[]]]": balanced brackets, so depth is the one unusual thing about the
// text.
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

} // namespace

TEST_F(DeepSeekAssistantAnswerTest, AnAnswerIsOnePlainTextRequestParsedAgainstItsContext)
{
    const AskAnswer answer = ask(ownKeyAssistant());

    // The second member holds the one source that the text cites, the third the IDs of both
    // sources that were offered.
    EXPECT_EQ(answer, (AskAnswer{QStringLiteral("You went for a run by the river on Tuesday [1]."),
                                 {askContext().sources[0].entryID},
                                 askContext().entryIDs()}));
    ASSERT_EQ(service.calls().size(), 1);
    const FakeChatService::Call call = service.calls().first();
    EXPECT_EQ(call.kind, FakeChatService::CallKind::ask);
    EXPECT_EQ(call.request.method, "POST");
    EXPECT_EQ(call.request.path, "/chat/completions");
    // There is no response_format here, as the answer is plain text and not a JSON object.
    EXPECT_EQ(call.body.keys(), (QStringList{"max_tokens", "messages", "model", "stream", "temperature"}));
    EXPECT_EQ(call.body.value("model").toString(), "deepseek-chat");
    EXPECT_EQ(call.body.value("temperature").toDouble(), 0.3);
    EXPECT_EQ(call.body.value("max_tokens"), QJsonValue(1200));
    EXPECT_EQ(call.body.value("stream"), QJsonValue(false));
    // The expected user message is built for the same language, "id", that the ask helper passes.
    EXPECT_EQ(call.body.value("messages").toArray(),
              (QJsonArray{QJsonObject{{"role", "system"}, {"content", AskPrompt::system()}},
                          QJsonObject{{"role", "user"},
                                      {"content", askContext().promptText(QStringLiteral("id"))}}}));

    // Beside what the session adds to every request (host, length, user
    // agent, accepted encodings) and what the test server notes of the
    // connection, only these three.
    QHash<QByteArray, QByteArray> ours = call.request.headers;
    // Removing the known extras and counting the rest also reveals an unexpected header, which
    // checks by name would not. If the count is wrong, the message lists the names that are left.
    for (const char* notOurs : {"host", "content-length", "user-agent", "accept-encoding", "remote_addr",
                                "remote_port", "local_addr", "local_port"}) {
        ours.remove(notOurs);
    }
    EXPECT_EQ(ours.keys().size(), 3) << QList<QByteArray>(ours.keys()).join(' ').toStdString();
    EXPECT_EQ(ours.value("authorization"), "Bearer sk-test");
    EXPECT_EQ(ours.value("content-type"), "application/json");
    EXPECT_EQ(ours.value("accept"), "application/json");
}

TEST_F(DeepSeekAssistantAnswerTest, ThroughTheProxyEveryBaseSpellingReachesTheSameRoute)
{
    const QString base = service.proxyBase().toString();
    for (const QString& written : {base, base.chopped(1)}) {
        SCOPED_TRACE(written.toStdString());
        // One cited entry shows that the reply was parsed against the context on this route too,
        // beyond the request having arrived.
        EXPECT_EQ(ask(proxyAssistant(QStringLiteral("tok-1"), QUrl(written))).citedEntryIDs.size(), 1);
        const FakeChatService::Call call = service.calls().last();
        EXPECT_EQ(call.request.path, "/api/v1/ai/deepseek/chat/completions");
        EXPECT_EQ(call.request.header("authorization"), "Bearer tok-1");
        EXPECT_EQ(call.body.value("model").toString(), "deepseek-chat");
    }
}

TEST_F(DeepSeekAssistantAnswerTest, RouteFailuresAndAnEmptyQuestionComeFirstAndSendNothing)
{
    // The context still has its own question, so it is the blank argument that is refused.
    EXPECT_EQ(thrownError([&] { ask(ownKeyAssistant(), QStringLiteral(" \n\t")); }),
              JournalError::invalidResponse(QStringLiteral("The question is empty")));
    // Blank token and empty question come together here, and the error is about the session: the
    // route is settled first.
    EXPECT_EQ(
        thrownError([&] { ask(proxyAssistant(QStringLiteral(" \n"), service.proxyBase()), QString()); }),
        JournalError::plan(PlanBlock::signedOut));
    EXPECT_EQ(thrownError([&] { ask(proxyAssistant(std::nullopt, service.proxyBase())); }),
              JournalError::plan(PlanBlock::signedOut));
    secrets->setSecret(QStringLiteral("  "), SecretKey::deepSeekAPIKey);
    // The same order on the own-key route: the missing key is reported, not the empty question.
    EXPECT_EQ(thrownError([&] { ask(ownKeyAssistant(), QString()); }),
              JournalError::missingAPIKey(SecretKey::deepSeekAPIKey));
    EXPECT_TRUE(service.calls().isEmpty());
}

TEST_F(DeepSeekAssistantAnswerTest, BadOrRejectedRepliesFailWithTheirOwnError)
{
    // Puts the content into a well-formed completion, for cases where the answer is at fault. The
    // next helper sends the bytes as they are, for cases where the completion itself is.
    const auto text = [](const QByteArray& content, const char* finish = "stop") {
        return LoopbackServer::Reply::json(
            200, FakeChatService::completion(QString::fromUtf8(content), QString::fromLatin1(finish)));
    };
    const auto body = [](const QByteArray& bytes) {
        return LoopbackServer::Reply::json(200, bytes);
    };
    const JournalError unreadable =
        JournalError::invalidResponse(QStringLiteral("DeepSeek returned an unreadable completion"));
    const JournalError emptyMessage =
        JournalError::invalidResponse(QStringLiteral("DeepSeek returned an empty message"));
    const JournalError emptyAnswer =
        JournalError::invalidResponse(QStringLiteral("DeepSeek returned an empty answer"));
    const QByteArray vendorRejection =
        R"json({"error":{"message":"Authentication Fails, no such user"}})json";
    // Blank content is an empty message. Content whose one citation matches no source loses that
    // marker and becomes an empty answer: [#7] with two sources, or a number too large for 64
    // bits, which must not wrap round to a valid one. NaN is not JSON, and a lone \xe9 is not
    // UTF-8. The very deep and the very large body must end in the ordinary error as well.
    const struct {
        const char* name;
        LoopbackServer::Reply reply;
        JournalError error;
    } cases[] = {
        {"cut off with content", text("You ran [#1].", "length"),
         JournalError::invalidResponse(QStringLiteral("DeepSeek output was cut off (too long)"))},
        {"no choices", body(R"({"choices":[]})"), unreadable},
        {"null content", body(R"({"choices":[{"message":{"content":null},"finish_reason":"stop"}]})"),
         emptyMessage},
        {"no content", body(R"({"choices":[{"message":{"role":"assistant"}}]})"), emptyMessage},
        {"blank content", text(" \n\t "), emptyMessage},
        {"only an unknown citation", text("[#7]"), emptyAnswer},
        {"a citation too large for 64 bits", text("[#99999999999999999999]"), emptyAnswer},
        {"vendor rejection", LoopbackServer::Reply::json(401, vendorRejection),
         JournalError::providerRejected(401, QString::fromUtf8(vendorRejection))},
        {"an HTML page with status 200",
         LoopbackServer::Reply::text(200, "<html><body>Bad gateway</body></html>", "text/html"), unreadable},
        {"NaN in the completion",
         body(R"({"choices":[{"message":{"content":"Hi"},"finish_reason":"stop","logprobs":NaN}]})"),
         unreadable},
        {"not UTF-8", body("{\"choices\":[{\"message\":{\"content\":\"caf\xe9\"}}]}"), unreadable},
        {"nested 10,000 deep", body(R"({"choices":)" + nested(10'000) + "}"), unreadable},
        {"10 MB that is not JSON", body(QByteArray(10 * 1024 * 1024, 'x')), unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(askError(c.reply), c.error);
    }
}

TEST_F(DeepSeekAssistantAnswerTest, ALongAnswerIsKeptWhole)
{
    // The phrase has 8 characters, so the division gives 1,310,720 repeats and exactly 10,485,760
    // characters.
    const QString long10MB = QStringLiteral("We ran. ").repeated(10 * 1024 * 1024 / 8);
    service.setAnswer([&](const FakeChatService::Call&) {
        return FakeChatService::answerWithText(long10MB + QStringLiteral("[#2]"));
    });
    const AskAnswer answer = ask(ownKeyAssistant());
    // The marker [#2] becomes [1] because citations are renumbered in the answer, while the cited
    // ID still belongs to the second source. The long text before it must come through unchanged.
    EXPECT_EQ(answer.text, long10MB + QStringLiteral("[1]"));
    EXPECT_EQ(answer.citedEntryIDs, QStringList{askContext().sources[1].entryID});
}

TEST_F(DeepSeekAssistantAnswerTest, TheProxysExpiredSessionIsReportedAsSuch)
{
    // On the proxy route a 401 is an expired session; the code in the envelope does not appear in
    // the error.
    service.setAnswer([](const FakeChatService::Call&) {
        return LoopbackServer::Reply::json(401, R"({"error":{"code":"UNAUTHORIZED"}})");
    });
    EXPECT_EQ(thrownError([&] { ask(proxyAssistant(QStringLiteral("tok-1"), service.proxyBase())); }),
              JournalError::plan(PlanBlock::sessionExpired));
}

TEST_F(DeepSeekAssistantAnswerTest, AnAnswerThatNeverComesEndsAtTheDeadlineOrAtAStopRequest)
{
    service.holdAnswers();
    // Built by hand because the fixture's helper offers no deadline. The last argument is kept
    // short, so the held answer soon leads to a timeout.
    const DeepSeekAssistant impatient(ProviderAuth::ownKey(secrets), QStringLiteral("mac"), session,
                                      service.endpoint(), QStringLiteral("deepseek-chat"), {}, 0.2);
    EXPECT_EQ(thrownError([&] { ask(impatient); }),
              JournalError::network(QStringLiteral("The request timed out")));

    // The timed-out request may or may not have reached the service.
    const int earlier = int(service.calls().size());
    std::stop_source stop;
    // The question is given just to reach the stop token after it; it equals the default. This
    // assistant comes from the fixture's helper and so does not have the short deadline.
    auto call = std::async(std::launch::async, [&] {
        return thrownError([&] { ask(ownKeyAssistant(), askContext().question, stop.get_token()); });
    });
    // Counted from the earlier number, so that a request already recorded by the first half does
    // not pass for this one.
    ASSERT_TRUE(service.waitForCalls(earlier + 1));
    stop.request_stop();
    EXPECT_EQ(call.get(), JournalError::cancelled());
    // The stop has already ended the call, so the reply released here can no longer change the
    // result.
    service.release(FakeChatService::askKey);
}
