#pragma once

#include "support/LoopbackServer.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

namespace jg::test {

// A stand-in for DeepSeek's chat-completions service and for the AI proxy's
// route to it, on 127.0.0.1. It answers as the public API answers: a
// completion object whose first choice carries the answer as JSON text, with
// a finish reason and token usage. By default a labelling request gets a fixed
// label, the tidy request of part N the text "Tidied part N.", a weekly
// reflection request a fixed reflection and an Ask question a fixed plain-text
// answer citing source 1; a test can
// answer otherwise, and can hold answers back until it releases them, to make
// calls finish in an order of its choosing.
class FakeChatService {
public:
    enum class CallKind { label, tidy, reflection, ask };

    // One request as the service saw it.
    struct Call {
        CallKind kind = CallKind::tidy;
        int part = 0;       // tidy requests: the part's number, from 1
        int totalParts = 0; // tidy requests: 1 when the text was sent whole
        QString system;
        QString user;
        QJsonObject body;
        LoopbackServer::Request request;
    };

    using Answer = std::function<LoopbackServer::Reply(const Call&)>;

    // The key a held answer is released by.
    static constexpr int labelKey = 0; // parts use their number
    static constexpr int reflectionKey = -1;
    static constexpr int askKey = -2;

    FakeChatService();
    // Releases every held answer before the server stops.
    ~FakeChatService();
    FakeChatService(const FakeChatService&) = delete;
    FakeChatService& operator=(const FakeChatService&) = delete;

    // The vendor endpoint, "/chat/completions".
    QUrl endpoint() const;
    // A proxy base, "/api/v1/ai/"; its route is "/api/v1/ai/deepseek/chat/completions".
    QUrl proxyBase() const;

    void setAnswer(Answer answer);

    // From now on every answer waits until its key is released.
    void holdAnswers();
    void release(int key);

    // Waits until `count` requests have arrived; false after `timeout`.
    bool waitForCalls(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    QList<Call> calls() const;
    // The most requests that were being answered at one time.
    int mostCallsAtOnce() const;

    // A completion body as the service writes it.
    static QByteArray completion(const QString& content,
                                 const QString& finishReason = QStringLiteral("stop"));
    static LoopbackServer::Reply answerWith(const QJsonObject& answer);
    // A completion whose content is `text` as it is, as outside JSON mode.
    static LoopbackServer::Reply answerWithText(const QString& text);
    // The default answers.
    static QJsonObject label();
    static QJsonObject reflection();
    static QString tidied(int part);
    static QString askReply();
    // What the service answers `request` with when no answer is set.
    static LoopbackServer::Reply defaultReply(const LoopbackServer::Request& request);

private:
    LoopbackServer::Reply handle(const LoopbackServer::Request& request);

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    Answer m_answer;
    bool m_holding = false;
    bool m_stopping = false;
    QSet<int> m_released;
    QList<Call> m_calls;
    int m_callsUnderWay = 0;
    int m_mostCallsAtOnce = 0;

    // Last: destroyed first, while the state its handler uses still exists.
    std::unique_ptr<LoopbackServer> m_server;
};

} // namespace jg::test
