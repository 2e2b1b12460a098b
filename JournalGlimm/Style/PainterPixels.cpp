/*
 * Decides whether a caller may work on a painter's target pixels directly, and which pixels a
 * rectangle covers there. Either answer can be none.
 */
#include "JournalGlimm/Style/PainterPixels.h"

#include <cmath>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>

namespace jg::PainterPixels {

QImage* image(QPainter& painter)
{
    QPaintEngine* const engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster) {
        return nullptr;
    }
    QPaintDevice* const device = engine->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image) {
        return nullptr;
    }
    // The painter holds its image detached while it paints.
    auto* const target = static_cast<QImage*>(device);
    // A null image has depth 0, which would pass the remainder test, so it is ruled out
    // separately; 1-bit formats fail the remainder test.
    if (!target->isDetached() || target->depth() % 8 != 0 || target->depth() == 0) {
        return nullptr;
    }
    return target;
}

std::optional<QRect> devicePixels(const QTransform& transform, const QRect& rect)
{
    // Qt orders transform types by complexity, so rotation, shear and projection all compare
    // greater than TxScale.
    if (transform.type() > QTransform::TxScale) {
        return std::nullopt;
    }
    const QRectF mapped = transform.mapRect(QRectF(rect));
    const QRect whole(int(std::lround(mapped.x())), int(std::lround(mapped.y())),
                      int(std::lround(mapped.width())), int(std::lround(mapped.height())));
    // Absorbs floating-point error only: at scale 1.25 a width of 8 maps to 10 and passes, while
    // 10 maps to 12.5 and gives none.
    constexpr double tolerance = 1e-6;
    if (std::abs(mapped.x() - whole.x()) > tolerance || std::abs(mapped.y() - whole.y()) > tolerance ||
        std::abs(mapped.width() - whole.width()) > tolerance ||
        std::abs(mapped.height() - whole.height()) > tolerance) {
        return std::nullopt;
    }
    return whole;
}

} // namespace jg::PainterPixels
