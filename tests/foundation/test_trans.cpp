// The canvas transform: moves nest and come off in reverse order; clips nest on their own stack.
#include "i_trans.h"
#include "test_draw_support.h"

#include <QPainterPath>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

struct Canvas {
    QImage img = whiteImage(200, 200);
    QPainter p{&img};
    Canvas() { p.setPen(QPen(Qt::black, 0)); }
    // Where a point drawn at (x, y) lands.
    QPoint at(int x, int y)
    {
        img.fill(Qt::white);
        p.drawPoint(x, y);
        const QRect ink = inkBox(img);
        return ink.isEmpty() ? QPoint(-1, -1) : ink.topLeft();
    }
    bool visible(int x, int y)
    {
        img.fill(Qt::white);
        p.fillRect(QRect(x, y, 1, 1), Qt::black);
        return !inkBox(img).isEmpty();
    }
};

}  // namespace

TEST(TransTest, NothingToTakeOffOnANewObject)
{
    Ttrans t;
    EXPECT_FALSE(t.clear());
    t.unclip();
    EXPECT_EQ(t.depth(), 0);
    EXPECT_EQ(t.clipDepth(), 0);
}

TEST(TransTest, MoveShiftsAndClearPutsBack)
{
    Canvas c;
    Ttrans t;
    t.move(&c.p, 100, 50, 0, 1);
    EXPECT_EQ(c.at(0, 0), QPoint(100, 50));
    EXPECT_TRUE(c.p.testRenderHint(QPainter::SmoothPixmapTransform));
    EXPECT_TRUE(t.clear());
    EXPECT_EQ(c.at(0, 0), QPoint(0, 0));
    EXPECT_FALSE(t.clear());
}

TEST(TransTest, QuarterTurnIsClockwiseOnScreen)
{
    Canvas c;
    Ttrans t;
    t.move(&c.p, 100, 100, std::numbers::pi / 2);
    // x' = -y + dx, y' = x + dy
    EXPECT_EQ(c.at(10, 0), QPoint(100, 110));
    EXPECT_EQ(c.at(0, 10), QPoint(90, 100));
    t.clear();
}

TEST(TransTest, NestedMovesActBeforeTheTransformInForce)
{
    Canvas c;
    Ttrans t;
    c.p.setWorldMatrixEnabled(false);   // a canvas in the compatible mode
    t.move(&c.p, 50, 0, 0, 1, 2);         // scale 2, then shift 50
    t.move(&c.p, 10, 20, 0, 1);           // shift (10, 20) first
    EXPECT_EQ(t.depth(), 2);
    EXPECT_EQ(c.at(5, 5), QPoint(50 + 2 * 15, 2 * 25));
    EXPECT_TRUE(t.clear());
    EXPECT_EQ(c.at(5, 5), QPoint(60, 10));
    EXPECT_TRUE(t.clear());
    EXPECT_EQ(c.p.worldTransform(), QTransform());
    EXPECT_FALSE(c.p.worldMatrixEnabled());   // the mode it had
    EXPECT_FALSE(t.clear());
}

TEST(TransTest, ClipsNestAndComeOffInReverseOrder)
{
    Canvas c;
    Ttrans t;
    t.clip(&c.p, 10, 10, 100, 100);
    EXPECT_TRUE(c.visible(10, 10));
    EXPECT_FALSE(c.visible(100, 50));   // right edge exclusive
    t.clip(&c.p, 50, 50, 150, 150);
    EXPECT_FALSE(c.visible(20, 20));
    EXPECT_TRUE(c.visible(60, 60));
    EXPECT_FALSE(c.visible(120, 120));
    t.unclip();
    EXPECT_TRUE(c.visible(20, 20));
    EXPECT_FALSE(c.visible(120, 120));
    t.unclip();
    EXPECT_TRUE(c.visible(120, 120));
    EXPECT_FALSE(c.p.hasClipping());
    t.unclip();   // nothing saved: nothing happens
    EXPECT_TRUE(c.visible(120, 120));
}

TEST(TransTest, ClipAndTransformStacksAreApart)
{
    Canvas c;
    Ttrans t;
    c.p.setFont(QFont("Arial", 12));
    t.move(&c.p, 100, 0, 0, 1);
    t.clip(&c.p, 0, 0, 50, 50);              // in moved units: device 100..149
    c.p.setPen(Qt::red);                     // drawing state set inside the clip stays after it
    EXPECT_TRUE(c.visible(10, 10));          // device (110, 10)
    EXPECT_FALSE(c.visible(60, 10));         // device (160, 10)
    EXPECT_TRUE(t.clear());                  // transform off, clip still on
    EXPECT_FALSE(c.visible(10, 10));
    EXPECT_TRUE(c.visible(110, 10));
    t.move(&c.p, 0, 100, 0, 1);              // a new move while clipped
    t.unclip();                              // clip off, the new move stays
    EXPECT_EQ(c.at(0, 0), QPoint(0, 100));
    EXPECT_EQ(c.p.pen().color(), QColor(Qt::red));
    EXPECT_TRUE(t.clear());
    EXPECT_EQ(c.at(0, 0), QPoint(0, 0));
    EXPECT_TRUE(c.visible(190, 190));
}

TEST(TransTest, ClipToPathNeedsAPath)
{
    Canvas c;
    Ttrans t;
    EXPECT_FALSE(t.clipToPath(&c.p, QPainterPath()));
    EXPECT_EQ(t.clipDepth(), 0);
    EXPECT_FALSE(c.p.hasClipping());
    QPainterPath disc;
    disc.addEllipse(QPointF(100, 100), 40, 40);
    ASSERT_TRUE(t.clipToPath(&c.p, disc));
    EXPECT_TRUE(c.visible(100, 100));
    EXPECT_FALSE(c.visible(65, 65));   // inside the square, outside the disc
    t.saveclip(&c.p);
    EXPECT_EQ(t.clipDepth(), 2);
    t.unclip();
    EXPECT_FALSE(c.visible(65, 65));
    t.unclip();
    EXPECT_TRUE(c.visible(65, 65));
}
