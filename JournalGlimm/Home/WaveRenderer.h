#pragma once

#include "JournalGlimm/Home/WaveSnapshot.h"

#include <optional>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace jg {

// The live wave of the recording panel, as a display list: shapes()
// computes the bars and the live line of a frame from its snapshot and the
// canvas size alone, and paint() draws such a list. Tests read the list as
// numbers.
namespace WaveRenderer {

constexpr double barWidth = 3;
constexpr double barPitch = 6;
// A bar lower than this is drawn as a quiet dot.
constexpr double quietBelow = 3.5;

// A rounded bar: its rectangle and corner radius.
struct Bar {
    QRectF rect;
    double radius = 0;

    bool operator==(const Bar&) const = default;
};

struct Shapes {
    // The row's extent, 6 × 64 − 3 = 381 px wide, centred; its middle line.
    double left = 0;
    double right = 0;
    double centerY = 0;
    // Reduce motion: this one bar and nothing else.
    std::optional<Bar> stillBar;
    // Otherwise: loud bars (filled fully) and quiet dots (at half strength),
    // oldest first, and the points of the live line, left to right.
    QList<Bar> loud;
    QList<Bar> quiet;
    QList<QPointF> line;

    bool operator==(const Shapes&) const = default;
};

// The three colours of a frame, resolved once for it.
struct Colors {
    QColor record;
    QColor peach;
    QColor line;
};

Shapes shapes(const WaveSnapshot& snapshot, const QSizeF& size);

void paint(QPainter& painter, const Shapes& shapes, const Colors& colors);

} // namespace WaveRenderer

} // namespace jg
