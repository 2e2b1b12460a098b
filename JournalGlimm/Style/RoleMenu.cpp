#include "JournalGlimm/Style/RoleMenu.h"

#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <QAction>
#include <QVariant>

namespace jg {

namespace {

constexpr char destructiveProperty[] = "jgDestructive";

} // namespace

void RoleMenu::setDestructive(QAction* action)
{
    action->setProperty(destructiveProperty, true);
}

bool RoleMenu::isDestructive(const QAction* action)
{
    return action != nullptr && action->property(destructiveProperty).toBool();
}

QStyleOptionMenuItem RoleMenu::optionFor(const QAction* action) const
{
    QStyleOptionMenuItem option;
    initStyleOption(&option, action);
    return option;
}

void RoleMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    if (!isDestructive(action)) {
        return;
    }
    // Styles draw an item's text with one of these roles; the highlighted
    // item keeps its highlight colours and a disabled one stays greyed.
    const QColor red = Palette::recordText().resolve(StyleEnvironment::isDark(this));
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) {
            option->palette.setColor(group, role, red);
        }
    }
}

} // namespace jg
