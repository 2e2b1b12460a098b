#pragma once

#include "JournalGlimm/Home/RingInputs.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>

class QPainter;

namespace jg {

// The rings around the record button that answer the voice, as a display
// list: shapes() computes every circle and sparkle of a frame from its
// inputs alone, and paint() draws such a list. Tests read the list as
// numbers; nothing here reads live state.
namespace RingRenderer {

// The button's radius, from which every ring is measured.
constexpr double unit = 74;

// A circle around the centre, stroked (never filled) in the record colour.
struct Ring {
    double radius = 0;
    double lineWidth = 1;
    double opacity = 1;

    bool operator==(const Ring&) const = default;
};

// A four-pointed star filled in gold: its centre relative to the rings'
// centre and its radius.
struct Sparkle {
    QPointF center;
    double radius = 0;
    double opacity = 0;

    bool operator==(const Sparkle&) const = default;
};

struct Shapes {
    // In drawing order: breathing ring, the still ring or the level ring,
    // then the start ripple.
    QList<Ring> rings;
    QList<Sparkle> sparkles;

    bool operator==(const Shapes&) const = default;
};

// The two colours of a frame, resolved once for it.
struct Colors {
    QColor record;
    QColor gold;
};

Shapes shapes(const RingInputs& inputs);

// Draws `shapes` centred in a canvas of `size`.
void paint(QPainter& painter, const QSizeF& size, const Shapes& shapes, const Colors& colors);

} // namespace RingRenderer

} // namespace jg
