#pragma once

#include "JournalGlimm/SelfTest/ProxyRequest.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <QByteArray>
#include <QList>
#include <QString>

class QObject;
class QThread;

namespace jg {

// A stand-in for the product's AI proxy on 127.0.0.1, for the AI-routing
// self-test. It answers the two relayed routes with fixed JSON, records every
// request it answers, and lets its owner replace the speech-to-text reply to
// drive the application's handling of a refusal.
//
// The wire form is deliberately small: one request per connection, framed by
// Content-Length only, answered once with "Connection: close". The listener
// and every connection live on the proxy's own thread; the owner's calls come
// from any other thread. Any local process can reach the port while a run
// lasts, so a head over maxHeadBytes, a declared body over maxBodyBytes or a
// negative or overflowing length closes the connection unanswered and
// unrecorded, which keeps one connection's memory bounded.
class FakeAIProxy {
public:
    static constexpr qsizetype maxHeadBytes = 64 * 1024;
    static constexpr qint64 maxBodyBytes = 256LL * 1024 * 1024;

    static constexpr const char* speechRoute = "/elevenlabs/speech-to-text";
    static constexpr const char* chatRoute = "/deepseek/chat/completions";

    // What the bytes of one connection amount to so far.
    struct Parse {
        enum class Kind {
            // Wait for more bytes.
            incomplete,
            complete,
            // A complete head whose request line has fewer than two tokens:
            // never answered, the connection stays open until the peer leaves.
            neverAnswered,
            // Outside the limits: closed at once.
            refused,
        };
        Kind kind = Kind::incomplete;
        std::optional<ProxyRequest> request;
        // While incomplete with the head in: the bytes the whole request
        // takes, so the caller need not read it again before they are there.
        qint64 neededBytes = 0;
    };

    // Whether the reply to a recorded request waits for releaseHeldReplies().
    // Runs on the proxy's thread.
    using ReplyHold = std::function<bool(const ProxyRequest&)>;

    FakeAIProxy();
    // Ends the proxy's thread; connections still open are closed unanswered.
    ~FakeAIProxy();
    FakeAIProxy(const FakeAIProxy&) = delete;
    FakeAIProxy& operator=(const FakeAIProxy&) = delete;

    // Listens on 127.0.0.1 at `port` (0: any free port) and returns the port
    // bound. Blocks until the listener is up; throws JournalError::network
    // with the socket's error.
    quint16 start(quint16 port);
    // Closes the listener; connections already accepted finish their reply.
    void stop();

    // The reply to every later speech-to-text request: `status`, and `body`
    // or, when absent, the canned transcript. (200, none) is the initial reply.
    void setSpeechReply(int status, const std::optional<QString>& body);
    // Every request answered so far, in the order each was completely
    // received; a copy. A request is here before its reply leaves.
    QList<ProxyRequest> captured() const;

    // Lets a test hold replies back, to see how many requests the
    // application has under way at once. Held requests are recorded.
    void setReplyHold(ReplyHold hold);
    // Sends every held reply whose connection is still open.
    void releaseHeldReplies();

    static QByteArray speechBody();
    static QByteArray chatBody();
    static QByteArray notFoundBody();
    // The whole reply: status line, the fixed headers and the body.
    static QByteArray reply(int status, const QByteArray& body);
    // Reads the bytes one connection has sent so far.
    static Parse parse(const QByteArray& buffer);

    // Records `request` and gives its reply; the proxy's thread calls it.
    QByteArray respond(const ProxyRequest& request);
    // The hold set by setReplyHold, or none.
    ReplyHold replyHold() const;

private:
    mutable std::mutex m_lock;
    QList<ProxyRequest> m_captured;
    int m_speechStatus = 200;
    std::optional<QString> m_speechBody;
    ReplyHold m_hold;

    std::unique_ptr<QThread> m_thread;
    // Lives on m_thread; owns the listener and every connection.
    QObject* m_listener = nullptr;
};

} // namespace jg
