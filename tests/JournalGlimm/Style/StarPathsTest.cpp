#include "JournalGlimm/Style/StarPaths.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

// The start and the end point of each curve, in order (Qt keeps a quadratic
// curve as a cubic: a CurveTo element followed by two data elements).
QList<QPointF> endPoints(const QPainterPath& path)
{
    QList<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        if (element.type == QPainterPath::MoveToElement) {
            points.append(QPointF(element));
        } else if (element.type == QPainterPath::CurveToElement) {
            points.append(QPointF(path.elementAt(i + 2)));
            i += 2;
        }
    }
    return points;
}

} // namespace

TEST(StarPathsTest, TheSparkleFitsTheUnitSquareTouchingItOnlyAtItsFourTips)
{
    const QPainterPath& unit = SparkleShape::unit();
    EXPECT_EQ(unit.boundingRect(), QRectF(-1, -1, 2, 2));
    EXPECT_EQ(endPoints(unit), (QList<QPointF>{{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}));
    EXPECT_TRUE(unit.contains(QPointF(0, 0)));
    // The sides are pulled in: a side crosses the diagonal at 0.36 (a quarter
    // of each tip plus half the control at 0.22), far inside the square's corner.
    EXPECT_TRUE(unit.contains(QPointF(0.35, 0.35)));
    EXPECT_FALSE(unit.contains(QPointF(0.37, 0.37)));
    EXPECT_EQ(&unit, &SparkleShape::unit());
}

TEST(StarPathsTest, TheFourPointStarIsCentredAndSizedByTheSmallerSide)
{
    const QPainterPath star = FourPointStar::path(QRectF(10, 20, 40, 20));
    EXPECT_EQ(star.boundingRect(), QRectF(20, 20, 20, 20));
    EXPECT_EQ(endPoints(star), (QList<QPointF>{{30, 20}, {40, 30}, {30, 40}, {20, 30}, {30, 20}}));
    // Fuller than the sparkle: with controls at 0.32 of the radius a side
    // crosses the diagonal at 0.41 of it.
    EXPECT_TRUE(star.contains(QPointF(30 + 4.0, 30 + 4.0)));
    EXPECT_FALSE(star.contains(QPointF(30 + 4.2, 30 + 4.2)));
}

} // namespace jg
