/*
 * Starts the built application's routing scenario with a private home, runtime folder and library,
 * and reads the results from its output and from the files it leaves. RoutingRun makes the folders
 * and entries, and its start() launches the application on them; a test then waits for the exit or
 * for a certain line before it looks further. Two tests call helper functions directly, without
 * starting the application. A RoutingRun must outlive the runs it started, because its temporary
 * folder holds their files. The tests open the library's entry store only before a run or after
 * its exit.
 */
#include "JournalGlimm/SelfTest/RoutingSelfTest.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalServices/Account/AccountCache.h"
#include "support/AppRun.h"
#include "support/AudioFixtures.h"

#include <gtest/gtest.h>
#include <memory>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimeZone>
#include <sys/stat.h>

namespace jg {
namespace {

const QString routingPrefix = QStringLiteral("[JournalGlimm] self-test-routing: ");

// A private home and runtime folder and a small library: one voice entry of
// three seconds and one typed entry.
class RoutingRun {
public:
    RoutingRun()
    {
        // The runtime folder is afterwards narrowed to mode 0700, access for its owner alone.
        for (const char* name : {"home", "runtime", "library"}) {
            QDir(m_folder.path()).mkpath(QString::fromLatin1(name));
        }
        ::chmod(QFile::encodeName(path("runtime")).constData(), 0700);
        EntryStore store(library());
        const QString audio = m_folder.filePath(QStringLiteral("tone.m4a"));
        // The file's length and the duration given to importAudio are both three seconds, which is
        // the value the full run expects to find in X-GL-Audio-Seconds.
        AudioFixtures::writeM4A(audio, {.seconds = 3.0});
        const QDateTime created(QDate(2026, 3, 14), QTime(9, 30), QTimeZone::utc());
        // The store chooses the ID, so it is kept for the test that removes this entry's audio.
        m_voiceEntry = store.importAudio(audio, created, 3.0, true, QStringLiteral("mac")).id;
        // Finished long ago, as in a journal in use: nothing is left for the
        // pipeline but the scenario's own entries.
        store.update(m_voiceEntry, created.addSecs(30), [](Entry& entry) {
            entry.title = QStringLiteral("A walk");
            entry.transcript.raw = QStringLiteral("We walked by the river.");
            entry.pipeline.stage = PipelineStage::done;
        });
        // This entry has no audio, so removing the voice entry's file leaves the library with
        // none.
        store.createText(QStringLiteral("A typed note"), created.addSecs(60), false, {});
    }

    QString path(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }
    QString library() const { return path("library"); }
    const QString& voiceEntry() const { return m_voiceEntry; }

    // Only launches the application; the caller decides what to wait for. The extra arguments
    // follow the fixed ones.
    std::unique_ptr<test::AppRun> start(const QStringList& extraArguments = {},
                                        const QHash<QString, QString>& extraEnvironment = {}) const
    {
        // With HOME and the XDG folders all inside the temporary folder, the run keeps its
        // settings, data and caches out of the real home.
        QHash<QString, QString> environment{
            {QStringLiteral("HOME"), path("home")},
            {QStringLiteral("XDG_CONFIG_HOME"), path("home") + QStringLiteral("/.config")},
            {QStringLiteral("XDG_DATA_HOME"), path("home") + QStringLiteral("/.local/share")},
            {QStringLiteral("XDG_CACHE_HOME"), path("home") + QStringLiteral("/.cache")},
            {QStringLiteral("XDG_STATE_HOME"), path("home") + QStringLiteral("/.local/state")},
            {QStringLiteral("GL_SELFTEST_HOLD"), QStringLiteral("0")},
        };
        // Inserting a hash overwrites keys that are already there, so a test can replace the hold
        // of "0" with "0.2".
        environment.insert(extraEnvironment);
        const QStringList arguments =
            QStringList{QStringLiteral("--library"), library(), QStringLiteral("--no-keychain"),
                        QStringLiteral("--no-env"), QStringLiteral("--self-test-routing")} +
            extraArguments;
        return std::make_unique<test::AppRun>(path("runtime"), arguments, environment);
    }

    // Every file of the run (home and library, where the preferences of a run
    // on another library are kept) whose text matches `pattern`.
    QStringList filesMatching(const QRegularExpression& pattern) const
    {
        QStringList found;
        QDirIterator files(m_folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            // A file that cannot be opened is skipped. Binary files such as the audio are decoded
            // too: bytes that are not UTF-8 become replacement characters and do not stop the
            // search.
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(pattern)) {
                found.append(file.fileName());
            }
        }
        return found;
    }

private:
    QTemporaryDir m_folder;
    QString m_voiceEntry;
};

// Listening on port 0 lets the system choose a free port. The server is closed on return, so the
// application can then take the number; 0 means that listening failed, and the caller asserts
// against it.
quint16 freeLoopbackPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return server.serverPort();
}

std::string text(const test::AppRun& run)
{
    return run.output().toStdString();
}

TEST(RoutingSelfTestTest, OnlyALoopbackAddressWithAPortChoosesTheProxyPort)
{
    const struct {
        std::optional<QString> value;
        quint16 port;
    } cases[] = {
        {QStringLiteral("http://127.0.0.1:8787"), 8787},
        {QStringLiteral(" http://127.0.0.1:8787/api "), 8787},
        {QStringLiteral("http://localhost:8787"), 0},
        {QStringLiteral("http://127.0.0.1"), 0},
        {QStringLiteral("http://127.0.0.1:70000"), 0},
        {QStringLiteral("http://127.0.0.1:-1"), 0},
        {QStringLiteral("http://10.0.0.1:8787"), 0},
        {QStringLiteral("http://127.0.0.1.example.com:8787"), 0},
        {QStringLiteral("127.0.0.1:8787"), 0},
        {QStringLiteral("not a url"), 0},
        {std::nullopt, 0},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(RoutingSelfTest::proxyPort(row.value), row.port)
            << row.value.value_or("none").toStdString();
    }
}

// 3.2 becomes 4 and 59.999 becomes 60, while 3 stays 3. A duration of 0 would round to 0 and is
// raised to 1.
TEST(RoutingSelfTestTest, TheDeclaredAudioSecondsAreTheLengthRoundedUpAndAtLeastOne)
{
    const struct {
        double duration;
        qint64 seconds;
    } cases[] = {{0, 1}, {0.4, 1}, {1, 1}, {3, 3}, {3.2, 4}, {59.999, 60}};
    for (const auto& row : cases) {
        EXPECT_EQ(RoutingSelfTest::expectedAudioSeconds(row.duration), row.seconds) << row.duration;
    }
}

TEST(RoutingSelfTestTest, AFullRunPassesAndPutsTheAccountCacheBackByteForByte)
{
    RoutingRun fixture;
    const QString cache = AccountCache::url(fixture.library());
    // QFile does not make missing folders, so the one for the cache is made before the file is
    // written.
    QDir().mkpath(QFileInfo(cache).path());
    AccountCache saved;
    saved.account = Account{QStringLiteral("acc_before"), QStringLiteral("before@journalglimm.invalid"),
                            QDateTime(QDate(2026, 1, 2), QTime(3, 4), QTimeZone::utc())};
    saved.fetchedAt = QDateTime(QDate(2026, 1, 3), QTime(4, 5), QTimeZone::utc());
    // These exact bytes are written and compared again after the run, so a cache put back with the
    // same values but other formatting would fail as well.
    const QByteArray bytes = QJsonDocument(saved.toJson()).toJson();
    {
        // The file is closed at the end of the block, which hands its contents over before the
        // application starts.
        QFile file(cache);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    const auto run = fixture.start();
    ASSERT_TRUE(run->waitForExit()) << text(*run);
    EXPECT_EQ(run->exitCode(), 0) << text(*run);
    const QString output = run->output();
    EXPECT_TRUE(output.contains(routingPrefix + QStringLiteral("all checks passed"))) << text(*run);
    EXPECT_TRUE(output.contains(routingPrefix + QStringLiteral("ok X-GL-Audio-Seconds 3 (entry 3.00 s → 3)")))
        << text(*run);
    // The escaped plus is a printed character: the line must read 1, a plus and some number, so
    // the second count is left open.
    EXPECT_TRUE(output.contains(QRegularExpression(QStringLiteral(
        "self-test-routing: ok managed=done requests=1\\+\\d+ ownKeys=direct signedOut=waiting\n"))))
        << text(*run);
    EXPECT_TRUE(output.contains(routingPrefix + QStringLiteral("complete\n"))) << text(*run);

    QFile after(cache);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
}

TEST(RoutingSelfTestTest, ALibraryWithoutAudioFailsOneCheckImportsNothingAndLeavesNoAccountCache)
{
    RoutingRun fixture;
    qsizetype entriesBefore = 0;
    {
        // Closed before the run: the application opens the library alone.
        EntryStore store(fixture.library());
        // Only the audio file is removed, not its entry, and the entries are counted after that.
        ASSERT_TRUE(QFile::remove(store.audioURL(store.load(fixture.voiceEntry()))));
        entriesBefore = store.listAll(true).size();
    }

    const auto run = fixture.start();
    ASSERT_TRUE(run->waitForExit()) << text(*run);
    EXPECT_EQ(run->exitCode(), 0) << text(*run);
    const QString output = run->output();
    EXPECT_TRUE(
        output.contains(routingPrefix + QStringLiteral("FAIL the library has an audio file to import\n")))
        << text(*run);
    // The summary and the closing line are matched as one text, so nothing may be printed between
    // them.
    EXPECT_TRUE(output.contains(routingPrefix +
                                QStringLiteral("1 check(s) failed: the library has an audio file to import\n"
                                               "[JournalGlimm] self-test-routing: complete")))
        << text(*run);
    EXPECT_FALSE(output.contains(routingPrefix + QStringLiteral("imported"))) << text(*run);
    EXPECT_FALSE(output.contains(routingPrefix + QStringLiteral("ok managed="))) << text(*run);
    EXPECT_EQ(EntryStore(fixture.library()).listAll(true).size(), entriesBefore);
    // The fixture writes no cache, so a file found here would come from the run.
    EXPECT_FALSE(QFile::exists(AccountCache::url(fixture.library())));
}

TEST(RoutingSelfTestTest, TheFakeProxyListensOnTheLoopbackPortGivenAndOtherwiseOnAnyFreePort)
{
    const quint16 free = freeLoopbackPort();
    ASSERT_NE(free, 0);
    {
        RoutingRun fixture;
        const auto run =
            fixture.start({QStringLiteral("--ai-proxy"), QStringLiteral("http://127.0.0.1:%1").arg(free)});
        EXPECT_TRUE(
            run->waitForOutput(routingPrefix + QStringLiteral("fake proxy on 127.0.0.1:%1\n").arg(free)))
            << text(*run);
    }
    {
        RoutingRun fixture;
        // proxyPort gives 0 for this address because of its host name, as in the table above, so
        // the port has to be one the system picks.
        const auto run =
            fixture.start({QStringLiteral("--ai-proxy"), QStringLiteral("http://localhost:8787")});
        ASSERT_TRUE(run->waitForOutput(routingPrefix + QStringLiteral("fake proxy on 127.0.0.1:")))
            << text(*run);
        // Waiting for a later line makes sure that the whole port number and its line end have
        // arrived; the wait before this one could end in the middle of the number.
        ASSERT_TRUE(
            run->waitForOutput(QStringLiteral("\n[JournalGlimm] self-test-routing: ok signed out without")))
            << text(*run);
        const QRegularExpressionMatch port =
            QRegularExpression(QStringLiteral("fake proxy on 127\\.0\\.0\\.1:(\\d+)\n")).match(run->output());
        ASSERT_TRUE(port.hasMatch()) << text(*run);
        EXPECT_NE(port.captured(1), QStringLiteral("8787"));
        EXPECT_GT(port.captured(1).toInt(), 0);
    }
}

TEST(RoutingSelfTestTest, APortAlreadyTakenEndsTheRunWithOneFailedCheckAndNothingImported)
{
    QTcpServer taken;
    // Stays listening until the test ends, so the application cannot have this port.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    RoutingRun fixture;
    const auto run = fixture.start(
        {QStringLiteral("--ai-proxy"), QStringLiteral("http://127.0.0.1:%1").arg(taken.serverPort())});
    ASSERT_TRUE(run->waitForExit()) << text(*run);
    EXPECT_EQ(run->exitCode(), 0) << text(*run);
    const QString output = run->output();
    EXPECT_TRUE(output.contains(routingPrefix + QStringLiteral("FAIL fake proxy listens ("))) << text(*run);
    EXPECT_TRUE(output.contains(routingPrefix + QStringLiteral("1 check(s) failed: fake proxy listens (")))
        << text(*run);
    EXPECT_TRUE(output.contains(routingPrefix + QStringLiteral("complete\n"))) << text(*run);
    EXPECT_FALSE(output.contains(routingPrefix + QStringLiteral("imported"))) << text(*run);
    EXPECT_FALSE(QFile::exists(AccountCache::url(fixture.library())));
}

TEST(RoutingSelfTestTest, AHoldShowsTheWaitingEntryLightThenDarkAndPutsTheAppearanceBack)
{
    RoutingRun fixture;
    const auto run = fixture.start({}, {{QStringLiteral("GL_SELFTEST_HOLD"), QStringLiteral("0.2")}});
    ASSERT_TRUE(run->waitForExit()) << text(*run);
    const QString output = run->output();
    const qsizetype light = output.indexOf(routingPrefix + QStringLiteral("shot routing-signedout-light\n"));
    const qsizetype dark = output.indexOf(routingPrefix + QStringLiteral("shot routing-signedout-dark\n"));
    // indexOf gives -1 for a missing line, so the first check proves that the light shot exists
    // and the second that the dark one came later.
    EXPECT_GE(light, 0) << text(*run);
    EXPECT_GT(dark, light) << text(*run);
    EXPECT_TRUE(output.contains(routingPrefix + QStringLiteral("all checks passed"))) << text(*run);
    // The appearance was never chosen here, so neither shown one may be left stored.
    EXPECT_TRUE(output.contains(QStringLiteral("self-test-routing: complete"))) << text(*run);
    // Looks through the text of the files instead of one known preferences file, so a stored light
    // or dark is found wherever in the fixture's folder the run kept it.
    const QStringList stored =
        fixture.filesMatching(QRegularExpression(QStringLiteral("\"appearance\"\\s*:\\s*\"(light|dark)\"")));
    EXPECT_TRUE(stored.isEmpty()) << stored.join(u' ').toStdString();
}

TEST(RoutingSelfTestTest, ARecordingStartedDuringTheRunIsDiscarded)
{
    RoutingRun fixture;
    // The flag brings a recording into the run; discarding it must not make a check fail.
    const auto run = fixture.start({QStringLiteral("--demo-recording")});
    ASSERT_TRUE(run->waitForExit()) << text(*run);
    const QString output = run->output();
    EXPECT_TRUE(output.contains(routingPrefix +
                                QStringLiteral("a recording started during the self-test: discarded\n")))
        << text(*run);
    EXPECT_TRUE(output.contains(routingPrefix + QStringLiteral("all checks passed"))) << text(*run);
}

} // namespace
} // namespace jg
