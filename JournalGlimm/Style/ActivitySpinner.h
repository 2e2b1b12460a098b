#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace jg {

// The small indeterminate spinner of chips and busy rows: eight spokes round
// the centre, the leading one in full colour and the others fading behind
// it. Where it points is computed from the time, so every spinner on screen
// turns in step and a repaint at any moment shows the right frame.
namespace ActivitySpinner {

// Spokes per turn, and how long one turn takes.
constexpr int spokes = 8;
constexpr int turnMilliseconds = 800;
// How often a turning spinner needs a repaint: once per spoke.
constexpr int stepMilliseconds = turnMilliseconds / spokes;

// The leading spoke (0 = straight up, counting clockwise) `milliseconds`
// into the process's shared spinner clock.
int leadingSpoke(qint64 milliseconds);
// The same for now.
int leadingSpokeNow();

// Paints the spinner in the square of the smaller side centred in `rect`.
void paint(QPainter& painter, const QRectF& rect, const QColor& color, int leadingSpoke);

} // namespace ActivitySpinner

} // namespace jg
