#pragma once

#include <optional>

class QWindow;

namespace jg {

// What the window manager knows about a window beyond Qt's reach: which
// virtual desktop it is on, and whether windows are composited. The
// functions speak the EWMH properties of X11 and do nothing elsewhere
// (Wayland, offscreen), where a window shows on the desktop the compositor
// chooses. GUI thread only.
namespace DesktopWindows {

// Asks for `window` on every virtual desktop (_NET_WM_STATE_STICKY and
// _NET_WM_DESKTOP 0xFFFFFFFF). Call it after the native window exists and
// before it is shown: a window manager reads both when it maps the window.
// False when the platform is not X11.
bool showOnAllDesktops(QWindow* window);

// Whether `window` is on the desktop the user looks at: its _NET_WM_DESKTOP
// is the root window's _NET_CURRENT_DESKTOP or "all". Nothing when it cannot
// be told (not X11, no native window, or a window manager without desktops).
std::optional<bool> isOnCurrentDesktop(const QWindow* window);

// Whether a compositing manager runs on the display's default screen (it
// owns the selection _NET_WM_CM_S<screen>), so see-through pixels of a
// window show what lies below rather than black. Nothing when it cannot be
// told (not X11).
std::optional<bool> isComposited();

// Asks the X server to tell when `window` becomes fully covered by other
// windows or shows again (the VisibilityNotify events WindowCoverage reads).
// False when the platform is not X11 or the window has no native window yet.
bool reportCoverage(QWindow* window);

} // namespace DesktopWindows

} // namespace jg
