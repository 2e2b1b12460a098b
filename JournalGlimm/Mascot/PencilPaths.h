#pragma once

#include <QPainterPath>

namespace jg {

// The mascot's pencil, pointing down (+y) from its back end at y = 0, in
// design units, 3.2 wide. Two pencils exist, each built once.
struct PencilPaths {
    double length = 0;
    QPainterPath eraser;
    QPainterPath ferrule;
    QPainterPath band;
    QPainterPath body;
    QPainterPath facet;
    QPainterPath wood;
    QPainterPath lead;
    // The eraser's rounded top, the sides and the point.
    QPainterPath outline;

    explicit PencilPaths(double length);

    static const PencilPaths& pencilFull();  // 34 units
    static const PencilPaths& pencilShort(); // 27 units, for small slots
};

} // namespace jg
