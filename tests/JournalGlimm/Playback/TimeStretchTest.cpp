// Time stretching on samples made here: the normal rate gives the input
// back, faster rates keep the pitch, and a rate changed midway neither
// breaks nor clicks.
#include "JournalGlimm/Playback/TimeStretch.h"

#include "support/DecodedAudio.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace jg {

namespace {

constexpr int sampleRate = 16000;
constexpr double amplitude = 0.5;
constexpr double frequency = 440;

// A tone on the first channel, and the same tone quieter on the second.
std::vector<float> stereoTones(double seconds)
{
    std::vector<float> samples;
    const auto frames = qsizetype(seconds * sampleRate);
    for (qsizetype i = 0; i < frames; ++i) {
        const double t = double(i) / sampleRate;
        samples.push_back(float(amplitude * std::sin(2 * std::numbers::pi * frequency * t)));
        samples.push_back(float(0.4 * samples.back()));
    }
    return samples;
}

std::vector<float> firstChannel(const std::vector<float>& stereo)
{
    std::vector<float> left;
    for (size_t i = 0; i < stereo.size(); i += 2) {
        left.push_back(stereo[i]);
    }
    return left;
}

// Pushes the input in pieces and pulls output in pieces of other sizes,
// as the player's decoder and its stream do.
std::vector<float> stretched(TimeStretch& stretch, const std::vector<float>& input, qsizetype pulled)
{
    std::vector<float> output;
    qsizetype pushed = 0;
    const qsizetype frames = qsizetype(input.size()) / 2;
    while (!stretch.atEnd()) {
        if (stretch.pull(output, pulled) < pulled && !stretch.atEnd()) {
            const qsizetype piece = std::min<qsizetype>(1000, frames - pushed);
            stretch.push(input.data() + pushed * 2, piece);
            pushed += piece;
            if (pushed == frames) {
                stretch.finish();
            }
        }
    }
    return output;
}

} // namespace

TEST(TimeStretchTest, AtTheNormalRateTheOutputIsTheInput)
{
    const std::vector<float> input = stereoTones(1);
    TimeStretch stretch(sampleRate, 2);
    const std::vector<float> output = stretched(stretch, input, 333);
    ASSERT_EQ(output.size(), input.size());
    for (size_t i = 0; i < input.size(); ++i) {
        ASSERT_NEAR(output[i], input[i], 1e-5) << "sample " << i;
    }
    EXPECT_DOUBLE_EQ(stretch.inputPosition(), double(input.size() / 2));
}

TEST(TimeStretchTest, FasterRatesShortenTheTimeAndKeepThePitch)
{
    const std::vector<float> input = stereoTones(2);
    for (const double rate : {1.5, 2.0}) {
        SCOPED_TRACE(::testing::Message() << "rate " << rate);
        TimeStretch stretch(sampleRate, 2);
        stretch.setRate(rate);
        const std::vector<float> left = firstChannel(stretched(stretch, input, 500));
        EXPECT_NEAR(double(left.size()) / sampleRate, 2 / rate, double(stretch.hop()) / sampleRate);
        const std::vector<float> middle(left.begin() + sampleRate / 4, left.begin() + sampleRate * 3 / 4);
        EXPECT_NEAR(DecodedAudio::dominantFrequency(middle, sampleRate, 100, 2000), frequency,
                    frequency * 0.03);
    }
}

// A gap shows as a quiet stretch, a click as a step between two samples
// steeper than any the tone takes.
TEST(TimeStretchTest, ARateChangedWhilePlayingGoesOnWithoutAGapOrAClick)
{
    const std::vector<float> input = stereoTones(2);
    TimeStretch stretch(sampleRate, 2);
    std::vector<float> output;
    stretch.push(input.data(), qsizetype(input.size()) / 2);
    stretch.finish();
    ASSERT_EQ(stretch.pull(output, sampleRate / 2), sampleRate / 2);
    EXPECT_DOUBLE_EQ(stretch.inputPosition(), sampleRate / 2);
    stretch.setRate(2);
    while (stretch.pull(output, 777) > 0) {
    }
    EXPECT_TRUE(stretch.atEnd());
    const std::vector<float> left = firstChannel(output);
    EXPECT_NEAR(double(left.size()) / sampleRate, 0.5 + 1.5 / 2, 0.02);

    const double steepest = amplitude * 2 * std::numbers::pi * frequency / sampleRate;
    for (size_t i = 1; i < left.size(); ++i) {
        ASSERT_LE(std::abs(left[i] - left[i - 1]), steepest * 1.1) << "at frame " << i;
    }
    const size_t block = sampleRate / 200;
    for (size_t start = 0; start + block <= left.size(); start += block) {
        const std::vector<float> piece(left.begin() + qsizetype(start),
                                       left.begin() + qsizetype(start + block));
        ASSERT_GT(DecodedAudio::rmsDecibels(piece), 20 * std::log10(amplitude / std::sqrt(2.0)) - 2)
            << "at frame " << start;
    }
}

} // namespace jg
