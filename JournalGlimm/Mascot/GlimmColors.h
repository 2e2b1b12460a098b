#pragma once

#include "JournalGlimm/Mascot/GlimmStyle.h"

#include <QColor>

namespace jg {

// The colours of one frame of a companion, resolved once for the appearance
// (and the palette's current style) the frame is drawn in; drawing then uses
// these fixed values only.
struct GlimmColors {
    bool isDark = false;
    QColor peach;
    QColor gold;
    QColor sparkleGold; // the palette's gold
    QColor sparkleWarm; // the palette's warm
    QColor cream;       // skin
    QColor faceInk;     // eyes, mouth, pencil lead
    QColor hair;
    QColor outfitTop;
    QColor outfitBottom;
    QColor belt;
    QColor trim;
    QColor wingTint;
    QColor wingEdge;
    double wingEdgeWidth = 0;
    double wingTipAlpha = 0;
    GlimmStyle::Glow glow;
    QColor glowInner;
    QColor glowOuter;
    QColor burstAccent;
    QColor pencilBody;

    GlimmColors(bool dark, const GlimmStyle& style);

    // The pencil's own colours, the same in both appearances.
    static QColor pencilFacet() { return QColor(0xD4, 0xAC, 0x4E); }
    static QColor pencilBand() { return QColor(0xF6, 0xA5, 0x8F); }
    static QColor pencilEraser() { return QColor(0xF2, 0xB8, 0xC6); }
    static QColor pencilFerrule() { return QColor(0x8A, 0x6F, 0xD8); }
    static QColor pencilWood() { return QColor(0xF3, 0xE6, 0xD6); }

    bool operator==(const GlimmColors&) const = default;
};

} // namespace jg
