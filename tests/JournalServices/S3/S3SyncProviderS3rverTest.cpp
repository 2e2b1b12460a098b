// The S3 target end to end against s3rver, an S3-compatible server written
// independently of ours, started for each test by scripts/with-s3rver.
// s3rver checks the access key but not the signature; the signatures are
// re-verified on the recording fake's requests instead.

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalServices/Http/ProviderSession.h"
#include "JournalServices/S3/S3SyncProvider.h"
#include "support/EntryStoreFixtures.h"
#include "support/QtPrinters.h"
#include "support/S3RoundTrip.h"
#include "support/SyncProviderChecks.h"

#include <atomic>
#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>
#include <thread>
#include <vector>

namespace jg {

namespace {

using EntryStoreFixtures::readFile;
using EntryStoreFixtures::writeFile;
using test::failureOf;
using test::keysOf;

// Fixture for tests that need the live server. The providers are built per call by provider(), so
// a test can hold several with different prefixes, keys or limits against the one bucket.
class S3SyncProviderS3rverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This variable is looked at first because its value is the reason shown in the skip
        // message; the endpoint check below has just a general text. GTEST_SKIP returns from
        // SetUp, so the body is not run and the scratch override is not set, while TearDown still
        // runs and merely clears it.
        if (qEnvironmentVariableIsSet("JG_S3RVER_UNAVAILABLE")) {
            GTEST_SKIP() << "s3rver unavailable: "
                         << qEnvironmentVariable("JG_S3RVER_UNAVAILABLE").toStdString();
        }
        if (!qEnvironmentVariableIsSet("JG_S3RVER_ENDPOINT")) {
            GTEST_SKIP() << "s3rver unavailable: not run under scripts/with-s3rver";
        }
        ASSERT_TRUE(m_folder.isValid());
        PrivateScratch::setFolderOverride(scratchFolder());
    }

    void TearDown() override { PrivateScratch::setFolderOverride(QString()); }

    QString path(const QString& name) const { return m_folder.filePath(name); }
    QString scratchFolder() const { return m_folder.filePath(QStringLiteral("scratch")); }
    QStringList scratchFiles() const { return QDir(scratchFolder()).entryList(QDir::Files | QDir::Hidden); }

    // The default prefix has blanks and slashes around it on purpose: the provider has to reduce
    // it to "journal/" in front of the keys. An empty prefix gives a provider that sees the whole
    // bucket. The last value selects path style, so the bucket stays in the path and needs no host
    // name of its own.
    static S3Config config(const QString& prefix = QStringLiteral(" /journal/ "))
    {
        return S3Config{QUrl(qEnvironmentVariable("JG_S3RVER_ENDPOINT")),
                        qEnvironmentVariable("JG_S3RVER_BUCKET"), QStringLiteral("auto"), prefix, true};
    }

    S3SyncProvider provider(const S3Config& bucket, std::optional<int> pageSize = std::nullopt,
                            S3SyncProvider::Limits limits = {},
                            const QString& accessKey = QStringLiteral("S3RVER")) const
    {
        // The one key pair s3rver knows.
        auto secrets = std::make_shared<InMemorySecretStore>(QHash<SecretKey, QString>{
            {SecretKey::s3AccessKey, accessKey}, {SecretKey::s3SecretKey, QStringLiteral("S3RVER")}});
        SessionConfiguration configuration = ProviderSession::configuration();
        configuration.waitsForConnectivity = false;
        return S3SyncProvider(bucket, secrets, std::make_shared<HTTPSession>(configuration), {}, pageSize,
                              limits);
    }

    QTemporaryDir m_folder;
};

TEST_F(S3SyncProviderS3rverTest, ObjectsGoUpComeBackAndGoAwayUnderThePrefix)
{
    // The callback lists through a second provider with no prefix, so the round trip can compare
    // the keys as they really lie in the bucket, prefix included, and not as the tested provider
    // reports them.
    S3SyncProvider target = provider(config());
    test::checkS3RoundTrip(target, m_folder.path(), scratchFolder(),
                           [this] { return keysOf(provider(config(QString())).listRemote(QString(), {})); });
    // What follows relies on the round trip having removed entries/A/audio.m4a, so a failure there
    // ends the test here.
    ASSERT_FALSE(HasFailure());

    // The removed object is gone; asking for it leaves the destination alone.
    const QString kept = path(QStringLiteral("kept.m4a"));
    writeFile(kept, "old");
    // Caught by hand because the kind, the status and the text are checked one by one, where
    // failureOf gives a single string.
    try {
        target.download(QStringLiteral("entries/A/audio.m4a"), kept, {});
        ADD_FAILURE() << "downloaded a removed object";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.kind(), JournalError::Kind::providerRejected);
        EXPECT_EQ(error.statusCode(), 404);
        EXPECT_TRUE(error.text().contains(QStringLiteral("NoSuchKey"))) << error.text().toStdString();
    }
    EXPECT_EQ(readFile(kept), "old");
    EXPECT_EQ(scratchFiles(), QStringList());
}

TEST_F(S3SyncProviderS3rverTest, ALongListingArrivesInThreePagesWithEveryKeyOnce)
{
    const QString source = path(QStringLiteral("entry.json"));
    writeFile(source, "{}");
    QStringList expected;
    // The numbers are padded to four digits, as in entries/0007/entry.json, so the order of
    // counting is also the byte order in which S3 lists keys. That lets the result be compared
    // with the expected list directly, without sorting.
    for (int i = 0; i < 2500; ++i) {
        expected.append(QStringLiteral("entries/%1/entry.json").arg(i, 4, 10, QLatin1Char('0')));
    }
    // A few uploads at once; the provider may be used from any number of threads.
    S3SyncProvider uploader = provider(config());
    std::atomic<int> next = 0;
    std::atomic<int> failures = 0;
    std::vector<std::jthread> workers;
    for (int worker = 0; worker < 4; ++worker) {
        workers.emplace_back([&] {
            // The atomic next++ gives each index to exactly one worker. A worker stops when it
            // draws an index of 2500 or more, so the counter ends a little past the list.
            for (int i = next++; i < expected.size(); i = next++) {
                if (failureOf([&] {
                        uploader.upload(expected[i], source, QStringLiteral("application/json"), {});
                    }) != QStringLiteral("no error")) {
                    ++failures;
                }
            }
        });
    }
    // Destroying a jthread joins it, so the uploads are finished before the failure count is read
    // and before the bucket is listed.
    workers.clear();
    ASSERT_EQ(failures, 0);
    // Beside the listed folder, not in it.
    uploader.upload(QStringLiteral("entries.json"), source, QString(), {});

    // 2500 keys at 1000 to a page come as 1000, 1000 and 500, so a limit of three pages is just
    // enough.
    S3SyncProvider::Limits threePages;
    threePages.listingPages = 3;
    EXPECT_EQ(keysOf(provider(config(), 1000, threePages).listRemote(QStringLiteral("entries/"), {})),
              expected);

    // Two pages are not enough: the listing above took all three.
    S3SyncProvider::Limits twoPages;
    twoPages.listingPages = 2;
    EXPECT_EQ(
        failureOf([&] { provider(config(), 1000, twoPages).listRemote(QStringLiteral("entries/"), {}); }),
        QStringLiteral("Unexpected response: The bucket listing is too long"));
}

TEST_F(S3SyncProviderS3rverTest, HealthCheckPassesOnlyForAWorkingBucketAndKey)
{
    provider(config()).healthCheck();

    // A copy that differs from the working configuration in the bucket name alone, so the 404 can
    // come from nothing else.
    S3Config missing = config();
    missing.bucket = QStringLiteral("no-such-bucket");
    const QString noBucket = failureOf([&] { provider(missing).healthCheck(); });
    EXPECT_TRUE(noBucket.startsWith(QStringLiteral("Provider rejected the request (404): ")))
        << noBucket.toStdString();
    EXPECT_TRUE(noBucket.contains(QStringLiteral("NoSuchBucket"))) << noBucket.toStdString();

    // Here just the access key is changed. s3rver looks it up and answers 403, which shows that
    // the health check reports a refused key as well as a missing bucket.
    const QString unknownKey =
        failureOf([&] { provider(config(), std::nullopt, {}, QStringLiteral("UNKNOWN")).healthCheck(); });
    EXPECT_TRUE(unknownKey.startsWith(QStringLiteral("Provider rejected the request (403): ")))
        << unknownKey.toStdString();
    EXPECT_TRUE(unknownKey.contains(QStringLiteral("InvalidAccessKeyId"))) << unknownKey.toStdString();
}

} // namespace

} // namespace jg
