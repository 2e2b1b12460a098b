#pragma once

#include <Qt>

namespace jg {

// When losing the keyboard focus counts as leaving one of the page's fields,
// which then saves what it holds.
namespace EditorFocus {

// Not when another application took the focus (the window deactivated) or
// a menu opened over the field: the user is still in it.
bool leavesField(Qt::FocusReason reason);

} // namespace EditorFocus

} // namespace jg
