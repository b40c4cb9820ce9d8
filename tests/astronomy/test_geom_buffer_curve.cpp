// The smooth curve through a line's vertices.
#include "i_GeomCurve.h"
#include "test_astro.h"
#include <limits>

namespace {

// Each test gets a fresh Tsinuous, but tests that call setXy more than once reuse it, so each call
// must replace what the last one built.
class CurveTest : public AstroTest {
protected:
    Tsinuous c;
};

// Angle measured from +y toward +x, so (0,0) to (1,0) gives pi/2; these bearings are only compared
// with each other, so the convention cancels out.
double bearingOf(const xyrec& from, const xyrec& to) { return std::atan2(to.x - from.x, to.y - from.y); }

// remainder wraps the difference into -pi..pi, so 3.1 and -3.1 come out about 0.083 apart rather
// than 6.2.
double angleGap(double a, double b) { return std::fabs(std::remainder(a - b, 2 * M_PI)); }

} // namespace

TEST_F(CurveTest, BezierMatchesRepeatedHalving)
{
    const double x0 = 0, y0 = 0, x1 = 1, y1 = 3, x2 = 4, y2 = -2, x3 = 6, y3 = 1;
    for (double t : {0.0, 0.2, 0.5, 0.9, 1.0}) {
        auto lerp = [t](double p, double q) { return p + t * (q - p); };
        const double ax = lerp(x0, x1), bx = lerp(x1, x2), cx = lerp(x2, x3);
        const double ay = lerp(y0, y1), by = lerp(y1, y2), cy = lerp(y2, y3);
        // Third level of the construction, so the expected point comes from the four control
        // points by lerps alone and does not share GetBezier's formula.
        const double ex = lerp(lerp(ax, bx), lerp(bx, cx)), ey = lerp(lerp(ay, by), lerp(by, cy));
        double x, y;
        c.GetBezier(x, y, t, x0, y0, x1, y1, x2, y2, x3, y3);
        EXPECT_NEAR(x, ex, 1e-12) << t;
        EXPECT_NEAR(y, ey, 1e-12) << t;
    }
}

TEST_F(CurveTest, CollinearVerticesPutHandlesOnTheLine)
{
    c.setXy({{0, 0}, {2, 0}, {5, 0}});
    // Each segment's handles sit 0.35 of its length from its ends: 0.35*2=0.7 gives 0.7 and 1.3,
    // and 0.35*3=1.05 gives 3.05 and 3.95.
    const Txyvalues want = {{0, 0}, {0.7, 0}, {1.3, 0}, {2, 0}, {3.05, 0}, {3.95, 0}, {5, 0}};
    // a holds three points per segment plus the last vertex: 3*2+1=7.
    ASSERT_EQ(c.a.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(c.a[i].x, want[i].x, 1e-12) << i;
        EXPECT_NEAR(c.a[i].y, want[i].y, 1e-12) << i;
    }
    EXPECT_NEAR(c.totalLength(), 5, 1e-9);
    ASSERT_EQ(c.control.size(), 3u);
    // control is the share of total length reached at each vertex, here 2/5=0.4.
    EXPECT_NEAR(c.control[1], 0.4, 1e-9);
    EXPECT_EQ(c.control[2], 1);
}

TEST_F(CurveTest, ClosedSquareBisectsEveryCorner)
{
    const Txyvalues sq = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    c.setXy(sq);
    // Four segments of a closed ring give 3*4+1=13 points, the last repeating the first vertex.
    ASSERT_EQ(c.a.size(), 13u);
    for (int k = 0; k < 4; ++k) {
        const xyrec& p = sq[k];
        const xyrec& next = sq[k + 1];
        const xyrec& prev = k == 0 ? sq[3] : sq[k - 1];
        // a[3k+1] is the handle leaving vertex k.
        const double out = bearingOf(p, c.a[3 * k + 1]);
        // The tangent is halfway between the bearing of the edge in and that of the edge out.
        EXPECT_NEAR(angleGap(out, bearingOf(p, next)), M_PI / 4, 1e-12) << k;
        EXPECT_NEAR(angleGap(out, bearingOf(prev, p)), M_PI / 4, 1e-12) << k;
        // 0.35 of the side length 10.
        EXPECT_NEAR(std::hypot(c.a[3 * k + 1].x - p.x, c.a[3 * k + 1].y - p.y), 3.5, 1e-12) << k;
        // The incoming handle lies on the same tangent, behind the vertex.
        const xyrec& in = c.a[k == 0 ? 11 : 3 * k - 1];
        EXPECT_NEAR(angleGap(bearingOf(in, p), out), 0, 1e-12) << k;
    }
    for (double u : {0.0, 1.0}) {
        double x, y;
        c.getXY(x, y, u);
        EXPECT_NEAR(x, 0, 1e-12) << u;
        EXPECT_NEAR(y, 0, 1e-12) << u;
    }
}

TEST_F(CurveTest, ParameterReachesEachVertexAtItsControlValue)
{
    const Txyvalues zig = {{0, 0}, {3, 4}, {3, 9}, {-2, 12}, {10, 12}};
    c.setXy(zig);
    ASSERT_EQ(c.control.size(), zig.size());
    for (size_t k = 0; k < zig.size(); ++k) {
        double x, y;
        c.getXY(x, y, c.control[k]);
        EXPECT_NEAR(x, zig[k].x, 1e-9) << k;
        EXPECT_NEAR(y, zig[k].y, 1e-9) << k;
        if (k > 0) {
            // No segment has zero length, so control must rise strictly.
            EXPECT_GT(c.control[k], c.control[k - 1]) << k;
        }
    }
    // Outside 0..1 the ends hold.
    double x, y;
    c.getXY(x, y, -3);
    EXPECT_EQ(x, 0);
    c.getXY(x, y, 7);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 12);
}

TEST_F(CurveTest, SamplingStepsByLength)
{
    c.setXy({{0, 0}, {10, 0}});
    struct Case { double maxstep; size_t points; };
    // The counts fit floor(10/maxstep)+2 evenly spaced points: maxstep 3 gives 3+2=5 points, 2.5
    // apart.
    for (const Case& k : {Case{20, 2}, Case{10, 3}, Case{3, 5}, Case{1, 12}}) {
        Txyvalues out;
        c.GetXY(out, k.maxstep);
        ASSERT_EQ(out.size(), k.points) << k.maxstep;
        EXPECT_EQ(out.front().x, 0);
        EXPECT_EQ(out.back().x, 10);
        for (size_t i = 1; i < out.size(); ++i)
            EXPECT_NEAR(out[i].x - out[i - 1].x, 10.0 / (k.points - 1), 1e-9) << k.maxstep;
    }
    // A curve through several vertices: a step longer than it gives its two ends.
    c.setXy({{0, 0}, {1, 1}, {2, 0}});
    Txyvalues out;
    // The curve is far shorter than 100, so only its two ends come back.
    c.GetXY(out, 100);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].x, 0);
    EXPECT_EQ(out[1].x, 2);
    EXPECT_EQ(out[1].y, 0);
}

TEST_F(CurveTest, DirectionIsFromPlusXWithYDown)
{
    struct Case { xyrec to; double dir; };
    // With y down, (0,10) reads as -pi/2 and (0,-10) as pi/2.
    for (const Case& k : {Case{{10, 0}, 0}, Case{{0, 10}, -M_PI / 2}, Case{{-10, 0}, M_PI}, Case{{0, -10}, M_PI / 2}}) {
        c.setXy({{0, 0}, k.to});
        // A two-vertex curve is straight, so its direction is the same at its start, middle and
        // end.
        for (double u : {0.0, 0.5, 1.0}) EXPECT_NEAR(angleGap(c.getDirection(u), k.dir), 0, 1e-12) << k.to.x << k.to.y;
    }
}

TEST_F(CurveTest, DegenerateInputGivesFiniteAnswers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // All vertices in one place: no division by the zero length.
    c.setXy({{2, 3}, {2, 3}, {2, 3}, {2, 3}});
    for (double cv : c.control) EXPECT_TRUE(std::isfinite(cv));
    // NaN is included to check that a parameter that compares false with every bound still yields
    // the point.
    for (double u : {0.0, 0.3, 0.999, 1.0, nan}) {
        double x = -1, y = -1;
        c.getXY(x, y, u);
        EXPECT_EQ(x, 2) << u;
        EXPECT_EQ(y, 3) << u;
    }
    // Steps that are no steps give the ends only.
    c.setXy({{0, 0}, {4, 0}, {4, 4}});
    for (double step : {0.0, -1.0, nan}) {
        Txyvalues out;
        c.GetXY(out, step);
        EXPECT_EQ(out.size(), 2u) << step;
    }
    // Fewer than two vertices after a longer line: answers come from the new vertices alone.
    c.setXy({{7, 8}});
    double x, y;
    c.getXY(x, y, 0.5);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    // A single vertex has no direction, and 0 is returned.
    EXPECT_EQ(c.getDirection(0.5), 0);
    Txyvalues out;
    c.GetXY(out, 1);
    ASSERT_EQ(out.size(), 1u);
    // x still holds 7 from above, so reading 0 shows that the empty curve overwrote it.
    c.setXy({});
    c.getXY(x, y, 0.5);
    EXPECT_EQ(x, 0);
    c.GetXY(out, 1);
    EXPECT_TRUE(out.empty());
}
