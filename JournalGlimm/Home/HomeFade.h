#pragma once

#include <functional>
#include <QEasingCurve>

class QWidget;

namespace jg {

// How the home page's parts come and go: a fade of the whole widget, shown
// at once at the start of a fade in and hidden at the end of a fade out. A
// widget off screen, or asked to change without animation, changes at once.
// A new fade of a widget replaces the one under way, from where it was.
namespace HomeFade {

// The platform's default animation, for what follows the recorder's state.
inline constexpr double defaultSeconds = 0.35;

// `done` runs once the widget has its new state, unless another fade of it
// took over first.
void setShown(QWidget* widget, bool shown, bool animated, double seconds = defaultSeconds,
              QEasingCurve curve = QEasingCurve::InOutQuad, std::function<void()> done = {});
// Shown, or fading in; false while fading out.
bool isShown(const QWidget* widget);

} // namespace HomeFade

} // namespace jg
