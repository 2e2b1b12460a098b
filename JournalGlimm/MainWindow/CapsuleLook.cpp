/*
 * Computes the shared motion of a capsule and the looks in between two states. setMotion() fills
 * in lift, scale and opacity and leaves colours, border and shadow alone; blend() then mixes two
 * complete looks field by field.
 */
#include "JournalGlimm/MainWindow/CapsuleLook.h"

namespace jg {

namespace {

double mix(double from, double to, double progress)
{
    return from + (to - from) * progress;
}

QColor mix(const QColor& from, const QColor& to, double progress)
{
    return QColor::fromRgbF(
        float(mix(from.redF(), to.redF(), progress)), float(mix(from.greenF(), to.greenF(), progress)),
        float(mix(from.blueF(), to.blueF(), progress)), float(mix(from.alphaF(), to.alphaF(), progress)));
}

} // namespace

void CapsuleLook::setMotion(const CapsuleState& state, bool pressed)
{
    // isLifted() is false while pressed, so a capsule is not raised and shrunk at once.
    lift = state.isLifted(pressed) && !state.reduceMotion ? liftOffset : 0;
    scale = pressed && !state.reduceMotion ? pressedScale : 1;
    opacity = state.isEnabled ? 1 : disabledOpacity;
}

CapsuleLook CapsuleLook::blend(const CapsuleLook& from, const CapsuleLook& to, double progress)
{
    // The ends come back unchanged, without rounding, so the result equals its target exactly;
    // progress outside 0…1 is held to them too.
    if (progress <= 0) {
        return from;
    }
    if (progress >= 1) {
        return to;
    }
    CapsuleLook look;
    // A new field must join one of these two lists, or it keeps its default value during a blend.
    for (QColor CapsuleLook::*color :
         {&CapsuleLook::label, &CapsuleLook::fillTop, &CapsuleLook::fillBottom, &CapsuleLook::overlay,
          &CapsuleLook::border, &CapsuleLook::shadowColor}) {
        look.*color = mix(from.*color, to.*color, progress);
    }
    for (double CapsuleLook::*number :
         {&CapsuleLook::borderWidth, &CapsuleLook::shadowOpacity, &CapsuleLook::shadowRadius,
          &CapsuleLook::shadowOffsetY, &CapsuleLook::lift, &CapsuleLook::scale, &CapsuleLook::opacity}) {
        look.*number = mix(from.*number, to.*number, progress);
    }
    return look;
}

} // namespace jg
