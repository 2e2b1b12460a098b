#include "JournalGlimm/EntryPage/EntryFindCommands.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Tags/FindReplaceController.h"

#include <QAction>
#include <QWidget>

namespace jg {

QList<QAction*> EntryFindCommands::install(AppModel& model, QWidget& window)
{
    auto* find = new QAction(L10n::string(QStringLiteral("Find in Entry…")), &window);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
    auto* replace = new QAction(L10n::string(QStringLiteral("Find and Replace in Entry…")), &window);
    replace->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F));
    const QList<QAction*> actions{find, replace};
    for (QAction* action : actions) {
        action->setShortcutContext(Qt::WindowShortcut);
        window.addAction(action);
    }
    AppModel* source = &model;
    QObject::connect(find, &QAction::triggered, source, [source] { source->findInEntry(false); });
    QObject::connect(replace, &QAction::triggered, source, [source] { source->findInEntry(true); });

    const auto follow = [source, actions] {
        const bool enabled = source->canFindInEntry();
        for (QAction* action : actions) {
            action->setEnabled(enabled);
        }
    };
    for (const auto changed : {&AppModel::selectedIDChanged, &AppModel::showingCalendarChanged,
                               &AppModel::showingComposerChanged, &AppModel::entriesChanged}) {
        QObject::connect(source, changed, find, follow);
    }
    QObject::connect(&model.appLock(), &AppLock::isLockedChanged, find, follow);
    QObject::connect(&model.findReplace(), &FindReplaceController::isPresentedChanged, find, follow);
    follow();
    return actions;
}

} // namespace jg
