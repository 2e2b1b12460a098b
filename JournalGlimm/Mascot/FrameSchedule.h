#pragma once

#include <optional>

namespace jg {

// How the display asks for frames. Some desktops slow every animation down
// to one frame a second when the system saves power; no Linux desktop tells
// applications so, and the timelines run in `normal` (see
// FrameTimeline::followsLowFrequencyMode).
enum class TimelineMode { normal, lowFrequency };

// The fixed-step frame schedule of a timeline: a frame every `interval`
// seconds from its start, or a single frame when paused. Two schedules with
// equal fields are the same schedule, so setting an equal one again keeps the
// running clock.
struct FrameSchedule {
    double interval = 1.0 / 30;
    bool paused = false;

    // Seconds between frames in `mode`: the interval, raised to one second in
    // low-frequency mode when it is shorter; none while paused (the first
    // frame stays on screen).
    std::optional<double> step(TimelineMode mode) const;

    bool operator==(const FrameSchedule&) const = default;
};

} // namespace jg
