// The lock screen's recording line through the real model: its pills pause
// and stop the model's recorder, a stopped recording becomes an entry (or is
// dropped when too short), and the journal stays locked all along.
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Lock/LockCard.h"
#include "JournalGlimm/Lock/LockPillButton.h"
#include "JournalGlimm/Lock/LockRecordingLine.h"
#include "JournalGlimm/Lock/LockScreenView.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "support/LogRecorder.h"
#include "support/RecordingModelTest.h"

#include <gtest/gtest.h>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;
using State = VoiceRecorder::State;

// Puts a lock screen over a model that is already locked, then drives its recording line with
// mouse clicks and reads the result from the model's recorder, store and hint. Each test first
// gets a recording under way, either simulated through runDemo or real through record, and only
// then presses a pill. Stopping a real recording finishes over several turns of the event loop, so
// those tests wait on the recorder's state. The lock is checked at the end of each test, since no
// pill may open it.
class LockRecordingModelTest : public test::RecordingModelTest {
protected:
    void SetUp() override
    {
        RecordingModelTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the lines below would go on to use a model that may not be there.
        if (HasFatalFailure()) {
            return;
        }
        model->appLock().lock(AppLock::Trigger::manual);
        screen = std::make_unique<LockScreenView>(*model);
        screen->resize(800, 600);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    }
    void TearDown() override { screen.reset(); }

    State state() const { return model->recorder().state(); }
    LockRecordingLine& line() const { return *screen->card()->recordingLine(); }
    bool locked() const { return model->appLock().isLocked(); }

    // Starts a real recording and plays `seconds` of the fake input into it.
    void record(double seconds)
    {
        // The recorder has to be in the recording state before input is played into it; a failed
        // start ends here with the model's own error text in the message.
        finish(model->startRecording());
        ASSERT_EQ(state(), State::recording) << model->recordingError().value_or(QString()).toStdString();
        RecordingModelTest::record(seconds);
    }

    std::unique_ptr<LockScreenView> screen;
};

} // namespace

TEST_F(LockRecordingModelTest, PausePausesOnceAndResumeResumes)
{
    // The simulated recording stands at 42 seconds, which the line must show as 00:42 once paused.
    runDemo(42);
    ASSERT_TRUE(line().isVisible());
    QTest::mouseClick(line().pauseButton(), Qt::LeftButton);
    EXPECT_EQ(state(), State::paused);
    EXPECT_EQ(line().statusText(), QString::fromUtf8("Paused · 00:42"));
    EXPECT_EQ(line().pauseButton()->title(), "Resume");
    QTest::mouseClick(line().pauseButton(), Qt::LeftButton);
    EXPECT_EQ(state(), State::recording);
    EXPECT_TRUE(locked());
}

TEST_F(LockRecordingModelTest, StopAndSaveNeverStartsARecordingThatEndedOnItsOwn)
{
    runDemo(3);
    LockPillButton* stop = line().stopButton();
    // The recording ends by the model's own length limit, not by the pill. The returned task must
    // already be done, so the idle state below holds without running the event loop.
    const QCoro::Task<> stopping = model->stopRecording(AppModel::StopReason::lengthLimit);
    ASSERT_TRUE(stopping.isReady());
    ASSERT_EQ(state(), State::idle);
    // A press that lands on the line as it fades out.
    stop->setEnabled(true);
    // The press is tried both as a mouse event and as a direct click(). With the recorder idle,
    // neither may be taken as a request to start.
    QTest::mouseClick(stop, Qt::LeftButton);
    stop->click();
    EXPECT_EQ(state(), State::idle);
    EXPECT_FALSE(model->micDenied()) << "no start was even tried";
    EXPECT_TRUE(locked());
}

TEST_F(LockRecordingModelTest, StopAndSaveSavesTheRecordingAsAnEntryBehindTheLock)
{
    if (!realRecordingAvailable()) {
        GTEST_SKIP() << "a real recording runs only inside scripts/with-pulseaudio";
    }
    record(2.0);
    ASSERT_TRUE(line().isVisible());
    QTest::mouseClick(line().stopButton(), Qt::LeftButton);
    // Read straight after the click, before any events run: finishing is a passing state, and the
    // saving text and half-faded pills belong to it.
    ASSERT_EQ(state(), State::finishing);
    EXPECT_EQ(line().statusText(), QString::fromUtf8("Saving…"));
    EXPECT_EQ(line().stopButton()->opacity(), 0.5);
    EXPECT_EQ(line().pauseButton()->opacity(), 0.5);
    // The entry is awaited first and the idle state second, each with its own wait, so the test
    // does not depend on both arriving in the same turn of the event loop.
    ASSERT_TRUE(processEventsUntil([&] { return model->store()->listAll(true).size() == 1; }));
    ASSERT_TRUE(processEventsUntil([&] { return state() == State::idle; }));
    EXPECT_TRUE(locked());
}

TEST_F(LockRecordingModelTest, StopAndSaveOnARecordingUnderOneAndAHalfSecondsKeepsNothing)
{
    if (!realRecordingAvailable()) {
        GTEST_SKIP() << "a real recording runs only inside scripts/with-pulseaudio";
    }
    // One second lies under the limit of one and a half; the saving test above uses two seconds to
    // lie over it.
    record(1.0);
    QTest::mouseClick(line().stopButton(), Qt::LeftButton);
    // The wait must come before the store is read. The list is also empty while the recorder is
    // still finishing, so an earlier look would prove nothing.
    ASSERT_TRUE(processEventsUntil([&] { return state() == State::idle; }));
    EXPECT_EQ(model->transientHint(), QStringLiteral("Too short, nothing saved"));
    EXPECT_TRUE(model->store()->listAll(true).isEmpty());
    EXPECT_TRUE(locked());
}

} // namespace jg
