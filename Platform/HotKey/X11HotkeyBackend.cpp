#include "Platform/HotKey/X11HotkeyBackend.h"

#include "JournalCore/Support/Log.h"

#include <array>
#include <QSocketNotifier>
#include <X11/keysym.h>
#include <X11/Xlib.h>

namespace jg {

namespace {

// The lock keys change the state a press carries, so the combination is
// grabbed in each of their states: none, Caps Lock, Num Lock (Mod2 on every
// common keyboard map) and both.
constexpr std::array<unsigned int, 4> lockStates{0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// Set by the error handler while a grab is checked; Xlib calls it on the
// thread that syncs, which is the GUI thread.
bool refusedWithBadAccess = false;

int noteBadAccess(Display*, XErrorEvent* error)
{
    if (error->error_code == BadAccess) {
        refusedWithBadAccess = true;
    }
    return 0;
}

KeySym keySymbol(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return XK_a + KeySym(key - Qt::Key_A);
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return XK_0 + KeySym(key - Qt::Key_0);
    }
    return NoSymbol;
}

int qtKey(KeySym symbol)
{
    if (symbol >= XK_a && symbol <= XK_z) {
        return Qt::Key_A + int(symbol - XK_a);
    }
    if (symbol >= XK_A && symbol <= XK_Z) {
        return Qt::Key_A + int(symbol - XK_A);
    }
    if (symbol >= XK_0 && symbol <= XK_9) {
        return Qt::Key_0 + int(symbol - XK_0);
    }
    return Qt::Key_unknown;
}

unsigned int modifierMask(Qt::KeyboardModifiers modifiers)
{
    unsigned int mask = 0;
    if (modifiers & Qt::ShiftModifier) {
        mask |= ShiftMask;
    }
    if (modifiers & Qt::ControlModifier) {
        mask |= ControlMask;
    }
    if (modifiers & Qt::AltModifier) {
        mask |= Mod1Mask;
    }
    if (modifiers & Qt::MetaModifier) {
        mask |= Mod4Mask;
    }
    return mask;
}

Qt::KeyboardModifiers qtModifiers(unsigned int state)
{
    Qt::KeyboardModifiers modifiers;
    if (state & ShiftMask) {
        modifiers |= Qt::ShiftModifier;
    }
    if (state & ControlMask) {
        modifiers |= Qt::ControlModifier;
    }
    if (state & Mod1Mask) {
        modifiers |= Qt::AltModifier;
    }
    if (state & Mod4Mask) {
        modifiers |= Qt::MetaModifier;
    }
    return modifiers;
}

} // namespace

X11HotkeyBackend::X11HotkeyBackend(QByteArray displayName) : m_displayName(std::move(displayName)) {}

X11HotkeyBackend::~X11HotkeyBackend()
{
    ungrab();
    m_notifier.reset();
    if (m_display != nullptr) {
        XCloseDisplay(m_display);
    }
}

bool X11HotkeyBackend::open()
{
    if (m_display != nullptr) {
        return true;
    }
    m_display = XOpenDisplay(m_displayName.isEmpty() ? nullptr : m_displayName.constData());
    if (m_display == nullptr) {
        log(QStringLiteral("hotkey: could not open the X display; the global hot key is not registered"));
        return false;
    }
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readEvents(); });
    return true;
}

bool X11HotkeyBackend::grab(int key, Qt::KeyboardModifiers modifiers, PressHandler handler)
{
    ungrab();
    const KeySym symbol = keySymbol(key);
    if (symbol == NoSymbol || !open()) {
        return false;
    }
    m_keycode = XKeysymToKeycode(m_display, symbol);
    if (m_keycode == 0) {
        return false;
    }
    m_mask = modifierMask(modifiers);
    const Window root = DefaultRootWindow(m_display);

    // The server answers a grab only through the error handler, and only
    // once the requests have been processed: sync before reading the flag.
    XSync(m_display, False);
    refusedWithBadAccess = false;
    const XErrorHandler previous = XSetErrorHandler(noteBadAccess);
    for (const unsigned int lock : lockStates) {
        XGrabKey(m_display, m_keycode, m_mask | lock, root, True, GrabModeAsync, GrabModeAsync);
    }
    XSync(m_display, False);
    XSetErrorHandler(previous);

    m_grabbed = true;
    if (refusedWithBadAccess) {
        // Release the states that did go through, so nothing half-held stays.
        ungrab();
        return false;
    }
    m_handler = std::move(handler);
    return true;
}

void X11HotkeyBackend::ungrab()
{
    m_handler = nullptr;
    if (!m_grabbed || m_display == nullptr) {
        return;
    }
    const Window root = DefaultRootWindow(m_display);
    const XErrorHandler previous = XSetErrorHandler(noteBadAccess);
    for (const unsigned int lock : lockStates) {
        XUngrabKey(m_display, m_keycode, m_mask | lock, root);
    }
    XSync(m_display, False);
    XSetErrorHandler(previous);
    m_grabbed = false;
}

void X11HotkeyBackend::readEvents()
{
    while (m_display != nullptr && XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type != KeyPress || !m_handler) {
            continue;
        }
        const KeySym symbol = XLookupKeysym(&event.xkey, 0);
        // A press that is not ours is left to others: with an asynchronous
        // grab there is nothing to hand back to the server.
        const PressHandler handler = m_handler;
        handler(HotkeyPress{qtKey(symbol), qtModifiers(event.xkey.state)});
    }
}

} // namespace jg
