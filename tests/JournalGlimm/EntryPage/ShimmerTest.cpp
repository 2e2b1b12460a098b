// The pulse of placeholders: its phase comes from the clock, so shimmers
// made at different moments breathe in step; paused it holds 0.7.
#include "JournalGlimm/EntryPage/Shimmer.h"

#include "support/FakeClock.h"
#include "support/LogRecorder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QLabel>
#include <QTimeZone>

namespace jg {

namespace {

QDateTime afterReference(qint64 milliseconds)
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).addMSecs(milliseconds);
}

} // namespace

TEST(ShimmerTest, BreathesBetweenHalfAndNineTenthsEveryTwoPointFourSeconds)
{
    EXPECT_DOUBLE_EQ(Shimmer::opacity(afterReference(0), false), 0.7);
    EXPECT_NEAR(Shimmer::opacity(afterReference(600), false), 0.9, 1e-9);
    EXPECT_NEAR(Shimmer::opacity(afterReference(1800), false), 0.5, 1e-9);
    EXPECT_NEAR(Shimmer::opacity(afterReference(2400), false), 0.7, 1e-9);
    // Long after the reference date the phase is still exact to the millisecond.
    EXPECT_NEAR(Shimmer::opacity(afterReference(24'000'000'600), false), 0.9, 1e-6);
}

TEST(ShimmerTest, ShimmersMadeAtDifferentMomentsShowTheSameOpacity)
{
    auto clock = std::make_shared<test::FakeClock>();
    Shimmer first(new QLabel(QStringLiteral("Writing")), clock);
    first.show();
    clock->advance(0.37);
    Shimmer second(new QLabel(QStringLiteral("Writing")), clock);
    second.show();
    clock->advance(0.5);
    // Each redraws at its next frame.
    const double expected = Shimmer::opacity(clock->now(), false);
    EXPECT_TRUE(test::processEventsUntil([&] {
        return std::abs(first.currentOpacity() - expected) < 1e-6 &&
               std::abs(second.currentOpacity() - expected) < 1e-6;
    }));
}

TEST(ShimmerTest, APausedShimmerHoldsSevenTenthsAndNeverRedraws)
{
    auto clock = std::make_shared<test::FakeClock>();
    Shimmer shimmer(new QLabel(QStringLiteral("Writing")), clock);
    shimmer.setPaused(true);
    shimmer.show();
    EXPECT_NEAR(shimmer.currentOpacity(), 0.7, 1e-6);
    EXPECT_FALSE(shimmer.isPulsing());
    clock->advance(0.6);
    EXPECT_NEAR(shimmer.currentOpacity(), 0.7, 1e-6);

    shimmer.setPaused(false);
    EXPECT_TRUE(shimmer.isPulsing());
    EXPECT_GE(Shimmer::frameMilliseconds, 1000 / 30) << "at most 30 frames a second";
    shimmer.hide();
    EXPECT_FALSE(shimmer.isPulsing()) << "no frames while nothing shows";
}

} // namespace jg
