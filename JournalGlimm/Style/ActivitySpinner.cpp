#include "JournalGlimm/Style/ActivitySpinner.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <QElapsedTimer>
#include <QPainter>

namespace jg::ActivitySpinner {

int leadingSpoke(qint64 milliseconds)
{
    const qint64 step = std::max<qint64>(0, milliseconds) / stepMilliseconds;
    return int(step % spokes);
}

int leadingSpokeNow()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return leadingSpoke(clock.elapsed());
}

void paint(QPainter& painter, const QRectF& rect, const QColor& color, int leading)
{
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0) {
        return;
    }
    const double outer = side / 2;
    const double inner = outer * 0.38;
    const double width = std::max(1.2, side * 0.16);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    for (int i = 0; i < spokes; ++i) {
        // How many steps this spoke trails the leading one.
        const int behind = ((leading - i) % spokes + spokes) % spokes;
        QColor spoke = color;
        spoke.setAlphaF(float(color.alphaF() * (1.0 - 0.8 * behind / (spokes - 1))));
        const double angle = 2 * std::numbers::pi * i / spokes;
        const QPointF direction(std::sin(angle), -std::cos(angle));
        QPen pen(spoke, width, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        // Round caps reach half a width beyond each end; keep them inside the square.
        painter.drawLine(direction * (inner + width / 2), direction * (outer - width / 2));
    }
    painter.restore();
}

} // namespace jg::ActivitySpinner
