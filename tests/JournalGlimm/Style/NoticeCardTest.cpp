/*
 * Paints a notice card onto a transparent image and compares single pixels with colours blended by
 * hand from the palette. The palette's style is state shared by the whole process, so the test
 * selects ink first and puts paper back at the end. Pixels beyond the card must keep the
 * transparency the image was filled with.
 */
#include "JournalGlimm/Style/NoticeCard.h"

#include "JournalGlimm/Style/Palette.h"
#include "support/PixelProbes.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

namespace jg {

namespace {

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
            // The hairline lies over the tinted paper, so its expected colour blends the tint a
            // second time, at 0.22, onto this mix.
            const QColor inside = test::over(Palette::paper().resolve(dark), tint->resolve(dark), 0.08);
            EXPECT_TRUE(test::opaqueNear(image.pixel(80, 50), inside)) << "inside";
            EXPECT_TRUE(test::opaqueNear(image.pixel(80, 20), test::over(inside, tint->resolve(dark), 0.22)))
                << "top hairline";
            EXPECT_TRUE(test::opaqueNear(image.pixel(20, 50), test::over(inside, tint->resolve(dark), 0.22)))
                << "left hairline";
            // The card covers rows 20 to 79: row 20 is hairline, row 21 plain fill again.
            EXPECT_TRUE(test::opaqueNear(image.pixel(80, 21), inside)) << "just inside the hairline";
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
