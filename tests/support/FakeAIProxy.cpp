#include "support/FakeAIProxy.h"

#include "support/FakeChatService.h"

#include <algorithm>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace jg::test {

namespace {

const QByteArray proxyRoot = "/api/v1/ai/";
constexpr std::chrono::seconds holdSafetyLimit{30};

} // namespace

FakeAIProxy::FakeAIProxy()
    : m_server(std::make_unique<LoopbackServer>(
          [this](const LoopbackServer::Request& request) { return answer(request); }))
{
}

FakeAIProxy::~FakeAIProxy()
{
    releaseSpeech();
    m_server.reset();
}

QUrl FakeAIProxy::baseURL() const
{
    return m_server->url(QStringLiteral("/api/v1/ai"));
}

QString FakeAIProxy::transcript()
{
    return QStringLiteral("So today I walked along the river after work.");
}

QList<ProxyRequest> FakeAIProxy::requests() const
{
    QList<ProxyRequest> recorded;
    for (const LoopbackServer::Request& request : m_server->requests()) {
        ProxyRequest copy{
            QString::fromLatin1(request.method), QString::fromUtf8(request.path), {}, request.body};
        for (auto header = request.headers.cbegin(); header != request.headers.cend(); ++header) {
            copy.headers.insert(QString::fromLatin1(header.key()).trimmed().toLower(),
                                QString::fromUtf8(header.value()).trimmed());
        }
        recorded.append(copy);
    }
    return recorded;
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
    }
    m_changed.notify_all();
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

LoopbackServer::Reply FakeAIProxy::answer(const LoopbackServer::Request& request)
{
    if (request.method == "POST" && request.path == proxyRoot + "elevenlabs/speech-to-text") {
        return transcribe();
    }
    if (request.method == "POST" && request.path == proxyRoot + "deepseek/chat/completions") {
        return FakeChatService::defaultReply(request);
    }
    return LoopbackServer::Reply::json(404, R"({"error":{"code":"not_found","message":"Not found"}})");
}

LoopbackServer::Reply FakeAIProxy::transcribe()
{
    {
        std::unique_lock lock(m_lock);
        m_mostAtOnce = std::max(m_mostAtOnce, ++m_inFlight);
        m_changed.wait_for(lock, holdSafetyLimit, [&] { return !m_holding; });
        --m_inFlight;
    }
    const QJsonObject transcription{{"language_code", "eng"},
                                    {"language_probability", 0.98},
                                    {"text", transcript()},
                                    {"words", QJsonArray{}}};
    return LoopbackServer::Reply::json(200, QJsonDocument(transcription).toJson(QJsonDocument::Compact));
}

} // namespace jg::test
