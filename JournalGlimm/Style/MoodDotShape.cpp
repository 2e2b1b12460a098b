/*
 * Fills a circle in the mood's colour and, where the palette gives a visible ring, a band just
 * inside its edge. The static paint() does the drawing for the widget and for outside callers
 * alike; the widget adds only a stored mood and diameter, and its setters renew size and picture
 * through refresh().
 */
#include "JournalGlimm/Style/MoodDotShape.h"

#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <algorithm>
#include <cmath>
#include <QPainter>
#include <QPainterPath>

namespace jg {

void MoodDotShape::paint(QPainter& painter, const QRectF& rect, const std::optional<QString>& mood, bool dark)
{
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0) {
        return;
    }
    // In a rect 20 by 8 at the origin the centre is (10, 4), so the circle starts at (6, 0) and is
    // 8 across.
    const QRectF circle(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    const Palette::MoodColors colors = Palette::moodColors(mood);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath dot;
    dot.addEllipse(circle);
    painter.fillPath(dot, colors.color.resolve(dark));
    const QColor& ring = colors.ring.resolve(dark);
    if (ring.alpha() > 0) {
        // The ring lies inside the edge, so it never grows the dot.
        QPainterPath band = dot;
        band.addEllipse(circle.adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth));
        // Under the odd-even rule the area inside both ellipses counts twice and stays empty,
        // leaving only the band between them.
        band.setFillRule(Qt::OddEvenFill);
        painter.fillPath(band, ring);
    }
    painter.restore();
}

MoodDotShape::MoodDotShape(std::optional<QString> mood, double size, QWidget* parent)
    : QWidget(parent), m_mood(std::move(mood)), m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MoodDotShape::setMood(const std::optional<QString>& mood)
{
    m_mood = mood;
    refresh();
}

void MoodDotShape::setDiameter(double size)
{
    m_size = size;
    refresh();
}

void MoodDotShape::refresh()
{
    updateGeometry();
    update();
}

QSize MoodDotShape::sizeHint() const
{
    // Rounded up so a fractional diameter is not cut off: 7.5 asks for 8 pixels.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void MoodDotShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(0, 0, m_size, m_size), m_mood, StyleEnvironment::isDark(this));
}

} // namespace jg
