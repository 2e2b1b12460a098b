#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <optional>
#include <QPointF>
#include <QSizeF>

namespace jg {

// Where and how a caller places the mascot, copied for every frame. Offsets
// are in points (device-independent pixels) from the anchor, y downward.
struct GlimmConfig {
    // The figure's home point as fractions of the canvas's width and height.
    QPointF anchor{0.5, 0.5};
    // Centre and horizontal and vertical amplitude of the listening orbit.
    QPointF orbitCenter{0, 0};
    QSizeF orbitRadius{110, 20};
    // How far the little stars left behind by the writing pencil sink over
    // their life.
    double writingDrift = 70;
    // A point the figure looks at while listening or paused, and leans toward.
    std::optional<QPointF> focus;
    // Where the figure sits while resting.
    QPointF restOffset{0, 0};
    // Size factor of the figure; 1.4 is the reference size.
    double scale = 1.4;
    bool glow = true;
    // The small-slot variant, with a shorter pencil.
    bool compact = false;
    GlimmCharacter character = GlimmCharacter::luna;
    DecorationLevel decoration = DecorationLevel::playful;

    bool operator==(const GlimmConfig&) const = default;
};

} // namespace jg
