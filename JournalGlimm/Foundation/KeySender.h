#pragma once

#include <QString>
#include <Qt>

class QWidget;

namespace jg {

// Typing on behalf of the user: what self-tests and menu commands use to
// drive a window as a keyboard would.
namespace KeySender {

// Delivers a key press and its release to the window's focus widget (the
// window itself without one); nothing without a window. `queued` posts the
// two instead: they are handled once the caller returns to the event loop,
// and pass the application's event filters as typed keys do.
void send(int key, const QString& text, Qt::KeyboardModifiers modifiers, QWidget* window,
          bool queued = false);

} // namespace KeySender

} // namespace jg
