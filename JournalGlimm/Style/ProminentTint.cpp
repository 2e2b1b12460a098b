/*
 * Overwrites just the fill and title roles in a copy of the button's palette, which keeps its
 * other colours, then hands the copy back if it differs.
 */
#include "JournalGlimm/Style/ProminentTint.h"

#include "JournalGlimm/Style/Palette.h"

#include <QAbstractButton>

namespace jg {

void ProminentTint::apply(QAbstractButton& button, bool dark)
{
    QPalette tinted = button.palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        tinted.setColor(group, QPalette::Button, Palette::controlTint().resolve(dark));
        tinted.setColor(group, QPalette::ButtonText, Palette::onControlTint().resolve(dark));
    }
    if (tinted != button.palette()) {
        button.setPalette(tinted);
    }
}

} // namespace jg
