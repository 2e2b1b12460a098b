#pragma once

class QWidget;

namespace jg {

// Drawings that say nothing a screen reader should read (the mascot, the
// recording rings, the voice wave): assistive technology skips them.
namespace AccessibleDecoration {

// Call it first in the widget's constructor: an interface once made for a
// widget is kept for its life.
void hide(QWidget* widget);

} // namespace AccessibleDecoration

} // namespace jg
