#pragma once

class QMessageBox;

namespace jg {

// A message box sizes itself to its first line of text alone, so a short
// question with a longer explanation comes up narrow: the window manager
// cuts its title ("Delet…ntry?") and the explanation wraps into a column a
// few words wide.
namespace MessageBoxSizing {

// Widens `box`'s text column to hold its window title beside the window
// manager's controls and each line of its texts unwrapped, up to a
// comfortable reading width (never wider than the screen allows); longer
// texts wrap. Call it again whenever a text or the title changes.
void fitTexts(QMessageBox& box);

} // namespace MessageBoxSizing

} // namespace jg
