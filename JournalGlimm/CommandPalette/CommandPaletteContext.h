#pragma once

namespace jg {

// What decides which actions the palette offers and in which form, taken
// when the palette opens.
struct CommandPaletteContext {
    // Sync is switched on and its target is configured: "Sync now" is offered.
    bool syncAvailable = false;
    // The app lock is enabled: "Lock journal" is offered, last.
    bool lockAvailable = false;
    // The recorder is recording or paused: the first row stops the recording.
    bool isRecording = false;

    bool operator==(const CommandPaletteContext&) const = default;
};

} // namespace jg
