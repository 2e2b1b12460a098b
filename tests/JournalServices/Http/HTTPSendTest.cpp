/*
 * Drives the HTTP send path against loopback servers and checks what callers get back: an answer,
 * or a JournalError with a short text. Table tests cover how errors, rejections and body limits
 * are treated; others run single exchanges through a session from testSession and catch the
 * failure with thrownError. Cancellation tests stop a transfer from a second thread through a stop
 * token. Servers and sessions are local to each test, so the requests counted on a server belong
 * to that test alone.
 */
#include "JournalServices/Http/HTTPSend.h"

#include "JournalCore/Support/SecretStore.h"
#include "JournalServices/Http/ProviderAuth.h"
#include "JournalServices/Http/ProviderSession.h"
#include "JournalServices/Refiner/DeepSeekRefiner.h"
#include "JournalServices/Speech/ElevenLabsTranscriber.h"
#include "support/AudioFixtures.h"
#include "support/LoopbackServer.h"
#include "support/ThrownError.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <QFileInfo>
#include <QTemporaryDir>
#include <stdexcept>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

using namespace jg;
using jg::test::LoopbackServer;
using jg::test::thrownError;
using Reply = LoopbackServer::Reply;
using namespace std::chrono_literals;

namespace {

// Uses the ProviderSession configuration unless a test hands in an altered copy. It returns a
// shared pointer because the transcriber and refiner are given the pointer itself, while
// HTTP::send takes a plain reference.
std::shared_ptr<HTTPSession>
testSession(SessionConfiguration configuration = ProviderSession::configuration())
{
    return std::make_shared<HTTPSession>(std::move(configuration));
}

// A port on 127.0.0.1 where nothing listens.
int closedPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port field asks the kernel to pick any free port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    // The socket never listened and is closed by now, so a connection to this port is refused.
    // Nothing reserves the number any longer, which lets OfflineRequestGoesOutOnceTheNetworkIsBack
    // start a server on it later.
    return ntohs(address.sin_port);
}

// Picks a new port at each call, so two calls need not give the same URL.
QUrl closedURL()
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()));
}

// Measured on the steady clock, which an adjustment of the system time does not move.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST(HTTPSendTest, TransportFailuresBecomeShortNetworkTexts)
{
    struct Case {
        // An exception_ptr lets one table hold errors of unrelated types, down to a thrown int.
        std::exception_ptr error;
        QString description;
    };
    // Builds the expected text through JournalError itself, so the rows only spell out the part
    // after the common prefix.
    const auto network = [](const char* text) {
        return JournalError::network(QString::fromLatin1(text)).errorDescription();
    };
    // Several codes share one text: both name lookup failures, and the five codes for TLS and
    // certificates. A code without a text keeps its number, as in "URL error 42". System errors
    // map by errno in either category, and ENOSPC, which has no text here, falls back to its type
    // name. The same happens to the runtime_error, whose own message must not show. A cancellation
    // is not reported as a network problem, and a JournalError passes through unchanged.
    const Case cases[] = {
        {std::make_exception_ptr(URLError(URLError::timedOut)), network("The request timed out")},
        {std::make_exception_ptr(URLError(URLError::notConnectedToInternet)),
         network("Not connected to the internet")},
        {std::make_exception_ptr(URLError(URLError::networkConnectionLost)),
         network("The network connection was lost")},
        {std::make_exception_ptr(URLError(URLError::cannotFindHost)), network("Cannot find the server")},
        {std::make_exception_ptr(URLError(URLError::dnsLookupFailed)), network("Cannot find the server")},
        {std::make_exception_ptr(URLError(URLError::cannotConnectToHost)),
         network("Cannot connect to the server")},
        {std::make_exception_ptr(URLError(URLError::secureConnectionFailed)),
         network("Secure connection failed")},
        {std::make_exception_ptr(URLError(URLError::serverCertificateUntrusted)),
         network("Secure connection failed")},
        {std::make_exception_ptr(URLError(URLError::serverCertificateHasBadDate)),
         network("Secure connection failed")},
        {std::make_exception_ptr(URLError(URLError::serverCertificateNotYetValid)),
         network("Secure connection failed")},
        {std::make_exception_ptr(URLError(URLError::serverCertificateHasUnknownRoot)),
         network("Secure connection failed")},
        {std::make_exception_ptr(URLError(-1011)), network("URL error -1011")},
        {std::make_exception_ptr(URLError(42)), network("URL error 42")},
        {std::make_exception_ptr(URLError(URLError::cancelled)), QStringLiteral("Cancelled")},
        {std::make_exception_ptr(std::system_error(ECONNREFUSED, std::generic_category())),
         network("Cannot connect to the server")},
        {std::make_exception_ptr(std::system_error(ETIMEDOUT, std::system_category())),
         network("The request timed out")},
        {std::make_exception_ptr(std::system_error(ECANCELED, std::generic_category())),
         QStringLiteral("Cancelled")},
        {std::make_exception_ptr(std::system_error(ENOSPC, std::generic_category())),
         network("std::system_error")},
        {std::make_exception_ptr(std::runtime_error("curl said something")), network("std::runtime_error")},
        {std::make_exception_ptr(7), network("int")},
        {std::make_exception_ptr(JournalError::storage(QStringLiteral("disk full"))),
         QStringLiteral("Storage problem: disk full")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HTTP::mapTransportError(c.error).errorDescription(), c.description);
    }
}

// MARK: Deadlines

TEST(HTTPSendTest, WithDeadlineReturnsTheResultOrTimesOutOrPassesTheOperationsError)
{
    EXPECT_EQ(HTTP::withDeadline(5, [](std::stop_token) { return 42; }), 42);

    // An operation that ends only when told to. It throws the same cancelled error whoever asked,
    // so withDeadline itself has to know whether the deadline or the caller caused the stop, and
    // report timedOut in the first case only.
    const auto waitsForStop = [](std::stop_token stop) {
        while (!stop.stop_requested()) {
            std::this_thread::sleep_for(1ms);
        }
        throw URLError(URLError::cancelled);
    };
    // Zero and negative limits must time out just like a short one, and not be taken for "no
    // limit".
    for (double seconds : {-3.0, 0.0, 0.05}) {
        try {
            HTTP::withDeadline(seconds, waitsForStop);
            ADD_FAILURE() << "no time-out after " << seconds;
        } catch (const URLError& error) {
            EXPECT_EQ(error.code(), URLError::timedOut) << seconds;
        }
    }

    EXPECT_THROW(HTTP::withDeadline(5, [](std::stop_token) -> int { throw std::runtime_error("own"); }),
                 std::runtime_error);

    // Stopping the caller reaches the operation; that is a cancellation, not a time-out.
    std::stop_source caller;
    // The stop comes after 30 ms, far inside the 30 s deadline, so the deadline cannot be the
    // cause. The thread is declared after the stop source it refers to and is therefore joined
    // before that source is destroyed.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(30ms);
        caller.request_stop();
    });
    try {
        HTTP::withDeadline(30, waitsForStop, caller.get_token());
        ADD_FAILURE() << "no cancellation";
    } catch (const URLError& error) {
        EXPECT_EQ(error.code(), URLError::cancelled);
    }
}

// MARK: Exchanges with a fake server

TEST(HTTPSendTest, SendReturnsTheBodyOfASuccessfulAnswerUnread)
{
    LoopbackServer server;
    // An HTML page where a client would expect JSON: with status 200 it must come back as it is,
    // since judging the content is left to the caller.
    server.replyAlways(Reply::text(200, "<html><body>Gateway login</body></html>", "text/html"));
    auto session = testSession();
    HTTPRequest request(server.url(QStringLiteral("/v1/thing?x=1")), "POST", 10);
    request.body = R"({"a":1})";
    request.setHeader("Content-Type", "application/json");
    request.setHeader("Authorization", "Bearer tok");

    // The 90 is the deadline in seconds for the whole exchange, apart from the 10 given to the
    // request. The last argument says whether the request goes through the proxy, which changes
    // how a rejection is read.
    const HTTPResult result = HTTP::send(request, *session, 90, false);
    EXPECT_EQ(result.response.statusCode, 200);
    EXPECT_EQ(result.body, "<html><body>Gateway login</body></html>");
    EXPECT_EQ(result.response.header("content-type"), std::optional<QByteArray>("text/html"));

    ASSERT_EQ(server.requests().size(), 1);
    const auto sent = server.requests().first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/v1/thing?x=1");
    EXPECT_EQ(sent.body, R"({"a":1})");
    // The name was set with a capital and is looked up in lower case, so the lookup must not
    // depend on its spelling.
    EXPECT_EQ(sent.header("authorization"), std::optional<QByteArray>("Bearer tok"));
    EXPECT_EQ(sent.header("content-type"), std::optional<QByteArray>("application/json"));
    // libcurl can add an Expect header to uploads by itself and then hold the body back for an
    // interim answer, so its absence is checked.
    EXPECT_FALSE(sent.header("expect"));
    EXPECT_FALSE(sent.header("cookie"));
}

TEST(HTTPSendTest, SendTurnsRejectionsIntoTheirErrorTexts)
{
    struct Case {
        Reply reply;
        // Passed on to send as its proxy flag; it decides whether a JSON error body is taken apart
        // or quoted.
        bool proxy;
        QString description;
    };
    // With the flag set, code and message are picked out of the JSON and tidied: " Rate_Limited "
    // and " Too many requests " become "rate_limited: Too many requests". A 401 there means that
    // the session has expired. Without the flag, a 401 is an ordinary rejection and its body is
    // quoted as it came. A body that is not JSON is quoted without its final line break, and an
    // empty one gets a fixed text.
    const Case cases[] = {
        {Reply::json(429, R"({"error":{"code":" Rate_Limited ","message":" Too many requests "}})"), true,
         QStringLiteral("Provider rejected the request (429): rate_limited: Too many requests")},
        {Reply::json(401, R"({"error":{"code":"unauthorized","message":"token expired"}})"), true,
         QStringLiteral("Your session expired: sign in again")},
        {Reply::json(401, R"({"detail":{"status":"invalid_api_key","message":"Invalid API key"}})"), false,
         QStringLiteral(
             R"(Provider rejected the request (401): {"detail":{"status":"invalid_api_key","message":"Invalid API key"}})")},
        {Reply::text(502, "<html><body>Bad Gateway</body></html>\n", "text/html"), true,
         QStringLiteral("Provider rejected the request (502): <html><body>Bad Gateway</body></html>")},
        {Reply::text(503, "", "text/plain"), false,
         QStringLiteral("Provider rejected the request (503): No response body")},
    };
    LoopbackServer server;
    auto session = testSession();
    for (const Case& c : cases) {
        // One server serves all rows, so its reply has to be replaced before the next request goes
        // out.
        server.replyAlways(c.reply);
        const HTTPRequest request(server.url(QStringLiteral("/api/v1/ai/deepseek/chat/completions")), "POST",
                                  10);
        EXPECT_EQ(thrownError([&] { HTTP::send(request, *session, 90, c.proxy); }).errorDescription(),
                  c.description);
    }
}

TEST(HTTPSendTest, ARedirectIsRefusedAndItsTargetHearsNothingOfTheKeyOrToken)
{
    // A redirect would carry the user's key or session token to a host the
    // user never chose: the clients refuse it and never ask the target.
    LoopbackServer elsewhere;
    // Would answer a followed redirect with success. The check at the end of the test that no
    // request arrived here is what proves that none was followed.
    elsewhere.replyAlways(Reply::json(200, R"({"text":"hi"})"));
    QTemporaryDir folder;
    const QString audio = folder.filePath(QStringLiteral("recording.m4a"));
    AudioFixtures::writeM4A(audio, AudioFixtures::Tone{0.5});
    // The two keys differ, so a client that sent the other provider's key would fail the header
    // check below.
    const auto secrets = std::make_shared<InMemorySecretStore>(QHash<SecretKey, QString>{
        {SecretKey::elevenLabsAPIKey, "xi-secret"}, {SecretKey::deepSeekAPIKey, "sk-secret"}});
    const auto session = testSession();
    const RefineRequest refineRequest{QStringLiteral("went for a walk by the river"), EntrySource::voice,
                                      QStringLiteral("en"), QDateTime::currentDateTimeUtc()};
    // Takes the server as an argument because each case starts a new one, and the proxy's base
    // address has to point to it.
    const auto proxyOf = [](const LoopbackServer& service) {
        return ProviderAuth::proxy([] { return std::optional(QStringLiteral("session-token")); },
                                   service.url(QStringLiteral("/api/v1/ai")));
    };

    // One way of calling a client: call runs it against the given server, while header and value
    // are the credential which that server must receive.
    struct Case {
        const char* client;
        std::function<void(const LoopbackServer&)> call;
        QByteArray header;
        QByteArray value;
    };
    const Case cases[] = {
        {"transcriber with its own key",
         [&](const LoopbackServer& service) {
             ElevenLabsTranscriber(secrets, session, service.url(QStringLiteral("/v1/speech-to-text")))
                 .transcribe(audio, std::nullopt, {});
         },
         "xi-api-key", "xi-secret"},
        {"transcriber through the proxy",
         [&](const LoopbackServer& service) {
             // No endpoint is passed here, yet the request has to reach the service, so the
             // address must come from the proxy object.
             ElevenLabsTranscriber(proxyOf(service), session, QUrl()).transcribe(audio, std::nullopt, {});
         },
         "authorization", "Bearer session-token"},
        {"refiner with its own key",
         [&](const LoopbackServer& service) {
             DeepSeekRefiner(secrets, session, service.url(QStringLiteral("/chat/completions")))
                 .refine(refineRequest, {});
         },
         "authorization", "Bearer sk-secret"},
        {"refiner through the proxy",
         [&](const LoopbackServer& service) {
             DeepSeekRefiner(proxyOf(service), session, QUrl()).refine(refineRequest, {});
         },
         "authorization", "Bearer session-token"},
    };
    // Clients commonly turn a POST into a GET on 301 and 302, whereas 307 and 308 ask for the same
    // method and body again. All four must be refused alike.
    for (const int status : {301, 302, 307, 308}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.client) + ", " + std::to_string(status));
            // A server of its own per case: the refiner's parallel calls that
            // were already on their way when the first one failed may land
            // after it returns, and must not be read as the next case's.
            LoopbackServer service;
            service.setHandler([&](const LoopbackServer::Request& request) {
                Reply reply = Reply::json(status, "{}");
                // Points to the same path on the other server, so a client that followed would
                // simply repeat its call there.
                reply.headers.append(
                    {"Location", elsewhere.url(QString::fromUtf8(request.path)).toEncoded()});
                return reply;
            });
            const JournalError error = thrownError([&] { c.call(service); });
            // The status in the text, 302 for example, shows that the redirect itself was reported
            // as the failure and not some later error.
            EXPECT_TRUE(error.errorDescription().contains(QString::number(status)))
                << error.errorDescription().toStdString();
            // The key went where it was meant to go, and only there.
            const QList<LoopbackServer::Request> asked = service.requests();
            ASSERT_FALSE(asked.isEmpty());
            // The refiner may have sent several requests in parallel, so each one recorded is
            // checked.
            for (const LoopbackServer::Request& request : asked) {
                EXPECT_EQ(request.header(c.header), std::optional(c.value));
            }
        }
    }
    // Looked at once, after four statuses with four clients: a single followed redirect among the
    // sixteen runs would show here.
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST(HTTPSendTest, SilentServerPastTheDeadlineTimesOut)
{
    LoopbackServer server;
    Reply silent = Reply::json(200, "{}");
    silent.delay = 10s;
    server.replyAlways(silent);
    auto session = testSession();
    // The request's own limit of 60 s is far off, so only the 0.3 s deadline given to send can end
    // the wait in time.
    const HTTPRequest request(server.url(), "GET", 60);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(thrownError([&] { HTTP::send(request, *session, 0.3, false); }).errorDescription(),
              QStringLiteral("Network problem: The request timed out"));
    // The bound lies between the 0.3 s deadline and the 10 s delay of the server: staying below it
    // means that send gave up by itself and did not sit out the delay.
    EXPECT_LT(secondsSince(start), 3.0);
}

TEST(HTTPSendTest, SilentServerPastTheRequestsIdleTimeOutTimesOut)
{
    LoopbackServer server;
    Reply silent = Reply::json(200, "{}");
    silent.delay = 10s;
    server.replyAlways(silent);
    auto session = testSession();
    // The reverse of the test above: send gets no deadline, so the request's limit of 1 s has to
    // end the wait.
    const HTTPRequest request(server.url(), "GET", 1);

    EXPECT_EQ(thrownError([&] { HTTP::send(request, *session, std::nullopt, false); }).errorDescription(),
              QStringLiteral("Network problem: The request timed out"));
}

TEST(HTTPSendTest, CancelledTransferReturnsPromptlyWhileDataFlows)
{
    LoopbackServer server;
    Reply streaming = Reply::text(200, "", "application/octet-stream");
    // A thousand chunks with 5 ms between them keep the answer flowing for about five seconds,
    // well past the moment of the stop.
    streaming.stream = LoopbackServer::Stream{QByteArray(4096, 'z'), 5ms, 1000};
    server.replyAlways(streaming);
    auto session = testSession();
    const HTTPRequest request(server.url(QStringLiteral("/big")), "GET", 30);

    std::stop_source stop;
    std::atomic<double> stoppedAt = 0;
    const auto start = std::chrono::steady_clock::now();
    std::jthread canceller([&] {
        // Waits until the server has seen the request, then a little longer, so that the stop
        // falls into the running transfer and not into the connection phase.
        ASSERT_TRUE(server.waitForRequests(1));
        std::this_thread::sleep_for(150ms);
        // Taken before the stop is requested, so the measured span covers the whole reaction. It
        // is atomic because the test's thread reads it.
        stoppedAt = secondsSince(start);
        stop.request_stop();
    });
    const JournalError error =
        thrownError([&] { HTTP::send(request, *session, 90, false, stop.get_token()); });
    const double returnedAt = secondsSince(start);
    // Joined before stoppedAt is read, so that the value is set even if send came back on its own
    // first.
    canceller.join();

    EXPECT_EQ(error, JournalError::cancelled());
    // The cancel must not wait for a progress tick (about a second on libcurl).
    EXPECT_LT(returnedAt - stoppedAt, 0.25);
}

TEST(HTTPSendTest, CancelWhileWaitingForASilentServerIsPrompt)
{
    LoopbackServer server;
    Reply silent = Reply::json(200, "{}");
    silent.delay = 10s;
    server.replyAlways(silent);
    auto session = testSession();
    std::stop_source stop;
    // The stop is requested before send is called, so the token's state has to count and not only
    // a later change of it.
    stop.request_stop();
    EXPECT_EQ(thrownError([&] {
                  HTTP::send(HTTPRequest(server.url(), "GET"), *session, 90, false, stop.get_token());
              }),
              JournalError::cancelled());

    std::stop_source later;
    // Now the stop comes while send is already waiting for the answer that the server holds back.
    std::jthread canceller([&] {
        ASSERT_TRUE(server.waitForRequests(1));
        later.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(thrownError([&] {
                  HTTP::send(HTTPRequest(server.url(), "GET"), *session, 90, false, later.get_token());
              }),
              JournalError::cancelled());
    // Well below the 10 s delay, so the cancellation and not the late answer must have ended the
    // call.
    EXPECT_LT(secondsSince(start), 2.0);
}

TEST(HTTPSendTest, UnreachableServerAndGarbageAnswersGiveTheirTexts)
{
    auto session = testSession();
    EXPECT_EQ(thrownError([&] {
                  HTTP::send(HTTPRequest(closedURL(), "GET", 5), *session, 90, false);
              }).errorDescription(),
              QStringLiteral("Network problem: Cannot connect to the server"));

    // A peer that answers without a status line.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at zero for the kernel to choose; getsockname then writes the chosen one
    // into this same struct, from which the URL is built.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Listening starts before the peer thread does, so a connection is queued by the kernel even
    // if accept has not been reached yet.
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::jthread peer([listener] {
        const int connection = ::accept(listener, nullptr, nullptr);
        char buffer[4096];
        // The request is read before the answer goes out, because closing a socket with unread
        // data can reset the connection and lose the answer on its way.
        [[maybe_unused]] const auto received = ::read(connection, buffer, sizeof buffer);
        const char garbage[] = "SSH-2.0-OpenSSH_9.2\r\n";
        // One less than the array size leaves out the terminating NUL.
        [[maybe_unused]] const auto written = ::write(connection, garbage, sizeof garbage - 1);
        ::close(connection);
    });
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(ntohs(address.sin_port)));
    EXPECT_EQ(thrownError([&] { HTTP::send(HTTPRequest(url, "GET", 5), *session, 90, false); }),
              JournalError::invalidResponse(QStringLiteral("Not an HTTP response")));
    // The thread still uses the listener in accept, so it has to end before the descriptor is
    // closed.
    peer.join();
    ::close(listener);
}

TEST(HTTPSendTest, BodyIsStreamedFromAFileAndAnswersIntoAFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString bodyPath = folder.filePath(QStringLiteral("body.bin"));
    QByteArray content;
    // The pattern repeats every 251 bytes, and no power of two is a multiple of that. A lost or
    // doubled buffer of such a size would therefore shift the bytes and show in the comparison.
    for (int i = 0; i < 300000; ++i) {
        content.append(char(i % 251));
    }
    {
        // The inner block closes the file, and so flushes it, before the upload reads it by its
        // path.
        QFile file(bodyPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Returns the last 1000 bytes received, so the answer is only right if the end of the upload
    // arrived too.
    LoopbackServer server([](const LoopbackServer::Request& request) {
        return Reply::text(200, request.body.right(1000), "application/octet-stream");
    });
    auto session = testSession();
    HTTPRequest upload(server.url(QStringLiteral("/upload")), "PUT", 10);
    upload.bodyFile = bodyPath;
    upload.setHeader("Content-Type", "application/octet-stream");
    const QString answerPath = folder.filePath(QStringLiteral("answer.bin"));
    // Here the body goes to the given path, and only the status and headers are returned.
    const HTTPResponse response = session->download(upload, answerPath);

    EXPECT_EQ(response.statusCode, 200);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().body, content);
    QFile answer(answerPath);
    ASSERT_TRUE(answer.open(QIODevice::ReadOnly));
    EXPECT_EQ(answer.readAll(), content.right(1000));

    // A body file that does not exist has to fail before anything is sent: the server still counts
    // the one request from the upload above.
    upload.bodyFile = folder.filePath(QStringLiteral("gone.bin"));
    EXPECT_EQ(thrownError([&] { HTTP::send(upload, *session, 90, false); }).errorDescription(),
              QStringLiteral("Network problem: URL error -1100"));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(HTTPSendTest, AnswerBodiesStopAtTheRequestsLimits)
{
    // Far more than any limit: an answer that would never end if taken in whole.
    const auto endless = [](int status) {
        Reply reply = Reply::text(status, QByteArray(), "application/octet-stream");
        // 100000 chunks of 65536 bytes make about 6.5 GB with no pause between them, so only a
        // limit on the client's side can end the transfer quickly.
        reply.stream = LoopbackServer::Stream{QByteArray(65536, 'b'), 0ms, 100000, false};
        return reply;
    };
    struct Case {
        const char* name;
        Reply reply;
        std::optional<qint64> bodyLimit;
        std::optional<qint64> errorLimit;
        qsizetype expectedSize;
        bool truncated;
    };
    // A success is held to bodyLimit. An error is held to errorLimit, or to bodyLimit when it has
    // none of its own. An answer exactly as long as its limit is whole: "short" has five bytes
    // against a limit of 5 and is not marked truncated, and the error limit of 1 in that row must
    // not touch it. Reaching a limit is no failure; the caller gets the beginning and the flag.
    const Case cases[] = {
        {"a success stops at the body limit", endless(200), 100000, 10, 100000, true},
        {"an error stops at the smaller limit", endless(503), 100000, 10, 10, true},
        {"an error without its own limit stops at the body limit", endless(503), 300, std::nullopt, 300,
         true},
        {"a success within the limit is whole", Reply::text(200, "short"), 5, 1, 5, false},
        {"an error within its limit is whole", Reply::text(404, "gone"), std::nullopt, 4, 4, false},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto session = testSession();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        LoopbackServer server;
        server.replyAlways(test.reply);
        HTTPRequest request(server.url(), "GET", 10);
        request.maximumBodyBytes = test.bodyLimit;
        request.maximumErrorBodyBytes = test.errorLimit;

        // The same request is made twice, once into memory and once into a file, and both ways
        // must stop at the same size.
        const HTTPResult inMemory = session->data(request);
        EXPECT_EQ(inMemory.response.statusCode, test.reply.status);
        EXPECT_EQ(inMemory.body.size(), test.expectedSize);
        EXPECT_EQ(inMemory.response.bodyTruncated, test.truncated);

        // The path is the same for every row, so download has to replace what the row before left
        // there: 100000 bytes after the first row, where the second expects 10.
        const QString answerPath = folder.filePath(QStringLiteral("answer"));
        const HTTPResponse toFile = session->download(request, answerPath);
        EXPECT_EQ(toFile.statusCode, test.reply.status);
        EXPECT_EQ(QFileInfo(answerPath).size(), test.expectedSize);
        EXPECT_EQ(toFile.bodyTruncated, test.truncated);
    }
}

TEST(HTTPSendTest, SessionKeepsConnectionsAndAtMostTheLimitPerHost)
{
    std::atomic<int> inFlight = 0;
    std::atomic<int> mostInFlight = 0;
    LoopbackServer server([&](const LoopbackServer::Request&) {
        const int now = ++inFlight;
        int seen = mostInFlight;
        // Raises the maximum without a lock. When another thread changed it first,
        // compare_exchange_weak loads the new value into seen, and the loop ends once that is no
        // smaller than now.
        while (now > seen && !mostInFlight.compare_exchange_weak(seen, now)) {
        }
        // Holds the request long enough for others to overlap with it; if each were answered at
        // once, the maximum might never get above 1.
        std::this_thread::sleep_for(150ms);
        --inFlight;
        return Reply::json(200, "{}");
    });
    SessionConfiguration configuration = ProviderSession::configuration();
    configuration.maximumConnectionsPerHost = 2;
    auto session = testSession(configuration);

    {
        // Leaving this block joins the six threads, so all requests are finished before the counts
        // are read.
        std::vector<std::jthread> workers;
        for (int i = 0; i < 6; ++i) {
            workers.emplace_back(
                [&] { HTTP::send(HTTPRequest(server.url(), "GET", 10), *session, 30, false); });
        }
    }
    EXPECT_EQ(server.requests().size(), 6);
    // Exactly 2 tests both sides: the limit was not exceeded, and the session did use the second
    // connection.
    EXPECT_EQ(mostInFlight, 2);

    // Sequential requests to one host reuse the kept connection. A session
    // of their own: the server closes a connection after a few requests, and
    // how many each of the two above carried depends on the scheduler.
    const auto before = server.requests().size();
    auto sequential = testSession(configuration);
    HTTP::send(HTTPRequest(server.url(), "GET", 10), *sequential, 30, false);
    HTTP::send(HTTPRequest(server.url(), "GET", 10), *sequential, 30, false);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), before + 2);
    // The same client port on both requests means that they came over one TCP connection.
    EXPECT_EQ(requests[before].remotePort, requests[before + 1].remotePort);
}

TEST(HTTPSendTest, OfflineRequestWaitsForTheNetworkButLoopbackNeverWaits)
{
    SessionConfiguration configuration = ProviderSession::configuration();
    configuration.isOnline = [] {
        return false;
    };
    // Caps the whole request, waiting for the network included. It lies far below the two limits
    // of 30 s, so it is the one that ends the wait.
    configuration.resourceTimeoutSeconds = 1.2;
    // Leads the vendor's name to a loopback port without a name lookup. The host in the URL still
    // counts as remote, which is why the request waits at all.
    configuration.connectTo.insert(QStringLiteral("api.vendor.test"),
                                   QStringLiteral("127.0.0.1:%1").arg(closedPort()));
    const HTTPRequest remote(QUrl(QStringLiteral("http://api.vendor.test/v1")), "GET", 30);

    auto waiting = testSession(configuration);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(thrownError([&] { HTTP::send(remote, *waiting, 30, false); }).errorDescription(),
              QStringLiteral("Network problem: The request timed out"));
    // A little under the 1.2 s cap: the request has to have waited, not failed at once.
    EXPECT_GE(secondsSince(start), 1.0);

    // testSession took its configuration by value, so this change reaches only the session made
    // next and leaves the waiting one as it was.
    configuration.waitsForConnectivity = false;
    auto failing = testSession(configuration);
    EXPECT_EQ(thrownError([&] { HTTP::send(remote, *failing, 30, false); }).errorDescription(),
              QStringLiteral("Network problem: Not connected to the internet"));

    // Uses the session that waits, still reported as offline. The loopback address must skip the
    // wait and fail on the connection itself, in under a second.
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(thrownError([&] {
                  HTTP::send(HTTPRequest(closedURL(), "GET", 30), *waiting, 30, false);
              }).errorDescription(),
              QStringLiteral("Network problem: Cannot connect to the server"));
    EXPECT_LT(secondsSince(start), 1.0);
}

TEST(HTTPSendTest, OfflineRequestGoesOutOnceTheNetworkIsBack)
{
    // The vendor's name leads to a port where nothing listens until the
    // network "comes back": the first look at the network finds it down and
    // brings the fake up, the second finds it up.
    const int port = closedPort();
    // The server and the counter are captured by reference in isOnline, so they are declared
    // before the session and outlive it.
    std::unique_ptr<LoopbackServer> server;
    int probes = 0;
    SessionConfiguration configuration = ProviderSession::configuration();
    configuration.isOnline = [&] {
        // The server is started inside the first look, on the port that closedPort released, so it
        // is listening before the session can be told that the network is up.
        if (++probes == 1) {
            server = std::make_unique<LoopbackServer>(
                [](const LoopbackServer::Request&) { return Reply::json(200, R"({"ok":true})"); }, port);
            return false;
        }
        return true;
    };
    configuration.connectTo.insert(QStringLiteral("api.vendor.test"),
                                   QStringLiteral("127.0.0.1:%1").arg(port));
    auto session = testSession(configuration);

    const HTTPRequest remote(QUrl(QStringLiteral("http://api.vendor.test/v1")), "GET", 30);
    const HTTPResult result = HTTP::send(remote, *session, 30, false);
    EXPECT_EQ(result.body, R"({"ok":true})");
    // One look that found the network down and one that found it up; the request is not sent in
    // between.
    EXPECT_EQ(probes, 2);
    ASSERT_EQ(server->requests().size(), 1);
    // connectTo changes only where the connection goes. The Host header keeps the name from the
    // URL.
    EXPECT_EQ(server->requests().first().header("host"), std::optional<QByteArray>("api.vendor.test"));
}

// A value from outside (a token, say) with a line break would end its header
// and start another one of the sender's choosing.
TEST(HTTPSendTest, AHeaderWithALineBreakOrNulIsNeverSent)
{
    LoopbackServer server;
    server.replyAlways(Reply::text(200, "ok"));
    const auto session = testSession();
    // A full line break, a lone line feed and a NUL are each enough for a refusal. The length of
    // 14 is given because the array would otherwise end at the NUL and hold just "Bearer abc".
    for (const QByteArray& value : {QByteArray("Bearer abc\r\nX-Evil: 1"), QByteArray("Bearer abc\nX"),
                                    QByteArray("Bearer abc\0def", 14)}) {
        HTTPRequest request(server.url(), "GET");
        request.setHeader("Authorization", value);
        const JournalError error = thrownError([&] { HTTP::exchange(request, *session, 5.0); });
        EXPECT_EQ(error.kind(), JournalError::Kind::network);
    }
    // The same rule holds for the name of a header, not only for its value.
    HTTPRequest badName(server.url(), "GET");
    badName.setHeader("X-A\r\nX-B", "1");
    EXPECT_EQ(thrownError([&] { HTTP::exchange(badName, *session, 5.0); }).kind(),
              JournalError::Kind::network);
    // None of the four attempts may have reached the server, not even with the offending header
    // cut or left out.
    EXPECT_TRUE(server.requests().isEmpty());
    // The counterpart: the same header with a plain value goes through, so the refusals above were
    // due to the characters and not to the server or session.
    HTTPRequest plain(server.url(), "GET");
    plain.setHeader("Authorization", "Bearer abc");
    EXPECT_EQ(HTTP::exchange(plain, *session, 5.0).response.statusCode, 200);
}
