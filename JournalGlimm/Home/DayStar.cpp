/*
 * Paints a four-point gold star with a soft glow and springs it in and out. One spring value, the
 * presence, drives both opacity and scale: setShown() moves it, a change of it asks for a repaint,
 * and paintEvent() reads it. The widget's geometry is the star's frame plus the glow margin, so
 * the frame is worked back from the geometry and not stored.
 */
#include "JournalGlimm/Home/DayStar.h"

#include "JournalGlimm/Style/AccessibleDecoration.h"
#include "JournalGlimm/Style/Motion.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StarPaths.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <algorithm>
#include <QPainter>
#include <QPainterPath>

namespace jg {

void DayStar::paint(QPainter& painter, const QRectF& frame, bool dark)
{
    const double radius = std::min(frame.width(), frame.height()) / 2;
    QTransform place;
    place.translate(frame.center().x(), frame.center().y());
    place.scale(radius, radius);
    const QPainterPath star = place.map(SparkleShape::unit());
    const QColor& gold = Palette::gold().resolve(dark);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The glow: the outline drawn wide and faint, then narrower and
    // stronger, a soft falloff over the glow's radius without a blur pass.
    painter.setBrush(Qt::NoBrush);
    for (const double share : {1.0, 0.5}) {
        // A stroke straddles the outline, so a pen of twice the radius reaches the full radius
        // outwards: share 1.0 gives width 4 at opacity 0.1, share 0.5 gives width 2 at 0.35.
        QPen pen(Palette::withOpacity(gold, glowOpacity * (1.2 - share) / 1.2), 2 * glowRadius * share);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawPath(star);
    }
    painter.setPen(Qt::NoPen);
    painter.fillPath(star, gold);
    painter.restore();
}

DayStar::DayStar(QWidget* parent) : QWidget(parent), m_presence(new SpringAnimation(this))
{
    AccessibleDecoration::hide(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_presence, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void DayStar::setStarFrame(const QRectF& frame)
{
    // Rounds outwards to whole pixels, so starFrame() can return a slightly larger frame than the
    // one set here.
    setGeometry(frame.adjusted(-glowMargin, -glowMargin, glowMargin, glowMargin).toAlignedRect());
}

QRectF DayStar::starFrame() const
{
    return QRectF(geometry()).adjusted(glowMargin, glowMargin, -glowMargin, -glowMargin);
}

void DayStar::setShown(bool shown, bool animated)
{
    const double target = shown ? 1 : 0;
    // This comes before the check for an unchanged state, so an unanimated call still sends a
    // spring under way straight to its target.
    if (!animated || Motion::reduced()) {
        m_shown = shown;
        m_presence->jumpTo(target);
        update();
        return;
    }
    if (shown == m_shown) {
        return;
    }
    m_shown = shown;
    m_presence->springTo(target, Motion::dayStar);
}

double DayStar::presence() const
{
    return m_presence->value();
}

void DayStar::paintEvent(QPaintEvent*)
{
    const double presence = this->presence();
    if (presence <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setOpacity(std::clamp(presence, 0.0, 1.0));
    // Presence 0.5 gives scale 0.65; an overshoot to 1.1 gives 1.07 while the opacity stays at 1.
    const double scale = hiddenScale + (1 - hiddenScale) * std::max(presence, 0.0);
    const QRectF star = QRectF(rect()).adjusted(glowMargin, glowMargin, -glowMargin, -glowMargin);
    painter.translate(star.center());
    painter.scale(scale, scale);
    painter.translate(-star.center());
    paint(painter, star, StyleEnvironment::isDark(this));
}

} // namespace jg
