#include "support/FakeCloudService.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

namespace jg::test {

namespace {

const QByteArray basePath = "/api/v1/cloud";

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString decoded(const QByteArray& percentEncoded)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(percentEncoded));
}

QHash<QString, QString> queryPairs(const QByteArray& query)
{
    QHash<QString, QString> pairs;
    for (const QByteArray& pair : query.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        if (!pair.isEmpty()) {
            pairs.insert(decoded(equals < 0 ? pair : pair.left(equals)),
                         equals < 0 ? QString() : decoded(pair.mid(equals + 1)));
        }
    }
    return pairs;
}

bool isStorableKey(const QString& key)
{
    return (key.startsWith(QLatin1String("entries/")) || key.startsWith(QLatin1String("reflections/"))) &&
           !key.contains(QLatin1String("//")) && !key.endsWith(u'/');
}

} // namespace

FakeCloudService::FakeCloudService() : m_server([this](const Request& request) { return answer(request); }) {}

QUrl FakeCloudService::baseURL() const
{
    return m_server.url(QString::fromLatin1(basePath));
}

FakeCloudService::Account FakeCloudService::account() const
{
    std::lock_guard lock(m_mutex);
    return m_account;
}

void FakeCloudService::setAccount(const Account& account)
{
    std::lock_guard lock(m_mutex);
    m_account = account;
}

void FakeCloudService::setScript(Script script)
{
    std::lock_guard lock(m_mutex);
    m_script = std::move(script);
}

void FakeCloudService::removeAllObjects()
{
    std::lock_guard lock(m_mutex);
    m_objects.clear();
}

void FakeCloudService::setTokenCheck(std::function<bool(const QString& token)> check)
{
    std::lock_guard lock(m_mutex);
    m_tokenCheck = std::move(check);
}

void FakeCloudService::putObject(const QString& key, const QByteArray& content)
{
    std::lock_guard lock(m_mutex);
    m_objects[key] = content;
}

std::optional<QByteArray> FakeCloudService::object(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_objects.find(key);
    return found == m_objects.end() ? std::nullopt : std::optional<QByteArray>(found->second);
}

QStringList FakeCloudService::keys() const
{
    std::lock_guard lock(m_mutex);
    QStringList result;
    for (const auto& [key, content] : m_objects) {
        result.append(key);
    }
    return result;
}

qint64 FakeCloudService::storedBytes() const
{
    std::lock_guard lock(m_mutex);
    qint64 total = 0;
    for (const auto& [key, content] : m_objects) {
        total += content.size();
    }
    return total;
}

QList<FakeCloudService::Request> FakeCloudService::requests() const
{
    return m_server.requests();
}

QStringList FakeCloudService::targets() const
{
    QStringList result;
    for (const Request& request : m_server.requests()) {
        result.append(QString::fromLatin1(request.path.mid(basePath.size() + 1)));
    }
    return result;
}

FakeCloudService::Reply FakeCloudService::errorReply(int status, const QByteArray& code,
                                                     const QByteArray& message)
{
    return Reply::json(
        status, compact(QJsonObject{{QStringLiteral("error"),
                                     QJsonObject{{QStringLiteral("code"), QString::fromUtf8(code)},
                                                 {QStringLiteral("message"), QString::fromUtf8(message)}}}}));
}

FakeCloudService::Reply FakeCloudService::answer(const Request& request)
{
    Reply reply;
    Script script;
    int number = 0;
    {
        std::lock_guard lock(m_mutex);
        script = m_script;
        number = ++m_answered;
    }
    std::optional<Reply> scripted = script ? script(request, number) : std::nullopt;
    reply = scripted ? *scripted : serve(request);
    // Every answer, errors included, tells what the account stores.
    bool hasHeader = false;
    for (const auto& [name, value] : reply.headers) {
        hasHeader = hasHeader || name.compare("X-GL-Storage-Used", Qt::CaseInsensitive) == 0;
    }
    if (!hasHeader) {
        reply.headers.append({"X-GL-Storage-Used", QByteArray::number(storedBytes())});
    }
    return reply;
}

FakeCloudService::Reply FakeCloudService::serve(const Request& request)
{
    std::lock_guard lock(m_mutex);
    const QByteArray authorization = request.header("authorization").value_or(QByteArray());
    const bool known = m_tokenCheck ? authorization.startsWith("Bearer ") &&
                                          m_tokenCheck(QString::fromUtf8(authorization.mid(7)))
                                    : authorization == QByteArray("Bearer ") + m_account.token.toUtf8();
    if (!known) {
        return errorReply(401, "session_expired", "The session has expired");
    }
    if (!request.path.startsWith(basePath + '/')) {
        return errorReply(404, "not_found", "No such route");
    }
    QByteArray target = request.path.mid(basePath.size() + 1);
    QByteArray query;
    if (const qsizetype mark = target.indexOf('?'); mark >= 0) {
        query = target.mid(mark + 1);
        target.truncate(mark);
    }

    if (target == "objects" && request.method == "GET") {
        const QHash<QString, QString> pairs = queryPairs(query);
        const QString prefix = pairs.value(QStringLiteral("prefix"));
        // The cursor is the last key of the page before.
        const QString after = pairs.value(QStringLiteral("cursor"));
        QJsonArray objects;
        QString last;
        auto position = after.isEmpty() ? m_objects.begin() : m_objects.upper_bound(after);
        for (; position != m_objects.end() && objects.size() < m_account.pageSize; ++position) {
            if (!position->first.startsWith(prefix)) {
                continue;
            }
            objects.append(QJsonObject{
                {QStringLiteral("key"), position->first},
                {QStringLiteral("size"), qint64(position->second.size())},
                {QStringLiteral("etag"),
                 QString::fromLatin1(
                     QCryptographicHash::hash(position->second, QCryptographicHash::Md5).toHex())},
                {QStringLiteral("modifiedAt"), QStringLiteral("2024-05-01T10:00:00.000Z")}});
            last = position->first;
        }
        QJsonObject page{{QStringLiteral("objects"), objects}};
        const bool more = std::any_of(position, m_objects.end(),
                                      [&prefix](const auto& pair) { return pair.first.startsWith(prefix); });
        page.insert(QStringLiteral("cursor"), more ? QJsonValue(last) : QJsonValue(QJsonValue::Null));
        return Reply::json(200, compact(page));
    }
    if (target == "usage" && request.method == "GET") {
        qint64 used = 0;
        for (const auto& [key, content] : m_objects) {
            used += content.size();
        }
        return Reply::json(200, compact(QJsonObject{{QStringLiteral("bytesUsed"), used},
                                                    {QStringLiteral("bytesIncluded"), m_account.quotaBytes},
                                                    {QStringLiteral("objects"), qint64(m_objects.size())}}));
    }
    if (target == "key" && request.method == "GET") {
        return Reply::json(
            200, compact(QJsonObject{{QStringLiteral("keyId"), m_account.keyID},
                                     {QStringLiteral("keyVersion"), qint64(m_account.keyVersion)},
                                     {QStringLiteral("key"), QString::fromLatin1(m_account.key.toBase64())},
                                     {QStringLiteral("level"), 1}}));
    }
    if (!target.startsWith("objects/")) {
        return errorReply(404, "not_found", "No such route");
    }
    const QString key = decoded(target.mid(8));
    if (!isStorableKey(key)) {
        return errorReply(400, "invalid_key", "The key is not allowed");
    }
    const auto found = m_objects.find(key);
    if (request.method == "GET") {
        if (found == m_objects.end()) {
            return errorReply(404, "not_found", "No such object");
        }
        return Reply::text(200, found->second, "application/octet-stream");
    }
    if (request.method == "DELETE") {
        if (found == m_objects.end()) {
            return errorReply(404, "not_found", "No such object");
        }
        m_objects.erase(found);
        return Reply::text(204, QByteArray());
    }
    if (request.method != "PUT") {
        return errorReply(405, "method_not_allowed", "Method not allowed");
    }
    const QByteArray& body = request.body;
    if (!body.startsWith("GLE1")) {
        return errorReply(400, "not_encrypted", "Only encrypted files are stored");
    }
    // Magic, format version, level, then the key version big-endian.
    if (body.size() < 10 || qFromBigEndian<quint32>(body.constData() + 6) != m_account.keyVersion) {
        return errorReply(409, "key_changed", "The file is sealed with another key version");
    }
    qint64 used = 0;
    for (const auto& [storedKey, content] : m_objects) {
        used += storedKey == key ? 0 : content.size();
    }
    if (used + body.size() > m_account.quotaBytes) {
        return errorReply(507, "storage_full", "The storage is full");
    }
    m_objects[key] = body;
    const QByteArray etag = QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex();
    QJsonObject stored{{QStringLiteral("key"), key}, {QStringLiteral("etag"), QString::fromLatin1(etag)}};
    if (m_account.putAnswersSize) {
        stored.insert(QStringLiteral("size"), qint64(body.size()));
    }
    Reply reply = Reply::json(200, compact(stored));
    reply.headers.append({"ETag", '"' + etag + '"'});
    return reply;
}

} // namespace jg::test
