/*
 * Renders widgets into images and measures the colours found there. painted() supplies the image,
 * over() computes the colour a translucent layer should give, and opaqueNear() compares a pixel
 * with such a colour. largestChannelDifference() sets two whole images against each other.
 */
#include "support/PixelProbes.h"

#include "JournalGlimm/Style/StyleEnvironment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <QWidget>

namespace jg::test {

QColor over(const QColor& under, const QColor& top, double opacity)
{
    // Opacity is first rounded to a step of 1/255, as an 8-bit alpha would be: 0.5 becomes
    // 128/255, so white over black gives 128.
    const double alpha = std::round(opacity * 255) / 255;
    const auto mix = [&](int a, int b) {
        return int(std::lround(a * (1 - alpha) + b * alpha));
    };
    return QColor(mix(under.red(), top.red()), mix(under.green(), top.green()),
                  mix(under.blue(), top.blue()));
}

int largestChannelDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    // The loops follow the size of `a`, so `b` must be at least as large. Empty images give 0.
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

::testing::AssertionResult opaqueNear(QRgb actual, const QColor& expected, int tolerance)
{
    const bool near = qAlpha(actual) == 255 && std::abs(qRed(actual) - expected.red()) <= tolerance &&
                      std::abs(qGreen(actual) - expected.green()) <= tolerance &&
                      std::abs(qBlue(actual) - expected.blue()) <= tolerance;
    if (near) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "pixel " << QColor::fromRgba(actual).name(QColor::HexArgb).toStdString() << " is not "
           << expected.name().toStdString();
}

QImage painted(QWidget& widget, bool dark)
{
    StyleEnvironment::setColorScheme(&widget, dark ? ColorScheme::dark : ColorScheme::light);
    // Qt gives a new widget a default size that is not empty, so the size alone does not tell
    // whether one was set; WA_Resized does.
    if (widget.size().isEmpty() || !widget.testAttribute(Qt::WA_Resized)) {
        widget.resize(widget.sizeHint());
    }
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Without DrawWindowBackground the window's background is left out, and pixels the widget does
    // not paint stay transparent.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace jg::test
