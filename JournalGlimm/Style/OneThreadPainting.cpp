#include "JournalGlimm/Style/OneThreadPainting.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

namespace jg::OneThreadPainting {

namespace {

// `rect` mapped to whole device pixels; none when the transform moves or
// scales it off the pixel grid, or turns it.
std::optional<QRect> devicePixels(const QTransform& transform, const QRect& rect)
{
    if (transform.type() > QTransform::TxScale) {
        return std::nullopt;
    }
    const QRectF mapped = transform.mapRect(QRectF(rect));
    const QRect whole(int(std::lround(mapped.x())), int(std::lround(mapped.y())),
                      int(std::lround(mapped.width())), int(std::lround(mapped.height())));
    constexpr double tolerance = 1e-6;
    if (std::abs(mapped.x() - whole.x()) > tolerance || std::abs(mapped.y() - whole.y()) > tolerance ||
        std::abs(mapped.width() - whole.width()) > tolerance ||
        std::abs(mapped.height() - whole.height()) > tolerance) {
        return std::nullopt;
    }
    return whole;
}

} // namespace

bool paint(QPainter& painter, const QRect& area, const std::function<void(QPainter&)>& draw)
{
    QThreadPool* const pool = QThreadPool::globalInstance();
    QPaintEngine* const engine = painter.paintEngine();
    if (pool == nullptr || pool->contains(QThread::currentThread()) || engine == nullptr ||
        engine->type() != QPaintEngine::Raster || painter.hasClipping()) {
        return false;
    }
    QPaintDevice* const device = engine->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image) {
        return false;
    }
    // The painter's own image, which it holds detached while it paints: its
    // pixels are written in place.
    QImage& target = *static_cast<QImage*>(device);
    const int bytesPerPixel = target.depth() / 8;
    if (!target.isDetached() || target.depth() % 8 != 0 || bytesPerPixel == 0) {
        return false;
    }
    const QTransform toDevice = painter.deviceTransform();
    const std::optional<QRect> whole = devicePixels(toDevice, area);
    if (!whole) {
        return false;
    }
    const QRect pixels = whole->intersected(target.rect());
    if (pixels.isEmpty()) {
        return true;
    }
    // The engine's clip is in device pixels; none at all is the whole image.
    const QRegion systemClip = engine->systemClip();
    const QRegion changed = systemClip.isEmpty() ? QRegion(pixels) : systemClip.intersected(pixels);
    if (changed.isEmpty()) {
        return true;
    }

    const qreal ratio = target.devicePixelRatio();
    QImage layer = target.copy(pixels);
    layer.setDevicePixelRatio(ratio);
    const QTransform toLayer = toDevice * QTransform::fromTranslate(-pixels.x(), -pixels.y()) *
                               QTransform::fromScale(1 / ratio, 1 / ratio);
    QSemaphore done;
    const bool started = pool->tryStart([&] {
        {
            QPainter inside(&layer);
            inside.setRenderHints(painter.renderHints());
            inside.setFont(painter.font());
            inside.setPen(painter.pen());
            inside.setBrush(painter.brush());
            inside.setOpacity(painter.opacity());
            inside.setCompositionMode(painter.compositionMode());
            inside.setWorldTransform(toLayer);
            draw(inside);
        }
        done.release();
    });
    if (!started) {
        return false;
    }
    done.acquire();

    const QImage& drawn = std::as_const(layer);
    uchar* const bits = const_cast<uchar*>(std::as_const(target).constBits());
    for (const QRect& rect : changed) {
        const qsizetype rowBytes = qsizetype(rect.width()) * bytesPerPixel;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            std::memcpy(bits + qsizetype(y) * target.bytesPerLine() + qsizetype(rect.x()) * bytesPerPixel,
                        drawn.constScanLine(y - pixels.y()) +
                            qsizetype(rect.x() - pixels.x()) * bytesPerPixel,
                        size_t(rowBytes));
        }
    }
    return true;
}

} // namespace jg::OneThreadPainting
