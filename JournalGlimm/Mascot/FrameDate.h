#pragma once

#include "JournalGlimm/Foundation/ModelClock.h"

#include <chrono>
#include <QDateTime>

namespace jg {

// The moment a frame shows, read once from the injected clock: the
// continuous instant paces every animation, and the wall date of the same
// moment is what the recorder stamps its level samples and runs with.
struct FrameDate {
    ModelClock::Instant instant{};
    QDateTime wall;

    static FrameDate now(const ModelClock& clock) { return {clock.continuousNow(), clock.now()}; }

    bool operator==(const FrameDate&) const = default;
};

// Seconds from `from` to `to` on the continuous clock.
inline double secondsBetween(ModelClock::Instant from, ModelClock::Instant to)
{
    return std::chrono::duration<double>(to - from).count();
}

} // namespace jg
