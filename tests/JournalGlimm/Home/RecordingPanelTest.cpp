/*
 * Drives a RecordingPanel built over an AppModel and checks that its buttons, clock, wave and
 * notice follow the recorder. Each test calls shownPanel() first, which starts a recording and
 * then shows the panel; after that it clicks buttons or moves the recorder through the test bed
 * and reads the widgets back. The recorder's state can be read straight after a click, while the
 * visible controls are read once settle() has run the queued events. Confirmation is replaced by a
 * counter, so no test waits on a dialog.
 */
#include "JournalGlimm/Home/RecordingPanel.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Home/CapsuleButton.h"
#include "JournalGlimm/Home/HomeHint.h"
#include "JournalGlimm/Home/LongRecordingChip.h"
#include "JournalGlimm/Home/RecordingClock.h"
#include "JournalGlimm/Home/VoiceWaveView.h"
#include "JournalGlimm/Home/WaveSnapshot.h"
#include "JournalGlimm/Mascot/FrameTimeline.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/RecordingActions.h"
#include "JournalGlimm/Style/ChipView.h"
#include "JournalGlimm/Style/Palette.h"
#include "support/EnglishInterface.h"
#include "support/HomeTestBed.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;

class RecordingPanelTest : public test::EnglishInterfaceTest {
protected:
    // The refusal is set through a static call and so outlives one test's model; TearDown lifts it
    // again for whatever runs next in the process.
    void SetUp() override { AppModel::setMicrophoneRefusedForTesting(true); }
    void TearDown() override { AppModel::setMicrophoneRefusedForTesting(false); }

    // The model has to exist before the recording starts, and the recording starts before the
    // panel is built, so the panel opens on a running recording. The fixture owns the panel; the
    // reference holds until the test ends or shownPanel() is called again.
    RecordingPanel& shownPanel(const QStringList& arguments = {})
    {
        m_bed.makeModel(arguments);
        m_bed.startRecording();
        AppModel& model = *m_bed.model;
        m_panel = std::make_unique<RecordingPanel>(model.recording(), model.clock(), model.recordingActions(),
                                                   new HomeHint(model), [this] { ++m_confirmations; });
        test::HomeTestBed::show(*m_panel);
        return *m_panel;
    }

    // Runs the events already queued, so that updates posted by a state change reach the widgets
    // before controls() reads them.
    void settle() { QCoreApplication::processEvents(); }

    // The controls shown, left to right.
    QStringList controls() const
    {
        QStringList shown;
        // The prefix keeps the chip's text apart from a button label in the compared list.
        if (m_panel->pausedChip()->isVisible()) {
            shown.append(QStringLiteral("chip:") + m_panel->pausedChip()->text());
        }
        for (const CapsuleButton* button :
             {m_panel->pauseButton(), m_panel->stopAndSaveButton(), m_panel->discardButton()}) {
            if (button->isVisible()) {
                shown.append(button->text());
            }
        }
        return shown;
    }

    // Members are destroyed in reverse order, so the panel goes before the bed that holds the
    // model it was built from.
    test::HomeTestBed m_bed;
    std::unique_ptr<RecordingPanel> m_panel;
    int m_confirmations = 0;
};

} // namespace

TEST_F(RecordingPanelTest, TheControlsFollowTheRecorderAndWhyItPaused)
{
    RecordingPanel& panel = shownPanel();
    VoiceRecorder& recorder = m_bed.recorder();
    EXPECT_EQ(controls(), (QStringList{"Pause", "Discard"}));
    EXPECT_EQ(panel.pauseButton()->systemImage(), "pause.fill");
    EXPECT_EQ(panel.discardButton()->toolTip(), "Throw this recording away without saving");
    // Addresses are compared, so the button has to refer to the palette's own entry; an equal
    // colour held elsewhere would fail.
    EXPECT_EQ(&panel.discardButton()->tint(), &Palette::recordText());
    EXPECT_EQ(&panel.clock()->color(), &Palette::ink());

    QTest::mouseClick(panel.pauseButton(), Qt::LeftButton);
    EXPECT_EQ(recorder.state(), VoiceRecorder::State::paused);
    settle();
    EXPECT_EQ(controls(), (QStringList{"chip:Paused", "Resume", "Discard"}));
    EXPECT_EQ(panel.pauseButton()->systemImage(), "play.fill");
    EXPECT_EQ(&panel.clock()->color(), &Palette::inkSoft());

    // The same button resumes: its label, icon and action depend on the recorder's state, so a
    // second click undoes the first.
    QTest::mouseClick(panel.pauseButton(), Qt::LeftButton);
    EXPECT_EQ(recorder.state(), VoiceRecorder::State::recording);
    settle();
    EXPECT_EQ(controls(), (QStringList{"Pause", "Discard"}));

    // Paused by the system: no chip, and a way to save what there is.
    m_bed.record(2);
    m_bed.sleepAndWake();
    settle();
    EXPECT_EQ(controls(), (QStringList{"Resume", "Stop & Save", "Discard"}));
    EXPECT_EQ(panel.stopAndSaveButton()->toolTip(), "Save what was recorded as an entry");
    QTest::mouseClick(panel.stopAndSaveButton(), Qt::LeftButton);
    // Saving finishes through the event loop, so the test waits for the entry to reach the model's
    // list before it looks at the recorder.
    ASSERT_TRUE(processEventsUntil([&] { return m_bed.model->entries().size() == 1; }));
    EXPECT_EQ(recorder.state(), VoiceRecorder::State::idle);
}

TEST_F(RecordingPanelTest, StopAndSaveNeverStartsARecordingThatEndedBeforeTheClick)
{
    RecordingPanel& panel = shownPanel();
    VoiceRecorder& recorder = m_bed.recorder();
    m_bed.record(1);
    m_bed.sleepAndWake();
    settle();
    // The button must really be on screen here, or the click below would prove nothing.
    ASSERT_TRUE(panel.stopAndSaveButton()->isVisible());
    // The recording ends (here too short to keep) before the panel is redrawn.
    m_bed.model->stopRecording(AppModel::StopReason::lengthLimit);
    ASSERT_EQ(recorder.state(), VoiceRecorder::State::idle);
    // No settle() comes before this click, so the button still shows the paused state while the
    // recorder is already idle. The handler has to go by the recorder as it is now.
    QTest::mouseClick(panel.stopAndSaveButton(), Qt::LeftButton);
    EXPECT_EQ(recorder.state(), VoiceRecorder::State::idle);
    // With the microphone refused in SetUp, a start attempt could leave the recorder idle too, so
    // the state alone is not enough; micDenied() is checked as well.
    EXPECT_FALSE(m_bed.model->micDenied());
}

TEST_F(RecordingPanelTest, DiscardAsksOnlyAfterMoreThanTenSeconds)
{
    // The bound is strict: exactly 10.0 s is discarded without asking, 10.001 s asks.
    const struct {
        double elapsed;
        bool asks;
    } rule[] = {{0, false}, {10.0, false}, {10.001, true}, {10.1, true}};
    for (const auto& testCase : rule) {
        EXPECT_EQ(RecordingPanel::discardAsks(testCase.elapsed), testCase.asks) << testCase.elapsed;
    }

    RecordingPanel& panel = shownPanel();
    VoiceRecorder& recorder = m_bed.recorder();
    m_bed.record(10.0);
    ASSERT_DOUBLE_EQ(recorder.elapsed(), 10.0);
    QTest::mouseClick(panel.discardButton(), Qt::LeftButton);
    EXPECT_EQ(recorder.state(), VoiceRecorder::State::idle);
    EXPECT_EQ(m_confirmations, 0);
    EXPECT_EQ(m_bed.model->transientHint(), "Recording discarded, nothing saved");

    m_bed.startRecording();
    m_bed.record(10.1);
    // At 10.1 s the click only calls the confirmation callback. The callback here just counts, so
    // the recording goes on.
    QTest::mouseClick(panel.discardButton(), Qt::LeftButton);
    EXPECT_EQ(m_confirmations, 1);
    EXPECT_EQ(recorder.state(), VoiceRecorder::State::recording);

    // A paused recording counts what was recorded before the pause.
    m_bed.model->discardRecording();
    m_bed.startRecording();
    m_bed.record(9);
    recorder.pause();
    // The clock moves 60 s while paused, but only the 9 s recorded count. 9 is under the bound, so
    // the click discards at once and the counter stays at 1.
    m_bed.fixture.clock->advance(60);
    QTest::mouseClick(panel.discardButton(), Qt::LeftButton);
    EXPECT_EQ(m_confirmations, 1);
    EXPECT_EQ(recorder.state(), VoiceRecorder::State::idle);
}

TEST_F(RecordingPanelTest, TheClockCountsIntoHoursAndALongRecordingShowsItsNotice)
{
    // The first value, 3, is the length in seconds at which the notice appears. 2.5 s leaves it
    // hidden; 0.5 s more reaches 3 exactly and shows it.
    RecordingPanel& panel = shownPanel({QStringLiteral("--recording-limits"), QStringLiteral("3,7200")});
    EXPECT_EQ(panel.clock()->text(), "00:00");
    EXPECT_FALSE(panel.longRecordingChip()->isVisible());
    m_bed.record(2.5);
    // The clock drops the fraction: 2.5 s reads as 2, not 3.
    EXPECT_EQ(panel.clock()->text(), "00:02");
    EXPECT_FALSE(panel.longRecordingChip()->isVisible());
    m_bed.record(0.5);
    EXPECT_TRUE(panel.longRecordingChip()->isVisible());
    EXPECT_EQ(panel.longRecordingChip()->chip()->text(),
              "Long recording — writing it may take a few minutes");
    EXPECT_EQ(panel.longRecordingChip()->chip()->systemImage(), "hourglass");
    m_bed.recorder().pause();
    // A pause keeps the notice, since the recording is still as long; only its end takes the
    // notice away.
    EXPECT_TRUE(panel.longRecordingChip()->isVisible());
    m_bed.model->discardRecording();
    EXPECT_FALSE(panel.longRecordingChip()->isVisible());
}

TEST_F(RecordingPanelTest, TheWaveShowsTheRecordersBarsAndFreezesAndDimsWithIt)
{
    RecordingPanel& panel = shownPanel();
    VoiceRecorder& recorder = m_bed.recorder();
    test::FakeClock& clock = *m_bed.fixture.clock;
    VoiceWaveView& wave = *panel.wave();
    EXPECT_EQ(wave.size(), QSize(440, 72));
    EXPECT_TRUE(wave.timeline().isRunning());
    EXPECT_EQ(wave.targetOpacity(), 1);

    // Half a second of voice: five bars, the newest last.
    for (int tick = 0; tick < 10; ++tick) {
        // Clock and recorder move together in equal steps, because the snapshot is taken from
        // both: the recorder's bars and the current time.
        clock.advance(0.05);
        m_bed.record(0.05);
    }
    const WaveSnapshot snapshot = WaveSnapshot::of(recorder, clock.now(), false);
    EXPECT_EQ(snapshot.barCount, 5);
    // The newest bar sits in slot 63, so five bars fill slots 59 to 63 and slot 58 is still zero.
    EXPECT_GT(snapshot.bars[63], 0.3f);
    EXPECT_EQ(snapshot.bars[58], 0.0f);
    EXPECT_NEAR(snapshot.time, 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(snapshot.sinceBar, 0);
    // Time between bars is capped at 0.15 s.
    EXPECT_DOUBLE_EQ(WaveSnapshot::of(recorder, clock.now().addSecs(2), false).sinceBar, 0.15);

    recorder.pause();
    EXPECT_FALSE(wave.timeline().isRunning());
    EXPECT_EQ(wave.targetOpacity(), 0.4);
    // Paused, the wave's time stands still.
    EXPECT_EQ(WaveSnapshot::of(recorder, clock.now().addSecs(30), false).time, snapshot.time);

    recorder.resume();
    // Silence dims the wave to 0.7 but keeps its timeline running, unlike a pause, which stops the
    // timeline and dims to 0.4.
    m_bed.recordSilence(3.1);
    EXPECT_TRUE(recorder.hearsNothing());
    EXPECT_TRUE(wave.timeline().isRunning());
    EXPECT_EQ(wave.targetOpacity(), 0.7);
}

} // namespace jg
