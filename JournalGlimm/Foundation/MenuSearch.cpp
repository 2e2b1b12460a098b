/*
 * Both lookups recurse through a widget's actions and their submenus, handing the first match
 * straight up.
 */
#include "JournalGlimm/Foundation/MenuSearch.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace jg {

QAction* MenuSearch::itemWithShortcut(const QWidget* menu, const QKeySequence& shortcut)
{
    // An action without a submenu passes null here, which ends the recursion.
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

QAction* MenuSearch::itemWithTitle(const QWidget* menu, const QString& title)
{
    if (menu == nullptr) {
        return nullptr;
    }
    for (QAction* action : menu->actions()) {
        // A separator can carry section text, so it is ruled out first; mnemonic ampersands count
        // in the comparison.
        if (!action->isSeparator() && action->text() == title) {
            return action;
        }
        if (QAction* found = itemWithTitle(action->menu<QMenu*>(), title)) {
            return found;
        }
    }
    return nullptr;
}

QString MenuSearch::shortcutText(const QAction& action)
{
    // Gives the primary shortcut only, while itemWithShortcut also matches alternates.
    return action.shortcut().toString(QKeySequence::NativeText);
}

} // namespace jg
