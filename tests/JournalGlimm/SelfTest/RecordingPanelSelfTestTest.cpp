// The recording-panel self-test: in process on a model with a fake input and
// a fake clock, and once as a child process held open after its end.
#include "JournalGlimm/SelfTest/RecordingPanelSelfTest.h"

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/RecordingFiles.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "support/AppRun.h"
#include "support/LogRecorder.h"
#include "support/RecordingModelTest.h"
#include "support/SelfTestLines.h"

#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QThread>

namespace jg {

namespace {

using test::processEventsUntil;

const QString recordingPanelPrefix = QStringLiteral("self-test-hud: ");
// Has to match the run's line to the letter. Two tests check that it is absent, and those would
// pass unnoticed if the wording here drifted.
const QString discardLine = QStringLiteral("a real recording was running; discarding it (nothing saved)");

class RecordingPanelSelfTestTest : public test::RecordingModelTest {
protected:
    // Runs the scenario on the fake clock, ticking the demonstration as its
    // meter loop would, until it asks to quit or stops by itself; its lines
    // without the prefix.
    QStringList runScenario()
    {
        // The task is kept in a member because the scenario is a coroutine that continues while
        // events are processed below. Its quit callback only counts, so the test process stays up.
        m_task.emplace(RecordingPanelSelfTest::run(*model, [this] { ++quits; }));
        VoiceRecorder& recorder = model->recorder();
        EXPECT_TRUE(processEventsUntil(
            [&] {
                // Each poll moves the fake clock by 0.05 s, so the scenario's waits on that clock
                // pass without real time going by.
                fixture.clock->advance(0.05);
                // Only a demonstration that is currently recording is ticked; a paused one or a
                // real recording is left alone.
                if (recorder.isDemo() && recorder.state() == VoiceRecorder::State::recording) {
                    recorder.meterTick();
                }
                // Waits for the task's end and not for the quit callback, since a run that stops
                // early ends without ever calling it.
                return m_task->isReady();
            },
            std::chrono::seconds(60)));
        return test::withoutPrefix(m_logs.linesStartingWith(recordingPanelPrefix), recordingPanelPrefix);
    }

    int quits = 0;
    test::LogRecorder m_logs;
    std::optional<QCoro::Task<>> m_task;
};

} // namespace

TEST_F(RecordingPanelSelfTestTest, ADemoRecordingAlreadyRunningIsKeptAndTheRunGoesOnWithIt)
{
    runDemo(1);
    const QStringList lines = runScenario();
    const QString all = lines.join('\n');
    EXPECT_FALSE(lines.contains(discardLine)) << all.toStdString();
    EXPECT_TRUE(lines.contains("recording state=recording hud showing=true main window visible=false"))
        << all.toStdString();
    EXPECT_TRUE(lines.contains("paused state=paused hud showing=true")) << all.toStdString();
    EXPECT_TRUE(lines.contains("resumed state=recording")) << all.toStdString();
    // A demonstration leaves no entry behind, so the count is still 0 after the stop.
    EXPECT_TRUE(lines.contains("stopped state=idle hud showing=false entries=0 main window visible=false"))
        << all.toStdString();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), "complete");
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(model->recorder().isDemo());
    EXPECT_TRUE(model->entries().isEmpty());
}

TEST_F(RecordingPanelSelfTestTest, ARealRecordingRunningAtTheStartIsDiscardedAndNothingIsSaved)
{
    finish(model->toggleRecording());
    // Starting depends on the machine the test runs on, so a recorder that stays out of
    // `recording` skips the test instead of failing it.
    if (model->recorder().state() != VoiceRecorder::State::recording) {
        GTEST_SKIP() << "no recording could start here";
    }
    record(1.0);
    const QStringList lines = runScenario();
    const QString all = lines.join('\n');
    ASSERT_GE(lines.size(), 3) << all.toStdString();
    // The discard has to be the third line, ahead of the demonstration's own lines; the size check
    // above keeps the index valid.
    EXPECT_EQ(lines[2], discardLine) << all.toStdString();
    EXPECT_TRUE(lines.contains("recording state=recording hud showing=true main window visible=false"))
        << all.toStdString();
    EXPECT_EQ(lines.last(), "complete");
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(model->entries().isEmpty());
    EXPECT_EQ(model->recorder().state(), VoiceRecorder::State::idle);
}

TEST_F(RecordingPanelSelfTestTest, ARecorderThatCannotStartADemoEndsTheRunWithoutCompleteAndLosesNothing)
{
    // The recording's "stopping" marker is held back, so its stop stays in
    // `finishing` while the run looks at the recorder.
    const auto held = std::make_shared<std::atomic<bool>>(true);
    // The hook must be in place before the model is made, so the old model is dropped and a new
    // one built from the changed fixture.
    model.reset();
    // Blocks only the "stopping" marker and writes the others at once. The test goes on while this
    // loop waits, so the hook runs on another thread, hence the atomic flag; the shared pointer
    // keeps the flag alive for as long as the hook exists.
    fixture.recorder.writeMarker = [held](const RecordingMarker& marker, const QString& path) {
        while (marker.hasState(RecordingMarker::State::stopping) && held->load()) {
            QThread::msleep(5);
        }
        marker.write(path);
    };
    model = fixture.make();
    ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    finish(model->toggleRecording());
    if (model->recorder().state() != VoiceRecorder::State::recording) {
        GTEST_SKIP() << "no recording could start here";
    }
    // Long enough to be saved.
    record(3.0);
    // Not waited for here: the stop cannot finish while the marker is held, so finish() would
    // hang.
    QCoro::Task<> stopping = model->stopRecording(AppModel::StopReason::user);
    ASSERT_EQ(model->recorder().state(), VoiceRecorder::State::finishing);

    const QStringList lines = runScenario();
    // The release must come before finish(), which would otherwise wait for a stop that is still
    // blocked.
    held->store(false);
    finish(std::move(stopping));
    const QString all = lines.join('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), "demo recording did not start (state=finishing); stopping") << all.toStdString();
    EXPECT_FALSE(lines.contains("complete")) << all.toStdString();
    EXPECT_FALSE(lines.contains(discardLine)) << all.toStdString();
    // A run that gives up reports its reason and returns without asking to quit.
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(processEventsUntil([&] { return model->entries().size() == 1; }))
        << "the recording was saved";
}

TEST(RecordingPanelSelfTestRunTest, TheHoldVariableKeepsTheApplicationOpenAfterCompleteEvenWhenEmpty)
{
    QTemporaryDir runtime;
    QTemporaryDir home;
    QTemporaryDir library;
    QHash<QString, QString> environment = test::privateHomeEnvironment(home.path());
    environment.insert(QStringLiteral("GL_SELFTEST_TIMEOUT"), QStringLiteral("5"));
    // Set but empty on purpose: the variable's presence turns the hold on, not its value.
    environment.insert(QStringLiteral("GL_SELFTEST_HOLD"), QString());
    test::AppRun run(runtime.path(),
                     {QStringLiteral("--library"), library.path(), QStringLiteral("--self-test-hud"),
                      QStringLiteral("--no-env"), QStringLiteral("--no-keychain")},
                     environment);
    ASSERT_TRUE(run.waitForOutput(QStringLiteral("[JournalGlimm] self-test-hud: complete")))
        << run.output().toStdString();
    // Past the watchdog's 5 s too: the hold turns it off.
    QThread::sleep(2);
    EXPECT_TRUE(run.isRunning()) << run.output().toStdString();
    ::kill(pid_t(run.processId()), SIGTERM);
    ASSERT_TRUE(run.waitForExit());
    // Exit code 0 after SIGTERM shows that the application handles the signal and shuts down in
    // order.
    EXPECT_EQ(run.exitCode(), 0) << run.output().toStdString();
    const QStringList lines = test::scenarioLines(run.output(), recordingPanelPrefix);
    EXPECT_TRUE(lines.contains("stopped state=idle hud showing=false entries=0 main window visible=false"))
        << run.output().toStdString();
    EXPECT_EQ(lines.last(), "complete");
}

} // namespace jg
