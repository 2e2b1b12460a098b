/*
 * Pins the colours that GlimmColors works out from a dark flag and a character style. The first
 * test puts both styles through both appearances: some colours are fixed numbers, the wing edge
 * comes from the style, and the face ink is shared. The second compares glow and spark colours
 * with tokens resolved from Palette, whose style is process-wide state that must be set before the
 * colours are built.
 */
#include "JournalGlimm/Mascot/GlimmColors.h"

#include "JournalGlimm/Style/Palette.h"

#include <gtest/gtest.h>

namespace jg {

TEST(GlimmColorsTest, TheDarkAppearanceChangesSkinWingsAndGlow)
{
    for (const GlimmStyle* style : {&GlimmStyle::luna(), &GlimmStyle::pip()}) {
        const GlimmColors light(false, *style);
        const GlimmColors dark(true, *style);
        EXPECT_FALSE(light.isDark);
        EXPECT_TRUE(dark.isDark);
        EXPECT_EQ(light.cream, QColor(0xFF, 0xED, 0xE2));
        EXPECT_EQ(dark.cream, QColor(0xF8, 0xE1, 0xD3));
        EXPECT_EQ(light.faceInk, dark.faceInk);
        EXPECT_EQ(light.wingTipAlpha, 0.18);
        EXPECT_EQ(dark.wingTipAlpha, 0.3);
        EXPECT_EQ(light.wingEdge, style->wingEdgeLight);
        EXPECT_EQ(dark.wingEdge, style->wingEdgeDark);
        EXPECT_EQ(light.wingEdgeWidth, 0.7);
        EXPECT_EQ(dark.wingEdgeWidth, 0.6);
        EXPECT_EQ(light.glow.radius, 18);
        EXPECT_FALSE(light.glow.additive);
        EXPECT_EQ(dark.glow.radius, 22);
        EXPECT_TRUE(dark.glow.additive);
        EXPECT_EQ(light.pencilBody, light.gold);
        EXPECT_EQ(light.peach, QColor(0xF6, 0xA5, 0x8F));
        EXPECT_EQ(dark.peach, QColor(0xF2, 0xB4, 0x9C));
    }
    const QColor lightEdge = GlimmColors(false, GlimmStyle::luna()).wingEdge;
    // rgb() leaves the alpha out, so the tint is compared here and the transparency on its own
    // line, where 1e-3 covers the rounding of QColor's stored alpha.
    EXPECT_EQ(lightEdge.rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(lightEdge.alphaF(), 0.7, 1e-3);
    const QColor darkEdge = GlimmColors(true, GlimmStyle::luna()).wingEdge;
    EXPECT_EQ(darkEdge.rgb(), QColor(201, 184, 255).rgb());
    EXPECT_NEAR(darkEdge.alphaF(), 0.5, 1e-3);
}

TEST(GlimmColorsTest, PipsMintGlowIsTheSameInBothAppearancesAndPaletteTonesFollowTheStyle)
{
    const GlimmColors light(false, GlimmStyle::pip());
    const GlimmColors dark(true, GlimmStyle::pip());
    EXPECT_EQ(light.glowInner, QColor(0x9E, 0xDF, 0xC7));
    EXPECT_EQ(dark.glowInner, light.glowInner);
    EXPECT_EQ(light.burstAccent, light.glowInner);
    EXPECT_EQ(light.glowOuter, Palette::gold().resolve(false));
    EXPECT_EQ(dark.glowOuter, Palette::gold().resolve(true));

    // Luna's warm glow and the sparks take the palette's tokens of the style in force.
    for (const AppStyle style : AppStyles::allCases) {
        // The style has to be set first: GlimmColors gets none as an argument, while the expected
        // tokens name theirs outright.
        Palette::setStyle(style);
        const GlimmColors luna(false, GlimmStyle::luna());
        EXPECT_EQ(luna.glowInner, Palette::warm().resolve(style, false));
        EXPECT_EQ(luna.sparkleGold, Palette::gold().resolve(style, false));
        EXPECT_EQ(luna.sparkleWarm, Palette::warm().resolve(style, false));
        // The look's own gold stays the same in every style.
        EXPECT_EQ(luna.gold, QColor(0xE9, 0xC4, 0x6A));
    }
    // The loop leaves its last style in force, so a fixed one is put back for whatever runs next
    // in this process.
    Palette::setStyle(AppStyle::paper);
    // With equal golds in both styles, the loop above could not tell whether the style in force
    // counts.
    EXPECT_NE(Palette::gold().resolve(AppStyle::ink, false), Palette::gold().resolve(AppStyle::paper, false));
}

} // namespace jg
