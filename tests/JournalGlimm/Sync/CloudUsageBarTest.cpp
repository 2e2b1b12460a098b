/*
 * Checks the storage bar first through its plain rules, the width of the fill and its colour for a
 * given share, and then through the pixels of a rendered bar in both layout directions.
 */
#include "JournalGlimm/Sync/CloudUsageBar.h"

#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Sync/CloudFormat.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

namespace jg {

namespace {

TEST(CloudUsageBarTest, TheFillIsTheShareButAtLeastFourPixelsOfAnyUse)
{
    constexpr qint64 tenGigabytes = 10LL * 1024 * 1024 * 1024;
    // On a 200-pixel bar, 10 bytes of 10 GB come to far less than a pixel and are raised to 4.
    // Zero, negative and undefined shares stay at 0 without that minimum, and 30 of 20 stops at
    // 200.
    const struct {
        const char* name;
        double fraction;
        double expected;
    } cases[] = {
        {"10 bytes of 10 GB", CloudFormat::usageFraction(CloudController::Usage{10, tenGigabytes}), 4},
        {"nothing", 0, 0},
        {"a negative share", CloudFormat::usageFraction(CloudController::Usage{-5, 10}), 0},
        {"not a number", std::nan(""), 0},
        {"half", 0.5, 100},
        {"full", 1, 200},
        {"more than included", CloudFormat::usageFraction(CloudController::Usage{30, 20}), 200},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_DOUBLE_EQ(CloudUsageBar::fillWidth(testCase.fraction, 200), testCase.expected);
    }
}

TEST(CloudUsageBarTest, ANearlyFullBarTakesTheRecordColour)
{
    EXPECT_EQ(&CloudUsageBar::fillColor(CloudFormat::usageFraction(CloudController::Usage{95, 100})),
              &Palette::record());
    // The change is sharp: 0.95 already takes the record colour, 0.949 does not.
    EXPECT_EQ(&CloudUsageBar::fillColor(CloudFormat::usageFraction(CloudController::Usage{949, 1000})),
              &Palette::accent());
    EXPECT_EQ(&CloudUsageBar::fillColor(CloudFormat::usageFraction(CloudController::Usage{30, 20})),
              &Palette::record());
    EXPECT_EQ(&CloudUsageBar::fillColor(0.3), &Palette::accent());
}

// The colour painted in the middle of the bar's height at `x`.
QColor paintedAt(CloudUsageBar& bar, int x)
{
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    // Starts from transparent, so a spot the bar leaves unpainted cannot pass for one of its
    // colours.
    image.fill(Qt::transparent);
    bar.render(&image);
    return image.pixelColor(x, CloudUsageBar::barHeight / 2);
}

TEST(CloudUsageBarTest, TheFillRunsFromTheLeadingEdgeOverTheTrack)
{
    CloudUsageBar bar(0.3);
    StyleEnvironment::setColorScheme(&bar, ColorScheme::light);
    bar.resize(200, CloudUsageBar::barHeight);
    EXPECT_EQ(bar.height(), CloudUsageBar::barHeight);
    const QColor accent = Palette::accent().resolve(false);
    const QColor rule = Palette::rule().resolve(false);
    // The fill covers 0.3 * 200 = 60 pixels, so 30 lies in it and 150 on the track. Right to left
    // it covers 140 to 200, which puts 170 in the fill and 50 on the track.
    EXPECT_EQ(paintedAt(bar, 30), accent);
    EXPECT_EQ(paintedAt(bar, 150), rule);

    bar.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(paintedAt(bar, 170), accent);
    EXPECT_EQ(paintedAt(bar, 50), rule);

    bar.setFraction(0.97);
    // At 0.97 the fill is 194 pixels wide and covers the middle.
    EXPECT_EQ(paintedAt(bar, 100), Palette::record().resolve(false));
}

} // namespace

} // namespace jg
