/*
 * Checks the rings and sparkles around the record button as plain numbers: RingRenderer::shapes()
 * turns a RingInputs into radii, widths, opacities and centres, and the tests compare these
 * without drawing. Only the last test hands the shapes to paint() and reads pixels back. Ring 0 is
 * the breathing ring, ring 1 the level ring and ring 2 the start ripple, except at the minimal
 * level, where the level ring stands alone. The expected radii are multiples of 74, the radius at
 * which the ripple starts; 94.72, for one, is 1.28 × 74.
 */
#include "JournalGlimm/Home/RingRenderer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <QImage>
#include <QPainter>

namespace jg {

namespace {

using std::numbers::pi;

// A moment at which the breathing ring is exactly at rest (sin = 0).
constexpr double restingTime = 3.2 * 1000;

// The defaults keep the other effects quiet: the breathing ring is at rest, the start is 10 s back
// so no ripple shows, and sparkles have full strength. A test then changes just the input it is
// about.
RingInputs inputs(double level, DecorationLevel decoration = DecorationLevel::playful, bool still = false)
{
    return {.time = restingTime,
            .level = level,
            .sinceStart = 10,
            .sparkleAlpha = 1,
            .still = still,
            .decoration = decoration};
}

// Keeps the order of the rings, so comparing the list checks their number as well as their sizes.
QList<double> radii(const RingRenderer::Shapes& shapes)
{
    QList<double> radii;
    for (const RingRenderer::Ring& ring : shapes.rings) {
        radii.append(ring.radius);
    }
    return radii;
}

} // namespace

TEST(RingRendererTest, TheLevelRingGrowsWithTheVoiceInsideTheBreathingRing)
{
    // The radius grows in a straight line, 74 × (1.02 + 0.23 × level), so level 0.5 gives 74 ×
    // 1.135 = 83.99. Levels outside 0 to 1 are clamped: -1 gives the radius of 0, and 3 that of 1.
    const struct {
        double level;
        double levelRadius;
    } cases[] = {{0, 75.48}, {0.5, 83.99}, {1, 92.5}, {-1, 75.48}, {3, 92.5}};
    for (const auto& testCase : cases) {
        const RingRenderer::Shapes shapes = RingRenderer::shapes(inputs(testCase.level));
        // Stops the test before the indexing below could run past the end of the list.
        ASSERT_EQ(shapes.rings.size(), 2) << testCase.level;
        EXPECT_NEAR(shapes.rings[0].radius, 94.72, 1e-9);
        EXPECT_EQ(shapes.rings[0].lineWidth, 1);
        EXPECT_NEAR(shapes.rings[0].opacity, 0.22, 1e-12);
        EXPECT_NEAR(shapes.rings[1].radius, testCase.levelRadius, 1e-9) << testCase.level;
        EXPECT_EQ(shapes.rings[1].lineWidth, 3);
        EXPECT_NEAR(shapes.rings[1].opacity, 0.3, 1e-12);
    }
}

TEST(RingRendererTest, TheBreathingRingSwellsByTwoPointTwoTwoOverThreePointTwoSeconds)
{
    RingInputs at = inputs(0);
    at.time = restingTime + 0.8; // a quarter period: widest
    // The swing of 2.22 is 0.03 × 74. The radius follows a sine of period 3.2 s, so it peaks at
    // 0.8 s, is lowest at 2.4 s and is back at rest at 3.2 s.
    EXPECT_NEAR(RingRenderer::shapes(at).rings[0].radius, 94.72 + 2.22, 1e-9);
    at.time = restingTime + 2.4; // three quarters: narrowest
    EXPECT_NEAR(RingRenderer::shapes(at).rings[0].radius, 94.72 - 2.22, 1e-9);
    at.time = restingTime + 3.2;
    EXPECT_NEAR(RingRenderer::shapes(at).rings[0].radius, 94.72, 1e-9);
}

TEST(RingRendererTest, ReduceMotionDrawsTheStillBreathingRingAndOneRingBrightenedByTheLevel)
{
    for (const double level : {0.0, 0.5, 1.0}) {
        RingInputs still = inputs(level, DecorationLevel::playful, true);
        still.time = restingTime + 0.8; // would swell if it moved
        still.sinceStart = 0.1;         // would ripple if it moved
        const RingRenderer::Shapes shapes = RingRenderer::shapes(still);
        ASSERT_EQ(shapes.rings.size(), 2) << level;
        EXPECT_NEAR(shapes.rings[0].radius, 94.72, 1e-9);
        EXPECT_NEAR(shapes.rings[1].radius, 82.88, 1e-9);
        EXPECT_EQ(shapes.rings[1].lineWidth, 3);
        // With motion reduced the level shows as brightness instead of size: the radius stays at
        // 1.12 × 74 = 82.88 while the opacity runs from 0.1 through 0.2 to 0.3.
        EXPECT_NEAR(shapes.rings[1].opacity, 0.1 + 0.2 * level, 1e-12);
        EXPECT_TRUE(shapes.sparkles.isEmpty());
    }
    // Minimal and still: the one bright ring alone.
    const RingRenderer::Shapes minimal = RingRenderer::shapes(inputs(1, DecorationLevel::minimal, true));
    EXPECT_EQ(radii(minimal), QList<double>{1.12 * 74});
}

TEST(RingRendererTest, MinimalDrawsOnlyTheLevelRing)
{
    RingInputs minimal = inputs(1, DecorationLevel::minimal);
    // This would add a ripple at the playful level; minimal leaves it out.
    minimal.sinceStart = 0.1;
    const RingRenderer::Shapes shapes = RingRenderer::shapes(minimal);
    EXPECT_EQ(radii(shapes), QList<double>{92.5});
    EXPECT_TRUE(shapes.sparkles.isEmpty());
}

TEST(RingRendererTest, TheStartRippleGrowsOutOfTheButtonDuringTheFirstSixTenths)
{
    const struct {
        double sinceStart;
        // Empty means that no ripple is drawn, leaving just the two usual rings.
        std::optional<double> radius;
        double opacity;
    } cases[] = {
        {0, 74, 0.5},
        {0.3, 74 * (1 + 0.6 * (1 - 0.125)), 0.25},
        {0.5999, 118.4, 0.0},
        {0.6, std::nullopt, 0},
        {-0.1, std::nullopt, 0}, // a start time a little ahead of the frame
        {10, std::nullopt, 0},   // no start time known
    };
    for (const auto& testCase : cases) {
        RingInputs at = inputs(0);
        at.sinceStart = testCase.sinceStart;
        const RingRenderer::Shapes shapes = RingRenderer::shapes(at);
        if (!testCase.radius) {
            EXPECT_EQ(shapes.rings.size(), 2) << testCase.sinceStart;
            continue;
        }
        ASSERT_EQ(shapes.rings.size(), 3) << testCase.sinceStart;
        // The growth slows towards the end: halfway, at 0.3 s, it is 1 - 0.5³ = 0.875 of the way
        // from 74 to 118.4, which gives 112.85. The opacity falls evenly from 0.5 to 0.
        EXPECT_NEAR(shapes.rings[2].radius, *testCase.radius, 0.01) << testCase.sinceStart;
        EXPECT_NEAR(shapes.rings[2].opacity, testCase.opacity, 0.001) << testCase.sinceStart;
        EXPECT_EQ(shapes.rings[2].lineWidth, 2);
    }
}

TEST(RingRendererTest, SparklesDriftOutwardOverTheUpperArcAndCalmKeepsThreeAtSeventyPercent)
{
    const RingRenderer::Shapes playful = RingRenderer::shapes(inputs(0));
    ASSERT_EQ(playful.sparkles.size(), 7);
    for (const RingRenderer::Sparkle& sparkle : playful.sparkles) {
        // Sparkle centres are relative to the centre of the rings, so their length is the distance
        // from it.
        const double distance = std::hypot(sparkle.center.x(), sparkle.center.y());
        EXPECT_GE(distance, 88 - 1e-9);
        EXPECT_LE(distance, 144 + 1e-9);
        // Never in the 120° below the button (y points down).
        const double angle = std::atan2(sparkle.center.y(), sparkle.center.x());
        EXPECT_FALSE(angle > pi / 6 + 1e-9 && angle < 5 * pi / 6 - 1e-9) << angle;
        EXPECT_GE(sparkle.radius, 2.4 - 1e-9);
        EXPECT_LE(sparkle.radius, 4.2 + 1e-9);
    }
    // Sparkle 3 at a quarter of its life: 102 px out, 3.75 px across, its
    // strength 0.95 × sin(π/4); calm draws it at 0.7 of that.
    RingInputs quarter = inputs(0);
    // Sparkle 3 runs 3/7 of a life ahead, and a life lasts 2.6 s. Taking 3/7 off and adding 0.25
    // puts it at a quarter of its life; the 1000 whole lives change nothing.
    quarter.time = 2.6 * (1000 + 0.25 - 3.0 / 7);
    const RingRenderer::Sparkle third = RingRenderer::shapes(quarter).sparkles[3];
    EXPECT_NEAR(std::hypot(third.center.x(), third.center.y()), 88 + 56 * 0.25, 1e-6);
    EXPECT_NEAR(third.radius, 4.2 - 1.8 * 0.25, 1e-6);
    EXPECT_NEAR(third.opacity, 0.95 * std::sin(pi / 4), 1e-6);

    quarter.decoration = DecorationLevel::calm;
    const RingRenderer::Shapes calm = RingRenderer::shapes(quarter);
    ASSERT_EQ(calm.sparkles.size(), 3);
    // Calm keeps a subset of the same sparkles in place: its second one is number 3 of the playful
    // set.
    EXPECT_EQ(calm.sparkles[1].center, third.center);
    EXPECT_NEAR(calm.sparkles[1].opacity, 0.7 * third.opacity, 1e-9);
}

TEST(RingRendererTest, SparklesFollowTheirFadeAndVanishBelowOneHundredth)
{
    RingInputs fading = inputs(0);
    fading.time = 2.6 * (1000 + 0.5 - 3.0 / 7); // sparkle 3 at mid-life
    fading.sparkleAlpha = 0.5;
    // At mid-life the sine is 1, so the opacity is just the fade times 0.95, here 0.475.
    EXPECT_NEAR(RingRenderer::shapes(fading).sparkles[3].opacity, 0.5 * 0.95, 1e-6);
    fading.sparkleAlpha = 0.01;
    // At this fade no sparkle could be stronger than 0.01 × 0.95 = 0.0095, and the list comes back
    // empty instead of holding dots too faint to see.
    EXPECT_TRUE(RingRenderer::shapes(fading).sparkles.isEmpty());
}

TEST(RingRendererTest, PaintDrawsRingsAroundTheCentreInTheRecordColour)
{
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    RingRenderer::paint(painter, image.size(), RingRenderer::shapes(inputs(1, DecorationLevel::minimal)),
                        {QColor(200, 0, 0), QColor(200, 160, 0)});
    painter.end();
    // The 3 px level ring at 92.5 px right of the centre, nothing at the centre.
    EXPECT_GT(qAlpha(image.pixel(150 + 92, 150)), 0);
    EXPECT_GT(qRed(image.pixel(150 + 92, 150)), qGreen(image.pixel(150 + 92, 150)));
    EXPECT_EQ(qAlpha(image.pixel(150, 150)), 0);
    EXPECT_EQ(qAlpha(image.pixel(150 + 80, 150)), 0);
}

} // namespace jg
