// Box crossings and cutting loops and polygons by a chord, on small figures with known answers.
#include "test_geom_clip.h"
#include "i_GeomBox.h"

namespace {

// Each test gets a fresh box from (0, 0) to (10, 10); the cases below set its snap margin and read
// its crossing fields after each call.
class BoxTest : public GeomClipTest {
protected:
    Tbox box;
    void SetUp() override
    {
        // The shared set-up runs first, so the line service exists and the equality tolerance is
        // back at its default before the box is used.
        GeomClipTest::SetUp();
        box.minx = 0;
        box.miny = 0;
        box.maxx = 10;
        box.maxy = 10;
    }
};

class CutLoopTest : public GeomClipTest {};

// Area of a polygon counted from its rings' sizes: the first ring less the others.
double polygonArea(const TpolyXyValues& poly)
{
    double a = 0;
    // Taking the absolute value makes the sum independent of winding: a clockwise outer ring of
    // area 100 less a counter-clockwise hole of 4 gives 96, as in the polygon cuts below.
    for (size_t i = 0; i < poly.size(); ++i) a += (i == 0 ? 1 : -1) * std::fabs(lineMan->area(poly[i]));
    return a;
}

} // namespace

TEST_F(BoxTest, SegmentAgainstTheBox)
{
    struct Case {
        const char* what;
        double x1, y1, x2, y2, snap;
        bool result, outside;
        double minu, maxu;
    };
    // minu and maxu are the fractions along the segment where it enters and leaves. (-5, 5) to
    // (15, 5) is 20 long and meets x = 0 after 5 and x = 10 after 15, so 0.25 and 0.75. With a
    // snap margin of 1 the line at height 0.5 counts as outside, while with 0.25 it crosses at
    // those same fractions.
    const Case cases[] = {
        {"inside", 2, 2, 8, 8, 0, false, false, 1, 0},
        {"outside", 20, 20, 30, 30, 0, false, true, 1, 0},
        {"through the middle", -5, 5, 15, 5, 0, true, false, 0.25, 0.75},
        {"out through the right", 5, 5, 15, 5, 0, true, false, 0.5, 0.5},
        {"along the left edge", 0, -5, 0, 15, 0, false, true, 1, 0},
        {"inside the snap margin", -5, 0.5, 15, 0.5, 1, false, true, 1, 0},
        {"past the snap margin", -5, 0.5, 15, 0.5, 0.25, true, false, 0.25, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box.snap = c.snap;
        // The sentinels 1 and 0 are set before each call, so a case that finds no crossing shows
        // them unchanged.
        box.minu = 1;
        box.maxu = 0;
        EXPECT_EQ(box.lineintersects(c.x1, c.y1, c.x2, c.y2), c.result);
        EXPECT_EQ(box.isOutside, c.outside);
        EXPECT_NEAR(box.minu, c.minu, 1e-12);
        EXPECT_NEAR(box.maxu, c.maxu, 1e-12);
        if (c.outside) continue;   // the quick test ends before the flags are reset
        EXPECT_EQ(box.minfound, c.result);
        EXPECT_EQ(box.maxfound, c.result);
    }
}

TEST_F(BoxTest, CrossingPositionsOfALine)
{
    struct Case {
        const char* what;
        Txyvalues xy;
        int steps;
        Tdlist u;
    };
    // Positions run along the whole line as segment index plus fraction, so the two-segment line
    // meets x = 0 and x = 10 halfway along segments 0 and 1, giving 0.5 and 1.5. The diamond meets
    // height 7.5 at x = 2.5 and 7.5, which is 0.375 and 0.625 of 20. The 36-step circle is met 5
    // up the 15-long line, at 1/3.
    const Case cases[] = {
        {"box", pts({{-5, 7.5}, {15, 7.5}}), 0, {0.25, 0.75}},
        // Four steps make the diamond through the middles of the sides.
        {"diamond", pts({{-5, 7.5}, {15, 7.5}}), 4, {0.375, 0.625}},
        {"two segments", pts({{-5, 5}, {5, 5}, {15, 5}}), 0, {0.5, 1.5}},
        {"vertex on the edge counts once", pts({{-5, 5}, {0, 5}, {5, 5}}), 0, {1}},
        {"circle", pts({{5, 5}, {5, 20}}), 36, {1.0 / 3}},
        {"inside", pts({{2, 2}, {3, 3}}), 0, {}},
        {"empty", {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Seeded with 42 so the cases show the list is replaced rather than added to, and emptied
        // when nothing crosses.
        Tdlist u = {42};
        EXPECT_EQ(box.lineintersects(c.xy, u, c.steps), !c.u.empty());
        ASSERT_EQ(u.size(), c.u.size());
        for (size_t i = 0; i < u.size(); ++i) EXPECT_NEAR(u[i], c.u[i], 1e-9);
    }
    // Without a list the call only says whether the line leaves the box: a third point at x = 12
    // is past the edge at 10, and one at x = 8 is not.
    EXPECT_TRUE(box.lineintersects(pts({{2, 2}, {3, 3}, {12, 3}})));
    EXPECT_FALSE(box.lineintersects(pts({{2, 2}, {3, 3}, {8, 3}})));
}

TEST_F(BoxTest, PolygonAgainstTheBox)
{
    struct Case {
        const char* what;
        TpolyXyValues xy;
        bool asLine, result;
    };
    // Read as a polygon, a ring around the box covers it, but read as a line it never crosses the
    // box. A hole around the centre leaves the box uncovered, and an empty first ring does not
    // hide the later ones.
    const Case cases[] = {
        {"inside", {boxRing(2, 2, 8, 8)}, false, true},
        {"on the edges", {boxRing(0, 0, 10, 10)}, false, true},
        {"around, as polygon", {boxRing(-5, -5, 15, 15)}, false, true},
        {"around, as line", {boxRing(-5, -5, 15, 15)}, true, false},
        {"hole around the centre", {boxRing(-5, -5, 15, 15), boxRing(4, 4, 6, 6)}, false, false},
        {"across an edge", {boxRing(8, 2, 12, 4)}, true, true},
        {"far away", {boxRing(20, 20, 30, 30)}, false, false},
        {"empty first part", {{}, boxRing(2, 2, 3, 3)}, false, true},
        {"nothing", {{}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(box.PolygonIntersects(c.xy, c.asLine), c.result);
    }
}

TEST_F(CutLoopTest, ChordsCutALoopIntoTwoThatAddUp)
{
    struct Case {
        const char* what;
        Txyvalues loop, chord;
        double left, right;
    };
    const Txyvalues square = boxRing(0, 0, 2, 2);
    const Txyvalues ell = pts({{0, 0}, {0, 4}, {2, 4}, {2, 2}, {4, 2}, {4, 0}, {0, 0}});
    // The bent chord cuts off the unit square at the top left, leaving 1 and 3. Across its inner
    // corner, the L of area 12 splits into the lower 8 and the upper arm of 4.
    const Case cases[] = {
        {"diagonal", square, pts({{0, 0}, {2, 2}}), 2, 2},
        {"middle, from a side", square, pts({{1, 2}, {1, 0}}), 2, 2},
        {"bent chord", square, pts({{0, 1}, {1, 1}, {1, 2}}), 1, 3},
        {"L across its corner", ell, pts({{2, 2}, {0, 2}}), 8, 4},
        {"L from a side to a vertex", ell, pts({{3, 0}, {4, 2}}), 11, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCutLoop cl;
        ASSERT_TRUE(cl.cut(c.loop, c.chord));
        EXPECT_NEAR(std::fabs(lineMan->area(cl.left())), c.left, 1e-9);
        EXPECT_NEAR(std::fabs(lineMan->area(cl.right())), c.right, 1e-9);
        EXPECT_NEAR(std::fabs(lineMan->area(cl.left())) + std::fabs(lineMan->area(cl.right())),
                    std::fabs(lineMan->area(c.loop)), 1e-9);
        EXPECT_TRUE(lineMan->closed(cl.left()));
        EXPECT_TRUE(lineMan->closed(cl.right()));
    }
}

TEST_F(CutLoopTest, DiagonalGivesTwoTriangles)
{
    TCutLoop cl;
    ASSERT_TRUE(cl.cut(boxRing(0, 0, 1, 1), pts({{0, 0}, {1, 1}})));
    // Each half is a triangle of three corners plus its repeated first point.
    EXPECT_EQ(cl.left().size(), 4u);
    EXPECT_EQ(cl.right().size(), 4u);
}

TEST_F(CutLoopTest, ChordsNotEndingOnTheLoopLeaveTheHalvesAlone)
{
    TCutLoop cl;
    ASSERT_TRUE(cl.cut(boxRing(0, 0, 2, 2), pts({{0, 0}, {2, 2}})));
    const Txyvalues left = cl.left(), right = cl.right();
    const Txyvalues bad[] = {pts({{0, 0}, {1, 1}}), pts({{1, 1}, {2, 2}}), pts({{0, 0}, {2, 2}, {0, 0}}),
                             pts({{0, 0}}), {}};
    // Chords that end inside the loop, come back on themselves or have fewer than two points fail,
    // and they leave the halves of the earlier diagonal cut in place.
    for (const Txyvalues& chord : bad) {
        EXPECT_FALSE(cl.cut(boxRing(0, 0, 2, 2), chord));
        EXPECT_EQ(cl.left().size(), left.size());
        EXPECT_EQ(cl.right().size(), right.size());
    }
    EXPECT_FALSE(cl.cut({}, pts({{0, 0}, {2, 2}})));
}

TEST_F(CutLoopTest, PolygonCuts)
{
    const Txyvalues outer = boxRing(0, 0, 10, 10);   // clockwise
    const Txyvalues hole = pts({{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}});   // counter-clockwise
    struct Case {
        const char* what;
        TpolyXyValues poly;
        Txyvalues chord;
        size_t polygons;
        double area;
    };
    // A chord from the outer ring to the hole opens the hole into the ring and gives one polygon,
    // whichever way the chord runs. A chord past the hole splits the square into two, with the
    // hole kept in one of them.
    const Case cases[] = {
        {"one ring", {outer}, pts({{0, 0}, {10, 10}}), 2, 100},
        {"outer to hole", {outer, hole}, pts({{5, 0}, {5, 4}}), 1, 96},
        {"hole to outer", {outer, hole}, pts({{5, 4}, {5, 0}}), 1, 96},
        {"across, past the hole", {outer, hole}, pts({{0, 2}, {10, 2}}), 2, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCutPoly cp;
        ASSERT_TRUE(cp.cut(c.poly, c.chord));
        EXPECT_EQ(cp.results.size(), c.polygons);
        double total = 0;
        for (const TpolyXyValues& p : cp.results) total += polygonArea(p);
        EXPECT_NEAR(total, c.area, 1e-9);
    }
    TCutPoly cp;
    // Results are preset so the test shows that a chord stopping at height 3, short of the hole at
    // 4, fails and still empties them.
    cp.results = {{outer}};
    EXPECT_FALSE(cp.cut({outer, hole}, pts({{5, 0}, {5, 3}})));
    EXPECT_TRUE(cp.results.empty());
    EXPECT_FALSE(cp.cut({}, pts({{5, 0}, {5, 3}})));
}
