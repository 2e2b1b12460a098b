/*
 * Wraps the application's loopback proxy so that tests can hold speech replies and count them. The
 * proxy calls holds() on its own thread while tests call the other methods, so the flag and
 * counters are shared under m_lock. Releasing clears the hold and the current count but keeps the
 * highest count.
 */
#include "support/FakeAIProxy.h"

#include "JournalGlimm/SelfTest/FakeAIProxy.h"

#include <algorithm>

namespace jg::test {

struct FakeAIProxy::Proxy {
    // The jg:: prefix is needed: unqualified, the name means the wrapper.
    jg::FakeAIProxy proxy;
    quint16 port = 0;
};

FakeAIProxy::FakeAIProxy() : m_proxy(std::make_unique<Proxy>())
{
    m_proxy->port = m_proxy->proxy.start(0);
    m_proxy->proxy.setReplyHold([this](const ProxyRequest& request) { return holds(request); });
}

FakeAIProxy::~FakeAIProxy()
{
    releaseSpeech();
    m_proxy.reset();
}

QUrl FakeAIProxy::baseURL() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/ai").arg(m_proxy->port));
}

QString FakeAIProxy::transcript()
{
    return QStringLiteral("This entry went through the fake proxy.");
}

QList<ProxyRequest> FakeAIProxy::requests() const
{
    return m_proxy->proxy.captured();
}

void FakeAIProxy::holdSpeech()
{
    const std::lock_guard guard(m_lock);
    m_holding = true;
}

void FakeAIProxy::releaseSpeech()
{
    {
        const std::lock_guard guard(m_lock);
        m_holding = false;
        m_inFlight = 0;
    }
    // Called after the lock is dropped, because holds() takes the same lock on the proxy's thread.
    m_proxy->proxy.releaseHeldReplies();
}

int FakeAIProxy::speechInFlight() const
{
    const std::lock_guard guard(m_lock);
    return m_inFlight;
}

int FakeAIProxy::mostSpeechAtOnce() const
{
    const std::lock_guard guard(m_lock);
    return m_mostAtOnce;
}

bool FakeAIProxy::holds(const ProxyRequest& request)
{
    if (!request.path.endsWith(QLatin1String(jg::FakeAIProxy::speechRoute))) {
        return false;
    }
    const std::lock_guard guard(m_lock);
    // An answer that is not held leaves at once: it is in flight only for
    // this moment, and counts towards the most at once all the same.
    m_mostAtOnce = std::max(m_mostAtOnce, m_inFlight + 1);
    // With two replies held, a third raises both the count and the maximum to 3.
    if (m_holding) {
        ++m_inFlight;
    }
    return m_holding;
}

} // namespace jg::test
