#pragma once

#include <QPainterPath>
#include <QRectF>

namespace jg {

// The outline of the mascot's speech bubble: a rounded body with a small
// tail that points left, toward the mascot.
namespace BubbleShape {

// The union of the body, `rect` with continuous corners of radius 12, and
// the tail: a curved triangle rooted 3 points inside the left edge between
// 12 and 23 points below the top, whose tip lies 7 points left of the edge,
// 21 points below the top, however short the rectangle is.
QPainterPath path(const QRectF& rect);

} // namespace BubbleShape

} // namespace jg
