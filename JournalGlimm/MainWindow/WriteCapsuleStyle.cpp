/*
 * Turns a capsule's state and press into the colours, border, shadow and motion to draw. One
 * lifted flag picks both tint and shadow radius; the dark flag resolves the palette colours and
 * picks the shadow's opacity.
 */
#include "JournalGlimm/MainWindow/WriteCapsuleStyle.h"

#include "JournalGlimm/Style/Palette.h"

#include <QColor>

namespace jg::WriteCapsuleStyle {

CapsuleLook look(const CapsuleState& state, bool pressed)
{
    const bool dark = state.dark;
    const bool lifted = state.isLifted(pressed);
    CapsuleLook look;
    look.label = Palette::ink().resolve(dark);
    look.fillTop = Palette::paper().resolve(dark);
    look.fillBottom = look.fillTop;
    // At rest the tint has opacity 0, so the paper shows unchanged.
    look.overlay = Palette::withOpacity(Palette::controlTint().resolve(dark), lifted ? liftedTint : 0);
    look.borderWidth = 1;
    look.border = Palette::rule().resolve(dark);
    look.shadowColor = Qt::black;
    look.shadowOpacity = dark ? darkShadowOpacity : lightShadowOpacity;
    look.shadowRadius = lifted ? liftedShadowRadius : restingShadowRadius;
    look.shadowOffsetY = shadowOffsetY;
    look.setMotion(state, pressed);
    return look;
}

} // namespace jg::WriteCapsuleStyle
