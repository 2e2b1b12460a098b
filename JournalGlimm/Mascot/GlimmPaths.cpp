/*
 * Builds the figure's outlines from hand-placed curves and hands them out by reference. Each
 * accessor keeps its path in a function-local static, so the make functions and small helpers run
 * once and the reference stays valid afterwards. The belt and buckle are cut from the tunic, so
 * asking for either builds the tunic first. The shapes share one coordinate space, and the
 * renderer relies on where they meet, such as the soles at y = 12.
 */
#include "JournalGlimm/Mascot/GlimmPaths.h"

#include "JournalGlimm/Style/ContinuousCorners.h"

namespace jg::GlimmPaths {

namespace {

QPainterPath ellipse(double x, double y, double width, double height)
{
    QPainterPath path;
    path.addEllipse(x, y, width, height);
    return path;
}

QPainterPath rectangle(double x, double y, double width, double height)
{
    QPainterPath path;
    path.addRect(x, y, width, height);
    return path;
}

QPainterPath rounded(double x, double y, double width, double height, double radius)
{
    return ContinuousCorners::roundedRect(QRectF(x, y, width, height), radius);
}

QPainterPath makeDress()
{
    // Runs from the neckline at y = -5.5 down the left side, along three scallops and up the
    // mirrored right side. A scallop bulges only part of the way to its control point: the middle
    // one reaches (11.5 + 2 * 14 + 11.5) / 4 = 12.75, not 14.
    QPainterPath path(QPointF(-2.6, -5.5));
    path.cubicTo(-5, -2, -8.5, 5, -8.5, 11);
    path.quadTo(-5.7, 14, -2.8, 11.5);
    path.quadTo(0, 14, 2.8, 11.5);
    path.quadTo(5.7, 14, 8.5, 11);
    path.cubicTo(8.5, 5, 5, -2, 2.6, -5.5);
    path.closeSubpath();
    return path;
}

QPainterPath makeTunic()
{
    QPainterPath path(QPointF(-2.6, -5.5));
    path.cubicTo(-3.6, -5.1, -4.5, -4.2, -4.8, -2.8);
    path.cubicTo(-5.3, -0.6, -6.1, 3.6, -6.1, 6.7);
    path.quadTo(-3.6, 7.6, -0.9, 7.3);
    // A small notch in the middle of the hem, one unit deep.
    path.lineTo(0, 6.3);
    path.lineTo(0.9, 7.3);
    path.quadTo(3.6, 7.6, 6.1, 6.7);
    path.cubicTo(6.1, 3.6, 5.3, -0.6, 4.8, -2.8);
    path.cubicTo(4.5, -4.2, 3.6, -5.1, 2.6, -5.5);
    path.closeSubpath();
    return path;
}

QPainterPath makeBoot()
{
    // The toe points to +x for either foot, since the renderer only shifts this shape sideways.
    QPainterPath path(QPointF(-1.1, 10.2));
    path.lineTo(1, 10.2);
    path.quadTo(1.8, 11.1, 1.6, 12);
    path.lineTo(-1.2, 12);
    path.quadTo(-1.5, 11.1, -1.1, 10.2);
    path.closeSubpath();
    return path;
}

QPainterPath makePetal()
{
    // The upper edge bulges more than the lower one, about 0.39 against 0.27 halfway along. The
    // tip must stay at x = 1, because the renderer multiplies x by the wing's length.
    QPainterPath path(QPointF(0, 0));
    path.cubicTo(0.35, -0.55, 1, -0.5, 1, 0);
    path.cubicTo(1, 0.42, 0.4, 0.3, 0, 0);
    path.closeSubpath();
    return path;
}

QPainterPath makeDragonflyWing()
{
    QPainterPath path(QPointF(0, 0));
    path.cubicTo(0.2, -0.5, 0.92, -0.56, 1, -0.12);
    path.cubicTo(1.06, 0.3, 0.45, 0.44, 0, 0);
    path.closeSubpath();
    return path;
}

QPainterPath makeHair()
{
    QPainterPath path(QPointF(-6.4, -11));
    path.cubicTo(-6.6, -15.5, -3.6, -18.2, 0, -18.2);
    path.cubicTo(3.6, -18.2, 6.6, -15.5, 6.4, -11);
    // The fringe: two arcs meeting at (1.2, -13.6), which leaves the eyes near y = -10.6
    // uncovered.
    path.quadTo(4, -14.8, 1.2, -13.6);
    path.quadTo(-3.5, -15.2, -6.4, -11);
    path.closeSubpath();
    return path;
}

QPainterPath makeHairTousled()
{
    QPainterPath path(QPointF(-6.5, -10.6));
    path.cubicTo(-7, -12.6, -6.9, -14.6, -5.8, -16);
    path.quadTo(-5.8, -18.9, -3, -20);
    path.quadTo(-2.5, -19.3, -2.5, -18.4);
    path.quadTo(-0.9, -20.7, 1.5, -21);
    path.quadTo(1.8, -19.9, 1.7, -18.9);
    path.quadTo(3.8, -19.9, 5.1, -19.2);
    path.quadTo(5.9, -17.9, 5.6, -16.3);
    path.cubicTo(6.6, -15, 6.9, -12.8, 6.6, -10.9);
    path.quadTo(6.2, -12.6, 5.3, -13.7);
    path.quadTo(4.7, -13, 3.9, -12.2);
    path.quadTo(1.6, -12.6, -0.4, -14);
    path.quadTo(-2.4, -15.2, -4.4, -14.6);
    path.quadTo(-5.9, -13.6, -6.5, -10.6);
    path.closeSubpath();
    return path;
}

// A quadratic stroke from `from` to `to` bowed through `control`.
QPainterPath curve(QPointF from, QPointF control, QPointF to, bool closed = false)
{
    QPainterPath path(from);
    path.quadTo(control, to);
    if (closed) {
        path.closeSubpath();
    }
    return path;
}

} // namespace

const QPainterPath& dress()
{
    static const QPainterPath path = makeDress();
    return path;
}

const QPainterPath& tunic()
{
    static const QPainterPath path = makeTunic();
    return path;
}

const QPainterPath& shorts()
{
    // The bottom edge lies at 7.9, below the tunic's hem, so a strip shows under it.
    static const QPainterPath path = rounded(-3.6, 5.6, 7.2, 2.3, 0.8);
    return path;
}

const QPainterPath& boot()
{
    static const QPainterPath path = makeBoot();
    return path;
}

const QPainterPath& belt()
{
    // Wider than the tunic on purpose: the intersection trims the ends to its slanting sides.
    static const QPainterPath path = rectangle(-7, 1.5, 14, 1.7).intersected(tunic());
    return path;
}

const QPainterPath& buckle()
{
    static const QPainterPath path = rounded(-0.95, 1.4, 1.9, 1.9, 0.4).intersected(tunic());
    return path;
}

const QPainterPath& leg()
{
    static const QPainterPath path = rounded(-0.9, 6.5, 1.8, 4.5, 0.9);
    return path;
}

const QPainterPath& arm()
{
    // Starts 0.4 above the shoulder so that the joint stays covered as the arm turns, and ends at
    // y = 5.1, the distance at which drawBody() places the waving hand.
    static const QPainterPath path = rounded(-0.75, -0.4, 1.5, 5.5, 0.75);
    return path;
}

const QPainterPath& petal()
{
    static const QPainterPath path = makePetal();
    return path;
}

const QPainterPath& dragonflyWing()
{
    static const QPainterPath path = makeDragonflyWing();
    return path;
}

const QPainterPath& face()
{
    static const QPainterPath path = ellipse(-6.2, -17.7, 12.4, 12.4);
    return path;
}

const QPainterPath& bun()
{
    static const QPainterPath path = ellipse(0.2, -21.2, 5.2, 5.2);
    return path;
}

const QPainterPath& hair()
{
    static const QPainterPath path = makeHair();
    return path;
}

const QPainterPath& hairTousled()
{
    static const QPainterPath path = makeHairTousled();
    return path;
}

const QPainterPath& mouthSmile()
{
    // With y downward, a control point below the ends curves the mouth into a smile; mouthSad()
    // puts it above them.
    static const QPainterPath path = curve({-1, -8.1}, {0, -7.2}, {1, -8.1});
    return path;
}

const QPainterPath& mouthSad()
{
    static const QPainterPath path = curve({-1, -7.5}, {0, -8.4}, {1, -7.5});
    return path;
}

const QPainterPath& mouthGrin()
{
    static const QPainterPath path = curve({-1.4, -8.3}, {0.1, -6.9}, {1.3, -8.6});
    return path;
}

const QPainterPath& mouthOpen()
{
    // Closed because this mouth is filled, while the others are stroked as open lines.
    static const QPainterPath path = curve({-1.2, -8.3}, {0, -6.3}, {1.2, -8.3}, true);
    return path;
}

} // namespace jg::GlimmPaths
