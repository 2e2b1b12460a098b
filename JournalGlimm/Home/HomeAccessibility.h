#pragma once

namespace jg {

// What the home page's custom views tell assistive technology: the record
// button speaks its elapsed time as its value, and the moving decorations
// (the rings, the voice wave) are skipped. Every such view calls install()
// when it is made.
namespace HomeAccessibility {

// Installs the accessibility factory of the home page's views, once.
void install();

} // namespace HomeAccessibility

} // namespace jg
