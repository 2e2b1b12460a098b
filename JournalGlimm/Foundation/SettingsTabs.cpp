/*
 * Finds the settings window by scanning the application's visible top-level widgets for a tool bar
 * that holds an action with the first tab's label. Each call searches afresh and keeps no state,
 * so a window closed or rebuilt between calls leaves no stale pointer here.
 */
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

// Only the settings window has that first tab; that is how it is told from
// the other windows without knowing its type.
const QToolBar* tabBar(const QWidget& window, const QString& firstTab)
{
    // findChildren searches all levels, so the tool bar need not be a direct child of the window.
    for (const QToolBar* toolbar : window.findChildren<QToolBar*>()) {
        if (actionLabelled(*toolbar, firstTab) != nullptr) {
            return toolbar;
        }
    }
    return nullptr;
}

} // namespace

QWidget* SettingsTabs::window(const QString& firstTab)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && tabBar(*window, firstTab) != nullptr) {
            return window;
        }
    }
    return nullptr;
}

QStringList SettingsTabs::labels(const QWidget& window, const QString& firstTab)
{
    // Stays empty when the window has no such tool bar.
    QStringList labels;
    if (const QToolBar* toolbar = tabBar(window, firstTab)) {
        for (const QAction* action : toolbar->actions()) {
            labels.append(action->text());
        }
    }
    return labels;
}

bool SettingsTabs::select(const QString& label, const QString& firstTab)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) {
            continue;
        }
        for (const QToolBar* toolbar : window->findChildren<QToolBar*>()) {
            if (actionLabelled(*toolbar, firstTab) == nullptr) {
                continue;
            }
            QAction* tab = actionLabelled(*toolbar, label);
            // A matching tool bar without the wanted label does not end the search; later tool
            // bars and windows are still tried.
            if (tab == nullptr) {
                continue;
            }
            // Triggering a checked action outside an exclusive group would uncheck it. This test
            // comes before the enabled one, so a tab that is both checked and disabled still gives
            // true.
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
