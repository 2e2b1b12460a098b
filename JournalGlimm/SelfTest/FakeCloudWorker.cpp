/*
 * Answers the cloud object API for the self-test. A Listener gathers the bytes of each connection
 * on its own thread; once they parse as a whole request, handle checks path, token and route in
 * that order and returns the finished reply as bytes. Bodies are files under the root, while
 * sizes, tags, the key and the counters sit in m_state, and a client sees an object only through
 * its entry there. The mutex is not recursive, so reply and the methods that call it must run with
 * it released, and file work is done outside it.
 */
#include "JournalGlimm/SelfTest/FakeCloudWorker.h"

#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/PercentEncoding.h"
#include "JournalCore/Sync/CloudCrypto.h"
#include "Platform/Sockets/StreamServer.h"
#include "Platform/Sockets/StreamSocket.h"

#include <openssl/rand.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QUuid>

namespace jg {

namespace {

QByteArray randomKey()
{
    QByteArray key(32, Qt::Uninitialized);
    // RAND_bytes reports success with 1 and nothing else. Any other result throws, so the
    // uninitialised buffer never leaves this function as a key.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), int(key.size())) != 1) {
        throw JournalError::storage(QStringLiteral("No random bytes"));
    }
    return key;
}

// `ok` tells a file that could not be opened from an empty one, since both give an empty array.
QByteArray readWhole(const QString& path, bool* ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

} // namespace

// The listening socket and its connections, on a thread of their own so that
// the server answers while the GUI thread waits for the client it serves.
class FakeCloudWorker::Listener {
public:
    // The context object is made without a parent because Qt does not move an object that has one
    // to another thread. Code invoked on it afterwards runs on m_thread.
    explicit Listener(FakeCloudWorker& worker) : m_worker(worker)
    {
        m_thread.setObjectName(QStringLiteral("fake-cloud-worker"));
        m_thread.start();
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
    }

    // Must run on a thread other than the listener's: a blocking queued call to the own thread
    // would wait for itself. The context is deleted last, when its thread has ended and can no
    // longer deliver events to it.
    ~Listener()
    {
        // The server and its sockets are deleted on their own thread.
        QMetaObject::invokeMethod(
            m_context, [this] { qDeleteAll(m_context->children()); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }

    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    quint16 listen(quint16 port)
    {
        QString failure;
        quint16 bound = 0;
        // The call blocks until the lambda is done, which is what lets it write to `failure` and
        // `bound` on this stack. The error is carried out as text and thrown below on the caller's
        // thread, not inside the event loop of the other one.
        QMetaObject::invokeMethod(
            m_context,
            [&] {
                auto* server = new StreamServer(m_context);
                if (!server->listenLoopback(port)) {
                    failure = server->errorString();
                    delete server;
                    return;
                }
                // The server is the connection's context object, so accept runs on the listener
                // thread and the connection ends with the server.
                QObject::connect(server, &StreamServer::newConnection, server,
                                 [this, server] { accept(server); });
                bound = server->port();
            },
            Qt::BlockingQueuedConnection);
        if (!failure.isEmpty()) {
            throw JournalError::network(QStringLiteral("Fake cloud server: %1").arg(failure));
        }
        return bound;
    }

private:
    // What one socket has sent so far. `answered` stays set after the reply, so bytes that follow
    // the request cannot start a second one.
    struct Connection {
        QByteArray buffer;
        bool answered = false;
    };

    void accept(StreamServer* server)
    {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (StreamSocket* socket = server->nextPendingConnection()) {
            // The socket hands over at most one read's worth at a time; the
            // parser bounds the rest.
            auto connection = std::make_shared<Connection>();
            // The lambda shares ownership of the Connection, which therefore lives as long as the
            // socket's signal connection does.
            QObject::connect(socket, &StreamSocket::readyRead, socket,
                             [this, socket, connection] { read(socket, *connection); });
            QObject::connect(socket, &StreamSocket::disconnected, socket, &QObject::deleteLater);
            // Bytes that came in before readyRead was connected may bring no further signal, so
            // they are read here at once.
            if (socket->bytesAvailable() > 0) {
                read(socket, *connection);
            }
        }
    }

    // One request per connection: answered once complete, then closed. A
    // request that never completes, or breaks a limit, gets no reply.
    void read(StreamSocket* socket, Connection& connection)
    {
        // Late bytes are drained and dropped; the reply is already on its way.
        if (connection.answered) {
            socket->readAll();
            return;
        }
        connection.buffer.append(socket->readAll());
        // Asked for on each read, because setLimits may change it from another thread while the
        // connection is open.
        const qint64 uploadLimit = m_worker.withState([&](State&) { return m_worker.m_limits.uploadBytes; });
        FakeCloudRequest::Parse parsed = FakeCloudRequest::parse(connection.buffer, uploadLimit);
        switch (parsed.reading) {
        case FakeCloudRequest::Reading::complete:
            // Set before the reply is written, so that a read triggered while the socket is
            // closing finds the connection already answered.
            connection.answered = true;
            connection.buffer.clear();
            socket->write(m_worker.handle(*parsed.request));
            socket->disconnectFromPeer();
            return;
        case FakeCloudRequest::Reading::refused:
            connection.buffer.clear();
            socket->abort();
            socket->deleteLater();
            return;
        // Still connected means more bytes may follow and the buffer is kept. When the client has
        // gone, the request can no longer be completed and the socket is dropped without a reply.
        case FakeCloudRequest::Reading::incomplete:
            if (!socket->isConnected()) {
                socket->abort();
                socket->deleteLater();
            }
            return;
        }
    }

    // The worker outlives this reference because it declares m_listener as its last member, which
    // is destroyed first.
    FakeCloudWorker& m_worker;
    QThread m_thread;
    // Parent of the server and target of the calls into m_thread; deleting its children takes the
    // server down.
    QObject* m_context = nullptr;
};

FakeCloudWorker::FakeCloudWorker(const QString& root) : FakeCloudWorker(root, Limits()) {}

// The folder comes before the key, so a root that cannot be made throws before any random bytes
// are drawn. The token is made once and stays the same across start and stop.
FakeCloudWorker::FakeCloudWorker(const QString& root, Limits limits)
    : m_root(QDir::cleanPath(root)),
      m_token(QStringLiteral("gl-cloud-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower()),
      m_limits(limits)
{
    if (!QDir().mkpath(m_root)) {
        throw JournalError::storage(QStringLiteral("Could not create the folder %1").arg(m_root));
    }
    m_state.key = randomKey();
}

FakeCloudWorker::~FakeCloudWorker() = default;

quint16 FakeCloudWorker::start(quint16 port)
{
    // An earlier listener is closed first, so that the same fixed port can be bound again.
    stop();
    auto listener = std::make_unique<Listener>(*this);
    const quint16 bound = listener->listen(port);
    // Kept only once listening has worked. When listen throws, the local listener is torn down and
    // the worker is left stopped.
    m_listener = std::move(listener);
    return bound;
}

// Call it without the mutex held: the teardown waits for the listener thread, which may itself be
// waiting for the mutex inside a request. Calling it twice does no harm, since resetting an empty
// pointer does nothing.
void FakeCloudWorker::stop()
{
    m_listener.reset();
}

FakeCloudWorker::State FakeCloudWorker::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

QByteArray FakeCloudWorker::handle(const FakeCloudRequest& request)
{
    // Counted before any check, so requests answered with 401 or 404 are in the number too.
    withState([](State& state) { ++state.requests; });
    // For "/api/v1/cloud/objects?prefix=entries/&cursor=25" the path ends before the "?", the
    // query holds "prefix" and "cursor", and the route below becomes "/objects".
    const qsizetype mark = request.target.indexOf(u'?');
    const QString path = mark < 0 ? request.target : request.target.first(mark);
    const QHash<QString, QString> query =
        mark < 0 ? QHash<QString, QString>() : FakeCloudRequest::parseQuery(request.target.sliced(mark + 1));
    const QString base = QString::fromLatin1(basePath);
    if (!path.startsWith(base)) {
        return error(404, QStringLiteral("not_found"), QStringLiteral("No such route"));
    }
    // Inside the base path an unknown caller learns nothing, not even which routes exist.
    if (request.headers.value(QStringLiteral("authorization")) != QStringLiteral("Bearer ") + m_token) {
        return error(401, QStringLiteral("session_expired"), QStringLiteral("Sign in again"));
    }
    const QString route = path.sliced(base.size());
    const bool isGet = request.method == QLatin1String("GET");
    if (isGet && route == QLatin1String("/key")) {
        return keyReply();
    }
    if (isGet && route == QLatin1String("/usage")) {
        return usageReply();
    }
    if (isGet && route == QLatin1String("/objects")) {
        // An absent cursor stays nullopt, while an empty one is passed on as a value; list starts
        // from the beginning for both.
        const auto cursor = query.find(QStringLiteral("cursor"));
        return list(query.value(QStringLiteral("prefix")),
                    cursor == query.end() ? std::nullopt : std::optional<QString>(*cursor));
    }
    const QString objects = QStringLiteral("/objects/");
    // The slash at the end parts single objects from the listing: "/objects" with a method other
    // than GET does not match here and ends in the 404 below.
    if (route.startsWith(objects)) {
        return objectRoute(request.method, route.sliced(objects.size()), request.body);
    }
    return error(404, QStringLiteral("not_found"), QStringLiteral("No such route"));
}

QByteArray FakeCloudWorker::objectRoute(const QString& method, const QString& encodedKey,
                                        const QByteArray& body)
{
    // Decoded before it is checked, so an escaped slash or ".." is judged as the character it
    // stands for.
    const std::optional<QString> key = PercentEncoding::decoded(encodedKey);
    if (!key || !isValidKey(*key)) {
        return error(400, QStringLiteral("invalid_key"), QStringLiteral("Invalid object key"));
    }
    const bool isWrite = method == QLatin1String("PUT") || method == QLatin1String("DELETE");
    // Counting the write and reading the switch happen under one lock. A refused write still
    // counts, a key found invalid above does not, and for other methods the short circuit skips
    // the lambda.
    if (isWrite && withState([](State& state) {
            ++state.writes;
            return state.readOnlyMode;
        })) {
        return error(403, QStringLiteral("read_only"), QStringLiteral("This cloud journal is read-only."));
    }
    if (method == QLatin1String("GET")) {
        return get(*key);
    }
    if (method == QLatin1String("PUT")) {
        return put(*key, body);
    }
    if (method == QLatin1String("DELETE")) {
        return remove(*key);
    }
    return error(405, QStringLiteral("method_not_allowed"), QStringLiteral("Method not allowed"));
}

bool FakeCloudWorker::isValidKey(const QString& key)
{
    if (key.isEmpty() || key.startsWith(u'/')) {
        return false;
    }
    // Splitting leaves an empty piece for a doubled or trailing slash: "entries//a" gives
    // "entries", "" and "a". So "entries/" alone is refused too, and a valid key has at least one
    // name after its first folder.
    for (const QString& piece : key.split(u'/')) {
        if (piece.isEmpty() || piece == QLatin1String("..")) {
            return false;
        }
    }
    return key.startsWith(QLatin1String("entries/")) || key.startsWith(QLatin1String("reflections/"));
}

QString FakeCloudWorker::entityTag(const QByteArray& body)
{
    // Half of the 32-byte digest is kept: 16 bytes become 32 hexadecimal digits. Equal bodies give
    // equal tags, whatever their key.
    return QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).first(16).toHex());
}

QString FakeCloudWorker::keyID() const
{
    std::lock_guard lock(m_mutex);
    return QStringLiteral("k%1").arg(m_state.keyNumber);
}

// Takes the mutex itself; code that already holds it, such as a withState lambda, must use
// bytesUsedLocked instead.
qint64 FakeCloudWorker::bytesUsed() const
{
    std::lock_guard lock(m_mutex);
    return bytesUsedLocked();
}

// The caller holds the mutex. Sizes come from the entries in m_state, so no file is touched.
qint64 FakeCloudWorker::bytesUsedLocked() const
{
    qint64 total = 0;
    for (const auto& [key, meta] : m_state.meta) {
        total += meta.size;
    }
    return total;
}

QMap<QString, QByteArray> FakeCloudWorker::snapshot() const
{
    // The keys are copied under the lock and the files read after it, so requests are not held up
    // by disk work. A file removed in between is left out.
    QStringList keys;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [key, meta] : m_state.meta) {
            keys.append(key);
        }
    }
    QMap<QString, QByteArray> bodies;
    for (const QString& key : keys) {
        bool ok = false;
        const QByteArray body = readWhole(filePath(key), &ok);
        if (ok) {
            bodies.insert(key, body);
        }
    }
    return bodies;
}

void FakeCloudWorker::wipeAndReplaceKey()
{
    // Drawn before anything changes: if it throws, the objects and the old key stay as they were.
    const QByteArray key = randomKey();
    QStringList forgotten;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [stored, meta] : m_state.meta) {
            forgotten.append(stored);
        }
        // Objects, key and number change in one locked step. A client that still seals with the
        // former number then gets 409 from put.
        m_state.meta.clear();
        m_state.key = key;
        ++m_state.keyNumber;
    }
    // The entries are already gone, so get answers 404 even while a file still waits to be
    // removed.
    for (const QString& stored : forgotten) {
        QFile::remove(filePath(stored));
    }
}

// Objects already stored keep their bytes; they are not sealed again with the new key.
void FakeCloudWorker::useKey(const QByteArray& key, quint32 number)
{
    std::lock_guard lock(m_mutex);
    m_state.key = key;
    m_state.keyNumber = number;
}

void FakeCloudWorker::setLimits(const Limits& limits)
{
    std::lock_guard lock(m_mutex);
    m_limits = limits;
}

void FakeCloudWorker::storeObject(const QString& key, const QByteArray& body)
{
    // The file comes first: if writing throws, no entry is made that would list an object without
    // a body.
    writeObject(key, body);
    std::lock_guard lock(m_mutex);
    m_state.meta[key] = Meta{body.size(), entityTag(body), QDateTime::currentDateTimeUtc()};
}

// Every reply of the router passes through here. It locks the mutex to count the bytes, so the
// caller must have released it.
QByteArray FakeCloudWorker::reply(int status, const QByteArray& body, const QString& contentType,
                                  const QList<QPair<QString, QString>>& extra)
{
    // Read after the request's own change, so a reply tells what is stored now.
    const qint64 used = bytesUsed();
    return FakeCloudRequest::response(status, body, contentType, extra, used);
}

QByteArray FakeCloudWorker::json(int status, const QJsonObject& object,
                                 const QList<QPair<QString, QString>>& extra)
{
    return reply(status, QJsonDocument(object).toJson(QJsonDocument::Compact),
                 QStringLiteral("application/json"), extra);
}

// Gives a body such as {"error":{"code":"not_found","message":"No such object"}}; the code is the
// part that stays apart from the wording.
QByteArray FakeCloudWorker::error(int status, const QString& code, const QString& message)
{
    return json(status,
                QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), code},
                                                                  {QStringLiteral("message"), message}}}});
}

QByteArray FakeCloudWorker::keyReply()
{
    // Key and number are copied under one lock so that they belong together. Calling keyID() for
    // the name would lock again, and a key change in between could pair the old key with the new
    // number.
    const auto [key, number] = withState([](State& state) { return std::pair(state.key, state.keyNumber); });
    return json(200,
                QJsonObject{{QStringLiteral("keyId"), QStringLiteral("k%1").arg(number)},
                            {QStringLiteral("keyVersion"), qint64(number)},
                            {QStringLiteral("key"), QString::fromLatin1(key.toBase64())},
                            {QStringLiteral("level"), 1}},
                {{QStringLiteral("Cache-Control"), QStringLiteral("no-store")}});
}

QByteArray FakeCloudWorker::usageReply()
{
    QJsonObject usage;
    {
        // One lock covers the sum and the count, so both describe the same moment. It ends before
        // json, which locks again.
        std::lock_guard lock(m_mutex);
        usage = QJsonObject{{QStringLiteral("bytesUsed"), bytesUsedLocked()},
                            {QStringLiteral("bytesIncluded"), m_limits.quotaBytes},
                            {QStringLiteral("objects"), qint64(m_state.meta.size())}};
    }
    return json(200, usage);
}

QByteArray FakeCloudWorker::list(const QString& prefix, const std::optional<QString>& cursor)
{
    QJsonObject page;
    {
        std::lock_guard lock(m_mutex);
        ++m_state.pages;
        QList<std::pair<QString, Meta>> matching;
        // The map is ordered by key, which is what gives a position the same meaning from one page
        // to the next while the objects stay unchanged.
        for (const auto& [key, meta] : m_state.meta) {
            if (key.startsWith(prefix)) {
                matching.append({key, meta});
            }
        }
        // The cursor is the position of the next page's first key; one that
        // is not a number, or is negative, starts from the beginning.
        bool numeric = false;
        const qint64 asked = cursor ? cursor->toLongLong(&numeric) : 0;
        const qint64 start = numeric ? std::max<qint64>(asked, 0) : 0;
        // With 60 matches and a page size of 25 the pages cover 0 to 24, 25 to 49 and 50 to 59,
        // and their cursors are "25", "50" and null.
        const qint64 end = std::min<qint64>(start + m_limits.pageSize, matching.size());
        QJsonArray items;
        for (qint64 index = start; index < end; ++index) {
            const auto& [key, meta] = matching.at(index);
            items.append(QJsonObject{{QStringLiteral("key"), key},
                                     {QStringLiteral("size"), meta.size},
                                     {QStringLiteral("etag"), meta.etag},
                                     {QStringLiteral("modifiedAt"), ISO8601::string(meta.modifiedAt)}});
        }
        // A start beyond the end gives no items: with 60 matches and cursor "90" the next position
        // is 90, which is not below 60, so the cursor is null and the client stops.
        const qint64 next = start + items.size();
        page.insert(QStringLiteral("objects"), items);
        page.insert(QStringLiteral("cursor"), next < matching.size() ? QJsonValue(QString::number(next))
                                                                     : QJsonValue(QJsonValue::Null));
    }
    return json(200, page);
}

QByteArray FakeCloudWorker::get(const QString& key)
{
    // The entry is copied so that the file can be read without the lock. `ok` stays false when
    // there is no entry, so a file that merely lies in the folder is not served, and an unreadable
    // file also gives 404.
    std::optional<Meta> meta = withState([&](State& state) {
        const auto found = state.meta.find(key);
        return found == state.meta.end() ? std::nullopt : std::optional<Meta>(found->second);
    });
    bool ok = false;
    const QByteArray body = meta ? readWhole(filePath(key), &ok) : QByteArray();
    if (!ok) {
        return error(404, QStringLiteral("not_found"), QStringLiteral("No such object"));
    }
    return reply(200, body, QStringLiteral("application/octet-stream"),
                 {{QStringLiteral("ETag"), u'"' + meta->etag + u'"'}});
}

QByteArray FakeCloudWorker::put(const QString& key, const QByteArray& body)
{
    // Comes before the size check, so a plain body that is also too large gets 400 and counts as
    // rejected.
    if (!CloudCrypto::isEncrypted(body)) {
        withState([](State& state) { ++state.rejected; });
        return error(400, QStringLiteral("not_encrypted"), QStringLiteral("Only GLE1 files are stored"));
    }
    // One copy serves both the size and the quota check, so a change of limits in between cannot
    // mix two sets.
    const Limits limits = withState([this](State&) { return m_limits; });
    // The parser lets bodies slightly above the limit through so that they get this answer instead
    // of a closed connection.
    if (body.size() > limits.uploadBytes) {
        return error(413, QStringLiteral("too_large"), QStringLiteral("Over 256 MB"));
    }
    std::optional<quint32> sealedVersion;
    try {
        sealedVersion = CloudCrypto::header(body).keyVersion;
    } catch (...) {
        // A header that cannot be read is left to the decryption below.
    }
    // Compared and counted under one lock. After a wipe has moved the number from 1 to 2, a body
    // sealed with version 1 ends here and nothing is stored. Without a readable version the
    // comparison is skipped.
    if (sealedVersion && withState([&](State& state) {
            const bool changed = *sealedVersion != state.keyNumber;
            state.keyChangedRefusals += changed ? 1 : 0;
            return changed;
        })) {
        return error(
            409, QStringLiteral("key_changed"),
            QStringLiteral(
                "This journal's key has changed. Fetch GET /api/v1/cloud/key again and re-encrypt."));
    }
    // Stored all the same: the counter is how the scenario sees a client
    // that sealed with bytes other than the journal key.
    const QByteArray journalKey = withState([](State& state) { return state.key; });
    // Only success or failure matters; the opened content is thrown away. The key was copied first
    // so that decryption does not hold the lock.
    try {
        CloudCrypto::open(body, journalKey, key);
    } catch (...) {
        withState([](State& state) { ++state.wrongKey; });
    }
    // The object being replaced gives its bytes back first: with 100 bytes used, putting 50 over
    // an object of 30 is measured as 120. Exactly the quota still fits. The `full` switch refuses
    // whatever the size.
    const bool refused = withState([&](State& state) {
        const auto stored = state.meta.find(key);
        const qint64 replaced = stored == state.meta.end() ? 0 : stored->second.size;
        return state.full || bytesUsedLocked() - replaced + body.size() > limits.quotaBytes;
    });
    if (refused) {
        return error(507, QStringLiteral("storage_full"), QStringLiteral("Cloud storage is full"));
    }
    // The entry is changed only after the file is written, so a failed write leaves the former
    // size and tag in place.
    try {
        writeObject(key, body);
    } catch (...) {
        return error(500, QStringLiteral("storage_error"), QStringLiteral("Could not store"));
    }
    const QString etag = entityTag(body);
    withState([&](State& state) {
        state.meta[key] = Meta{body.size(), etag, QDateTime::currentDateTimeUtc()};
    });
    // The quotes are part of the value here, in the header and the JSON alike, whereas list gives
    // the bare digits.
    const QString quoted = u'"' + etag + u'"';
    return json(200,
                QJsonObject{{QStringLiteral("key"), key},
                            {QStringLiteral("size"), qint64(body.size())},
                            {QStringLiteral("etag"), quoted}},
                {{QStringLiteral("ETag"), quoted}});
}

// Removing a key that is not stored changes nothing and also answers 204, so a client may repeat a
// delete.
QByteArray FakeCloudWorker::remove(const QString& key)
{
    withState([&](State& state) { state.meta.erase(key); });
    QFile::remove(filePath(key));
    return reply(204, QByteArray());
}

// Slashes in the key become folders under the root. The key is not checked here; requests have
// passed isValidKey in objectRoute before.
QString FakeCloudWorker::filePath(const QString& key) const
{
    return m_root + u'/' + key;
}

void FakeCloudWorker::writeObject(const QString& key, const QByteArray& body)
{
    const QString path = filePath(key);
    // mkpath also succeeds when the folder is already there, so a second object in the same folder
    // passes.
    if (!QDir().mkpath(QFileInfo(path).path())) {
        throw JournalError::storage(QStringLiteral("Could not create the folder of %1").arg(key));
    }
    DurableFile::write(body, path, false);
}

} // namespace jg
