/*
 * Answers HTTP requests on a loopback port with fixed JSON, using a thread of its own.
 * ProxyListener accepts sockets and gives each one a ProxyConnection, which gathers bytes until
 * parse() finds a whole request, has respond() record it and build the reply, then sends the reply
 * or parks it with the listener. The owner's start, stop and release calls are posted to that
 * thread through the listener object. The captured requests, the speech reply and the hold are
 * shared between threads and are touched only under m_lock.
 */
#include "JournalGlimm/SelfTest/FakeAIProxy.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "Platform/Sockets/StreamServer.h"
#include "Platform/Sockets/StreamSocket.h"

#include <limits>
#include <QList>
#include <QPointer>
#include <QThread>
#include <variant>

namespace jg {

namespace {

const QByteArray headEnd = "\r\n\r\n";

const QByteArray cannedSpeech =
    R"({"text":"This entry went through the fake proxy.","language_code":"eng","language_probability":0.99})";
// The tidy answer, escaped once more as the content of the assistant's message.
const QByteArray cannedChat =
    R"({"choices":[{"message":{"role":"assistant","content":"{\"tidy\":\"This entry went through the fake proxy.\",\"title\":\"Routed through the proxy\",\"summary\":\"A test entry.\",\"tags\":[\"proxy\"],\"mood\":\"calm\",\"language\":\"en\"}"},"finish_reason":"stop"}],"usage":{"total_tokens":42}})";
const QByteArray cannedNotFound = R"({"error":{"code":"not_found","message":"No such route"}})";

// Moves both ends inward past blanks, so text made only of blanks gives an empty string. Other
// white space, such as a stray carriage return, stays.
QString trimmedSpacesAndTabs(QStringView text)
{
    const auto blank = [](QChar c) {
        return c == u' ' || c == u'\t';
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text[start])) {
        ++start;
    }
    while (end > start && blank(text[end - 1])) {
        --end;
    }
    return text.mid(start, end - start).toString();
}

// The body length a Content-Length value declares: 0 for a value that is not
// a decimal number with an optional sign; none for one that no body may have
// (negative, or beyond the limit, overflowing numbers included).
std::optional<qint64> declaredLength(const QString& value)
{
    QStringView digits = value;
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    if (digits.isEmpty()) {
        return 0;
    }
    // All characters are checked before any arithmetic, so a long value with a letter at its end
    // counts as 0 instead of being rejected as too large.
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9') {
            return 0;
        }
    }
    qint64 length = 0;
    for (const QChar c : digits) {
        // The limit is tested after every digit, so length is at most 268,435,456 before the next
        // step and the product stays near 2.7 billion. However many digits arrive, the 64-bit
        // number cannot overflow.
        length = length * 10 + (c.unicode() - u'0');
        if (length > FakeAIProxy::maxBodyBytes) {
            return std::nullopt;
        }
    }
    // "-0" gets past this test and declares an empty body; "-5" does not.
    if (negative && length != 0) {
        return std::nullopt;
    }
    return length;
}

class ProxyListener;

// One accepted connection: reads until one whole request, answers it once and
// closes. Lives on the proxy's thread and owns its socket.
class ProxyConnection : public QObject {
public:
    ProxyConnection(StreamSocket* socket, FakeAIProxy& proxy, ProxyListener& listener);

    // Sends a reply that was held back, unless the connection has gone.
    void sendHeld();

private:
    // A connection leaves reading once and never returns to it. It goes to ignoring either
    // directly or by way of held.
    enum class State { reading, held, ignoring };

    void readAvailable();
    void answer(const ProxyRequest& request);
    void send(const QByteArray& reply);

    StreamSocket* m_socket;
    FakeAIProxy& m_proxy;
    ProxyListener& m_listener;
    State m_state = State::reading;
    QByteArray m_buffer;
    // The buffer's size at which parsing is worth another try.
    qint64 m_neededBytes = 0;
    QByteArray m_heldReply;
};

// The listening socket and every connection, on the proxy's thread.
class ProxyListener : public QObject {
public:
    explicit ProxyListener(FakeAIProxy& proxy) : m_proxy(proxy) {}

    // The bound port, or the socket's error.
    std::variant<quint16, QString> listen(quint16 port)
    {
        close();
        m_server = new StreamServer(this);
        connect(m_server, &StreamServer::newConnection, this, &ProxyListener::acceptPending);
        if (!m_server->listenLoopback(port)) {
            const QString error = m_server->errorString();
            close();
            return error;
        }
        return m_server->port();
    }

    void close()
    {
        delete m_server;
        m_server = nullptr;
    }

    void hold(ProxyConnection* connection) { m_held.append(connection); }

    void releaseHeld()
    {
        // The list is emptied before anything is sent, so each parked connection is taken up by
        // one release only. A QPointer turns null when its connection is deleted, which is how a
        // peer that left early is skipped.
        const QList<QPointer<ProxyConnection>> held = std::exchange(m_held, {});
        for (const QPointer<ProxyConnection>& connection : held) {
            if (connection) {
                connection->sendHeld();
            }
        }
    }

private:
    void acceptPending()
    {
        while (StreamSocket* socket = m_server->nextPendingConnection()) {
            // No pointer is kept here: the constructor makes the listener the connection's parent,
            // and the connection deletes itself once its socket disconnects.
            new ProxyConnection(socket, m_proxy, *this);
        }
    }

    FakeAIProxy& m_proxy;
    StreamServer* m_server = nullptr;
    QList<QPointer<ProxyConnection>> m_held;
};

// As a child of the listener, the connection is destroyed with it, and the socket goes along as
// the connection's own child.
ProxyConnection::ProxyConnection(StreamSocket* socket, FakeAIProxy& proxy, ProxyListener& listener)
    : QObject(&listener), m_socket(socket), m_proxy(proxy), m_listener(listener)
{
    // Accepted connections outlive a closed listener: they finish on their own.
    socket->setParent(this);
    connect(socket, &StreamSocket::readyRead, this, &ProxyConnection::readAvailable);
    // Also when the connection breaks.
    connect(socket, &StreamSocket::disconnected, this, &QObject::deleteLater);
    // Bytes may have arrived before readyRead was connected, and no further signal need come for
    // them.
    readAvailable();
}

void ProxyConnection::readAvailable()
{
    if (m_state != State::reading) {
        // Anything after the one request is never answered.
        m_socket->readAll();
        return;
    }
    m_buffer.append(m_socket->readAll());
    // Saves parsing a large upload again on every read. With a 100-byte head, blank line included,
    // and a Content-Length of 5000, the first parse sets m_neededBytes to 5100 and later reads
    // only append until then. While the head is unfinished the value is 0, so each read parses.
    if (m_buffer.size() < m_neededBytes) {
        return;
    }
    const FakeAIProxy::Parse parsed = FakeAIProxy::parse(m_buffer);
    switch (parsed.kind) {
    case FakeAIProxy::Parse::Kind::incomplete:
        m_neededBytes = parsed.neededBytes;
        return;
    case FakeAIProxy::Parse::Kind::complete:
        m_buffer.clear();
        answer(*parsed.request);
        return;
    case FakeAIProxy::Parse::Kind::neverAnswered:
        m_state = State::ignoring;
        m_buffer.clear();
        return;
    case FakeAIProxy::Parse::Kind::refused:
        log(QStringLiteral("fake-ai-proxy: closed a connection whose request broke the size limits"));
        m_state = State::ignoring;
        m_buffer.clear();
        m_socket->abort();
        return;
    }
}

// The request is recorded before the hold is asked, so a hold that looks at captured() finds this
// request in it. The hold is a copy taken under the lock but called outside it; calling it with
// m_lock held would deadlock as soon as it used captured().
void ProxyConnection::answer(const ProxyRequest& request)
{
    const QByteArray reply = m_proxy.respond(request);
    const FakeAIProxy::ReplyHold hold = m_proxy.replyHold();
    if (hold && hold(request)) {
        m_state = State::held;
        m_heldReply = reply;
        m_listener.hold(this);
        return;
    }
    send(reply);
}

void ProxyConnection::sendHeld()
{
    // Only a held connection has a reply waiting, so a repeated call does nothing.
    if (m_state == State::held) {
        send(std::exchange(m_heldReply, {}));
    }
}

void ProxyConnection::send(const QByteArray& reply)
{
    m_state = State::ignoring;
    // Closing waits for the reply to be written; the peer then sees the end.
    m_socket->write(reply);
    m_socket->disconnectFromPeer();
}

} // namespace

FakeAIProxy::FakeAIProxy() = default;

FakeAIProxy::~FakeAIProxy()
{
    if (!m_thread) {
        return;
    }
    QObject* listener = m_listener;
    // The listener and its sockets belong to the proxy's thread and have to be deleted there. This
    // must come before quit(), because the blocking call needs a running event loop to carry it
    // out. Called from the proxy's own thread, it would wait for itself forever.
    QMetaObject::invokeMethod(
        listener, [listener] { delete listener; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

quint16 FakeAIProxy::start(quint16 port)
{
    // Thread and listener are made on the first start and reused by later ones. The listener has
    // no parent, since Qt refuses to move an object that has one to another thread.
    if (!m_thread) {
        m_thread = std::make_unique<QThread>();
        m_thread->setObjectName(QStringLiteral("fake-ai-proxy"));
        auto* listener = new ProxyListener(*this);
        listener->moveToThread(m_thread.get());
        m_listener = listener;
        m_thread->start();
    }
    std::variant<quint16, QString> result;
    auto* listener = static_cast<ProxyListener*>(m_listener);
    // The caller waits until the lambda has run, which is what makes capturing the local result by
    // reference valid.
    QMetaObject::invokeMethod(
        listener, [&] { result = listener->listen(port); }, Qt::BlockingQueuedConnection);
    // The error travels back as a value and is thrown here, on the caller's thread. The proxy's
    // thread keeps running, so start() can be tried again with another port.
    if (const QString* error = std::get_if<QString>(&result)) {
        throw JournalError::network(*error);
    }
    return std::get<quint16>(result);
}

// Only the listening socket goes; the thread stays for a later start(). Held replies stay parked
// too and can still be released.
void FakeAIProxy::stop()
{
    if (!m_thread) {
        return;
    }
    auto* listener = static_cast<ProxyListener*>(m_listener);
    QMetaObject::invokeMethod(
        listener, [listener] { listener->close(); }, Qt::BlockingQueuedConnection);
}

// Takes effect for requests that respond() handles from now on. A reply already held was built
// earlier and keeps its old status and body.
void FakeAIProxy::setSpeechReply(int status, const std::optional<QString>& body)
{
    const std::lock_guard guard(m_lock);
    m_speechStatus = status;
    m_speechBody = body;
}

QList<ProxyRequest> FakeAIProxy::captured() const
{
    const std::lock_guard guard(m_lock);
    return m_captured;
}

void FakeAIProxy::setReplyHold(ReplyHold hold)
{
    const std::lock_guard guard(m_lock);
    m_hold = std::move(hold);
}

FakeAIProxy::ReplyHold FakeAIProxy::replyHold() const
{
    const std::lock_guard guard(m_lock);
    return m_hold;
}

// Queued, not blocking: the call returns before the replies have gone out. The hold itself stays
// set, so later requests may be parked again and need another release.
void FakeAIProxy::releaseHeldReplies()
{
    if (!m_thread) {
        return;
    }
    auto* listener = static_cast<ProxyListener*>(m_listener);
    QMetaObject::invokeMethod(
        listener, [listener] { listener->releaseHeld(); }, Qt::QueuedConnection);
}

QByteArray FakeAIProxy::speechBody()
{
    return cannedSpeech;
}

QByteArray FakeAIProxy::chatBody()
{
    return cannedChat;
}

QByteArray FakeAIProxy::notFoundBody()
{
    return cannedNotFound;
}

// The length counts the bytes of the body, so the body must already be encoded. Any status but 200
// gets the word "Error", as in "HTTP/1.1 404 Error".
QByteArray FakeAIProxy::reply(int status, const QByteArray& body)
{
    const QByteArray head =
        "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") +
        "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\nConnection: close\r\n\r\n";
    return head + body;
}

// Keeps nothing between calls, so the buffer must start at the first byte of the connection each
// time.
FakeAIProxy::Parse FakeAIProxy::parse(const QByteArray& buffer)
{
    const qsizetype headSize = buffer.indexOf(headEnd);
    if (headSize < 0) {
        // A blank line may still straddle the limit by its first three bytes.
        const bool overLimit = buffer.size() > maxHeadBytes + headEnd.size() - 1;
        // Without a blank line, 65,539 bytes are still incomplete and 65,540 are refused.
        return Parse{overLimit ? Parse::Kind::refused : Parse::Kind::incomplete, std::nullopt, 0};
    }
    if (headSize > maxHeadBytes) {
        return Parse{Parse::Kind::refused, std::nullopt, 0};
    }
    const QStringList lines = QString::fromUtf8(buffer.left(headSize)).split(QStringLiteral("\r\n"));
    // Repeated spaces count as one. The first two words become method and path; a protocol version
    // after them is not checked.
    const QStringList requestLine = lines.first().split(u' ', Qt::SkipEmptyParts);
    if (requestLine.size() < 2) {
        return Parse{Parse::Kind::neverAnswered, std::nullopt, 0};
    }
    ProxyRequest request{requestLine.at(0), requestLine.at(1), {}, {}};
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QString& line = lines.at(index);
        // Splits at the first colon only, so "Host: localhost:80" keeps its port in the value.
        // Names are stored in lower case, which the content-length lookup below relies on.
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0) {
            continue;
        }
        request.headers.insert(trimmedSpacesAndTabs(QStringView(line).left(colon)).toLower(),
                               trimmedSpacesAndTabs(QStringView(line).mid(colon + 1)));
    }
    // A request without the header yields an empty value, which counts as 0, so it is complete as
    // soon as its head is.
    const std::optional<qint64> bodyLength =
        declaredLength(request.headers.value(QStringLiteral("content-length")));
    if (!bodyLength) {
        return Parse{Parse::Kind::refused, std::nullopt, 0};
    }
    const qint64 bodyStart = headSize + headEnd.size();
    if (buffer.size() - bodyStart < *bodyLength) {
        return Parse{Parse::Kind::incomplete, std::nullopt, bodyStart + *bodyLength};
    }
    // Takes exactly the declared length; bytes beyond it do not become part of the request.
    request.body = buffer.mid(bodyStart, *bodyLength);
    return Parse{Parse::Kind::complete, std::move(request), 0};
}

QByteArray FakeAIProxy::respond(const ProxyRequest& request)
{
    int speechStatus = 200;
    std::optional<QString> speechBody;
    {
        // Recorded in the same step that reads the reply, so the owner never
        // sees a reply to a request that is not yet in captured().
        const std::lock_guard guard(m_lock);
        m_captured.append(request);
        speechStatus = m_speechStatus;
        speechBody = m_speechBody;
    }
    // Only the end of the path is compared, so any prefix may stand before the route, while a
    // query string after it leads to the 404. The method plays no part.
    if (request.path.endsWith(QLatin1String(speechRoute))) {
        return reply(speechStatus, speechBody ? speechBody->toUtf8() : cannedSpeech);
    }
    if (request.path.endsWith(QLatin1String(chatRoute))) {
        return reply(200, cannedChat);
    }
    return reply(404, cannedNotFound);
}

} // namespace jg
