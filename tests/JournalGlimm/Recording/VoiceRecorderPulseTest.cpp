// Records from a real audio server: scripts/with-pulseaudio starts a private
// PulseAudio whose default input plays a 440 Hz sine, and these tests capture
// it through the system audio source as the application does.
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Recording/AudioExport.h"
#include "JournalGlimm/Recording/AudioInput.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "support/AwaitTask.h"
#include "support/DecodedAudio.h"
#include "support/PrivatePulse.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace jg {
namespace {

// Collects log lines (from any thread) while it lives.
class LogLines {
public:
    LogLines()
    {
        setLogSink([this](const QString& line) {
            const std::lock_guard lock(m_mutex);
            m_lines.append(line);
        });
    }
    ~LogLines() { setLogSink({}); }
    bool contains(const QString& text) const
    {
        const std::lock_guard lock(m_mutex);
        return std::any_of(m_lines.begin(), m_lines.end(),
                           [&](const QString& line) { return line.contains(text); });
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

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
    QElapsedTimer recording;
    recording.start();
    recorder.start(folder());
    // Real time: the capture thread delivers what the server plays.
    QTest::qWait(2000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.meter().level() > 0.5; }, 5000))
        << "the meter hears the sine";
    recorder.pause();
    qint64 recordedMilliseconds = recording.restart();
    QTest::qWait(300);
    recording.restart();
    recorder.resume();
    QTest::qWait(1000);
    recorder.meterTick();
    const double captured = recorder.elapsed();
    const VoiceRecorder::StoppedRecording stopped = AwaitTask::result(recorder.stop());
    recordedMilliseconds += recording.elapsed();

    // The file holds what was captured, give or take the encoder's priming
    // and padding, and the pause adds nothing. The server's sine source hands
    // out its audio in blocks of two seconds, the first as soon as a stream
    // connects, so each of the two streams may bring up to a block more than
    // the time it ran.
    EXPECT_GT(captured, 1.0);
    EXPECT_NEAR(stopped.duration, captured, 0.15);
    const double recordedSeconds = double(recordedMilliseconds) / 1000;
    EXPECT_GT(stopped.duration, recordedSeconds - 0.5);
    EXPECT_LT(stopped.duration, recordedSeconds + 2 * 2.0 + 0.2);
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
    LogLines log;
    VoiceRecorder recorder;
    recorder.start(folder());
    // Some audio must be captured before the server goes; what it was is read below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.elapsed() > 0.3; }, 5000));
    // Each test runs against a server of its own, so ending it touches no
    // other test.
    ASSERT_EQ(QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("exit")}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.state() == VoiceRecorder::State::paused; }, 5000));
    EXPECT_EQ(recorder.pauseReason(), VoiceRecorder::PauseReason::deviceLost);
    EXPECT_TRUE(log.contains(QStringLiteral("; closing the segment")));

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
