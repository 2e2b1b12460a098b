#pragma once

class QScrollBar;

namespace jg {

// A scroll bar laid over its area's content, drawn thin and only while the
// area scrolls or the pointer is on it, as overlay scroll indicators are.
// For an area that sits beside another scrolling view: a second bar that
// always shows and takes room would read as two scrolling levels where
// there is one page.
namespace OverlayScrollBar {

// Gives `bar` the application's style with its scroll bars overlaid; the
// style lives as long as the bar.
void apply(QScrollBar& bar);

} // namespace OverlayScrollBar

} // namespace jg
