/*
 * Checks how LevelMeter turns audio into a displayed level, quiet flags, a bar history and a glide
 * between ticks. Some tests send fake microphone audio through accumulate(), takePower() and
 * ingestPower(); others skip the audio and feed power or levels directly. Time is simulated:
 * timestamps are computed from a tick number at 50 ms per tick, so results do not depend on the
 * speed of the machine. Expected values build on each other from tick to tick, so the order of the
 * calls matters.
 */
#include "JournalGlimm/Recording/LevelMeter.h"

#include "support/FakeAudioSource.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <QTimeZone>

namespace jg {
namespace {

constexpr double silence = -std::numeric_limits<double>::infinity();

const QDateTime tickZero(QDate(2026, 3, 1), QTime(8, 15), QTimeZone::utc());

// Tick 0 is the fixed start time and tick 20 is one second later.
QDateTime atTick(int tick)
{
    return tickZero.addMSecs(qint64(tick) * 50);
}

// A fake microphone wired to a meter the way the recorder wires them: the
// source's audio goes into accumulate(), and each tick takes one reading.
class MeteredInput {
public:
    // The members are built in declaration order, so the fake input must stay declared before the
    // source its factory makes. The audio callback keeps a pointer to this object, which therefore
    // must not move while the source is running.
    explicit MeteredInput(LevelMeter& meter, PcmSampleFormat format = PcmSampleFormat::float32)
        : m_meter(meter), m_source(m_input.factory()())
    {
        m_input.setFormat(format);
        AudioSource::Callbacks callbacks;
        callbacks.onAudio = [this](const PcmChunk& chunk) {
            if (chunk.format == PcmSampleFormat::float32) {
                m_meter.accumulate(static_cast<const float*>(chunk.data), chunk.frames);
            } else {
                std::vector<float> samples(size_t(chunk.frames));
                const auto* integers = static_cast<const qint16*>(chunk.data);
                for (qsizetype i = 0; i < chunk.frames; ++i) {
                    // Dividing by 32768 maps the int16 range onto -1 up to just under 1: -32768
                    // gives -1.0 and 16384 gives 0.5. Both formats thus reach the meter on the
                    // same scale.
                    samples[size_t(i)] = float(integers[i]) / 32768.0f;
                }
                m_meter.accumulate(samples.data(), chunk.frames);
            }
        };
        m_source->start(std::move(callbacks));
    }

    // Plays one tick's worth of audio at `decibels` and ticks the meter.
    void tick(double decibels)
    {
        m_input.setLevel(decibels);
        // Delivery comes before takePower(), so the reading covers this tick's audio. The counter
        // is raised first, which stamps the first reading as tick 1.
        m_input.deliver(LevelMeter::tickSeconds);
        m_meter.ingestPower(m_meter.takePower(), atTick(++m_ticks));
    }

private:
    LevelMeter& m_meter;
    FakeAudioInput m_input;
    std::unique_ptr<AudioSource> m_source;
    int m_ticks = 0;
};

TEST(LevelMeterTest, MapsDecibelsOntoTheLevelCurve)
{
    // The -27.5 row lies halfway between -45 and -10, and 0.5 to the power 1.5 is 0.35355, so it
    // pins the bend of the curve as well as its ends. NaN and both infinities must give 0, even
    // positive infinity, which would otherwise look like full level.
    const struct {
        double decibels;
        float level;
    } cases[] = {
        {-60, 0},
        {-45, 0},
        {-27.5, 0.35355339f},
        {-10, 1},
        {0, 1},
        {silence, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& row : cases) {
        EXPECT_NEAR(LevelMeter::map(row.decibels), row.level, 1e-6) << row.decibels;
    }
}

TEST(LevelMeterTest, ToneAtMinusTenDecibelsRisesThenSilenceDecaysAQuarterPerTick)
{
    for (const PcmSampleFormat format : {PcmSampleFormat::float32, PcmSampleFormat::int16}) {
        SCOPED_TRACE(format == PcmSampleFormat::float32 ? "float" : "int16");
        LevelMeter meter;
        MeteredInput input(meter, format);

        // The tone maps to 1, and each tick closes 80% of the remaining gap: 0.8, then 0.8 + 0.2 *
        // 0.8 = 0.96, then 0.96 + 0.04 * 0.8 = 0.992.
        const float rising[] = {0.8f, 0.96f, 0.992f};
        for (const float expected : rising) {
            input.tick(-10);
            EXPECT_NEAR(meter.level(), expected, 2e-3);
        }
        EXPECT_GT(meter.softLevel(), 0);
        EXPECT_LT(meter.softLevel(), meter.level());

        for (int quiet = 1; quiet <= 12; ++quiet) {
            const float before = meter.level();
            input.tick(silence);
            EXPECT_NEAR(meter.level(), before * 0.75f, 1e-4) << "quiet tick " << quiet;
            // From 0.992 the level is about 0.042 after 11 quiet ticks and about 0.031 after 12,
            // so the threshold has to lie between those two. Changing the decay rate or the
            // threshold moves this tick.
            EXPECT_EQ(meter.level() < LevelMeter::quietBelow, quiet >= 12) << "quiet tick " << quiet;
        }
    }
}

TEST(LevelMeterTest, PeaksRaiseTheLevelAboveWhatTheAverageAlonePermits)
{
    LevelMeter meter;
    // Average -30 dB, but a peak at -6 dB counts as -12 dB on the way up.
    meter.ingestPower({-30, -6}, atTick(1));
    EXPECT_NEAR(meter.level(), 0.8f * LevelMeter::map(-12), 1e-6);
    // Falling, only the average pulls.
    const float risen = meter.level();
    // The fall closes a quarter of the gap to the average, against 80% on the way up. With silence
    // as the target this is the factor 0.75 of the decay test.
    meter.ingestPower({-30, -30}, atTick(2));
    EXPECT_NEAR(meter.level(), risen + (LevelMeter::map(-30) - risen) * 0.25f, 1e-6);
}

TEST(LevelMeterTest, QuietFlagsTurnOnAtTheSixtyFirstAndHundredSixtyFirstQuietTick)
{
    LevelMeter meter;
    MeteredInput input(meter);
    int firstHearsNothing = 0;
    int firstHearsNothingLong = 0;
    // At 50 ms per tick, 60 quiet ticks are 3 seconds and 160 are 8 seconds; each flag comes on
    // one tick after that. The loop runs to 170 to leave room past the later one.
    for (int tick = 1; tick <= 170; ++tick) {
        input.tick(silence);
        // The check for 0 keeps the first tick at which the flag is seen, since it stays on
        // afterwards.
        if (meter.hearsNothing() && firstHearsNothing == 0) {
            firstHearsNothing = tick;
        }
        if (meter.hearsNothingLong() && firstHearsNothingLong == 0) {
            firstHearsNothingLong = tick;
        }
    }
    EXPECT_EQ(firstHearsNothing, 61);
    EXPECT_EQ(firstHearsNothingLong, 161);

    // One audible tick clears both.
    input.tick(-10);
    EXPECT_FALSE(meter.hearsNothing());
    EXPECT_FALSE(meter.hearsNothingLong());
    EXPECT_EQ(meter.silentSeconds(), 0);
}

TEST(LevelMeterTest, BarRingWrapsAfterSixtyFourBarsAndBarCountKeepsCounting)
{
    LevelMeter meter;
    for (int tick = 1; tick <= 2 * 64; ++tick) {
        // The input rises with each tick so that bars differ, which lets the later check tell an
        // overwritten bar from the old one.
        meter.ingest(float(tick) / 1000, float(tick) / 1000, atTick(tick));
    }
    EXPECT_EQ(meter.barCount(), 64);
    EXPECT_EQ(meter.levelHistoryHead(), 0);
    // 128 ticks of 0.05 s put the last bar at 6.4 seconds.
    EXPECT_DOUBLE_EQ(meter.lastBarStamp(), 128 * 0.05);
    const float oldest = meter.levelHistory()[0];

    meter.ingest(1, 1, atTick(129));
    EXPECT_EQ(meter.barCount(), 64) << "a bar takes two ticks";
    // The second tick completes bar 65, which lands in slot 0 and moves the head to 1. The level
    // is still rising towards 1, so the peak of the two ticks is the current level.
    meter.ingest(1, 1, atTick(130));
    EXPECT_EQ(meter.barCount(), 65);
    EXPECT_EQ(meter.levelHistoryHead(), 1);
    EXPECT_NE(meter.levelHistory()[0], oldest) << "the oldest bar is overwritten";
    EXPECT_FLOAT_EQ(meter.levelHistory()[0], meter.level()) << "a bar holds the peak of its two ticks";
}

TEST(LevelMeterTest, SnapshotGlidesFromThePreviousTickToTheCurrentOne)
{
    LevelMeter meter;
    meter.ingest(1, 1, atTick(1));
    meter.ingest(1, 1, atTick(2));
    const float previous = meter.previousLevel();
    const float current = meter.level();
    // With equal levels every row below would pass without any glide.
    ASSERT_NE(previous, current);

    const struct {
        qint64 millisecondsAfterTick;
        double level;
    } cases[] = {
        {0, previous}, {25, (previous + current) / 2.0}, {50, current}, {400, current}, {-30, previous},
    };
    for (const auto& row : cases) {
        const LevelMeter::Snapshot snapshot = meter.snapshot(atTick(2).addMSecs(row.millisecondsAfterTick));
        EXPECT_NEAR(snapshot.level, row.level, 1e-6) << row.millisecondsAfterTick << " ms";
    }
}

TEST(LevelMeterTest, PauseKeepsTicksAndBarsButZeroesLevelsAndQuietTime)
{
    LevelMeter meter;
    meter.resetHistory(tickZero);
    meter.startRun(tickZero);
    for (int tick = 1; tick <= 10; ++tick) {
        meter.ingest(0.5f, 0.5f, atTick(tick));
    }
    meter.pauseRun();
    EXPECT_EQ(meter.ticks(), 10);
    EXPECT_EQ(meter.barCount(), 5);
    // Ten ticks of 0.05 s make half a second of active time.
    EXPECT_DOUBLE_EQ(meter.activeBase(), 0.5);
    EXPECT_FALSE(meter.runStartedAt().has_value());
    EXPECT_EQ(meter.level(), 0);
    EXPECT_EQ(meter.softLevel(), 0);

    // The run resumes 30 ticks later by the clock, yet the next reading is tick 11: paused time
    // adds no ticks.
    meter.startRun(atTick(40));
    meter.ingest(0.5f, 0.5f, atTick(41));
    EXPECT_EQ(meter.ticks(), 11);

    meter.resetLevels();
    EXPECT_EQ(meter.activeBase(), 0);
    EXPECT_EQ(meter.barCount(), 5) << "a stop leaves the bars as they were";
    meter.resetHistory(atTick(50));
    EXPECT_EQ(meter.barCount(), 0);
    EXPECT_EQ(meter.ticks(), 0);
}

TEST(LevelMeterTest, AReadingHoldsUntilNewAudioArrives)
{
    LevelMeter meter;
    const std::vector<float> loud(480, 0.5f);
    meter.accumulate(loud.data(), qsizetype(loud.size()));
    const LevelMeter::Power first = meter.takePower();
    // Samples of constant 0.5 have the same average and peak, about -6.02 dB.
    EXPECT_NEAR(first.average, 20 * std::log10(0.5), 1e-9);
    EXPECT_NEAR(first.peak, 20 * std::log10(0.5), 1e-9);
    // Nothing was accumulated since the first reading, so a tick that falls between two audio
    // buffers repeats the last value instead of dropping to silence.
    const LevelMeter::Power held = meter.takePower();
    EXPECT_EQ(held.average, first.average);

    meter.pauseRun();
    EXPECT_FALSE(std::isfinite(meter.takePower().average)) << "nothing from before a pause carries over";
}

TEST(LevelMeterTest, DemoLevelPausesFourAndAHalfSecondsInEveryTwenty)
{
    // 400 ticks cover one 20-second cycle. The silent stretch from 8 to 12.5 seconds is ticks 160
    // to 249.
    for (int tick = 0; tick < 400; ++tick) {
        const double phase = std::fmod(tick * 0.05, 20.0);
        const float level = LevelMeter::demoLevel(tick);
        EXPECT_GE(level, 0);
        EXPECT_LE(level, 1);
        if (phase >= 8 && phase < 12.5) {
            EXPECT_EQ(level, 0) << tick;
        }
    }
    // Rules out a demo level that is 0 throughout, which the loop alone would accept.
    EXPECT_GT(LevelMeter::demoLevel(5), 0);
}

} // namespace
} // namespace jg
