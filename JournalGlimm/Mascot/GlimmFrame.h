#pragma once

#include "JournalGlimm/Mascot/GlimmState.h"

namespace jg {

// Everything about one frame of the mascot that changes with time, taken by
// the view at the frame's date and handed to the renderer by value.
struct GlimmFrame {
    GlimmState state = GlimmState::idle;
    // The state before the last change; the renderer blends from its pose.
    GlimmState previous = GlimmState::idle;
    // Seconds since the renderer's epoch, shared by every mascot on screen.
    double time = 0;
    // Seconds since the last state change; negative for a moment while a
    // celebration waits to start.
    double sinceChange = 0;
    // Seconds that pace the listening orbit: the recording's active time,
    // which stands still while the recording is paused.
    double orbitTime = 0;
    // Loudness, 0…1.
    double level = 0;
    // Blends, 0…1, of the lean toward the focus and of the wave.
    double lean = 0;
    double wave = 0;
    // The still picture: no motion, no sparks.
    bool reduceMotion = false;

    bool operator==(const GlimmFrame&) const = default;
};

} // namespace jg
