#pragma once

#include <functional>

class QPainter;
class QRect;

namespace jg {

// Qt's raster engine splits every fill of more than about a hundred spans
// across the global thread pool and waits for the pieces, unless it already
// runs on one of the pool's threads. A view that draws dozens of small
// antialiased shapes at every frame (the mascot) then pays a few thread
// wake-ups and hand-offs per shape, which cost more than the fills. This
// draws such a picture on one pool thread instead, with one hand-off: it
// copies the pixels already painted under `area`, draws into the copy there,
// and puts back what the painter's clip lets it change. The pixels are those
// of drawing in place, blend modes included, since the drawing lands on the
// same background.
namespace OneThreadPainting {

// Draws with `draw` as it would draw with `painter`, in `area` (in the
// painter's coordinates) only. False, having drawn nothing, when the painter
// does not paint into an image at whole pixels without a clip of its own
// (a printer, a picture, an OpenGL surface, a fractional scale) or when every
// pool thread is busy: the caller then draws directly.
bool paint(QPainter& painter, const QRect& area, const std::function<void(QPainter&)>& draw);

} // namespace OneThreadPainting

} // namespace jg
