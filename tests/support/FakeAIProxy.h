#pragma once

#include "JournalGlimm/SelfTest/ProxyRequest.h"
#include "support/LoopbackServer.h"

#include <chrono>
#include <memory>
#include <QList>
#include <QString>
#include <QUrl>

namespace jg::test {

// A stand-in for the product's AI proxy on 127.0.0.1. Under "/api/v1/ai" it
// answers "elevenlabs/speech-to-text" as the speech-to-text vendor does (with
// transcript()) and "deepseek/chat/completions" as the chat vendor does
// (FakeChatService's default answers); anything else gets 404. Every request
// is recorded as the routing self-test reads it.
class FakeAIProxy {
public:
    FakeAIProxy();
    ~FakeAIProxy();
    FakeAIProxy(const FakeAIProxy&) = delete;
    FakeAIProxy& operator=(const FakeAIProxy&) = delete;

    // "http://127.0.0.1:<port>/api/v1/ai".
    QUrl baseURL() const;
    static QString transcript();

    // In arrival order.
    QList<ProxyRequest> requests() const;
    bool waitForRequests(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    std::unique_ptr<LoopbackServer> m_server;
};

} // namespace jg::test
