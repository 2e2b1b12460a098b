/*
 * Checks that openEncoder returns a libavcodec context set up as asked and throws OpenFailed when
 * the codec will not open. Both tests read the outcome from the context's fields or from the
 * exception's text and status, and encode no audio.
 */
#include "JournalMedia/AacEncoding.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace jg {
namespace {

TEST(AacEncodingTest, OpensAacLowComplexityOnPlanarFloatInFramesOf1024Samples)
{
    struct Case {
        int sampleRate;
        int channels;
        qint64 bitRate;
        AacEncoding::Configuration configuration;
    };
    const Case cases[] = {
        {48000, 1, 96000, AacEncoding::Configuration::inEveryFrame},
        {44100, 2, 160000, AacEncoding::Configuration::inContainer},
    };
    for (const Case& c : cases) {
        // The two cases differ in rate, so the rate alone names the failing one.
        SCOPED_TRACE(c.sampleRate);
        const AacEncoding::Encoder encoder =
            AacEncoding::openEncoder(c.sampleRate, c.channels, c.bitRate, c.configuration);
        // Fatal, because the checks below dereference the encoder.
        ASSERT_TRUE(encoder);
        EXPECT_EQ(encoder->sample_fmt, AV_SAMPLE_FMT_FLTP);
        EXPECT_EQ(encoder->frame_size, 1024);
        EXPECT_EQ(encoder->profile, FF_PROFILE_AAC_LOW);
        EXPECT_EQ(encoder->sample_rate, c.sampleRate);
        EXPECT_EQ(encoder->ch_layout.nb_channels, c.channels);
        EXPECT_EQ(encoder->bit_rate, c.bitRate);
        // av_cmp_q returns 0 for equal fractions, so one tick must last one sample, 1/48000 second
        // in the first case.
        EXPECT_EQ(av_cmp_q(encoder->time_base, AVRational{1, c.sampleRate}), 0);
        // Only a container's track carries the decoder configuration apart
        // from the frames.
        EXPECT_EQ((encoder->flags & AV_CODEC_FLAG_GLOBAL_HEADER) != 0,
                  c.configuration == AacEncoding::Configuration::inContainer);
    }
}

TEST(AacEncodingTest, ARateTheEncoderRefusesFailsToOpenWithLibavsStatus)
{
    try {
        // 12345 Hz is not among the standard AAC sampling rates.
        AacEncoding::openEncoder(12345, 1, 96000, AacEncoding::Configuration::inEveryFrame);
        FAIL() << "opened at an unsupported rate";
    } catch (const AacEncoding::OpenFailed& failure) {
        EXPECT_STREQ(failure.what(), "open");
        // Libav reports errors as negative numbers.
        EXPECT_LT(failure.status(), 0);
    }
}

} // namespace
} // namespace jg
