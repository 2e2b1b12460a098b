/*
 * Plays a chat-completions service on a loopback server and records what it was asked. Each
 * request goes through handle(), which has readCall() classify it, adds it to the list, holds it
 * if the test asked for that, and then replies with the test's own answer or the default one.
 * m_lock guards the state shared between the handler and the test. m_changed serves two kinds of
 * waiters, held handlers and waitForCalls(), so it is signalled with notify_all().
 */
#include "support/FakeChatService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace jg::test {

namespace {

// A held answer that is never released is given anyway after this long, so a
// broken test fails instead of hanging.
constexpr std::chrono::seconds holdSafetyLimit{30};

// Tells the kinds apart by the opening words of the system prompt, so a prompt reworded at its
// start falls through to tidy. A body that is not a JSON object gives empty prompts and ends as
// tidy, part 1 of 1. If a role occurs more than once, its last message counts.
FakeChatService::Call readCall(const LoopbackServer::Request& request)
{
    FakeChatService::Call call;
    call.request = request;
    call.body = QJsonDocument::fromJson(request.body).object();
    const QJsonArray messages = call.body.value(QStringLiteral("messages")).toArray();
    for (const QJsonValue& message : messages) {
        const QString role = message.toObject().value(QStringLiteral("role")).toString();
        const QString content = message.toObject().value(QStringLiteral("content")).toString();
        if (role == QLatin1String("system")) {
            call.system = content;
        } else if (role == QLatin1String("user")) {
            call.user = content;
        }
    }
    if (call.system.startsWith(QLatin1String("You label entries"))) {
        call.kind = FakeChatService::CallKind::label;
        return call;
    }
    if (call.system.startsWith(QLatin1String("You write a short weekly reflection"))) {
        call.kind = FakeChatService::CallKind::reflection;
        return call;
    }
    if (call.system.startsWith(QLatin1String("You answer questions about the author's own journal"))) {
        call.kind = FakeChatService::CallKind::ask;
        return call;
    }
    // The line must stand between two newlines: "Part 2 of 3." on its own line gives part 2 and
    // total 3. Without a match the text counts as sent whole.
    static const QRegularExpression partLine(QStringLiteral("\\nPart (\\d+) of (\\d+)\\.\\n"));
    const QRegularExpressionMatch match = partLine.match(call.user);
    call.kind = FakeChatService::CallKind::tidy;
    call.part = match.hasMatch() ? match.captured(1).toInt() : 1;
    call.totalParts = match.hasMatch() ? match.captured(2).toInt() : 1;
    return call;
}

// An Ask answer goes out as plain text; the other kinds wrap their answer as JSON.
LoopbackServer::Reply defaultAnswer(const FakeChatService::Call& call)
{
    if (call.kind == FakeChatService::CallKind::label) {
        return FakeChatService::answerWith(FakeChatService::label());
    }
    if (call.kind == FakeChatService::CallKind::reflection) {
        return FakeChatService::answerWith(FakeChatService::reflection());
    }
    if (call.kind == FakeChatService::CallKind::ask) {
        return FakeChatService::answerWithText(FakeChatService::askReply());
    }
    return FakeChatService::answerWith(
        QJsonObject{{QStringLiteral("tidy"), FakeChatService::tidied(call.part)}});
}

} // namespace

FakeChatService::FakeChatService()
{
    m_server = std::make_unique<LoopbackServer>(
        [this](const LoopbackServer::Request& request) { return handle(request); });
}

FakeChatService::~FakeChatService()
{
    {
        // Set under the lock so that a handler about to wait cannot miss it between its check and
        // its sleep.
        const std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    // Comes after the wake-up, so held handlers can finish instead of sitting out the safety limit
    // while the server goes down.
    m_server.reset();
}

QUrl FakeChatService::endpoint() const
{
    return m_server->url(QStringLiteral("/chat/completions"));
}

QUrl FakeChatService::proxyBase() const
{
    return m_server->url(QStringLiteral("/api/v1/ai/"));
}

void FakeChatService::setAnswer(Answer answer)
{
    const std::lock_guard guard(m_lock);
    // Also applies to calls already held, because handle() reads the answer after the hold ends.
    m_answer = std::move(answer);
}

void FakeChatService::holdAnswers()
{
    const std::lock_guard guard(m_lock);
    // Nothing sets this back to false; calls that have already passed the check in handle() are
    // not held.
    m_holding = true;
}

void FakeChatService::release(int key)
{
    {
        const std::lock_guard guard(m_lock);
        // Keys stay in the set, so a release may come before its request, and later requests with
        // the same key pass at once.
        m_released.insert(key);
    }
    m_changed.notify_all();
}

bool FakeChatService::waitForCalls(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_lock);
    // Counts the calls since construction, as the list is never cleared.
    return m_changed.wait_for(lock, timeout, [&] { return m_calls.size() >= count; });
}

QList<FakeChatService::Call> FakeChatService::calls() const
{
    const std::lock_guard guard(m_lock);
    return m_calls;
}

int FakeChatService::mostCallsAtOnce() const
{
    const std::lock_guard guard(m_lock);
    return m_mostCallsAtOnce;
}

// The content travels as a JSON string, so a JSON answer is encoded twice and the client must
// parse it out of the completion. The other fields are fixed, which makes equal contents give
// equal bodies.
QByteArray FakeChatService::completion(const QString& content, const QString& finishReason)
{
    const QJsonObject choice{
        {QStringLiteral("index"), 0},
        {QStringLiteral("message"), QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                                                {QStringLiteral("content"), content}}},
        {QStringLiteral("logprobs"), QJsonValue::Null},
        {QStringLiteral("finish_reason"), finishReason},
    };
    // The figures agree with each other: 812 + 240 = 1052, and 0 cache hits + 812 misses make up
    // the prompt tokens.
    const QJsonObject usage{
        {QStringLiteral("prompt_tokens"), 812},
        {QStringLiteral("completion_tokens"), 240},
        {QStringLiteral("total_tokens"), 1052},
        {QStringLiteral("prompt_cache_hit_tokens"), 0},
        {QStringLiteral("prompt_cache_miss_tokens"), 812},
    };
    const QJsonObject body{
        {QStringLiteral("id"), QStringLiteral("930c60df-bf64-41c9-a88e-3ec75f81e00e")},
        {QStringLiteral("object"), QStringLiteral("chat.completion")},
        {QStringLiteral("created"), 1748959500},
        {QStringLiteral("model"), QStringLiteral("deepseek-chat")},
        {QStringLiteral("choices"), QJsonArray{choice}},
        {QStringLiteral("usage"), usage},
        {QStringLiteral("system_fingerprint"), QStringLiteral("fp_8802369eaa_prod0425fp8")},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

LoopbackServer::Reply FakeChatService::answerWith(const QJsonObject& answer)
{
    return LoopbackServer::Reply::json(
        200, completion(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact))));
}

LoopbackServer::Reply FakeChatService::answerWithText(const QString& text)
{
    return LoopbackServer::Reply::json(200, completion(text));
}

QJsonObject FakeChatService::label()
{
    return QJsonObject{
        {QStringLiteral("title"), QStringLiteral("A walk by the river")},
        {QStringLiteral("summary"), QStringLiteral("Today I walked by the river after work.")},
        {QStringLiteral("tags"), QJsonArray{QStringLiteral("walk"), QStringLiteral("river")}},
        {QStringLiteral("mood"), QStringLiteral("calm")},
        {QStringLiteral("language"), QStringLiteral("en")},
    };
}

QJsonObject FakeChatService::reflection()
{
    return QJsonObject{
        {QStringLiteral("text"), QStringLiteral("A slow week between the years: long walks and two quiet "
                                                "evenings with the family.\n\n- the lake\n- a first plan "
                                                "for spring")},
        {QStringLiteral("themes"), QJsonArray{QStringLiteral("rest"), QStringLiteral("family")}},
        {QStringLiteral("moodSummary"), QStringLiteral("Calm and a little tired, in a good way.")},
        {QStringLiteral("question"), QStringLiteral("What would make the first working week feel light?")},
        {QStringLiteral("language"), QStringLiteral("en")},
    };
}

QString FakeChatService::tidied(int part)
{
    return QStringLiteral("Tidied part %1.").arg(part);
}

QString FakeChatService::askReply()
{
    // Plain text, so it goes through answerWithText() and not answerWith().
    return QStringLiteral("You went for a run by the river on Tuesday [#1].");
}

LoopbackServer::Reply FakeChatService::defaultReply(const LoopbackServer::Request& request)
{
    // Bypasses handle(): the request is neither recorded nor held.
    return defaultAnswer(readCall(request));
}

LoopbackServer::Reply FakeChatService::handle(const LoopbackServer::Request& request)
{
    const Call call = readCall(request);
    // Parts count from 1, so their keys do not meet 0, -1 and -2, which the other kinds use.
    const int key = call.kind == CallKind::label        ? labelKey
                    : call.kind == CallKind::reflection ? reflectionKey
                    : call.kind == CallKind::ask        ? askKey
                                                        : call.part;
    Answer answer;
    {
        std::unique_lock lock(m_lock);
        // Recorded before the hold, so a test can wait for several calls to arrive and then
        // release them in the order it wants.
        m_calls.append(call);
        // The increment comes first, so this call counts itself: with two under way, a third
        // raises the maximum to 3, where it stays after they finish. Held calls count as under
        // way.
        m_mostCallsAtOnce = std::max(m_mostCallsAtOnce, ++m_callsUnderWay);
        m_changed.notify_all();
        if (m_holding) {
            // Waiting gives up the lock, so other requests can arrive and release() can get in. A
            // release, the destructor or the time limit ends it.
            m_changed.wait_for(lock, holdSafetyLimit, [&] { return m_stopping || m_released.contains(key); });
        }
        answer = m_answer;
    }
    // Runs without the lock, so a test's answer may itself call calls() or release().
    const LoopbackServer::Reply reply = answer ? answer(call) : defaultAnswer(call);
    {
        const std::lock_guard guard(m_lock);
        --m_callsUnderWay;
    }
    return reply;
}

} // namespace jg::test
