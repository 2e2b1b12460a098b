#pragma once

class QLabel;

namespace jg {

// Titles that assistive technology should offer as headings, so a reader
// can jump from one part of a sheet or page to the next.
namespace AccessibleHeading {

// Call it first, before anything asks the label for its interface: an
// interface once made for a widget is kept for its life. The heading reads
// the label's current text.
void mark(QLabel* label);

} // namespace AccessibleHeading

} // namespace jg
