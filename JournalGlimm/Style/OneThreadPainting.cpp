/*
 * Copies the affected pixels into a layer, lets one pool thread draw on it while the caller waits,
 * then writes the permitted pixels back. The checks before the hand-off decide between drawing
 * here, having nothing to draw (true) and leaving it to the caller (false).
 */
#include "JournalGlimm/Style/OneThreadPainting.h"

#include "JournalGlimm/Style/PainterPixels.h"

#include <cstring>
#include <optional>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

namespace jg::OneThreadPainting {

bool paint(QPainter& painter, const QRect& area, const std::function<void(QPainter&)>& draw)
{
    QThreadPool* const pool = QThreadPool::globalInstance();
    // The painter's own image: its pixels are written in place.
    QImage* const image = PainterPixels::image(painter);
    // On a pool thread there is nothing to gain, and the painter's own clip is not carried over to
    // the layer.
    if (pool == nullptr || pool->contains(QThread::currentThread()) || image == nullptr ||
        painter.hasClipping()) {
        return false;
    }
    QImage& target = *image;
    const int bytesPerPixel = target.depth() / 8;
    const QTransform toDevice = painter.deviceTransform();
    const std::optional<QRect> whole = PainterPixels::devicePixels(toDevice, area);
    if (!whole) {
        return false;
    }
    const QRect pixels = whole->intersected(target.rect());
    if (pixels.isEmpty()) {
        return true;
    }
    // The engine's clip is in device pixels; none at all is the whole image.
    const QRegion systemClip = painter.paintEngine()->systemClip();
    const QRegion changed = systemClip.isEmpty() ? QRegion(pixels) : systemClip.intersected(pixels);
    if (changed.isEmpty()) {
        return true;
    }

    const qreal ratio = target.devicePixelRatio();
    QImage layer = target.copy(pixels);
    layer.setDevicePixelRatio(ratio);
    // With ratio 2 and pixels starting at x = 100, device x 130 becomes 30, then 15; the layer's
    // own ratio doubles it back to 30.
    const QTransform toLayer = toDevice * QTransform::fromTranslate(-pixels.x(), -pixels.y()) *
                               QTransform::fromScale(1 / ratio, 1 / ratio);
    QSemaphore done;
    // The lambda refers to locals of this function, so once it has started the function must not
    // return before acquire(). The inner block ends the painter before release(), so the layer is
    // finished when it is read.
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
    // Going through constBits() avoids a detach, which would send the writes to a fresh copy
    // instead of the image being painted.
    uchar* const bits = const_cast<uchar*>(std::as_const(target).constBits());
    // Only rects within the system clip go back; the layer's rows and columns count from the
    // corner of pixels, hence the subtractions.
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
