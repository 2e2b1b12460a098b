/*
 * Builds the two find actions and keeps their enabled state equal to what canFind answers;
 * triggering either runs the same callback, with or without the replace flag.
 */
#include "JournalGlimm/EntryPage/EntryFindCommands.h"

#include "JournalGlimm/EntryPage/EntryFindActions.h"
#include "JournalGlimm/L10n/L10n.h"

#include <QAction>
#include <QWidget>

namespace jg {

QList<QAction*> EntryFindCommands::install(const EntryFindActions& actions, QWidget& window)
{
    auto* find = new QAction(L10n::string(QStringLiteral("Find in Entry…")), &window);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
    auto* replace = new QAction(L10n::string(QStringLiteral("Find and Replace in Entry…")), &window);
    replace->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F));
    const QList<QAction*> commands{find, replace};
    for (QAction* action : commands) {
        action->setShortcutContext(Qt::WindowShortcut);
        window.addAction(action);
    }
    // The callback is copied into the lambda, so `actions` need not outlive this call.
    QObject::connect(find, &QAction::triggered, find, [run = actions.find] { run(false); });
    QObject::connect(replace, &QAction::triggered, replace, [run = actions.find] { run(true); });

    const auto follow = [canFind = actions.canFind, commands] {
        const bool enabled = canFind();
        for (QAction* action : commands) {
            action->setEnabled(enabled);
        }
    };
    // `find` is the context, so updates end when it is destroyed.
    actions.followCanFind(find, follow);
    // followCanFind reports later changes, so the initial state has to be set here.
    follow();
    return commands;
}

} // namespace jg
