/*
 * Drives the throttle with a clock the tests move by hand, to pin which progress values it lets
 * through and when. The clock callback holds a reference to the local now, so adding to that
 * variable is what lets time pass, with no sleeping.
 */
#include "JournalGlimm/Import/ProgressThrottle.h"

#include <gtest/gtest.h>

namespace jg {

using namespace std::chrono_literals;

TEST(ProgressThrottleTest, PassesTheFirstValueThenOnePerSpacingAndAlwaysTheLast)
{
    std::chrono::steady_clock::time_point now{1000s};
    ProgressThrottle throttle([&now] { return now; });

    EXPECT_TRUE(throttle.shouldPublish({1, 10, 1, 0})) << "the first value of a run";
    now += 50ms;
    EXPECT_FALSE(throttle.shouldPublish({2, 10, 2, 0})) << "0.05 s after the last published";
    now += 30ms;
    EXPECT_TRUE(throttle.shouldPublish({3, 10, 3, 0})) << "0.08 s after the last published";
    now += 10ms;
    EXPECT_TRUE(throttle.shouldPublish({10, 10, 10, 0})) << "the final value, however soon";
    EXPECT_TRUE(throttle.shouldPublish({0, 0, 0, 0})) << "a run of nothing is final at once";
}

TEST(ProgressThrottleTest, ARefusedValueDoesNotMoveTheSpacing)
{
    std::chrono::steady_clock::time_point now{0s};
    ProgressThrottle throttle([&now] { return now; });
    ASSERT_TRUE(throttle.shouldPublish({1, 5, 1, 0}));
    // Refusals at 20, 40 and 60 ms. Were the spacing counted from the last refusal, the value at
    // 80 ms would come just 20 ms after it.
    for (int step = 0; step < 3; ++step) {
        now += 20ms;
        EXPECT_FALSE(throttle.shouldPublish({2, 5, 2, 0}));
    }
    now += 20ms;
    EXPECT_TRUE(throttle.shouldPublish({3, 5, 3, 0}))
        << "0.08 s since the first, though refusals came between";
}

} // namespace jg
