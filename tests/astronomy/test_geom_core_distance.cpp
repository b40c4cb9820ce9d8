// Distances from points, lines and polygons, and point-on-line tests, on figures with known answers.
#include "test_astro.h"
#include "i_Geom.h"
#include <cmath>
#include <limits>

namespace {

// The value every distance form in this file returns when there is nothing to measure: an empty
// line, a line of one point against another line of one point, an empty polygon, or a NaN point.
constexpr double kFar = 2147483647.0;

// Each test builds its own TlineMan, so settings such as snaptocorners and the point fields set by
// one test do not carry into the next.
class GeomDistanceTest : public AstroTest {
protected:
    TlineMan lm;
};

// Length 4 with positions 0 to 2: a position is the index of a segment's first vertex plus the
// fraction along that segment, so 1.5 is (2, 1).
const Txyvalues kLine = {{0, 0}, {2, 0}, {2, 2}};
// Three collinear segments, each 10 long, so vertex k sits at x = 10 k.
const Txyvalues kStraight = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
// An open U: the bottom and top edges are 1 apart, so a point between them, such as (5, 0.6), is
// within 1 of both.
const Txyvalues kU = {{0, 0}, {10, 0}, {10, 1}, {0, 1}};

TEST_F(GeomDistanceTest, PointToSegment)
{
    // The segment form gives u as a fraction in 0 to 1. For (-3, 4) against (0,0)-(2,0) the foot
    // would fall before the start, so u is held at 0 and the distance is to (0,0): sqrt(9 + 16) =
    // 5.
    struct { double x, y, x1, y1, x2, y2, d, u, xc, yc; } cases[] = {
        {1, 1, 0, 0, 2, 0, 1, 0.5, 1, 0},
        {3, 0, 0, 0, 2, 0, 1, 1, 2, 0},
        {-3, 4, 0, 0, 2, 0, 5, 0, 0, 0},
        {4, 5, 1, 1, 1, 1, 5, 0, 1, 1},   // no length: its one point, u 0
    };
    for (const auto& c : cases) {
        double u = -1, xc = -1, yc = -1;
        EXPECT_DOUBLE_EQ(lm.DistanceTo(c.x, c.y, c.x1, c.y1, c.x2, c.y2, u, xc, yc), c.d);
        EXPECT_EQ(std::vector<double>({u, xc, yc}), std::vector<double>({c.u, c.xc, c.yc}));
    }
}

TEST_F(GeomDistanceTest, PointToLine)
{
    // For (3, 1) the nearest segment is (2,0)-(2,2), at its middle (2, 1). That gives u = 1 + 0.5
    // and distance 1.
    struct { double x, y, d, u, xc, yc; } cases[] = {
        {3, 1, 1, 1.5, 2, 1},
        {1, -1, 1, 0.5, 1, 0},
        {5, -4, 5, 1, 2, 0},      // nearest at a vertex
        {-1, 0, 1, 0, 0, 0},
        {2, 5, 3, 2, 2, 2},       // beyond the end: u the last position
    };
    for (const auto& c : cases) {
        double u = -1, xc = -1, yc = -1;
        EXPECT_DOUBLE_EQ(lm.DistanceTo(c.x, c.y, kLine, u, xc, yc), c.d) << c.x << "," << c.y;
        EXPECT_EQ(std::vector<double>({u, xc, yc}), std::vector<double>({c.u, c.xc, c.yc}));
        EXPECT_DOUBLE_EQ(lm.DistanceTo(c.x, c.y, kLine), c.d);
    }
    // Empty, one-point and NaN inputs all give kFar rather than 0 or NaN.
    EXPECT_EQ(lm.DistanceTo(1, 1, Txyvalues{}), kFar);
    EXPECT_EQ(lm.DistanceTo(1, 1, Txyvalues{{1, 1}}), kFar);   // no segment
    EXPECT_EQ(lm.DistanceTo(std::nan(""), 1, kLine), kFar);
}

TEST_F(GeomDistanceTest, DistanceLessThanKeepsTheNearestAndClampsThePosition)
{
    // d is in and out. The test is strictly less than d, and on success d becomes the distance
    // found. u is clamped to the line's range 0 to 2 even when nothing is found: 9 becomes 2 and
    // -4 becomes 0.
    double u = 9, xc = -1, yc = -1, d = 0;
    EXPECT_FALSE(lm.DistanceLessThan(1, 1, kLine, u, xc, yc, d));   // d = 0 finds nothing
    EXPECT_EQ(u, 2);   // the caller's position, clamped to the line
    d = 0.5;
    u = -4;
    EXPECT_FALSE(lm.DistanceLessThan(1, 1, kLine, u, xc, yc, d));
    EXPECT_EQ(u, 0);
    EXPECT_EQ(d, 0.5);
    d = 5;
    // (1, 0.25) lies 0.25 above the first segment, at its middle, so d = 0.25 and u = 0.5.
    EXPECT_TRUE(lm.DistanceLessThan(1, 0.25, kLine, u, xc, yc, d));
    EXPECT_DOUBLE_EQ(d, 0.25);
    EXPECT_DOUBLE_EQ(u, 0.5);

    // value forms: strictly nearer than d; a one-point line is measured to its point
    EXPECT_FALSE(lm.DistanceLessThan(3, 4, Txyvalues{{0, 0}}, 5.0));
    EXPECT_TRUE(lm.DistanceLessThan(3, 4, Txyvalues{{0, 0}}, 5.01));
    EXPECT_TRUE(lm.DistanceLessThan(3, 1, kLine, 1.01));
    EXPECT_FALSE(lm.DistanceLessThan(3, 1, kLine, 1.0));
    EXPECT_FALSE(lm.DistanceLessThan(3, 1, Txyvalues{}, 100.0));
    EXPECT_TRUE(lm.DistanceLessThan(3, 1, TpolyXyValues{{}, {{9, 9}}, kLine}, 1.5));
    EXPECT_FALSE(lm.DistanceLessThan(3, 1, TpolyXyValues{{{9, 9}}}, 1.5));
}

TEST_F(GeomDistanceTest, PointToPolygonParts)
{
    // Horizontal parts at y 10, 2, 1 and -1. Their distances from (2, 0) are 10, 2, 1 and 1, and x
    // = 2 is halfway along each 0-to-4 part.
    const TpolyXyValues parts = {{{0, 10}, {4, 10}}, {{0, 2}, {4, 2}}, {{0, 1}, {4, 1}}, {{0, -1}, {4, -1}}};
    int loop = -1;
    double u = 0, xc = 0, yc = 0;
    EXPECT_DOUBLE_EQ(lm.DistanceTo(2, 0, parts, loop, u, xc, yc), 1);
    EXPECT_EQ(loop, 2);   // the first of the equally near parts 2 and 3
    EXPECT_EQ(std::vector<double>({u, xc, yc}), std::vector<double>({0.5, 2, 1}));
    EXPECT_DOUBLE_EQ(lm.DistanceTo(2, 0, parts), 1);
    EXPECT_EQ(lm.DistanceTo(2, 0, TpolyXyValues{}), kFar);

    // the Boolean form stops at the first part nearer than d, not the nearest part
    double d = 20;
    EXPECT_TRUE(lm.DistanceLessThan(2, 0, parts, loop, u, xc, yc, d));
    EXPECT_EQ(loop, 0);
    EXPECT_DOUBLE_EQ(d, 10);
    d = 5;
    EXPECT_TRUE(lm.DistanceLessThan(2, 0, parts, loop, u, xc, yc, d));
    EXPECT_EQ(loop, 1);
    EXPECT_DOUBLE_EQ(d, 2);
}

TEST_F(GeomDistanceTest, LinesAreMeasuredAtTheirVertices)
{
    // Each line's vertices are measured against the other line. In the crossing case vertex (0,0)
    // of a meets b at its middle (1,1), a distance of sqrt 2. In the parallel case vertex (1,1) of
    // b has its foot at (1,0), a quarter along a.
    struct { const char* what; Txyvalues a, b; double d, ua, xa, ya, ub, xb, yb; } cases[] = {
        // crossing between vertices: a vertex to the other line, not 0
        {"crossing", {{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}, std::sqrt(2.0), 0, 0, 0, 0.5, 1, 1},
        {"parallel", {{0, 0}, {4, 0}}, {{1, 1}, {3, 1}}, 1, 0.25, 1, 0, 0, 1, 1},
        {"point against a line", {{5, 3}}, {{0, 0}, {10, 0}}, 3, 0, 5, 3, 0.5, 5, 0},
    };
    for (const auto& c : cases) {
        double ua = -1, xa = -1, ya = -1, ub = -1, xb = -1, yb = -1;
        EXPECT_DOUBLE_EQ(lm.DistanceTo(c.a, c.b, ua, xa, ya, ub, xb, yb), c.d) << c.what;
        EXPECT_EQ(std::vector<double>({ua, xa, ya, ub, xb, yb}),
                  std::vector<double>({c.ua, c.xa, c.ya, c.ub, c.xb, c.yb})) << c.what;
        // The bounds show the Boolean form is strict: the distance plus 1e-9 passes, the distance
        // itself fails.
        EXPECT_TRUE(lm.DistanceLessThan(c.a, c.b, c.d + 1e-9)) << c.what;
        EXPECT_FALSE(lm.DistanceLessThan(c.a, c.b, c.d)) << c.what;
    }
    double ua, xa, ya, ub, xb, yb;
    // A one-point line counts as a vertex against a line with a segment, but two one-point lines
    // have no segment between them and give kFar.
    EXPECT_EQ(lm.DistanceTo(Txyvalues{{0, 0}}, Txyvalues{{3, 4}}, ua, xa, ya, ub, xb, yb), kFar);   // no segment
    EXPECT_EQ(lm.DistanceTo(Txyvalues{}, kLine, ua, xa, ya, ub, xb, yb), kFar);
}

TEST_F(GeomDistanceTest, PolygonsAreMeasuredPartAgainstPart)
{
    // a's parts lie at y 0 and 10, b's at y 5, 12 and 11. The nearest pair is a part 1 against b
    // part 2, 1 apart.
    const TpolyXyValues a = {{{0, 0}, {1, 0}}, {{0, 10}, {1, 10}}};
    const TpolyXyValues b = {{{0, 5}, {1, 5}}, {{0, 12}, {1, 12}}, {{0, 11}, {1, 11}}};
    int la = -1, lb = -1;
    double ua, xa, ya, ub, xb, yb;
    EXPECT_DOUBLE_EQ(lm.DistanceTo(a, b, la, ua, xa, ya, lb, ub, xb, yb), 1);
    EXPECT_EQ(la, 1);
    EXPECT_EQ(lb, 2);
    EXPECT_EQ(lm.DistanceTo(a, TpolyXyValues{}, la, ua, xa, ya, lb, ub, xb, yb), kFar);
    // a[0] at y 0 is 5 from b's nearest part, so the strict bound passes at 5.5 and fails at 5.0.
    EXPECT_TRUE(lm.DistanceLessThan(a[0], b, 5.5));
    EXPECT_FALSE(lm.DistanceLessThan(a[0], b, 5.0));
    EXPECT_FALSE(lm.DistanceLessThan(a[0], TpolyXyValues{}, 100.0));
}

TEST_F(GeomDistanceTest, PointOnSegment)
{
    // Within this table vc holds the distance to the segment, for example 0.5 for (5, 0.5). A
    // point within snap but past the end (11, 0) only counts when snaptocorners takes the end as
    // its nearest point. The snap distance itself is accepted, as (5, 1) with snap 1 shows.
    struct { double x, y, snap; bool corners, on; double u, vc; } cases[] = {
        {11, 0, 2, false, false, 0, 0},   // beyond the end
        {11, 0, 2, true, true, 1, 1},     // the end is its nearest point
        {5, 0.5, 1, false, true, 0.5, 0.5},
        {5, 2, 1, false, false, 0, 0},    // outside the grown box
        {5, 1, 1, false, true, 0.5, 1},   // at snap exactly
    };
    for (const auto& c : cases) {
        lm.snaptocorners = c.corners;
        double u = -1;
        EXPECT_EQ(lm.PointOnLine(c.x, c.y, 0, 0, 10, 0, c.snap, u), c.on) << c.x << "," << c.y;
        if (c.on) {
            EXPECT_DOUBLE_EQ(u, c.u);
            EXPECT_DOUBLE_EQ(lm.vc(), c.vc);
            EXPECT_DOUBLE_EQ(lm.xc(), c.u * 10);
        }
    }
    lm.snaptocorners = false;
    double u = -1;
    // A segment of no length has no foot, so it fails even within snap, with u set to 0.
    EXPECT_FALSE(lm.PointOnLine(1, 1, 1, 1, 1, 1, 5, u));   // no length: no foot
    EXPECT_EQ(u, 0);
    // Without a snap argument the shared tolerance is the snap: 1e-7 is within it, 1e-5 is not.
    EXPECT_TRUE(lm.PointOnLine(5, 1e-7, 0, 0, 10, 0, u));   // the shared tolerance as snap
    EXPECT_FALSE(lm.PointOnLine(5, 1e-5, 0, 0, 10, 0, u));
    EXPECT_FALSE(lm.PointOnLine(std::nan(""), 0, 0, 0, 10, 0, 1, u));
}

TEST_F(GeomDistanceTest, PointOnLinePositions)
{
    // vertex is the first vertex of the segment hit and u the fraction along it. With
    // snaptocorners, a point within snap of a vertex reports that vertex with u 0. Without it,
    // 20.1 lies on segment 2 at 0.1 / 10 = 0.01. findfirst takes the bottom of kU, the first
    // segment in reach, whereas nearest takes the top, 0.4 away against 0.6.
    struct { const char* what; Txyvalues line; double x, y, snap; bool corners, findfirst, on; int vertex; double u; } cases[] = {
        {"near vertex 2, snapping", kStraight, 20.1, 0, 0.5, true, true, true, 2, 0},
        {"near vertex 2 from below", kStraight, 19.95, 0.05, 0.5, true, true, true, 2, 0},
        {"near vertex 2, no snapping", kStraight, 20.1, 0, 0.5, false, true, true, 2, 0.01},
        {"off the line", kStraight, 15, 1, 0.5, false, true, false, -7, -7},
        {"first hit", kU, 5, 0.6, 1, false, true, true, 0, 0.5},
        {"nearest hit", kU, 5, 0.6, 1, false, false, true, 2, 0.5},
        {"the end of an open line", kStraight, 30, 0, 0.5, false, true, true, 3, 0},
        {"closing vertex of a ring", {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, 0.003, 0.0001, 0.01, true, false, true, 0, 0},
        {"last vertex of an open line", {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 1e-9}}, 0.003, 0.0001, 0.01, true, false, true, 4, 0},
    };
    for (const auto& c : cases) {
        lm.snaptocorners = c.corners;
        int vertex = -7;
        double u = -7;
        EXPECT_EQ(lm.PointOnLine(c.x, c.y, c.snap, c.line, vertex, u, c.findfirst), c.on) << c.what;
        EXPECT_EQ(vertex, c.vertex) << c.what;
        // A miss leaves vertex and u untouched at -7.
        EXPECT_NEAR(u, c.u, 1e-12) << c.what;
    }
    lm.snaptocorners = false;
    int vertex = -1;
    double u = -1;
    // The nearest hit is the top edge, so yc is its foot height 1 and vc its distance 0.4.
    ASSERT_TRUE(lm.PointOnLine(5, 0.6, 1, kU, vertex, u, false));
    EXPECT_DOUBLE_EQ(lm.yc(), 1);
    EXPECT_DOUBLE_EQ(lm.vc(), 0.4);
    lm.setXc(-3);
    EXPECT_FALSE(lm.PointOnLine(50, 50, 1, kU, vertex, u));
    EXPECT_EQ(lm.xc(), -3);   // nothing found: the point fields stay
    EXPECT_FALSE(lm.PointOnLine(1, 1, 1, Txyvalues{}, vertex, u));
    EXPECT_TRUE(lm.PointOnLine(5, 1e-7, kU, vertex, u));
    EXPECT_FALSE(lm.PointOnLine(5, 1e-5, kU, vertex, u));
}

TEST_F(GeomDistanceTest, PointOnLineListsEveryHit)
{
    // vud is refilled, not appended to. Each entry holds x the segment, y the fraction along it
    // and z the distance, and closest indexes the nearest entry.
    Txyzvalues vud = {{9, 9, 9}};
    int closest = -1;
    ASSERT_TRUE(lm.PointOnLine(5, 0.4, 1, kU, vud, closest));
    ASSERT_EQ(vud.size(), 2u);
    EXPECT_EQ(std::vector<double>({vud[0].x, vud[0].y}), std::vector<double>({0, 0.5}));
    EXPECT_DOUBLE_EQ(vud[0].z, 0.4);
    EXPECT_EQ(std::vector<double>({vud[1].x, vud[1].y}), std::vector<double>({2, 0.5}));
    EXPECT_DOUBLE_EQ(vud[1].z, 0.6);
    EXPECT_EQ(closest, 0);
    EXPECT_DOUBLE_EQ(lm.xc(), 5);
    EXPECT_DOUBLE_EQ(lm.yc(), 0);

    // at a corner: the segment that ends there does not list it, the next one does
    ASSERT_TRUE(lm.PointOnLine(10, 0.3, 0.5, kU, vud, closest));
    ASSERT_EQ(vud.size(), 1u);
    EXPECT_EQ(vud[0].x, 1);
    lm.snaptocorners = true;
    // With snaptocorners, vertex 1 is listed on its own, with fraction 0 and distance 0.3, and the
    // foot moves to the corner.
    ASSERT_TRUE(lm.PointOnLine(10, 0.3, 0.5, kU, vud, closest));
    ASSERT_EQ(vud.size(), 1u);   // vertex 1 by itself, 0.3 away, instead of its segment
    EXPECT_EQ(std::vector<double>({vud[0].x, vud[0].y, vud[0].z}), std::vector<double>({1, 0, 0.3}));
    EXPECT_EQ(std::vector<double>({lm.xc(), lm.yc()}), std::vector<double>({10, 0}));
    lm.snaptocorners = false;

    // A miss empties vud.
    EXPECT_FALSE(lm.PointOnLine(50, 50, 1, kU, vud, closest));
    EXPECT_TRUE(vud.empty());
}

TEST_F(GeomDistanceTest, PointOnVertex)
{
    const Txyvalues pts = {{0, 0}, {2, 0}, {1, 0}, {1, 3}};
    // snap shrinks to each nearer vertex's distance, and an equal distance also wins, so later
    // vertices take ties. (1, 1.5) is 1.5 from both vertex 2 and vertex 3, so vertex 3 is
    // reported. A miss leaves snap as it was and sets vertex to -1.
    struct { double x, y, snap; int vertex; double snapAfter; } cases[] = {
        {1, 0, 0, 2, 0},                // snap 0: exact vertices only
        {1, 1e-9, 0, -1, 0},
        {1, 1.5, 1.5, 3, 1.5},          // equally near 2 and 3: the last
        {0.9, 0, 5, 2, 0.1},            // the nearest wins
        {10, 10, 1, -1, 1},
    };
    for (const auto& c : cases) {
        double snap = c.snap;
        int vertex = 9;
        EXPECT_EQ(lm.PointOnVertex(c.x, c.y, snap, pts, vertex), c.vertex >= 0);
        EXPECT_EQ(vertex, c.vertex);
        EXPECT_NEAR(snap, c.snapAfter, 1e-12);
    }
}

} // namespace
