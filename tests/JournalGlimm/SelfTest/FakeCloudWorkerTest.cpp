/*
 * Drives the fake cloud server in three ways: raw sockets for broken or slow requests, the real
 * sync provider for what a client sees, and direct calls to its handler for exact statuses and
 * headers. The fixture starts a server on loopback over a temporary folder and hands its port and
 * token to the providers. Payloads are sealed with the key and version the server holds at that
 * moment, so anything sealed before a key replacement is out of date afterwards. Results are
 * checked against the replies, the server's counters and a snapshot of its stored objects.
 */
#include "JournalGlimm/SelfTest/FakeCloudWorker.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Sync/CloudCrypto.h"
#include "JournalServices/Cloud/CloudProblem.h"
#include "JournalServices/Cloud/CloudSyncProvider.h"
#include "JournalServices/Http/ProviderSession.h"
#include "support/EntryStoreFixtures.h"
#include "support/QtPrinters.h"
#include "support/SyncProviderChecks.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <sys/socket.h>

namespace jg {

namespace {

using EntryStoreFixtures::writeFile;
using test::failureOf;

// A reply of the server taken apart.
struct Answer {
    // Stays 0 when the bytes hold no status line, for example when the connection was closed
    // without a reply.
    int status = 0;
    QHash<QString, QString> headers; // names in lower case
    QByteArray body;

    explicit Answer(const QByteArray& bytes)
    {
        // The first blank line ends the head. Without one the index is -1, which is clamped to 0
        // below, so the head and the body are both empty.
        const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
        const QStringList lines =
            QString::fromUtf8(bytes.first(std::max<qsizetype>(headEnd, 0))).split("\r\n");
        // "HTTP/1.1 200 OK" is split at its blanks, and section 1 is the status.
        status = lines.first().section(u' ', 1, 1).toInt();
        for (const QString& line : lines.mid(1)) {
            // Taking everything from the first colon on keeps later colons in the value. A
            // repeated header overwrites the earlier one.
            headers.insert(line.section(u':', 0, 0).toLower(), line.section(u':', 1).trimmed());
        }
        body = headEnd < 0 ? QByteArray() : bytes.sliced(headEnd + 4);
    }
    // A body that is not a JSON object gives an empty object, so a lookup in it finds nothing
    // instead of failing.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    // Reads the code from {"error": {"code": "..."}}, and gives an empty string when either level
    // is missing.
    QString code() const { return json().value("error").toObject().value("code").toString(); }
};

// One raw connection to the server, driven with blocking calls from the test's thread.
class RawClient {
public:
    explicit RawClient(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        // A failed connection is reported here but does not end the test; the later steps then run
        // on an unconnected socket.
        EXPECT_TRUE(m_socket.waitForConnected(20000));
    }
    void send(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        // write() only queues the bytes. The loop pushes them out and gives up when a wait of 20
        // seconds passes or the connection fails.
        while (m_socket.bytesToWrite() > 0 && m_socket.waitForBytesWritten(20000)) {
        }
    }
    // Closes only the sending direction: the server sees the end of the input, while a reply could
    // still be read.
    void finishSending() { ::shutdown(int(m_socket.socketDescriptor()), SHUT_WR); }
    // Everything the server sends until it closes the connection.
    QByteArray replyUntilClosed()
    {
        // The wait ends with false when the server closes or 20 seconds pass without data. Until
        // then the bytes collect in the socket's buffer, which is read in one go.
        while (m_socket.state() == QAbstractSocket::ConnectedState && m_socket.waitForReadyRead(20000)) {
        }
        return m_socket.readAll();
    }

private:
    QTcpSocket m_socket;
};

class FakeCloudWorkerTest : public ::testing::Test {
protected:
    // Declared first so that it is destroyed last: the server must be gone before its folder is
    // removed.
    QTemporaryDir folder;
    FakeCloudWorker worker{folder.filePath("cloud")};
    // Starting happens while the fixture is being built, so each test finds the server already
    // listening.
    quint16 port = worker.start();
    // Shared by the providers a test creates, since provider() builds a new one on each call.
    std::shared_ptr<CloudStorageUsage> usage = std::make_shared<CloudStorageUsage>();

    CloudSyncProvider provider()
    {
        return CloudSyncProvider(QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/cloud").arg(port)),
                                 ProviderSession::shared(), usage,
                                 [token = worker.token()] { return std::optional<QString>(token); });
    }
    // Asks the server each time, because the key changes when it is replaced.
    QByteArray journalKey() { return worker.state().key; }
    QByteArray sealed(const QString& objectKey, const QByteArray& plaintext,
                      std::optional<quint32> version = {}, std::optional<QByteArray> key = {})
    {
        // Key and version come from one reading of the state, so they belong together. A test
        // passes its own values to get an object the server should refuse or count as wrongly
        // sealed.
        const FakeCloudWorker::State state = worker.state();
        return CloudCrypto::seal(plaintext, key.value_or(state.key), version.value_or(state.keyNumber),
                                 objectKey);
    }
    QString sealedFile(const QString& objectKey, const QByteArray& plaintext,
                       std::optional<quint32> version = {}, std::optional<QByteArray> key = {})
    {
        // The counter gives each file its own name, so a path from an earlier call keeps its
        // contents and can be uploaded again later.
        return writeFile(folder.filePath(QString::number(++m_files)),
                         sealed(objectKey, plaintext, version, key));
    }
    Answer ask(const QString& method, const QString& target, const QByteArray& body = {},
               std::optional<QString> token = {})
    {
        // Skips the socket and the parser. Without a token argument the server's own is used,
        // while an empty string is sent as an empty token.
        FakeCloudRequest request{method, target, {}, body};
        // The name is in lower case because that is how the parser stores header names.
        request.headers.insert("authorization", "Bearer " + token.value_or(worker.token()));
        return Answer(worker.handle(request));
    }

private:
    int m_files = 0;
};

TEST_F(FakeCloudWorkerTest, ItListensOnLoopbackWithAFreshTokenAndKey)
{
    EXPECT_GT(port, 0);
    EXPECT_TRUE(QRegularExpression("^gl-cloud-[0-9a-f]{8}-([0-9a-f]{4}-){3}[0-9a-f]{12}$")
                    .match(worker.token())
                    .hasMatch());
    // Nine characters of "gl-cloud-" and 36 of the UUID make 45.
    EXPECT_EQ(worker.token().size(), 45);
    EXPECT_EQ(journalKey().size(), 32);
    EXPECT_EQ(worker.keyID(), "k1");
    const Answer key = ask("GET", "/api/v1/cloud/key");
    EXPECT_EQ(key.headers.value("cache-control"), "no-store");
    // The key travels as Base64 text, together with its ID and version number.
    EXPECT_EQ(key.json(), (QJsonObject{{"keyId", "k1"},
                                       {"keyVersion", 1},
                                       {"key", QString::fromLatin1(journalKey().toBase64())},
                                       {"level", 1}}));
    // The port is taken: a second server there fails to start.
    FakeCloudWorker second(folder.filePath("second"));
    EXPECT_THROW(second.start(port), JournalError);
    // Started again on the port it had, it listens there.
    EXPECT_EQ(worker.start(port), port);
    // A path outside the base path is answered with 404 although no authorization is given.
    EXPECT_EQ(Answer(worker.handle(FakeCloudRequest{"GET", "/", {}, {}})).status, 404);

    EntryStoreFixtures::writeFile(folder.filePath("plain-file"), "x");
    // A regular file stands where the parent folder would have to be, so the storage folder cannot
    // be created.
    EXPECT_THROW(FakeCloudWorker(folder.filePath("plain-file/cloud")), JournalError);
}

TEST_F(FakeCloudWorkerTest, AHalfRequestGetsNoReplyAndCountsNothing)
{
    RawClient client(port);
    // Ten bytes are promised and four sent. Closing the sending side then tells the server that
    // the rest will not come.
    client.send("PUT /api/v1/cloud/objects/entries%2Fa HTTP/1.1\r\nContent-Length: 10\r\n\r\nhalf");
    client.finishSending();
    EXPECT_EQ(client.replyUntilClosed(), QByteArray());
    // Only requests that were read in full are counted.
    EXPECT_EQ(worker.state().requests, 0);
}

TEST_F(FakeCloudWorkerTest, TwoOpenConnectionsAreBothAnswered)
{
    // The head promises two body bytes, which the first connection holds back while the second is
    // served. A server that finished one connection before turning to the next would leave the
    // second waiting.
    const QByteArray usage = "GET /api/v1/cloud/usage HTTP/1.1\r\nAuthorization: Bearer " +
                             worker.token().toUtf8() + "\r\nContent-Length: 2\r\n\r\n";
    RawClient first(port);
    first.send(usage);
    RawClient second(port);
    second.send(usage + "{}");
    EXPECT_EQ(Answer(second.replyUntilClosed()).status, 200);
    first.send("{}");
    const Answer answer(first.replyUntilClosed());
    EXPECT_EQ(answer.status, 200);
    // This is 20 times 1024 cubed, or 20 GiB.
    EXPECT_EQ(answer.json().value("bytesIncluded").toInteger(), 21474836480);
    EXPECT_EQ(worker.state().requests, 2);
}

TEST_F(FakeCloudWorkerTest, UntrustworthyLengthsAndEndlessHeadsAreClosedWithoutAReply)
{
    const QByteArray head = "PUT /api/v1/cloud/objects/entries%2Fa HTTP/1.1\r\nContent-Length: ";
    // The last length is a well-formed number, but twice the upload limit is more than the server
    // will read even to answer that it is too large.
    for (const QByteArray& length : {QByteArray("-5"), QByteArray("99999999999999999999999"),
                                     QByteArray::number(FakeCloudWorker::defaultUploadLimit * 2)}) {
        RawClient client(port);
        client.send(head + length + "\r\n\r\nbody");
        EXPECT_EQ(client.replyUntilClosed(), QByteArray()) << length.toStdString();
    }
    RawClient endless(port);
    // The head never ends, so the server has to give up on its size alone.
    endless.send("GET /api/v1/cloud/usage HTTP/1.1\r\nX-Filler: " +
                 QByteArray(FakeCloudRequest::headLimit + 10, 'a'));
    EXPECT_EQ(endless.replyUntilClosed(), QByteArray());
    EXPECT_EQ(worker.state().requests, 0);

    // A length that is no number counts as 0: the request is answered at once.
    RawClient notANumber(port);
    notANumber.send(head + "12abc\r\n\r\nbody");
    // No authorization is sent, so the status is not compared; what matters is that a reply comes
    // at all.
    EXPECT_TRUE(notANumber.replyUntilClosed().startsWith("HTTP/1.1 "));
    EXPECT_EQ(worker.state().requests, 1);
}

TEST_F(FakeCloudWorkerTest, SixtyKeysListInPagesOfTwentyFiveWithDecimalCursors)
{
    for (int index = 0; index < 60; ++index) {
        // The number is padded to two digits so that text order matches numeric order; unpadded,
        // "10" would sort before "2".
        worker.storeObject(QStringLiteral("entries/2024/%1/entry.json").arg(index, 2, 10, QChar(u'0')), "x");
    }
    worker.storeObject("entries/2025/a.json", "y");
    worker.storeObject("reflections/2025-W01.json", "z");
    // The provider follows the cursors by itself: 60 keys at 25 a page take requests for 25, 25
    // and 10. The two objects stored last fall outside the prefix.
    const QList<RemoteObject> objects = provider().listRemote("entries/2024/", {});
    ASSERT_EQ(objects.size(), 60);
    EXPECT_EQ(objects.first().key, "entries/2024/00/entry.json");
    EXPECT_EQ(objects.last().key, "entries/2024/59/entry.json");
    // Read before the table below, which asks for further pages.
    EXPECT_EQ(worker.state().pages, 3);

    // A cursor is the decimal position of the next item, and null ends the listing. A cursor that
    // is no number or is negative starts from the beginning, and one past the end gives an empty
    // page. With no query, all 62 objects are listed, so the first page is full.
    const struct {
        QString query;
        int items;
        QJsonValue cursor;
    } pages[] = {
        {"prefix=entries%2F2024%2F", 25, "25"},
        {"prefix=entries%2F2024%2F&cursor=25", 25, "50"},
        {"prefix=entries%2F2024%2F&cursor=50", 10, QJsonValue::Null},
        {"prefix=entries%2F2024%2F&cursor=page", 25, "25"},
        {"prefix=entries%2F2024%2F&cursor=-3", 25, "25"},
        {"prefix=entries%2F2024%2F&cursor=600", 0, QJsonValue::Null},
        {"prefix=entries%2F2025", 1, QJsonValue::Null},
        {"", 25, "25"},
    };
    for (const auto& page : pages) {
        const QJsonObject listing = ask("GET", "/api/v1/cloud/objects?" + page.query).json();
        EXPECT_EQ(listing.value("objects").toArray().size(), page.items) << page.query.toStdString();
        EXPECT_EQ(listing.value("cursor"), page.cursor) << page.query.toStdString();
    }
    const QJsonObject item =
        ask("GET", "/api/v1/cloud/objects?prefix=reflections").json()["objects"][0].toObject();
    EXPECT_EQ(item.value("key"), "reflections/2025-W01.json");
    EXPECT_EQ(item.value("size"), 1);
    // The tag depends on the content and appears here without the quotes that an upload's reply
    // puts around it.
    EXPECT_EQ(item.value("etag"), FakeCloudWorker::entityTag("z"));
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)")
                    .match(item.value("modifiedAt").toString())
                    .hasMatch());
}

TEST_F(FakeCloudWorkerTest, UploadsSealedForAnotherKeyVersionAreRefusedUntilTheKeyIsReplaced)
{
    const QString key = "entries/a.json";
    const QByteArray secondKey(32, '\x02');
    // Sealed for version 2 while the server is still at version 1. The same file is uploaded again
    // after the key has been replaced.
    const QString forVersionTwo = sealedFile(key, "hello", 2, secondKey);
    EXPECT_EQ(failureOf([&] { provider().upload(key, forVersionTwo, "application/json", {}); }),
              "Sync problem: " + *CloudProblems::message(CloudProblem::keyChanged));
    EXPECT_EQ(worker.state().keyChangedRefusals, 1);
    // The refusal happens before anything is stored.
    EXPECT_TRUE(worker.snapshot().isEmpty());

    provider().upload("entries/old.json", sealedFile("entries/old.json", "old"), "application/json", {});
    // Moves the key from version 1 to 2 and drops the objects together with their files on disk.
    worker.wipeAndReplaceKey();
    EXPECT_EQ(worker.keyID(), "k2");
    EXPECT_TRUE(worker.snapshot().isEmpty());
    EXPECT_EQ(provider().fetchUsage(), (CloudUsage{0, 21474836480, 0}));
    EXPECT_TRUE(provider().listRemote("entries/", {}).isEmpty());
    EXPECT_FALSE(QFile::exists(folder.filePath("cloud/entries/old.json")));

    // Sealed with the right version but other key bytes: stored all the same, and counted.
    provider().upload(key, forVersionTwo, "application/json", {});
    EXPECT_EQ(worker.state().wrongKey, 1);
    // The server keeps the sealed bytes exactly as they came and does not seal them again.
    EXPECT_EQ(worker.snapshot().value(key), EntryStoreFixtures::readFile(forVersionTwo));
    // Sealed afresh with the current key, so the counter stays at 1 and the stored object can be
    // opened again.
    provider().upload(key, sealedFile(key, "hello"), "application/json", {});
    EXPECT_EQ(worker.state().wrongKey, 1);
    EXPECT_EQ(CloudCrypto::open(*provider().downloadBytes(key, 1000, {}), journalKey(), key), "hello");
    // Sealed for another object key: also only counted.
    provider().upload("entries/b.json", sealedFile(key, "moved"), "application/json", {});
    EXPECT_EQ(worker.state().wrongKey, 2);
}

TEST_F(FakeCloudWorkerTest, AFullOrReadOnlyCloudRefusesWritesWhileReadsGoOn)
{
    const QString key = "entries/a.json";
    provider().upload(key, sealedFile(key, "first"), "application/json", {});
    worker.withState([](FakeCloudWorker::State& state) { state.full = true; });
    const QString next = sealedFile(key, "second");
    // The object already exists, so a full cloud refuses replacements as well as new keys.
    EXPECT_EQ(failureOf([&] { provider().upload(key, next, "application/json", {}); }),
              "Sync problem: " + *CloudProblems::message(CloudProblem::storageFull));
    EXPECT_EQ(provider().listRemote("entries/", {}).size(), 1);
    EXPECT_EQ(CloudCrypto::open(*provider().downloadBytes(key, 1000, {}), journalKey(), key), "first");
    EXPECT_EQ(provider().fetchUsage().objects, 1);
    worker.withState([](FakeCloudWorker::State& state) { state.full = false; });
    // The very file that was refused goes through once the flag is cleared.
    provider().upload(key, next, "application/json", {});

    worker.withState([](FakeCloudWorker::State& state) { state.readOnlyMode = true; });
    // Taken as a baseline because the uploads above have already been counted as writes.
    const qint64 writes = worker.state().writes;
    // The body is not sealed, yet the answer is 403 and not 400. Read-only mode is checked before
    // the encryption, which is why the rejected counter stays at 0 below.
    EXPECT_EQ(ask("PUT", "/api/v1/cloud/objects/entries%2Fplain", "not sealed").status, 403);
    EXPECT_EQ(ask("DELETE", "/api/v1/cloud/objects/" + CloudSyncProvider::encode(key)).status, 403);
    // Refused writes are counted too, the delete as well as the upload.
    EXPECT_EQ(worker.state().writes, writes + 2);
    EXPECT_EQ(worker.state().rejected, 0);
    EXPECT_EQ(CloudCrypto::open(worker.snapshot().value(key), journalKey(), key), "second");
}

TEST_F(FakeCloudWorkerTest, UsageFollowsReplacementsAndDeletes)
{
    const QString key = "entries/a.json";
    // Sealing adds a fixed number of bytes, so taking it off the plaintext makes the stored object
    // exactly 100 bytes long.
    const QByteArray small = sealed(key, QByteArray(100 - CloudCrypto::overhead, 's'));
    const QByteArray large = sealed(key, QByteArray(150 - CloudCrypto::overhead, 'l'));
    const QString target = "/api/v1/cloud/objects/" + CloudSyncProvider::encode(key);
    const Answer stored = ask("PUT", target, small);
    EXPECT_EQ(stored.status, 200);
    EXPECT_EQ(stored.headers.value("x-gl-storage-used"), "100");
    const QString etag = '"' + FakeCloudWorker::entityTag(small) + '"';
    EXPECT_EQ(stored.headers.value("etag"), etag);
    EXPECT_EQ(stored.json(), (QJsonObject{{"key", key}, {"size", 100}, {"etag", etag}}));
    // The replacement takes the place of the old size: 150 bytes, not 100 plus 150.
    EXPECT_EQ(ask("PUT", target, large).headers.value("x-gl-storage-used"), "150");
    EXPECT_EQ(worker.bytesUsed(), 150);
    const Answer download = ask("GET", target);
    EXPECT_EQ(download.body, large);
    EXPECT_EQ(download.headers.value("content-type"), "application/octet-stream");

    // Stored directly, without sealing and without passing the upload checks.
    worker.storeObject("entries/b.json", QByteArray(30, 'b'));
    const Answer removed = ask("DELETE", target);
    EXPECT_EQ(removed.status, 204);
    EXPECT_EQ(removed.body, QByteArray());
    EXPECT_FALSE(removed.headers.contains("content-type"));
    // Of 150 plus 30 bytes, the 150 of the deleted object are taken off.
    EXPECT_EQ(removed.headers.value("x-gl-storage-used"), "30");
    // Deleting a key that was never stored succeeds in the same way and leaves the usage alone, so
    // a delete can be repeated.
    const Answer unknown = ask("DELETE", "/api/v1/cloud/objects/entries%2Fnever");
    EXPECT_EQ(unknown.status, 204);
    EXPECT_EQ(unknown.headers.value("x-gl-storage-used"), "30");
    provider().remove("entries/never", {});
    EXPECT_EQ(ask("GET", target).code(), "not_found");

    // A key that would need a stored object's file as its folder cannot be
    // written; the object there stays as it was.
    const QString nested = "entries/b.json/inner";
    const Answer collided =
        ask("PUT", "/api/v1/cloud/objects/" + CloudSyncProvider::encode(nested), sealed(nested, "inner"));
    EXPECT_EQ(collided.status, 500);
    EXPECT_EQ(collided.code(), "storage_error");
    EXPECT_EQ(worker.snapshot(), (QMap<QString, QByteArray>{{"entries/b.json", QByteArray(30, 'b')}}));
    // A file gone from under the server is not served, but still counts.
    QFile::remove(folder.filePath("cloud/entries/b.json"));
    EXPECT_EQ(ask("GET", "/api/v1/cloud/objects/entries%2Fb.json").code(), "not_found");
    // The snapshot leaves out an object whose file is gone.
    EXPECT_TRUE(worker.snapshot().isEmpty());
    // Usage comes from the server's own records and not from the disk, so it still reports 30
    // bytes in one object.
    EXPECT_EQ(provider().fetchUsage(), (CloudUsage{30, 21474836480, 1}));
    // Refusals carry no storage figure.
    EXPECT_FALSE(ask("GET", target).headers.contains("x-gl-storage-used"));
}

TEST_F(FakeCloudWorkerTest, RoutesCheckTheTokenInsideTheBasePathAndTheKeyBeforeTheMethod)
{
    // Rows without a token use the right one. The rows fix the order of checks: base path, token,
    // route, key, then method. "/elsewhere" with a wrong token is therefore 404, and a POST to a
    // bad key is 400 while one to a good key is 405.
    const struct {
        QString method;
        QString target;
        std::optional<QString> token;
        int status;
        QString code;
    } cases[] = {
        {"GET", "/api/v1/cloud/nothing", "wrong", 401, "session_expired"},
        {"GET", "/api/v1/cloud/usage", "", 401, "session_expired"},
        {"GET", "/elsewhere", "wrong", 404, "not_found"},
        {"GET", "/api/v1/cloud/nothing", {}, 404, "not_found"},
        {"POST", "/api/v1/cloud/usage", {}, 404, "not_found"},
        {"GET", "/api/v1/cloud/objects/", {}, 400, "invalid_key"},
        {"GET", "/api/v1/cloud/objects/entries//a", {}, 400, "invalid_key"},
        {"GET", "/api/v1/cloud/objects/entries%2F..%2Fa", {}, 400, "invalid_key"},
        {"GET", "/api/v1/cloud/objects/entries%2Fa%2F", {}, 400, "invalid_key"},
        {"GET", "/api/v1/cloud/objects/%2Fentries%2Fa", {}, 400, "invalid_key"},
        {"GET", "/api/v1/cloud/objects/notes%2Fa", {}, 400, "invalid_key"},
        {"GET", "/api/v1/cloud/objects/entries%2F%zz", {}, 400, "invalid_key"},
        {"GET", "/api/v1/cloud/objects/entries%2F%C3%28", {}, 400, "invalid_key"},
        {"GET", "/api/v1/cloud/objects/reflections%2F2025-W01.json", {}, 404, "not_found"},
        {"POST", "/api/v1/cloud/objects/entries%2Fa", {}, 405, "method_not_allowed"},
        {"POST", "/api/v1/cloud/objects/notes%2Fa", {}, 400, "invalid_key"},
        {"PUT", "/api/v1/cloud/objects/entries%2Fa", {}, 400, "not_encrypted"},
    };
    for (const auto& item : cases) {
        // The body "plain" goes with each request, but only the final PUT gets far enough for its
        // missing encryption to matter.
        const Answer answer = ask(item.method, item.target, "plain", item.token);
        EXPECT_EQ(answer.status, item.status) << item.target.toStdString();
        EXPECT_EQ(answer.code(), item.code) << item.target.toStdString();
    }
    EXPECT_EQ(worker.state().requests, qint64(std::size(cases)));
    // Only the unsealed PUT counts as rejected and as a write; the POST requests count as neither.
    EXPECT_EQ(worker.state().rejected, 1);
    EXPECT_EQ(worker.state().writes, 1);
}

TEST(FakeCloudWorkerLimitTest, AtASmallLimitExactlyTheLimitIsStoredAndOneByteMoreIsTooLarge)
{
    QTemporaryDir folder;
    FakeCloudWorker::Limits limits;
    limits.uploadBytes = 200;
    // Larger than one full upload but smaller than two, so both limits can be reached with few
    // bytes.
    limits.quotaBytes = 250;
    FakeCloudWorker worker(folder.filePath("cloud"), limits);
    // The key is given already percent-encoded, as it stands in the target.
    const auto put = [&](const QByteArray& body, const QString& key = "entries%2Fa") {
        FakeCloudRequest request{"PUT", "/api/v1/cloud/objects/" + key, {}, body};
        request.headers.insert("authorization", "Bearer " + worker.token());
        return Answer(worker.handle(request));
    };
    const FakeCloudWorker::State state = worker.state();
    // The object key is fixed to "entries/a", even for bodies stored elsewhere, because a mismatch
    // is only counted and not refused.
    const auto sealedOfSize = [&](qsizetype size) {
        return CloudCrypto::seal(QByteArray(size - CloudCrypto::overhead, 'x'), state.key, state.keyNumber,
                                 "entries/a");
    };
    EXPECT_EQ(put(sealedOfSize(200)).status, 200);
    const Answer tooLarge = put(sealedOfSize(201));
    EXPECT_EQ(tooLarge.status, 413);
    EXPECT_EQ(tooLarge.code(), "too_large");
    // Far over the limit, yet reported as not encrypted: the seal is checked before the size.
    EXPECT_EQ(put(QByteArray(5000, 'p')).code(), "not_encrypted");
    EXPECT_EQ(worker.bytesUsed(), 200);
    // A replacement counts only what it adds to the quota.
    EXPECT_EQ(put(sealedOfSize(200)).status, 200);
    // 200 stored bytes plus 51 make 251, one more than the quota of 250.
    EXPECT_EQ(put(sealedOfSize(51), "entries%2Fb").code(), "storage_full");
    EXPECT_EQ(worker.bytesUsed(), 200);
}

} // namespace

} // namespace jg
