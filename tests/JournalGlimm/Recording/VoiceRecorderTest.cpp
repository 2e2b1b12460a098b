/*
 * Drives a VoiceRecorder through start, pause, sleep, wake, stop, discard and termination, using a
 * fake input, a fixed clock and a temporary folder. A test usually pushes audio in and ticks the
 * meter by hand, then calls settle() so that file work and its posted results are finished before
 * the folder or the marker is read. The checks look at the recorder's state, the files and marker
 * on disk, captured log lines and, where it matters, the decoded audio. Some tests replace the
 * recorder to count or fail its file writes, and one runs the real meter loop.
 */
#include "JournalGlimm/Recording/VoiceRecorder.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Recording/AudioExport.h"
#include "JournalGlimm/Recording/RecorderError.h"
#include "support/AwaitTask.h"
#include "support/DecodedAudio.h"
#include "support/FakeAudioSource.h"
#include "support/FillingDisk.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace jg {
namespace {

// The recorder's clock stands still at this moment, so creation and auto-stop times can be
// compared exactly.
const QDateTime startTime(QDate(2026, 3, 1), QTime(8, 15), QTimeZone::utc());

// Collects log lines (from any thread) while it lives.
class RecorderLogLines {
public:
    RecorderLogLines()
    {
        // The sink captures this object, so it must not stay installed after the object is gone;
        // the destructor replaces it with an empty one. The mutex is needed because lines are
        // appended on the logging thread while a test searches them.
        setLogSink([this](const QString& line) {
            const std::lock_guard lock(m_mutex);
            m_lines.append(line);
        });
    }
    ~RecorderLogLines() { setLogSink({}); }
    bool contains(const QString& text) const
    {
        const std::lock_guard lock(m_mutex);
        for (const QString& line : m_lines) {
            if (line.contains(text)) {
                return true;
            }
        }
        return false;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

// Counts the flushes to disk of segment files.
class CountingFileCalls : public FileSystemCalls {
public:
    int fsync(int fd) const override
    {
        ++flushes;
        return FileSystemCalls::fsync(fd);
    }
    // Mutable because fsync() is const, and atomic because the count can be raised on a different
    // thread from the one that reads it.
    mutable std::atomic<int> flushes = 0;
};

class VoiceRecorderTest : public ::testing::Test {
protected:
    VoiceRecorderTest() { m_recorder = makeRecorder({.runsMeterLoop = false}); }

    // The fake input and a fixed clock; the tests tick the meter themselves
    // unless the options say otherwise.
    std::unique_ptr<VoiceRecorder> makeRecorder(VoiceRecorder::Options options)
    {
        // The source and the clock are set last, so values a test passes for these two are
        // overwritten; its other options are kept.
        options.audioSource = m_input.factory();
        options.clock = [] {
            return startTime;
        };
        return std::make_unique<VoiceRecorder>(std::move(options));
    }

    // Meant to be called before a recording starts: the old recorder is destroyed by the
    // assignment, and the new one takes its audio from the same m_input.
    void replaceRecorder(VoiceRecorder::Options options) { m_recorder = makeRecorder(std::move(options)); }

    QString folder() const { return m_library.path() + QStringLiteral("/recovery"); }
    QString path(const QString& name) const { return folder() + u'/' + name; }
    // Sorted by name, so tests can compare whole lists. A folder that doesn't exist gives an empty
    // list.
    QStringList filesInFolder() const { return QDir(folder()).entryList(QDir::Files, QDir::Name); }
    // Needs a current recording, because it dereferences currentID(). After a stop or discard the
    // ID is gone, and a test has to read the marker through an ID it saved earlier.
    RecordingMarker marker() const
    {
        return RecordingMarker::read(path(*m_recorder->currentID() + ".recording.json"));
    }

    // Plays audio into the open segment and lets the meter tick once.
    void record(double seconds)
    {
        m_input.deliver(seconds);
        m_recorder->meterTick();
    }

    // Runs posted results (marker writes, failure notices) on this thread.
    void settle()
    {
        // The order matters: the file work has to finish first, because it posts the results that
        // processEvents() then delivers. The other way round, those results would still be waiting
        // when the test goes on.
        m_recorder->waitForFileWork();
        QCoreApplication::processEvents();
    }

    // Waits for the export to finish and returns its result; a failed export comes out as an
    // exception.
    VoiceRecorder::StoppedRecording stop() { return AwaitTask::result(m_recorder->stop()); }

    // Members are destroyed in reverse order, so the recorder goes first, while the fake input and
    // the folder it works with still exist.
    QTemporaryDir m_library;
    FakeAudioInput m_input;
    std::unique_ptr<VoiceRecorder> m_recorder;
};

TEST_F(VoiceRecorderTest, PauseSleepAndResumeEndInOneM4AAndAnExportedMarker)
{
    m_recorder->start(folder());
    // Kept in a local because currentID() is empty once the recording has stopped.
    const QString id = *m_recorder->currentID();
    EXPECT_TRUE(EntryID::isValid(id));
    EXPECT_EQ(m_recorder->state(), VoiceRecorder::State::recording);
    EXPECT_EQ(m_recorder->startedAt(), startTime);
    settle();
    EXPECT_EQ(filesInFolder(), QStringList({id + ".aac", id + ".recording.json"}));
    EXPECT_TRUE(marker().hasState(RecordingMarker::State::recording));
    record(1.0);

    // A pause by the user keeps the segment open; the resume continues it.
    m_recorder->pause();
    EXPECT_EQ(m_recorder->state(), VoiceRecorder::State::paused);
    EXPECT_EQ(m_recorder->pauseReason(), VoiceRecorder::PauseReason::user);
    EXPECT_EQ(m_input.deliver(1.0), 0) << "nothing is captured while paused";
    settle();
    EXPECT_TRUE(marker().hasState(RecordingMarker::State::paused));
    m_recorder->resume();
    EXPECT_EQ(m_recorder->segments(), QStringList{id + ".aac"});
    record(1.0);
    // Elapsed time counts captured audio and not time passed: 1.0 s before the pause and 1.0 s
    // after it. The second offered during the pause is not in it.
    EXPECT_NEAR(m_recorder->elapsed(), 2.0, 1e-9);

    // Sleep closes the segment; after the wake the resume opens the next one.
    m_recorder->prepareForSleep();
    EXPECT_EQ(m_recorder->pauseReason(), VoiceRecorder::PauseReason::sleep);
    settle();
    EXPECT_TRUE(marker().hasState(RecordingMarker::State::pausedForSleep));
    m_recorder->didWake();
    // The default delay is 600 s; on the fixed clock that is 08:25, ten minutes after the start
    // time.
    EXPECT_EQ(m_recorder->autoStopAt(), startTime.addSecs(600));
    m_recorder->resume();
    EXPECT_FALSE(m_recorder->autoStopAt().has_value());
    EXPECT_EQ(m_recorder->segments(), QStringList({id + ".aac", id + ".part2.aac"}));
    // Two sources for three stretches of audio: the user's pause kept the first source, and only
    // the sleep made a new one necessary.
    EXPECT_EQ(m_input.sourcesMade(), 2);
    record(1.0);
    EXPECT_NEAR(m_recorder->elapsed(), 3.0, 1e-9) << "elapsed continues from the first segment";
    settle();
    EXPECT_EQ(marker().segments, m_recorder->segments());

    // Created only now, so that it counts the changes made by the stop and none of the earlier
    // pauses and resumes.
    QSignalSpy stateChanges(m_recorder.get(), &VoiceRecorder::stateChanged);
    const VoiceRecorder::StoppedRecording stopped = stop();
    EXPECT_EQ(stateChanges.count(), 2) << "finishing, then idle";
    EXPECT_EQ(m_recorder->state(), VoiceRecorder::State::idle);
    EXPECT_FALSE(m_recorder->currentID().has_value());
    EXPECT_EQ(stopped.id, id);
    EXPECT_EQ(stopped.createdAt, startTime);
    EXPECT_EQ(stopped.url, path(id + ".m4a"));
    // Each segment carries the encoder's priming and a padded last frame.
    EXPECT_NEAR(stopped.duration, 3.0, 0.15);

    settle();
    // The export replaces both segments with the M4A, but the marker stays until finish() is
    // called for this recording.
    EXPECT_EQ(filesInFolder(), QStringList({id + ".m4a", id + ".recording.json"}));
    const RecordingMarker exported = RecordingMarker::read(path(id + ".recording.json"));
    EXPECT_TRUE(exported.hasState(RecordingMarker::State::exported));
    EXPECT_EQ(exported.segments, QStringList());
    EXPECT_EQ(exported.createdAt, startTime);
    ASSERT_TRUE(exported.elapsed.has_value());
    // The marker now carries the length of the exported file, which differs slightly from the 3.0
    // s captured.
    EXPECT_NEAR(*exported.elapsed, stopped.duration, 0.05);

    const DecodedAudio::Samples audio = DecodedAudio::decode(stopped.url);
    EXPECT_NEAR(audio.seconds(), stopped.duration, 0.05);
    EXPECT_NEAR(DecodedAudio::rmsDecibels(audio.mono), -10, 1.5);

    m_recorder->finish(id, folder());
    settle();
    EXPECT_EQ(filesInFolder(), QStringList{id + ".m4a"}) << "the import moves the M4A away itself";
}

TEST_F(VoiceRecorderTest, TheLengthLimitIsReportedOncePerRecording)
{
    int reports = 0;
    m_recorder->setMaxDuration(1.0);
    m_recorder->setOnLimitReached([&] { ++reports; });

    // The audio adds up to 0.6, 1.2, 1.7 and at last 2.2 s against a limit of 1.0 s, so only the
    // second tick crosses it. The sleep in between puts the last stretch into a second segment,
    // which must not count as a new recording.
    m_recorder->start(folder());
    record(0.6);
    EXPECT_EQ(reports, 0);
    record(0.6);
    EXPECT_EQ(reports, 1);
    record(0.5);
    m_recorder->meterTick();
    m_recorder->pause();
    m_recorder->resume();
    m_recorder->prepareForSleep();
    m_recorder->resume();
    record(0.5);
    EXPECT_EQ(reports, 1) << "later ticks, pauses and segments stay above the limit silently";
    EXPECT_EQ(m_recorder->state(), VoiceRecorder::State::recording) << "the limit changes no state";

    m_recorder->discard();
    m_recorder->start(folder());
    record(1.2);
    EXPECT_EQ(reports, 2) << "a new recording reports again";
}

TEST_F(VoiceRecorderTest, AFailedFirstMarkerWriteFailsTheStartAndLeavesNothing)
{
    RecorderLogLines log;
    // The writer throws in place of writing, as a full disk would. The first marker is written
    // within start(), so the exception reaches the caller there.
    replaceRecorder(
        {.writeMarker = [](const RecordingMarker&,
                           const QString&) { throw JournalError::storage(QStringLiteral("disk full")); },
         .runsMeterLoop = false});
    // Caught by hand rather than with EXPECT_THROW, because the text of the error is checked too.
    try {
        m_recorder->start(folder());
        FAIL() << "start succeeded without a marker";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.errorDescription(), QStringLiteral("Storage problem: disk full"));
    }
    settle();
    EXPECT_EQ(m_recorder->state(), VoiceRecorder::State::idle);
    EXPECT_FALSE(m_recorder->currentID().has_value());
    EXPECT_FALSE(m_recorder->startedAt().has_value());
    EXPECT_EQ(m_input.starts(), 0) << "no audio is captured into a file no marker names";
    EXPECT_EQ(filesInFolder(), QStringList());
    EXPECT_TRUE(
        log.contains(QStringLiteral("recorder: could not write the marker: Storage problem: disk full")));
}

TEST_F(VoiceRecorderTest, StartFailuresLeaveTheRecorderIdleWithNothingOnDisk)
{
    m_input.setFailsToStart(true);
    try {
        m_recorder->start(folder());
        FAIL() << "started without an input";
    } catch (const RecorderError& error) {
        EXPECT_EQ(error.code(), RecorderError::Code::couldNotStart);
    }
    settle();
    EXPECT_EQ(m_recorder->state(), VoiceRecorder::State::idle);
    EXPECT_FALSE(m_recorder->currentID().has_value());
    EXPECT_EQ(filesInFolder(), QStringList());
    m_input.setFailsToStart(false);

    // A second start is refused in every state but idle, and changes nothing:
    // not the recording, not its files, not the input.
    const std::function<void()> intoState[] = {
        [] {},
        [this] { m_recorder->pause(); },
    };
    const auto refusedStart = [this] {
        try {
            m_recorder->start(folder());
        } catch (const RecorderError& error) {
            return error.code();
        }
        ADD_FAILURE() << "a second start succeeded";
        // Only reached when start() didn't throw. The value differs from the expected
        // alreadyRecording, so the caller's comparison fails as well.
        return RecorderError::Code::couldNotStart;
    };
    for (const auto& enter : intoState) {
        m_recorder->start(folder());
        record(0.5);
        enter();
        settle();
        // Everything a refused start could disturb is noted here and compared again after
        // settle(), so that a late file write would show up too.
        const auto id = m_recorder->currentID();
        const auto state = m_recorder->state();
        const QStringList segments = m_recorder->segments();
        const QStringList files = filesInFolder();
        const RecordingMarker before = marker();
        const int inputStarts = m_input.starts();
        EXPECT_EQ(refusedStart(), RecorderError::Code::alreadyRecording);
        settle();
        EXPECT_EQ(m_recorder->currentID(), id);
        EXPECT_EQ(m_recorder->state(), state);
        EXPECT_EQ(m_recorder->segments(), segments);
        EXPECT_EQ(filesInFolder(), files);
        EXPECT_EQ(marker(), before);
        EXPECT_EQ(m_input.starts(), inputStarts);
        m_recorder->discard();
    }
    m_recorder->startDemo();
    EXPECT_EQ(refusedStart(), RecorderError::Code::alreadyRecording);
    m_recorder->stopDemo();
}

TEST_F(VoiceRecorderTest, DiscardDeletesEverySegmentAndTheMarkerButNothingElse)
{
    m_recorder->start(folder());
    const QString id = *m_recorder->currentID();
    record(1.0);
    // A sleep followed by a resume is what gives the recording its second segment; a plain pause
    // would continue the first.
    m_recorder->prepareForSleep();
    m_recorder->resume();
    record(1.0);
    settle();
    // A file of another name shows that discard() removes the recording's own files and doesn't
    // empty the folder.
    QFile unrelated(path(QStringLiteral("notes.txt")));
    ASSERT_TRUE(unrelated.open(QIODevice::WriteOnly));
    unrelated.close();
    ASSERT_EQ(filesInFolder(), QStringList({id + ".aac", id + ".part2.aac", id + ".recording.json",
                                            QStringLiteral("notes.txt")}));

    m_recorder->discard();
    EXPECT_EQ(m_recorder->state(), VoiceRecorder::State::idle);
    EXPECT_FALSE(m_recorder->currentID().has_value());
    settle();
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("notes.txt")});
}

// Audio is delivered without any meter tick, so the flushes have to follow the amount of audio
// alone. 29 s stay below the first mark; the next 66 s arrive in one delivery and still cause
// three flushes, one for each mark passed.
TEST_F(VoiceRecorderTest, OpenSegmentsAreFlushedToDiskEveryThirtySecondsOfAudio)
{
    CountingFileCalls calls;
    replaceRecorder({.segmentFileCalls = &calls, .runsMeterLoop = false});
    m_recorder->start(folder());

    m_input.deliver(29);
    settle();
    EXPECT_EQ(calls.flushes, 0);
    m_input.deliver(66); // 95 s in all: past 30, 60 and 90 s
    settle();
    EXPECT_EQ(calls.flushes, 3);

    m_recorder->pause(); // the segment stays open
    settle();
    EXPECT_EQ(calls.flushes, 3);
    m_recorder->prepareForSleep(); // closing a segment flushes it
    settle();
    EXPECT_EQ(calls.flushes, 4);
    m_recorder->discard();
}

TEST_F(VoiceRecorderTest, TheMarkerIsRefreshedEveryThirtySecondsOfAudio)
{
    std::atomic<int> writes = 0;
    // Counts each write and then does the real one, so that marker() still finds a file to read.
    replaceRecorder({.writeMarker =
                         [&](const RecordingMarker& marker, const QString& path) {
                             ++writes;
                             marker.write(path);
                         },
                     .runsMeterLoop = false});
    m_recorder->start(folder());
    // Checked without settle(): the first marker is already written when start() returns.
    EXPECT_EQ(writes, 1);
    for (int second = 1; second <= 61; ++second) {
        record(1.0);
        // Lets a marker write finish before the next second is recorded, so the count and the file
        // are up to date at every step.
        settle();
    }
    EXPECT_EQ(writes, 3) << "at the start, after 30 s and after 60 s";
    // 61 s were recorded, but the file holds the value of its last refresh, at 60 s.
    EXPECT_NEAR(*marker().elapsed, 60.0, 1e-9);
    m_recorder->discard();
}

TEST_F(VoiceRecorderTest, AnInputThatFailsToResumeAfterSleepLeavesTheRecordingPausedForDeviceLoss)
{
    m_recorder->start(folder());
    const QString id = *m_recorder->currentID();
    record(1.0);
    m_recorder->prepareForSleep();
    m_recorder->didWake();

    // The input breaks between the wake and the resume, so the resume fails when it tries to open
    // the second segment.
    m_input.setFailsToStart(true);
    m_recorder->resume();
    EXPECT_EQ(m_recorder->state(), VoiceRecorder::State::paused);
    EXPECT_EQ(m_recorder->pauseReason(), VoiceRecorder::PauseReason::deviceLost);
    // The segment that couldn't start is neither listed nor left on disk. That is why the next
    // successful resume can use the name part2 again.
    EXPECT_EQ(m_recorder->segments(), QStringList{id + ".aac"});
    settle();
    EXPECT_FALSE(QFileInfo::exists(path(id + ".part2.aac")));
    const RecordingMarker written = marker();
    EXPECT_TRUE(written.hasState(RecordingMarker::State::deviceLost));
    EXPECT_EQ(written.segments, QStringList{id + ".aac"});

    m_input.setFailsToStart(false);
    m_recorder->resume();
    EXPECT_EQ(m_recorder->segments(), QStringList({id + ".aac", id + ".part2.aac"}));
    m_recorder->discard();
    settle();
    EXPECT_EQ(filesInFolder(), QStringList());
}

TEST_F(VoiceRecorderTest, AnInputThatDiesWhileRecordingClosesItsSegmentOnce)
{
    RecorderLogLines log;
    m_recorder->start(folder());
    const QString id = *m_recorder->currentID();
    record(1.0);
    m_input.failRunning(QStringLiteral("the fake input went away"));
    // The failure notice is posted, so the recorder pauses only when events are processed here.
    settle();
    EXPECT_EQ(m_recorder->state(), VoiceRecorder::State::paused);
    EXPECT_EQ(m_recorder->pauseReason(), VoiceRecorder::PauseReason::deviceLost);
    EXPECT_TRUE(log.contains(QStringLiteral("recorder: the fake input went away; closing the segment")));
    EXPECT_TRUE(log.contains(QStringLiteral("recorder: segment 1 closed (deviceLost), elapsed 1.0 s")));

    // The next segment records; a late notice of the first one is ignored.
    m_recorder->resume();
    record(0.5);
    m_recorder->inputDeviceLost();
    EXPECT_EQ(m_recorder->pauseReason(), VoiceRecorder::PauseReason::deviceLost);
    m_recorder->resume();
    // Each loss closed the segment that was open at the time, so the two resumes opened part2 and
    // part3.
    EXPECT_EQ(m_recorder->segments(), QStringList({id + ".aac", id + ".part2.aac", id + ".part3.aac"}));
    EXPECT_EQ(m_recorder->state(), VoiceRecorder::State::recording);
    m_recorder->discard();
}

TEST_F(VoiceRecorderTest, ADiskThatFillsWhileRecordingPausesTheRecordingWithWholeFrames)
{
    RecorderLogLines log;
    // The disk fills up before the 5 s recorded below are written, so the write error comes in the
    // middle of a segment.
    FillingDisk disk(20'000);
    replaceRecorder({.segmentFileCalls = &disk, .runsMeterLoop = false});
    m_recorder->start(folder());
    const QString id = *m_recorder->currentID();
    record(5.0);
    settle();
    EXPECT_EQ(m_recorder->state(), VoiceRecorder::State::paused);
    // A failed write pauses with the same reason as a lost input; only the log line tells the two
    // apart.
    EXPECT_EQ(m_recorder->pauseReason(), VoiceRecorder::PauseReason::deviceLost);
    EXPECT_TRUE(log.contains(QStringLiteral("recorder: encode error: Storage problem: Could not write ") +
                             id + QStringLiteral(".aac")));
    const auto scan = ADTS::scanFile(path(id + ".aac"));
    ASSERT_TRUE(scan.has_value());
    EXPECT_GT(scan->frames, 0);
    // Equal counts mean that the file ends on a frame boundary, with no part of a frame left
    // behind by the failed write.
    EXPECT_EQ(scan->validBytes, scan->totalBytes);
    m_recorder->discard();
}

TEST_F(VoiceRecorderTest, SleepWhilePausedByTheUserClosesTheSegmentAndKeepsTheUsersPause)
{
    m_recorder->start(folder());
    record(1.0);
    m_recorder->pause();
    m_recorder->prepareForSleep();
    // The sleep doesn't replace the user's reason. That it closed the segment all the same shows
    // below, where the resume opens a second one.
    EXPECT_EQ(m_recorder->pauseReason(), VoiceRecorder::PauseReason::user);
    settle();
    EXPECT_TRUE(marker().hasState(RecordingMarker::State::paused));
    m_recorder->didWake();
    EXPECT_FALSE(m_recorder->autoStopAt().has_value()) << "no auto-stop after a pause of the user's";
    m_recorder->resume();
    EXPECT_EQ(m_recorder->segments().size(), 2);
    m_recorder->discard();
}

TEST_F(VoiceRecorderTest, AutoStopAfterTheWakeCallsItsHandlerOnce)
{
    RecorderLogLines log;
    int autoStops = 0;
    // Shortened from the default of 600 s, so that the test can wait for the real timer.
    m_recorder->setAutoStopAfterSleep(0.05);
    m_recorder->setOnAutoStop([&] { ++autoStops; });
    m_recorder->start(folder());
    record(1.0);
    m_recorder->prepareForSleep();
    m_recorder->didWake();
    EXPECT_TRUE(m_recorder->autoStopAt().has_value());
    EXPECT_TRUE(QTest::qWaitFor([&] { return autoStops > 0; }, 5000));
    // Twice the delay, enough for a wrongly repeated timer to fire again and be counted.
    QTest::qWait(100);
    EXPECT_EQ(autoStops, 1);
    EXPECT_FALSE(m_recorder->autoStopAt().has_value());
    // The delay of 0.05 s appears as 0 in whole seconds.
    EXPECT_TRUE(log.contains(QStringLiteral("recorder: not resumed 0 s after waking; stopping and saving")));

    // A sleep before the delay ends cancels it.
    m_recorder->didWake();
    m_recorder->prepareForSleep();
    EXPECT_FALSE(m_recorder->autoStopAt().has_value());
    QTest::qWait(150);
    EXPECT_EQ(autoStops, 1);
    m_recorder->discard();
}

TEST_F(VoiceRecorderTest, TerminationClosesTheSegmentAndMarksTheRecordingInterrupted)
{
    m_recorder->finalizeForTermination(); // idle: nothing happens
    m_recorder->start(folder());
    const QString id = *m_recorder->currentID();
    record(1.0);
    m_recorder->pause();
    m_recorder->finalizeForTermination();
    EXPECT_EQ(m_recorder->state(), VoiceRecorder::State::paused);
    // Read without settle(), because a process about to end has no later chance to finish file
    // work.
    const RecordingMarker written = marker(); // on disk without waiting
    EXPECT_TRUE(written.hasState(RecordingMarker::State::interrupted));
    EXPECT_EQ(written.segments, QStringList{id + ".aac"});
    ASSERT_TRUE(AudioExport::duration(path(id + ".aac")).has_value());
    EXPECT_NEAR(*AudioExport::duration(path(id + ".aac")), 1.0, 0.1) << "the held-back frames were written";
    m_recorder->discard();
}

// Each demo tick adds 0.05 s, so 20 ticks make 1.0 s without any input. A demo can't be stopped
// into a recording: stop() throws, and stopDemo() is what ends it. Even finalizeForTermination()
// must not create the folder.
TEST_F(VoiceRecorderTest, DemoRunsTheStateMachineWithoutFiles)
{
    m_recorder->startDemo();
    EXPECT_TRUE(m_recorder->isDemo());
    EXPECT_EQ(m_recorder->state(), VoiceRecorder::State::recording);
    for (int tick = 0; tick < 20; ++tick) {
        m_recorder->meterTick();
    }
    EXPECT_NEAR(m_recorder->elapsed(), 1.0, 1e-9);
    EXPECT_EQ(m_recorder->meter().ticks(), 20);
    m_recorder->pause();
    m_recorder->meterTick();
    EXPECT_NEAR(m_recorder->elapsed(), 1.0, 1e-9) << "a paused demo stands still";
    m_recorder->resume();
    EXPECT_THROW(AwaitTask::result(m_recorder->stop()), RecorderError);
    m_recorder->finalizeForTermination();
    m_recorder->stopDemo();
    EXPECT_EQ(m_recorder->state(), VoiceRecorder::State::idle);
    EXPECT_FALSE(m_recorder->isDemo());
    EXPECT_EQ(m_input.sourcesMade(), 0);
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(VoiceRecorderTest, SilentInputRaisesHearsNothingOnTheRecorder)
{
    // A level of minus infinity decibels is complete silence.
    m_input.setLevel(-std::numeric_limits<double>::infinity());
    m_recorder->start(folder());
    QSignalSpy hearsNothing(m_recorder.get(), &VoiceRecorder::hearsNothingChanged);
    // Each round records 0.05 s, so round 60 ends at 3.00 s and must still be quiet; the notice
    // comes at round 61, after 3.05 s.
    for (int tick = 1; tick <= 61; ++tick) {
        record(0.05);
        EXPECT_EQ(m_recorder->hearsNothing(), tick == 61) << tick;
    }
    EXPECT_EQ(hearsNothing.count(), 1);
    m_input.setLevel(-10);
    record(0.05);
    EXPECT_FALSE(m_recorder->hearsNothing());
    // The first tick with sound takes the notice back, and that is the second change the spy sees.
    EXPECT_EQ(hearsNothing.count(), 2);
    m_recorder->discard();
}

TEST_F(VoiceRecorderTest, AFailedExportLeavesTheSegmentsAndAStoppingMarkerForRecovery)
{
    RecorderLogLines log;
    m_recorder->start(folder());
    const QString id = *m_recorder->currentID();
    record(1.0);
    // Sleep closes the segment, so the stop has nothing more to write into it and exports the file
    // as it is replaced below.
    m_recorder->prepareForSleep();
    settle();
    // The closed segment turns out to hold no audio frame at all.
    const QString segment = path(id + ".aac");
    QFile garbage(segment);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
    garbage.write("not audio");
    garbage.close();

    EXPECT_THROW(stop(), RecorderError);
    EXPECT_EQ(m_recorder->state(), VoiceRecorder::State::idle);
    EXPECT_TRUE(
        log.contains(QStringLiteral("recorder: export of ") + id +
                     QStringLiteral(" failed (1 segment(s)): The recording could not be saved as audio.")));
    settle();
    EXPECT_TRUE(QFileInfo::exists(segment));
    EXPECT_FALSE(QFileInfo::exists(path(id + ".m4a")));
    // Read through the saved ID, since the recorder is idle again and has no current one. The
    // stopping state and the kept segment are what a later recovery has to work with.
    const RecordingMarker left = RecordingMarker::read(path(id + ".recording.json"));
    EXPECT_TRUE(left.hasState(RecordingMarker::State::stopping));
}

TEST_F(VoiceRecorderTest, ProcessingActivityIsHeldWhileAnExportRunsOrTheAppReportsProcessing)
{
    int held = 0;
    // Requests with another reason or without idle sleep get an empty token and aren't counted, so
    // held also checks the arguments.
    VoiceRecorder::setActivityProvider([&](const QString& reason, bool allowsIdleSleep) {
        if (reason != QStringLiteral("Journal Glimm is writing an entry") || !allowsIdleSleep) {
            return VoiceRecorder::ActivityToken();
        }
        ++held;
        // The token points to nothing; what counts is its deleter, which lowers the count when the
        // token is released.
        return VoiceRecorder::ActivityToken(nullptr, [&](void*) { --held; });
    });
    VoiceRecorder::setProcessing(true);
    EXPECT_EQ(held, 1);
    // From here both reasons hold the activity, the reported processing and a running export, yet
    // there is only one token. It is released when the last of the two ends.
    VoiceRecorder::beginProcessingActivity();
    VoiceRecorder::setProcessing(false);
    EXPECT_EQ(held, 1) << "an export still runs";
    VoiceRecorder::setProcessing(false);
    VoiceRecorder::endProcessingActivity();
    EXPECT_EQ(held, 0);
    // If this extra call took the count to -1, the next begin would only bring it back to 0 and
    // nothing would be held.
    VoiceRecorder::endProcessingActivity(); // never below zero
    VoiceRecorder::beginProcessingActivity();
    EXPECT_EQ(held, 1);
    VoiceRecorder::endProcessingActivity();
    EXPECT_EQ(held, 0);
    // The provider is static and refers to the local held, so it has to be removed before this
    // test returns.
    VoiceRecorder::setActivityProvider({});
}

TEST_F(VoiceRecorderTest, TheMeterLoopRestartsItsScheduleAfterFallingBehindWithoutABurst)
{
    replaceRecorder({.runsMeterLoop = true});
    m_recorder->startDemo();
    // Waits until the loop is under way, so that the jump hits a running schedule and not the
    // first tick.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_recorder->meterIterations() >= 2; }, 5000));
    const int iterations = m_recorder->meterIterations();
    const int resyncs = m_recorder->meterResyncs();
    QElapsedTimer sinceJump;
    sinceJump.start();
    // Five seconds are 100 ticks of 50 ms, which the loop would have to catch up on if it kept its
    // old schedule.
    m_recorder->setPendingClockJump(std::chrono::seconds(5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_recorder->meterResyncs() > resyncs; }, 5000));
    // Time for a burst to show; a burst would run about a hundred late ticks
    // at once, where the 50 ms grid allows one per 50 ms that passed.
    QTest::qWait(100);
    const qint64 gridTicks = sinceJump.elapsed() / 50;
    // If 150 ms have passed, gridTicks is 3 and up to 32 new iterations are accepted. The margin
    // of 30 allows for timing on a busy machine and still lies far below a burst of 100.
    EXPECT_LT(m_recorder->meterIterations() - iterations, gridTicks + 30);
    // The loop must also go on after the jump and not wait for its old schedule.
    EXPECT_GT(m_recorder->meterIterations(), iterations);
    m_recorder->stopDemo();
}

} // namespace
} // namespace jg
