/*
 * Runs an httplib server on a thread of its own and translates between its types and the test's
 * requests and replies. The registered HTTP methods share one function, which records the request,
 * asks the current handler for a reply and sends either a fixed body or a paced stream. One mutex
 * guards the handler, the recorded requests and the stopping flag, and one condition variable
 * wakes both waitForRequests() and the pauses. Destruction sets the flag first so that pauses end,
 * then stops the server and joins its thread.
 */
#include "support/LoopbackServer.h"

#include <httplib.h>
#include <stdexcept>

namespace jg::test {

std::optional<QByteArray> LoopbackServer::Request::header(const QByteArray& lowerCaseName) const
{
    const auto found = headers.constFind(lowerCaseName);
    if (found == headers.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

LoopbackServer::Reply LoopbackServer::Reply::json(int status, const QByteArray& body)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

LoopbackServer::Reply LoopbackServer::Reply::text(int status, const QByteArray& body,
                                                  const QByteArray& contentType)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = contentType;
    return reply;
}

LoopbackServer::LoopbackServer(Handler handler, int port)
    : m_server(std::make_unique<httplib::Server>()), m_handler(std::move(handler))
{
    // Idle kept-alive connections end after one second, which limits how long they occupy a worker
    // thread.
    m_server->set_keep_alive_timeout(1);
    const auto serve = [this](const httplib::Request& raw, httplib::Response& response) {
        Request request;
        request.method = QByteArray::fromStdString(raw.method);
        request.path = QByteArray::fromStdString(raw.target);
        for (const auto& [name, value] : raw.headers) {
            // Names are lowered because header() looks them up exactly. insert() replaces, so of a
            // repeated name the last value read stays.
            request.headers.insert(QByteArray::fromStdString(name).toLower(),
                                   QByteArray::fromStdString(value));
        }
        request.body = QByteArray::fromStdString(raw.body);
        request.remotePort = raw.remote_port;
        for (const auto& [name, file] : raw.files) {
            request.parts.append(
                {QByteArray::fromStdString(file.name), QByteArray::fromStdString(file.filename),
                 QByteArray::fromStdString(file.content_type), QByteArray::fromStdString(file.content)});
        }

        const Reply reply = answer(request);
        // A false result from pause() means that the server is stopping, so the response is left
        // unfilled.
        if (reply.delay.count() > 0 && !pause(reply.delay)) {
            return;
        }
        response.status = reply.status;
        for (const auto& [name, value] : reply.headers) {
            response.set_header(name.toStdString(), value.toStdString());
        }
        if (!reply.stream) {
            response.set_content(reply.body.toStdString(), reply.contentType.toStdString());
            return;
        }
        // The provider below is called after this function has returned, so it owns a copy of the
        // stream. The counter is held by a shared pointer, so it lasts between calls and copies of
        // the provider count together.
        const Stream stream = *reply.stream;
        auto sent = std::make_shared<int>(0);
        response.set_chunked_content_provider(
            reply.contentType.toStdString(), [this, stream, sent](size_t, httplib::DataSink& sink) {
                if (*sent >= stream.count) {
                    if (stream.dropsConnection) {
                        // Returning false breaks off the response without the closing chunk, so
                        // the client sees a truncated body; done() ends the body properly.
                        return false;
                    }
                    sink.done();
                    return true;
                }
                if (!sink.is_writable() ||
                    !sink.write(stream.chunk.constData(), size_t(stream.chunk.size()))) {
                    return false;
                }
                ++*sent;
                // A count of 3 gives three calls that write and then pause, and a fourth that ends
                // the body. A stop during the pause returns false here and breaks off the stream.
                return pause(stream.interval);
            });
    };
    m_server->Get(".*", serve);
    m_server->Post(".*", serve);
    m_server->Put(".*", serve);
    m_server->Patch(".*", serve);
    m_server->Delete(".*", serve);
    m_server->Options(".*", serve);

    if (port == 0) {
        m_port = m_server->bind_to_any_port("127.0.0.1");
    } else if (m_server->bind_to_port("127.0.0.1", port)) {
        m_port = port;
    }
    // A failed search for a free port gives a negative number and a failed fixed port leaves 0, so
    // both end up here. Throwing before the thread starts matters: the destructor does not run for
    // a half-built object, and destroying a joinable thread ends the process.
    if (m_port <= 0) {
        throw std::runtime_error("LoopbackServer: could not bind to 127.0.0.1");
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() does nothing until the server runs, so a server stopped this
    // early would leave its thread waiting in accept() for ever.
    while (!m_server->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

LoopbackServer::~LoopbackServer()
{
    {
        // Set under the mutex so that a pause cannot read the old flag and then miss the
        // notification before it starts to wait.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_server->stop();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void LoopbackServer::setHandler(Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void LoopbackServer::replyAlways(const Reply& reply)
{
    setHandler([reply](const Request&) { return reply; });
}

QUrl LoopbackServer::url(const QString& path) const
{
    const QString target = path.isEmpty() ? QStringLiteral("/") : path;
    // Port 8080 and path "/v1" end in ":8080/v1". No slash is added to a non-empty path, so it has
    // to bring its own.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(target));
}

QList<LoopbackServer::Request> LoopbackServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool LoopbackServer::waitForRequests(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // Requests recorded before this call count too, as the condition looks at the total since the
    // server started.
    return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

LoopbackServer::Reply LoopbackServer::answer(const Request& request)
{
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        // Recorded before the handler runs, so waitForRequests() can return while the reply is
        // still being made.
        m_requests.append(request);
        // The copy is called after the lock is released, so a handler may itself use requests() or
        // setHandler(). Several requests can run it at once, so state that it shares needs its own
        // guard.
        handler = m_handler;
    }
    m_changed.notify_all();
    if (!handler) {
        return Reply::text(404, QByteArray());
    }
    return handler(request);
}

bool LoopbackServer::pause(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    // New requests notify the same variable; the predicate sends the wait back to sleep for the
    // time that remains. wait_for() returns the predicate's value, hence the negation: true means
    // that the full duration passed.
    return !m_changed.wait_for(lock, duration, [this] { return m_stopping; });
}

} // namespace jg::test
