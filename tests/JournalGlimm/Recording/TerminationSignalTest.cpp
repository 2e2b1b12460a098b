/*
 * Ends a real process with SIGTERM and checks what it leaves behind. Each parent test calls
 * runChild(), which starts this same program again with a scenario and a folder in its
 * environment, waits for the ready line, sends the signal and times the exit. The child sets up a
 * recorder and a power monitor, enters its scenario and then waits to be ended. The two processes
 * share only the environment variables, the child's output and the files in the folder, so the
 * parent judges by exit status, timing, log lines and files.
 */
#include "Platform/Power/TerminationSignal.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Library/LibraryLock.h"
#include "JournalGlimm/Recording/PowerMonitor.h"
#include "JournalGlimm/Recording/RecordingFiles.h"
#include "JournalGlimm/Recording/RecoveryService.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "support/FakeAudioSource.h"
#include "support/LogRecorder.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <thread>

namespace jg {

namespace {

using namespace std::chrono_literals;

// The child process is this test program again, running only the child test
// below with the scenario in the environment.
const char* const scenarioVariable = "JG_TERMINATION_CHILD";
const char* const folderVariable = "JG_TERMINATION_FOLDER";
// The parent searches for this text anywhere in the child's standard output, because gtest prints
// its own lines there as well.
const QByteArray readyLine = "JG-CHILD-READY";
const QString handledFileName = QStringLiteral("terminate-handled");

void announceReady(const QString& detail = QString())
{
    std::printf("%s %s\n", readyLine.constData(), qPrintable(detail));
    // Standard output is a pipe here and therefore buffered in blocks. Without the flush the line
    // would stay in the child and the parent would give up after 30 s.
    std::fflush(stdout);
}

// What the child runs. It never returns normally: SIGTERM ends it.
TEST(TerminationSignalChildTest, ChildProcess)
{
    // In an ordinary run of the whole program the variable is unset, so this test skips itself
    // instead of waiting for a signal.
    const QString scenario = qEnvironmentVariable(scenarioVariable);
    if (scenario.isEmpty()) {
        GTEST_SKIP() << "runs only as the child process of the SIGTERM tests";
    }
    // The parent started us with SIGTERM blocked, as main does first thing.
    ASSERT_TRUE(TerminationSignal::isBlocked());
    const QString folder = qEnvironmentVariable(folderVariable);

    FakeAudioInput input;
    // No code here delivers audio by hand, so elapsed() has to grow by itself while events are
    // processed.
    input.setPace(FakeAudioInput::Pace::realTime);
    VoiceRecorder::Options recorderOptions;
    recorderOptions.audioSource = input.factory();
    VoiceRecorder recorder(recorderOptions);
    PowerMonitor::Options options;
    // No bus: the machine's own logind has no business with a test.
    options.busAddress = QStringLiteral("unix:path=") + folder + QStringLiteral("/no-bus-here");
    PowerMonitor monitor(options);
    // The empty file is the trace that the handler ran; the parent can't see into this process and
    // looks for the file instead.
    monitor.setOnTerminateSignal([folder] {
        QFile handled(folder + u'/' + handledFileName);
        handled.open(QIODevice::WriteOnly);
    });
    monitor.start(&recorder);

    if (scenario == QStringLiteral("recording")) {
        recorder.start(folder + QStringLiteral("/recovery"));
        ASSERT_EQ(recorder.state(), VoiceRecorder::State::recording);
        // The parent expects at least 1.0 s in the marker, so the child reports ready only after
        // that much has been captured.
        ASSERT_TRUE(test::processEventsUntil([&] { return recorder.elapsed() >= 1.0; }, 20s));
        announceReady(*recorder.currentID());
        // Events keep being processed so that the handler can run on this thread. The 60 s outlast
        // the 15 s the parent waits for the exit.
        test::processEventsFor(60s);
    } else if (scenario == QStringLiteral("idle")) {
        // A library open and looked through, as at any launch.
        EntryStore store(folder + QStringLiteral("/library"));
        store.listAll();
        store.waitUntilTidied();
        announceReady();
        test::processEventsFor(60s);
    } else if (scenario == QStringLiteral("blocked")) {
        // The GUI thread never gets to the handler.
        announceReady();
        std::this_thread::sleep_for(60s);
    }
    // Reached when a wait ran its full time or the scenario is unknown; the failure gives the
    // child a nonzero exit code.
    FAIL() << "SIGTERM did not end the process";
}

// The default exit code and status are those of a failed run, so a test whose runChild() returned
// early also fails its own checks on them.
struct ChildRun {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    qint64 millisecondsAfterSignal = -1;
    QString detail; // what the child said with its ready line
    QString errors; // its standard error
};

// Failures are reported with ADD_FAILURE and an early return, since gtest's fatal assertions can't
// be used in a function that returns a value.
ChildRun runChild(const QString& scenario, const QString& folder)
{
    ChildRun run;
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--gtest_filter=TerminationSignalChildTest.ChildProcess")});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(scenarioVariable), scenario);
    environment.insert(QString::fromLatin1(folderVariable), folder);
    child.setProcessEnvironment(environment);
    // As main blocks it before any thread starts.
    child.setChildProcessModifier([] { TerminationSignal::block(); });
    child.start();
    if (!child.waitForStarted(10000)) {
        ADD_FAILURE() << "the child did not start";
        return run;
    }
    QByteArray output;
    QElapsedTimer waiting;
    waiting.start();
    // The output is collected because the ready line may arrive in pieces. The loop also ends when
    // the child exits early, so a crash at startup doesn't cost the full 30 s.
    while (!output.contains(readyLine) && waiting.elapsed() < 30000 && child.state() == QProcess::Running) {
        child.waitForReadyRead(100);
        output += child.readAllStandardOutput();
    }
    if (!output.contains(readyLine)) {
        ADD_FAILURE() << "the child never got ready: " << output.toStdString()
                      << child.readAllStandardError().toStdString();
        child.kill();
        child.waitForFinished();
        return run;
    }
    // Takes what follows the ready line up to the end of that line. With "JG-CHILD-READY abc" at
    // index 0, start is 14 and the newline is at 18, so four characters are cut out and trimmed to
    // "abc".
    const qsizetype start = output.indexOf(readyLine) + readyLine.size();
    run.detail = QString::fromUtf8(output.mid(start, output.indexOf('\n', start) - start)).trimmed();

    QElapsedTimer afterSignal;
    afterSignal.start();
    ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
    if (!child.waitForFinished(15000)) {
        ADD_FAILURE() << "the child did not end after SIGTERM";
        child.kill();
        child.waitForFinished();
        return run;
    }
    run.millisecondsAfterSignal = afterSignal.elapsed();
    run.exitCode = child.exitCode();
    run.exitStatus = child.exitStatus();
    run.errors = QString::fromUtf8(child.readAllStandardError());
    return run;
}

TEST(TerminationSignalTest, SigtermWhileRecordingLeavesTheRecordingForRecoveryAndExitsWithZero)
{
    QTemporaryDir library;
    const ChildRun run = runChild(QStringLiteral("recording"), library.path());

    // QProcess reports a process killed by the signal's default action as CrashExit, so NormalExit
    // shows that the signal was handled and the process exited by itself.
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_LT(run.millisecondsAfterSignal, 3500);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("power: SIGTERM received"))) << run.errors.toStdString();
    EXPECT_TRUE(
        run.errors.contains(QStringLiteral("power: SIGTERM; closing the recording segment and exiting")));
    EXPECT_TRUE(QFile::exists(library.filePath(handledFileName)));

    // The segment is closed and the marker says the recording was cut short.
    const QString id = run.detail;
    const QString recovery = library.filePath(QStringLiteral("recovery"));
    ASSERT_TRUE(QFile::exists(recovery + u'/' + id + QStringLiteral(".aac"))) << id.toStdString();
    QFile markerFile(recovery + u'/' + RecordingFiles::markerName(id));
    ASSERT_TRUE(markerFile.open(QIODevice::ReadOnly));
    const RecordingMarker marker =
        RecordingMarker::fromJson(QJsonDocument::fromJson(markerFile.readAll()).object());
    EXPECT_TRUE(marker.hasState(RecordingMarker::State::interrupted));
    EXPECT_GE(marker.elapsed.value_or(0), 1.0);

    // The next launch's recovery turns it into an entry.
    EntryStore store(library.path());
    RecoveryService::Environment environment;
    // The recovery's clock runs 300 s ahead, so files written moments ago look five minutes old to
    // it.
    environment.now = [] {
        return QDateTime::currentDateTimeUtc().addSecs(300);
    };
    const RecoveryService::Report report =
        RecoveryService::recoverWithReport(store, std::nullopt, environment);
    ASSERT_EQ(report.recovered.size(), 1)
        << "unrecoverable " << report.unrecoverable.size() << ", retry later " << report.retryLater.size();
    const Entry entry = store.load(report.recovered.first());
    EXPECT_GE(entry.duration, 0.9);
    EXPECT_TRUE(entry.audio.has_value());
}

TEST(TerminationSignalTest, SigtermWhileIdleRunsTheHandlerAndExitsWithZero)
{
    QTemporaryDir folder;
    const ChildRun run = runChild(QStringLiteral("idle"), folder.path());

    EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_LT(run.millisecondsAfterSignal, 3500);
    EXPECT_TRUE(QFile::exists(folder.filePath(handledFileName)));
    // A quit by SIGTERM is a clean close: the next launch is spared the
    // look through every entry folder.
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("library/") + LibraryLock::cleanCloseFileName)));
}

// The lower bound shows that the exit did wait for the GUI thread, the upper bound that it stopped
// waiting. The "received" line appears although that thread sleeps, so another thread logs it; the
// closing line and the handler's file must both be absent.
TEST(TerminationSignalTest, ABlockedGuiThreadDelaysTheExitByTheWaitAndNoLonger)
{
    QTemporaryDir folder;
    const ChildRun run = runChild(QStringLiteral("blocked"), folder.path());

    EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_GE(run.millisecondsAfterSignal, 2900);
    EXPECT_LT(run.millisecondsAfterSignal, 4500);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("power: SIGTERM received")));
    EXPECT_FALSE(run.errors.contains(QStringLiteral("power: SIGTERM; closing")));
    EXPECT_FALSE(QFile::exists(folder.filePath(handledFileName)));
}

} // namespace

} // namespace jg
