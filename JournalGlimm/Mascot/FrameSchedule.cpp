/*
 * Picks the wait between frames: none when paused, at least a second in low-frequency mode.
 */
#include "JournalGlimm/Mascot/FrameSchedule.h"

namespace jg {

std::optional<double> FrameSchedule::step(TimelineMode mode) const
{
    if (paused) {
        return std::nullopt;
    }
    return mode == TimelineMode::lowFrequency && interval <= 1 ? 1.0 : interval;
}

} // namespace jg
