// The map view: world <-> pixel with rotation, polylines to pixels, zooms and the history.
#include "i_view.h"
#include "i_date.h"
#include "test_base_support.h"

#include <gtest/gtest.h>

namespace {

struct ViewTest : ::testing::Test {
    void SetUp() override { os = &sharedTos(); }
    void TearDown() override { os = saved; }
    Tos* saved = os;
};

Tview* boxedView(Tview& v, double rotation)
{
    v.box = QRect(10, 20, 400, 300);
    v.centrex = 500000;
    v.centrey = 200000;
    v.rotation = rotation;
    v.setScale(25000);
    return &v;
}

}  // namespace

TEST_F(ViewTest, NewViewAndScaleSetters)
{
    Tview v;
    EXPECT_EQ(v.scale(), 10000);
    EXPECT_DOUBLE_EQ(v.mp(), 10 / os->screenPPMM());
    EXPECT_TRUE(v.isScreen());
    EXPECT_EQ(v.snapPixels, 3);
    v.setScale(0.05);
    EXPECT_EQ(v.scale(), 0.1);
    v.neatScale = true;
    v.setScale(26000);
    EXPECT_EQ(v.scale(), 30000);
    v.setScale(25000);
    EXPECT_EQ(v.scale(), 25000);

    v.neatScale = false;
    v.setPpmm(10);
    EXPECT_FALSE(v.isScreen());
    v.mpy = 3;
    v.setMp(2);
    EXPECT_DOUBLE_EQ(v.scale(), 20000);
    EXPECT_DOUBLE_EQ(v.mp(), 2);
    EXPECT_EQ(v.mpy, 0);
}

TEST_F(ViewTest, NoSizeAndNoNumberAreRefused)
{
    Tview v;
    v.setPpmm(0);   // would divide by zero in every later scale
    EXPECT_DOUBLE_EQ(v.ppmm(), os->screenPPMM());
    EXPECT_TRUE(std::isfinite(v.mp()));
    v.setScale(5000);
    v.setScale(std::nan(""));
    EXPECT_EQ(v.scale(), 5000);
    v.setScale(-5);
    EXPECT_EQ(v.scale(), 0.1);
}

TEST_F(ViewTest, CentreIsTheMiddleOfTheBox)
{
    for (double rot : {0.0, 37.0}) {
        Tview v;
        boxedView(v, rot);
        int xi = 0, yi = 0;
        v.screenXY(v.centrex, v.centrey, xi, yi);
        EXPECT_EQ(xi, 210);
        EXPECT_EQ(yi, 170);
        double x = 0, y = 0;
        v.worldXY(x, y, xi, yi);
        EXPECT_NEAR(x, v.centrex, 1e-6);
        EXPECT_NEAR(y, v.centrey, 1e-6);
    }
}

TEST_F(ViewTest, RotationNinetyPutsEastBelow)
{
    Tview v;
    boxedView(v, 90);
    const double east = v.centrex + 100 * v.mp();
    int xi = 0, yi = 0;
    v.screenXY(east, v.centrey, xi, yi);
    EXPECT_EQ(xi, 210);
    EXPECT_EQ(yi, 270);
    double x = 0, y = 0;
    v.worldXY(x, y, xi, yi);
    EXPECT_NEAR(x, east, 1e-6);
    EXPECT_NEAR(y, v.centrey, 1e-6);
}

TEST_F(ViewTest, WorldPixelWorldRoundTrips)
{
    for (double rot : {0.0, 30.0, -45.0, 90.0, 180.0, 271.5}) {
        for (double mpy : {0.0, 3.5}) {
            Tview v;
            boxedView(v, rot);
            v.mpy = mpy;
            for (xyrec w : {xyrec{500000, 200000}, xyrec{501234.5, 199100.25}, xyrec{480000, 230000}}) {
                double xd = 0, yd = 0, x = 0, y = 0;
                v.screenXYd(w.x, w.y, xd, yd);
                v.worldXY(x, y, xd, yd);
                EXPECT_NEAR(x, w.x, 1e-6) << rot << " " << mpy;
                EXPECT_NEAR(y, w.y, 1e-6) << rot << " " << mpy;
                // and pixel -> world -> pixel
                v.worldXY(x, y, 37.5, 251);
                v.screenXYd(x, y, xd, yd);
                EXPECT_NEAR(xd, 37.5, 1e-6);
                EXPECT_NEAR(yd, 251, 1e-6);
            }
        }
    }
}

TEST_F(ViewTest, PolylineDropsRepeatedPixels)
{
    Tview v;
    boxedView(v, 0);
    const double m = v.mp();
    Tpoints a;
    const Txyvalues onePixel = {{500000, 200000}, {500000 + 0.1 * m, 200000}, {500000, 200000 - 0.2 * m}};
    EXPECT_FALSE(v.screenXY(onePixel, a));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], QPoint(210, 170));

    // Reaching beyond the box: the pixel bounds are clipped to it.
    const Txyvalues wide = {{500000, 200000}, {500000 + 1000 * m, 200000 + 10 * m}, {500000 + 5 * m, 200000}};
    EXPECT_TRUE(v.screenXY(wide, a));
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(v.xyBox, QRect(QPoint(210, 160), QPoint(410, 170)));
}

TEST_F(ViewTest, MultiPartLinesDropCollapsedParts)
{
    Tview v;
    boxedView(v, 0);
    const double m = v.mp();
    auto at = [&](double px, double py) { return xyrec{500000 + px * m, 200000 - py * m}; };
    Txyvalues three = {at(0, 0), at(5, 0), at(5, 5)};
    Txyvalues tenOnThree;
    for (int i = 0; i < 10; ++i)
        tenOnThree.push_back(at(20 + (i / 4) * 3, 20));
    Txyvalues four = {at(40, 40), at(41, 40), at(42, 40), at(43, 40)};
    Tpoints a;
    TiList polys;
    EXPECT_TRUE(v.screenXY(TpolyXyValues{three, tenOnThree, four}, a, polys));
    EXPECT_EQ(polys, (TiList{3, 4}));
    ASSERT_EQ(a.size(), 7u);
    EXPECT_EQ(a[3], QPoint(250, 210));

    EXPECT_FALSE(v.screenXY(TpolyXyValues{tenOnThree}, a, polys));
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(polys.empty());

    int xi = -1, yi = -1;
    EXPECT_FALSE(v.screenXY(TpolyXyValues{Txyvalues{}}, xi, yi));
    EXPECT_EQ(xi, -1);
    EXPECT_TRUE(v.screenXY(TpolyXyValues{four}, xi, yi));
    EXPECT_EQ(QPoint(xi, yi), QPoint(250, 210));
}

TEST_F(ViewTest, InViewAndClipNeeds)
{
    Tview v;
    boxedView(v, 0);
    double x = 0, y = 0;
    struct Case { double xi, yi; int margin; bool in; };
    for (Case c : {Case{10, 20, 0, true}, Case{409, 319, 0, true}, Case{410, 100, 0, false},
                   Case{100, 320, 0, false}, Case{9, 100, 0, false}, Case{9, 100, 1, true},
                   Case{412, 100, 3, true}, Case{413, 100, 3, false}}) {
        v.worldXY(x, y, c.xi, c.yi);
        EXPECT_EQ(v.InView(x, y, c.margin), c.in) << c.xi << "," << c.yi << " margin " << c.margin;
    }
    double x1, y1, x2, y2;
    v.bounds(x1, y1, x2, y2);
    EXPECT_FALSE(v.needsClip(x1, y1, x2, y2, 0));
    EXPECT_TRUE(v.needsClip(x1 - v.mp() * 2, y1, x2, y2, 1));
    EXPECT_FALSE(v.needsClip(x1 - v.mp() * 2, y1, x2, y2, 2));

    v.rotation = 45;   // the unrotated box's corners now lie outside
    EXPECT_TRUE(v.needsClip(x1, y1, x2, y2, 0));
    EXPECT_FALSE(v.needsClip(v.centrex - 10, v.centrey - 10, v.centrex + 10, v.centrey + 10, 0));
}

TEST_F(ViewTest, BoundsWithRotationCoverTheBox)
{
    Tview v;
    boxedView(v, 90);
    double x1, y1, x2, y2;
    v.bounds(x1, y1, x2, y2);
    // Turned a quarter, the 400 x 300 box covers 300 pixels east-west and 400 north-south.
    EXPECT_NEAR(x2 - x1, 300 * v.mp(), 1e-6);
    EXPECT_NEAR(y2 - y1, 400 * v.mp(), 1e-6);
    double r1, s1, r2, s2;
    v.RotatedExtent(r1, s1, r2, s2);
    EXPECT_NEAR(r1, x1, 1e-6);
    EXPECT_NEAR(s1, y1, 1e-6);
    EXPECT_NEAR(r2, x2, 1e-6);
    EXPECT_NEAR(s2, y2, 1e-6);
}

TEST_F(ViewTest, ZoomToExtent)
{
    Tview v;
    boxedView(v, 20);
    v.extent = boxrec{1000, 3000, 1000, 0};   // right not greater than left
    v.ZoomToExtent();
    v.ZoomToExtentPlus();
    EXPECT_EQ(v.centrex, 500000);
    EXPECT_EQ(v.scale(), 25000);

    v.extent = boxrec{1000, 3000, 9000, 0};
    v.ZoomToExtent();
    EXPECT_EQ(v.centrex, 5000);
    EXPECT_EQ(v.centrey, 1500);
    EXPECT_EQ(v.rotation, 0);
    EXPECT_DOUBLE_EQ(v.mp(), 20);   // 8000 / 400 beats 3000 / 300

    v.rotation = 90;
    v.setPpmm(1);
    v.ZoomToExtentPlus();   // turned: 3000 across 400, 8000 across 300: 26.67 m/px, 1:26667 -> neat
    EXPECT_EQ(v.rotation, 90);
    EXPECT_DOUBLE_EQ(v.scale(), 30000);
    const double fitted = 8000.0 / 300 * v.ppmm() * 1000;
    EXPECT_GE(v.scale(), fitted);

    Tview empty;   // a box of no size: nothing to fit, nothing divided by zero
    empty.extent = boxrec{0, 10, 10, 0};
    empty.ZoomToExtent();
    empty.ZoomToExtentPlus();
    EXPECT_EQ(empty.scale(), 10000);
}

TEST_F(ViewTest, HistoryGoesBack)
{
    Tview v;
    int fired = 0;
    v.onScale = [&](Tview* sender) {
        EXPECT_EQ(sender, &v);
        ++fired;
    };
    v.setScale(5000);
    EXPECT_TRUE(v.history().empty());   // not recording
    v.recordViews = true;
    v.centrex = 1;
    v.setScale(5000);
    v.recordView();   // same centre and mp: not again
    ASSERT_EQ(v.history().size(), 1u);
    v.GoToPriorView();   // one entry: nothing
    EXPECT_EQ(v.history().size(), 1u);
    EXPECT_EQ(v.centrex, 1);

    v.centrex = 2;
    v.setScale(8000);
    ASSERT_EQ(v.history().size(), 2u);
    fired = 0;
    v.GoToPriorView();
    EXPECT_EQ(v.centrex, 1);
    EXPECT_DOUBLE_EQ(v.scale(), 5000);
    EXPECT_EQ(fired, 1);
    ASSERT_EQ(v.history().size(), 1u);   // the restored view recorded again
    EXPECT_EQ(v.history()[0].x, 1);
}

TEST_F(ViewTest, SaveRestoreAndAssign)
{
    Tview v;
    boxedView(v, 12);
    v.setPpmm(5);
    v.setScale(40000);
    ViewRec rec;
    v.saveView(rec);

    Tview w;
    w.restoreView(rec);
    EXPECT_EQ(w.centrex, v.centrex);
    EXPECT_EQ(w.rotation, 12);
    EXPECT_EQ(w.box, v.box);
    EXPECT_EQ(w.ppmm(), 5);
    EXPECT_DOUBLE_EQ(w.mp(), v.mp());

    Tview c;
    int fired = 0;
    c.onScale = [&](Tview*) { ++fired; };
    c.recordViews = true;
    v.mpy = 2;
    v.extent = boxrec{1, 4, 3, 2};
    v.xyValues = {{1, 2}};
    v.LongTime()->year = 1999;
    c.assign(v);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(c.history().empty());
    EXPECT_EQ(c.scale(), 40000);
    EXPECT_EQ(c.ppmm(), 5);
    EXPECT_FALSE(c.isScreen());
    EXPECT_EQ(c.mpy, 2);
    EXPECT_EQ(c.extent.top, 4);
    EXPECT_EQ(c.xyValues.size(), 1u);
    EXPECT_EQ(c.LongTime()->year, 1999);
    EXPECT_NE(c.LongTime(), v.LongTime());

    Tview none;   // a source without a long time takes this view's own away
    c.assign(none);
    EXPECT_NE(c.LongTime()->year, 1999);
}
