/*
 * Builds the two companion looks and hands them out as shared constants. Each preset is assembled
 * once, on the first request, from colours that are themselves created on demand, so no
 * initialisation order between files matters. Colours given as a DynamicColor carry their own
 * light and dark values, while a warm or gold Tone asks the palette each time it is resolved.
 */
#include "JournalGlimm/Mascot/GlimmStyle.h"

#include "JournalGlimm/Style/Palette.h"

namespace jg {

namespace {

DynamicColor tone(std::uint32_t light, std::uint32_t dark)
{
    return Palette::adaptive(light, dark);
}

const DynamicColor& mint()
{
    static const DynamicColor mint = tone(0x9EDFC7, 0x9EDFC7);
    return mint;
}

// The initialisers must keep the order in which GlimmStyle declares its fields, and a field left
// out silently takes its default. Folding turns the upper wing from −0.85 to −1.25 radians,
// further up, and the lower one from 0.5 to 0.85, further down. Vein numbers are fractions: on a
// wing 23 long, 0.06 to 0.7 runs from 1.38 to 16.1 units.
GlimmStyle makeLuna()
{
    return {
        .hair = GlimmStyle::violet(),
        .hairCut = GlimmStyle::HairCut::capWithBun,
        .hairClip = {-3.6, -17},
        .hairClipRadius = 1.6,
        .hairShine = {-4.2, -16.6, 3.2, 1.6},
        .eyeX = 2.2,
        .cheekX = 3.9,
        .cheekAlpha = 0.55,
        .mouth = GlimmStyle::Mouth::smile,
        .outfit = GlimmStyle::Outfit::bellDress,
        .outfitTop = GlimmStyle::gold(),
        .outfitBottom = GlimmStyle::peach(),
        .belt = GlimmStyle::peach(),
        .trim = GlimmStyle::peach(),
        .wingCut = GlimmStyle::WingCut::petal,
        .wingTint = GlimmStyle::violet(),
        .wingTipAlphaLight = 0.18,
        .wingTipAlphaDark = 0.3,
        .wingEdgeLight = Palette::withOpacity(Qt::white, 0.7),
        .wingEdgeDark = Palette::withOpacity(QColor(201, 184, 255), 0.5),
        .upperWing = {-0.85, -1.25, 23, 13},
        .lowerWing = {0.5, 0.85, 14, 8.5},
        .veins = {{0.06, 0.4, 0.7, -0.12}},
        .veinWidth = 0.5,
        .glowLight = {GlimmStyle::Tone::warm(), 0.38, GlimmStyle::Tone::gold(), 0.18, 18, false},
        .glowDark = {GlimmStyle::Tone::gold(), 0.35, GlimmStyle::Tone::warm(), 0.12, 22, true},
        .burstAccent = GlimmStyle::Tone::gold(),
        // Never the accent: Luna's sparks alternate the palette's gold and warm.
        .burstAccentShare = 0,
    };
}

// The two veins have lateral values of opposite sign, so they bow to opposite sides of the wing.
// Mint is wrapped as a fixed tone for the glow and the burst, whereas the glow's outer gold
// follows the palette.
GlimmStyle makePip()
{
    return {
        .hair = tone(0x3F8FA8, 0x5FB3CC),
        .hairCut = GlimmStyle::HairCut::tousled,
        .hairClip = {3.7, -16.6},
        .hairClipRadius = 1.45,
        .hairShine = {-4.7, -17.7, 2.8, 1.3},
        .eyeX = 2.45,
        .cheekX = 4.1,
        .cheekAlpha = 0.42,
        .mouth = GlimmStyle::Mouth::grin,
        .outfit = GlimmStyle::Outfit::tunic,
        .outfitTop = tone(0x7CC4E8, 0x5AA7D1),
        .outfitBottom = tone(0x9EDFC7, 0x78C9AE),
        .belt = GlimmStyle::peach(),
        .trim = tone(0x3F8FA8, 0x4A9CB6),
        .wingCut = GlimmStyle::WingCut::dragonfly,
        .wingTint = tone(0x5FB3CC, 0x5FB3CC),
        .wingTipAlphaLight = 0.18,
        .wingTipAlphaDark = 0.3,
        .wingEdgeLight = Palette::withOpacity(Qt::white, 0.7),
        .wingEdgeDark = Palette::withOpacity(QColor(191, 234, 245), 0.5),
        .upperWing = {-0.75, -1.15, 24, 8},
        .lowerWing = {0.35, 0.7, 15, 6},
        .veins = {{0.05, 0.5, 0.9, -0.2}, {0.08, 0.4, 0.72, 0.1}},
        .veinWidth = 0.4,
        .glowLight = {GlimmStyle::Tone::fixed(mint()), 0.34, GlimmStyle::Tone::gold(), 0.16, 18, false},
        .glowDark = {GlimmStyle::Tone::fixed(mint()), 0.32, GlimmStyle::Tone::gold(), 0.12, 22, true},
        .burstAccent = GlimmStyle::Tone::fixed(mint()),
        .burstAccentShare = 0.3,
    };
}

} // namespace

QColor GlimmStyle::Tone::resolve(bool dark) const
{
    switch (kind) {
    case Kind::warm:
        return Palette::warm().resolve(dark);
    case Kind::gold:
        return Palette::gold().resolve(dark);
    // Leaves the switch for the return below, the only path that reads `color`; the other kinds
    // ignore it.
    case Kind::fixed:
        break;
    }
    return color.resolve(dark);
}

// The reference stays valid until the process exits, which GlimmRenderer relies on, as it stores a
// reference and not a copy.
const GlimmStyle& GlimmStyle::luna()
{
    static const GlimmStyle luna = makeLuna();
    return luna;
}

const GlimmStyle& GlimmStyle::pip()
{
    static const GlimmStyle pip = makePip();
    return pip;
}

const GlimmStyle& GlimmStyle::of(GlimmCharacter character)
{
    // Any value other than pip gets Luna's look, so a companion added to the enum needs its own
    // branch here.
    return character == GlimmCharacter::pip ? pip() : luna();
}

const DynamicColor& GlimmStyle::violet()
{
    static const DynamicColor violet = tone(0x8A6FD8, 0xA991F0);
    return violet;
}

const DynamicColor& GlimmStyle::peach()
{
    static const DynamicColor peach = tone(0xF6A58F, 0xF2B49C);
    return peach;
}

// Not the same source as Tone::gold(): this one comes from the two constants below, that one from
// Palette::gold() at the time of resolving.
const DynamicColor& GlimmStyle::gold()
{
    static const DynamicColor gold = tone(0xE9C46A, 0xF0D27A);
    return gold;
}

} // namespace jg
