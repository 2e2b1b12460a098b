#pragma once

#include "JournalGlimm/SelfTest/ProxyRequest.h"

#include <memory>
#include <mutex>
#include <QList>
#include <QString>
#include <QUrl>

namespace jg::test {

// The application's own loopback fake of the AI proxy, started on a free port,
// as the routing and pipeline tests use it: it answers the speech-to-text
// route with transcript() and the chat route with a fixed tidy answer; other
// routes get 404. Every request is recorded as the routing self-test reads it.
// Speech answers can be held back, to see how many transcriptions the
// application runs at once.
class FakeAIProxy {
public:
    FakeAIProxy();
    // Releases held answers before the proxy stops.
    ~FakeAIProxy();
    FakeAIProxy(const FakeAIProxy&) = delete;
    FakeAIProxy& operator=(const FakeAIProxy&) = delete;

    // "http://127.0.0.1:<port>/api/v1/ai".
    QUrl baseURL() const;
    static QString transcript();

    // In arrival order.
    QList<ProxyRequest> requests() const;

    // From now on speech answers wait until releaseSpeech().
    void holdSpeech();
    void releaseSpeech();
    // Speech requests arrived and not yet answered; the most there were.
    int speechInFlight() const;
    int mostSpeechAtOnce() const;

private:
    // The application's proxy stays out of this header: its name is the
    // same as this wrapper's.
    struct Proxy;

    // Runs on the proxy's thread for every recorded request.
    bool holds(const ProxyRequest& request);

    mutable std::mutex m_lock;
    bool m_holding = false;
    int m_inFlight = 0;
    int m_mostAtOnce = 0;

    // Last: destroyed first, while the state its hold uses still exists.
    std::unique_ptr<Proxy> m_proxy;
};

} // namespace jg::test
