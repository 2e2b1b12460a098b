#include "JournalGlimm/Style/SpringAnimation.h"

#include <gtest/gtest.h>

namespace jg {

TEST(SpringAnimationTest, AnUnderdampedSpringOvershootsALittleAndSettlesWithinItsTime)
{
    const struct {
        double response, damping;
        bool overshoots;
    } springs[] = {{0.25, 0.7, true}, {0.25, 0.85, true}, {0.3, 1.0, false}, {0.3, 1.5, false}};
    for (const auto& spring : springs) {
        SCOPED_TRACE(testing::Message() << spring.response << " s, damping " << spring.damping);
        const double settles = SpringAnimation::settlingSeconds(spring.response, spring.damping);
        EXPECT_EQ(SpringAnimation::stepResponse(spring.response, spring.damping, 0), 0);
        double highest = 0;
        for (double t = 0; t <= settles; t += settles / 400) {
            highest = std::max(highest, SpringAnimation::stepResponse(spring.response, spring.damping, t));
        }
        EXPECT_EQ(highest > 1, spring.overshoots);
        EXPECT_LT(highest, 1.06);
        for (const double after : {settles, settles * 1.5}) {
            EXPECT_NEAR(SpringAnimation::stepResponse(spring.response, spring.damping, after), 1, 0.001);
        }
    }
    // The capsules' press: settled in under half a second.
    EXPECT_NEAR(SpringAnimation::settlingSeconds(0.25, 0.7), 0.41, 0.01);
}

TEST(SpringAnimationTest, TheAnimationEndsExactlyOnItsTarget)
{
    SpringAnimation spring(0.25, 0.7);
    spring.animate(1, 0.96);
    spring.setCurrentTime(spring.duration() / 4);
    EXPECT_LT(spring.currentValue().toDouble(), 1);
    spring.setCurrentTime(spring.duration());
    EXPECT_EQ(spring.currentValue().toDouble(), 0.96);
    spring.stop();
}

} // namespace jg
