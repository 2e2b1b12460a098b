#include "JournalGlimm/Style/ContinuousCorners.h"

#include <algorithm>
#include <array>

namespace jg::ContinuousCorners {

namespace {

// How far along an edge a corner's easing begins, in radii.
constexpr double reach = 1.52866483;

// One corner, the top-right, as three cubic curves from the top edge down to
// the right edge, in radii measured inward from the corner point (x leftward,
// y downward). The other corners are its mirror images.
struct Cubic {
    QPointF control1, control2, end;
};
constexpr std::array<Cubic, 3> corner{{
    {{1.08849323, 0}, {0.86840689, 0}, {0.66993427, 0.06549600}},
    {{0.37282392, 0.16905899}, {0.16905899, 0.37282392}, {0.06549600, 0.66993427}},
    {{0, 0.86840689}, {0, 1.08849323}, {0, reach}},
}};

} // namespace

QPainterPath roundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2 / reach);
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    // Each corner walks the same three curves in its own frame: from its
    // point, x and y run inward along the edge it comes from and the edge it
    // goes to. A corner whose incoming edge is vertical swaps the two, which
    // mirrors the curves across the corner's diagonal.
    struct Corner {
        QPointF point;
        double inwardX, inwardY;
        bool swapped;
    };
    const std::array<Corner, 4> corners{{
        {rect.topRight(), -1, 1, false},
        {rect.bottomRight(), -1, -1, true},
        {rect.bottomLeft(), 1, -1, false},
        {rect.topLeft(), 1, 1, true},
    }};
    const auto place = [&](const Corner& c, QPointF unit) {
        if (c.swapped) {
            unit = QPointF(unit.y(), unit.x());
        }
        return QPointF(c.point.x() + c.inwardX * unit.x() * r, c.point.y() + c.inwardY * unit.y() * r);
    };
    path.moveTo(place(corners[3], QPointF(0, reach)));
    for (const Corner& c : corners) {
        path.lineTo(place(c, QPointF(reach, 0)));
        for (const Cubic& cubic : corner) {
            path.cubicTo(place(c, cubic.control1), place(c, cubic.control2), place(c, cubic.end));
        }
    }
    path.closeSubpath();
    return path;
}

QPainterPath border(const QRectF& rect, double radius, double width)
{
    QPainterPath band = roundedRect(rect, radius);
    band.addPath(roundedRect(rect.adjusted(width, width, -width, -width), std::max(0.0, radius - width)));
    band.setFillRule(Qt::OddEvenFill);
    return band;
}

QPainterPath capsule(const QRectF& rect)
{
    const double radius = std::min(rect.width(), rect.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath capsuleBorder(const QRectF& rect, double width)
{
    QPainterPath band = capsule(rect);
    const QRectF inner = rect.adjusted(width, width, -width, -width);
    if (inner.isValid()) {
        band.addPath(capsule(inner));
    }
    band.setFillRule(Qt::OddEvenFill);
    return band;
}

} // namespace jg::ContinuousCorners
