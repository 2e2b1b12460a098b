#pragma once

#include "JournalGlimm/SelfTest/ProxyRequest.h"
#include "support/LoopbackServer.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <QList>
#include <QString>
#include <QUrl>

namespace jg::test {

// A stand-in for the product's AI proxy on 127.0.0.1. Under "/api/v1/ai" it
// answers "elevenlabs/speech-to-text" as the speech-to-text vendor does (with
// transcript()) and "deepseek/chat/completions" as the chat vendor does
// (FakeChatService's default answers); anything else gets 404. Every request
// is recorded as the routing self-test reads it. Speech answers can be held
// back, to see how many transcriptions the application runs at once.
class FakeAIProxy {
public:
    FakeAIProxy();
    // Releases held answers before the server stops.
    ~FakeAIProxy();
    FakeAIProxy(const FakeAIProxy&) = delete;
    FakeAIProxy& operator=(const FakeAIProxy&) = delete;

    // "http://127.0.0.1:<port>/api/v1/ai".
    QUrl baseURL() const;
    static QString transcript();

    // In arrival order.
    QList<ProxyRequest> requests() const;

    // From now on speech answers wait until releaseSpeech() (or a generous
    // safety limit, so a broken test fails instead of hanging).
    void holdSpeech();
    void releaseSpeech();
    // Speech requests arrived and not yet answered; the most there were.
    int speechInFlight() const;
    int mostSpeechAtOnce() const;

private:
    LoopbackServer::Reply answer(const LoopbackServer::Request& request);
    LoopbackServer::Reply transcribe();

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_holding = false;
    int m_inFlight = 0;
    int m_mostAtOnce = 0;

    // Last: destroyed first, while the state its handler uses still exists.
    std::unique_ptr<LoopbackServer> m_server;
};

} // namespace jg::test
