/*
 * Checks the local HTTP proxy that answers the speech and chat routes with canned replies, mostly
 * over real loopback connections. For each test the fixture starts a proxy on a free port; a raw
 * client sends exact bytes, reads until the proxy closes the connection, and the result is
 * compared with a reply built here. The proxy works on its own thread and records a request before
 * its reply leaves, so captured() can be read once a reply is in, while a test without a reply has
 * to poll. The size limits are also tried directly on the parser, and the last test sends the
 * application's own clients through the proxy.
 */
#include "JournalGlimm/SelfTest/FakeAIProxy.h"

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalServices/Http/ProviderSession.h"
#include "JournalServices/Refiner/DeepSeekRefiner.h"
#include "JournalServices/Speech/ElevenLabsTranscriber.h"

#include <functional>
#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

namespace jg {

namespace {

// Kept as a separate copy of the proxy's own text and compared with it below, so a change to the
// canned reply has to be made in both places.
const QByteArray speechBody =
    R"({"text":"This entry went through the fake proxy.","language_code":"eng","language_probability":0.99})";
// The content field is itself JSON inside a JSON string, hence the escaped quotes. Its title, tags
// and mood are what the refiner test at the end reads back.
const QByteArray chatBody =
    R"({"choices":[{"message":{"role":"assistant","content":"{\"tidy\":\"This entry went through the fake proxy.\",\"title\":\"Routed through the proxy\",\"summary\":\"A test entry.\",\"tags\":[\"proxy\"],\"mood\":\"calm\",\"language\":\"en\"}"},"finish_reason":"stop"}],"usage":{"total_tokens":42}})";
const QByteArray notFoundBody = R"({"error":{"code":"not_found","message":"No such route"}})";

// The header order and the closing header are part of the comparison. The length counts bytes, not
// characters, which matters for a body with text beyond ASCII.
QByteArray expectedReply(const QByteArray& statusLine, const QByteArray& body)
{
    return statusLine +
           "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// The length is always declared, even for an empty body: "audio" gives Content-Length: 5, no body
// gives 0. Tests that need a missing or wrong length write the request out by hand.
QByteArray post(const QByteArray& path, const QByteArray& body = {})
{
    return "POST " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
           body;
}

// Milliseconds, and a bound for a single wait, not for a whole test. A wait ends as soon as its
// event arrives, so a generous value costs time only when something goes wrong.
constexpr int patience = 10000;

// Polls a condition that the proxy's own thread makes true.
bool eventually(const std::function<bool()>& condition)
{
    // The condition is tried before the deadline, so one that already holds returns at once, and
    // it gets a last try after the final sleep.
    QDeadlineTimer deadline(patience);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(5);
    }
    return true;
}

// A raw client: what it sends reaches the proxy byte for byte.
class Client {
public:
    // EXPECT, because the ASSERT macros can't be used in a constructor. After a failed connection
    // the object still exists, and the later comparisons fail.
    explicit Client(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(m_socket.waitForConnected(patience));
    }

    void send(const QByteArray& bytes)
    {
        // write() only fills the socket's buffer, and no event loop runs here to empty it, so the
        // wait does the sending. The loop also ends when a wait fails, for example because the
        // proxy has closed the connection on an oversized request.
        m_socket.write(bytes);
        while (m_socket.bytesToWrite() > 0 && m_socket.waitForBytesWritten(patience)) {
        }
    }

    // Everything the proxy sends until it closes the connection.
    QByteArray readUntilClosed()
    {
        QByteArray received;
        // The wait returns false on a close and on a timeout alike, so a proxy that hangs yields a
        // partial reply, not an endless test. The last readAll() takes what arrived together with
        // the close.
        while (m_socket.state() == QAbstractSocket::ConnectedState && m_socket.waitForReadyRead(patience)) {
            received += m_socket.readAll();
        }
        received += m_socket.readAll();
        return received;
    }

    // Nothing arrives within a short look and the connection stays open.
    bool staysSilent()
    {
        // waitForReadyRead() also returns false when the connection is closed, so the state is
        // checked as well. Silence always costs the full 300 milliseconds.
        return !m_socket.waitForReadyRead(300) && m_socket.bytesAvailable() == 0 &&
               m_socket.state() == QAbstractSocket::ConnectedState;
    }

    // Without an event loop the state changes only during a wait or a call on the socket, so this
    // is meaningful after readUntilClosed().
    bool isClosed() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }
    // Drops the connection at once, without waiting for unsent bytes.
    void close() { m_socket.abort(); }

private:
    QTcpSocket m_socket;
};

// Owns one running proxy per test, so recorded requests, replaced replies and holds don't carry
// over from one test to the next.
class FakeAIProxyTest : public ::testing::Test {
protected:
    void SetUp() override { port = proxy.start(0); }

    // Uses a new connection for every request, because the proxy closes it after one reply.
    QByteArray exchange(const QByteArray& request)
    {
        Client client(port);
        client.send(request);
        return client.readUntilClosed();
    }

    FakeAIProxy proxy;
    quint16 port = 0;
};

TEST_F(FakeAIProxyTest, PortZeroBindsAFreePortThatAnswers)
{
    EXPECT_NE(port, 0);
    EXPECT_EQ(exchange(post("/api/v1/ai/deepseek/chat/completions")),
              expectedReply("HTTP/1.1 200 OK", chatBody));
}

TEST_F(FakeAIProxyTest, APortInUseIsASocketError)
{
    FakeAIProxy second;
    try {
        // start() has to throw here; if it returns, FAIL() reports it.
        second.start(port);
        FAIL() << "a second listener on the same port started";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.kind(), JournalError::Kind::network);
        EXPECT_FALSE(error.text().isEmpty());
    }
}

// Each route's reply byte for byte; the method is not looked at, and a query
// after the route is another route.
TEST_F(FakeAIProxyTest, RoutesAnswerTheirCannedRepliesByteForByte)
{
    struct Case {
        QByteArray request;
        QByteArray reply;
    };
    // The route must match exactly, so a query or another letter case gives 404. The GET request
    // has no length header and is still answered, with an empty body.
    const QList<Case> cases{
        {post("/api/v1/ai/elevenlabs/speech-to-text", "audio"), expectedReply("HTTP/1.1 200 OK", speechBody)},
        {"GET /api/v1/ai/elevenlabs/speech-to-text HTTP/1.1\r\n\r\n",
         expectedReply("HTTP/1.1 200 OK", speechBody)},
        {post("/api/v1/ai/deepseek/chat/completions", "{}"), expectedReply("HTTP/1.1 200 OK", chatBody)},
        {post("/api/v1/ai/elevenlabs/speech-to-text?x=1"), expectedReply("HTTP/1.1 404 Error", notFoundBody)},
        {post("/api/v1/ai/ELEVENLABS/speech-to-text"), expectedReply("HTTP/1.1 404 Error", notFoundBody)},
        {post("/"), expectedReply("HTTP/1.1 404 Error", notFoundBody)},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(exchange(testCase.request), testCase.reply) << testCase.request.toStdString();
    }
    // Requests answered with 404 are recorded as well, so all six cases count.
    EXPECT_EQ(proxy.captured().size(), cases.size());
    EXPECT_EQ(FakeAIProxy::speechBody(), speechBody);
    EXPECT_EQ(FakeAIProxy::chatBody(), chatBody);
}

TEST_F(FakeAIProxyTest, TheSpeechReplyCanBeReplacedWhileChatStaysCanned)
{
    const QString refusal = QStringLiteral(R"({"error":{"code":"quota","message":"Kein Guthaben – leer"}})");
    const QByteArray speech = post("/api/v1/ai/elevenlabs/speech-to-text");
    const QByteArray chat = post("/api/v1/ai/deepseek/chat/completions");

    // A replaced reply stays in force until the next call. Without a body, the canned one is sent
    // with the given status, so 200 and no body restores the usual reply. The reason is "OK" for
    // 200 and "Error" for the other statuses used here.
    proxy.setSpeechReply(401, refusal);
    const QByteArray refused = exchange(speech);
    EXPECT_EQ(refused, expectedReply("HTTP/1.1 401 Error", refusal.toUtf8()));
    // The dash in the message takes three bytes in UTF-8, so a length counted in characters would
    // be two too small and cut off the end of the JSON.
    EXPECT_TRUE(refused.contains("Content-Length: " + QByteArray::number(refusal.toUtf8().size()) + "\r\n"));
    EXPECT_EQ(exchange(chat), expectedReply("HTTP/1.1 200 OK", chatBody));

    proxy.setSpeechReply(500, std::nullopt);
    EXPECT_EQ(exchange(speech), expectedReply("HTTP/1.1 500 Error", speechBody));

    proxy.setSpeechReply(200, std::nullopt);
    EXPECT_EQ(exchange(speech), expectedReply("HTTP/1.1 200 OK", speechBody));
}

// Lower-cased names, values trimmed of spaces and tabs, the later line
// winning, lines without a colon skipped; the body is exactly the declared
// length, and a request is recorded before its reply leaves.
TEST_F(FakeAIProxyTest, RecordsTheRequestAsSentBeforeItsReply)
{
    Client client(port);
    client.send("PoSt  /api/v1/ai/deepseek/chat/completions   HTTP/1.1\r\n"
                "Authorization: \t Bearer first \t\r\n"
                "X-Note:a:b\r\n"
                "no colon here\r\n"
                "AUTHORIZATION:Bearer second \r\n"
                "Content-Length: 5\r\n\r\nhello and more");
    const QByteArray reply = client.readUntilClosed();
    ASSERT_TRUE(reply.startsWith("HTTP/1.1 200 OK"));
    const QList<ProxyRequest> captured = proxy.captured();
    ASSERT_EQ(captured.size(), 1);
    const ProxyRequest& request = captured.first();
    EXPECT_EQ(request.method, "PoSt");
    EXPECT_EQ(request.path, "/api/v1/ai/deepseek/chat/completions");
    // The second line wins although its name is written differently, since both names become
    // "authorization".
    EXPECT_EQ(request.headers.value("authorization"), "Bearer second");
    // The split is at the first colon; the second one belongs to the value.
    EXPECT_EQ(request.headers.value("x-note"), "a:b");
    // Five header lines leave three entries: the two authorization lines share one, and the line
    // without a colon is dropped.
    EXPECT_EQ(request.headers.size(), 3);
    // Five bytes were declared, so " and more" is not part of the body.
    EXPECT_EQ(request.body, "hello");
}

TEST_F(FakeAIProxyTest, BodyTextReadsInvalidUTF8AsReplacementCharacters)
{
    // The byte 0xFF can't occur in UTF-8 and becomes U+FFFD; the valid pair C3 A9 after it is
    // still read as é.
    const ProxyRequest request{"POST", "/", {}, QByteArray("ok \xff") + QByteArray("\xc3\xa9")};
    EXPECT_EQ(request.bodyText(), QStringLiteral("ok \uFFFD\u00E9"));
}

TEST_F(FakeAIProxyTest, ARequestInSeveralWritesIsAnsweredOnceAfterItsLastByte)
{
    Client client(port);
    // The cut falls inside a header name, so the proxy has to keep the partial head and join it
    // with the next write.
    client.send("POST /api/v1/ai/elevenlabs/speech-to-text HTTP/1.1\r\nContent-");
    EXPECT_TRUE(client.staysSilent());
    client.send("Length: 6\r\n\r\nabc");
    // The head is now complete, but three of the six body bytes are missing, so nothing may be
    // answered or recorded yet.
    EXPECT_TRUE(client.staysSilent());
    EXPECT_TRUE(proxy.captured().isEmpty());
    client.send("def");
    EXPECT_EQ(client.readUntilClosed(), expectedReply("HTTP/1.1 200 OK", speechBody));
    ASSERT_EQ(proxy.captured().size(), 1);
    EXPECT_EQ(proxy.captured().first().body, "abcdef");
}

TEST_F(FakeAIProxyTest, ALargeBodyIsRecordedWhole)
{
    QByteArray body(3 * 1024 * 1024, '\0');
    for (qsizetype index = 0; index < body.size(); ++index) {
        // The values run from 0 to 250 and repeat every 251 bytes. Zero bytes are included, and
        // because 251 doesn't divide the usual power-of-two block sizes, a lost or swapped block
        // shows in the comparison.
        body[index] = char(index % 251);
    }
    EXPECT_EQ(exchange(post("/api/v1/ai/elevenlabs/speech-to-text", body)),
              expectedReply("HTTP/1.1 200 OK", speechBody));
    ASSERT_EQ(proxy.captured().size(), 1);
    EXPECT_EQ(proxy.captured().first().body, body);
}

// Without a usable length the request ends at its blank line.
TEST_F(FakeAIProxyTest, AMissingOrUnreadableLengthMeansAnEmptyBody)
{
    // If "12x" were read as 12, the proxy would wait for five bytes more than the seven of
    // "ignored" and not answer. "-0" counts as zero, unlike the negative length that is refused
    // further down.
    const QList<QByteArray> heads{
        "POST /api/v1/ai/deepseek/chat/completions HTTP/1.1\r\n\r\nignored",
        "POST /api/v1/ai/deepseek/chat/completions HTTP/1.1\r\nContent-Length: abc\r\n\r\nignored",
        "POST /api/v1/ai/deepseek/chat/completions HTTP/1.1\r\nContent-Length: 12x\r\n\r\nignored",
        "POST /api/v1/ai/deepseek/chat/completions HTTP/1.1\r\nContent-Length: -0\r\n\r\nignored",
    };
    for (const QByteArray& head : heads) {
        EXPECT_EQ(exchange(head), expectedReply("HTTP/1.1 200 OK", chatBody)) << head.toStdString();
    }
    for (const ProxyRequest& request : proxy.captured()) {
        EXPECT_TRUE(request.body.isEmpty());
    }
    // The loop above would also pass on an empty list; the count shows that all the requests were
    // recorded.
    EXPECT_EQ(proxy.captured().size(), heads.size());
}

TEST_F(FakeAIProxyTest, ASecondRequestOnTheSameConnectionIsNeverAnswered)
{
    const QByteArray request = post("/api/v1/ai/deepseek/chat/completions");
    Client client(port);
    // Both requests go out in one piece, so the second is already on its way when the first is
    // answered.
    client.send(request + request);
    EXPECT_EQ(client.readUntilClosed(), expectedReply("HTTP/1.1 200 OK", chatBody));
    EXPECT_TRUE(client.isClosed());
    EXPECT_EQ(proxy.captured().size(), 1);
}

TEST_F(FakeAIProxyTest, AnIncompleteOrOneTokenRequestIsNeverAnsweredNorRecorded)
{
    Client leaving(port);
    // The blank line is missing, so this head is still incomplete when the client leaves.
    leaving.send("POST /api/v1/ai/deepseek/chat/completions HTTP/1.1\r\nContent-Length: 0\r\n");
    leaving.close();

    Client oneToken(port);
    // This head is complete but has no path. The connection stays open without an answer, and even
    // a proper request sent on it later gets none.
    oneToken.send("POST\r\nContent-Length: 0\r\n\r\n");
    EXPECT_TRUE(oneToken.staysSilent());
    oneToken.send(post("/api/v1/ai/deepseek/chat/completions"));
    EXPECT_TRUE(oneToken.staysSilent());

    // A complete request after them is the only one recorded.
    EXPECT_TRUE(exchange(post("/after")).startsWith("HTTP/1.1 404 Error"));
    const QList<ProxyRequest> captured = proxy.captured();
    ASSERT_EQ(captured.size(), 1);
    EXPECT_EQ(captured.first().path, "/after");
}

// Any local process can reach the port: what breaks the limits closes the
// connection without a reply or a record.
TEST_F(FakeAIProxyTest, RequestsBeyondTheLimitsAreClosedUnansweredAndUnrecorded)
{
    const QByteArray route = "POST /api/v1/ai/deepseek/chat/completions HTTP/1.1\r\n";
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The fill alone is as long as the permitted head, so route and header name push it over. The
    // oversized body is merely declared: no byte of it is sent, so the refusal must come from the
    // head.
    const QList<Case> cases{
        {"a head without its blank line", route + "X-Fill: " + QByteArray(FakeAIProxy::maxHeadBytes, 'a')},
        {"a body above the limit",
         route + "Content-Length: " + QByteArray::number(FakeAIProxy::maxBodyBytes + 1) + "\r\n\r\n"},
        {"a negative length", route + "Content-Length: -5\r\n\r\nhello"},
        {"an overflowing length", route + "Content-Length: 99999999999999999999999999\r\n\r\n"},
    };
    for (const Case& testCase : cases) {
        Client client(port);
        client.send(testCase.bytes);
        // An empty result could also mean a timeout, so the check that the connection is closed
        // belongs with it.
        EXPECT_EQ(client.readUntilClosed(), QByteArray()) << testCase.name;
        EXPECT_TRUE(client.isClosed()) << testCase.name;
    }
    EXPECT_TRUE(proxy.captured().isEmpty());
}

TEST(FakeAIProxyParse, TheLimitsThemselvesAreStillAccepted)
{
    const QByteArray route = "POST /x HTTP/1.1\r\n";
    // The plus sign is accepted as part of the number.
    const QByteArray atBodyLimit =
        route + "Content-Length: +" + QByteArray::number(FakeAIProxy::maxBodyBytes) + "\r\n\r\n";
    const FakeAIProxy::Parse waiting = FakeAIProxy::parse(atBodyLimit);
    EXPECT_EQ(waiting.kind, FakeAIProxy::Parse::Kind::incomplete);
    // The parser names the total size it needs, head and blank line included, so the caller can
    // tell when the request is complete.
    EXPECT_EQ(waiting.neededBytes, atBodyLimit.size() + FakeAIProxy::maxBodyBytes);

    QByteArray head = route + "X-Fill: ";
    // Fills the head to exactly the limit, not counting the blank line that ends it. One more byte
    // is refused, while an unfinished blank line after a full head still counts as incomplete.
    head += QByteArray(FakeAIProxy::maxHeadBytes - head.size(), 'a');
    EXPECT_EQ(FakeAIProxy::parse(head + "\r\n\r\n").kind, FakeAIProxy::Parse::Kind::complete);
    EXPECT_EQ(FakeAIProxy::parse(head + "a\r\n\r\n").kind, FakeAIProxy::Parse::Kind::refused);
    EXPECT_EQ(FakeAIProxy::parse(head + "\r\n\r").kind, FakeAIProxy::Parse::Kind::incomplete);
}

TEST_F(FakeAIProxyTest, HeldRepliesLeaveOnRelease)
{
    // The predicate decides per request: speech waits, chat passes. The chat exchange below shows
    // that a held reply doesn't block other connections.
    proxy.setReplyHold([](const ProxyRequest& request) { return request.path.endsWith("speech-to-text"); });
    Client held(port);
    held.send(post("/api/v1/ai/elevenlabs/speech-to-text"));
    EXPECT_EQ(exchange(post("/api/v1/ai/deepseek/chat/completions")),
              expectedReply("HTTP/1.1 200 OK", chatBody));
    EXPECT_TRUE(held.staysSilent());
    // The held request is in the count too, since holding delays the reply and not the recording.
    EXPECT_EQ(proxy.captured().size(), 2);
    proxy.releaseHeldReplies();
    EXPECT_EQ(held.readUntilClosed(), expectedReply("HTTP/1.1 200 OK", speechBody));
}

TEST_F(FakeAIProxyTest, StoppingClosesTheListenerButFinishesAcceptedConnections)
{
    proxy.setReplyHold([](const ProxyRequest&) { return true; });
    Client accepted(port);
    accepted.send(post("/api/v1/ai/deepseek/chat/completions"));
    // No reply comes while the hold is on, so the test polls the record. The request must have
    // been taken in before stop(), or the connection might not have been accepted yet.
    ASSERT_TRUE(eventually([&] { return proxy.captured().size() == 1; }));
    proxy.stop();
    // Released after the stop, so the reply has to leave when the listener is already closed.
    proxy.releaseHeldReplies();
    EXPECT_EQ(accepted.readUntilClosed(), expectedReply("HTTP/1.1 200 OK", chatBody));

    QTcpSocket refused;
    refused.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(refused.waitForConnected(patience));
}

// The application's own clients, pointed at the proxy as the routing
// self-test points them.
TEST_F(FakeAIProxyTest, TheRealClientsGoThroughTheProxy)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The override is static and outlasts this test, while the temporary folder does not, so it's
    // cleared again at the end.
    PrivateScratch::setFolderOverride(folder.filePath("scratch"));
    const QString audio = folder.filePath("take.m4a");
    {
        // The inner scope closes the file, so all 48000 bytes are written before the transcriber
        // reads it. They needn't be real audio, because the canned reply doesn't depend on them.
        QFile file(audio);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(48000, 'a'));
    }
    SessionConfiguration configuration = ProviderSession::configuration();
    configuration.waitsForConnectivity = false;
    auto session = std::make_shared<HTTPSession>(configuration);
    const QUrl base(QStringLiteral("http://127.0.0.1:%1/api/v1/ai").arg(port));
    const ProviderAuth auth = ProviderAuth::proxy([] { return QStringLiteral("gl-token"); }, base);

    // Both clients are given their default endpoint, yet the paths checked below belong to the
    // proxy: the proxy authorization with its base address is what redirects them.
    ElevenLabsTranscriber transcriber(auth, session, ElevenLabsTranscriber::defaultEndpoint());
    const TranscriptionResult transcript = transcriber.transcribe(audio, std::nullopt, {});
    EXPECT_EQ(transcript.text, "This entry went through the fake proxy.");

    DeepSeekRefiner refiner(auth, session, DeepSeekRefiner::defaultEndpoint());
    const Refinement refinement =
        refiner.refine(transcript.text, QStringLiteral("en"), QDateTime::currentDateTimeUtc(), {});
    EXPECT_EQ(refinement.title, "Routed through the proxy");
    EXPECT_EQ(refinement.tags, QStringList{"proxy"});
    EXPECT_EQ(refinement.mood, "calm");

    QStringList paths;
    for (const ProxyRequest& request : proxy.captured()) {
        paths.append(request.path);
        // Every request must carry the token from the callback, whichever client sent it.
        EXPECT_EQ(request.headers.value("authorization"), "Bearer gl-token");
    }
    // Repeated requests to one route are allowed. The first occurrence of each stays in place, so
    // the order, speech before chat, is still checked.
    paths.removeDuplicates();
    EXPECT_EQ(paths,
              QStringList({"/api/v1/ai/elevenlabs/speech-to-text", "/api/v1/ai/deepseek/chat/completions"}));
    session.reset();
    PrivateScratch::setFolderOverride(QString());
}

} // namespace

} // namespace jg
