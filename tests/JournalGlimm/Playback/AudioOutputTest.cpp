// Streams of the real audio module into a private PulseAudio:
// scripts/with-pulseaudio starts it.
#include "JournalGlimm/Recording/AudioModule.h"
#include "support/LogRecorder.h"
#include "support/PrivatePulse.h"

#include <gtest/gtest.h>
#include <vector>

namespace jg {

namespace {

using namespace std::chrono_literals;

constexpr int sampleRate = 48000;
constexpr qsizetype bufferBytes = sampleRate * qsizetype(sizeof(float)) / 10;

std::unique_ptr<AudioSystem::Output> openOutput()
{
    return AudioModule::answerOr(std::unique_ptr<AudioSystem::Output>(), [](AudioSystem& audio) {
        return audio.openOutput(sampleRate, 1, bufferBytes, [] {});
    });
}

// Fills the stream with silence and waits until all of it has played.
::testing::AssertionResult playsDry(AudioSystem::Output& output)
{
    const std::vector<char> silence(size_t(output.bytesFree()), 0);
    if (silence.empty()) {
        return ::testing::AssertionFailure() << "the stream takes nothing";
    }
    output.write(silence.data(), qsizetype(silence.size()));
    const qint64 written = qint64(silence.size()) / qsizetype(sizeof(float)) * 1'000'000 / sampleRate;
    if (!test::processEventsUntil(
            [&] { return output.isStopped() || output.playedMicroseconds() >= written; }, 60s)) {
        return ::testing::AssertionFailure()
               << "played " << output.playedMicroseconds() << " of " << written << " µs";
    }
    return ::testing::AssertionSuccess();
}

TEST(AudioOutputTest, StreamsClosedAsTheyRunDryOrWhileTheyPlayLeaveEachNextOnePlayingFromItsOwnStart)
{
    if (const std::optional<QString> why = test::privatePulseUnavailable()) {
        GTEST_SKIP() << why->toStdString();
    }
    // A stream that runs dry asks the server to drain it, and the answer may
    // come after the stream is closed: each round closes one at that moment,
    // as a player does at the end of a recording, or runs it dry and fills it
    // again before closing it while it plays, as a starved player that is
    // paused does.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const std::unique_ptr<AudioSystem::Output> output = openOutput();
        ASSERT_NE(output, nullptr);
        EXPECT_FALSE(output->isStopped());
        EXPECT_EQ(output->playedMicroseconds(), 0) << "each stream counts from its own start";
        ASSERT_TRUE(playsDry(*output));
        if (round % 2 == 1) {
            const std::vector<char> more(size_t(output->bytesFree()), 0);
            output->write(more.data(), qsizetype(more.size()));
        }
    }
}

} // namespace

} // namespace jg
