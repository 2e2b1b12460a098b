#pragma once

#include <array>
#include <QDateTime>

namespace jg {

class VoiceRecorder;

// What one frame of the voice wave needs, copied from the recorder at the
// frame's date, so drawing reads no live state.
struct WaveSnapshot {
    static constexpr int barsShown = 64;

    // The last 64 bar levels, oldest first, each 0…1.
    std::array<float, barsShown> bars{};
    // How many bars the recording has produced so far.
    int barCount = 0;
    // Active recording time since the newest bar, 0…0.15 s.
    double sinceBar = 0;
    // The fast voice level, 0…1.
    double level = 0;
    // Active recording time (pauses not counted), seconds.
    double time = 0;
    // Reduce motion: one bar whose width follows the level.
    bool still = false;

    // The recorder's bars and levels at `date`. Time comes from the
    // recorder's active time, so the wave stands still while paused.
    static WaveSnapshot of(const VoiceRecorder& recorder, const QDateTime& date, bool still);

    bool operator==(const WaveSnapshot&) const = default;
};

} // namespace jg
