/*
 * Draws the mascot through a painter opacity of its own, repainting only when that opacity
 * changes.
 */
#include "JournalGlimm/EntryPage/FadingGlimmView.h"

#include "JournalGlimm/Mascot/FrameTimeline.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <QPainter>

namespace jg {

void FadingGlimmView::setOpacity(double opacity)
{
    if (opacity != m_opacity) {
        m_opacity = opacity;
        update();
    }
}

void FadingGlimmView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Painted before the opacity is set, so it keeps full strength and is all that is drawn at 0.
    paintBeneath(painter, *event);
    if (m_opacity <= 0) {
        return;
    }
    painter.setOpacity(m_opacity);
    drawFrame(painter, size(), frameInputs(timeline().frameDate()), config(), StyleEnvironment::isDark(this));
}

} // namespace jg
