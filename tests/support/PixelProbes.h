#pragma once

#include <gtest/gtest.h>
#include <QColor>
#include <QImage>

class QWidget;

namespace jg::test {

// `top` at `opacity` laid over the opaque `under`, as 8-bit compositing does.
QColor over(const QColor& under, const QColor& top, double opacity);

// Whether a pixel is opaque and within `tolerance` of `expected` in each of
// red, green and blue.
::testing::AssertionResult opaqueNear(QRgb actual, const QColor& expected, int tolerance = 1);

// The largest difference between two images of one size in any channel of
// any pixel (red, green, blue or alpha, 0…255).
int largestChannelDifference(const QImage& a, const QImage& b);

// A widget painted on a transparent image of its current size (or its size
// hint, before it has one), in the light or dark appearance forced on it.
QImage painted(QWidget& widget, bool dark);

} // namespace jg::test
