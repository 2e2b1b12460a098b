#pragma once

#include <QColor>
#include <QImage>

class QObject;
class QWidget;

namespace jg::test {

// Moves every animation under `root` that runs or stands paused to
// `milliseconds` after its start and holds it there, so a picture shows that
// moment of the motion. Animations inside a group move with their group.
void seekAnimations(QObject& root, int milliseconds);

// How long the longest animation under `root` runs, in milliseconds; 0 when
// none runs (a loop counts one round).
int longestAnimation(QObject& root);

// The widget painted as it stands, at `scale` device pixels a point, over
// `background`.
QImage grabbed(QWidget& widget, double scale = 1.0, const QColor& background = Qt::transparent);

} // namespace jg::test
