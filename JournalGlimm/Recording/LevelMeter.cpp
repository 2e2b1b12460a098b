/*
 * Reduces audio to drawable levels in two stages. accumulate() adds chunks to sums behind a mutex;
 * takePower() converts and clears them, and ingestPower() maps the result to two targets that
 * ingest() smooths, gathers into bars and checks for quiet. snapshot() interpolates between the
 * last two ticks. Callers pass the time in; no clock is read here.
 */
#include "JournalGlimm/Recording/LevelMeter.h"

#include <algorithm>
#include <cmath>
#include <QTimeZone>

namespace jg {

namespace {

// So old that snapshot() before the first tick clamps its fraction to 1 and returns the current
// levels.
QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

double decibels(double power)
{
    // The factor is 10 because the input is already squared: amplitude 0.5 is power 0.25, about -6
    // dB.
    return power > 0 ? 10.0 * std::log10(power) : -std::numeric_limits<double>::infinity();
}

} // namespace

float LevelMeter::map(double decibels)
{
    if (!std::isfinite(decibels)) {
        return 0;
    }
    // At -27.5 dB, 17.5 / 35 = 0.5, and 0.5 to the power 1.5 gives about 0.35.
    const double x = std::clamp((decibels - floorDecibels) / rangeDecibels, 0.0, 1.0);
    return float(std::pow(x, mappingExponent));
}

float LevelMeter::demoLevel(double tick)
{
    const double time = tick * tickSeconds;
    const double phase = std::fmod(time, 20.0);
    const double envelope = (phase >= 8 && phase < 12.5) ? 0.0 : std::sin(time) * 0.45 + 0.55;
    const double value = std::abs(std::sin(tick * 0.42)) * (std::sin(tick * 1.7) * 0.4 + 0.6) * envelope;
    return float(std::clamp(value, 0.0, 1.0));
}

LevelMeter::LevelMeter() : m_lastLevelSampleAt(distantPast()) {}

void LevelMeter::accumulate(const float* samples, qsizetype count)
{
    // Summed in locals first, so the loop over the samples runs without the lock.
    double sum = 0;
    float peak = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const float sample = samples[i];
        sum += double(sample) * double(sample);
        peak = std::max(peak, std::abs(sample));
    }
    const std::lock_guard lock(m_powerMutex);
    m_sumOfSquares += sum;
    m_sampleCount += count;
    m_peakMagnitude = std::max(m_peakMagnitude, peak);
}

LevelMeter::Power LevelMeter::takePower()
{
    const std::lock_guard lock(m_powerMutex);
    // A chunk of zeros still counts as samples and reads as minus infinity; only an interval
    // without samples keeps the old reading.
    if (m_sampleCount > 0) {
        m_lastPower.average = decibels(m_sumOfSquares / double(m_sampleCount));
        m_lastPower.peak = decibels(double(m_peakMagnitude) * double(m_peakMagnitude));
        m_sumOfSquares = 0;
        m_sampleCount = 0;
        m_peakMagnitude = 0;
    }
    return m_lastPower;
}

void LevelMeter::ingestPower(const Power& power, const QDateTime& now)
{
    // With average -30 and peak -12, the offset peak -18 wins: up is about 0.68, down about 0.28.
    const double loudest = std::max(power.average, power.peak + peakOffsetDecibels);
    ingest(map(loudest), map(power.average), now);
}

void LevelMeter::ingest(float up, float down, const QDateTime& now)
{
    m_previousLevel = m_level;
    m_previousSoftLevel = m_softLevel;
    // The rising branch follows the louder of average and offset peak, the
    // falling one the average: the level jumps up on peaks and sinks with
    // the average.
    if (m_level < up) {
        // From 0 towards 0.5 the level goes to 0.4, then 0.48; falling from there towards 0 it
        // goes to 0.36.
        m_level += (up - m_level) * levelRise;
    } else {
        m_level += (down - m_level) * levelFall;
    }
    if (m_softLevel < m_level) {
        m_softLevel += (m_level - m_softLevel) * softRise;
    } else {
        m_softLevel += (m_level - m_softLevel) * softFall;
    }
    m_lastLevelSampleAt = now;

    ++m_ticks;
    m_pendingBarPeak = std::max(m_pendingBarPeak, m_level);
    ++m_ticksInBar;
    // A bar holds the louder of its two ticks, so the ring spans 64 × 0.1 = 6.4 s before the
    // oldest bar is overwritten.
    if (m_ticksInBar == ticksPerBar) {
        m_levelHistory[size_t(m_levelHistoryHead)] = m_pendingBarPeak;
        m_levelHistoryHead = (m_levelHistoryHead + 1) % barsKept;
        ++m_barCount;
        m_lastBarStamp = m_ticks * tickSeconds;
        m_pendingBarPeak = 0;
        m_ticksInBar = 0;
    }

    // Summed tick by tick rather than counted: the flags turn on at the 61st
    // and 161st quiet tick, which a product of ticks and period would miss by
    // one rounding.
    if (m_level < quietBelow) {
        m_silentSeconds += tickSeconds;
    } else {
        m_silentSeconds = 0;
    }
    // Recomputed on each tick, so a single tick at 0.04 or above clears both flags.
    m_hearsNothing = m_silentSeconds > hearsNothingAfter;
    m_hearsNothingLong = m_silentSeconds > hearsNothingLongAfter;
}

void LevelMeter::resetHistory(const QDateTime& now)
{
    zeroLevels();
    m_levelHistory.fill(0);
    m_levelHistoryHead = 0;
    m_barCount = 0;
    m_ticksInBar = 0;
    m_ticks = 0;
    m_lastBarStamp = 0;
    m_pendingBarPeak = 0;
    m_activeBase = 0;
    m_runStartedAt.reset();
    m_lastLevelSampleAt = now;
    clearPower();
}

void LevelMeter::pauseRun()
{
    // Taken from ticks, not wall time: 100 ticks give 5 s, whatever has passed since the last one.
    m_activeBase = m_ticks * tickSeconds;
    m_runStartedAt.reset();
    zeroLevels();
    // Audio from before the pause must not colour the first tick after it.
    clearPower();
}

void LevelMeter::startRun(const QDateTime& now)
{
    m_runStartedAt = now;
}

void LevelMeter::resetLevels()
{
    zeroLevels();
    m_runStartedAt.reset();
    m_activeBase = 0;
}

LevelMeter::Snapshot LevelMeter::snapshot(const QDateTime& at) const
{
    // 20 ms after a tick the fraction is 0.4, so a step from 0.2 to 0.6 draws as 0.36.
    const double sinceTick = double(m_lastLevelSampleAt.msecsTo(at)) / 1000.0;
    const double t = std::clamp(sinceTick / tickSeconds, 0.0, 1.0);
    return {m_previousLevel + (m_level - m_previousLevel) * t,
            m_previousSoftLevel + (m_softLevel - m_previousSoftLevel) * t};
}

void LevelMeter::clearPower()
{
    const std::lock_guard lock(m_powerMutex);
    m_sumOfSquares = 0;
    m_sampleCount = 0;
    m_peakMagnitude = 0;
    // Without this, a takePower() before new samples arrive would return the old reading.
    m_lastPower = Power{};
}

void LevelMeter::zeroLevels()
{
    m_level = 0;
    m_softLevel = 0;
    m_previousLevel = 0;
    m_previousSoftLevel = 0;
    m_silentSeconds = 0;
    m_hearsNothing = false;
    m_hearsNothingLong = false;
}

} // namespace jg
