/*
 * Drives AccountClient over loopback HTTP and compares recorded requests, decoded answers and
 * thrown JournalErrors with expected values. FakeAccountService keeps sessions and can be switched
 * to refuse or delay, while a plain LoopbackServer gives canned replies. Client calls block until
 * they are answered, fail, reach their deadline or are stopped through the token in their last
 * argument. The servers keep requests in order of arrival, so the order of calls matters wherever
 * a test indexes or counts them.
 */
#include "JournalServices/Account/AccountClient.h"

#include "JournalServices/Account/AccountFailure.h"
#include "JournalServices/Account/DeviceIdentity.h"
#include "support/FakeAccountService.h"
#include "support/LogRecorder.h"
#include "support/PipelineTestLibrary.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace jg;
using jg::test::FakeAccountService;
using jg::test::LoopbackServer;
using namespace std::chrono_literals;

namespace {

// Starts from the provider configuration and turns off waitsForConnectivity. The offline test at
// the end builds its own session and leaves that setting as ProviderSession has it.
std::shared_ptr<HTTPSession> testSession()
{
    SessionConfiguration configuration = ProviderSession::configuration();
    configuration.waitsForConnectivity = false;
    return std::make_shared<HTTPSession>(configuration);
}

// The expected request bodies and canned answers below spell this address out again, so a change
// here has to be made there too.
const QString email = QStringLiteral("a@b.c");

// The slash in the name checks the JSON writer: the expected verify body carries it unescaped.
DeviceInfo thisDevice()
{
    return {QStringLiteral("Desk/top"), QStringLiteral("linux"), QStringLiteral("1.2.0"),
            DeviceIdentity::hashed(QStringLiteral("0b7e7c1a-8d1f-4a59-9a43-5f1d2c3b4a5e"))};
}

class AccountClientTest : public ::testing::Test {
protected:
    // Requests a code and signs in, as the account controller does.
    AccountVerification signIn()
    {
        // These two calls are the first requests the fake records, which is why the table in the
        // first test opens with them.
        client.requestCode(email, QStringLiteral("mac"), QStringLiteral("en"), {});
        return client.verify(email, FakeAccountService::signInCode(), thisDevice(), {});
    }

    // Must stay above the client: members are built in the order of their declaration, and the
    // client's initializer asks the fake for its URL.
    FakeAccountService fake;
    AccountClient client{fake.baseURL(), testSession()};
};

TEST_F(AccountClientTest, EachRouteSendsItsMethodPathHeadersAndExactBody)
{
    const AccountVerification verification = signIn();
    EXPECT_EQ(verification.account.email, email);
    // Added inside the fake, not over HTTP, so this session leaves no entry among the recorded
    // requests.
    const QString otherToken = fake.addSession(
        email, {QStringLiteral("Phone"), QStringLiteral("ios"), QStringLiteral("1.0"), std::nullopt});
    // Revoking needs the session's id, not its token, and the session just added is the last in
    // the list.
    const QString otherID = fake.sessions(email).last().id;

    // The blanks and line breaks around both values must be trimmed off. The table below expects
    // the bare token and device-hash in the headers.
    const AccountDetails details =
        client.account(QStringLiteral("  ") + verification.token + QStringLiteral("\n"),
                       QStringLiteral(" device-hash \n"), {});
    ASSERT_EQ(details.sessions.size(), 2);
    EXPECT_TRUE(details.sessions[0].current);
    EXPECT_EQ(details.sessions[0].device, thisDevice());
    EXPECT_FALSE(details.sessions[1].current);
    // A missing device id and a blank one must both leave the x-gl-device-id header out, as the
    // fourth and fifth rows expect.
    client.account(verification.token, {});
    client.account(verification.token, QStringLiteral("  "), {});
    client.revokeSession(otherID, verification.token, {});
    client.logout(verification.token, {});
    // The revocation ended the phone's session and the logout ended the client's own, so none is
    // left.
    EXPECT_TRUE(fake.sessions(email).isEmpty());
    EXPECT_NE(otherToken, verification.token);

    const QByteArray bearer = "Bearer " + verification.token.toUtf8();
    // The rows stand in the order of the calls above, because the loop pairs them with the
    // requests by index. An empty optional means that the header must be absent, not empty. The
    // JSON keys are in alphabetical order, and the bodies are compared byte for byte.
    const struct {
        QByteArray method;
        QByteArray path;
        QByteArray body;
        std::optional<QByteArray> authorization;
        std::optional<QByteArray> deviceID;
    } expected[] = {
        {"POST", "/api/v1/auth/request-code", R"({"client":"mac","email":"a@b.c","locale":"en"})", {}, {}},
        {"POST",
         "/api/v1/auth/verify",
         R"({"code":"424242","device":{"appVersion":"1.2.0","id":")" + thisDevice().id->toUtf8() +
             R"(","name":"Desk/top","platform":"linux"},"email":"a@b.c"})",
         {},
         {}},
        {"GET", "/api/v1/account", "", bearer, "device-hash"},
        {"GET", "/api/v1/account", "", bearer, {}},
        {"GET", "/api/v1/account", "", bearer, {}},
        {"DELETE", "/api/v1/account/sessions/" + otherID.toUtf8(), "", bearer, {}},
        {"POST", "/api/v1/auth/logout", "", bearer, {}},
    };
    const QList<LoopbackServer::Request> requests = fake.requests();
    // Fatal, because the loop uses the request's index to read the table and would run past its
    // end if there were more requests than rows.
    ASSERT_EQ(requests.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const LoopbackServer::Request& request = requests[i];
        const auto& want = expected[i];
        SCOPED_TRACE(want.method.toStdString() + " " + want.path.toStdString());
        EXPECT_EQ(request.method, want.method);
        EXPECT_EQ(request.path, want.path);
        EXPECT_EQ(request.body, want.body);
        EXPECT_EQ(request.header("accept"), QByteArray("application/json"));
        // Only the two sign-in posts have a body. The GETs, the DELETE and the logout must not
        // name a content type.
        EXPECT_EQ(request.header("content-type"),
                  want.body.isEmpty() ? std::nullopt : std::optional<QByteArray>("application/json"));
        EXPECT_EQ(request.header("authorization"), want.authorization);
        EXPECT_EQ(request.header("x-gl-device-id"), want.deviceID);
    }
}

TEST_F(AccountClientTest, ABlankTokenSendsNothing)
{
    // Covers a null token and one that is blank only after trimming.
    for (const QString& token : {QString(), QStringLiteral("  \n")}) {
        // Each lambda has a type of its own, so std::function gives the three calls a common type
        // to loop over.
        for (const auto& call : std::initializer_list<std::function<void()>>{
                 [&] { client.account(token, QStringLiteral("device"), {}); },
                 [&] { client.logout(token, {}); },
                 [&] { client.revokeSession(QStringLiteral("s1"), token, {}); },
             }) {
            EXPECT_EQ(journalErrorThrownBy(call), JournalError::missingAPIKey(SecretKey::sessionToken));
        }
    }
    // The error has to come from the client itself, before anything reaches the network.
    EXPECT_TRUE(fake.requests().isEmpty());
}

TEST_F(AccountClientTest, TheFakesRefusalsAreSortedAsTheControllerWillSortThem)
{
    // Signs in while the fake still behaves normally, because the later rows need a session that
    // exists.
    const QString token = signIn().token;
    using Switches = FakeAccountService::Switches;
    // Builds a full set of switches with only the given change applied, so that a row can describe
    // its setup in place.
    const auto switches = [](auto change) {
        Switches set;
        change(set);
        return set;
    };
    // Each row is checked twice: for the exact error the client throws, and for the failure that
    // error is sorted into. The call is stored next to the lambda because sorting depends on it as
    // well as on the status.
    const struct {
        const char* name;
        Switches switches;
        AccountCall call;
        std::function<void()> run;
        JournalError expected;
        AccountFailure failure;
    } cases[] = {
        {"a wrong code", switches([](Switches& set) { set.wrongCode = true; }), AccountCall::verify,
         [&] { client.verify(email, FakeAccountService::signInCode(), thisDevice(), {}); },
         JournalError::providerRejected(400, "invalid_code: That code is not right."),
         AccountFailure::wrongCode},
        {"an address the service refuses", Switches(), AccountCall::requestCode,
         [&] { client.requestCode(QStringLiteral("not an address"), "mac", "en", {}); },
         JournalError::providerRejected(400, "invalid_email: That address is not valid."),
         AccountFailure::invalidEmail},
        {"an expired session", switches([](Switches& set) { set.sessionExpired = true; }),
         AccountCall::account, [&] { client.account(token, {}); },
         JournalError::providerRejected(401, "unauthorized: Sign in again."), AccountFailure::sessionExpired},
        {"too many requests", switches([](Switches& set) { set.tooManyRequests = true; }),
         AccountCall::requestCode, [&] { client.requestCode(email, "mac", "en", {}); },
         JournalError::providerRejected(429, "rate_limited: Too many requests."),
         AccountFailure::tooManyTries},
        {"a server error without an envelope", switches([](Switches& set) {
             // With the envelopes off the answer has no text to quote, so the client's own
             // wording, No response body, stands in for the message.
             set.serverError = 503;
             set.envelopes = false;
         }),
         AccountCall::logout, [&] { client.logout(token, {}); },
         JournalError::providerRejected(503, "No response body"), AccountFailure::server},
        {"a device already signed out", Switches(), AccountCall::revokeSession,
         [&] { client.revokeSession(QStringLiteral("sess-404"), token, {}); },
         JournalError::providerRejected(404, "not_found: No such session."), AccountFailure::notFound},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Replaces the whole set, so a switch turned on by one row does not carry over into the
        // next.
        fake.setSwitches(testCase.switches);
        const std::optional<JournalError> error = journalErrorThrownBy(testCase.run);
        EXPECT_EQ(error, testCase.expected);
        // The check above does not end the test, so the optional may still be empty here and must
        // not be dereferenced unasked.
        if (error) {
            // Sorting takes an exception_ptr, so the error that was caught is wrapped once more.
            EXPECT_EQ(AccountFailures::classify(std::make_exception_ptr(*error), testCase.call),
                      testCase.failure);
        }
    }
    // Back to normal, the session still works.
    fake.setSwitches(Switches());
    // Shows too that the expired and revoked rows refused their calls without ending the session.
    EXPECT_EQ(client.account(token, {}).account.email, email);
}

TEST(AccountClientRoutes, SessionIDsStayOneSegmentAndBasesGetOneSlash)
{
    LoopbackServer server;
    // One reply serves all three requests, since none of these calls needs an answer body.
    server.replyAlways(LoopbackServer::Reply::text(204, QByteArray()));
    // An id is data, not path: a slash left as it is would start a new segment and a question mark
    // a query. So a/b?c% travels as a%2Fb%3Fc%25, where the percent sign itself becomes %25.
    AccountClient(server.url(QStringLiteral("/api/v1/")), testSession())
        .revokeSession(QStringLiteral("a/b?c%"), QStringLiteral("t"), {});
    // Two trailing slashes on the base must still give one before the route, and a base of a
    // single slash gives /auth/logout, not //auth/logout.
    AccountClient(server.url(QStringLiteral("/api/v1//")), testSession()).logout(QStringLiteral("t"), {});
    AccountClient(server.url(QStringLiteral("/")), testSession()).logout(QStringLiteral("t"), {});

    const QList<LoopbackServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].path, QByteArray("/api/v1/account/sessions/a%2Fb%3Fc%25"));
    EXPECT_EQ(requests[1].path, QByteArray("/api/v1/auth/logout"));
    EXPECT_EQ(requests[2].path, QByteArray("/auth/logout"));
}

TEST(AccountClientRoutes, BaseURLOverridesAreCheckedAndPlainHTTPIsOnlyForThisMachine)
{
    const QUrl root = AccountClient::defaultBaseURL();
    EXPECT_EQ(root.scheme(), QStringLiteral("https"));
    EXPECT_EQ(root.path(), QStringLiteral("/api/v1"));

    const test::LogRecorder logs;
    const struct {
        std::optional<QString> override;
        QUrl expected;
    } rows[] = {
        {std::nullopt, root},
        {QStringLiteral(""), root},
        {QStringLiteral(" \n"), root},
        {QStringLiteral("ftp://accounts.example.com/api/v1"), root},
        {QStringLiteral("accounts.example.com/api/v1"), root},
        {QStringLiteral("https://"), root},
        {QStringLiteral("https:///api/v1"), root},
        {QStringLiteral("  https://accounts.example.com/api/v1/ \n"),
         QUrl(QStringLiteral("https://accounts.example.com/api/v1/"))},
        {QStringLiteral("HTTPS://accounts.example.com/v1"),
         QUrl(QStringLiteral("https://accounts.example.com/v1"))},
        {QStringLiteral("http://127.0.0.1:8123/api/v1"),
         QUrl(QStringLiteral("http://127.0.0.1:8123/api/v1"))},
        {QStringLiteral("http://localhost:8123/api/v1"),
         QUrl(QStringLiteral("http://localhost:8123/api/v1"))},
        {QStringLiteral("http://[::1]:8123/"), QUrl(QStringLiteral("http://[::1]:8123/"))},
    };
    for (const auto& row : rows) {
        // An absent override gets a text of its own, since it would otherwise look like the empty
        // one in the trace.
        SCOPED_TRACE(row.override.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(AccountClient::baseURL(row.override), row.expected);
    }
    // Has to come before the remote addresses are tried, as those do log such a line. The rows
    // above fall back without one.
    EXPECT_TRUE(logs.linesStartingWith(QStringLiteral("account: ignoring")).isEmpty());

    // The address, the code and the token would travel in clear.
    for (const QString& remote : {QStringLiteral("http://accounts.example.com/api/v1"),
                                  QStringLiteral("HTTP://192.168.1.20:8080/")}) {
        EXPECT_EQ(AccountClient::baseURL(remote), root);
    }
    // Two refused addresses give two equal lines. The line names the option and the reason but
    // does not repeat the address.
    EXPECT_EQ(
        logs.linesStartingWith(QStringLiteral("account: ")),
        QStringList(2,
                    QStringLiteral(
                        "account: ignoring --account-server (plain http is allowed only for this machine)")));
}

TEST(AccountClientAnswers, FailuresAndLenientAnswers)
{
    LoopbackServer server;
    AccountClient client(server.url(QStringLiteral("/api/v1")), testSession());
    const QString longToken(40, QLatin1Char('k'));
    // A member without its surrounding braces, so each answer below can put it in an object
    // together with other members.
    const QString accountMember =
        QStringLiteral(R"("account":{"id":"u1","email":"a@b.c","createdAt":"2024-05-01T10:00:00Z"})");
    // Longer than the 500 characters an error message may keep.
    const QString longText(600, QLatin1Char('x'));

    enum class Call { requestCode, verify, account, logout, revoke };
    // The token matters only to the account, logout and revoke calls; the other two ignore it.
    const auto run = [&](Call call, const QString& token) {
        switch (call) {
        case Call::requestCode:
            client.requestCode(email, QStringLiteral("mac"), QStringLiteral("en"), {});
            break;
        case Call::verify:
            client.verify(email, QStringLiteral("123456"), thisDevice(), {});
            break;
        case Call::account:
            client.account(token, {});
            break;
        case Call::logout:
            client.logout(token, {});
            break;
        case Call::revoke:
            client.revokeSession(QStringLiteral("s1"), token, {});
            break;
        }
    };
    // Masking has to come before cutting. In the row with the token at the limit, 480 characters
    // and a 40-character token make 520, and a cut at 500 would leave 20 characters of the token
    // in the message; expected are the 480 and three bullets. In the long envelope, the 11
    // characters of the code, colon and space leave room for 489 of the text. The padded token in
    // the masking row shows that the trimmed form is what gets looked for.
    const struct {
        const char* name;
        Call call;
        int status;
        QByteArray body;
        std::optional<JournalError> expected; // nothing: succeeds
        // Rows that do not depend on the token leave it out and get this one.
        QString token = QStringLiteral("token");
    } rows[] = {
        {"204 ends a code request", Call::requestCode, 204, "", std::nullopt},
        {"204 ends a logout", Call::logout, 204, "", std::nullopt},
        {"204 ends a revocation", Call::revoke, 204, "", std::nullopt},
        {"a 2xx answer body is ignored", Call::logout, 200, "not json", std::nullopt},
        {"304 is a failure", Call::logout, 304, "", JournalError::providerRejected(304, "No response body")},
        {"full envelope", Call::verify, 400,
         R"({"error":{"code":"invalid_code","message":"That code is not right."}})",
         JournalError::providerRejected(400, "invalid_code: That code is not right.")},
        {"message-only envelope, trimmed", Call::requestCode, 422,
         R"({"error":{"message":"  Bad address. \n"}})", JournalError::providerRejected(422, "Bad address.")},
        {"empty envelope falls back to the body", Call::account, 403, R"({"error":{}})",
         JournalError::providerRejected(403, R"({"error":{}})")},
        {"JSON without an envelope", Call::account, 400, R"({"detail":"no"})",
         JournalError::providerRejected(400, R"({"detail":"no"})")},
        {"empty 500", Call::logout, 500, "", JournalError::providerRejected(500, "No response body")},
        {"long text cut", Call::logout, 502, longText.toUtf8(),
         JournalError::providerRejected(502, longText.left(500))},
        {"long envelope cut", Call::logout, 429,
         FakeAccountService::envelope(QStringLiteral("slow_down"), longText),
         JournalError::providerRejected(429, (QStringLiteral("slow_down: ") + longText).left(500))},
        {"40-character token masked", Call::account, 401,
         FakeAccountService::envelope(QStringLiteral("unauthorized"),
                                      QStringLiteral("token ") + longToken + " expired"),
         JournalError::providerRejected(401,
                                        QStringLiteral("unauthorized: token \u2022\u2022\u2022 expired")),
         QStringLiteral(" ") + longToken + QStringLiteral("\n")},
        {"token cut at the length limit masked", Call::logout, 401,
         (QString(480, QLatin1Char('y')) + longToken).toUtf8(),
         JournalError::providerRejected(401, QString(480, QLatin1Char('y')) +
                                                 QStringLiteral("\u2022\u2022\u2022")),
         longToken},
        {"3-character token not masked", Call::account, 401, "bad abc token",
         JournalError::providerRejected(401, "bad abc token"), QStringLiteral("abc")},
        {"blank sign-in token", Call::verify, 200,
         (QStringLiteral(R"({"token":"  ",)") + accountMember + "}").toUtf8(),
         JournalError::invalidResponse("The sign-in answer had no token")},
        {"sign-in answer without account", Call::verify, 200, R"({"token":"t"})",
         JournalError::invalidResponse("The sign-in answer could not be read")},
        {"sign-in answer not JSON", Call::verify, 200, "<html>",
         JournalError::invalidResponse("The sign-in answer could not be read")},
        {"account answer with a bad date", Call::account, 200,
         R"({"account":{"id":"u1","email":"a@b.c","createdAt":"yesterday"}})",
         JournalError::invalidResponse("The account answer could not be read")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Set before each call, and in force until the next row replaces it.
        server.replyAlways(LoopbackServer::Reply::json(row.status, row.body));
        // A call that returns normally yields an empty optional, which matches the rows that
        // expect success.
        EXPECT_EQ(journalErrorThrownBy([&] { run(row.call, row.token); }), row.expected);
    }

    // Lenient below the top level: one session without an id empties the
    // list, a "current" that is not a Boolean reads false.
    server.replyAlways(LoopbackServer::Reply::json(
        200, (QStringLiteral("{") + accountMember +
              R"(,"sessions":[{"id":"s1","device":{"name":"Mac"}},{"device":{"name":"Phone"}}]})")
                 .toUtf8()));
    const AccountDetails withoutID = client.account(QStringLiteral("t"), {});
    EXPECT_EQ(withoutID.account.id, QStringLiteral("u1"));
    EXPECT_TRUE(withoutID.sessions.isEmpty());
    server.replyAlways(LoopbackServer::Reply::json(
        200, (QStringLiteral("{") + accountMember +
              R"(,"sessions":[{"id":"s1","current":"yes","lastSeenAt":"soon","device":7}],"extra":1})")
                 .toUtf8()));
    const AccountDetails lenient = client.account(QStringLiteral("t"), {});
    ASSERT_EQ(lenient.sessions.size(), 1);
    // Each unusable value falls back by itself: the text yes reads as false, soon as no time, and
    // the number 7 as an empty device. The unknown member called extra is ignored.
    EXPECT_EQ(lenient.sessions[0], (AccountSession{QStringLiteral("s1"), DeviceInfo(), std::nullopt, false}));

    // The sign-in token comes back as sent.
    server.replyAlways(LoopbackServer::Reply::json(
        200, (QStringLiteral(R"({"token":" tok ",)") + accountMember + "}").toUtf8()));
    // The client trims a token when it uses it, not when it receives it, so the spaces survive
    // here. A token of nothing but blanks is refused, as a row above shows.
    EXPECT_EQ(client.verify(email, QStringLiteral("123456"), thisDevice(), {}).token,
              QStringLiteral(" tok "));
}

TEST(AccountClientAnswers, ServiceErrorCodeIsTheMachineWordBeforeTheColon)
{
    const auto code = [](const std::exception_ptr& error) {
        return AccountClient::serviceErrorCode(error);
    };
    // Wraps the text in a rejection with status 400, the kind of error from which a code can be
    // read.
    const auto rejected = [](const char* text) {
        return std::make_exception_ptr(JournalError::providerRejected(400, QString::fromUtf8(text)));
    };
    EXPECT_EQ(code(rejected("invalid_code: That code is not right.")), QStringLiteral("invalid_code"));
    // Without a colon the whole text counts as the code, provided it is one word.
    EXPECT_EQ(code(rejected("rate-limited")), QStringLiteral("rate-limited"));
    EXPECT_EQ(code(rejected("kode_salah2: x")), QStringLiteral("kode_salah2"));
    // A space before the colon, or in a text without one, marks a sentence and not a code.
    EXPECT_EQ(code(rejected("That code is not right.")), std::nullopt);
    EXPECT_EQ(code(rejected("bad code: x")), std::nullopt);
    EXPECT_EQ(code(rejected("")), std::nullopt);
    // The same text gives no code when it comes in another kind of error, so the type is checked
    // as well as the wording.
    EXPECT_EQ(code(std::make_exception_ptr(JournalError::network("invalid_code: x"))), std::nullopt);
    EXPECT_EQ(code(std::make_exception_ptr(std::runtime_error("invalid_code"))), std::nullopt);
    // A null exception_ptr must be checked for, since rethrowing one is undefined.
    EXPECT_EQ(code(nullptr), std::nullopt);
}

TEST(AccountClientDeadline, ASlowServiceTimesOutAtTheDeadlineAndAStopCancels)
{
    FakeAccountService fake;
    FakeAccountService::Switches slow;
    slow.delay = 30s; // cut short when the fake goes away
    fake.setSwitches(slow);

    // Half a second, far below the fake's delay of 30, so only the deadline can end this call.
    AccountClient client(fake.baseURL(), testSession(), 0.5);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(journalErrorThrownBy(
                  [&] { client.requestCode(email, QStringLiteral("mac"), QStringLiteral("en"), {}); }),
              JournalError::network(QStringLiteral("The request timed out")));
    // The bound is generous so that a slow machine does not fail the test. It only has to show
    // that the call ended before the delayed answer was due.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s) << "the call waited for the answer";

    // This deadline lies beyond the 30-second delay, so an early end can come only from the stop.
    AccountClient patient(fake.baseURL(), testSession(), 60);
    // Declared before the thread that uses it. The jthread joins when it is destroyed, which
    // happens first, so the source outlives it.
    std::stop_source stop;
    std::jthread canceller([&] {
        // The request that timed out is already counted, so the second one is the logout. Waiting
        // for it makes the stop hit a call in flight, not one still to be sent.
        if (fake.waitForRequests(2)) {
            stop.request_stop();
        }
    });
    EXPECT_EQ(journalErrorThrownBy([&] { patient.logout(QStringLiteral("token"), stop.get_token()); }),
              JournalError::cancelled());
}

TEST(AccountClientDeadline, ACallMadeOfflineEndsAtTheDeadline)
{
    // The server in the block picks a free port and is gone at the closing brace, which leaves a
    // port on which nothing listens.
    int closedPort = 0;
    {
        const LoopbackServer gone;
        closedPort = gone.port();
    }
    SessionConfiguration configuration = ProviderSession::configuration();
    configuration.isOnline = [] {
        return false;
    };
    // Sends connections for the made-up host to the closed local port, so the test needs neither a
    // name lookup nor an outside network.
    configuration.connectTo.insert(QStringLiteral("accounts.example.test"),
                                   QStringLiteral("127.0.0.1:%1").arg(closedPort));
    AccountClient client(QUrl(QStringLiteral("https://accounts.example.test/api/v1")),
                         std::make_shared<HTTPSession>(configuration), 0.5);
    // The caller must see the time-out, not the failed connection underneath, since the session is
    // told that the machine is offline.
    EXPECT_EQ(journalErrorThrownBy([&] { client.logout(QStringLiteral("token"), {}); }),
              JournalError::network(QStringLiteral("The request timed out")));
}

} // namespace
