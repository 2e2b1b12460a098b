/*
 * Checks the paper card from its shadow numbers up to its pixels and its layout as a widget. Most
 * tests paint the background and then the border onto a transparent image, so the alpha of a pixel
 * tells whether anything was drawn there. Shadows come from a cache shared by the whole process,
 * which is why the blur count is compared before and after a paint. The fixture selects the paper
 * style, on which the expected colours and the painted ones both depend.
 */
#include "JournalGlimm/Style/PaperCard.h"

#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/ShadowCache.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

namespace jg {

namespace {

using Shadow = PaperCard::Shadow;

// Covers columns 40 to 159 and rows 30 to 89 of the 200 by 150 image, which leaves room on all
// sides for a shadow to show.
const QRectF card(40, 30, 120, 60);

QImage rendered(const PaperCard::Look& look, bool dark, QRectF where = card)
{
    QImage image(200, 150, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PaperCard::paintBackground(painter, where, look, dark);
    // The border goes on after the background, which would otherwise cover it.
    PaperCard::paintBorder(painter, where, look, dark);
    return image;
}

std::uint32_t rgbAt(const QImage& image, int x, int y)
{
    // Drops the alpha, so an empty pixel and a faint black shadow both read 0; tests that care
    // check qAlpha as well.
    return std::uint32_t(image.pixel(x, y)) & 0xFFFFFF;
}

std::uint32_t rgbOf(const DynamicColor& color, bool dark)
{
    return std::uint32_t(color.resolve(dark).rgb()) & 0xFFFFFF;
}

class PaperCardTest : public ::testing::Test {
protected:
    void SetUp() override { Palette::setStyle(AppStyle::paper); }
};

TEST_F(PaperCardTest, ShadowsFollowElevationAppearanceAndTheShadowSwitch)
{
    struct Case {
        PaperElevation elevation;
        bool dark;
        bool shadow;
        Shadow contact;
        Shadow elevationShadow;
    };
    // The three numbers of a shadow are its opacity, its blur and its offset downward. In the dark
    // the contact shadow has opacity 0 even when shadows are on.
    const Case cases[] = {
        {PaperElevation::page, false, true, {0.04, 1, 1}, {0.06, 18, 6}},
        {PaperElevation::page, true, true, {0, 1, 1}, {0.40, 24, 8}},
        {PaperElevation::row, false, true, {0.04, 1, 1}, {0.035, 6, 2}},
        {PaperElevation::row, true, true, {0, 1, 1}, {0.30, 6, 2}},
        // Off: nothing shows, while blur and offset stay.
        {PaperElevation::page, false, false, {0, 1, 1}, {0, 18, 6}},
        {PaperElevation::page, true, false, {0, 1, 1}, {0, 24, 8}},
        {PaperElevation::row, false, false, {0, 1, 1}, {0, 6, 2}},
        {PaperElevation::row, true, false, {0, 1, 1}, {0, 6, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.elevation == PaperElevation::page ? "page" : "row")
                                        << (c.dark ? " dark" : " light") << (c.shadow ? " on" : " off"));
        EXPECT_EQ(PaperCard::contactShadow(c.shadow, c.dark), c.contact);
        EXPECT_EQ(PaperCard::elevationShadow(c.elevation, c.shadow, c.dark), c.elevationShadow);
    }
}

TEST_F(PaperCardTest, ACardWithoutShadowDrawsPaperAndBorderAndNothingAround)
{
    for (const bool dark : {false, true}) {
        const QImage image = rendered({10, false, PaperElevation::page}, dark);
        EXPECT_EQ(rgbAt(image, 100, 60), rgbOf(Palette::paper(), dark));
        EXPECT_EQ(qAlpha(image.pixel(100, 60)), 255);
        // The border lies on the outermost row of pixels, inside the edge.
        EXPECT_EQ(rgbAt(image, 100, 30), rgbOf(Palette::rule(), dark));
        EXPECT_EQ(rgbAt(image, 40, 60), rgbOf(Palette::rule(), dark));
        EXPECT_EQ(rgbAt(image, 100, 31), rgbOf(Palette::paper(), dark));
        int shaded = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Pixels are judged by their centre: column 159 has its centre at 159.5 and
                // belongs to the card, column 160 at 160.5 does not. Centres never fall on an
                // edge, so the test is clear for every pixel.
                if (!card.contains(QPointF(x + 0.5, y + 0.5)) && qAlpha(image.pixel(x, y)) != 0) {
                    shaded += 1;
                }
            }
        }
        EXPECT_EQ(shaded, 0) << (dark ? "dark" : "light");
        // Continuous corners leave the very corner pixel empty.
        EXPECT_EQ(qAlpha(image.pixel(40, 30)), 0);
    }
}

TEST_F(PaperCardTest, APageShadowFallsBelowTheCardAndDeepensInTheDark)
{
    const PaperCard::Look page{14, true, PaperElevation::page};
    const QImage light = rendered(page, false);
    const QImage dark = rendered(page, true);
    // Row 96 has its centre 6.5 below the card's lower edge at 90. Row 23, used further down, has
    // its centre 6.5 above the upper edge at 30, so the two differ by the shadow's offset and not
    // by distance.
    const int below = int(card.bottom()) + 6;
    EXPECT_GT(qAlpha(light.pixel(100, below)), 0);
    EXPECT_GT(qAlpha(dark.pixel(100, below)), qAlpha(light.pixel(100, below)));
    // Offset downward: more shadow below the card than above it.
    const int above = int(card.top()) - 7;
    EXPECT_GT(qAlpha(light.pixel(100, below)), qAlpha(light.pixel(100, above)));
    // Black only.
    EXPECT_EQ(rgbAt(light, 100, below), 0u);
}

TEST_F(PaperCardTest, AShadowIsBlurredOnceAndThenTakenFromTheCache)
{
    const PaperCard::Look row{10, true, PaperElevation::row};
    const QRectF odd(20, 20, 131, 47); // a size no other test paints
    const std::uint64_t before = ShadowCache::blurCount();
    // The image is thrown away; the paint is made for what it leaves in the cache.
    rendered(row, false, odd);
    const std::uint64_t afterFirst = ShadowCache::blurCount();
    EXPECT_EQ(afterFirst, before + 2) << "contact and elevation shadow";
    // A move by whole pixels must reuse both shadows, so the position may not force a new blur.
    rendered(row, false, odd.translated(7, 9));
    EXPECT_EQ(ShadowCache::blurCount(), afterFirst);
    rendered(row, true, odd);
    // With opacity 0 the dark contact shadow needs no blur, which leaves one new shadow instead of
    // two.
    EXPECT_EQ(ShadowCache::blurCount(), afterFirst + 1) << "the dark elevation shadow; no contact shadow";
}

TEST_F(PaperCardTest, ACardFromTheCacheLooksLikeOnePaintedDirectlyAtAnyPosition)
{
    const PaperCard::Look page{14, true, PaperElevation::page};
    // 40.375 is exactly 40 and 6/16, while 40.9 falls between 14/16 and 15/16, so both exact and
    // rounded positions are covered.
    for (const QPointF at : {QPointF(40, 30), QPointF(40.375, 30.5), QPointF(40.9, 29.95)}) {
        for (const bool dark : {false, true}) {
            const QRectF where(at, card.size());
            const QImage cached = rendered(page, dark, where);
            // A transform that is more than a move is painted directly; this
            // one stretches the card by a hundredth of a pixel.
            QImage direct(cached.size(), QImage::Format_ARGB32_Premultiplied);
            direct.fill(Qt::transparent);
            {
                QPainter painter(&direct);
                painter.scale(1.0001, 1);
                PaperCard::paintBackground(painter, where, page, dark);
                PaperCard::paintBorder(painter, where, page, dark);
            }
            // Keeps the largest difference of any channel in any pixel, so a single misplaced edge
            // is enough to fail.
            int worst = 0;
            for (int y = 0; y < cached.height(); ++y) {
                for (int x = 0; x < cached.width(); ++x) {
                    const QRgb a = cached.pixel(x, y);
                    const QRgb b = direct.pixel(x, y);
                    const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                            std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                    worst = std::max(worst, d);
                }
            }
            // Positions are kept to a sixteenth of a pixel, so an edge pixel may
            // differ by a little coverage; half a pixel off would differ by 100 and more.
            EXPECT_LE(worst, 32) << at.x() << "," << at.y() << (dark ? " dark" : " light");
        }
    }
}

TEST_F(PaperCardTest, TheWidgetKeepsRoomForItsShadowAroundTheCard)
{
    PaperCard widget({14, true, PaperElevation::page});
    widget.resize(300, 200);
    const QMarginsF margins = PaperCard::shadowMargins(widget.look());
    // The dark page shadow reaches furthest: blur 24, 8 down.
    EXPECT_EQ(margins, QMarginsF(36, 28, 36, 44));
    // 300 - 36 - 36 leaves 228 and 200 - 28 - 44 leaves 128. The contents get the same rectangle,
    // so children stay off the shadow.
    EXPECT_EQ(widget.cardRect(), QRectF(36, 28, 228, 128));
    EXPECT_EQ(widget.contentsRect(), QRect(36, 28, 228, 128));

    // Without a shadow no room is kept, and the card fills the widget.
    widget.setLook({10, false, PaperElevation::page});
    EXPECT_EQ(widget.cardRect(), QRectF(0, 0, 300, 200));
}

} // namespace

} // namespace jg
