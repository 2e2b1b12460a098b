// The account's journal settings on the service, against the fake account
// service on 127.0.0.1: the endpoint under any base, the bearer token, the
// exact change body, how answers and failures read, and an exchange bounded
// by the client's own deadline and ended at once by a stop request.
#include "JournalServices/Account/JournalSettingsClient.h"

#include "JournalServices/Http/HTTPSend.h"
#include "support/FakeAccountService.h"
#include "support/ThrownError.h"

#include <gtest/gtest.h>
#include <thread>

namespace jg {

namespace {

using test::FakeAccountService;
using test::LoopbackServer;
using test::thrownError;

const QString email = QStringLiteral("ana@example.com");

class JournalSettingsClientTest : public ::testing::Test {
protected:
    // Gives a new client for each call, so a test can change the timeout or the service's answer
    // between calls without carrying anything over in the client itself.
    JournalSettingsClient client(double timeout = JournalSettingsClient::defaultTimeout) const
    {
        return JournalSettingsClient(service.baseURL(), ProviderSession::shared(), timeout);
    }
    void answer(int status, const QByteArray& body)
    {
        // Starts from default switches, so an earlier failure or stall set by the same test does
        // not linger beside the new answer.
        FakeAccountService::Switches switches;
        switches.settingsAnswer = LoopbackServer::Reply::text(status, body, "application/json");
        service.setSwitches(switches);
    }

    FakeAccountService service;
    // Must stay below service: members are initialized in order of declaration, and this one calls
    // into the service to get its token.
    QString token =
        service.addSession(email, {QStringLiteral("Test"), QStringLiteral("linux"), QStringLiteral("1")});
};

} // namespace

// Covers the address, the headers and the bodies of a read and a change. The base already ends in
// a path, as the request path /api/v1/journal/settings shows, so joining must append to it and
// neither replace it nor double a slash.
TEST_F(JournalSettingsClientTest, AnyTrailingSlashesGiveOneEndpointAndTheTokenGoesTrimmed)
{
    const QString base = service.baseURL().toString();
    for (const QString& root : {base, base + QStringLiteral("/"), base + QStringLiteral("///")}) {
        EXPECT_EQ(JournalSettingsClient(QUrl(root)).settingsURL(),
                  QUrl(base + QStringLiteral("/journal/settings")))
            << root.toStdString();
    }
    EXPECT_EQ(JournalSettingsClient::defaultTimeout, 20);

    // The blanks around the token must not reach the header: the check below expects Bearer
    // followed by the bare token.
    EXPECT_EQ(client().fetch(QStringLiteral(" ") + token + QStringLiteral(" "), {}), JournalSettings{true});
    EXPECT_EQ(client().update(false, token, {}), JournalSettings{false});
    // Asks the fake service itself, which shows that the change arrived and that the client did
    // not merely echo the value.
    EXPECT_FALSE(service.weeklyReflections(email));
    const QList<LoopbackServer::Request> requests = service.requests();
    // Stops the test if the count is wrong, because the lines below index both entries.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/api/v1/journal/settings");
    EXPECT_EQ(requests[0].header("authorization"), "Bearer " + token.toUtf8());
    EXPECT_EQ(requests[0].header("accept"), "application/json");
    // A read has no body, so it must not announce a content type; only the change does.
    EXPECT_EQ(requests[0].header("content-type"), std::nullopt);
    EXPECT_EQ(requests[1].method, "PATCH");
    EXPECT_EQ(requests[1].body, R"({"weeklyReflections":false})");
    EXPECT_EQ(requests[1].header("content-type"), "application/json");

    // An empty or blank token is refused as a missing key before any connection is made, for reads
    // and changes alike, so the request count stays at 2.
    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        const JournalError error = thrownError([&] { client().fetch(blank, {}); });
        EXPECT_EQ(error.kind(), JournalError::Kind::missingAPIKey);
        thrownError([&] { client().update(true, blank, {}); });
    }
    EXPECT_EQ(service.requests().size(), 2) << "a blank token sends nothing";
}

// The value may be a boolean, the number 1 or the word true in any case with blanks around it. The
// number 2 is none of these, so the search moves on from the top level to settings and finds false
// there. With no usable value in either place the answer is an error, never a silent default.
TEST_F(JournalSettingsClientTest, ReadAnswersTakeTheValueFromTheTopOrFromSettings)
{
    const QString unreadable = QStringLiteral("The journal settings answer could not be read");
    const struct {
        QByteArray body;
        std::optional<bool> expected;
    } cases[] = {
        {R"({"weeklyReflections": false})", false},
        {R"({"weeklyReflections": 1})", true},
        {R"({"settings":{"weeklyReflections":" TRUE "}})", true},
        {R"({"weeklyReflections": 2, "settings": {"weeklyReflections": false}})", false},
        {R"({"weeklyReflections": null})", std::nullopt},
        {"", std::nullopt},
        {"[]", std::nullopt},
        {"not json", std::nullopt},
        {QByteArray(5000, '[') + QByteArray(5000, ']'), std::nullopt},
        {R"({"weeklyReflections": true, "padding": ")" + QByteArray(3 * 1024 * 1024, 'x') + R"("})",
         std::nullopt},
    };
    for (const auto& testCase : cases) {
        // Cut to 60 bytes because two of the bodies are thousands or millions of bytes long and
        // would flood a failure message.
        SCOPED_TRACE(testCase.body.left(60).toStdString());
        answer(200, testCase.body);
        if (testCase.expected) {
            EXPECT_EQ(client().fetch(token, {}), JournalSettings{*testCase.expected});
        } else {
            const JournalError error = thrownError([&] { client().fetch(token, {}); });
            EXPECT_EQ(error.kind(), JournalError::Kind::invalidResponse);
            EXPECT_EQ(error.text(), unreadable);
        }
    }
}

// Each call asks for true. A successful answer with no body, only line breaks or an empty object
// confirms that value, while a value sent by the service wins over the one asked for, hence false
// in the fourth row. Text that is not JSON is still an error, since it confirms nothing.
TEST_F(JournalSettingsClientTest, ChangeAnswersWithoutAValueGiveTheValueAskedFor)
{
    const struct {
        int status;
        QByteArray body;
        std::optional<bool> expected;
    } cases[] = {
        {204, "", true},
        {200, "\n\n", true},
        {200, "{}", true},
        {200, R"({"weeklyReflections": false})", false},
        {200, "not json", std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.body.toStdString());
        answer(testCase.status, testCase.body);
        if (testCase.expected) {
            EXPECT_EQ(client().update(true, token, {}), JournalSettings{*testCase.expected});
        } else {
            EXPECT_EQ(thrownError([&] { client().update(true, token, {}); }).kind(),
                      JournalError::Kind::invalidResponse);
        }
    }
}

// Goes from the status that overrides the body to those whose body is quoted. 401 always reads as
// an expired session here; other failures become the service's code and message joined by a colon,
// with the caller's token masked if the message repeats it.
TEST_F(JournalSettingsClientTest, FailuresReadAsTheServiceSaysWithTheTokenMasked)
{
    // Refused whatever the body says: the session is over.
    answer(401, R"({"error":{"code":"forbidden","message":"x"}})");
    EXPECT_EQ(thrownError([&] { client().fetch(token, {}); }).errorDescription(),
              JournalError::plan(PlanBlock::sessionExpired).errorDescription());
    EXPECT_EQ(thrownError([&] { client().update(false, token, {}); }).kind(), JournalError::Kind::plan);

    FakeAccountService::Switches forbidden;
    forbidden.failure = {403, QStringLiteral("forbidden"), QStringLiteral("Not for you")};
    service.setSwitches(forbidden);
    const JournalError refused = thrownError([&] { client().fetch(token, {}); });
    EXPECT_EQ(refused.kind(), JournalError::Kind::providerRejected);
    // The status is kept beside the text, so callers can tell refusals apart without parsing the
    // message.
    EXPECT_EQ(refused.statusCode(), 403);
    EXPECT_EQ(refused.text(), QStringLiteral("forbidden: Not for you"));

    FakeAccountService::Switches broken;
    // The service repeats the token in its own message, which would otherwise end up in whatever
    // shows or logs the error.
    broken.failure = {500, QStringLiteral("server_error"),
                      QStringLiteral("Token ") + token + QStringLiteral(" failed")};
    service.setSwitches(broken);
    // Makes sure the token is a long one: masking depends on length, as the three-character token
    // further down shows.
    ASSERT_EQ(token.size(), 40);
    EXPECT_EQ(thrownError([&] { client().fetch(token, {}); }).text(),
              QStringLiteral("server_error: Token \u2022\u2022\u2022 failed"));
    // Three characters could be any word: left alone (the fake refuses the
    // unknown token before it reads the route, with the same failure).
    broken.failure->message = QStringLiteral("Token abc failed");
    service.setSwitches(broken);
    EXPECT_EQ(thrownError([&] { client().fetch(QStringLiteral("abc"), {}); }).text(),
              QStringLiteral("server_error: Token abc failed"));
}

// Two ways to end a call that gets no answer. The gate holds each request at the service, first
// until the short deadline of the client passes and then until another thread asks for a stop.
TEST_F(JournalSettingsClientTest, AStalledServiceEndsAtTheDeadlineOrAtOnceOnAStopRequest)
{
    FakeAccountService::Switches stalled;
    // The test keeps its hold on the gate so it can count arrivals and see whether a request was
    // let through.
    stalled.stall = std::make_shared<test::RequestGate>();
    service.setSwitches(stalled);

    // Half a second instead of the default 20, so the test waits only briefly for the deadline.
    const JournalError late = thrownError([&] { client(0.5).fetch(token, {}); });
    EXPECT_EQ(late.kind(), JournalError::Kind::network);
    // Compared with the mapped transport error rather than a literal, so the client's own deadline
    // must read just like a timeout reported by the transport.
    EXPECT_EQ(late.text(),
              HTTP::mapTransportError(std::make_exception_ptr(URLError(URLError::timedOut))).text());

    std::stop_source stop;
    std::optional<JournalError> cancelled;
    std::thread call([&] { cancelled = thrownError([&] { client().fetch(token, stop.get_token()); }); });
    // The timed-out request above was the first arrival, so the second is the one from the thread.
    // Waiting for it makes the stop hit an exchange under way and not a call that has yet to send
    // anything.
    while (stalled.stall->arrived() < 2) {
        std::this_thread::yield();
    }
    stop.request_stop();
    // Joining comes before cancelled is read: the thread writes it, and the join makes that write
    // visible here.
    call.join();
    EXPECT_FALSE(stalled.stall->passed()) << "ended before the service answered";
    EXPECT_EQ(cancelled->kind(), JournalError::Kind::cancelled);
    // Opened only after the check of passed(), because an open gate would let the service answer
    // and the check would prove nothing.
    stalled.stall->open();
}

} // namespace jg
