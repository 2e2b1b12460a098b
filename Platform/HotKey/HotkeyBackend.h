#pragma once

#include <functional>
#include <memory>
#include <Qt>

namespace jg {

// One key press that reached a system-wide grab: the key as a Qt key code
// (Qt::Key_J for J whatever the Shift state) and the modifiers held, lock
// keys (Caps Lock, Num Lock) left out.
struct HotkeyPress {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
};

// What the global hot key needs of the desktop: grab one key combination
// system-wide and report its presses. GUI thread only.
class HotkeyBackend {
public:
    // Called on the GUI thread for each press; true when the press was the
    // service's own, false to pass it on.
    using PressHandler = std::function<bool(const HotkeyPress& press)>;

    virtual ~HotkeyBackend() = default;

    // Grabs `key` with `modifiers` (in every lock-key state) and reports
    // presses to `handler` until ungrab(). False when the grab was refused
    // (another client holds it) or there is no desktop to grab on; nothing
    // is held then.
    virtual bool grab(int key, Qt::KeyboardModifiers modifiers, PressHandler handler) = 0;
    // Releases the grab and forgets the handler; nothing when none is held.
    virtual void ungrab() = 0;

    // The X11 backend when the application runs on X11, else one that
    // never grabs and says so in one log line.
    static std::unique_ptr<HotkeyBackend> system();
};

} // namespace jg
