#include "JournalGlimm/Shell/SettingsTabs.h"

#include "JournalGlimm/L10n/L10n.h"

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

bool SettingsTabs::select(const QString& label)
{
    // Only the settings window has a "General" tab; that is how it is told
    // from the other windows without knowing its type.
    const QString mark = L10n::string(QStringLiteral("General"));
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) {
            continue;
        }
        for (const QToolBar* toolbar : window->findChildren<QToolBar*>()) {
            if (actionLabelled(*toolbar, mark) == nullptr) {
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
