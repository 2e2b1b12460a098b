#pragma once

class QWidget;

namespace jg {

// Which text widget of a window holds the keyboard focus, for the commands
// that keep their text meaning there.
namespace TextFocus {

// The window's focus widget when it takes typed text: a line edit, a text
// edit, a plain text edit, a spin box or an editable combo box; none else.
QWidget* widget(const QWidget* window);
// The widget whose undo, redo, cut, copy, paste and selectAll slots act on
// the focused text (an editable combo box's line edit); none for a spin box
// or without text focus.
QWidget* editable(const QWidget* window);

} // namespace TextFocus

} // namespace jg
