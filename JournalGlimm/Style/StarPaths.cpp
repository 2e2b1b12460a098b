#include "JournalGlimm/Style/StarPaths.h"

#include <algorithm>

namespace jg {

namespace {

// Tips on the axes at `radius`, sides curving in through controls at
// `pull` × radius on the diagonals.
QPainterPath star(QPointF centre, qreal radius, qreal pull)
{
    const qreal c = pull * radius;
    QPainterPath path(centre + QPointF(0, -radius));
    path.quadTo(centre + QPointF(c, -c), centre + QPointF(radius, 0));
    path.quadTo(centre + QPointF(c, c), centre + QPointF(0, radius));
    path.quadTo(centre + QPointF(-c, c), centre + QPointF(-radius, 0));
    path.quadTo(centre + QPointF(-c, -c), centre + QPointF(0, -radius));
    path.closeSubpath();
    return path;
}

} // namespace

QPainterPath FourPointStar::path(const QRectF& rect)
{
    return star(rect.center(), std::min(rect.width(), rect.height()) / 2, 0.32);
}

const QPainterPath& SparkleShape::unit()
{
    static const QPainterPath unit = star(QPointF(0, 0), 1, 0.22);
    return unit;
}

} // namespace jg
