#pragma once

namespace jg {

// What the sidebar list tells assistive technology. Qt would present every
// line as a plain list item; here a month header is a heading that opens and
// closes (its state expanded or collapsed, its press action toggles it), a
// day header is a heading, and an entry is a list item that a press selects.
// The list calls install() when it is made.
namespace SidebarListAccessible {

// Installs the list's accessibility factory, once.
void install();

} // namespace SidebarListAccessible

} // namespace jg
