#pragma once

#include <functional>

namespace jg {

// What the record controls ask of the application model. Starting, stopping
// and discarding a recording reach past the recorder (the library, the
// pipeline, the hints), so the controls read the recorder themselves and
// leave those operations to these.
struct RecordingActions {
    // Starts a recording into the open library.
    std::function<void()> start;
    // Stops the running recording and saves it; does nothing without one.
    std::function<void()> stop;
    // Throws the running recording away at once.
    std::function<void()> discard;
    // Throws a short recording away at once and asks first for a longer one.
    std::function<void()> requestDiscard;
    // Brings the main window forward on its home page, dropping the
    // floating panel's question.
    std::function<void()> openHome;
};

} // namespace jg
