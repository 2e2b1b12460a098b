#include "JournalGlimm/Foundation/SettingsTabs.h"

#include <QAction>
#include <QApplication>
#include <QToolBar>
#include <QWidget>

namespace jg {

namespace {

QAction* actionLabelled(const QToolBar& toolbar, const QString& label)
{
    for (QAction* action : toolbar.actions()) {
        if (action->text() == label) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

bool SettingsTabs::select(const QString& label, const QString& firstTab)
{
    // Only the settings window has that first tab; that is how it is told
    // from the other windows without knowing its type.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) {
            continue;
        }
        for (const QToolBar* toolbar : window->findChildren<QToolBar*>()) {
            if (actionLabelled(*toolbar, firstTab) == nullptr) {
                continue;
            }
            QAction* tab = actionLabelled(*toolbar, label);
            if (tab == nullptr) {
                continue;
            }
            if (tab->isCheckable() && tab->isChecked()) {
                return true;
            }
            if (!tab->isEnabled()) {
                return false;
            }
            tab->trigger();
            return true;
        }
    }
    return false;
}

} // namespace jg
