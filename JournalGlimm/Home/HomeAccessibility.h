#pragma once

namespace jg {

// What the home page's record button tells assistive technology: its label
// says what a press does, its value how long the recording has run. The
// button calls install() when it is made.
namespace HomeAccessibility {

// Installs the record button's accessibility factory, once.
void install();

} // namespace HomeAccessibility

} // namespace jg
