/*
 * Paints a thin two-layer bar whose fill tracks a stored share of use. The constructor makes it a
 * fixed-height strip that lets clicks through, setFraction stores a new share and asks for a
 * repaint, and paintEvent turns that share into pixels and a colour through two static helpers
 * that need no widget.
 */
#include "JournalGlimm/Sync/CloudUsageBar.h"

#include "JournalGlimm/Style/AccessibleDecoration.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <algorithm>
#include <QPainter>

namespace jg {

CloudUsageBar::CloudUsageBar(double fraction, QWidget* parent) : QWidget(parent), m_fraction(fraction)
{
    AccessibleDecoration::hide(this);
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CloudUsageBar::setFraction(double fraction)
{
    if (fraction != m_fraction) {
        m_fraction = fraction;
        update();
    }
}

double CloudUsageBar::fillWidth(double fraction, double width)
{
    // A NaN share is no share: the comparison below would let it through.
    if (!(fraction > 0)) {
        return 0;
    }
    // The cap comes last, so a bar narrower than minimumFill is never overdrawn. In a bar 200
    // wide, 0.01 gives 2 and is raised to 4, while 1.2 gives 240 and is cut to 200.
    return std::min(std::max(fraction * width, minimumFill), width);
}

const DynamicColor& CloudUsageBar::fillColor(double fraction)
{
    // Judged on the share itself, not on the drawn width, so the minimum fill cannot affect the
    // colour.
    return fraction >= nearlyFull ? Palette::record() : Palette::accent();
}

void CloudUsageBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const QRectF track(0, 0, width(), barHeight);
    painter.fillPath(ContinuousCorners::capsule(track), Palette::rule().resolve(dark));
    const double fill = fillWidth(m_fraction, track.width());
    if (fill > 0) {
        // The fill grows from the leading edge, the right one in a
        // right-to-left interface.
        const double left = isRightToLeft() ? track.right() - fill : 0;
        painter.fillPath(ContinuousCorners::capsule(QRectF(left, 0, fill, barHeight)),
                         fillColor(m_fraction).resolve(dark));
    }
}

} // namespace jg
