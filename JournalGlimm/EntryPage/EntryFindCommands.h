#pragma once

#include "JournalGlimm/EntryPage/EntryFindActions.h"

#include <QList>

class QAction;
class QWidget;

namespace jg {

// The two commands of in-entry find, for the window and its menus: "Find in
// Entry…" (Ctrl+Alt+F) and "Find and Replace in Entry…" (Ctrl+Alt+Shift+F),
// enabled exactly while the model can find in the selected entry.
namespace EntryFindCommands {

// The two actions, owned by `window` and added to it, so their shortcuts
// work wherever the focus is in it.
QList<QAction*> install(const EntryFindActions& actions, QWidget& window);

} // namespace EntryFindCommands

} // namespace jg
