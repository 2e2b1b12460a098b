// The built application driven by its recording test switches, as a child
// process, recording from the private PulseAudio server's sine source
// (scripts/with-pulseaudio) into libraries of the test's own.
#include "JournalGlimm/Shell/AppDelegate.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Recording/RecoveryService.h"
#include "support/AppRun.h"
#include "support/LogRecorder.h"
#include "support/PrivatePulse.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

namespace jg {

namespace {

using test::AppRun;

// Both folders belong to the fixture, so each test starts with an empty library and can still read
// it after the child has gone.
class AppDelegateTest : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so the tests below can count on the
    // private server without asking again.
    void SetUp() override
    {
        if (const std::optional<QString> why = test::privatePulseUnavailable()) {
            GTEST_SKIP() << why->toStdString();
        }
    }

    // The library named here is the one entries() and recoverLater() open, so the assertions read
    // what the child left on disk.
    QStringList on(const QStringList& switches) const
    {
        return QStringList{QStringLiteral("--library"), library.path(), QStringLiteral("--no-keychain")} +
               switches;
    }

    // What a later launch's recovery makes of the recovery folder, at a time
    // when nothing there can still be growing.
    RecoveryService::Report recoverLater() const
    {
        // Recovery writes to the library: what it recovers becomes an entry, so a second call on
        // the same folder should find nothing more.
        EntryStore store(library.path());
        RecoveryService::Environment environment;
        // The clock runs 300 seconds ahead, so a recording the child dropped a moment ago already
        // counts as old and the test need not wait.
        environment.now = [] {
            return QDateTime::currentDateTimeUtc().addSecs(300);
        };
        return RecoveryService::recoverWithReport(store, std::nullopt, environment);
    }

    // A new store is opened on each call, because the library is changed by the child and by
    // recoverLater() between calls.
    QList<Entry> entries() const { return EntryStore(library.path()).listAll(true); }

    QTemporaryDir runtime;
    QTemporaryDir library;
};

// The crash here is an exit(0) without stop(), so the exit status looks like that of an ordinary
// end. Only the output and the state of the library tell the two apart.
TEST_F(AppDelegateTest, ACrashMidRecordingExitsWithZeroAndLeavesOneRecordingForTheNextLaunch)
{
    AppRun run(runtime.path(), on({QStringLiteral("--self-test-crash-record"), QStringLiteral("1")}));
    ASSERT_TRUE(run.waitForExit()) << run.output().toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << run.output().toStdString();
    EXPECT_TRUE(run.output().contains(QStringLiteral("self-test-crash-record: starting recording")));
    EXPECT_TRUE(run.output().contains(QStringLiteral("; exiting without stop() in 1.0 s")))
        << run.output().toStdString();
    EXPECT_TRUE(run.output().contains(QStringLiteral("; exit(0) now")));
    // This has to come before recoverLater(), which adds the entry itself.
    EXPECT_TRUE(entries().isEmpty()) << "nothing stopped the recording";

    const RecoveryService::Report report = recoverLater();
    EXPECT_EQ(report.recovered.size(), 1);
    EXPECT_TRUE(report.unrecoverable.isEmpty());
    // The second pass recovers nothing, and the count below stays at one: recovering twice must
    // not make two entries of one recording.
    EXPECT_TRUE(recoverLater().recovered.isEmpty());
    EXPECT_EQ(entries().size(), 1);
}

TEST_F(AppDelegateTest, WithoutAnInputDeviceTheCrashScenarioSaysWhyAndTheApplicationKeepsRunning)
{
    // The variable replaces the server for this child only. The socket does not exist, so the
    // application finds no input device although the fixture's server is running.
    AppRun run(runtime.path(), on({QStringLiteral("--self-test-crash-record"), QStringLiteral("1")}),
               {{QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/pulse/native")}});
    // The wait needs only the start of the line. A different state or error then fails at the next
    // check with the output shown, instead of running into the timeout.
    ASSERT_TRUE(run.waitForOutput(QStringLiteral("self-test-crash-record: recording did not start")))
        << run.output().toStdString();
    EXPECT_TRUE(run.output().contains(QStringLiteral(
        "self-test-crash-record: recording did not start (state=idle error=none micDenied=true)")))
        << run.output().toStdString();
    // An exit caused by the failed start would come shortly after the message, so the process is
    // given half a second before it is looked at.
    test::processEventsFor(std::chrono::milliseconds(500));
    EXPECT_TRUE(run.isRunning());
}

TEST_F(AppDelegateTest, APowerOffQuitsWithoutTheQuestionAndTheRecordingIsAnEntry)
{
    // The crash scenario only starts the recording here: the power-off
    // quits long before its exit is due.
    AppRun run(runtime.path(), on({QStringLiteral("--self-test-crash-record"), QStringLiteral("60"),
                                   QStringLiteral("--simulate-power-off"), QStringLiteral("1")}));
    ASSERT_TRUE(run.waitForExit()) << run.output().toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << run.output().toStdString();
    const QString output = run.output();
    EXPECT_TRUE(
        output.contains(QStringLiteral("simulate-power-off: posting the power-off path, then quitting")));
    EXPECT_TRUE(output.contains(
        QStringLiteral("quit: log out, restart or shut down; saving the recording without asking")))
        << output.toStdString();
    // The crash scenario prints this just before its exit. Its absence shows that the process
    // ended through the power-off.
    EXPECT_FALSE(output.contains(QStringLiteral("exit(0) now")));

    const QList<Entry> saved = entries();
    ASSERT_EQ(saved.size(), 1) << output.toStdString();
    EXPECT_EQ(saved.first().pipeline.stage, PipelineStage::recorded);
    // The power-off switch is given 1, and the limit of 0.9 leaves a little room for the recording
    // to get going.
    EXPECT_GE(saved.first().duration, 0.9);
    // A recording saved on the way out must leave nothing to recover, or the next launch would add
    // it a second time.
    EXPECT_TRUE(recoverLater().recovered.isEmpty());
}

} // namespace

} // namespace jg
