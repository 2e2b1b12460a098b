/*
 * Drives a fade that shows and hides one child widget through its opacity, and checks the half-way
 * states, the end states, a reversal and the cases that must skip the animation. The tests set the
 * reduce-motion override first, show the window off screen where motion is wanted, create the
 * fade, and then seek the animations to a position instead of waiting for them.
 */
#include "JournalGlimm/Style/Fade.h"

#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/AnimationFrames.h"

#include <gtest/gtest.h>
#include <QGraphicsEffect>
#include <QPalette>
#include <QWidget>

namespace jg {

namespace {

struct FadeBed {
    // The environment is handed the address of a member of this bed, so the destructor takes it
    // back before the look is destroyed.
    FadeBed() { StyleEnvironment::setSystemLook(&look); }
    ~FadeBed() { StyleEnvironment::setSystemLook(nullptr); }

    SystemLook look{{.followsDesktop = false, .setsApplicationPalette = false}};
    QWidget window;
    QWidget* chip = new QWidget(&window);
};

} // namespace

TEST(FadeTest, AFadeOutPassesThroughHalfOpacityAndHidesTheWidgetAtTheEnd)
{
    FadeBed bed;
    bed.look.setReduceMotionOverride(false);
    bed.window.setAttribute(Qt::WA_DontShowOnScreen);
    bed.window.show();
    Fade fade(bed.chip, 0.2);
    ASSERT_EQ(fade.opacity(), 1);

    fade.setShown(false);
    test::seekAnimations(bed.window, 100);
    EXPECT_GT(fade.opacity(), 0.05);
    EXPECT_LT(fade.opacity(), 0.95);
    EXPECT_TRUE(bed.chip->isVisible()) << "still painting while it fades";

    // Position 200 is the end of a fade of 0.2: positions are milliseconds, the duration is in
    // seconds.
    test::seekAnimations(bed.window, 200);
    EXPECT_EQ(fade.opacity(), 0);
    EXPECT_TRUE(bed.chip->isHidden());

    // Back in half-way through: it starts from the opacity shown, not from 0.
    fade.setShown(true);
    test::seekAnimations(bed.window, 50);
    const double partly = fade.opacity();
    fade.setShown(false);
    // Turning round must not jump: the fade out begins at the opacity that 50 ms of fading in had
    // reached.
    EXPECT_NEAR(fade.opacity(), partly, 1e-9);
    fade.setShown(true);
    test::seekAnimations(bed.window, 200);
    EXPECT_EQ(fade.opacity(), 1);
    EXPECT_EQ(bed.chip->graphicsEffect(), nullptr) << "a shown widget paints without an effect";
}

TEST(FadeTest, AFadeOutStartsFromTheWidgetAsItWasPainted)
{
    FadeBed bed;
    bed.look.setReduceMotionOverride(false);
    bed.window.resize(40, 40);
    bed.chip->setGeometry(10, 10, 20, 20);
    bed.chip->setAutoFillBackground(true);
    bed.chip->setPalette(QPalette(Qt::red));
    bed.window.setAttribute(Qt::WA_DontShowOnScreen);
    bed.window.show();
    Fade fade(bed.chip, 0.2);
    const QImage shown = test::grabbed(bed.window);

    fade.setShown(false);
    test::seekAnimations(bed.window, 0);
    // At position 0 the picture must equal the one grabbed before the fade, so starting it may not
    // shift or redraw the chip differently.
    EXPECT_EQ(test::grabbed(bed.window), shown);
    test::seekAnimations(bed.window, 100);
    EXPECT_NE(test::grabbed(bed.window), shown);
}

TEST(FadeTest, UnderReducedMotionOrForAHiddenWindowEveryChangeIsImmediate)
{
    for (const bool reduced : {true, false}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "window not shown");
        FadeBed bed;
        bed.look.setReduceMotionOverride(reduced);
        if (reduced) {
            bed.window.setAttribute(Qt::WA_DontShowOnScreen);
            bed.window.show();
        }
        Fade fade(bed.chip);
        fade.setShown(false);
        EXPECT_EQ(test::longestAnimation(bed.window), 0);
        // isHidden() reports the explicit hide; isVisible() would be false in the unshown window
        // either way.
        EXPECT_TRUE(bed.chip->isHidden());
        if (reduced) {
            fade.setShown(true);
            EXPECT_EQ(fade.opacity(), 1);
            EXPECT_FALSE(bed.chip->isHidden());
        }
    }
}

TEST(FadeTest, AChildFadedOutBeforeItsWindowFirstShowsStaysHidden)
{
    FadeBed bed;
    bed.look.setReduceMotionOverride(false);
    Fade fade(bed.chip);
    fade.setShown(false);
    bed.window.setAttribute(Qt::WA_DontShowOnScreen);
    bed.window.show();
    // Showing a window also shows its children, except those hidden explicitly, so the immediate
    // fade out must have left such a hide behind.
    EXPECT_FALSE(bed.chip->isVisible());
    EXPECT_EQ(fade.opacity(), 0);
}

} // namespace jg
