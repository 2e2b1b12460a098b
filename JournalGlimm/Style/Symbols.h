#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace jg {

// The interface's symbols ("checkmark", "mic.fill", "hourglass", …): one
// bundled set of SVGs drawn on a 24 × 24 grid in plain black
// (":/icons/<name>.svg"), tinted to the colour of the text beside them when
// painted. A name the set lacks falls back to the desktop icon theme's icon
// of that name, tinted alike. Views add a symbol by adding its file.
namespace Symbols {

// Whether the bundled set has `name`.
bool has(const QString& name);

// The symbol filling a `size` × `size` square of device-independent pixels
// in `color`, made for `devicePixelRatio` and kept for the next use. A null
// image when neither the set nor the icon theme has the name.
QImage image(const QString& name, double size, const QColor& color, double devicePixelRatio);

// Paints the symbol in the square of the smaller side centred in `rect`;
// false when there was nothing to paint.
bool paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color);

} // namespace Symbols

} // namespace jg
