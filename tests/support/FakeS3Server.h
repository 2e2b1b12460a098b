#pragma once

#include "JournalCore/Sync/SyncProvider.h"
#include "support/LoopbackServer.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace jg::test {

// An S3-compatible object store on 127.0.0.1 with an ephemeral port, answering
// as S3 does: buckets of objects kept in memory, ListObjectsV2 pages in key
// order with opaque continuation tokens, quoted MD5 ETags, S3 <Error>
// documents (NoSuchBucket, NoSuchKey, MissingContentLength,
// XAmzContentSHA256Mismatch, InvalidAccessKeyId...), path-style addressing
// ("/<bucket>/<key>", under an optional base path) and virtual-host style
// ("<bucket>.localhost").
//
// Every request is recorded as it arrived. verifySignatures() has botocore
// re-sign each one from those bytes, so a signature that S3 would refuse
// fails the test. A script can answer any request in its place (status,
// body, delay, a body that never ends or a dropped connection).
class FakeS3Server {
public:
    struct Credentials {
        QString accessKey = QStringLiteral("AKIAFAKES3ACCESS");
        QString secretKey = QStringLiteral("fake/secret+key/for-tests");
        QString region = QStringLiteral("auto");
    };

    struct Request {
        QByteArray method;
        QByteArray path;                       // as sent: percent-encoded, no query
        QByteArray query;                      // as sent, without "?"
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        std::optional<QByteArray> header(const QByteArray& lowerCaseName) const;
        // The names the Authorization header lists as signed.
        QList<QByteArray> signedHeaders() const;
    };

    struct StoredObject {
        QByteArray content;
        QByteArray etag; // quoted, as S3 sends it
        QDateTime lastModified;
        QByteArray contentType;
    };

    using Reply = LoopbackServer::Reply;
    // Returns the answer to the `number`-th request (from 1), or nothing to
    // let the store answer it.
    using Script = std::function<std::optional<Reply>(const Request& request, int number)>;

    // Holds one empty bucket, `bucket`.
    explicit FakeS3Server(const QString& bucket = QStringLiteral("journal"));
    FakeS3Server(const FakeS3Server&) = delete;
    FakeS3Server& operator=(const FakeS3Server&) = delete;

    const Credentials& credentials() const { return m_credentials; }
    int port() const { return m_server.port(); }
    // "http://127.0.0.1:<port>" followed by the path.
    QUrl endpoint(const QString& path = QStringLiteral("/")) const { return m_server.url(path); }

    // Path-style requests are read below this path ("/base"); "" by default.
    void setBasePath(const QByteArray& basePath);
    void setScript(Script script);

    // Puts an object straight into the store, as another client would.
    void putObject(const QString& bucket, const QString& key, const QByteArray& content);
    std::optional<StoredObject> object(const QString& bucket, const QString& key) const;
    // The bucket's keys in the store's (byte) order.
    QStringList keys(const QString& bucket) const;

    // What S3 answers to `request`, without any script.
    Reply storeAnswer(const Request& request);

    QList<Request> requests() const;
    bool waitForRequests(int count) const;

    struct SignatureCheck {
        // Set when botocore cannot run here; the check then says nothing.
        std::optional<QString> skipReason;
        // One line per request whose signature or payload hash does not verify.
        QStringList failures;
    };
    // Re-signs every recorded request with botocore and the server's keys
    // from the method, path, query and signed headers that arrived, and
    // compares the Authorization headers; checks each payload hash against
    // the body that arrived.
    SignatureCheck verifySignatures() const;

    // An S3 error document and an answer carrying it.
    static QByteArray errorDocument(const QString& code, const QString& message);
    static Reply errorReply(int status, const QString& code, const QString& message);
    // A ListObjectsV2 page of `objects` (their keys as stored).
    static QByteArray listingPage(const QList<RemoteObject>& objects, bool truncated,
                                  const std::optional<QString>& nextToken, const QString& prefix = QString());
    static Reply xmlReply(int status, const QByteArray& body);

private:
    using Bucket = std::map<QByteArray, StoredObject>; // UTF-8 key: S3's order

    Reply answer(const LoopbackServer::Request& raw);
    Reply listObjects(const QString& bucketName, const Bucket& bucket,
                      const QHash<QString, QString>& query) const;
    Reply objectAnswer(const Request& request, Bucket& bucket, const QByteArray& key);

    Credentials m_credentials;
    mutable std::mutex m_mutex;
    QHash<QString, Bucket> m_buckets;
    QByteArray m_basePath;
    Script m_script;
    int m_answered = 0;
    // Last, so it stops before the store it answers from goes away.
    LoopbackServer m_server;
};

} // namespace jg::test
