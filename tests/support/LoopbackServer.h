#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <thread>

namespace httplib {
class Server;
}

namespace jg::test {

// An HTTP server on 127.0.0.1 with an ephemeral port, for faking remote
// services. It records every request and answers with what the test's handler
// returns. Handlers run on the server's own threads.
class LoopbackServer {
public:
    struct FilePart {
        QByteArray name;
        QByteArray fileName;
        QByteArray contentType;
        QByteArray content;
    };

    struct Request {
        QByteArray method;
        QByteArray path;                       // the target as sent, query included
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;                       // empty for multipart forms: their parts are in `parts`
        QList<FilePart> parts;
        int remotePort = 0; // the client's port: the same port means a reused connection

        std::optional<QByteArray> header(const QByteArray& lowerCaseName) const;
    };

    // A body sent in pieces: `count` chunks, one every `interval`. Ends early
    // when the client goes away or the server stops.
    struct Stream {
        QByteArray chunk;
        std::chrono::milliseconds interval{10};
        int count = 100;
        // After the last chunk the connection is closed without ending the
        // body, as when the peer goes away in the middle of a transfer.
        bool dropsConnection = false;
    };

    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<QPair<QByteArray, QByteArray>> headers;
        // Wait this long before answering (cut short when the server stops).
        std::chrono::milliseconds delay{0};
        std::optional<Stream> stream;

        static Reply json(int status, const QByteArray& body);
        static Reply text(int status, const QByteArray& body, const QByteArray& contentType = "text/plain");
    };

    using Handler = std::function<Reply(const Request&)>;

    // Starts listening at once, on the given port or (0) any free one; the
    // default handler answers 404 with an empty body.
    explicit LoopbackServer(Handler handler = {}, int port = 0);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    void setHandler(Handler handler);
    // Answers every request with the same reply.
    void replyAlways(const Reply& reply);

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by the path ("/" when empty).
    QUrl url(const QString& path = QStringLiteral("/")) const;

    QList<Request> requests() const;
    // Waits until at least `count` requests have arrived; false on time-out.
    bool waitForRequests(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    Reply answer(const Request& request);
    // Sleeps, cut short by stop(); false when the server is stopping.
    bool pause(std::chrono::milliseconds duration);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    Handler m_handler;
    QList<Request> m_requests;
    bool m_stopping = false;
};

} // namespace jg::test
