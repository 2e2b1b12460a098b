#pragma once

#include <QMenu>
#include <QStyleOptionMenuItem>

class QAction;

namespace jg {

// A menu whose items can carry the destructive role: an item that deletes
// or removes what the user made is drawn in the record colour, so it reads
// apart from the harmless items above it. Qt's actions know no roles, so the
// mark is a property of the action and this menu is what draws it; a plain
// QMenu shows a marked action like any other.
class RoleMenu final : public QMenu {
    Q_OBJECT

public:
    using QMenu::QMenu;

    static void setDestructive(QAction* action);
    static bool isDestructive(const QAction* action);

    // The option an item is drawn with, for tests and renders.
    QStyleOptionMenuItem optionFor(const QAction* action) const;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

} // namespace jg
