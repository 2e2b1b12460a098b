// The weekly reflection asked of DeepSeek: the request on both routes, the
// reflection made of the reply, and replies that are wrong or odd.
#include "JournalServices/Refiner/DeepSeekAssistant.h"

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

const QDateTime stamped(QDate(2027, 1, 4), QTime(9, 15), QTimeZone::utc());

ReflectionInput weekInput()
{
    ReflectionInput input;
    input.weekID = QStringLiteral("2026-W53");
    input.weekStart = QStringLiteral("2026-12-28");
    input.weekEnd = QStringLiteral("2027-01-03");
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
    input.dominantLanguage = QStringLiteral("id");
    input.timeZone = QTimeZone("Asia/Jakarta");
    return input;
}

LoopbackServer::Reply replyWith(const QJsonObject& object)
{
    return FakeChatService::answerWith(object);
}

class DeepSeekAssistantTest : public ::testing::Test {
protected:
    DeepSeekAssistantTest()
    {
        SessionConfiguration configuration = ProviderSession::configuration();
        configuration.waitsForConnectivity = false;
        session = std::make_shared<HTTPSession>(configuration);
        secrets->setSecret(QStringLiteral("sk-test"), SecretKey::deepSeekAPIKey);
    }

    DeepSeekAssistant assistant(ProviderAuth auth) const
    {
        return DeepSeekAssistant(std::move(auth), QStringLiteral("mac"), session, service.endpoint(),
                                 QString::fromLatin1(DeepSeekRefiner::defaultModel), [] { return stamped; });
    }

    DeepSeekAssistant ownKeyAssistant() const { return assistant(ProviderAuth::ownKey(secrets)); }

    DeepSeekAssistant proxyAssistant(std::optional<QString> token, const QUrl& base) const
    {
        return assistant(ProviderAuth::proxy([token] { return token; }, base));
    }

    // The reflection made of a reply holding this object.
    Reflection reflectionFrom(const QJsonObject& object)
    {
        service.setAnswer([object](const FakeChatService::Call&) { return replyWith(object); });
        return ownKeyAssistant().reflect(weekInput(), {});
    }

    JournalError errorFrom(const LoopbackServer::Reply& reply)
    {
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
    const ReflectionInput input = weekInput();
    const Reflection reflection = ownKeyAssistant().reflect(input, {});

    ASSERT_EQ(service.calls().size(), 1);
    const FakeChatService::Call call = service.calls().first();
    EXPECT_EQ(call.kind, FakeChatService::CallKind::reflection);
    EXPECT_EQ(call.request.method, "POST");
    EXPECT_EQ(call.request.path, "/chat/completions");
    EXPECT_EQ(call.request.header("authorization"), "Bearer sk-test");
    EXPECT_EQ(call.body.keys(),
              (QStringList{"max_tokens", "messages", "model", "response_format", "stream", "temperature"}));
    EXPECT_EQ(call.body.value("model").toString(), "deepseek-chat");
    EXPECT_EQ(call.body.value("response_format").toObject(), (QJsonObject{{"type", "json_object"}}));
    EXPECT_EQ(call.body.value("temperature").toDouble(), 0.5);
    EXPECT_EQ(call.body.value("max_tokens"), QJsonValue(2048));
    EXPECT_EQ(call.body.value("stream"), QJsonValue(false));
    EXPECT_EQ(call.body.value("messages").toArray(),
              (QJsonArray{QJsonObject{{"role", "system"}, {"content", ReflectionPrompt::system()}},
                          QJsonObject{{"role", "user"}, {"content", input.promptText()}}}));

    const QJsonObject answer = FakeChatService::reflection();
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
    for (const QString& written : {base, base.chopped(1), base + u'/'}) {
        SCOPED_TRACE(written.toStdString());
        const Reflection reflection =
            proxyAssistant(QStringLiteral(" tok-1\n"), QUrl(written)).reflect(weekInput(), {});
        EXPECT_EQ(reflection.provider, "deepseek/deepseek-chat");
        const FakeChatService::Call call = service.calls().last();
        EXPECT_EQ(call.request.path, "/api/v1/ai/deepseek/chat/completions");
        EXPECT_EQ(call.request.header("authorization"), "Bearer tok-1");
        EXPECT_EQ(call.body.value("temperature").toDouble(), 0.5);
    }
    EXPECT_EQ(service.calls().size(), 3);
}

TEST_F(DeepSeekAssistantTest, RouteFailuresAndAnEmptyWeekComeFirstAndSendNothing)
{
    ReflectionInput empty = weekInput();
    empty.items.clear();
    EXPECT_EQ(thrownError([&] { ownKeyAssistant().reflect(empty, {}); }),
              JournalError::invalidResponse(QStringLiteral("No entries in week 2026-W53")));
    EXPECT_EQ(
        thrownError([&] { proxyAssistant(QStringLiteral(" \n"), service.proxyBase()).reflect(empty, {}); }),
        JournalError::plan(PlanBlock::signedOut));
    secrets->setSecret(QStringLiteral("  "), SecretKey::deepSeekAPIKey);
    EXPECT_EQ(thrownError([&] { ownKeyAssistant().reflect(weekInput(), {}); }),
              JournalError::missingAPIKey(SecretKey::deepSeekAPIKey));
    EXPECT_TRUE(service.calls().isEmpty());
}

TEST_F(DeepSeekAssistantTest, ThemesComeFromAnArrayOrACommaTextTrimmedAndWithoutRepeats)
{
    const QJsonArray mixed{"#Work", "work.", "Family ", "", 3, "rest", "sleep", "music", "more"};
    EXPECT_EQ(DeepSeekAssistant::themes(mixed), (QStringList{"Work", "Family", "rest", "sleep", "music"}));
    EXPECT_EQ(DeepSeekAssistant::themes(QStringLiteral("family, #work, family")),
              (QStringList{"family", "work"}));
    EXPECT_EQ(DeepSeekAssistant::themes(QStringLiteral(" ##Rest. ,, . ,#")), (QStringList{"Rest"}));
    EXPECT_EQ(DeepSeekAssistant::themes(QJsonArray{QJsonObject{{"name", "work"}}, QJsonArray{"rest"}}),
              QStringList());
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
        EXPECT_TRUE(reflection.themes.isEmpty());
    }

    ReflectionInput noLanguage = weekInput();
    noLanguage.dominantLanguage.reset();
    service.setAnswer([](const FakeChatService::Call&) { return replyWith({{"text", "x"}}); });
    EXPECT_EQ(ownKeyAssistant().reflect(noLanguage, {}).language, std::nullopt);
}

TEST_F(DeepSeekAssistantTest, BadRepliesFailClearlyOrKeepOnlyWhatIsUsable)
{
    const QString noText = QStringLiteral("DeepSeek returned no reflection text");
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

    const QString huge = QStringLiteral("A long week. ").repeated(300'000);
    const Reflection large = reflectionFrom({{"text", huge}, {"themes", QJsonArray{QJsonObject{}, 5}}});
    EXPECT_EQ(large.text, huge.trimmed());
    EXPECT_TRUE(large.themes.isEmpty());
}

TEST_F(DeepSeekAssistantTest, AStopRequestEndsAReflectionThatIsStillAwaited)
{
    service.holdAnswers();
    std::stop_source stop;
    auto call = std::async(std::launch::async, [&] {
        return thrownError([&] { ownKeyAssistant().reflect(weekInput(), stop.get_token()); });
    });
    ASSERT_TRUE(service.waitForCalls(1));
    EXPECT_EQ(service.calls().first().kind, FakeChatService::CallKind::reflection);
    stop.request_stop();
    EXPECT_EQ(call.get(), JournalError::cancelled());
    service.release(FakeChatService::reflectionKey);
}
