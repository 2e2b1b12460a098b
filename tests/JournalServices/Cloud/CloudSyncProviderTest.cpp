/*
 * Runs the cloud client against a fake service and compares what was sent, what was stored and how
 * failures read. The fixture gives each test its own service, folder and usage record, and builds
 * clients whose token is read through a counting closure. Tests either let the service act on the
 * objects it holds or script its answers to produce broken, endless or refused ones. The last two
 * tests put the encrypting provider in front of the client, so that sealing and transport are
 * tried together.
 */
#include "JournalServices/Cloud/CloudSyncProvider.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Sync/CloudCrypto.h"
#include "JournalCore/Sync/EncryptingSyncProvider.h"
#include "JournalServices/Cloud/CloudProblem.h"
#include "JournalServices/Http/ProviderSession.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeCloudService.h"
#include "support/QtPrinters.h"
#include "support/SyncProviderChecks.h"

#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace jg {

namespace {

using EntryStoreFixtures::readFile;
using EntryStoreFixtures::writeFile;
using test::failureOf;
using test::FakeCloudService;
using test::keysOf;
using Reply = FakeCloudService::Reply;

// The first bytes of a file sealed under a key version, then the payload.
QByteArray sealedBytes(quint32 keyVersion, const QByteArray& payload)
{
    // The header is 22 bytes: 6 written here, 4 of big-endian key version and 12 zero bytes. The
    // payload follows unencrypted, so the result looks sealed to a check of the header but is no
    // real seal. The sizes 64 and 32 expected further down count on these 22 bytes.
    QByteArray bytes("GLE1\x01\x01", 6);
    char version[4];
    qToBigEndian(keyVersion, version);
    bytes.append(version, 4);
    bytes.append(QByteArray(12, '\0'));
    return bytes + payload;
}

// Shared ground for the tests below. The clients keep a pointer to the fixture in their token
// closure, so none may outlive the test that made it.
class CloudSyncProviderTest : public ::testing::Test {
protected:
    std::shared_ptr<CloudStorageUsage> usage = std::make_shared<CloudStorageUsage>();
    FakeCloudService service;
    QTemporaryDir folder;
    // Counts how often a client asks for its token, which shows whether a refusal came before the
    // token was read and that each page of a listing reads it anew.
    std::atomic<int> tokenReads{0};
    // Must stay declared after service, since members are initialised in order of declaration and
    // this one reads the service's account.
    QString token = service.account().token;

    // An empty base stands for the fake service's address. A small maxObjectBytes lets a test
    // reach the size limit with a few bytes.
    CloudSyncProvider provider(qint64 maxObjectBytes = CloudCrypto::maxObjectSize, const QUrl& base = {})
    {
        return CloudSyncProvider(
            base.isEmpty() ? service.baseURL() : base, ProviderSession::shared(), usage,
            [this]() -> std::optional<QString> {
                // Reads the member at the time of the call, so a test may change the token before
                // or after it builds the client.
                ++tokenReads;
                return token;
            },
            maxObjectBytes);
    }

    QString file(const QString& name, const QByteArray& bytes)
    {
        return writeFile(folder.filePath(name), bytes);
    }
    // Uses the account's current key version, so the service has no reason to refuse the file for
    // its version.
    QString sealedFile(const QString& name, const QByteArray& payload = "payload")
    {
        return file(name, sealedBytes(service.account().keyVersion, payload));
    }
    // Answers every request with the reply.
    void answerAlways(const Reply& reply)
    {
        service.setScript([reply](const auto&, int) { return std::optional<Reply>(reply); });
    }
};

TEST_F(CloudSyncProviderTest, AMissingTokenSendsNothing)
{
    // No token, an empty one and one of blanks only are the same to the client: signed out, with
    // nothing sent.
    for (const std::optional<QString>& missing :
         {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>(" \n\t")}) {
        CloudSyncProvider client(service.baseURL(), ProviderSession::shared(), usage,
                                 [missing] { return missing; });
        // Catches the error itself, so the whole value is compared and not only its text.
        try {
            client.listRemote(QStringLiteral("entries/"), {});
            FAIL() << "listed without a token";
        } catch (const JournalError& error) {
            EXPECT_EQ(error, JournalError::plan(PlanBlock::signedOut));
        }
        EXPECT_THROW(client.fetchKey(), JournalError);
    }
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(CloudSyncProviderTest, TheTokenTravelsTrimmedAndOnlyOverHTTPSOrLoopback)
{
    // The padding must be gone on arrival: a line break left in the token would end up inside the
    // Authorization header.
    token = QStringLiteral("  ") + service.account().token + QStringLiteral("\n");
    provider().fetchUsage();
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests().first().header("authorization"),
              QByteArray("Bearer ") + service.account().token.toUtf8());
    EXPECT_EQ(service.requests().first().header("accept"), QByteArray("application/json"));

    // The fake service is reached over plain http because it listens on loopback. Another host
    // over http is refused before the token can leave in clear text.
    const CloudSyncProvider plain =
        provider(CloudCrypto::maxObjectSize, QUrl("http://cloud.example/api/v1/cloud"));
    EXPECT_EQ(failureOf([&] { CloudSyncProvider(plain).fetchUsage(); }),
              "Sync problem: The Journal Glimm Cloud address must use https");
}

TEST_F(CloudSyncProviderTest, KeysAndQueriesAreEncodedAndRefusedKeysSendNothing)
{
    // An object path keeps its slashes and escapes what lies between them, with ü going out as its
    // two UTF-8 bytes. encode is meant for a single query value and escapes the slash too.
    EXPECT_EQ(CloudSyncProvider::objectPath("entries/2024/a b.json"), "objects/entries/2024/a%20b.json");
    EXPECT_EQ(CloudSyncProvider::objectPath("reflections/ü~-_.x"), "objects/reflections/%C3%BC~-_.x");
    EXPECT_EQ(CloudSyncProvider::encode("a/b?c&d=e+f"), "a%2Fb%3Fc%26d%3De%2Bf");
    EXPECT_EQ(CloudSyncProvider::encode(""), "");

    // With no, one or three slashes at the end of the base path, the joined address must come out
    // the same, with one slash before objects.
    for (const QString& base : {QStringLiteral("/api/v1/cloud"), QStringLiteral("/api/v1/cloud/"),
                                QStringLiteral("/api/v1/cloud///")}) {
        QUrl address = service.baseURL();
        address.setPath(base);
        EXPECT_EQ(provider(CloudCrypto::maxObjectSize, address)
                      .url("objects", {{"prefix", "entries/"}, {"cursor", "a b"}})
                      .toString(QUrl::FullyEncoded),
                  service.baseURL().toString() + "/objects?prefix=entries%2F&cursor=a%20b")
            << base.toStdString();
    }

    // The source is a properly headed file, so the key is the only thing an upload can be refused
    // for.
    const QString source = sealedFile("x");
    const QString destination = folder.filePath("d");
    // Refused are the empty key, a key under an unknown folder, a leading, doubled or trailing
    // slash, dot segments and a backslash. Dot segments matter because a URL may be normalised on
    // its way and then name another object.
    for (const QString& key :
         {QString(), QStringLiteral("other/a"), QStringLiteral("/entries/a"), QStringLiteral("entries//a"),
          QStringLiteral("entries/a/"), QStringLiteral("entries/./a"), QStringLiteral("entries/../a"),
          QStringLiteral("entries\\a")}) {
        CloudSyncProvider client = provider();
        const QString expected = "Sync problem: Invalid cloud object key: " + key;
        EXPECT_EQ(failureOf([&] { client.download(key, destination, {}); }), expected);
        EXPECT_EQ(failureOf([&] { client.upload(key, source, "application/json", {}); }), expected);
        EXPECT_EQ(failureOf([&] { client.remove(key, {}); }), expected);
    }
    // A prefix is checked for dot segments as well, but more loosely than a key: the empty prefix
    // and notes/ below are accepted, though neither could be an object's key.
    EXPECT_EQ(failureOf([&] { provider().listRemote("x/../y", {}); }),
              "Sync problem: Invalid cloud object key: x/../y");
    EXPECT_TRUE(service.requests().isEmpty());
    // The key is checked before the token is asked for, so a bad key fails the same way for a user
    // who is signed out.
    EXPECT_EQ(tokenReads, 0);

    provider().listRemote("", {});
    provider().listRemote("notes/", {});
    // The whole list of targets is compared, so it also shows that the refused calls above left no
    // request behind.
    EXPECT_EQ(service.targets(), QStringList({"objects?prefix=", "objects?prefix=notes%2F"}));
}

TEST_F(CloudSyncProviderTest, ListingFollowsCursorsAndKeepsOnlyObjectsUnderThePrefix)
{
    int pages = 0;
    // The first page holds one object to keep and two to drop: a folder marker ending in a slash
    // and a key outside the prefix, which the client filters out itself even though it sent the
    // prefix. The cursor with a blank must come back escaped, and the empty cursor on the second
    // page ends the listing.
    service.setScript([&pages](const FakeCloudService::Request& request, int) -> std::optional<Reply> {
        ++pages;
        if (!request.path.contains("cursor=")) {
            return Reply::json(200, R"({"objects": [
                {"key": "entries/a.json", "size": 5, "etag": "W/\"t1\"", "modifiedAt": 1700000000000},
                {"key": "entries/folder/", "size": 0},
                {"key": "reflections/b.json", "size": 1}], "cursor": "next page"})");
        }
        EXPECT_TRUE(request.path.endsWith("objects?prefix=entries%2F&cursor=next%20page"));
        return Reply::json(200, R"({"objects": [{"key": "entries/c.json", "size": 7}], "cursor": ""})");
    });
    const QList<RemoteObject> objects = provider().listRemote("entries/", {});
    // The weak tag W/"t1" is reduced to t1, and the time in milliseconds becomes a UTC time. The
    // second object names neither, so both stay empty.
    EXPECT_EQ(objects, (QList<RemoteObject>{
                           {"entries/a.json", 5, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC), "t1"},
                           {"entries/c.json", 7, std::nullopt, std::nullopt}}));
    EXPECT_EQ(pages, 2);
    // One read for each page, so a token renewed during a long listing is picked up.
    EXPECT_EQ(tokenReads, 2);
}

TEST_F(CloudSyncProviderTest, ItemTimesAreMillisecondsSecondsOrISOTexts)
{
    const QDateTime second = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // The size of the number decides its unit: 1700000000000 is taken as milliseconds and
    // 1700000000 as seconds, and both give the same moment.
    const struct {
        QByteArray json;
        std::optional<QDateTime> time;
    } cases[] = {
        {"1700000000000", second},
        {"1700000000", second},
        {"\"2023-11-14T22:13:20Z\"", second},
        {"\"2023-11-14T22:13:20.250Z\"", second.addMSecs(250)},
        {"\"yesterday\"", std::nullopt},
        {"null", std::nullopt},
        {"true", std::nullopt},
    };
    for (const auto& item : cases) {
        answerAlways(Reply::json(200, R"({"objects": [{"key": "entries/a", "size": 1, "modifiedAt": )" +
                                          item.json + "}]}"));
        const QList<RemoteObject> objects = provider().listRemote("entries/", {});
        // An unreadable time costs only the time; the object itself stays in the listing. A size
        // that can't be read is treated more harshly, as the next test shows.
        ASSERT_EQ(objects.size(), 1);
        EXPECT_EQ(objects.first().modifiedAt, item.time) << item.json.toStdString();
    }
}

TEST_F(CloudSyncProviderTest, ABrokenListingFailsWithItsOwnText)
{
    // One bad item fails the whole listing and is not skipped, since a listing that is silently
    // short would make stored objects look absent. In the last row the same page is served again
    // and again: the second answer repeats the cursor just followed, and without that check the
    // loop would never end.
    const struct {
        QByteArray body;
        QString failure;
    } cases[] = {
        {"<html>", "Cloud listing could not be read"},
        {R"({"cursor": "x"})", "Cloud listing could not be read"},
        {R"({"objects": [{"key": "entries/a"}]})", "Cloud listing could not be read"},
        {R"({"objects": [{"key": "entries/a", "size": 1.5}]})", "Cloud listing could not be read"},
        {R"({"objects": [], "cursor": "same"})", "Cloud listing repeated a cursor"},
    };
    for (const auto& item : cases) {
        answerAlways(Reply::json(200, item.body));
        EXPECT_EQ(failureOf([&] { provider().listRemote("entries/", {}); }),
                  JournalError::invalidResponse(item.failure).errorDescription())
            << item.body.toStdString();
    }
}

TEST_F(CloudSyncProviderTest, APeerThatDoesNotSpeakHTTPIsNoAnswer)
{
    // A listener on 127.0.0.1 that answers every connection with a line of
    // another protocol.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The port stays zero, so the system picks a free one; getsockname below reads back which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::thread peer([listener] {
        // Takes two connections, one for each request made below. With fewer the thread would wait
        // in accept and the join would hang.
        for (int connection = 0; connection < 2; ++connection) {
            const int client = ::accept(listener, nullptr, nullptr);
            if (client < 0) {
                return;
            }
            char request[4096];
            // The request is read before the reply goes out, because closing a TCP socket with
            // unread input can reset the connection and lose the reply.
            [[maybe_unused]] const ssize_t received = ::recv(client, request, sizeof(request), 0);
            const char reply[] = "SSH-2.0-Other\r\nnot http at all\r\n\r\n";
            // The size less one leaves out the closing null byte. MSG_NOSIGNAL keeps a client that
            // has already hung up from ending the test process with SIGPIPE.
            [[maybe_unused]] const ssize_t sent = ::send(client, reply, sizeof(reply) - 1, MSG_NOSIGNAL);
            ::close(client);
        }
    });
    const QUrl base(QStringLiteral("http://127.0.0.1:%1/api/v1/cloud").arg(ntohs(address.sin_port)));
    const QString destination = file("destination", "as it was");
    const QString expected = JournalError::invalidResponse("Not an HTTP response").errorDescription();
    // Only EXPECT is used while the thread runs: a failed ASSERT would return from the test with
    // the thread still joinable, and its destructor would end the process.
    EXPECT_EQ(failureOf([&] { provider(CloudCrypto::maxObjectSize, base).fetchUsage(); }), expected);
    EXPECT_EQ(
        failureOf([&] { provider(CloudCrypto::maxObjectSize, base).download("entries/a", destination, {}); }),
        expected);
    // Joined before the listener is closed, as the thread still accepts on that descriptor.
    peer.join();
    ::close(listener);
    EXPECT_EQ(readFile(destination), "as it was");
}

TEST_F(CloudSyncProviderTest, AStopBetweenPagesEndsTheListing)
{
    std::stop_source stop;
    // The stop is asked for while the first page is being answered, and the cursor promises a
    // further page. A single request at the end shows that the listing did not go on to fetch it.
    service.setScript([&stop](const auto&, int) -> std::optional<Reply> {
        stop.request_stop();
        return Reply::json(200, R"({"objects": [], "cursor": "more"})");
    });
    EXPECT_EQ(failureOf([&] { provider().listRemote("entries/", stop.get_token()); }),
              JournalError::cancelled().errorDescription());
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(CloudSyncProviderTest, UploadsAreCheckedBeforeAnyRequest)
{
    // The limit counts the sealed file, header included: 22 bytes of header and 42 of payload make
    // exactly 64, which is accepted. One byte more, in the first row below, is refused.
    const qint64 cap = 64;
    const QByteArray exact = sealedBytes(service.account().keyVersion, QByteArray(cap - 22, 'x'));
    const RemoteObject stored =
        *provider(cap).uploadReportingObject("entries/a", file("exact", exact), "application/json", {});
    EXPECT_EQ(stored.byteSize, cap);
    EXPECT_EQ(service.object("entries/a"), exact);
    const auto put = service.requests().last();
    // What travels is sealed, so the body is declared as plain bytes and the real type goes in a
    // header of its own.
    EXPECT_EQ(put.header("content-type"), QByteArray("application/octet-stream"));
    EXPECT_EQ(put.header("x-gl-content-type"), QByteArray("application/json"));

    const QString tooLarge = *CloudProblems::message(CloudProblem::tooLarge);
    const QString notEncrypted = *CloudProblems::message(CloudProblem::notEncrypted);
    // The file named short ends before the four letters of the mark are complete, so the check
    // must cope with files smaller than the header.
    const struct {
        QString path;
        QString failure;
    } cases[] = {
        {file("over", exact + "x"), tooLarge},
        {file("plain", "{\"plain\": true}"), notEncrypted},
        {file("short", "GLE"), notEncrypted},
        {file("empty", ""), notEncrypted},
        {folder.filePath("missing"), "Storage problem: File not found: missing"},
    };
    for (const auto& item : cases) {
        // The row for the missing file holds its full text already; the others hold only the
        // message and need the prefix.
        EXPECT_EQ(failureOf([&] { provider(cap).upload("entries/b", item.path, "application/json", {}); }),
                  item.failure.startsWith("Storage") ? item.failure : "Sync problem: " + item.failure);
    }
    // Still the one accepted upload from above: none of the refused files reached the service.
    EXPECT_EQ(service.requests().size(), 1);

    // The real limit, on a sparse file that takes no space.
    QFile sparse(folder.filePath("sparse"));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    // The 22 bytes of header let the file pass as sealed, so that its size alone decides the
    // outcome.
    sparse.write(sealedBytes(1, ""));
    ASSERT_TRUE(sparse.resize(CloudCrypto::maxObjectSize));
    sparse.close();
    EXPECT_EQ(CloudSyncProvider::checkUploadable(sparse.fileName()), CloudCrypto::maxObjectSize);
    // One byte past the limit, where the check turns from returning the size to throwing.
    ASSERT_TRUE(QFile::resize(sparse.fileName(), CloudCrypto::maxObjectSize + 1));
    EXPECT_EQ(failureOf([&] { CloudSyncProvider::checkUploadable(sparse.fileName()); }),
              "Sync problem: " + tooLarge);
}

TEST_F(CloudSyncProviderTest, UploadReportsTheAnswersSizeElseTheFilesAndTheCleanedTag)
{
    // 22 bytes of header and 10 of payload make 32, the size reported when the answer gives none.
    const QString source = sealedFile("s", "0123456789");
    const struct {
        Reply reply;
        qint64 size;
        std::optional<QString> etag;
    } cases[] = {
        {Reply::json(200, R"({"key": "ignored", "size": 999, "etag": "\"body\""})"), 999, "body"},
        {[] {
             Reply reply = Reply::text(200, "");
             reply.headers.append(qMakePair(QByteArray("ETag"), QByteArray(" W/\"header\" ")));
             return reply;
         }(),
         32, "header"},
        {[] {
             Reply reply = Reply::text(200, "stored");
             reply.headers.append(qMakePair(QByteArray("ETag"), QByteArray("\"\"")));
             return reply;
         }(),
         32, std::nullopt},
    };
    // The body's 999 wins over the file's 32, while the key it names is ignored in favour of the
    // one asked for. Tags lose blanks, the W/ mark and their quotes; a tag with nothing between
    // the quotes counts as none. A body that is empty or not JSON is no failure, since status 200
    // already says the object was stored.
    for (const auto& item : cases) {
        answerAlways(item.reply);
        EXPECT_EQ(provider().uploadReportingObject("entries/s", source, "text/markdown", {}),
                  (RemoteObject{"entries/s", item.size, std::nullopt, item.etag}));
    }
}

TEST_F(CloudSyncProviderTest, TheServiceRefusesAnotherKeyVersionAndAFullStorage)
{
    // The account's key version is 3, so a file sealed for version 2 has a proper header and
    // passes the client's own check. The refusal comes from the service.
    CloudSyncProvider client = provider();
    // Long enough for the service to read it as a whole sealed file's header.
    const QByteArray sealedForVersionTwo = sealedBytes(2, QByteArray(CloudCrypto::tagSize, 'x'));
    EXPECT_EQ(failureOf([&] { client.upload("entries/a", file("old", sealedForVersionTwo), "a/b", {}); }),
              "Sync problem: " + *CloudProblems::message(CloudProblem::keyChanged));

    service.putObject("entries/held", QByteArray(12345, 'h'));
    FakeCloudService::Account account = service.account();
    // Leaves room for 30 bytes, while the file sent below has 22 of header and 40 of payload, 62
    // in all.
    account.quotaBytes = 12345 + 30;
    service.setAccount(account);
    EXPECT_EQ(
        failureOf([&] { client.upload("entries/a", sealedFile("big", QByteArray(40, 'x')), "a/b", {}); }),
        "Sync problem: " + *CloudProblems::message(CloudProblem::storageFull));
    // The refusal still says what the account stores.
    ASSERT_TRUE(usage->bytesUsed());
    EXPECT_EQ(usage->bytesUsed()->first, 12345);
}

TEST_F(CloudSyncProviderTest, DeleteCountsAMissingObjectAsRemoved)
{
    service.putObject("entries/a", "x");
    provider().remove("entries/a", {});
    EXPECT_FALSE(service.object("entries/a"));
    // The object is already gone, and removing it again must not throw. This lets a removal be
    // repeated after an answer was lost.
    provider().remove("entries/a", {});

    // A 404 with no body counts as removed too. With the code invalid_key the same status is a
    // failure, so the code in the body is looked at before the status is taken as not found.
    answerAlways(Reply::text(404, ""));
    provider().remove("entries/a", {});
    answerAlways(FakeCloudService::errorReply(404, "invalid_key", "refused"));
    EXPECT_EQ(failureOf([&] { provider().remove("entries/a", {}); }),
              "Sync problem: Invalid cloud object key: refused");
}

TEST_F(CloudSyncProviderTest, DownloadReplacesTheDestinationOnlyWithAWholeObject)
{
    const QString destination = file("destination", "as it was");
    service.putObject("entries/a", "stored bytes");
    provider().download("entries/a", destination, {});
    EXPECT_EQ(readFile(destination), "stored bytes");

    // Put back so that the check at the end of the test can tell whether a failed download touched
    // the file.
    writeFile(destination, "as it was");
    EXPECT_EQ(failureOf([&] { provider().download("entries/missing", destination, {}); }),
              "Sync problem: Not found in Journal Glimm Cloud: entries/missing");

    Reply endless = Reply::text(200, "", "application/octet-stream");
    // Sends 64 pieces of 1024 bytes, 65536 in all, against a limit of 4096, so the client has to
    // give up partway through.
    endless.stream =
        test::LoopbackServer::Stream{QByteArray(1024, 'x'), std::chrono::milliseconds(0), 64, false};
    answerAlways(endless);
    EXPECT_EQ(
        failureOf([&] { provider(4096).download("entries/a", destination, {}); }),
        JournalError::invalidResponse("Journal Glimm Cloud sent more than any stored object holds: entries/a")
            .errorDescription());

    Reply dropped = endless;
    // Two pieces and then a broken connection. This client has the full limit, so the cut is the
    // only cause of failure, and the 2048 bytes that did arrive must not be taken for the object.
    dropped.stream->count = 2;
    dropped.stream->dropsConnection = true;
    answerAlways(dropped);
    const QString dropFailure = failureOf([&] { provider().download("entries/a", destination, {}); });
    EXPECT_TRUE(dropFailure.startsWith("Network problem")) << dropFailure.toStdString();

    answerAlways(FakeCloudService::errorReply(500, "storage_error", "disk"));
    EXPECT_EQ(failureOf([&] { provider().download("entries/a", destination, {}); }),
              JournalError::providerRejected(500, "storage_error: disk").errorDescription());

    // One look at the end covers the missing object, the oversized one, the dropped connection and
    // the server error: none of them replaced the file.
    EXPECT_EQ(readFile(destination), "as it was");
    // Hidden files are listed as well, so a partial download left beside the destination would
    // show up here.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"destination"}));
}

TEST_F(CloudSyncProviderTest, DownloadIntoMemoryStopsOneBytePastTheLimit)
{
    service.putObject("entries/a", "0123456789");
    // An object of exactly the limit is returned whole. One byte over gives no value instead of an
    // error, so a caller can tell too large from failed.
    EXPECT_EQ(provider().downloadBytes("entries/a", 10, {}), QByteArray("0123456789"));
    EXPECT_EQ(provider().downloadBytes("entries/a", 9, {}), std::nullopt);
    EXPECT_EQ(failureOf([&] { provider().downloadBytes("entries/missing", 10, {}); }),
              "Sync problem: Not found in Journal Glimm Cloud: entries/missing");

    Reply endless = Reply::text(200, "", "application/octet-stream");
    // Offers a gigabyte in pieces of 1024 bytes. The call can only end quickly if reading stops
    // once the caller's limit is passed.
    endless.stream =
        test::LoopbackServer::Stream{QByteArray(1024, 'x'), std::chrono::milliseconds(0), 1 << 20, false};
    answerAlways(endless);
    EXPECT_EQ(provider().downloadBytes("entries/a", 4096, {}), std::nullopt);
    // Here the client's own limit of 4096 is below the caller's 1048576 and is reached first. More
    // bytes than any stored object may have means a wrong answer, so this throws where the
    // caller's limit gives no value.
    EXPECT_EQ(
        failureOf([&] { provider(4096).downloadBytes("entries/a", 1 << 20, {}); }),
        JournalError::invalidResponse("Journal Glimm Cloud sent more than any stored object holds: entries/a")
            .errorDescription());
}

TEST_F(CloudSyncProviderTest, ErrorAnswersMapToTheSharedErrors)
{
    // Only the body of the reply is used, so the status given to errorReply plays no part; each
    // row states its own.
    const auto body = [](const QByteArray& code, const QByteArray& message) {
        return FakeCloudService::errorReply(0, code, message).body;
    };
    const QString sync = QStringLiteral("Sync problem: ");
    // Holds 300 letters, despite its name. Code and message joined by a colon and a blank make 602
    // characters, of which the last row expects the first 500.
    const QString long600 = QString(300, u'c');
    // Status 401 wins over whatever code the body holds. Otherwise a known code decides, even
    // under a plain 400, and is compared without regard to case or blanks around it; 507 and 413
    // are understood with no body at all. What is left becomes providerRejected with the trimmed
    // text, or a fixed phrase when there is none.
    const struct {
        int status;
        QByteArray body;
        JournalError error;
    } cases[] = {
        {401, body("key_changed", "x"), JournalError::plan(PlanBlock::sessionExpired)},
        {409, body(" KEY_CHANGED\n", ""), *CloudProblems::error(CloudProblem::keyChanged)},
        {400, body("key_changed", ""), *CloudProblems::error(CloudProblem::keyChanged)},
        {507, "", *CloudProblems::error(CloudProblem::storageFull)},
        {400, body("storage_full", ""), *CloudProblems::error(CloudProblem::storageFull)},
        {413, "", *CloudProblems::error(CloudProblem::tooLarge)},
        {400, body("not_encrypted", "m"), *CloudProblems::error(CloudProblem::notEncrypted)},
        {400, body("invalid_key", ""), JournalError::sync("Invalid cloud object key")},
        {400, body("invalid_key", " bad "), JournalError::sync("Invalid cloud object key: bad")},
        {404, body("not_found", "gone"), JournalError::sync("Not found in Journal Glimm Cloud")},
        {500, body("storage_error", " msg "), JournalError::providerRejected(500, "storage_error: msg")},
        {429, body("rate_limited", ""), JournalError::providerRejected(429, "rate_limited")},
        {418, "I'm a teapot\n", JournalError::providerRejected(418, "I'm a teapot")},
        {502, "", JournalError::providerRejected(502, "No response body")},
        {500, body(long600.toUtf8(), long600.toUtf8()),
         JournalError::providerRejected(500, (long600 + ": " + long600).left(500))},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(CloudSyncProvider::error(item.status, item.body), item.error)
            << item.status << " " << item.body.toStdString();
    }
}

TEST_F(CloudSyncProviderTest, UsageIsReadAndStored)
{
    service.putObject("entries/a", QByteArray(100, 'a'));
    // fetchUsage both returns the figures and writes them to the shared record, so the two must
    // agree.
    const CloudUsage read = provider().fetchUsage();
    EXPECT_EQ(read, (CloudUsage{100, service.account().quotaBytes, 1}));
    EXPECT_EQ(usage->bytesUsed()->first, 100);
    EXPECT_EQ(usage->bytesIncluded(), service.account().quotaBytes);

    // An array in place of an object, a missing bytesIncluded and a number written as text are
    // each refused; no figure is guessed or converted.
    for (const QByteArray& broken : {QByteArray("[]"), QByteArray(R"({"bytesUsed": 1, "objects": 1})"),
                                     QByteArray(R"({"bytesUsed": "1", "bytesIncluded": 2, "objects": 1})")}) {
        answerAlways(Reply::json(200, broken));
        EXPECT_EQ(failureOf([&] { provider().fetchUsage(); }),
                  JournalError::invalidResponse("Cloud usage could not be read").errorDescription());
    }
}

TEST_F(CloudSyncProviderTest, TheJournalKeyMustBeThirtyTwoBase64Bytes)
{
    const CloudJournalKey key = provider().fetchKey();
    EXPECT_EQ(key, (CloudJournalKey{"jk_1", 3, QByteArray(32, '\x2a'), 1}));
    // The form printed and logged keeps the key bytes out.
    EXPECT_EQ(key.description(), "CloudJournalKey(jk_1, version 3, level 1, <redacted>)");

    const QByteArray key32 = QByteArray(32, '\x07').toBase64();
    const auto answer = [](const QByteArray& fields) {
        return Reply::json(200, "{" + fields + "}");
    };
    // 4294967295 is the largest version a quint32 holds and must not be lost to a signed
    // conversion. The answer names no level, and 1 is taken for it.
    answerAlways(answer(R"("keyId": "k", "keyVersion": 4294967295, "key": ")" + key32 + "\""));
    EXPECT_EQ(provider().fetchKey(), (CloudJournalKey{"k", 4294967295u, QByteArray(32, '\x07'), 1}));

    // The rows hold a key one byte short, a line break inside the base64 text, a level of 256, a
    // negative version and no keyId. The line break needs strict decoding: QByteArray::fromBase64
    // skips foreign characters by default and would return 32 good bytes.
    const QByteArray broken[] = {
        R"("keyId": "k", "keyVersion": 1, "key": ")" + QByteArray(31, '\x07').toBase64() + "\"",
        R"("keyId": "k", "keyVersion": 1, "key": ")" + key32.left(20) + "\\n" + key32.mid(20) + "\"",
        R"("keyId": "k", "keyVersion": 1, "key": ")" + key32 + R"(", "level": 256)",
        R"("keyId": "k", "keyVersion": -1, "key": ")" + key32 + "\"",
        R"("keyVersion": 1, "key": ")" + key32 + "\"",
    };
    for (const QByteArray& fields : broken) {
        answerAlways(answer(fields));
        EXPECT_EQ(failureOf([&] { provider().fetchKey(); }),
                  JournalError::invalidResponse("The journal key could not be read").errorDescription())
            << fields.toStdString();
    }
}

TEST_F(CloudSyncProviderTest, ALibraryOfThreePagesRoundTripsThroughEncryption)
{
    const FakeCloudService::Account account = service.account();
    for (int index = 0; index < 2500; ++index) {
        // Padding to four digits makes the order of the keys that of the numbers, so position 1234
        // of the listing is entry 1234.
        const QString key = QStringLiteral("entries/2024/%1/entry.json").arg(index, 4, 10, QChar(u'0'));
        // Each object is sealed for its own key, so the same sealed bytes could not be stored
        // under another. They are put straight into the service and add nothing to the count of
        // requests.
        service.putObject(key,
                          CloudCrypto::seal(QByteArray::number(index), account.key, account.keyVersion, key));
    }
    auto cloud = std::make_shared<CloudSyncProvider>(provider());
    EncryptingSyncProvider encrypting(cloud, CloudCrypto::levelStandard, [&account] {
        return EncryptingSyncProvider::JournalKey{account.key, account.keyVersion};
    });

    const QList<RemoteObject> listed = encrypting.listRemote("entries/", {});
    ASSERT_EQ(listed.size(), 2500);
    EXPECT_EQ(listed.at(1234).key, "entries/2024/1234/entry.json");
    // The size of the plain text 1234, not of the sealed file: the encrypting provider takes the
    // overhead of the seal off what the service lists.
    EXPECT_EQ(listed.at(1234).byteSize, 4);
    EXPECT_EQ(service.requests().size(), 3);
    EXPECT_EQ(tokenReads, 3);

    const QString source = file("new.json", "{\"new\": true}");
    encrypting.upload("entries/2024/new/entry.json", source, "application/json", {});
    // Looks at the service's own copy, since a round trip alone would also succeed if nothing were
    // encrypted.
    EXPECT_TRUE(CloudCrypto::isEncrypted(*service.object("entries/2024/new/entry.json")));
    const QString back = folder.filePath("back.json");
    encrypting.download("entries/2024/new/entry.json", back, {});
    EXPECT_EQ(readFile(back), "{\"new\": true}");
    // This object was sealed by the loop above and not by the provider, so it shows that the two
    // agree on the format.
    encrypting.download("entries/2024/0007/entry.json", back, {});
    EXPECT_EQ(readFile(back), "7");
}

// The cloud takes sealed files of the account's key version only; what is
// kept of a damaged object is sealed again, so that a copy of bytes cut
// short, without the seal or of an older key version is taken as well.
// What opens is kept as it reads, sealed for the copy's key.
TEST_F(CloudSyncProviderTest, ADamagedObjectIsKeptAsideSealedWhateverItHolds)
{
    const FakeCloudService::Account account = service.account();
    const QString key = QStringLiteral("entries/2024/2024-05-01_080000_abc/entry.json");
    const QString asideKey = QStringLiteral("entries/2024/2024-05-01_080000_abc/damaged/entry-1.json");
    auto cloud = std::make_shared<CloudSyncProvider>(provider());
    EncryptingSyncProvider encrypting(cloud, CloudCrypto::levelStandard, [&account] {
        return EncryptingSyncProvider::JournalKey{account.key, account.keyVersion};
    });
    // A real seal over the two bytes {}, made for key. Cut to 30 bytes it serves as a damaged
    // object in the loop, and uncut as the one that opens.
    const QByteArray whole = CloudCrypto::seal("{}", account.key, account.keyVersion, key);
    for (const QByteArray& stored : {QByteArray(), QByteArray("{\"id\": "), whole.left(30),
                                     sealedBytes(account.keyVersion - 1, "cut")}) {
        service.putObject(key, stored);
        // The aside key is the same in each round, so a copy that was not written would show up as
        // the bytes of the round before.
        encrypting.keepAside(key, asideKey, {});
        const std::optional<QByteArray> kept = service.object(asideKey);
        ASSERT_TRUE(kept);
        // The damaged bytes are the payload of a new seal made for the aside key, so opening it
        // returns them unchanged, even when there are none.
        EXPECT_EQ(CloudCrypto::open(*kept, account.key, asideKey), stored);
        // The original stays where it is; keeping aside copies and does not move.
        EXPECT_EQ(service.object(key), stored);
    }
    // What opens is kept as it reads, so the copy reads the same under its
    // own key: a seal names the key it was made for.
    service.putObject(key, whole);
    encrypting.keepAside(key, asideKey, {});
    const std::optional<QByteArray> kept = service.object(asideKey);
    ASSERT_TRUE(kept);
    // Opening once gives {} and not the bytes of the first seal, so the copy was opened and sealed
    // anew, not wrapped a second time.
    EXPECT_EQ(CloudCrypto::open(*kept, account.key, asideKey), QByteArray("{}"));
    EXPECT_EQ(encrypting.downloadBytes(asideKey, 1024, {}), QByteArray("{}"));
}

} // namespace

} // namespace jg
