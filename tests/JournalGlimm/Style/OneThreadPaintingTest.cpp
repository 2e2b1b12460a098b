/*
 * Checks drawing through a pool thread against the same drawing made in place. Both versions start
 * from one patterned background and run the same shapes, and the images are then compared channel
 * by channel. A widget that repaints two separate parts shows that clipping survives the detour.
 * The last test covers painters that are refused: the call returns false and must leave the target
 * untouched, because a caller such as the widget here then draws the shapes itself.
 */
#include "JournalGlimm/Style/OneThreadPainting.h"

#include "support/PixelProbes.h"

#include <gtest/gtest.h>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QWidget>

namespace jg {

namespace {

// Shapes of the kinds a mascot frame draws: an antialiased gradient fill
// large enough for the raster engine to split it, a stroke, and a glow added
// onto what lies under it.
void drawShapes(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath wing;
    wing.moveTo(10, 60);
    wing.cubicTo(30, -10, 90, 10, 110, 50);
    wing.cubicTo(80, 90, 40, 100, 10, 60);
    QLinearGradient fill(0, 0, 120, 0);
    fill.setColorAt(0, QColor(120, 80, 220, 140));
    fill.setColorAt(1, QColor(255, 200, 90, 220));
    painter.fillPath(wing, fill);
    painter.strokePath(wing, QPen(QColor(255, 255, 255, 115), 1.3));
    painter.save();
    // Plus adds the glow to the pixels already there, so the result depends on the real background
    // having been under the shapes while they were drawn.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 40, 10, 90));
    painter.drawEllipse(QPointF(70, 45), 30, 25);
    painter.restore();
}

QImage background(QImage::Format format)
{
    QImage image(160, 120, format);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The colour changes with the position, so a shifted or wrongly blended pixel shows
            // up; (40, 60) gets 24, 44, 44. It is opaque, so the same value also suits the
            // premultiplied format.
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
        }
    }
    return image;
}

// Draws the shapes at an offset, in place or through a pool thread.
class ShapesView : public QWidget {
public:
    explicit ShapesView(bool pooled) : m_pooled(pooled) { setAttribute(Qt::WA_NoSystemBackground); }
    // Tells the test whether the last paint really went through the pool or fell back to drawing
    // in place.
    bool drewPooled = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const auto draw = [](QPainter& onto) {
            onto.translate(20, 10);
            drawShapes(onto);
        };
        // The area is given before the translation inside `draw`: the wing spans x 10 to 110,
        // lands at 30 to 130, and so stays within the area's 20 to 140.
        drewPooled = m_pooled && OneThreadPainting::paint(painter, QRect(20, 10, 120, 100), draw);
        // A refused call has drawn nothing, so drawing here cannot put the half-transparent shapes
        // down twice.
        if (!drewPooled) {
            draw(painter);
        }
    }

private:
    bool m_pooled;
};

} // namespace

TEST(OneThreadPaintingTest, APictureDrawnOnAPoolThreadHasThePixelsOfOneDrawnInPlace)
{
    struct Case {
        QImage::Format format;
        qreal ratio;
    };
    for (const Case& c : {Case{QImage::Format_RGB32, 1}, Case{QImage::Format_ARGB32_Premultiplied, 1},
                          Case{QImage::Format_RGB32, 2}}) {
        SCOPED_TRACE(testing::Message() << c.format << " at " << c.ratio);
        QImage inPlace = background(c.format);
        // At ratio 2 the 160 by 120 pixels are 80 by 60 units, so the far part of the area lies
        // outside the image. The ratio is set before the copy so that both images carry it.
        inPlace.setDevicePixelRatio(c.ratio);
        QImage pooled = inPlace.copy();
        {
            QPainter painter(&inPlace);
            painter.translate(13, 7);
            drawShapes(painter);
        }
        {
            QPainter painter(&pooled);
            painter.translate(13, 7);
            // The area is in the painter's coordinates, like the drawing.
            EXPECT_TRUE(OneThreadPainting::paint(painter, QRect(0, 0, 120, 100), drawShapes));
        }
        // One step per channel is allowed for rounding.
        EXPECT_LE(test::largestChannelDifference(inPlace, pooled), 1);
        // Without this check, two images with nothing drawn on them would pass as equal.
        EXPECT_NE(test::largestChannelDifference(inPlace, background(c.format)), 0);
    }
}

TEST(OneThreadPaintingTest, OnlyPixelsInsideTheAreaAndTheRepaintedRegionChange)
{
    ShapesView inPlace(false);
    ShapesView pooled(true);
    for (ShapesView* view : {&inPlace, &pooled}) {
        view->resize(160, 120);
    }
    // Two separate parts of the view are repainted, as a widget window
    // repaints what changed.
    const QRegion repainted = QRegion(0, 0, 60, 120) + QRegion(100, 40, 60, 50);
    QImage inPlaceImage = background(QImage::Format_RGB32);
    QImage pooledImage = background(QImage::Format_RGB32);
    // The flags leave out the window background, so the pattern stays visible under the shapes and
    // wherever nothing is painted.
    inPlace.render(&inPlaceImage, QPoint(), repainted, QWidget::DrawChildren);
    pooled.render(&pooledImage, QPoint(), repainted, QWidget::DrawChildren);
    // If the view had fallen back, the comparison below would set in-place drawing against itself.
    ASSERT_TRUE(pooled.drewPooled);
    EXPECT_LE(test::largestChannelDifference(inPlaceImage, pooledImage), 1);
    const QImage untouched = background(QImage::Format_RGB32);
    // This point lies inside the wing but in the gap between the two repainted parts, x 60 to 99,
    // so the clip alone keeps it unchanged. The next point is inside the wing and the first part.
    EXPECT_EQ(pooledImage.pixel(80, 45), untouched.pixel(80, 45));
    EXPECT_NE(pooledImage.pixel(50, 60), untouched.pixel(50, 60));
}

TEST(OneThreadPaintingTest, PaintersItCannotReachDrawNothingAndSaySo)
{
    // A picture records drawing commands and has no pixels to draw into.
    QPicture picture;
    {
        QPainter painter(&picture);
        EXPECT_FALSE(OneThreadPainting::paint(painter, QRect(0, 0, 120, 100), drawShapes));
    }
    QImage image = background(QImage::Format_RGB32);
    const QImage before = image;
    {
        // A clip of the painter's own, a turned picture and half-pixel
        // scales are left to the caller.
        QPainter painter(&image);
        painter.setClipRect(0, 0, 50, 50);
        EXPECT_FALSE(OneThreadPainting::paint(painter, QRect(0, 0, 120, 100), drawShapes));
        // The earlier obstacle is removed before the next one is set, so each refusal has a single
        // cause.
        painter.setClipping(false);
        painter.rotate(10);
        EXPECT_FALSE(OneThreadPainting::paint(painter, QRect(0, 0, 120, 100), drawShapes));
        painter.resetTransform();
        painter.scale(1.5, 1.5);
        // 121 units at 1.5 make 181.5 pixels, so the area ends in the middle of a pixel; a width
        // of 120 would have given a whole 180.
        EXPECT_FALSE(OneThreadPainting::paint(painter, QRect(0, 0, 121, 100), drawShapes));
    }
    EXPECT_EQ(image, before);
}

} // namespace jg
