#pragma once

class QAction;
class QKeySequence;
class QWidget;

namespace jg {

// Finding menu items by what they answer to.
namespace MenuSearch {

// The first action of a menu bar or menu, depth first through submenus,
// whose shortcut is exactly `shortcut`; none when no action has it.
QAction* itemWithShortcut(const QWidget* menu, const QKeySequence& shortcut);

} // namespace MenuSearch

} // namespace jg
