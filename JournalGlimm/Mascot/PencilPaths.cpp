/*
 * Builds the shapes of the pencil's parts for one length and hands out two shared instances. The
 * shapes are centred on x = 0. The back end has fixed measures, while the tip is placed from the
 * length, so only the stretch between them grows.
 */
#include "JournalGlimm/Mascot/PencilPaths.h"

namespace jg {

namespace {

constexpr double halfWidth = 1.6;

QPainterPath rectangle(double x, double y, double width, double height)
{
    QPainterPath path;
    path.addRect(x, y, width, height);
    return path;
}

QPainterPath triangle(QPointF a, QPointF b, QPointF c)
{
    QPainterPath path(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    return path;
}

// The eraser's rounded top from the left side's start at y = 1.2 over to the
// right side's.
void roundedTop(QPainterPath& path)
{
    path.quadTo(-halfWidth, 0, -0.4, 0);
    path.lineTo(0.4, 0);
    path.quadTo(halfWidth, 0, halfWidth, 1.2);
}

} // namespace

PencilPaths::PencilPaths(double length) : length(length)
{
    const double L = length;
    eraser.moveTo(-halfWidth, 3.4);
    eraser.lineTo(-halfWidth, 1.2);
    roundedTop(eraser);
    eraser.lineTo(halfWidth, 3.4);
    eraser.closeSubpath();

    ferrule = rectangle(-halfWidth, 3, 2 * halfWidth, 0.9);
    band = rectangle(-halfWidth, 3.9, 2 * halfWidth, 1.5);

    // The painted body ends in three scallops where the wood shows.
    body.moveTo(-halfWidth, 5.3);
    body.lineTo(halfWidth, 5.3);
    // For 34 units the sides end at y = 28.3; the scallops aim at 29.2 and, as quadratic curves,
    // reach halfway, to 28.75.
    body.lineTo(halfWidth, L - 5.7);
    body.quadTo(1.0667, L - 4.8, 0.5333, L - 5.7);
    body.quadTo(0, L - 4.8, -0.5333, L - 5.7);
    body.quadTo(-1.0667, L - 4.8, -halfWidth, L - 5.7);
    body.closeSubpath();

    facet = rectangle(0.55, 5.3, 1.05, L - 11);
    // Starts 0.5 units above the body's lower corners, so that wood and body overlap.
    wood = triangle({-halfWidth, L - 6.2}, {halfWidth, L - 6.2}, {0, L});
    // The outline narrows from 1.6 to 0 over the last 5.7 units, so 1.2 above the point it is
    // about 0.337 wide on each side.
    const double leadHalfWidth = halfWidth * 1.2 / 5.7;
    lead = triangle({-leadHalfWidth, L - 1.2}, {leadHalfWidth, L - 1.2}, {0, L});

    outline.moveTo(-halfWidth, L - 5.7);
    outline.lineTo(-halfWidth, 1.2);
    roundedTop(outline);
    outline.lineTo(halfWidth, L - 5.7);
    outline.lineTo(0, L);
    outline.closeSubpath();
}

const PencilPaths& PencilPaths::pencilFull()
{
    // Built on the first call and kept until the program ends, so the reference may be held.
    static const PencilPaths full(34);
    return full;
}

const PencilPaths& PencilPaths::pencilShort()
{
    static const PencilPaths pencil(27);
    return pencil;
}

} // namespace jg
