#pragma once

#include <array>
#include <limits>
#include <mutex>
#include <optional>
#include <QDateTime>

namespace jg {

// The recorder's input meter. The capture thread feeds it samples; the
// recorder's 50 ms tick turns what arrived since the last tick into two
// smoothed levels between 0 and 1 (a fast one that jumps up on peaks and sinks
// with the average, and a soft one that follows it), a ring of level bars for
// the wave views, and the two "hears nothing" flags.
//
// accumulate() is the only member for the capture thread; everything else
// belongs to the GUI thread.
class LevelMeter {
public:
    static constexpr double tickSeconds = 0.05;
    static constexpr double floorDecibels = -45;
    static constexpr double rangeDecibels = 35;
    static constexpr double mappingExponent = 1.5;
    static constexpr double peakOffsetDecibels = -6;
    static constexpr float levelRise = 0.8f;
    static constexpr float levelFall = 0.25f;
    static constexpr float softRise = 0.35f;
    static constexpr float softFall = 0.15f;
    static constexpr int ticksPerBar = 2;
    static constexpr int barsKept = 64;
    static constexpr float quietBelow = 0.04f;
    static constexpr double hearsNothingAfter = 3;
    static constexpr double hearsNothingLongAfter = 8;

    // Input power since the last reading, in dB relative to full scale: the
    // mean power of the samples and the power of the loudest one.
    struct Power {
        double average = -std::numeric_limits<double>::infinity();
        double peak = -std::numeric_limits<double>::infinity();
    };

    struct Snapshot {
        double level = 0;
        double soft = 0;
    };

    // 0 for a non-finite reading; otherwise ((dB + 45) / 35) limited to 0…1,
    // raised to the power 1.5: -45 dB and below give 0, -10 dB and above 1.
    static float map(double decibels);
    // The synthetic level of demo tick number `tick`: speech-like bursts with
    // a 4.5 s pause in every 20 s.
    static float demoLevel(double tick);

    LevelMeter();

    // Capture thread: adds samples to the power of the current reading.
    void accumulate(const float* samples, qsizetype count);
    // The power of the samples accumulated since the last call. When nothing
    // arrived since (audio comes in chunks that need not line up with the
    // ticks), the previous reading holds.
    Power takePower();

    // One tick from the input power: up = map(max(average, peak - 6)),
    // down = map(average).
    void ingestPower(const Power& power, const QDateTime& now);
    // One tick of levels; also advances the bars and the quiet time.
    void ingest(float up, float down, const QDateTime& now);

    // At a recording's (or demo's) start: levels, bars, ticks, meter time
    // and quiet time all start over.
    void resetHistory(const QDateTime& now);
    // On a pause: the levels and the quiet time drop to zero and the meter
    // time stops; ticks and bars stay, so the wave goes on where it stopped.
    void pauseRun();
    // The loop (re)starts: the meter time runs again from `now`.
    void startRun(const QDateTime& now);
    // After a stop or discard: as a pause, and the meter time goes back to 0;
    // the bars stay as they were.
    void resetLevels();

    // The levels for drawing at `at`: a glide from the previous tick's values
    // to the current ones over one tick period, then held.
    Snapshot snapshot(const QDateTime& at) const;

    float level() const { return m_level; }
    float softLevel() const { return m_softLevel; }
    float previousLevel() const { return m_previousLevel; }
    float previousSoftLevel() const { return m_previousSoftLevel; }
    const QDateTime& lastLevelSampleAt() const { return m_lastLevelSampleAt; }
    int ticks() const { return m_ticks; }
    // Bars oldest first from levelHistoryHead() once the ring is full; the
    // newest is at levelHistoryHead() - 1 (mod 64). barCount() tells how many
    // slots hold bars.
    const std::array<float, barsKept>& levelHistory() const { return m_levelHistory; }
    int levelHistoryHead() const { return m_levelHistoryHead; }
    int barCount() const { return m_barCount; }
    double lastBarStamp() const { return m_lastBarStamp; }
    // Meter time: activeBase() plus the wall time since runStartedAt() when set.
    double activeBase() const { return m_activeBase; }
    const std::optional<QDateTime>& runStartedAt() const { return m_runStartedAt; }
    double silentSeconds() const { return m_silentSeconds; }
    bool hearsNothing() const { return m_hearsNothing; }
    bool hearsNothingLong() const { return m_hearsNothingLong; }

private:
    void zeroLevels();
    void clearPower();

    // Capture side, behind its own mutex (held only for a few additions).
    mutable std::mutex m_powerMutex;
    double m_sumOfSquares = 0;
    qint64 m_sampleCount = 0;
    float m_peakMagnitude = 0;
    Power m_lastPower;

    // GUI side.
    float m_level = 0;
    float m_softLevel = 0;
    float m_previousLevel = 0;
    float m_previousSoftLevel = 0;
    QDateTime m_lastLevelSampleAt;
    int m_ticks = 0;
    float m_pendingBarPeak = 0;
    int m_ticksInBar = 0;
    std::array<float, barsKept> m_levelHistory{};
    int m_levelHistoryHead = 0;
    int m_barCount = 0;
    double m_lastBarStamp = 0;
    double m_activeBase = 0;
    std::optional<QDateTime> m_runStartedAt;
    double m_silentSeconds = 0;
    bool m_hearsNothing = false;
    bool m_hearsNothingLong = false;
};

} // namespace jg
