#pragma once

#include <optional>

class QImage;
class QPainter;
class QRect;
class QTransform;

namespace jg {

// The pixels a painter writes, for views that read or copy them directly
// rather than draw through the painter.
namespace PainterPixels {

// The image `painter` paints into with Qt's raster engine, held detached
// and at whole bytes per pixel, so that its bits may be read and written in
// place; none for any other target (a printer, a picture, an OpenGL
// surface).
QImage* image(QPainter& painter);

// `rect` mapped to whole device pixels; none when the transform moves or
// scales it off the pixel grid, or turns it.
std::optional<QRect> devicePixels(const QTransform& transform, const QRect& rect);

} // namespace PainterPixels

} // namespace jg
