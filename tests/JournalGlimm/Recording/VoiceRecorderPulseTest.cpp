// Records from a real audio server: scripts/with-pulseaudio starts a private
// PulseAudio whose default input plays a 440 Hz sine, and these tests capture
// it through the system audio source as the application does.
#include "JournalGlimm/Recording/AudioExport.h"
#include "JournalGlimm/Recording/AudioInput.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "support/AwaitTask.h"
#include "support/DecodedAudio.h"
#include "support/LogRecorder.h"
#include "support/PrivatePulse.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace jg {
namespace {

// Waits end as soon as their condition holds; the deadline only has to be
// longer than a loaded machine ever needs.
constexpr int generousMilliseconds = 60'000;

class VoiceRecorderPulseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::optional<QString> why = test::privatePulseUnavailable()) {
            GTEST_SKIP() << why->toStdString();
        }
    }

    QString folder() const { return m_library.path() + QStringLiteral("/recovery"); }

    QTemporaryDir m_library;
};

TEST_F(VoiceRecorderPulseTest, RecordsTheServersSineIntoAnM4AOfTheRightLength)
{
    ASSERT_TRUE(AudioInput::hasInputDevice());
    VoiceRecorder recorder;
    QElapsedTimer running;
    running.start();
    recorder.start(folder());
    // The waits are for audio, not for time: on a busy machine the capture
    // thread reads seconds behind the server, and what the server still
    // holds when the stream stops is never delivered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.elapsed() >= 1.5; }, generousMilliseconds));
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.meter().level() > 0.5; }, generousMilliseconds))
        << "the meter hears the sine";
    recorder.pause();
    qint64 runningMilliseconds = running.elapsed();
    // With the source stopped this is exact, not a reading of a moving count.
    const double beforePause = recorder.elapsed();
    // Some time paused, in which nothing may be captured.
    QTest::qWait(300);
    EXPECT_EQ(recorder.elapsed(), beforePause);
    running.restart();
    recorder.resume();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return recorder.elapsed() >= beforePause + 0.5; }, generousMilliseconds));
    recorder.pause();
    runningMilliseconds += running.elapsed();
    const double captured = recorder.elapsed();
    const VoiceRecorder::StoppedRecording stopped = AwaitTask::result(recorder.stop());

    // The file holds what was captured, give or take the encoder's priming
    // and padding. The pause adds nothing: the server's sine source hands out
    // its audio in blocks of two seconds, the first as soon as a stream
    // connects, so each of the two streams may bring up to a block more than
    // the time it ran, and never more.
    EXPECT_NEAR(stopped.duration, captured, 0.15);
    EXPECT_LT(stopped.duration, double(runningMilliseconds) / 1000 + 2 * 2.0 + 0.2);
    const auto fileDuration = AudioExport::duration(stopped.url);
    ASSERT_TRUE(fileDuration.has_value());
    EXPECT_NEAR(*fileDuration, stopped.duration, 0.05);

    const DecodedAudio::Samples audio = DecodedAudio::decode(stopped.url);
    ASSERT_EQ(audio.sampleRate, 48000);
    EXPECT_NEAR(audio.seconds(), stopped.duration, 0.05);
    // A whole number of 440 Hz periods from the first second, away from the
    // encoder's priming at the start.
    const long offset = 12000;
    const long window = 48000 / 40 * 30; // 0.75 s, 330 periods
    ASSERT_GT(long(audio.mono.size()), offset + window);
    const std::vector<float> part(audio.mono.begin() + offset, audio.mono.begin() + offset + window);
    EXPECT_GT(DecodedAudio::rmsDecibels(part), -20) << "not silence";
    EXPECT_GT(DecodedAudio::toneShare(part, audio.sampleRate, 440), 0.8) << "the energy is at 440 Hz";
    EXPECT_LT(DecodedAudio::toneShare(part, audio.sampleRate, 1000), 0.05);
}

TEST_F(VoiceRecorderPulseTest, AnAudioServerThatDiesPausesTheRecordingAndKeepsWhatWasCaptured)
{
    test::LogRecorder log;
    VoiceRecorder recorder;
    recorder.start(folder());
    // Some audio must be captured before the server goes; what it was is read
    // below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.elapsed() > 0.3; }, generousMilliseconds));
    // Each test runs against a server of its own, so ending it touches no
    // other test.
    ASSERT_EQ(QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("exit")}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.state() == VoiceRecorder::State::paused; },
                                generousMilliseconds));
    EXPECT_EQ(recorder.pauseReason(), VoiceRecorder::PauseReason::deviceLost);
    EXPECT_TRUE(log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("; closing the segment")));

    // With no server a resume cannot open the next segment.
    recorder.resume();
    EXPECT_EQ(recorder.state(), VoiceRecorder::State::paused);
    EXPECT_EQ(recorder.pauseReason(), VoiceRecorder::PauseReason::deviceLost);
    EXPECT_EQ(recorder.segments().size(), 1);

    const VoiceRecorder::StoppedRecording stopped = AwaitTask::result(recorder.stop());
    EXPECT_GT(stopped.duration, 0.3);
}

} // namespace
} // namespace jg
