#include "JournalGlimm/Foundation/MenuSearch.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace jg {

QAction* MenuSearch::itemWithShortcut(const QWidget* menu, const QKeySequence& shortcut)
{
    if (menu == nullptr) {
        return nullptr;
    }
    for (QAction* action : menu->actions()) {
        if (action->shortcuts().contains(shortcut)) {
            return action;
        }
        if (QAction* found = itemWithShortcut(action->menu<QMenu*>(), shortcut)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace jg
