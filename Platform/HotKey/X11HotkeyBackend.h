#pragma once

#include "Platform/HotKey/HotkeyBackend.h"

#include <memory>
#include <QByteArray>

class QSocketNotifier;
struct _XDisplay;

namespace jg {

// A system-wide key grab on X11: XGrabKey on the root window, once for each
// state of Caps Lock and Num Lock, over a connection of its own whose events
// are read when its socket has something (QSocketNotifier), so Qt's own
// connection never sees them. A grab another client already holds is
// refused by the server with BadAccess, which is caught and reported as a
// failed grab. GUI thread only.
class X11HotkeyBackend final : public HotkeyBackend {
public:
    // `displayName` empty: the DISPLAY of the environment. The connection is
    // opened by the first grab.
    explicit X11HotkeyBackend(QByteArray displayName = {});
    ~X11HotkeyBackend() override;

    bool grab(int key, Qt::KeyboardModifiers modifiers, PressHandler handler) override;
    void ungrab() override;

private:
    bool open();
    void readEvents();

    QByteArray m_displayName;
    _XDisplay* m_display = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    PressHandler m_handler;
    int m_keycode = 0;
    unsigned int m_mask = 0;
    bool m_grabbed = false;
};

} // namespace jg
