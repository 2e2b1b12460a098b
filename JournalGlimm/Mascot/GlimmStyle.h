#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"
#include "JournalGlimm/Style/DynamicColor.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>

namespace jg {

// The look of one companion: hair, face, outfit, wings, glow and the accent
// of its celebration. Two presets exist, luna and pip; the renderer takes its
// shapes and sizes from here and its colours from GlimmColors. Lengths are
// design units of the figure (1.4 points each at the reference size).
struct GlimmStyle {
    enum class HairCut { capWithBun, tousled };
    enum class Mouth { smile, grin };
    enum class Outfit { bellDress, tunic };
    enum class WingCut { petal, dragonfly };

    // One wing: its open rotation from the +x axis (negative points up), its
    // rotation when fully folded, both in radians, and its size.
    struct Wing {
        double angle = 0;
        double foldedAngle = 0;
        double length = 0;
        double width = 0;

        bool operator==(const Wing&) const = default;
    };

    // A vein from `start` along the wing to `end`, bowed through `control`
    // (fractions of the length) at `lateral` (a fraction of the width; the
    // sign picks the side).
    struct Vein {
        double start = 0;
        double control = 0;
        double end = 0;
        double lateral = 0;

        bool operator==(const Vein&) const = default;
    };

    // A colour that is fixed or follows the palette's warm or gold token.
    struct Tone {
        enum class Kind { fixed, warm, gold };
        Kind kind = Kind::fixed;
        DynamicColor color{QColor(), QColor()}; // for `fixed`

        static Tone fixed(const DynamicColor& color) { return {Kind::fixed, color}; }
        static Tone warm() { return {Kind::warm}; }
        static Tone gold() { return {Kind::gold}; }
        // The colour in the palette's current style.
        QColor resolve(bool dark) const;

        bool operator==(const Tone&) const = default;
    };

    struct Glow {
        Tone inner;
        double innerAlpha = 0;
        Tone outer;
        double outerAlpha = 0;
        double radius = 0;
        // Added to what lies beneath (plus-lighter) instead of laid over it.
        bool additive = false;

        bool operator==(const Glow&) const = default;
    };

    DynamicColor hair;
    HairCut hairCut = HairCut::capWithBun;
    QPointF hairClip; // centre of the star clip
    double hairClipRadius = 0;
    QRectF hairShine; // ellipse of the highlight
    double eyeX = 0;  // each eye's distance from the centre line
    double cheekX = 0;
    double cheekAlpha = 0;
    Mouth mouth = Mouth::smile; // the resting mouth
    Outfit outfit = Outfit::bellDress;
    DynamicColor outfitTop;
    DynamicColor outfitBottom;
    DynamicColor belt;
    DynamicColor trim; // boots and shorts of the tunic
    WingCut wingCut = WingCut::petal;
    DynamicColor wingTint;
    double wingTipAlphaLight = 0;
    double wingTipAlphaDark = 0;
    QColor wingEdgeLight;
    QColor wingEdgeDark;
    Wing upperWing;
    Wing lowerWing;
    QList<Vein> veins;
    double veinWidth = 0;
    Glow glowLight;
    Glow glowDark;
    Tone burstAccent;
    // Share of the burst's sparks drawn in the accent, 0…1.
    double burstAccentShare = 0;

    static const GlimmStyle& luna();
    static const GlimmStyle& pip();
    // The look of a companion.
    static const GlimmStyle& of(GlimmCharacter character);

    // The palette of the looks, adaptive to light and dark.
    static const DynamicColor& violet();
    static const DynamicColor& peach();
    static const DynamicColor& gold();

    bool operator==(const GlimmStyle&) const = default;
};

} // namespace jg
