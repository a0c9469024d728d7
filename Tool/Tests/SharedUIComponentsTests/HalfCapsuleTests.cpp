/*
 * Pins the outline that HalfCapsule::path builds for a size, element by element, for a wide and a
 * tall rectangle.
 */
#include <SharedUIComponents/HalfCapsule.h>

#include <gtest/gtest.h>

namespace {

void expectNear(QPointF actual, QPointF expected, const char *what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 0.01) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 0.01) << what;
}

} // namespace

TEST(HalfCapsule, runsAlongTheTopRoundTheRightEndAndBackAlongTheBottom)
{
    const QPainterPath path = HalfCapsule::path(QSizeF(100, 20));
    ASSERT_GE(path.elementCount(), 5);
    expectNear(path.elementAt(0), {0, 0}, "start");
    expectNear(path.elementAt(1), {100, 0}, "top right corner");
    // The arc's radius is half the height, so for 100 by 20 it starts at 100 - 10 = 90.
    expectNear(path.elementAt(2), {90, 0}, "back to the arc's start");
    EXPECT_NEAR(path.boundingRect().right(), 100, 0.01) << "the arc's rightmost point";
    EXPECT_TRUE(path.contains(QPointF(99.5, 10)));
    expectNear(path.elementAt(path.elementCount() - 2), {90, 20}, "end of the arc");
    expectNear(path.currentPosition(), {0, 20}, "bottom left");
    // Left open: a fill closes it along the left edge.
    EXPECT_NE(path.currentPosition(), QPointF(0, 0));
    // QPainterPath::contains closes an open subpath implicitly, as a fill does, so a point beside
    // the open left edge is inside.
    EXPECT_TRUE(path.contains(QPointF(1, 10)));
    EXPECT_FALSE(path.contains(QPointF(99.5, 1)));
}

TEST(HalfCapsule, aTallRectangleReachesPastItsLeftEdge)
{
    const QPainterPath path = HalfCapsule::path(QSizeF(10, 40));
    EXPECT_LT(path.boundingRect().left(), 0);
    // Half the height exceeds the width here: 10 - 20 = -10.
    expectNear(path.elementAt(2), {-10, 0}, "the arc starts left of the rectangle");
}
