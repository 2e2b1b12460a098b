/*
 * Each answer comes from one visibility() snapshot, so its fields belong together; an active
 * window on another desktop is active and shown, yet not in view.
 */
#include "JournalGlimm/Foundation/WindowVisibilityProbe.h"

namespace jg {

bool WindowVisibilityProbe::isInView() const
{
    const Visibility now = visibility();
    return now.exists && now.visible && !now.minimized && now.onCurrentDesktop && now.exposed;
}

bool WindowVisibilityProbe::isActiveAndShown() const
{
    const Visibility now = visibility();
    return now.exists && now.active && now.visible && !now.minimized;
}

} // namespace jg
