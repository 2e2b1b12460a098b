#include "JournalGlimm/MainWindow/RecordCapsuleStyle.h"

#include "JournalGlimm/Style/Palette.h"

#include <QColor>

namespace jg::RecordCapsuleStyle {

CapsuleLook look(const CapsuleState& state, bool pressed)
{
    const bool dark = state.dark;
    const bool lifted = state.isLifted(pressed);
    CapsuleLook look;
    look.label = Qt::white;
    look.fillTop = Palette::record().resolve(dark);
    look.fillBottom = Palette::recordDeep().resolve(dark);
    look.overlay = Qt::transparent;
    look.shadowColor = Palette::record().resolve(dark);
    look.shadowOpacity = shadowOpacity;
    look.shadowRadius = lifted ? liftedShadowRadius : restingShadowRadius;
    look.shadowOffsetY = shadowOffsetY;
    look.setMotion(state, pressed);
    return look;
}

} // namespace jg::RecordCapsuleStyle
