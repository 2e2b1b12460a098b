// The player's decoder on real AAC made in the test: whole files, speeds,
// positions, and files that hold no audio.
#include "JournalGlimm/Playback/AudioFileDecoder.h"

#include "support/AudioFixtures.h"
#include "support/DecodedAudio.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace jg {

namespace {

// Everything left from the current position, `chunk` frames at a time as
// the player reads.
std::vector<float> readToEnd(AudioFileDecoder& decoder, qsizetype chunk = 4800)
{
    std::vector<float> samples;
    while (decoder.read(samples, chunk) > 0) {
    }
    return samples;
}

class AudioFileDecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_stereo = m_folder.filePath(QStringLiteral("stereo.m4a"));
        AudioFixtures::writeM4A(m_stereo, {.seconds = 3, .sampleRate = 44100, .channels = 2});
    }

    QTemporaryDir m_folder;
    QString m_stereo;
};

} // namespace

TEST_F(AudioFileDecoderTest, ReadsTheWholeToneAtItsOwnRateAndChannels)
{
    const std::unique_ptr<AudioFileDecoder> decoder = AudioFileDecoder::open(m_stereo);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->sampleRate(), 44100);
    EXPECT_EQ(decoder->channels(), 2);
    EXPECT_NEAR(decoder->duration(), 3, 0.05);
    const std::vector<float> samples = readToEnd(*decoder);
    EXPECT_TRUE(decoder->atEnd());
    EXPECT_FALSE(decoder->failed());
    EXPECT_NEAR(double(samples.size()) / 2 / 44100, 3, 0.05);
    std::vector<float> left;
    for (size_t index = 0; index + 1 < samples.size(); index += 2) {
        left.push_back(samples[index]);
    }
    const std::vector<float> middle(left.begin() + 22050, left.begin() + 66150);
    EXPECT_GT(DecodedAudio::toneShare(middle, 44100, 440), 0.8) << "the tone, not noise";
}

TEST_F(AudioFileDecoderTest, ASpeedOrAPositionChangesWhatIsLeftToPlay)
{
    const struct {
        double speed;
        double from;
        double seconds; // of the file's rate, left to play
    } cases[] = {
        {2.0, 0, 1.5}, {1.5, 0, 2.0}, {1.0, 1.0, 2.0}, {2.0, 2.0, 0.5}, {1.0, 10.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "speed " << c.speed << " from " << c.from);
        const std::unique_ptr<AudioFileDecoder> decoder = AudioFileDecoder::open(m_stereo);
        ASSERT_NE(decoder, nullptr);
        // Decoded ahead at the normal speed first, as the player does when it
        // opens a file, then set to the speed kept.
        ASSERT_TRUE(decoder->decodesAudio());
        decoder->setSpeed(c.speed);
        decoder->seek(c.from);
        const std::vector<float> samples = readToEnd(*decoder);
        EXPECT_NEAR(double(samples.size()) / 2 / 44100, c.seconds, 0.05);
    }
}

// Faster speech at the same pitch, as a listener of a voice expects.
TEST_F(AudioFileDecoderTest, FasterPlaybackKeepsTheTonesPitch)
{
    const auto middleOfLeft = [&](double speed) {
        const std::unique_ptr<AudioFileDecoder> decoder = AudioFileDecoder::open(m_stereo);
        decoder->setSpeed(speed);
        const std::vector<float> samples = readToEnd(*decoder);
        std::vector<float> left;
        for (size_t index = 0; index + 1 < samples.size(); index += 2) {
            left.push_back(samples[index]);
        }
        const auto middle = qsizetype(left.size() / 2);
        return std::vector<float>(left.begin() + middle - 11025, left.begin() + middle + 11025);
    };
    const double normal = DecodedAudio::dominantFrequency(middleOfLeft(1), 44100, 100, 2000);
    EXPECT_NEAR(normal, 440, 440 * 0.03);
    for (const double speed : {1.5, 2.0}) {
        EXPECT_NEAR(DecodedAudio::dominantFrequency(middleOfLeft(speed), 44100, 100, 2000), normal,
                    normal * 0.03)
            << "speed " << speed;
    }
}

TEST_F(AudioFileDecoderTest, AFileWithoutAudioIsRefused)
{
    const QString text = m_folder.filePath(QStringLiteral("notes.m4a"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("These are words, not sound.\n");
    file.close();
    EXPECT_EQ(AudioFileDecoder::open(text), nullptr);
    EXPECT_EQ(AudioFileDecoder::open(m_folder.filePath(QStringLiteral("missing.m4a"))), nullptr);
}

} // namespace jg
