/*
 * Picks the light or dark value of each style colour in one pass of member initialisers, leaving
 * the constructor body empty.
 */
#include "JournalGlimm/Mascot/GlimmColors.h"

#include "JournalGlimm/Style/Palette.h"

namespace jg {

// Members are initialised in the order the header declares them, whatever the order written here.
// glowInner and glowOuter read glow, and pencilBody copies gold, so glow and gold must stay
// declared ahead of them.
GlimmColors::GlimmColors(bool dark, const GlimmStyle& style)
    : isDark(dark), peach(GlimmStyle::peach().resolve(dark)), gold(GlimmStyle::gold().resolve(dark)),
      sparkleGold(Palette::gold().resolve(dark)), sparkleWarm(Palette::warm().resolve(dark)),
      cream(Palette::color(dark ? 0xF8E1D3 : 0xFFEDE2)), faceInk(Palette::color(0x2A2733)),
      hair(style.hair.resolve(dark)), outfitTop(style.outfitTop.resolve(dark)),
      outfitBottom(style.outfitBottom.resolve(dark)), belt(style.belt.resolve(dark)),
      trim(style.trim.resolve(dark)), wingTint(style.wingTint.resolve(dark)),
      wingEdge(dark ? style.wingEdgeDark : style.wingEdgeLight), wingEdgeWidth(dark ? 0.6 : 0.7),
      wingTipAlpha(dark ? style.wingTipAlphaDark : style.wingTipAlphaLight),
      glow(dark ? style.glowDark : style.glowLight), glowInner(glow.inner.resolve(dark)),
      glowOuter(glow.outer.resolve(dark)), burstAccent(style.burstAccent.resolve(dark)), pencilBody(gold)
{
}

} // namespace jg
