#pragma once

#include "JournalGlimm/Recording/RecordingActions.h"
#include "JournalGlimm/Style/ColorScheme.h"

#include <optional>

namespace jg {

class ModelClock;
class RecordingSession;

// What the floating recording panel is made from when it comes: the session
// it shows, the clock its times read, the model's operations its buttons
// call, and the colour scheme preferred at that moment, which the panel keeps
// until it goes.
struct RecordingPanelInputs {
    RecordingSession& recording;
    ModelClock& clock;
    RecordingActions actions;
    std::optional<ColorScheme> colorScheme;
};

} // namespace jg
