// The S3 target end to end against s3rver, an S3-compatible server written
// independently of ours, started for each test by scripts/with-s3rver.
// s3rver checks the access key but not the signature; the signatures are
// re-verified on the recording fake's requests instead.

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalServices/Http/HTTPSupport.h"
#include "JournalServices/S3/S3SyncProvider.h"
#include "JournalServices/Speech/AudioFileInfo.h"
#include "support/SyncProviderChecks.h"

#include <atomic>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <thread>
#include <vector>

static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace jg {

namespace {

using test::failureOf;
using test::keysOf;

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(content), content.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class S3SyncProviderS3rverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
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
    S3SyncProvider target = provider(config());
    QByteArray audio(5 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(50);
    random.fillRange(reinterpret_cast<quint32*>(audio.data()), audio.size() / 4);
    const struct {
        QString key;
        QByteArray content;
        QString contentType;
    } files[] = {{QStringLiteral("entries/A/entry.json"), QByteArray(R"({"id":"A"})"),
                  QStringLiteral("application/json")},
                 {QStringLiteral("entries/A/audio.m4a"), audio, QStringLiteral("audio/mp4")},
                 {QStringLiteral("attachments/photo 1.jpg"), QByteArray("\xff\xd8\xff jpeg", 8),
                  QStringLiteral("image/jpeg")},
                 // The server must decode every byte we encode back into the same key.
                 {QStringLiteral("attachments/é (1)!'*+~=&.jpg"), QByteArray("\xff\xd8\xff other"),
                  QStringLiteral("image/jpeg")}};

    QHash<QString, RemoteObject> reports;
    QHash<QString, QString> sources;
    for (const auto& [key, content, contentType] : files) {
        SCOPED_TRACE(key.toStdString());
        const QString source = path(QStringLiteral("upload/") + QString::number(sources.size()));
        writeFile(source, content);
        sources.insert(key, source);
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const std::optional<RemoteObject> report = target.uploadReportingObject(key, source, contentType, {});
        ASSERT_TRUE(report);
        EXPECT_EQ(report->key, key);
        EXPECT_EQ(report->byteSize, content.size());
        EXPECT_TRUE(report->modifiedAt && *report->modifiedAt >= before &&
                    *report->modifiedAt <= QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(report->etag);
        EXPECT_FALSE(report->etag->isEmpty() || report->etag->contains(u'"'));
        reports.insert(key, *report);
    }
    // Seen from the bucket's root, everything lies under the trimmed prefix.
    EXPECT_EQ(keysOf(provider(config(QString())).listRemote(QString(), {})),
              (QStringList{"journal/attachments/photo 1.jpg",
                           QStringLiteral("journal/attachments/é (1)!'*+~=&.jpg"),
                           "journal/entries/A/audio.m4a", "journal/entries/A/entry.json"}));

    const QList<RemoteObject> listed = target.listRemote(QStringLiteral("entries/"), {});
    ASSERT_EQ(keysOf(listed), (QStringList{"entries/A/audio.m4a", "entries/A/entry.json"}));
    for (const RemoteObject& object : listed) {
        EXPECT_EQ(object.byteSize, reports.value(object.key).byteSize);
        EXPECT_EQ(object.etag, reports.value(object.key).etag);
    }

    for (const auto& file : files) {
        const QString destination = path(QStringLiteral("down/") + file.key);
        target.download(file.key, destination, {});
        EXPECT_EQ(AudioFileInfo::sha256(destination), AudioFileInfo::sha256(sources.value(file.key)))
            << file.key.toStdString();
    }
    EXPECT_EQ(scratchFiles(), QStringList());

    // The second removal finds nothing and still succeeds.
    target.remove(QStringLiteral("entries/A/audio.m4a"), {});
    target.remove(QStringLiteral("entries/A/audio.m4a"), {});
    EXPECT_EQ(keysOf(target.listRemote(QString(), {})),
              (QStringList{"attachments/photo 1.jpg", QStringLiteral("attachments/é (1)!'*+~=&.jpg"),
                           "entries/A/entry.json"}));

    const QString kept = path(QStringLiteral("kept.m4a"));
    writeFile(kept, "old");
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
            for (int i = next++; i < expected.size(); i = next++) {
                if (failureOf([&] {
                        uploader.upload(expected[i], source, QStringLiteral("application/json"), {});
                    }) != QStringLiteral("no error")) {
                    ++failures;
                }
            }
        });
    }
    workers.clear();
    ASSERT_EQ(failures, 0);
    // Beside the listed folder, not in it.
    uploader.upload(QStringLiteral("entries.json"), source, QString(), {});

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

    S3Config missing = config();
    missing.bucket = QStringLiteral("no-such-bucket");
    const QString noBucket = failureOf([&] { provider(missing).healthCheck(); });
    EXPECT_TRUE(noBucket.startsWith(QStringLiteral("Provider rejected the request (404): ")))
        << noBucket.toStdString();
    EXPECT_TRUE(noBucket.contains(QStringLiteral("NoSuchBucket"))) << noBucket.toStdString();

    const QString unknownKey =
        failureOf([&] { provider(config(), std::nullopt, {}, QStringLiteral("UNKNOWN")).healthCheck(); });
    EXPECT_TRUE(unknownKey.startsWith(QStringLiteral("Provider rejected the request (403): ")))
        << unknownKey.toStdString();
    EXPECT_TRUE(unknownKey.contains(QStringLiteral("InvalidAccessKeyId"))) << unknownKey.toStdString();
}

} // namespace

} // namespace jg
