// Points in rings and polygons, the hit record, and seed points, on figures with known answers.
#include "test_astro.h"
#include "i_Geom.h"
#include "i_base_run.h"
#include <cmath>

namespace {

class GeomInsideTest : public AstroTest {
protected:
    TlineMan lm;
    const Thitrec& hit() const { return *lm.hit(); }
};

Txyvalues square(double x1, double y1, double x2, double y2, bool clockwise = true)
{
    if (clockwise)
        return {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
    return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
}

const Txyvalues kUnit = square(0, 0, 1, 1);
// A square with a notch cut down from the top between x 4 and 6: the notch's sides are vertical
// edges straight above points inside.
const Txyvalues kNotched = {{0, 0}, {0, 10}, {4, 10}, {4, 6}, {6, 6}, {6, 10}, {10, 10}, {10, 0}, {0, 0}};
// Outer ring, a hole, and an island inside the hole.
const TpolyXyValues kHoled = {square(0, 0, 10, 10), square(1, 1, 5, 5, false), square(2, 2, 4, 4)};

TEST_F(GeomInsideTest, InLoop)
{
    struct { const char* what; Txyvalues ring; double x, y; bool in; } cases[] = {
        {"centre", kUnit, 0.5, 0.5, true},
        {"centre, other way round", square(0, 0, 1, 1, false), 0.5, 0.5, true},
        {"bottom edge", kUnit, 0.5, 0, false},
        {"top edge", kUnit, 0.5, 1, false},
        {"left edge", kUnit, 0, 0.5, false},
        {"right edge", kUnit, 1, 0.5, false},
        {"corner", kUnit, 1, 1, false},
        {"outside", kUnit, 2, 0.5, false},
        {"below the square", kUnit, 0.5, -1, false},
        {"under a notch side", kNotched, 4, 3, true},
        {"under the other notch side", kNotched, 6, 3, true},
        {"on a notch side", kNotched, 4, 8, false},
        {"in the notch", kNotched, 5, 8, false},
        {"below the notch", kNotched, 5, 3, true},
        {"NaN", kUnit, std::nan(""), 0.5, false},
        {"empty", {}, 0, 0, false},
        {"one point", {{1, 1}}, 1, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lm.inLoop(c.x, c.y, c.ring), c.in) << c.what;

    const Tpoints pix = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    EXPECT_TRUE(lm.inLoop(5, 5, pix));
    EXPECT_FALSE(lm.inLoop(15, 5, pix));
    EXPECT_FALSE(lm.inLoop(5, 10, pix));   // a crossing level with the point does not count
    EXPECT_FALSE(lm.inLoop(5, 5, Tpoints{}));
}

TEST_F(GeomInsideTest, InOrOnLoopFillsTheHit)
{
    struct { const char* what; Txyvalues line; double x, y, snap; int type, vertex; double hx, hy; } cases[] = {
        {"near the left edge", kUnit, 0.001, 0.5, 0.01, 2, 0, 0, 0.5},
        {"near the top edge", kUnit, 0.5, 0.999, 0.01, 2, 1, 0.5, 1},
        {"vertex 0", kUnit, 0, 0, 0.01, 10, 0, 0, 0},
        {"near vertex 0", kUnit, 0.005, 0, 0.01, 10, 0, 0, 0},
        {"inside", kUnit, 0.5, 0.5, 0.01, 1, 0, -1, -1},
        {"outside", kUnit, 2, 2, 0.01, 0, 0, -1, -1},
        {"far corner", kUnit, 1, 1, 0.01, 2, 2, 1, 1},
        {"near the far corner", kUnit, 1.004, 1.004, 0.01, 2, 2, 1, 1},
        {"end of an open line", {{10, 10}, {10, 0}, {0, 0}}, 0, 0, 0.01, 18, 2, 0, 0},
        {"end of an open line, other way", {{0, 0}, {10, 0}, {10, 10}}, 10, 10, 0.01, 18, 2, 10, 10},
        {"start of an open line", {{0, 0}, {10, 0}, {10, 10}}, 0, 0.005, 0.01, 10, 0, 0, 0},
        {"inside an open line's loop", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 0.5, 0.5, 0.01, 0, 0, -1, -1},
        {"one point within snap", {{3, 3}}, 3.005, 3, 0.01, 32, 0, -1, -1},
        {"one point too far", {{3, 3}}, 3.5, 3, 0.01, 0, 0, -1, -1},
        {"empty", {}, 0, 0, 0.01, 0, 0, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lm.inOrOnLoop(c.x, c.y, c.snap, c.line), c.type != 0);
        EXPECT_EQ(hit().hittype, c.type);
        EXPECT_EQ(hit().vertex, c.vertex);
        if (c.hx >= 0) {
            EXPECT_NEAR(hit().x, c.hx, 1e-12);
            EXPECT_NEAR(hit().y, c.hy, 1e-12);
        }
    }
}

TEST_F(GeomInsideTest, InOrOnLoopMeasuresTheRingAndRestoresTheTolerance)
{
    trig->equality = 0.125;
    EXPECT_TRUE(lm.inOrOnLoop(0.5, 0.5, 0.01, square(0, 0, 1, 1, false)));
    EXPECT_DOUBLE_EQ(lm.farea, -1);
    EXPECT_FALSE(lm.clockwise());
    EXPECT_EQ(trig->equality, 0.125);
    EXPECT_TRUE(lm.inOrOnLoop(0.5, 0, 0.5, kNotched));   // on: the walk goes on for the area
    EXPECT_DOUBLE_EQ(lm.farea, 92);
    EXPECT_TRUE(lm.clockwise());
    EXPECT_EQ(trig->equality, 0.125);
    lm.inOrOnLoop(0.5, 0, std::nan(""), kNotched);
    EXPECT_EQ(trig->equality, 0.125);
    trig->equality = trig->defEquality;
}

TEST_F(GeomInsideTest, WhichLoop)
{
    struct { double x, y; int in, inOrOn, closest; } cases[] = {
        {3, 3, 2, 2, 2},      // the island, the smallest clockwise ring
        {4.5, 4.5, 0, 0, 1},  // in the hole: the outer ring, never the hole
        {8, 8, 0, 0, 0},
        {2, 3, 0, 2, 2},      // on the island's edge: only the in-or-on test takes it
        {20, 20, -1, -1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lm.inWhichLoop(c.x, c.y, kHoled), c.in) << c.x << "," << c.y;
        EXPECT_EQ(lm.inOrOnWhichLoop(c.x, c.y, 0.01, kHoled), c.inOrOn) << c.x << "," << c.y;
        EXPECT_EQ(lm.closestToWhichLoop(c.x, c.y, kHoled), c.closest) << c.x << "," << c.y;
    }
    EXPECT_EQ(lm.inWhichLoop(1, 1, TpolyXyValues{}), -1);
    EXPECT_EQ(lm.closestToWhichLoop(50, 50, TpolyXyValues{kUnit}), 0);
    EXPECT_EQ(lm.closestToWhichLoop(50, 50, TpolyXyValues{}), 0);
}

TEST_F(GeomInsideTest, PointsInPolygons)
{
    struct { double x, y; bool loops, polygon, inOrOn; } cases[] = {
        {3, 3, true, false, true},          // island: in three rings
        {4.5, 4.5, false, false, false},    // hole
        {8, 8, true, true, true},
        {20, 20, false, false, false},
        {1, 3, true, false, true},          // on the hole's edge
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lm.inLoops(c.x, c.y, kHoled), c.loops) << c.x << "," << c.y;
        EXPECT_EQ(lm.inOrOnPolygon(c.x, c.y, 0.01, kHoled), c.inOrOn) << c.x << "," << c.y;
    }
    const TpolyXyValues donut = {kHoled[0], kHoled[1]};
    EXPECT_TRUE(lm.inPolygon(8, 8, donut));
    EXPECT_EQ(hit().hittype, 1);
    EXPECT_FALSE(lm.inPolygon(3, 3, donut));
    EXPECT_FALSE(lm.inPolygon(3, 3, TpolyXyValues{}));
    EXPECT_EQ(lm.inPolygon(8, 8, TpolyPolyXYvalues{{square(20, 20, 30, 30)}, donut}), 1);
    EXPECT_EQ(lm.inPolygon(3, 3, TpolyPolyXYvalues{{square(20, 20, 30, 30)}, donut}), -1);
    EXPECT_EQ(lm.inPolygon(3, 3, TpolyPolyXYvalues{}), -1);

    // the hit of the in-or-on test: the ring touched, moved onto it
    ASSERT_TRUE(lm.inOrOnPolygon(1.004, 3, 0.01, kHoled));
    EXPECT_EQ(hit().loop, 1);
    EXPECT_EQ(hit().hittype & 2, 2);
    EXPECT_DOUBLE_EQ(hit().x, 1);
    ASSERT_TRUE(lm.inOrOnPolygon(3, 3, 0.01, kHoled));
    EXPECT_EQ(hit().hittype, 1);
    EXPECT_FALSE(lm.inOrOnPolygon(3, 3, 0.01, TpolyXyValues{}));
    EXPECT_EQ(hit().hittype, 0);
}

TEST_F(GeomInsideTest, InsideSurvivesMovingBothPointAndPolygon)
{
    // An L-shaped polygon with a hole, and points on a grid that keeps off the edges.
    const TpolyXyValues shape = {{{0, 0}, {0, 6}, {3, 6}, {3, 3}, {6, 3}, {6, 0}, {0, 0}},
                                 square(1, 1, 2, 2, false)};
    struct { const char* what; double a, b, c, d, e, f; } moves[] = {   // x' = a x + b y + e, y' = c x + d y + f
        {"shift", 1, 0, 0, 1, 1000.5, -250.25},
        {"rotate", std::cos(0.7), -std::sin(0.7), std::sin(0.7), std::cos(0.7), 0, 0},
        {"stretch", 3, 0, 0, 0.2, 0, 0},
        {"mirror", -1, 0, 0, 1, 0, 0},
    };
    for (const auto& m : moves) {
        auto move = [&](xyrec p) { return xyrec{m.a * p.x + m.b * p.y + m.e, m.c * p.x + m.d * p.y + m.f}; };
        TpolyXyValues moved = shape;
        for (Txyvalues& part : moved)
            for (xyrec& p : part)
                p = move(p);
        if (m.a * m.d - m.b * m.c < 0)   // a mirror turns every ring: keep outer clockwise
            for (Txyvalues& part : moved)
                std::reverse(part.begin(), part.end());
        int agreed = 0, inside = 0;
        for (double x = -0.63; x < 7; x += 0.5)
            for (double y = -0.71; y < 7; y += 0.5) {
                const xyrec q = move({x, y});
                const bool before = lm.inPolygon(x, y, shape);
                agreed += before == lm.inPolygon(q.x, q.y, moved);
                agreed += before == lm.inOrOnPolygon(q.x, q.y, 1e-9, moved);
                inside += before;
            }
        EXPECT_EQ(agreed, 2 * 16 * 16) << m.what;
        EXPECT_EQ(inside, 104) << m.what;
    }
}

TEST_F(GeomInsideTest, SeedPoints)
{
    // A U whose middle line crosses it four times: arms 3 and 2 wide.
    const Txyvalues u = {{0, 0}, {0, 10}, {3, 10}, {3, 2}, {8, 2}, {8, 10}, {10, 10}, {10, 0}, {0, 0}};
    struct { const char* what; TpolyXyValues poly; bool found; double x, y; bool hasInside; } cases[] = {
        {"U: the wider arm", {u}, true, 1.5, 5, true},
        {"square", {square(2, 2, 4, 6)}, true, 3, 4, true},
        {"flat ring: middle of its x range", {{{0, 5}, {4, 5}, {8, 5}, {0, 5}}}, true, 4, 5, false},
        {"one point", {{{7, 8}}}, true, 7, 8, false},
        {"holed: beside the hole", {square(0, 0, 10, 10), square(2, 2, 6, 8, false)}, true, 8, 5, true},
        // A level edge at the middle height: the next level that no vertex shares.
        {"notched square", {{{0, 0}, {0, 4}, {4, 4}, {4, 0}, {3, 0}, {3, 2}, {1, 2}, {1, 0}, {0, 0}}}, true, 0.5, 1, true},
        {"corner at the middle height", {{{7, 28}, {14, 28}, {11, 24}, {16, 20}, {11, 12}, {7, 28}}}, true, 11, 22, true},
        {"empty", {}, false, -1, -1, false},
        {"empty outer ring", {{}}, false, -1, -1, false},
    };
    for (const auto& c : cases) {
        double x = -1, y = -1;
        EXPECT_EQ(lm.seedPoint(x, y, c.poly), c.found) << c.what;
        EXPECT_DOUBLE_EQ(x, c.x) << c.what;
        EXPECT_DOUBLE_EQ(y, c.y) << c.what;
        if (c.hasInside) {
            EXPECT_TRUE(lm.inPolygon(x, y, c.poly)) << c.what;
        }
    }
    double x = -1, y = -1;
    EXPECT_TRUE(lm.seedPoint(x, y, Txyvalues{{7, 8}}));
    EXPECT_EQ(std::vector<double>({x, y}), std::vector<double>({7, 8}));
    EXPECT_TRUE(lm.seedPoint(x, y, u));
    EXPECT_EQ(x, 1.5);
    EXPECT_FALSE(lm.seedPoint(x, y, Txyvalues{}));

    // equally wide arms: the one nearer the middle of the given range
    const Txyvalues even = {{0, 0}, {0, 10}, {3, 10}, {3, 2}, {7, 2}, {7, 10}, {10, 10}, {10, 0}, {0, 0}};
    ASSERT_TRUE(lm.seedPointForY(x, 5, 6, 10, TpolyXyValues{even}));
    EXPECT_EQ(x, 8.5);
    ASSERT_TRUE(lm.seedPointForY(x, 5, 0, 10, TpolyXyValues{even}));
    EXPECT_EQ(x, 1.5);   // both 3.5 from the middle: the first
    // an open part crossed once has no inside span; parts of three points or fewer are skipped
    x = -1;
    EXPECT_FALSE(lm.seedPointForY(x, 5, 0, 10, TpolyXyValues{{{0, 0}, {1, 10}, {2, 10}, {3, 10}}}));
    EXPECT_FALSE(lm.seedPointForY(x, 5, 0, 10, TpolyXyValues{{{0, 0}, {5, 10}, {10, 0}}}));
    EXPECT_FALSE(lm.seedPointForY(x, 50, 0, 10, TpolyXyValues{u}));
    EXPECT_EQ(x, -1);
}

} // namespace
