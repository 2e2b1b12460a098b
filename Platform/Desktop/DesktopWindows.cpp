#include "Platform/Desktop/DesktopWindows.h"

#include <QGuiApplication>
#include <QWindow>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace jg {

namespace {

// EWMH: a desktop number of all ones means every desktop.
constexpr unsigned long allDesktops = 0xFFFFFFFFUL;

Display* x11Display()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->display() : nullptr;
}

// One CARDINAL of `window`; nothing when it is not set.
std::optional<unsigned long> cardinal(Display* display, ::Window window, const char* name)
{
    const Atom property = XInternAtom(display, name, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                                          &count, &remaining, &data);
    std::optional<unsigned long> value;
    if (status == Success && type == XA_CARDINAL && format == 32 && count == 1 && data != nullptr) {
        // Xlib hands 32-bit items back as longs.
        value = *reinterpret_cast<unsigned long*>(data) & allDesktops;
    }
    if (data != nullptr) {
        XFree(data);
    }
    return value;
}

} // namespace

bool DesktopWindows::showOnAllDesktops(QWindow* window)
{
    Display* display = x11Display();
    if (display == nullptr || window == nullptr) {
        return false;
    }
    const ::Window native = ::Window(window->winId());
    // Qt writes its own states (above, for stay-on-top) when it maps the
    // window and keeps the ones already there, so the sticky state is added
    // rather than set.
    Atom sticky = XInternAtom(display, "_NET_WM_STATE_STICKY", False);
    XChangeProperty(display, native, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeAppend, reinterpret_cast<unsigned char*>(&sticky), 1);
    unsigned long desktop = allDesktops;
    XChangeProperty(display, native, XInternAtom(display, "_NET_WM_DESKTOP", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&desktop), 1);
    XFlush(display);
    return true;
}

std::optional<bool> DesktopWindows::isOnCurrentDesktop(const QWindow* window)
{
    Display* display = x11Display();
    if (display == nullptr || window == nullptr || window->handle() == nullptr) {
        return std::nullopt;
    }
    const std::optional<unsigned long> current =
        cardinal(display, DefaultRootWindow(display), "_NET_CURRENT_DESKTOP");
    const std::optional<unsigned long> own = cardinal(display, ::Window(window->winId()), "_NET_WM_DESKTOP");
    if (!current || !own) {
        return std::nullopt;
    }
    return *own == allDesktops || *own == *current;
}

std::optional<bool> DesktopWindows::isComposited()
{
    Display* display = x11Display();
    if (display == nullptr) {
        return std::nullopt;
    }
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, selection.constData(), False)) != None;
}

bool DesktopWindows::reportCoverage(QWindow* window)
{
    Display* display = x11Display();
    if (display == nullptr || window == nullptr || window->handle() == nullptr) {
        return false;
    }
    // The mask is this client's own for the window: what the toolkit asked
    // for stays asked for.
    const ::Window native = window->winId();
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, native, &attributes) == 0) {
        return false;
    }
    XSelectInput(display, native, attributes.your_event_mask | VisibilityChangeMask);
    XFlush(display);
    return true;
}

} // namespace jg
