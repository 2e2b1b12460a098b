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

// The capsule of `rect`: ends that are half circles of the shorter side.
// At that radius the easing has no straight edge left to run along, so the
// continuous capsule is the circular one (chips, pills, tag capsules).
QPainterPath capsule(const QRectF& rect);
// The band `width` wide just inside the capsule's edge.
QPainterPath capsuleBorder(const QRectF& rect, double width);

} // namespace ContinuousCorners

} // namespace jg
