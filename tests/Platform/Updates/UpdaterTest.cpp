/*
 * Checks the way of an update from feed to installed file, with a loopback server in place of the
 * real one. Tests set the feed and the package bytes, and the server hands them out when a check
 * asks. Some run the check directly and see a refusal as a thrown UpdateError; others go through
 * an Updater, which must be started first and reports by signals from the event loop. Downloads
 * land in a scratch folder of the test's own, so leftovers can be counted. The installer is tested
 * apart from all this, on plain files.
 */
#include "Platform/Updates/Updater.h"

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalServices/Http/HTTPSession.h"
#include "Platform/Updates/AppImageInstaller.h"
#include "Platform/Updates/UpdateError.h"
#include "Platform/Updates/UpdateFeed.h"
#include "support/LogRecorder.h"
#include "support/LoopbackServer.h"
#include "support/SigningKey.h"

#include <gtest/gtest.h>
#include <memory>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace jg {

namespace {

using test::LoopbackServer;
using test::SigningKey;

// QString::arg fills the lowest marker still present: the first call uses up %1 and %2, then the
// length takes %3 and the signature %4. A version or address with a percent sign and a digit of
// its own would be taken for a marker. Nothing is escaped or checked, so bad values such as a
// length of -5 reach the feed unchanged.
QByteArray feedOf(const QString& version, const QString& url, qint64 length, const QByteArray& signature)
{
    return QStringLiteral("<?xml version=\"1.0\"?>\n<updates><item><version>%1</version><url>%2</url>"
                          "<length>%3</length><signature>%4</signature></item></updates>")
        .arg(version, url)
        .arg(length)
        .arg(QString::fromLatin1(signature.toBase64()))
        .toUtf8();
}

// Each test gets its own server, key, session and scratch folder. What the server answers is
// decided by `m_feed` and `m_servedPackage`, which must be set before a check starts.
class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.isValid());
        // The override is static and holds for the whole process, so every test that sets it must
        // also clear it.
        PrivateScratch::setFolderOverride(m_scratch.path());
        // The handler reads the members at each request, which lets a test publish again between
        // two checks without touching the server.
        m_server.setHandler([this](const LoopbackServer::Request& request) {
            if (request.path == "/updates/appcast.xml") {
                return LoopbackServer::Reply::text(200, m_feed, "application/xml");
            }
            if (request.path == "/package") {
                return LoopbackServer::Reply::text(200, m_servedPackage, "application/octet-stream");
            }
            return LoopbackServer::Reply::text(404, {});
        });
    }
    // Without this, later tests in the process would still be pointed at a folder that is deleted
    // with the fixture.
    void TearDown() override { PrivateScratch::setFolderOverride({}); }

    // The feed lists `package` as version 1.2.0, signed by `signer`; the
    // server sends `served` for it.
    void publish(const QByteArray& package, const QByteArray& served, const SigningKey& signer,
                 const QString& version = QStringLiteral("1.2.0"))
    {
        // Length and signature come from `package`, not from `served`. Passing different bytes as
        // `served` therefore gives a download at odds with its own feed.
        m_feed = feedOf(version, m_server.url(QStringLiteral("/package")).toString(), package.size(),
                        signer.sign(package));
        m_servedPackage = served;
    }

    UpdaterConfiguration configuration() const
    {
        UpdaterConfiguration configuration;
        configuration.feedURL = m_server.url(QStringLiteral("/updates/appcast.xml"));
        configuration.publicKey = m_key.publicKey();
        // Published versions are measured against this one: 1.2.0 is newer, 1.1.0 and 1.1 count as
        // equal, 1.0.9 is older.
        configuration.currentVersion = QStringLiteral("1.1.0");
        configuration.idleTimeoutSeconds = 5;
        configuration.session = m_session;
        // Automatic checks are off, so no scheduled one mixes with the checks a test asks for; the
        // schedule test replaces this function.
        configuration.settings.readAutomaticallyChecks = [] {
            return false;
        };
        return configuration;
    }

    // Runs the check in the caller's thread without an Updater, so there are no signals, no stored
    // date and no gate, and an UpdateError comes straight to the test.
    Updater::CheckResult check() { return Updater::runCheck(*m_session, configuration(), {}); }

    QStringList scratchFiles() const { return QDir(m_scratch.path()).entryList(QDir::Files); }

    QTemporaryDir m_scratch;
    SigningKey m_key;
    std::shared_ptr<HTTPSession> m_session = std::make_shared<HTTPSession>(SessionConfiguration{});
    LoopbackServer m_server;
    QByteArray m_feed;
    QByteArray m_servedPackage;
};

// 27 bytes repeated 40 times, 1080 in all, which is the length the feeds made by publish() state.
const QByteArray package = QByteArray("#!/bin/sh\necho new journal\n").repeated(40);

TEST_F(UpdaterTest, ANewerWellSignedPackageIsDownloadedAndVerified)
{
    publish(package, package, m_key);
    const auto result = check();
    ASSERT_TRUE(result.item.has_value());
    EXPECT_EQ(result.item->version, QStringLiteral("1.2.0"));
    QFile file(result.packagePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), package);
    // The package must lie directly in the scratch folder, since scratchFiles() does not look into
    // subfolders.
    EXPECT_EQ(QFileInfo(result.packagePath).absolutePath(), QDir(m_scratch.path()).absolutePath());
}

TEST_F(UpdaterTest, AFaultyPackageIsRefusedAndNothingStays)
{
    const SigningKey stranger;
    QByteArray flipped = package;
    // Flips the lowest bit, which turns the 'j' at index 100 into a 'k'. The length stays 1080, so
    // the length check passes and the signature alone can give the change away.
    flipped[100] = char(flipped[100] ^ 0x01);
    struct Case {
        const char* name;
        QByteArray served;
        const SigningKey* signer;
        QString reason;
    };
    // The feed always states 1080 bytes and a signature over the unchanged package. The last two
    // cases serve 1079 and 1081 bytes and must fail for their length, before the signature is the
    // reason given.
    const QList<Case> cases = {
        {"one byte changed", flipped, &m_key, QStringLiteral("does not carry a valid signature")},
        {"signed by another key", package, &stranger, QStringLiteral("does not carry a valid signature")},
        {"shorter than stated", package.left(package.size() - 1), &m_key, QStringLiteral("bytes long")},
        {"longer than stated", package + "x", &m_key, QStringLiteral("bytes long")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        publish(package, testCase.served, *testCase.signer);
        try {
            check();
            // Marks the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const UpdateError& error) {
            EXPECT_TRUE(error.reason().contains(testCase.reason)) << error.reason().toStdString();
        }
        // Looked at after each case, so a file left behind is blamed on the package that caused
        // it.
        EXPECT_TRUE(scratchFiles().isEmpty()) << scratchFiles().join(u' ').toStdString();
    }
}

TEST_F(UpdaterTest, AnEqualOrOlderVersionOffersNothingAndDownloadsNothing)
{
    // A missing part counts as zero: "1.1" equals the running 1.1.0 and is no update.
    for (const QString& version : {QStringLiteral("1.1.0"), QStringLiteral("1.1"), QStringLiteral("1.0.9")}) {
        publish(package, package, m_key, version);
        EXPECT_FALSE(check().item.has_value()) << version.toStdString();
    }
    // The server has recorded the requests of all three checks; one for the package would show up
    // here.
    for (const auto& request : m_server.requests()) {
        EXPECT_EQ(request.path, "/updates/appcast.xml");
    }
}

TEST_F(UpdaterTest, BadFeedsAreRefusedWithAReason)
{
    // A genuine signature, so that a case using it is refused for the fault in its name. The
    // stated length of 10 does not fit the package, but that could only matter after a download.
    const QByteArray signature = m_key.sign(package);
    const QString local = m_server.url(QStringLiteral("/package")).toString();
    struct Case {
        const char* name;
        QByteArray feed;
        QString reason;
    };
    // The size case pads with exactly the permitted number of spaces, and the two tags put it 19
    // bytes over. The absurd length is 2 to the power of 40, or 1 TiB. "short" becomes well-formed
    // base64 that decodes to only five bytes, too few for a signature. Version 2.0 is newer than
    // the running one, so those feeds cannot slip through as "nothing to offer".
    const QList<Case> cases = {
        {"not XML", "{\"version\": \"9.0\"}", QStringLiteral("not valid XML")},
        {"broken XML", "<updates><item>", QStringLiteral("not valid XML")},
        {"another document", "<rss/>", QStringLiteral("not an update feed")},
        {"document type", "<!DOCTYPE updates [<!ENTITY a \"aaaa\">]><updates>&a;</updates>",
         QStringLiteral("document type")},
        {"larger than 1 MiB", "<updates>" + QByteArray(UpdateFeed::maximumFeedBytes, ' ') + "</updates>",
         QStringLiteral("larger than 1 MiB")},
        {"absurd length", feedOf("2.0", local, qint64(1) << 40, signature),
         QStringLiteral("impossible package length")},
        {"negative length", feedOf("2.0", local, -5, signature), QStringLiteral("impossible package length")},
        {"absurd version", feedOf("2.0.0.0.1", local, 10, signature), QStringLiteral("unreadable version")},
        {"version with letters", feedOf("2.0-beta", local, 10, signature),
         QStringLiteral("unreadable version")},
        {"huge version part", feedOf("99999999", local, 10, signature), QStringLiteral("unreadable version")},
        {"plain http", feedOf("2.0", "http://journalglimm.app/package", 10, signature),
         QStringLiteral("not https")},
        {"file address", feedOf("2.0", "file:///usr/bin/journalglimm", 10, signature),
         QStringLiteral("not https")},
        {"bad signature text", feedOf("2.0", local, 10, "short"), QStringLiteral("signature")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Set directly instead of through publish(), which can only build well-formed feeds.
        m_feed = testCase.feed;
        try {
            check();
            ADD_FAILURE() << "accepted";
        } catch (const UpdateError& error) {
            EXPECT_TRUE(error.reason().contains(testCase.reason)) << error.reason().toStdString();
        }
    }
    // A refusal has to come from the feed alone: in none of the cases may the package be asked
    // for.
    for (const auto& request : m_server.requests()) {
        EXPECT_NE(request.path, "/package");
    }
    EXPECT_TRUE(scratchFiles().isEmpty());
}

TEST_F(UpdaterTest, ACheckReportsOnTheGUIThreadAndRecordsItsDate)
{
    publish(package, package, m_key);
    std::optional<QDateTime> stored;
    UpdaterConfiguration settings = configuration();
    settings.settings.writeLastCheckDate = [&stored](const QDateTime& date) {
        stored = date;
    };
    // The second argument is asked before a check and may return a refusal; nullopt lets the check
    // go ahead.
    Updater updater(settings, [](UpdateCheckKind) { return std::nullopt; });
    EXPECT_FALSE(updater.canCheckForUpdates());
    // An empty result means started; a value would be the reason for refusing.
    ASSERT_EQ(updater.start(), std::nullopt);
    EXPECT_TRUE(updater.canCheckForUpdates());
    EXPECT_FALSE(updater.lastUpdateCheckDate().has_value());

    std::optional<QString> offered;
    QObject::connect(&updater, &Updater::updateFound,
                     [&offered](const UpdateItem& item, const QString&, bool) { offered = item.version; });
    updater.checkForUpdates();
    // No events have run since the call, so the check is still pending and a second one is not
    // allowed yet.
    EXPECT_FALSE(updater.canCheckForUpdates());
    ASSERT_TRUE(test::processEventsUntil([&] { return offered.has_value(); }));
    EXPECT_EQ(*offered, QStringLiteral("1.2.0"));
    EXPECT_TRUE(updater.canCheckForUpdates());
    ASSERT_TRUE(updater.lastUpdateCheckDate().has_value());
    // The date handed to the settings and the one the Updater reports must be the same, not two
    // separate readings of the clock.
    EXPECT_EQ(stored, updater.lastUpdateCheckDate());

    // The next check replaces the package the first one offered.
    offered.reset();
    updater.checkForUpdatesInBackground();
    ASSERT_TRUE(test::processEventsUntil([&] { return offered.has_value(); }));
    // Two checks have each downloaded a package; a count of 2 would mean the first one was left
    // lying.
    EXPECT_EQ(scratchFiles().size(), 1);
}

TEST_F(UpdaterTest, AStalledServerEndsTheCheckWithALogLine)
{
    test::LogRecorder log;
    // The reply would come after five minutes, far beyond both the 0.3 second idle timeout and the
    // 30 seconds the test waits.
    m_server.replyAlways({.status = 200, .body = "<updates/>", .delay = std::chrono::minutes(5)});
    UpdaterConfiguration settings = configuration();
    settings.idleTimeoutSeconds = 0.3;
    Updater updater(settings, [](UpdateCheckKind) { return std::nullopt; });
    ASSERT_EQ(updater.start(), std::nullopt);
    bool failed = false;
    QObject::connect(&updater, &Updater::checkFailed, [&failed](const QString&, bool) { failed = true; });
    updater.checkForUpdates();
    ASSERT_TRUE(test::processEventsUntil([&] { return failed; }, std::chrono::seconds(30)));
    // Comparing the whole list also rules out a second line for the same failure.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("updates: check failed: ")),
              QStringList{QStringLiteral("updates: check failed: the server stopped answering")});
    // A failed check must free the Updater for the next try.
    EXPECT_TRUE(updater.canCheckForUpdates());
    EXPECT_TRUE(scratchFiles().isEmpty());
}

TEST_F(UpdaterTest, StartRefusesAnInsecureFeedOrAMissingKey)
{
    // Each configuration differs from the working one in a single field, so the refusal can only
    // come from that field. The empty gate does no harm, because start() refuses before any check.
    UpdaterConfiguration insecure = configuration();
    insecure.feedURL = QUrl(QStringLiteral("http://journalglimm.app/updates/appcast.xml"));
    EXPECT_TRUE(Updater(insecure, {}).start().has_value());
    UpdaterConfiguration keyless = configuration();
    keyless.publicKey.clear();
    EXPECT_TRUE(Updater(keyless, {}).start().has_value());
}

TEST(AppImageInstallerTest, ReplacesTheAppImageOrLeavesItWhole)
{
    QTemporaryDir folder;
    const QString appImage = folder.filePath(QStringLiteral("JournalGlimm.AppImage"));
    const QString update = folder.filePath(QStringLiteral("update"));
    for (const auto& [path, content] :
         {std::pair{appImage, QByteArray("old")}, std::pair{update, QByteArray("new")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The failing install comes first, while the AppImage still holds "old" and any damage to it
    // would be seen.
    EXPECT_THROW(AppImageInstaller::install(folder.filePath(QStringLiteral("missing")), appImage),
                 UpdateError);
    const auto contents = [](const QString& path) {
        QFile file(path);
        // A file that cannot be opened reads as empty, which matches neither "old" nor "new".
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(contents(appImage), "old");
    // Hidden files are counted too, so a temporary file with a leading dot would make three.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    AppImageInstaller::install(update, appImage);
    EXPECT_EQ(contents(appImage), "new");
    // Both files were created without execute permission, so the installer has to add it.
    EXPECT_TRUE(QFileInfo(appImage).permissions() & QFileDevice::ExeOwner);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(UpdaterTest, TheScheduleChecksAgainAfterTheIntervalAndNotBefore)
{
    // An equal version: each check ends at once with nothing offered, so
    // only the schedule decides when the next request comes.
    publish(package, package, m_key, QStringLiteral("1.1.0"));
    UpdaterConfiguration settings = configuration();
    // Short enough for a test, yet long enough to tell a kept interval from two checks in a row.
    // The first check is due at once.
    settings.checkInterval = std::chrono::seconds(2);
    settings.firstCheckDelay = std::chrono::seconds(0);
    settings.settings.readAutomaticallyChecks = [] {
        return true;
    };
    std::optional<QDateTime> stored;
    settings.settings.writeLastCheckDate = [&stored](const QDateTime& date) {
        stored = date;
    };
    // Monotonic, so setting the system clock during the test does not change the measured gap.
    QElapsedTimer clock;
    clock.start();
    QList<qint64> checks;
    // The gate is asked before each check, so it doubles as the place to note when checks begin.
    // Allowing them all leaves the timing to the schedule.
    Updater updater(settings, [&checks, &clock](UpdateCheckKind kind) -> std::optional<UpdateCheckRefusal> {
        EXPECT_EQ(kind, UpdateCheckKind::scheduled);
        checks.append(clock.elapsed());
        return std::nullopt;
    });
    ASSERT_EQ(updater.start(), std::nullopt);
    ASSERT_TRUE(test::processEventsUntil([&] { return checks.size() >= 2; }, std::chrono::seconds(20)));
    // The first check has finished by now and written its date, even though it offered nothing.
    ASSERT_TRUE(stored.has_value());
    // A coarse timer may fire up to 5% early; never a whole interval early.
    EXPECT_GE(checks[1] - checks[0], 1900);
    // The second check is noted before its request goes out, so the request itself has to be
    // waited for.
    EXPECT_TRUE(m_server.waitForRequests(2));
}

} // namespace

} // namespace jg
