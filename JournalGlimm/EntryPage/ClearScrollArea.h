#pragma once

class QScrollArea;
class QWidget;

namespace jg {

// The scroll areas of the entry page: frameless, never scrolling sideways,
// with the card showing through, and never taking the focus themselves, so
// that a click on a button inside one does not count as leaving the field
// that has the focus (which would commit that field first).
namespace ClearScrollArea {

// Sets `area` up and makes `content` its widget, resized with it.
void setUp(QScrollArea& area, QWidget* content);

} // namespace ClearScrollArea

} // namespace jg
