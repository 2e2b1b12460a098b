/*
 * Paints the tinted glow behind the lock card from a small table of radial washes, each with its
 * alpha scaled by the decoration level. At zero strength nothing is painted and the returned list
 * is empty.
 */
#include "JournalGlimm/Lock/LockBackdrop.h"

#include "JournalGlimm/Style/Palette.h"

#include <QPainter>

namespace jg::LockBackdrop {

namespace {

struct Wash {
    // As fractions of the backdrop's width and height.
    QPointF centre;
    // In the painter's own units, unlike the centre, so a wash keeps its size when the backdrop
    // grows.
    double radius;
    const DynamicColor& (*color)();
    double lightOpacity;
    double darkOpacity;
};

const Wash washes[] = {
    {{0.5, 0.5}, 340, &Palette::accent, 0.14, 0.10},
    {{0.68, 0.70}, 300, &Palette::warm, 0.09, 0.06},
};

} // namespace

double intensity(DecorationLevel decoration)
{
    switch (decoration) {
    case DecorationLevel::playful:
        return 1.0;
    case DecorationLevel::calm:
        return 0.6;
    case DecorationLevel::minimal:
        break;
    }
    return 0;
}

QList<QRadialGradient> paint(QPainter& painter, const QRectF& rect, DecorationLevel decoration, bool dark)
{
    const double strength = intensity(decoration);
    QList<QRadialGradient> drawn;
    if (strength <= 0) {
        return drawn;
    }
    for (const Wash& wash : washes) {
        const QPointF centre(rect.left() + wash.centre.x() * rect.width(),
                             rect.top() + wash.centre.y() * rect.height());
        const QColor color = wash.color().resolve(dark);
        QRadialGradient gradient(centre, wash.radius);
        // For example, the accent wash at calm in the dark starts at 0.10 * 0.6 = 0.06.
        gradient.setColorAt(
            0, Palette::withOpacity(color, (dark ? wash.darkOpacity : wash.lightOpacity) * strength));
        // The same colour at zero alpha, so the edge fades out without shifting in hue.
        gradient.setColorAt(1, Palette::withOpacity(color, 0));
        painter.fillRect(rect, gradient);
        drawn.append(gradient);
    }
    return drawn;
}

} // namespace jg::LockBackdrop
