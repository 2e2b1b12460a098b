#pragma once

#include <QPainterPath>
#include <QRectF>

namespace jg {

// Rounded rectangles whose corners ease into the straight edges with
// continuous curvature (a squircle), instead of the circular arc's sudden
// bend. Every surface of the design has them.
namespace ContinuousCorners {

// The shape of `rect` with corner radius `radius`. The easing runs about
// 1.53 × radius along each edge, so a radius larger than the rect allows is
// reduced until the corners meet; radius 0 is the plain rectangle.
QPainterPath roundedRect(const QRectF& rect, double radius);

// The band `width` wide just inside the shape's edge: a border drawn inside
// the edge fills it. Filled rather than stroked, so every pixel is covered by
// its true area (Qt draws 1-pixel strokes as hairlines that fade on curves).
QPainterPath border(const QRectF& rect, double radius, double width);

} // namespace ContinuousCorners

} // namespace jg
