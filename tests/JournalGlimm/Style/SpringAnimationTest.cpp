/*
 * Checks the spring curve as a function of time and then the animation that follows it. The
 * animation is moved by setting its current time, so no event loop or waiting is needed.
 */
#include "JournalGlimm/Style/SpringAnimation.h"

#include <gtest/gtest.h>

namespace jg {

TEST(SpringAnimationTest, AnUnderdampedSpringOvershootsALittleAndSettlesWithinItsTime)
{
    const struct {
        SpringCurve spring;
        bool overshoots;
    } springs[] = {{{0.25, 0.7}, true}, {{0.25, 0.85}, true}, {{0.3, 1.0}, false}, {{0.3, 1.5}, false}};
    for (const auto& [spring, overshoots] : springs) {
        SCOPED_TRACE(testing::Message() << spring.response << " s, damping " << spring.dampingFraction);
        const double settles = spring.settleSeconds();
        EXPECT_EQ(spring.progress(0), 0);
        double highest = 0;
        // Samples the whole movement in 400 steps, fine enough to catch the peak.
        for (double t = 0; t <= settles; t += settles / 400) {
            highest = std::max(highest, spring.progress(t));
        }
        EXPECT_EQ(highest > 1, overshoots);
        // A damping of 0.7 peaks at about 1.046, the highest of the four.
        EXPECT_LT(highest, 1.06);
        for (const double after : {settles, settles * 1.5}) {
            EXPECT_NEAR(spring.progress(after), 1, 0.001);
        }
    }
    // The capsules' press: settled in under half a second.
    EXPECT_NEAR((SpringCurve{0.25, 0.7}.settleSeconds()), 0.41, 0.01);
}

TEST(SpringAnimationTest, TheAnimationEndsExactlyOnItsTargetAndEasesWhenAsked)
{
    SpringAnimation spring;
    spring.jumpTo(1);
    EXPECT_EQ(spring.value(), 1);
    spring.springTo(0.96, SpringCurve{0.25, 0.7});
    spring.setCurrentTime(spring.duration() / 4);
    EXPECT_LT(spring.value(), 1);
    spring.setCurrentTime(spring.duration());
    // The curve itself is merely within 0.001 of its end, so the animation must land on the target
    // exactly.
    EXPECT_EQ(spring.value(), 0.96);

    spring.easeTo(0, 0.2);
    EXPECT_EQ(spring.duration(), 200);
    spring.setCurrentTime(100);
    // The easing starts from 0.96 and is halfway in value at half its time: 0.48.
    EXPECT_NEAR(spring.value(), 0.48, 1e-9);
    spring.stop();
}

} // namespace jg
