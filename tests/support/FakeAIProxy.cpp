#include "support/FakeAIProxy.h"

#include "support/FakeChatService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace jg::test {

namespace {

const QByteArray proxyRoot = "/api/v1/ai/";

LoopbackServer::Reply answer(const LoopbackServer::Request& request)
{
    if (request.method == "POST" && request.path == proxyRoot + "elevenlabs/speech-to-text") {
        const QJsonObject transcription{{"language_code", "eng"},
                                        {"language_probability", 0.98},
                                        {"text", FakeAIProxy::transcript()},
                                        {"words", QJsonArray{}}};
        return LoopbackServer::Reply::json(200, QJsonDocument(transcription).toJson(QJsonDocument::Compact));
    }
    if (request.method == "POST" && request.path == proxyRoot + "deepseek/chat/completions") {
        return FakeChatService::defaultReply(request);
    }
    return LoopbackServer::Reply::json(404, R"({"error":{"code":"not_found","message":"Not found"}})");
}

} // namespace

FakeAIProxy::FakeAIProxy() : m_server(std::make_unique<LoopbackServer>(answer)) {}

FakeAIProxy::~FakeAIProxy() = default;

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

bool FakeAIProxy::waitForRequests(int count, std::chrono::milliseconds timeout) const
{
    return m_server->waitForRequests(count, timeout);
}

} // namespace jg::test
