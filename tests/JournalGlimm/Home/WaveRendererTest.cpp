/*
 * Checks how a WaveSnapshot becomes the shapes of the voice wave: loud bars, quiet dots, the live
 * line, or a single bar when motion is reduced. WaveRenderer::shapes() is given a snapshot and a
 * canvas size and returns geometry, which most tests compare directly; the last one paints it and
 * reads pixels. The row is 381 px wide, which is 64 bars on a 6 px pitch without the gap after the
 * last, and it is centred on the canvas. One test covers VoiceWaveView instead, for the opacity
 * and the paused state that go with each recorder state.
 */
#include "JournalGlimm/Home/WaveRenderer.h"

#include "JournalGlimm/Home/VoiceWaveView.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

namespace jg {

namespace {

// The 381 px row leaves (440 - 381) / 2 = 29.5 px free on each side, so it runs from 29.5 to
// 410.5.
const QSizeF canvas(440, 72);

WaveSnapshot snapshotWith(float level, int barCount, double sinceBar = 0)
{
    WaveSnapshot snapshot;
    // All slots get the level, also those beyond barCount, so a renderer that ignored barCount
    // would draw too many bars and fail.
    snapshot.bars.fill(level);
    snapshot.barCount = barCount;
    snapshot.sinceBar = sinceBar;
    snapshot.level = 0.5;
    snapshot.time = 12.3;
    return snapshot;
}

} // namespace

TEST(WaveRendererTest, BarsAreThreePixelsOnASixPixelPitchWithTheNewestAtTheRight)
{
    const WaveRenderer::Shapes shapes = WaveRenderer::shapes(snapshotWith(0.5, 5), canvas);
    EXPECT_DOUBLE_EQ(shapes.left, (440 - 381) / 2.0);
    EXPECT_DOUBLE_EQ(shapes.right, shapes.left + 381);
    EXPECT_DOUBLE_EQ(shapes.centerY, 36);
    // barCount 5: only the five newest slots are drawn.
    ASSERT_EQ(shapes.loud.size(), 5);
    EXPECT_TRUE(shapes.quiet.isEmpty());
    for (qsizetype k = 0; k < shapes.loud.size(); ++k) {
        const WaveRenderer::Bar& bar = shapes.loud[k];
        const double age = 4 - double(k); // oldest first
        // The newest bar has age 0 and starts 3 px before the right edge, at 407.5; the oldest of
        // the five has age 4 and starts at 383.5.
        EXPECT_DOUBLE_EQ(bar.rect.left(), shapes.right - 6 * age - 3);
        EXPECT_DOUBLE_EQ(bar.rect.width(), 3);
        EXPECT_DOUBLE_EQ(bar.rect.height(), 33); // half of 66 px
        EXPECT_DOUBLE_EQ(bar.rect.center().y(), 36);
        EXPECT_DOUBLE_EQ(bar.radius, 1.5);
    }
    EXPECT_DOUBLE_EQ(shapes.loud.last().rect.right(), shapes.right);
}

TEST(WaveRendererTest, TheRowSlidesLeftBetweenBarsAndDropsWhatLeavesTheLeftEdge)
{
    // 0.1 s after the newest bar the row has moved one pitch.
    const WaveRenderer::Shapes slid = WaveRenderer::shapes(snapshotWith(0.5, 64, 0.1), canvas);
    EXPECT_NEAR(slid.loud.last().rect.left(), slid.right - 6 - 3, 1e-9);
    // The oldest bar would sit at the left edge: it is dropped.
    EXPECT_EQ(slid.loud.size(), 63);
    // A count above the 64 slots is cut to 64, with the oldest bar flush with the left edge.
    const WaveRenderer::Shapes full = WaveRenderer::shapes(snapshotWith(0.5, 200, 0), canvas);
    EXPECT_EQ(full.loud.size(), 64);
    EXPECT_DOUBLE_EQ(full.loud.first().rect.left(), full.left);
}

TEST(WaveRendererTest, BarsUnderThreeAndAHalfPixelsBecomeQuietDotsOfTwoToThreeAndAHalf)
{
    // 0.05 × 66 = 3.3 px: quiet; 0.06 × 66 = 3.96 px: loud.
    for (const float level : {0.0f, 0.05f}) {
        // The height of a quiet dot may change with time, so several moments are tried; its width,
        // corner radius and vertical centre must not change.
        for (const double time : {0.0, 0.4, 1.1, 7.77}) {
            WaveSnapshot snapshot = snapshotWith(level, 64);
            snapshot.time = time;
            const WaveRenderer::Shapes shapes = WaveRenderer::shapes(snapshot, canvas);
            EXPECT_TRUE(shapes.loud.isEmpty());
            ASSERT_EQ(shapes.quiet.size(), 64);
            for (const WaveRenderer::Bar& dot : shapes.quiet) {
                EXPECT_GE(dot.rect.height(), 2 - 1e-9);
                EXPECT_LE(dot.rect.height(), 3.5 + 1e-9);
                EXPECT_DOUBLE_EQ(dot.rect.width(), 3);
                EXPECT_DOUBLE_EQ(dot.radius, 1);
                EXPECT_DOUBLE_EQ(dot.rect.center().y(), 36);
            }
        }
    }
    EXPECT_EQ(WaveRenderer::shapes(snapshotWith(0.06f, 64), canvas).loud.size(), 64);
}

TEST(WaveRendererTest, TheLiveLineSpansTheRowAndItsAmplitudeFollowsTheLevel)
{
    const auto amplitude = [](double level) {
        // With no bars the line is the only thing left to measure. The largest distance of its
        // points from the middle is taken as the amplitude.
        WaveSnapshot snapshot = snapshotWith(0, 0);
        snapshot.level = level;
        double widest = 0;
        const WaveRenderer::Shapes shapes = WaveRenderer::shapes(snapshot, canvas);
        for (const QPointF& point : shapes.line) {
            widest = std::max(widest, std::abs(point.y() - shapes.centerY));
        }
        return std::pair(widest, shapes);
    };
    const auto [silent, shapes] = amplitude(0);
    // Even in silence the line keeps moving a little, by more than 0.5 px and at most 1; at full
    // level it reaches between 10 and 15.
    EXPECT_LE(silent, 1 + 1e-9);
    EXPECT_GT(silent, 0.5);
    EXPECT_LE(amplitude(1).first, 15 + 1e-9);
    EXPECT_GT(amplitude(1).first, 10);
    // No bars yet, but the line runs from the left edge to the right in 3 px steps.
    EXPECT_TRUE(shapes.loud.isEmpty() && shapes.quiet.isEmpty());
    EXPECT_DOUBLE_EQ(shapes.line.first().x(), shapes.left);
    EXPECT_DOUBLE_EQ(shapes.line.last().x(), shapes.left + 381);
    // 381 px in steps of 3 makes 127 steps, so 128 points with both ends.
    EXPECT_EQ(shapes.line.size(), 128);
}

TEST(WaveRendererTest, ReduceMotionDrawsOneBarFromTwentyFourPixelsToTheWholeSpan)
{
    // The width is 24 + level × (381 - 24): level 0.5 gives 202.5. Level 2 is clamped to the whole
    // span.
    const struct {
        double level;
        double width;
    } cases[] = {{0, 24}, {0.5, 24 + 0.5 * 357}, {1, 381}, {2, 381}};
    for (const auto& testCase : cases) {
        WaveSnapshot snapshot = snapshotWith(0.5, 64);
        snapshot.still = true;
        snapshot.level = testCase.level;
        const WaveRenderer::Shapes shapes = WaveRenderer::shapes(snapshot, canvas);
        ASSERT_TRUE(shapes.stillBar.has_value());
        EXPECT_DOUBLE_EQ(shapes.stillBar->rect.width(), testCase.width);
        EXPECT_DOUBLE_EQ(shapes.stillBar->rect.height(), 8);
        EXPECT_EQ(shapes.stillBar->rect.center(), QPointF(220, 36));
        EXPECT_DOUBLE_EQ(shapes.stillBar->radius, 4);
        // The still bar replaces the rest: even with 64 bars in the snapshot, no bars, dots or
        // line come back.
        EXPECT_TRUE(shapes.loud.isEmpty() && shapes.quiet.isEmpty() && shapes.line.isEmpty());
    }
}

TEST(WaveRendererTest, TheWavesOpacityAndClockFollowTheRecorder)
{
    using State = VoiceRecorder::State;
    // A pause outranks silence: the opacity is 0.4 whether or not anything is heard. Silence dims
    // only a running recording, to 0.7.
    const struct {
        State state;
        bool hearsNothing;
        double opacity;
        bool paused;
    } cases[] = {
        {State::idle, false, 0, true},       {State::finishing, false, 0, true},
        {State::paused, false, 0.4, true},   {State::paused, true, 0.4, true},
        {State::recording, false, 1, false}, {State::recording, true, 0.7, false},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(VoiceWaveView::opacity(testCase.state, testCase.hearsNothing), testCase.opacity);
        EXPECT_EQ(VoiceWaveView::timelinePaused(testCase.state, true), testCase.paused);
        // With the second argument false the timeline is paused in each of these states, recording
        // included.
        EXPECT_TRUE(VoiceWaveView::timelinePaused(testCase.state, false));
    }
}

TEST(WaveRendererTest, PaintClipsToTheRowAndFillsLoudBars)
{
    QImage image(440, 72, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const WaveRenderer::Shapes shapes = WaveRenderer::shapes(snapshotWith(1, 64), image.size());
    WaveRenderer::paint(painter, shapes, {QColor(220, 40, 40), QColor(240, 180, 140), QColor(90, 60, 200)});
    painter.end();
    // The newest bar is solid near its middle; nothing is drawn outside the row.
    EXPECT_GT(qAlpha(image.pixel(int(shapes.right) - 2, 20)), 200);
    // Row 36 is the vertical middle, where the live line runs too, so these two checks also catch
    // a line that sticks out at either end.
    EXPECT_EQ(qAlpha(image.pixel(int(shapes.left) - 2, 36)), 0);
    EXPECT_EQ(qAlpha(image.pixel(int(shapes.right) + 2, 36)), 0);
}

} // namespace jg
