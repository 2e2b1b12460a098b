/*
 * Drives S3SyncProvider against an in-process fake S3 server and checks both what the provider
 * returns and what it sent. A test either fills the fake's bucket store or sets a script that
 * answers requests itself, and a script that returns nullopt leaves the answer to the store. The
 * fixture points scratch files into a temporary folder, signs at a fixed time, and after the test
 * body has the recorded requests re-signed independently. The address tests need no server, since
 * they call the static target function. Many tests end by checking that neither a partial
 * destination nor a scratch file is left behind.
 */
#include "JournalServices/S3/S3SyncProvider.h"

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalServices/Http/ProviderSession.h"
#include "JournalServices/Speech/AudioFileInfo.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeS3Server.h"
#include "support/FileModes.h"
#include "support/QtPrinters.h"
#include "support/RequestGate.h"
#include "support/S3RoundTrip.h"
#include "support/SyncProviderChecks.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <thread>

namespace jg {

namespace {

using EntryStoreFixtures::readFile;
using EntryStoreFixtures::writeFile;
using test::failureOf;
using test::FakeS3Server;
using test::keysOf;
using test::LoopbackServer;
using Reply = FakeS3Server::Reply;

// A fixed time makes signatures repeatable: two requests that agree in their signed parts get the
// same signature. It appears on the wire as 20250102T103000Z.
const QDateTime signingTime(QDate(2025, 1, 2), QTime(10, 30), Qt::UTC);

// The tag keeps its quotes, as it stands in a listing document; the provider is expected to report
// it as e, without them.
RemoteObject stored(const QString& key)
{
    return RemoteObject{key, 1, std::nullopt, QStringLiteral("\"e\"")};
}

// An answer of many large pieces that would take the whole memory if taken in.
Reply endlessBody(int status, const QByteArray& contentType)
{
    // The status and headers come from an ordinary text reply with an empty body, and the stream
    // then supplies the content: 2048 pieces of 1 MiB, which is 2 GiB, with no pause between them.
    Reply reply = Reply::text(status, QByteArray(), contentType);
    reply.stream =
        LoopbackServer::Stream{QByteArray(1 << 20, 'x'), std::chrono::milliseconds(0), 2048, false};
    return reply;
}

using test::RequestGate;

// Fixture shared by the tests that talk to the fake. A test may build more providers of its own,
// and their requests are still recorded and checked in TearDown as long as they go to m_fake.
class S3SyncProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        PrivateScratch::setFolderOverride(scratchFolder());
    }

    void TearDown() override
    {
        PrivateScratch::setFolderOverride(QString());
        // Whatever the test did, every request it sent must carry a signature
        // that an independent signer computes the same from what arrived.
        const FakeS3Server::SignatureCheck check = m_fake.verifySignatures();
        EXPECT_EQ(check.failures, QStringList());
        // Without the independent signer nothing was proved about the signatures, so the test is
        // reported as skipped and not as passed. A failure recorded earlier still counts as a
        // failure.
        if (check.skipReason) {
            GTEST_SKIP() << "signatures not re-verified: " << check.skipReason->toStdString();
        }
    }

    QString path(const QString& name) const { return m_folder.filePath(name); }
    QString scratchFolder() const { return m_folder.filePath(QStringLiteral("scratch")); }
    QStringList scratchFiles() const { return QDir(scratchFolder()).entryList(QDir::Files | QDir::Hidden); }

    // Blanks and slashes surround the default prefix so that its clean-up is exercised throughout:
    // requests are expected to carry "journal/". The bucket is called journal too, so a path-style
    // address shows the word twice, first as bucket and then as prefix.
    S3Config config(const QString& prefix = QStringLiteral(" /journal/ ")) const
    {
        return S3Config{m_fake.endpoint(), QStringLiteral("journal"), QStringLiteral("auto"), prefix, true};
    }

    // connectTo maps a host name to the address that is really dialled. Requests can then name
    // hosts such as journal.localhost, or ports such as 9000, and still arrive at the fake.
    static std::shared_ptr<HTTPSession> session(const QHash<QString, QString>& connectTo = {})
    {
        SessionConfiguration configuration = ProviderSession::configuration();
        configuration.waitsForConnectivity = false;
        configuration.connectTo = connectTo;
        return std::make_shared<HTTPSession>(configuration);
    }

    // Fits the bucket with the fixture's secrets, session and fixed clock. Without a page size no
    // max-keys is sent, so the server picks the size of a page.
    S3SyncProvider provider(const S3Config& bucket, std::optional<int> pageSize = std::nullopt,
                            S3SyncProvider::Limits limits = {}) const
    {
        return S3SyncProvider(
            bucket, m_secrets, m_session, [] { return signingTime; }, pageSize, limits);
    }
    S3SyncProvider provider() const { return provider(config()); }

    // Each call writes its content to a fresh file, upload/1, upload/2 and so on, and returns that
    // path. A test that reads the source back by name depends on this count starting at 1. The
    // report is handed out through a pointer because most callers have no use for it.
    QString upload(S3SyncProvider& target, const QString& key, const QByteArray& content,
                   std::optional<RemoteObject>* report = nullptr,
                   const QString& contentType = QStringLiteral("application/json"))
    {
        const QString source = path(QStringLiteral("upload/") + QString::number(++m_uploads));
        writeFile(source, content);
        const auto result = target.uploadReportingObject(key, source, contentType, {});
        if (report) {
            *report = result;
        }
        return source;
    }

    QTemporaryDir m_folder;
    // Must stay declared before m_secrets, whose initializer reads the fake's credentials; members
    // are initialized in the order of their declaration.
    FakeS3Server m_fake;
    std::shared_ptr<InMemorySecretStore> m_secrets = std::make_shared<InMemorySecretStore>(
        QHash<SecretKey, QString>{{SecretKey::s3AccessKey, m_fake.credentials().accessKey},
                                  {SecretKey::s3SecretKey, m_fake.credentials().secretKey}});
    std::shared_ptr<HTTPSession> m_session = session();
    int m_uploads = 0;
};

// ---- Against the bucket store, end to end ----

TEST_F(S3SyncProviderTest, ObjectsGoUpComeBackAndGoAwayUnderThePrefix)
{
    // The callback reads the keys from the fake's own store, so the round trip is checked against
    // what was stored, with the prefix, and not against another listing by the provider.
    S3SyncProvider target = provider();
    test::checkS3RoundTrip(target, m_folder.path(), scratchFolder(),
                           [this] { return m_fake.keys(QStringLiteral("journal")); });
}

TEST_F(S3SyncProviderTest, ALongListingArrivesPageByPageWithEveryKeyOnce)
{
    QStringList expected;
    // The four-digit padding makes counting order the same as key order, so the expected list
    // needs no sorting.
    for (int i = 0; i < 2500; ++i) {
        const QString key = QStringLiteral("entries/%1/entry.json").arg(i, 4, 10, QLatin1Char('0'));
        m_fake.putObject(QStringLiteral("journal"), QStringLiteral("journal/") + key, "{}");
        expected.append(key);
    }
    // Two objects that must not show up: a folder marker, whose key ends in a slash, and a key
    // outside the prefix. Even with the marker the prefix holds 2501 keys, which still fit in
    // three pages of 1000.
    m_fake.putObject(QStringLiteral("journal"), QStringLiteral("journal/entries/folder/"), QByteArray());
    m_fake.putObject(QStringLiteral("journal"), QStringLiteral("other/entries/x"), "{}");

    EXPECT_EQ(keysOf(provider(config(), 1000).listRemote(QStringLiteral("entries/"), {})), expected);
    const auto requests = m_fake.requests();
    ASSERT_EQ(requests.size(), 3);
    // Query parameters are sorted by name and slashes are written as %2F, since the signature is
    // computed over this canonical form. The same sorting puts continuation-token in front of
    // list-type on later pages.
    EXPECT_EQ(requests[0].query, "list-type=2&max-keys=1000&prefix=journal%2Fentries%2F");
    EXPECT_TRUE(requests[2].query.startsWith("continuation-token="));
}

TEST_F(S3SyncProviderTest, HealthCheckPassesAndNamesAMissingBucket)
{
    provider().healthCheck();
    ASSERT_EQ(m_fake.requests().size(), 1);
    // The health check is a listing of at most one key under the prefix, so its cost does not grow
    // with the bucket.
    EXPECT_EQ(m_fake.requests()[0].query, "list-type=2&max-keys=1&prefix=journal%2F");

    S3Config missing = config();
    missing.bucket = QStringLiteral("no-such-bucket");
    const QString failure = failureOf([&] { provider(missing).healthCheck(); });
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Provider rejected the request (404): ")))
        << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("NoSuchBucket"))) << failure.toStdString();
}

TEST_F(S3SyncProviderTest, EveryAddressingFormReachesTheBucket)
{
    const QString port = QString::number(m_fake.port());
    const QString fake = QStringLiteral("127.0.0.1:") + port;
    // One way to write the endpoint, with what the fake should then see. endpoint, pathStyle and
    // connectTo go into the provider, basePath is set on the fake, and host and objectPath are the
    // expected Host header and the expected path of the upload and the download.
    struct Form {
        const char* name;
        QString endpoint;
        bool pathStyle;
        QHash<QString, QString> connectTo;
        QByteArray basePath;
        QByteArray host;
        QByteArray objectPath;
    };
    // In path style the bucket comes first in the path, so the key follows /journal/journal/. With
    // a virtual host the bucket moves into the host name and just the prefix is left. An endpoint
    // path goes before both. Port 80 is dropped from the Host header for http, while 9000 is kept.
    const Form forms[] = {
        {"path style",
         "http://127.0.0.1:" + port,
         true,
         {},
         "",
         "127.0.0.1:" + port.toLatin1(),
         "/journal/journal/entries/A/entry.json"},
        {"an endpoint path",
         "http://127.0.0.1:" + port + "/base/",
         true,
         {},
         "/base",
         "127.0.0.1:" + port.toLatin1(),
         "/base/journal/journal/entries/A/entry.json"},
        {"virtual host",
         "http://localhost:" + port,
         false,
         {{"journal.localhost", fake}},
         "",
         "journal.localhost:" + port.toLatin1(),
         "/journal/entries/A/entry.json"},
        {"port 9000",
         "http://localhost:9000",
         true,
         {{"localhost", fake}},
         "",
         "localhost:9000",
         "/journal/journal/entries/A/entry.json"},
        {"the default port",
         "http://localhost:80",
         true,
         {{"localhost", fake}},
         "",
         "localhost",
         "/journal/journal/entries/A/entry.json"},
        {"no port",
         "http://localhost",
         true,
         {{"localhost", fake}},
         "",
         "localhost",
         "/journal/journal/entries/A/entry.json"},
    };
    QHash<QString, QByteArray> putSignatures;
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        m_fake.setBasePath(form.basePath);
        // The fake records requests across the whole loop, so each form looks just at those added
        // since this point.
        const qsizetype first = m_fake.requests().size();
        S3SyncProvider target(S3Config{QUrl(form.endpoint), QStringLiteral("journal"), QStringLiteral("auto"),
                                       QStringLiteral("journal"), form.pathStyle},
                              m_secrets, session(form.connectTo), [] { return signingTime; });
        upload(target, QStringLiteral("entries/A/entry.json"), "same");
        // The store is not emptied between forms. Each one writes the same key again, so a single
        // entry is expected each time, and it also shows that the forms address the same object.
        EXPECT_EQ(keysOf(target.listRemote(QStringLiteral("entries/"), {})),
                  QStringList{"entries/A/entry.json"});
        target.download(QStringLiteral("entries/A/entry.json"), path(QStringLiteral("form")), {});
        EXPECT_EQ(readFile(path(QStringLiteral("form"))), "same");

        const auto requests = m_fake.requests().mid(first);
        ASSERT_EQ(requests.size(), 3);
        for (const auto& request : requests) {
            EXPECT_EQ(request.header("host"), form.host);
        }
        EXPECT_EQ(requests[0].path, form.objectPath);
        EXPECT_EQ(requests[2].path, form.objectPath);
        // A listing is a request on the bucket itself. In path style that is the base path plus
        // the bucket, such as /base/journal; with a virtual host it is the root.
        EXPECT_EQ(requests[1].path, form.pathStyle ? form.basePath + "/journal" : QByteArray("/"));
        putSignatures.insert(form.name, requests[0].header("authorization").value_or(""));
    }
    // The same content at the same instant: only the host can tell them apart.
    EXPECT_EQ(putSignatures.value("the default port"), putSignatures.value("no port"));
    // The Host header is among the signed headers, so localhost:9000 and localhost must give
    // different signatures even for the same path, content and time.
    EXPECT_NE(putSignatures.value("port 9000"), putSignatures.value("no port"));
}

// ---- The address of the bucket ----

TEST(S3SyncProviderTargetTest, AddressesFollowTheEndpointStyleAndKey)
{
    // Builds a configuration with an empty prefix, as target receives the complete key. The
    // defaults let a case name just what it varies.
    const auto bucketAt = [](const char* endpoint, bool pathStyle = true, const char* bucket = "my-bucket") {
        return S3Config{QUrl(QString::fromUtf8(endpoint)), QString::fromUtf8(bucket), QStringLiteral("auto"),
                        QString(), pathStyle};
    };
    using Target = S3SyncProvider::Target;
    // A case without a key asks for the address of the bucket, as a listing needs it. expected
    // holds the origin, the Host header and the encoded path, in that order.
    struct Case {
        const char* name;
        S3Config config;
        std::optional<QString> key;
        Target expected;
    };
    // Scheme and host come out in lower case, and a port is dropped just when it is the default of
    // its scheme, 443 for https and 80 for http. Encoding works on UTF-8 bytes, so a blank becomes
    // %20 and é becomes %C3%A9. A path-style bucket keeps its case, but in a virtual host it is
    // part of the host name and is lowered, so My-Bucket becomes my-bucket.
    const Case cases[] = {
        {"a bare host, path style, no key",
         bucketAt("https://R2.Example.com"),
         std::nullopt,
         {"https://r2.example.com", "r2.example.com", "/my-bucket"}},
        {"the default port is left out",
         bucketAt("https://r2.example.com:443"),
         std::nullopt,
         {"https://r2.example.com", "r2.example.com", "/my-bucket"}},
        {"another port is kept",
         bucketAt("https://r2.example.com:9000"),
         QStringLiteral("a"),
         {"https://r2.example.com:9000", "r2.example.com:9000", "/my-bucket/a"}},
        {"an upper-case scheme",
         bucketAt("HTTPS://r2.example.com"),
         std::nullopt,
         {"https://r2.example.com", "r2.example.com", "/my-bucket"}},
        {"plain http to this machine",
         bucketAt("http://127.0.0.1:80"),
         std::nullopt,
         {"http://127.0.0.1", "127.0.0.1", "/my-bucket"}},
        {"an endpoint path",
         bucketAt("https://h.example/base/"),
         QStringLiteral("journal/x"),
         {"https://h.example", "h.example", "/base/my-bucket/journal/x"}},
        {"keys are encoded, slashes kept",
         bucketAt("https://h.example"),
         QStringLiteral("a/photo 1 é.jpg"),
         {"https://h.example", "h.example", "/my-bucket/a/photo%201%20%C3%A9.jpg"}},
        {"the bucket is trimmed and encoded whole",
         bucketAt("https://h.example", true, " a?b "),
         QStringLiteral("k"),
         {"https://h.example", "h.example", "/a%3Fb/k"}},
        {"virtual host, no key",
         bucketAt("https://h.example", false, "My-Bucket"),
         std::nullopt,
         {"https://my-bucket.h.example", "my-bucket.h.example", "/"}},
        {"virtual host with a key and a path",
         bucketAt("https://h.example:8443/base", false),
         QStringLiteral("k"),
         {"https://my-bucket.h.example:8443", "my-bucket.h.example:8443", "/base/k"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // target is static and works from the configuration alone, so these cases need neither
        // secrets nor a server.
        const Target target = S3SyncProvider::target(test.config, test.key);
        EXPECT_EQ(target.origin, test.expected.origin);
        EXPECT_EQ(target.host, test.expected.host);
        EXPECT_EQ(target.encodedPath, test.expected.encodedPath);
    }
}

TEST(S3SyncProviderTargetTest, UnsafeOrUnusableAddressesAreRefused)
{
    const QString notHTTP = QStringLiteral("Sync problem: The S3 endpoint must be an http(s) URL");
    const QString notHTTPS = QStringLiteral("Sync problem: The S3 endpoint must use https");
    const QString badBucket = QStringLiteral("Sync problem: The bucket name is empty or invalid");
    struct Case {
        const char* endpoint;
        const char* bucket;
        bool pathStyle;
        QString expected;
    };
    // The bucket rule depends on the style. A slash is refused even in path style, where it would
    // split the name over two path segments. The name a?b is refused as part of a host here, but
    // the table of the test above accepts it in path style, where it is encoded as a%3Fb. A name
    // of nothing but white space counts as empty.
    const Case cases[] = {
        {"ftp://h.example", "b", true, notHTTP},
        {"https:///path", "b", true, notHTTP},
        {"h.example", "b", true, notHTTP},
        // Entries and the access key would cross the network in clear.
        {"http://s3.example.com", "b", true, notHTTPS},
        {"http://10.0.0.2:9000", "b", true, notHTTPS},
        {"https://h.example", "", true, badBucket},
        {"https://h.example", " \n ", true, badBucket},
        {"https://h.example", "a/b", true, badBucket},
        // Each would move a virtual-host request to another host.
        {"https://h.example", "a?b", false, badBucket},
        {"https://h.example", "a#b", false, badBucket},
        {"https://h.example", "evil.example@b", false, badBucket},
        {"https://h.example", "a:1", false, badBucket},
        {"https://h.example", "a b", false, badBucket},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.endpoint) + " " + test.bucket);
        const S3Config config{QUrl(QString::fromUtf8(test.endpoint)), QString::fromUtf8(test.bucket),
                              QStringLiteral("auto"), QString(), test.pathStyle};
        EXPECT_EQ(failureOf([&] { S3SyncProvider::target(config, std::nullopt); }), test.expected);
    }
    // The exception to the https rule: plain http is accepted when the endpoint is this machine,
    // since the data then does not leave it.
    EXPECT_EQ(failureOf([] {
                  S3SyncProvider::target({QUrl(QStringLiteral("http://localhost:9000")), QStringLiteral("b"),
                                          QStringLiteral("auto"), QString(), true},
                                         std::nullopt);
              }),
              QStringLiteral("no error"));
}

// ---- Refusals before any request ----

TEST_F(S3SyncProviderTest, BadKeysBucketsAndMissingSecretsSendNothing)
{
    const QString file = path(QStringLiteral("file"));
    writeFile(file, "x");
    // Three incomplete stores: nothing at all, an access key without its secret, and an access key
    // of white space beside a valid secret. The last must be treated like a missing key.
    const auto emptyStore = std::make_shared<InMemorySecretStore>();
    const auto onlyAccessKey = std::make_shared<InMemorySecretStore>(
        QHash<SecretKey, QString>{{SecretKey::s3AccessKey, QStringLiteral("AK")}});
    const auto blankAccessKey = std::make_shared<InMemorySecretStore>(QHash<SecretKey, QString>{
        {SecretKey::s3AccessKey, QStringLiteral(" \n")}, {SecretKey::s3SecretKey, QStringLiteral("SK")}});
    S3Config slashedBucket = config();
    slashedBucket.bucket = QStringLiteral("a/b");

    using Operation = std::function<void(S3SyncProvider&, const QString&)>;
    // The first three operations take an object key and the last two do not: a listing takes a
    // prefix and the health check ignores the argument. The selection below goes by position, so a
    // new object operation belongs among the first ones and the count there has to grow with it.
    const QList<QPair<const char*, Operation>> operations{
        {"download",
         [&](S3SyncProvider& p, const QString& key) {
             p.download(key, path("d"), {});
         }},
        {"upload",
         [&](S3SyncProvider& p, const QString& key) {
             p.upload(key, file, "text/plain", {});
         }},
        {"remove",
         [](S3SyncProvider& p, const QString& key) {
             p.remove(key, {});
         }},
        {"list",
         [](S3SyncProvider& p, const QString& key) {
             p.listRemote(key, {});
         }},
        {"health check",
         [](S3SyncProvider& p, const QString&) {
             p.healthCheck();
         }},
    };
    const auto objectOperations = operations.mid(0, 3);
    for (const auto& [name, operation] : objectOperations) {
        SCOPED_TRACE(name);
        // With an empty secret store the error is still about the key, which shows that the key is
        // checked before the secrets are read.
        S3SyncProvider noSecrets(config(), emptyStore, m_session);
        // Refused are an empty key, a slash at either end, and . or .. as a segment at the start,
        // in the middle or at the end. The message ends with the key as it was given, so for the
        // empty key nothing follows the colon.
        for (const QString key : {"", "/x", "x/", "a/../b", "./a", "a/.."}) {
            EXPECT_EQ(failureOf([&] { operation(noSecrets, key); }),
                      QStringLiteral("Sync problem: Invalid object key: ") + key);
        }
    }
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        // A well-formed key, so that the failures in this loop come from the secrets or the
        // bucket. The string also passes as a listing prefix.
        const QString key = QStringLiteral("entries/A/entry.json");
        S3SyncProvider noSecrets(config(), emptyStore, m_session);
        EXPECT_EQ(failureOf([&] { operation(noSecrets, key); }),
                  QStringLiteral("Missing API key: GL_S3_ACCESS_KEY"));
        S3SyncProvider blank(config(), blankAccessKey, m_session);
        EXPECT_EQ(failureOf([&] { operation(blank, key); }),
                  QStringLiteral("Missing API key: GL_S3_ACCESS_KEY"));
        // The access key is present here, so the message has to name the secret key and not the
        // first of the pair.
        S3SyncProvider noSecretKey(config(), onlyAccessKey, m_session);
        EXPECT_EQ(failureOf([&] { operation(noSecretKey, key); }),
                  QStringLiteral("Missing API key: GL_S3_SECRET_KEY"));
        S3SyncProvider badBucket = provider(slashedBucket);
        EXPECT_EQ(failureOf([&] { operation(badBucket, key); }),
                  QStringLiteral("Sync problem: The bucket name is empty or invalid"));
    }
    // Refusals must come before any effect, so no request was sent, no destination was made and no
    // scratch file was opened.
    EXPECT_EQ(m_fake.requests().size(), 0);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("d"))));
    EXPECT_EQ(scratchFiles(), QStringList());
}

// ---- What goes over the wire ----

TEST_F(S3SyncProviderTest, UploadsCarryTheFileHashAnExactLengthAndAnUnsignedContentType)
{
    S3SyncProvider target = provider();
    const QByteArray content(70000, 'j');
    // This is the first upload of the test, so its source file is upload/1, which is read again
    // below for the expected hash.
    upload(target, QStringLiteral("entries/A/entry.json"), content);
    target.download(QStringLiteral("entries/A/entry.json"), path(QStringLiteral("back")), {});
    target.remove(QStringLiteral("entries/A/entry.json"), {});

    const auto requests = m_fake.requests();
    ASSERT_EQ(requests.size(), 3);
    const auto& put = requests[0];
    EXPECT_EQ(put.method, "PUT");
    // The payload hash is that of the file itself, so the signature covers the content. The length
    // is announced and there is no transfer-encoding, which means the body was sent whole and not
    // in chunks.
    EXPECT_EQ(put.header("x-amz-content-sha256"), AudioFileInfo::sha256(path("upload/1")).toLatin1());
    EXPECT_EQ(put.header("content-length"), QByteArray::number(content.size()));
    EXPECT_EQ(put.header("transfer-encoding"), std::nullopt);
    EXPECT_EQ(put.header("content-type"), "application/json");
    // The store keeps the object only when the body it got has this digest.
    EXPECT_EQ(put.header("content-md5"),
              QCryptographicHash::hash(content, QCryptographicHash::Md5).toBase64());
    EXPECT_EQ(put.body, content);
    for (const auto& request : requests) {
        // Just these three headers are signed. The content type and the MD5 digest of the upload
        // are sent but are not part of the signature.
        EXPECT_EQ(request.signedHeaders(), (QList<QByteArray>{"host", "x-amz-content-sha256", "x-amz-date"}));
        EXPECT_EQ(request.header("x-amz-date"), "20250102T103000Z");
        EXPECT_EQ(request.query, "");
    }
    // A request without a body still carries a payload hash, that of empty content. The download
    // is the second request.
    EXPECT_EQ(requests[1].header("x-amz-content-sha256"), QByteArray(SigV4Signer::emptyPayloadHash.data()));
    EXPECT_EQ(requests[2].method, "DELETE");
}

TEST_F(S3SyncProviderTest, LaterPagesSendTheTokenAndOnlyKeysUnderThePrefixComeBack)
{
    // The token holds characters with a meaning of their own in a query. They must arrive as %2F,
    // %2B and %3D, or the server would read a different token, a bare plus often being taken for a
    // blank.
    const QString token = QStringLiteral("page/2+=");
    m_fake.setScript([&](const FakeS3Server::Request& request, int) -> std::optional<Reply> {
        if (!request.query.contains("continuation-token")) {
            // Of these four keys just the first may come back. The second is the listed folder
            // itself, the third is outside the prefix, and the fourth ends in a slash like a
            // folder marker.
            return FakeS3Server::xmlReply(
                200, FakeS3Server::listingPage({stored("journal/entries/a"), stored("journal/entries/"),
                                                stored("other/entries/b"), stored("journal/entries/b/")},
                                               true, token));
        }
        return FakeS3Server::xmlReply(
            200, FakeS3Server::listingPage({stored("journal/entries/../x"), stored("journal/entries//y"),
                                            stored("journal/entries/z")},
                                           false, std::nullopt));
    });
    const QList<RemoteObject> listed = provider().listRemote(QStringLiteral("entries/"), {});
    // Keys the engine's own rule skips are handed on as they are.
    EXPECT_EQ(keysOf(listed), (QStringList{"entries/a", "entries/../x", "entries//y", "entries/z"}));
    // The first object comes back with the prefix removed from its key and the quotes removed from
    // its tag, while the size stays as listed.
    EXPECT_EQ(listed.first(), (RemoteObject{"entries/a", 1, std::nullopt, QStringLiteral("e")}));
    const auto requests = m_fake.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].query, "list-type=2&prefix=journal%2Fentries%2F");
    EXPECT_EQ(requests[1].query, "continuation-token=page%2F2%2B%3D&list-type=2&prefix=journal%2Fentries%2F");
}

TEST_F(S3SyncProviderTest, AMissingObjectIsRemovedAlreadyButCannotBeDownloaded)
{
    S3SyncProvider target = provider();
    // The script answers the removal alone. The download below falls through to the store, which
    // never received the object and so gives its own 404.
    m_fake.setScript([](const FakeS3Server::Request& request, int) -> std::optional<Reply> {
        if (request.method == "DELETE") {
            return FakeS3Server::errorReply(404, QStringLiteral("NoSuchKey"),
                                            QStringLiteral("The specified key does not exist."));
        }
        return std::nullopt;
    });
    // A 404 on removal counts as success, because the object is gone either way. That makes it
    // possible to repeat a removal.
    EXPECT_EQ(failureOf([&] { target.remove(QStringLiteral("entries/A/entry.json"), {}); }),
              QStringLiteral("no error"));

    const QString destination = path(QStringLiteral("kept"));
    writeFile(destination, "old");
    try {
        target.download(QStringLiteral("entries/A/entry.json"), destination, {});
        ADD_FAILURE() << "downloaded a missing object";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.kind(), JournalError::Kind::providerRejected);
        EXPECT_EQ(error.statusCode(), 404);
        EXPECT_TRUE(error.text().contains(QStringLiteral("<Code>NoSuchKey</Code>")))
            << error.text().toStdString();
    }
    // The old content is still there and the scratch folder is empty, so a refused download
    // neither truncates its destination nor leaves a file of its own.
    EXPECT_EQ(readFile(destination), "old");
    EXPECT_EQ(scratchFiles(), QStringList());
}

TEST_F(S3SyncProviderTest, UploadReportsCarryTheEntityTagWithoutItsQuotes)
{
    // White space around the header is trimmed first and the quotes are taken off after that. A
    // tag that is empty between its quotes counts as no tag, the same as a missing header, so
    // later code cannot compare against an empty string.
    const QList<QPair<std::optional<QByteArray>, std::optional<QString>>> cases{
        {"\"abc123\"", QStringLiteral("abc123")},
        {" \"W/x\" ", QStringLiteral("W/x")},
        {"\"\"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    S3SyncProvider target = provider();
    for (const auto& [header, expected] : cases) {
        m_fake.setScript([header](const FakeS3Server::Request&, int) -> std::optional<Reply> {
            Reply reply = Reply::text(200, QByteArray());
            if (header) {
                reply.headers.append({"ETag", *header});
            }
            return reply;
        });
        std::optional<RemoteObject> report;
        upload(target, QStringLiteral("k"), "x", &report);
        // A report is given even when the server sent no tag; just the tag inside it is then
        // missing.
        ASSERT_TRUE(report);
        EXPECT_EQ(report->etag, expected);
    }
}

TEST_F(S3SyncProviderTest, ConditionalUploadsNameWhatTheyReplaceAndAnswerARefusalAsAChangedObject)
{
    S3SyncProvider target = provider();
    // This local hides the helper function of the same name. It holds what the test believes to be
    // in the bucket and is passed as the expected state to the conditional uploads.
    std::optional<RemoteObject> stored;
    upload(target, QStringLiteral("entries/entry.json"), "first", &stored);
    ASSERT_TRUE(stored && stored->etag);
    const QString source = path(QStringLiteral("second"));
    writeFile(source, "second");

    // The server refuses as a conditional write that met another writer:
    // the store is not touched.
    QList<QByteArray> conditions;
    // Writes down the condition of each PUT before refusing it: the plain value for If-Match, and
    // a text beginning with If-None-Match: when there was no If-Match. Other methods go to the
    // store, so the provider can still look at the object.
    m_fake.setScript([&](const FakeS3Server::Request& request, int) -> std::optional<Reply> {
        if (request.method != "PUT") {
            return std::nullopt;
        }
        conditions.append(request.header("if-match")
                              .value_or("If-None-Match: " + request.header("if-none-match").value_or("")));
        return Reply::text(412, "<Error><Code>PreconditionFailed</Code></Error>");
    });
    EXPECT_THROW(target.uploadIfUnchanged(QStringLiteral("entries/entry.json"), source, "application/json",
                                          stored, {}),
                 RemoteObjectChanged);
    EXPECT_THROW(target.uploadIfUnchanged(QStringLiteral("entries/new.json"), source, "application/json",
                                          std::nullopt, {}),
                 RemoteObjectChanged);
    // An expected object is named by its tag, with the quotes put back that the report had lost.
    // Expecting nothing is sent as If-None-Match: *, which holds just while no object has that
    // key.
    EXPECT_EQ(conditions, (QList<QByteArray>{'"' + stored->etag->toUtf8() + '"', "If-None-Match: *"}));
    EXPECT_EQ(m_fake.object("journal", "journal/entries/entry.json")->content, "first");

    // A store that refuses the header as unknown takes the write without it.
    conditions.clear();
    // Only a PUT with If-Match gets the 501, so a second attempt without the header reaches the
    // store and succeeds.
    m_fake.setScript([&](const FakeS3Server::Request& request, int) -> std::optional<Reply> {
        if (request.method == "PUT" && request.header("if-match")) {
            conditions.append(*request.header("if-match"));
            return Reply::text(501, "<Error><Code>NotImplemented</Code></Error>");
        }
        return std::nullopt;
    });
    // The result replaces stored because the content is now a different one, and the last upload
    // of this test passes it as the object it expects to find.
    stored = target.uploadIfUnchanged(QStringLiteral("entries/entry.json"), source, "application/json",
                                      stored, {});
    // One entry means that the conditional form was tried a single time; the repeat went out
    // without the header.
    EXPECT_EQ(conditions.size(), 1);
    EXPECT_EQ(m_fake.object("journal", "journal/entries/entry.json")->content, "second");
    writeFile(source, "third!");

    // Expected empty where an object is: refused before anything is sent.
    m_fake.setScript({});
    conditions.clear();
    EXPECT_THROW(target.uploadIfUnchanged(QStringLiteral("entries/entry.json"), source, "application/json",
                                          std::nullopt, {}),
                 RemoteObjectChanged);
    EXPECT_EQ(conditions, QList<QByteArray>());
    EXPECT_EQ(
        target
            .uploadIfUnchanged(QStringLiteral("entries/entry.json"), source, "application/json", stored, {})
            ->byteSize,
        6);
    EXPECT_EQ(m_fake.object("journal", "journal/entries/entry.json")->content, "third!");
}

// ---- Broken and hostile answers ----

TEST_F(S3SyncProviderTest, BrokenListingsEndInAClearError)
{
    const QString unreadable = QStringLiteral("Unexpected response: Unreadable bucket listing");
    const QString tooLong = QStringLiteral("Unexpected response: The bucket listing is too long");
    // Counts pages so that each gets new keys and a new token, t1, t2 and so on. Without that the
    // check for repeated tokens would end the endless listings before the limits do.
    int pageNumber = 0;
    // Makes a script that always announces another page. The count per page is captured by value
    // because the parameter is gone by the time the script runs, while the page counter is
    // captured by reference so that the loop below can reset it.
    const auto freshPages = [&](int objectsPerPage) {
        return [&pageNumber, objectsPerPage](const FakeS3Server::Request&, int) -> std::optional<Reply> {
            QList<RemoteObject> objects;
            const int page = ++pageNumber;
            for (int i = 0; i < objectsPerPage; ++i) {
                objects.append(stored(QStringLiteral("journal/p%1-%2").arg(page).arg(i)));
            }
            return FakeS3Server::xmlReply(
                200, FakeS3Server::listingPage(objects, true, QStringLiteral("t%1").arg(page)));
        };
    };
    const auto always = [](Reply reply) {
        return [reply](const FakeS3Server::Request&, int) -> std::optional<Reply> {
            return reply;
        };
    };
    // Small limits keep the endless cases short: five pages for one, three objects for the other.
    S3SyncProvider::Limits fivePages;
    fivePages.listingPages = 5;
    S3SyncProvider::Limits threeObjects;
    threeObjects.listedObjects = 3;

    // requests pins the moment at which the listing gives up, which the message alone would not
    // show.
    struct Case {
        const char* name;
        FakeS3Server::Script script;
        S3SyncProvider::Limits limits;
        QString expected;
        int requests;
    };
    // The repeated token is noticed on the second page: the first supplies it, the second request
    // uses it and gets it back. Five empty pages use up the page limit. With two objects a page,
    // the total is 2 and then 4, which passes the limit of 3 after two requests. A control
    // character is not allowed in XML 1.0, so that page is unreadable as a whole.
    const Case cases[] = {
        {"HTML instead of XML",
         always(Reply::text(200, "<html><body>Welcome</body></html>", "text/html")),
         {},
         unreadable,
         1},
        {"an error document with status 200",
         always(FakeS3Server::errorReply(200, QStringLiteral("InternalError"), QStringLiteral("Try again"))),
         {},
         unreadable,
         1},
        {"a control character in a key",
         always(FakeS3Server::xmlReply(200, FakeS3Server::listingPage({stored("journal/a\x01")}, false, {}))),
         {},
         unreadable,
         1},
        {"a truncated page without a token",
         always(FakeS3Server::xmlReply(200, FakeS3Server::listingPage({stored("journal/a")}, true, {}))),
         {},
         QStringLiteral("Unexpected response: Truncated listing without a continuation token"),
         1},
        {"a repeated token",
         always(FakeS3Server::xmlReply(
             200, FakeS3Server::listingPage({stored("journal/a")}, true, QStringLiteral("same")))),
         {},
         QStringLiteral("Unexpected response: The bucket listing repeats a continuation token"),
         2},
        {"pages without end", freshPages(0), fivePages, tooLong, 5},
        {"objects without end", freshPages(2), threeObjects, tooLong, 2},
        {"a 2 GB listing page",
         always(endlessBody(200, "application/xml")),
         {},
         QStringLiteral("Unexpected response: A bucket listing page is too large"),
         1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Starts each case at token t1 again, and the line after it remembers how many requests
        // earlier cases had made.
        pageNumber = 0;
        const qsizetype first = m_fake.requests().size();
        m_fake.setScript(test.script);
        EXPECT_EQ(failureOf([&] { provider(config(), std::nullopt, test.limits).listRemote(QString(), {}); }),
                  test.expected);
        EXPECT_EQ(m_fake.requests().size() - first, test.requests);
    }
}

TEST_F(S3SyncProviderTest, HugeErrorBodiesAreCutShort)
{
    m_fake.setScript([](const FakeS3Server::Request&, int) -> std::optional<Reply> {
        return endlessBody(500, "application/octet-stream");
    });
    S3SyncProvider target = provider();
    const QString file = path(QStringLiteral("file"));
    writeFile(file, "x");
    // The two numbers are unrelated: the first is the status, the second the length to which the
    // body is cut. The body is a run of x, so 500 of them are what remains of 2 GiB.
    const QString expected = QStringLiteral("Provider rejected the request (500): ") + QString(500, u'x');
    // Four operations get the same answer in turn and must give the same message, so the limit on
    // error bodies holds for listing, download, upload and removal alike.
    EXPECT_EQ(failureOf([&] { target.listRemote(QString(), {}); }), expected);
    EXPECT_EQ(failureOf([&] { target.download(QStringLiteral("k"), path(QStringLiteral("d")), {}); }),
              expected);
    EXPECT_EQ(failureOf([&] { target.upload(QStringLiteral("k"), file, QString(), {}); }), expected);
    EXPECT_EQ(failureOf([&] { target.remove(QStringLiteral("k"), {}); }), expected);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("d"))));
    EXPECT_EQ(scratchFiles(), QStringList());
}

TEST_F(S3SyncProviderTest, DownloadIntoMemoryStopsOneBytePastTheLimit)
{
    S3SyncProvider target = provider();
    upload(target, QStringLiteral("entries/A/entry.json"), "0123456789");
    // The content has 10 bytes. A limit of 10 returns it whole, and a limit of 9 returns nullopt.
    // Being too large is thus a result for the caller to handle, whereas a missing object, as in
    // the next check, is an error.
    EXPECT_EQ(target.downloadBytes(QStringLiteral("entries/A/entry.json"), 10, {}), QByteArray("0123456789"));
    EXPECT_EQ(target.downloadBytes(QStringLiteral("entries/A/entry.json"), 9, {}), std::nullopt);
    EXPECT_TRUE(failureOf([&] {
                    target.downloadBytes(QStringLiteral("entries/A/missing"), 10, {});
                }).startsWith("Provider rejected the request (404)"));

    m_fake.setScript([](const FakeS3Server::Request&, int) -> std::optional<Reply> {
        return endlessBody(200, "application/octet-stream");
    });
    // The server offers 2 GiB, and nullopt must come back once more than 4096 bytes have arrived,
    // without the rest being collected.
    EXPECT_EQ(target.downloadBytes(QStringLiteral("entries/A/entry.json"), 4096, {}), std::nullopt);
    EXPECT_EQ(scratchFiles(), QStringList());
}

TEST_F(S3SyncProviderTest, ADroppedDownloadLeavesTheDestinationAsItWas)
{
    m_fake.setScript([](const FakeS3Server::Request&, int) -> std::optional<Reply> {
        Reply reply = Reply::text(200, QByteArray(), "application/octet-stream");
        // Four pieces of 4096 bytes arrive and then the connection is dropped, so the client has
        // received part of a body under a status of 200. The status alone must not make the
        // download count as complete.
        reply.stream = LoopbackServer::Stream{QByteArray(4096, 'n'), std::chrono::milliseconds(0), 4, true};
        return reply;
    });
    const QString destination = path(QStringLiteral("entry.json"));
    writeFile(destination, "old");
    EXPECT_EQ(
        failureOf([&] { provider().download(QStringLiteral("entries/A/entry.json"), destination, {}); }),
        QStringLiteral("Network problem: The network connection was lost"));
    EXPECT_EQ(readFile(destination), "old");
    // Lists files only, so the scratch directory does not appear. A partial file beside the
    // destination would show up here, even a hidden one.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"entry.json"});
    EXPECT_EQ(scratchFiles(), QStringList());
}

// ---- Stopping ----

TEST_F(S3SyncProviderTest, AStopWhileAPageIsOutstandingEndsTheListingAtOnce)
{
    // Three objects at one to a page would take three requests, so when the listing is stopped
    // during the second there is still work left.
    for (const char* key : {"journal/a", "journal/b", "journal/c"}) {
        m_fake.putObject(QStringLiteral("journal"), QString::fromLatin1(key), "{}");
    }
    RequestGate secondPage;
    m_fake.setScript([&](const FakeS3Server::Request&, int number) -> std::optional<Reply> {
        // Requests are numbered from 1. The second one is held at the gate, so its answer cannot
        // arrive until the test opens it.
        if (number == 2) {
            secondPage.pass();
        }
        return std::nullopt;
    });
    S3SyncProvider target = provider(config(), 1);
    std::stop_source stop;
    QString failure;
    // The string is written on this thread and read after the join, so it needs no lock.
    std::thread listing(
        [&] { failure = failureOf([&] { target.listRemote(QString(), stop.get_token()); }); });
    // Stopping before the second request has arrived would test a stop between pages instead. The
    // check is an EXPECT because an early return would destroy a running std::thread, which ends
    // the program.
    EXPECT_TRUE(m_fake.waitForRequests(2));
    stop.request_stop();
    listing.join();
    // Has to be read before the gate is opened. If the listing has returned while the second
    // answer is still held, it cannot have waited for it. The gate is opened straight afterwards
    // so that the server's handler can finish.
    const bool returnedFirst = !secondPage.passed();
    secondPage.open();

    EXPECT_EQ(failure, QStringLiteral("Cancelled"));
    EXPECT_TRUE(returnedFirst) << "the listing waited for the outstanding page";
    EXPECT_EQ(m_fake.requests().size(), 2);
    EXPECT_EQ(scratchFiles(), QStringList());
}

TEST_F(S3SyncProviderTest, AStoppedDownloadWentIntoAPrivateFileAndLeavesNothing)
{
    m_fake.setScript([](const FakeS3Server::Request&, int) -> std::optional<Reply> {
        Reply reply = Reply::text(200, QByteArray(), "application/octet-stream");
        // One piece of 1 KiB every 20 ms, 100000 times, takes more than half an hour, so the
        // download is certain to be still running when it is stopped.
        reply.stream =
            LoopbackServer::Stream{QByteArray(1024, 'a'), std::chrono::milliseconds(20), 100000, false};
        return reply;
    });
    S3SyncProvider target = provider();
    std::stop_source stop;
    QString failure;
    const QString destination = path(QStringLiteral("in/audio.m4a"));
    std::thread download([&] {
        failure = failureOf([&] { target.download(QStringLiteral("a"), destination, stop.get_token()); });
    });
    // The scratch file is made before the request goes out.
    QStringList files;
    // Polls once a millisecond and keeps the listing that ended the wait. The bound, at least two
    // minutes, is there so that a download that never makes its file fails the check below instead
    // of hanging the test.
    for (int i = 0; i < 120000 && (files = scratchFiles()).isEmpty(); ++i) {
        QThread::msleep(1);
    }
    // These are EXPECT checks and not ASSERT, as the thread has to be stopped and joined even when
    // they fail.
    EXPECT_EQ(files.size(), 1);
    for (const QString& file : files) {
        // The mode is checked while the download is running: the recorded audio must be readable
        // by its owner alone from the start, not just once it is complete.
        EXPECT_EQ(fileModeOf(QDir(scratchFolder()).filePath(file)), mode_t(0600));
    }
    stop.request_stop();
    download.join();

    EXPECT_EQ(failure, QStringLiteral("Cancelled"));
    // The content goes to the scratch file first, so a stopped download has not created the
    // destination, and the scratch file is removed as well.
    EXPECT_FALSE(QFile::exists(destination));
    EXPECT_EQ(scratchFiles(), QStringList());
}

} // namespace

} // namespace jg
