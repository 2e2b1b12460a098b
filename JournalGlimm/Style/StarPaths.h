#pragma once

#include <QPainterPath>
#include <QRectF>

namespace jg {

// The four-point star: the app's one decorative shape (streaks, the empty
// sidebar, the mascot's sparkles, the home page's rings, the toast).
namespace FourPointStar {

// A closed star centred in `rect`: tips above, right, below and left of the
// centre at half the rectangle's smaller side; each side a quadratic curve
// whose control point lies on the diagonal at 0.32 of that distance.
QPainterPath path(const QRectF& rect);

} // namespace FourPointStar

namespace SparkleShape {

// The star of radius 1 around the origin (tips on the axes at distance 1,
// sides pulled in by controls at ±0.22), built once; callers scale and move it.
const QPainterPath& unit();

} // namespace SparkleShape

} // namespace jg
