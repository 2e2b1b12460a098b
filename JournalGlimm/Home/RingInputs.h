#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"

namespace jg {

// What one frame of the record rings needs, captured from the recorder and
// the view's state before anything is drawn.
struct RingInputs {
    // Seconds on the frame clock; only differences and periods matter.
    double time = 0;
    // The voice level, 0…1 (0 while paused).
    double level = 0;
    // Seconds since the recording started; 10 when no start is known.
    double sinceStart = 10;
    // The strength of the sparkles, 0…1 (fading out after a pause).
    double sparkleAlpha = 1;
    // Reduce motion: still shapes whose brightness follows the level.
    bool still = false;
    DecorationLevel decoration = DecorationLevel::playful;

    bool operator==(const RingInputs&) const = default;
};

} // namespace jg
