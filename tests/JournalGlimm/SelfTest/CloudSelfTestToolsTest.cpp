// The cloud self-test's waits and its port choice, on a fake clock.
#include "JournalGlimm/SelfTest/CloudSelfTestTools.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/SelfTest/CloudSelfTest.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "support/AudioFixtures.h"
#include "support/FakeClock.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <optional>
#include <QFile>
#include <QTemporaryDir>
#include <stop_token>

using namespace jg;
using test::FakeClock;
using test::LogRecorder;

namespace {

const QString cloudSelfTestToolsPrefix = QStringLiteral("self-test-cloud: ");

// The optional stays empty while the wait is suspended, which lets a test tell "not finished yet"
// from a finished false. It is held by reference, so it must outlive the task.
QCoro::Task<> trackResult(QCoro::Task<bool> task, std::optional<bool>& result)
{
    result = co_await task;
}

QCoro::Task<> track(QCoro::Task<> task, bool& done)
{
    co_await task;
    done = true;
}

// The application's sync as the wait sees it: a request starts a run when
// sync is on; the test ends runs by hand.
struct SyncBed {
    // Declared before the run, whose options copy this pointer; the run and the wait then share
    // one clock that moves only when the test advances it.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    LogRecorder logs;
    SelfTestRun run{SelfTestRun::Options{cloudSelfTestToolsPrefix, clock, [] {
                                         }}};
    std::optional<QDateTime> lastSyncAt;
    bool syncing = false;
    // When false, a request is still counted but no run starts, so the wait has nothing to see
    // finish.
    bool syncOn = true;
    int requests = 0;

    CloudSelfTestTools::SyncProbe probe()
    {
        // The three callbacks capture this, so the bed must stay in place for as long as a wait
        // may call them.
        return {[this] { return lastSyncAt; }, [this] { return syncing; },
                [this] {
                    ++requests;
                    // A request during a run leaves that run going; with sync off and no run
                    // going, the flag stays false.
                    syncing = syncing || syncOn;
                }};
    }

    // A run ends: its time first, then the flag, as the application does.
    void endRun(int minute)
    {
        // The minute keeps end times apart: endRun(0) gives 09:00 and endRun(1) gives 09:01, a
        // change the wait can notice.
        lastSyncAt = QDateTime(QDate(2025, 3, 14), QTime(9, minute), Qt::UTC);
        syncing = false;
    }
};

} // namespace

TEST(CloudSelfTestToolsTest, SyncAndWaitCountsAFailedRunAsFinished)
{
    SyncBed bed;
    // A run has already ended at 09:00 before the wait begins, so a time merely being present must
    // not count as the end of the requested run.
    bed.endRun(0);
    std::optional<bool> result;
    auto waiting = trackResult(
        CloudSelfTestTools::syncAndWait(bed.run, bed.clock, bed.probe(), QStringLiteral("storage full"), 90),
        result);
    // The request goes out as soon as the wait is called, before the clock has moved.
    EXPECT_EQ(bed.requests, 1);
    bed.clock->advance(1);
    EXPECT_FALSE(result.has_value()) << "no run has ended yet";

    // The 507 run ends with an error; it still ends.
    bed.endRun(1);
    bed.clock->advance(0.2);
    EXPECT_FALSE(result.has_value()) << "it settles 0.3 s before it returns";
    // Together the two steps make 0.5 s, enough for one 0.2 s poll to see the end and for the 0.3
    // s settling after it.
    bed.clock->advance(0.3);
    EXPECT_EQ(result, true);
    EXPECT_TRUE(bed.logs.linesStartingWith(cloudSelfTestToolsPrefix).isEmpty());
}

TEST(CloudSelfTestToolsTest, SyncAndWaitIsSatisfiedByTheEndOfARunAlreadyGoing)
{
    SyncBed bed;
    // The run is going before the wait starts and no earlier end time is stored, so the change to
    // look for is from empty to 09:02.
    bed.syncing = true;
    std::optional<bool> result;
    auto waiting = trackResult(
        CloudSelfTestTools::syncAndWait(bed.run, bed.clock, bed.probe(), QStringLiteral("delete"), 90),
        result);
    bed.clock->advance(0.4);
    EXPECT_FALSE(result.has_value());
    bed.endRun(2);
    bed.clock->advance(0.5);
    EXPECT_EQ(result, true);
}

TEST(CloudSelfTestToolsTest, SyncAndWaitWithSyncOffGivesUpWithItsLine)
{
    const QList<std::pair<double, QString>> cases{
        {90, "self-test-cloud: delete: no sync finished in 90 s"},
        {2.9, "self-test-cloud: delete: no sync finished in 2 s"},
    };
    for (const auto& [timeout, line] : cases) {
        SyncBed bed;
        bed.syncOn = false;
        std::optional<bool> result;
        auto waiting = trackResult(CloudSelfTestTools::syncAndWait(bed.run, bed.clock, bed.probe(),
                                                                   QStringLiteral("delete"), timeout),
                                   result);
        // Stops just short of the limit, at 89.7 s or 2.6 s, where the wait must still be open;
        // the next step passes it, to 90.2 s or 3.1 s.
        bed.clock->advance(timeout - 0.3);
        EXPECT_FALSE(result.has_value()) << timeout;
        // It looks every 0.2 s while time is left, so it may end one poll past the time-out.
        bed.clock->advance(0.5);
        EXPECT_EQ(result, false) << timeout;
        EXPECT_EQ(bed.logs.linesStartingWith(cloudSelfTestToolsPrefix), QStringList{line});
    }
}

TEST(CloudSelfTestToolsTest, TheRecordingGuardDiscardsRecordingAndPausedButNotFinishing)
{
    // The host below reports recording for two of these states. While finishing it answers false,
    // so a recording that is being completed is left alone.
    enum class State { idle, recording, paused, finishing };
    const QList<std::pair<State, bool>> cases{
        {State::idle, false},
        {State::recording, true},
        {State::paused, true},
        {State::finishing, false},
    };
    for (const auto& [state, discarded] : cases) {
        auto clock = std::make_shared<FakeClock>();
        State current = State::idle;
        int discards = 0;
        CloudSelfTestTools::RecordingHost host{
            [&current] { return current == State::recording || current == State::paused; },
            [&] {
                ++discards;
                current = State::idle;
            }};
        std::stop_source stop;
        bool done = false;
        auto guarding = track(CloudSelfTestTools::guardAgainstRecording(host, clock, stop.get_token()), done);
        // The guard started while the state was idle, so its first look found nothing; the state
        // set here is left for the look that comes 0.2 s later.
        current = state;
        clock->advance(0.2);
        EXPECT_EQ(discards, discarded ? 1 : 0) << int(state);
        EXPECT_EQ(current, discarded ? State::idle : state);
        stop.request_stop();
        // The host's callbacks refer to locals of this loop body, so the guard has to finish
        // before the next case replaces them.
        EXPECT_TRUE(test::processEventsUntil([&] { return done; }));
    }
}

TEST(CloudSelfTestToolsTest, TheRecordingGuardLooksAtOnceAndDiscardsNothingOnceCancelled)
{
    auto clock = std::make_shared<FakeClock>();
    // Already recording when the guard starts, so the discard below happens without any advance of
    // the clock.
    bool recording = true;
    int discards = 0;
    CloudSelfTestTools::RecordingHost host{[&recording] { return recording; },
                                           [&] {
                                               ++discards;
                                               recording = false;
                                           }};
    std::stop_source stop;
    bool done = false;
    auto guarding = track(CloudSelfTestTools::guardAgainstRecording(host, clock, stop.get_token()), done);
    EXPECT_EQ(discards, 1) << "the first look comes at once";

    stop.request_stop();
    EXPECT_TRUE(test::processEventsUntil([&] { return done; }));
    // Recording again after the guard has ended: a guard still looking would discard a second time
    // within the next second. No pending wake also shows that it left no timer on the clock.
    recording = true;
    clock->advance(1);
    EXPECT_EQ(discards, 1);
    EXPECT_EQ(clock->pendingWakes(), 0);
}

TEST(CloudSelfTestToolsTest, TheFakeCloudTakesThePortOfAnHttpLoopbackAddressOnly)
{
    const QList<std::pair<std::optional<QString>, quint16>> cases{
        {std::nullopt, 0},
        {QStringLiteral("http://127.0.0.1:8787"), 8787},
        {QStringLiteral("http://127.0.0.1:8787/api/v1/cloud"), 8787},
        {QStringLiteral("http://127.0.0.1:0"), 0},
        {QStringLiteral("http://127.0.0.1:65535"), 65535},
        {QStringLiteral("http://127.0.0.1:65536"), 0},
        {QStringLiteral("http://127.0.0.1"), 0},
        {QStringLiteral("https://127.0.0.1:8787"), 0},
        {QStringLiteral("http://localhost:8787"), 0},
        {QStringLiteral("http://cloud.example.org:8787"), 0},
        {QStringLiteral("not a url"), 0},
    };
    for (const auto& [option, port] : cases) {
        EXPECT_EQ(CloudSelfTest::requestedPort(option), port)
            << option.value_or(QStringLiteral("none")).toStdString();
    }
}

// After the key change every entry that was live must still be, with its
// audio: a tombstoned journal has as many entries as before.
TEST(CloudSelfTestToolsTest, AnEntryTombstonedOrWithoutItsAudioIsNamedFirstInOrder)
{
    QTemporaryDir folder;
    EntryStore store(folder.filePath(QStringLiteral("library")));
    const QString source = folder.filePath(QStringLiteral("voice.m4a"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<Entry> made;
    for (int index = 0; index < 2; ++index) {
        // The source is written afresh for each import, so the loop does not rely on the file
        // still being there after the first one.
        AudioFixtures::writeM4A(source);
        made.append(
            store.importAudio(source, now.addSecs(-60 * (index + 1)), 2, false, QStringLiteral("mac")));
    }
    made.append(
        store.createText(QStringLiteral("A typed entry."), now.addSecs(-600), false, QStringLiteral("mac")));
    const Entry gone =
        store.createText(QStringLiteral("Already deleted."), now.addSecs(-900), false, QStringLiteral("mac"));
    // Tombstoned before the list is taken: of four entries made, three count as live, and this one
    // must not be reported later as newly lost.
    store.markDeleted(gone.id, now);

    // This list is the state to compare with. It is taken once, and each later check holds it
    // against the store as it is at that moment.
    const QList<CloudSelfTestTools::LiveEntry> live =
        CloudSelfTestTools::liveEntries(store, store.listAll(true));
    ASSERT_EQ(live.size(), 3);
    EXPECT_TRUE(live.at(0).hasAudio);
    EXPECT_FALSE(live.at(2).hasAudio);
    EXPECT_EQ(CloudSelfTestTools::firstEntryNoLongerLive(store, live), std::nullopt);

    // Removes just the audio file; the entry's record stays live, so the loss can be found only by
    // looking for the file.
    ASSERT_TRUE(QFile::remove(store.audioURL(store.load(made.at(1).id))));
    EXPECT_EQ(CloudSelfTestTools::firstEntryNoLongerLive(store, live), made.at(1).id + " lost its audio");

    // Two entries are now damaged, the first deleted and the second without audio. The answer
    // changes to the first, so the order of the list decides which is named, not which damage came
    // earlier.
    store.markDeleted(made.at(0).id, now);
    EXPECT_EQ(CloudSelfTestTools::firstEntryNoLongerLive(store, live), made.at(0).id + " was deleted");
}
