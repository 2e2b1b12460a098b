/*
 * Every request that reaches the loopback server goes to answer(), which offers it to the test's
 * script first and passes it to serve() when the script declines. serve() swaps an accepted token
 * for the worker's own, answers the key record itself and forwards the rest to the worker, whose
 * raw HTTP bytes replyOf() turns back into a Reply. The account, script, token check and request
 * counter are shared state under m_mutex. They are copied out under the lock and used after it is
 * released, so a script or token check may call back into the service.
 */
#include "support/FakeCloudService.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace jg::test {

namespace {

const QByteArray basePath = FakeCloudWorker::basePath;

QByteArray compactJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A whole reply of the server as the loopback server sends it.
LoopbackServer::Reply replyOf(const QByteArray& bytes)
{
    // The first blank line ends the head and must be present, as first() takes no negative length.
    // Splitting at '\n' leaves a '\r' on the lines, which trimmed() takes off the values below.
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = bytes.first(headEnd).split('\n');
    LoopbackServer::Reply reply;
    // "HTTP/1.1 404 Not Found" splits into words of which the second is "404"; a status line
    // without a second word gives 0.
    reply.status = lines.first().split(' ').value(1).toInt();
    // Cleared so that a reply without a Content-Type shows none, whatever a fresh Reply starts
    // with.
    reply.contentType.clear();
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.first(colon);
        const QByteArray value = line.sliced(colon + 1).trimmed();
        // Content-Length and Connection belong to the worker's own framing and are dropped:
        // serve() may shorten the body afterwards, and a copied length would then be wrong.
        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) {
            reply.contentType = value;
        } else if (name.compare("Content-Length", Qt::CaseInsensitive) != 0 &&
                   name.compare("Connection", Qt::CaseInsensitive) != 0) {
            reply.headers.append({name, value});
        }
    }
    reply.body = bytes.sliced(headEnd + 4);
    return reply;
}

FakeCloudWorker::Limits limitsOf(const FakeCloudService::Account& account)
{
    FakeCloudWorker::Limits limits;
    limits.quotaBytes = account.quotaBytes;
    limits.pageSize = account.pageSize;
    return limits;
}

} // namespace

FakeCloudService::FakeCloudService()
    : m_worker(m_folder.filePath(QStringLiteral("cloud"))),
      m_server([this](const Request& request) { return answer(request); })
{
    // Gives the worker the default account's key and limits, so both sides agree even if a test
    // never calls setAccount().
    applyAccount(m_account);
}

QUrl FakeCloudService::baseURL() const
{
    return m_server.url(QString::fromLatin1(basePath));
}

FakeCloudService::Account FakeCloudService::account() const
{
    std::lock_guard lock(m_mutex);
    return m_account;
}

// The lock ends before applyAccount(), so m_mutex is not held during the calls into the worker.
void FakeCloudService::setAccount(const Account& account)
{
    {
        std::lock_guard lock(m_mutex);
        m_account = account;
    }
    applyAccount(account);
}

// Only the key, its version and the limits go to the worker. The token, the key id and
// putAnswersSize stay here, where serve() reads them for each request.
void FakeCloudService::applyAccount(const Account& account)
{
    m_worker.useKey(account.key, account.keyVersion);
    m_worker.setLimits(limitsOf(account));
}

// A new script does not restart the numbering: set after three answered requests, it sees its
// first request as number 4. An empty function turns scripting off.
void FakeCloudService::setScript(Script script)
{
    std::lock_guard lock(m_mutex);
    m_script = std::move(script);
}

void FakeCloudService::removeAllObjects()
{
    // The server moves to a new key as it forgets; the account keeps its own.
    m_worker.wipeAndReplaceKey();
    applyAccount(account());
}

// An empty function brings back the plain comparison with the account's token.
void FakeCloudService::setTokenCheck(std::function<bool(const QString& token)> check)
{
    std::lock_guard lock(m_mutex);
    m_tokenCheck = std::move(check);
}

void FakeCloudService::putObject(const QString& key, const QByteArray& content)
{
    m_worker.storeObject(key, content);
}

// Looks in a snapshot, so the result is a copy that later uploads leave alone. A missing key gives
// nullopt, while a stored object without content gives an empty byte array.
std::optional<QByteArray> FakeCloudService::object(const QString& key) const
{
    const QMap<QString, QByteArray> stored = m_worker.snapshot();
    const auto found = stored.find(key);
    return found == stored.end() ? std::nullopt : std::optional<QByteArray>(*found);
}

QStringList FakeCloudService::keys() const
{
    return m_worker.snapshot().keys();
}

qint64 FakeCloudService::storedBytes() const
{
    return m_worker.bytesUsed();
}

QList<FakeCloudService::Request> FakeCloudService::requests() const
{
    return m_server.requests();
}

QStringList FakeCloudService::targets() const
{
    QStringList result;
    for (const Request& request : m_server.requests()) {
        // The extra 1 drops the slash after the base path, so "<base>/key" becomes "key". The
        // prefix is cut by length and not compared.
        result.append(QString::fromLatin1(request.path.mid(basePath.size() + 1)));
    }
    return result;
}

// The body has the form {"error":{"code":...,"message":...}}. Being static, this also serves
// scripts that want to refuse a request.
FakeCloudService::Reply FakeCloudService::errorReply(int status, const QByteArray& code,
                                                     const QByteArray& message)
{
    return Reply::json(status, compactJson(QJsonObject{
                                   {QStringLiteral("error"),
                                    QJsonObject{{QStringLiteral("code"), QString::fromUtf8(code)},
                                                {QStringLiteral("message"), QString::fromUtf8(message)}}}}));
}

FakeCloudService::Reply FakeCloudService::answer(const Request& request)
{
    Script script;
    int number = 0;
    {
        // The number is taken together with the script, so no two requests share one. The script
        // runs after the unlock because std::mutex is not recursive: a script calling account() or
        // setScript() would otherwise lock up.
        std::lock_guard lock(m_mutex);
        script = m_script;
        number = ++m_answered;
    }
    std::optional<Reply> scripted = script ? script(request, number) : std::nullopt;
    // A scripted reply replaces serve() entirely, so the request never reaches the worker and
    // changes nothing in the store.
    Reply reply = scripted ? *scripted : serve(request);
    // Every answer, refusals included, tells what the account stores.
    bool hasHeader = false;
    for (const auto& [name, value] : reply.headers) {
        hasHeader = hasHeader || name.compare("X-GL-Storage-Used", Qt::CaseInsensitive) == 0;
    }
    // A count already in the reply wins, which lets a script report any number it likes. Otherwise
    // the count is read after serve() has run, so the answer to an upload already includes that
    // upload.
    if (!hasHeader) {
        reply.headers.append({"X-GL-Storage-Used", QByteArray::number(storedBytes())});
    }
    return reply;
}

FakeCloudService::Reply FakeCloudService::serve(const Request& request)
{
    // One copy serves the whole request, so a setAccount() in the meantime cannot mix two accounts
    // in one answer.
    const Account account = this->account();
    std::function<bool(const QString&)> tokenCheck;
    {
        std::lock_guard lock(m_mutex);
        tokenCheck = m_tokenCheck;
    }
    FakeCloudRequest forwarded{
        QString::fromUtf8(request.method), QString::fromUtf8(request.path), {}, request.body};
    for (auto header = request.headers.begin(); header != request.headers.end(); ++header) {
        forwarded.headers.insert(QString::fromUtf8(header.key()), QString::fromUtf8(header.value()));
    }
    // A token this account takes reaches the server as the server's own.
    const QString authorization = forwarded.headers.value(QStringLiteral("authorization"));
    const QString bearer = QStringLiteral("Bearer ");
    // startsWith() comes first because sliced() needs the prefix to be there. "Bearer
    // session-token-1" leaves "session-token-1" to check. A token that fails is forwarded
    // unchanged, and the worker decides about it.
    const bool known = authorization.startsWith(bearer) &&
                       (tokenCheck ? tokenCheck(authorization.sliced(bearer.size()))
                                   : authorization.sliced(bearer.size()) == account.token);
    if (known) {
        forwarded.headers.insert(QStringLiteral("authorization"), bearer + m_worker.token());
    }
    // The account's key record, under the id the test gave it.
    if (known && request.method == "GET" && request.path == basePath + "/key") {
        // Only the exact path matches; with a query added the request goes on to the worker. The
        // version is cast because QJsonValue has no unambiguous constructor for quint32.
        return Reply::json(
            200, compactJson(QJsonObject{{QStringLiteral("keyId"), account.keyID},
                                         {QStringLiteral("keyVersion"), qint64(account.keyVersion)},
                                         {QStringLiteral("key"), QString::fromLatin1(account.key.toBase64())},
                                         {QStringLiteral("level"), 1}}));
    }
    Reply reply = replyOf(m_worker.handle(forwarded));
    // Only a successful upload is rewritten; errors and other methods keep the worker's body as it
    // came.
    if (!account.putAnswersSize && request.method == "PUT" && reply.status == 200) {
        QJsonObject stored = QJsonDocument::fromJson(reply.body).object();
        stored.remove(QStringLiteral("size"));
        reply.body = compactJson(stored);
    }
    return reply;
}

} // namespace jg::test
