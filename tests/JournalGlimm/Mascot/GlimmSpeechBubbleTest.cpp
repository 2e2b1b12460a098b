#include "JournalGlimm/Mascot/GlimmSpeechBubble.h"

#include "JournalGlimm/Mascot/BubbleShape.h"

#include <gtest/gtest.h>

namespace jg {

TEST(GlimmSpeechBubbleTest, TheTailLeavesTheLeftEdgeTwelveToTwentyThreeBelowTheTopWithItsTipSevenOut)
{
    const QRectF rect(30, 40, 180, 60);
    const QPainterPath path = BubbleShape::path(rect);
    EXPECT_NEAR(path.boundingRect().left(), rect.left() - 7, 1e-9);
    EXPECT_EQ(path.boundingRect().adjusted(7, 0, 0, 0), rect);
    // One outline: where the tail overlaps the body is filled too.
    EXPECT_EQ(path.toSubpathPolygons().size(), 1);
    EXPECT_TRUE(path.contains(QPointF(rect.left() + 1, rect.top() + 20)));
    // Outside the left edge the tail narrows toward its tip, 21 below the top.
    const double outside = rect.left() - 1;
    EXPECT_FALSE(path.contains(QPointF(outside, rect.top() + 14)));
    EXPECT_TRUE(path.contains(QPointF(outside, rect.top() + 19)));
    EXPECT_FALSE(path.contains(QPointF(outside, rect.top() + 23)));
    EXPECT_TRUE(path.contains(QPointF(rect.left() - 6.5, rect.top() + 21)));
    EXPECT_FALSE(path.contains(QPointF(rect.left() - 6.5, rect.top() + 18)));

    // A body shorter than the tail: the tail keeps its 12 to 23 points below
    // the top and reaches past the body's bottom.
    const QRectF shortRect(0, 0, 100, 10);
    const QPainterPath shortPath = BubbleShape::path(shortRect);
    EXPECT_NEAR(shortPath.boundingRect().bottom(), 23, 1e-6);
    EXPECT_FALSE(shortPath.contains(QPointF(2.5, 11.5)));
    EXPECT_TRUE(shortPath.contains(QPointF(2.5, 13)));
    EXPECT_TRUE(shortPath.contains(QPointF(2.5, 22.5)));
    EXPECT_FALSE(shortPath.contains(QPointF(2.5, 23.5)));
}

TEST(GlimmSpeechBubbleTest, ALongTextWrapsAndTheBubbleGrowsDownwardKeepingItsTail)
{
    GlimmSpeechBubble bubble(QStringLiteral("Hi! Press the button and tell me about your day."));
    const int width = 180 + GlimmSpeechBubble::room().left() + GlimmSpeechBubble::room().right();
    bubble.resize(width, bubble.heightForWidth(width));
    const QRectF shortBubble = bubble.bubbleRect();
    EXPECT_DOUBLE_EQ(shortBubble.width(), 180);

    bubble.setText(bubble.text() +
                   QStringLiteral(" And then some more, and more, until it takes many lines."));
    bubble.resize(width, bubble.heightForWidth(width));
    const QRectF tallBubble = bubble.bubbleRect();
    EXPECT_EQ(tallBubble.top(), shortBubble.top());
    EXPECT_GT(tallBubble.height(), shortBubble.height() + 25);
    EXPECT_LE(tallBubble.bottom() + GlimmSpeechBubble::room().bottom(), bubble.height());
    // The tail keeps its place under the top edge.
    const QPainterPath shape = BubbleShape::path(tallBubble);
    EXPECT_TRUE(shape.contains(QPointF(tallBubble.left() - 3, tallBubble.top() + 20)));
    EXPECT_FALSE(shape.contains(QPointF(tallBubble.left() - 3, tallBubble.top() + 40)));
}

} // namespace jg
