// The recording safety wiring against a fake logind on a private session bus
// (scripts/with-session-bus), which the process's power monitor reaches as
// its system bus. The monitor and its handlers live as long as the process,
// so each test runs in a process of its own.
#include "JournalGlimm/Recording/RecordingSafety.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/RecordingSafetyDebug.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "Platform/Power/TerminationSignal.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeAudioSource.h"
#include "support/FakeLogind.h"
#include "support/FakePanels.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace jg {

namespace {

using namespace std::chrono_literals;
using test::processEventsFor;
using test::processEventsUntil;

// The start of the line logged for a recovery after a wake. The tests count passes by counting
// lines with this prefix.
const QString recoveryLine = QStringLiteral("recovery after wake: ");

// Gives a test a loaded model whose recorder hears a fake audio input and whose power events come
// from a fake logind. The safety wiring isn't installed here; a test calls install() itself before
// it sends a signal.
class RecordingSafetyTest : public ::testing::Test {
protected:
    // A skip here also skips the test's body, but TearDown still runs and then finds no model.
    void SetUp() override
    {
        if (const std::optional<QString> why = test::privateSessionBusUnavailable()) {
            GTEST_SKIP() << why->toStdString();
        }
        // The monitor looks for logind on the system bus: here, the private one.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", qgetenv("DBUS_SESSION_BUS_ADDRESS"));
        // Owns its place on the same bus that the system bus address now points to, which is how
        // the monitor and this fake meet.
        logind = std::make_unique<test::FakeLogind>(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
        ASSERT_TRUE(logind->setUpError().isEmpty()) << logind->setUpError().toStdString();
        // The sleep test waits for recorded seconds to pass, so the fake input delivers its audio
        // at the speed of real sound.
        input.setPace(FakeAudioInput::Pace::realTime);
        fixture.recorder = {.audioSource = input.factory()};
        model = fixture.make();
        ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    }

    // A test that stopped at a failed assertion may leave a recording running; it is discarded
    // before the model goes.
    void TearDown() override
    {
        if (model && model->recorder().isActive()) {
            model->recorder().discard();
        }
    }

    void install()
    {
        // A sleep signal sent before the monitor listens would be lost, so the helper waits for
        // the delay lock, the sign that the monitor is watching.
        RecordingSafety::install(model->recordingSafetyHost());
        // The monitor holds its delay lock once it watches logind.
        ASSERT_TRUE(logind->waitForLockCount(1, 10s));
    }

    test::FakePanels panels;
    FakeAudioInput input;
    std::unique_ptr<test::FakeLogind> logind;
    test::ModelFixture fixture;
    // Declared after the input, the fake logind and the fixture, so that it is destroyed before
    // them.
    std::unique_ptr<AppModel> model;
    test::LogRecorder log;
};

// Follows one recording through a sleep: it pauses, survives the recovery that a wake starts, and
// becomes an entry once the auto-stop is set and another wake arrives. The pass must not take the
// paused files for those of a crashed recording, or the same audio would end up in an entry while
// the recorder still holds it.
TEST_F(RecordingSafetyTest, ARecordingPausedBySleepStaysWithTheRecorderUntilTheAutoStopSavesAndProcessesIt)
{
    install();
    VoiceRecorder& recorder = model->recorder();
    recorder.start(model->store()->recoveryFolderURL());
    // A little more than the 1.5 s that the saved entry must last at the end.
    ASSERT_TRUE(processEventsUntil([&] { return recorder.elapsed() >= 1.6; }));
    const QString id = *recorder.currentID();

    // In logind's signal, true announces the sleep and false the return from it.
    logind->sendPrepareForSleep(true);
    ASSERT_TRUE(
        processEventsUntil([&] { return recorder.pauseReason() == VoiceRecorder::PauseReason::sleep; }));
    // Two wakes half a second apart: one recovery, which leaves the paused
    // recording alone.
    logind->sendPrepareForSleep(false);
    ASSERT_TRUE(log.waitFor(QStringLiteral("power: did wake (")));
    processEventsFor(500ms);
    logind->sendPrepareForSleep(false);
    ASSERT_TRUE(log.waitFor(recoveryLine));
    // Long enough for a second pass to show itself in the log if the two wakes hadn't been merged
    // into one.
    processEventsFor(1500ms);
    EXPECT_EQ(log.linesStartingWith(recoveryLine),
              QStringList{"recovery after wake: 0 restored, 0 unrecoverable, 0 to retry"});
    EXPECT_EQ(recorder.state(), VoiceRecorder::State::paused);
    EXPECT_EQ(recorder.currentID(), id);
    EXPECT_TRUE(model->store()->listAll(true).isEmpty());

    // "--sleep-auto-stop 0.1": the next wake stops and saves it soon after.
    RecordingSafetyDebug::parse(
        {QStringLiteral("journalglimm"), QStringLiteral("--sleep-auto-stop"), QStringLiteral("0.1")})
        .apply(model->recordingSafetyHost().debug);
    EXPECT_EQ(recorder.autoStopAfterSleep(), 0.1);
    // No new sleep is needed: the recorder is still paused from the first one, so this wake is
    // enough to start the short auto-stop.
    logind->sendPrepareForSleep(false);
    ASSERT_TRUE(processEventsUntil([&] { return model->store()->listAll(true).size() == 1; }));
    const Entry saved = model->store()->listAll(true).first();
    EXPECT_EQ(saved.source, EntrySource::voice);
    EXPECT_GE(saved.duration, 1.5);
    // Either sign counts, because the pipeline may have moved the entry past its first stage
    // between two polls.
    EXPECT_TRUE(processEventsUntil([&] {
        const std::optional<Entry> listed = model->entry(saved.id);
        return model->processingStartedAt().contains(saved.id) ||
               (listed && listed->pipeline.stage != PipelineStage::recorded);
    })) << "the saved entry is handed to the pipeline";
    EXPECT_EQ(recorder.state(), VoiceRecorder::State::idle);
    // The recovery this wake started finds nothing left.
    ASSERT_TRUE(processEventsUntil([&] { return log.linesStartingWith(recoveryLine).size() == 2; }));
}

// The activity is held from the first entry in processing to the last: adding "b" takes no second
// token, and removing "a" releases nothing while "b" is still there.
TEST_F(RecordingSafetyTest, TheWritingActivityFollowsTheEntriesInProcessing)
{
    install();
    struct Counts {
        int taken = 0;
        int released = 0;
    };
    // Shared with the provider and the tokens' deleters, so the counters outlive this function if
    // a token is released late.
    auto counts = std::make_shared<Counts>();
    VoiceRecorder::setActivityProvider([counts](const QString& reason, bool) -> VoiceRecorder::ActivityToken {
        if (reason != QLatin1String("Journal Glimm is writing an entry")) {
            // Requests for other reasons get no token and stay out of the counts.
            return nullptr;
        }
        ++counts->taken;
        // The pointer is null, but the shared pointer still owns its deleter, which runs when the
        // last copy goes. That is how a release is counted.
        return std::shared_ptr<void>(nullptr, [counts](void*) { ++counts->released; });
    });
    const QDateTime now = fixture.clock->now();

    model->setProcessingStartedAt(QStringLiteral("a"), now);
    EXPECT_TRUE(VoiceRecorder::holdsProcessingActivity());
    model->setProcessingStartedAt(QStringLiteral("b"), now);
    model->setProcessingStartedAt(QStringLiteral("a"), std::nullopt);
    EXPECT_TRUE(VoiceRecorder::holdsProcessingActivity());
    EXPECT_EQ(counts->taken, 1);
    EXPECT_EQ(counts->released, 0);
    model->setProcessingStartedAt(QStringLiteral("b"), std::nullopt);
    EXPECT_FALSE(VoiceRecorder::holdsProcessingActivity());
    EXPECT_EQ(counts->taken, 1);
    EXPECT_EQ(counts->released, 1);

    // The provider is set for the whole class, so the counting one is taken out again.
    VoiceRecorder::setActivityProvider({});
}

// The child: a model whose delete still offers its undo, with the safety
// wiring installed, waiting for SIGTERM.
TEST(RecordingSafetyChildTest, WaitsForSigterm)
{
    // The parent test passes the library's path in this variable. Without it the test skips
    // itself, so a plain run of all tests doesn't wait here.
    const QString library = qEnvironmentVariable("JG_SAFETY_LIBRARY");
    if (library.isEmpty()) {
        GTEST_SKIP() << "runs only as the child of the SIGTERM test";
    }
    // The parent blocked the signal in the child before the program started, and a signal mask
    // survives exec.
    ASSERT_TRUE(TerminationSignal::isBlocked());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    test::FakePanels panels;
    test::ModelFixture fixture;
    auto model = fixture.make({QStringLiteral("--library"), library});
    ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    Entry entry = EntryStoreFixtures::sampleEntry(QStringLiteral("2025-03-14_080000_abcde"),
                                                  EntryStoreFixtures::march14(8));
    entry.source = EntrySource::voice;
    entry.audio = AudioInfo{QStringLiteral("audio.m4a"), 5, std::nullopt};
    const Entry stored = model->store()->create(entry);
    // The entry above only names its audio, so the file is put in place by hand; the parent later
    // checks that it is gone.
    QFile audio(model->store()->audioURL(stored));
    ASSERT_TRUE(audio.open(QIODevice::WriteOnly));
    audio.write("audio");
    audio.close();
    // The entry went straight into the store, so the model has to read the library again before it
    // can delete it.
    model->reloadEntries();
    model->requestDelete(stored.id);
    model->confirmDelete();
    // This is the state the signal must meet: deleted, but with the undo still open.
    ASSERT_TRUE(model->deleteUndo().has_value());
    RecordingSafety::install(model->recordingSafetyHost());
    std::printf("JG-CHILD-READY\n");
    // Standard output is a pipe here and buffered, so without the flush the parent would wait for
    // a line that hasn't left the process.
    std::fflush(stdout);
    // Keeps the event loop turning so that the signal can be handled. Getting past this line is a
    // failure and gives a nonzero exit code.
    processEventsFor(60s);
    FAIL() << "SIGTERM did not end the process";
}

// Starts this same test program again, filtered down to the waiting child, sends it SIGTERM and
// then reads the library it left behind. A process of its own is needed because the handling under
// test ends the process.
TEST(RecordingSafetySigtermTest, SigtermMakesAPendingDeleteFinalAndExitsWithZero)
{
    QTemporaryDir library;
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--gtest_filter=RecordingSafetyChildTest.WaitsForSigterm")});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("JG_SAFETY_LIBRARY"), library.path());
    child.setProcessEnvironment(environment);
    // As main blocks it before any thread starts.
    child.setChildProcessModifier([] { TerminationSignal::block(); });
    child.start();
    ASSERT_TRUE(child.waitForStarted(10'000));
    QByteArray output;
    QElapsedTimer waiting;
    waiting.start();
    // Stops at the ready line, after 60 s, or as soon as the child has ended, whichever comes
    // first.
    while (!output.contains("JG-CHILD-READY") && waiting.elapsed() < 60'000 &&
           child.state() == QProcess::Running) {
        child.waitForReadyRead(100);
        output += child.readAllStandardOutput();
    }
    ASSERT_TRUE(output.contains("JG-CHILD-READY"))
        << output.toStdString() << child.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
    ASSERT_TRUE(child.waitForFinished(15'000));
    // A process that dies of the signal itself is reported as a crash exit, so this shows that the
    // signal was handled.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();

    // A new store, so the checks see what the child wrote to disk.
    EntryStore store(library.path());
    const Entry deleted = store.load(QStringLiteral("2025-03-14_080000_abcde"));
    // The entry's record remains and is marked deleted; what goes is its audio, both the mention
    // in the record and the file.
    EXPECT_TRUE(deleted.deleted);
    EXPECT_EQ(deleted.audio, std::nullopt) << "the delete is final, not waiting for its undo";
    EXPECT_FALSE(QFileInfo::exists(store.entryFolderURL(deleted.id) + QStringLiteral("/audio.m4a")));
}

} // namespace

} // namespace jg
