#include "JournalGlimm/Style/NoticeCard.h"

#include "JournalGlimm/Style/Palette.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

namespace jg {

namespace {

// `over` at `opacity` laid on the opaque `under`, as 8-bit compositing does.
QColor over(const QColor& under, const QColor& top, double opacity)
{
    const double alpha = std::round(opacity * 255) / 255;
    const auto mix = [&](int a, int b) {
        return int(std::lround(a * (1 - alpha) + b * alpha));
    };
    return QColor(mix(under.red(), top.red()), mix(under.green(), top.green()),
                  mix(under.blue(), top.blue()));
}

void expectNear(QRgb actual, const QColor& expected, const char* where)
{
    EXPECT_EQ(qAlpha(actual), 255) << where;
    EXPECT_LE(std::abs(qRed(actual) - expected.red()), 1) << where;
    EXPECT_LE(std::abs(qGreen(actual) - expected.green()), 1) << where;
    EXPECT_LE(std::abs(qBlue(actual) - expected.blue()), 1) << where;
}

TEST(NoticeCardTest, PaintsPaperAnEightPercentTintAndATwentyTwoPercentHairlineWithoutShadow)
{
    Palette::setStyle(AppStyle::ink);
    const QRectF card(20, 20, 120, 60);
    for (const DynamicColor* tint : {&Palette::accent(), &Palette::record()}) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(dark ? "dark" : "light");
            QImage image(160, 110, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                NoticeCard::paint(painter, card, *tint, 10, dark);
            }
            const QColor inside = over(Palette::paper().resolve(dark), tint->resolve(dark), 0.08);
            expectNear(image.pixel(80, 50), inside, "inside");
            expectNear(image.pixel(80, 20), over(inside, tint->resolve(dark), 0.22), "top hairline");
            expectNear(image.pixel(20, 50), over(inside, tint->resolve(dark), 0.22), "left hairline");
            expectNear(image.pixel(80, 21), inside, "just inside the hairline");
            // No shadow anywhere around, and the continuous corner leaves the corner pixel empty.
            for (const QPoint outside :
                 {QPoint(80, 80), QPoint(80, 84), QPoint(80, 19), QPoint(140, 50), QPoint(20, 20)}) {
                EXPECT_EQ(qAlpha(image.pixel(outside)), 0) << outside.x() << "," << outside.y();
            }
        }
    }
    Palette::setStyle(AppStyle::paper);
}

} // namespace

} // namespace jg
