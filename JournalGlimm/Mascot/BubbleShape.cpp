#include "JournalGlimm/Mascot/BubbleShape.h"

#include "JournalGlimm/Style/ContinuousCorners.h"

namespace jg {

QPainterPath BubbleShape::path(const QRectF& rect)
{
    const double left = rect.left();
    const double y = rect.top() + 18;
    QPainterPath tail(QPointF(left + 3, y - 6));
    tail.quadTo(left - 2, y, left - 7, y + 3);
    tail.quadTo(left - 1, y + 5, left + 3, y + 5);
    tail.closeSubpath();
    // The tail runs the other way round than the body, so under a winding
    // fill their overlap would be a hole; the true union also gives a border
    // without the tail's root showing inside the body.
    return ContinuousCorners::roundedRect(rect, 12).united(tail);
}

} // namespace jg
