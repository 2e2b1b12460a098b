#pragma once

class QAction;
class QKeySequence;
class QString;
class QWidget;

namespace jg {

// Finding menu items by what they answer to.
namespace MenuSearch {

// The first action of a menu bar or menu, depth first through submenus,
// whose shortcut is exactly `shortcut`; none when no action has it.
QAction* itemWithShortcut(const QWidget* menu, const QKeySequence& shortcut);
// The first action of a menu bar or menu, depth first through submenus,
// whose title is exactly `title`; none when no action has it.
QAction* itemWithTitle(const QWidget* menu, const QString& title);
// The action's shortcut as the menus print it ("Ctrl+Alt+Shift+F"); empty
// without one.
QString shortcutText(const QAction& action);

} // namespace MenuSearch

} // namespace jg
