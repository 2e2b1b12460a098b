#pragma once

namespace jg {

// Line edits that search: the search command and the palette put the focus
// in the first visible one of the window.
namespace SearchFieldMark {

// The property that marks a line edit as a search field, set to true.
inline constexpr char property[] = "searchField";

} // namespace SearchFieldMark

} // namespace jg
