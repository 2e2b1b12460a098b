#pragma once

#include <chrono>
#include <functional>

class QObject;
class QWidget;

namespace jg {

// Work a widget needs only after it is on screen, kept off the path to the
// first frame: what a start does before its window is drawn is what the user
// waits for.
namespace AfterFirstPaint {

// Runs `work` once, when the event loop comes round after `widget` was first
// painted (its frame then is already drawn); never when the widget goes first.
void run(QWidget& widget, std::function<void()> work);

// Runs `work` once: after `widget`'s first paint as run() does, or after
// `latest` on `context`'s thread (while `context` lives), whichever comes
// first; for a window that may never be drawn.
void runWithin(QWidget& widget, std::chrono::milliseconds latest, QObject& context,
               std::function<void()> work);

} // namespace AfterFirstPaint

} // namespace jg
