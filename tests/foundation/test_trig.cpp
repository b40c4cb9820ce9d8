#include "i_trig.h"
#include <QRect>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {
constexpr double PI = 3.14159265358979323846;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// The turn-by-turn normalisation the fmod forms must agree with.
double loopIn2pi(double v)
{
    while (v < 0) v += 2 * PI;
    while (v > 2 * PI) v -= 2 * PI;
    return v;
}
double loopInPi(double v)
{
    while (v < -PI) v += 2 * PI;
    while (v > PI) v -= 2 * PI;
    return v;
}
}

TEST(Trig, AnglesAtTheEdgesOfTheirDomain)
{
    Ttrig t;
    struct Case { const char* what; double got, want; } cases[] = {
        {"arcTan(0,0)", t.arcTan(0, 0), PI / 2},
        {"arcTan(-1,0)", t.arcTan(-1, 0), -PI / 2},
        {"arcTan(1,-1)", t.arcTan(1, -1), 3 * PI / 4},
        {"arcTan(-1,-1)", t.arcTan(-1, -1), -3 * PI / 4},
        {"ArcSin(1.0000001)", t.ArcSin(1.0000001), PI / 2},
        {"ArcSin(-0.5)", t.ArcSin(-0.5), -PI / 6},
        {"ArcCos(-2)", t.ArcCos(-2), PI},
        {"ArcCos(0.5)", t.ArcCos(0.5), PI / 3},
        {"in2pi(-0.1)", t.in2pi(-0.1), 2 * PI - 0.1},
        {"in2pi(2pi)", t.in2pi(2 * PI), 2 * PI},
        {"in2pi(4pi)", t.in2pi(4 * PI), 2 * PI},
        {"in2pi(0)", t.in2pi(0), 0},
        {"inPi(3pi/2)", t.inPi(3 * PI / 2), -PI / 2},
        {"inPi(-3pi/2)", t.inPi(-3 * PI / 2), PI / 2},
        {"inPi(pi)", t.inPi(PI), PI},
        {"inPi(3pi)", t.inPi(3 * PI), PI},
        {"Tan(pi/4)", t.Tan(PI / 4), 1},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.got, c.want, 1e-12) << c.what;

    double s, c;
    t.sinCos(PI / 6, s, c);
    EXPECT_NEAR(s, 0.5, 1e-15);
    EXPECT_NEAR(c, std::sqrt(3.0) / 2, 1e-15);
}

TEST(Trig, NormalisingAgreesWithWholeTurnsAndSurvivesNonFiniteInput)
{
    Ttrig t;
    for (double v : {-20.0, -7.0, -6.3, -3.2, -0.001, 0.5, 3.2, 6.2, 6.3, 12.6, 40.0, 123.456}) {
        EXPECT_NEAR(t.in2pi(v), loopIn2pi(v), 1e-12) << v;
        EXPECT_NEAR(t.inPi(v), loopInPi(v), 1e-12) << v;
    }
    // Ranges as the turn-by-turn forms give them.
    for (double v : {-1e9, -12345.678, 9876.5, 1e12, 1e300, -1e300}) {
        const double a = t.in2pi(v), b = t.inPi(v);
        EXPECT_TRUE(a >= 0 && a <= 2 * PI) << v << " -> " << a;
        EXPECT_TRUE(b >= -PI && b <= PI) << v << " -> " << b;
    }
    EXPECT_TRUE(std::isnan(t.in2pi(NaN)));
    EXPECT_TRUE(std::isnan(t.inPi(NaN)));
    EXPECT_TRUE(std::isnan(t.in2pi(Inf)));
    EXPECT_TRUE(std::isnan(t.in2pi(-Inf)));
    EXPECT_TRUE(std::isnan(t.inPi(Inf)));
    EXPECT_TRUE(std::isnan(t.inPi(-Inf)));
}

TEST(Trig, DirectionsAndTriangleAngles)
{
    Ttrig t;
    // north then east is a right turn (clockwise, positive); north then west a left one
    EXPECT_NEAR(t.changeOfDirection(0, 0, 0, 1, 1, 1), PI / 2, 1e-12);
    EXPECT_NEAR(t.changeOfDirection(0, 0, 0, 1, -1, 1), -PI / 2, 1e-12);
    // heading south-west then south-east crosses the -pi/pi seam: a left turn of pi/2
    EXPECT_NEAR(t.changeOfDirection(0, 0, -1, -1, 0, -2), -PI / 2, 1e-12);

    EXPECT_NEAR(t.AngleFromKnownSides(5, 3, 4), PI / 2, 1e-12);
    EXPECT_NEAR(t.AngleFromKnownSides(1, 1, 1), PI / 3, 1e-12);
    EXPECT_EQ(t.AngleFromKnownSides(7, 3, 4), 0);   // b + c <= a
    EXPECT_EQ(t.AngleFromKnownSides(1, 0, 0), 0);
    EXPECT_NEAR(t.AngleBetweenLines(1, 0, 0, 0, 0, 1), PI / 2, 1e-12);
    EXPECT_NEAR(t.AngleBetweenLines(1, 0, 0, 0, 0, 0, 0, 0, 1), PI / 2, 1e-12);
}

TEST(Trig, DistancesAndFootPoints)
{
    Ttrig t;
    EXPECT_EQ(t.getdistance(0, 0), 0);
    EXPECT_EQ(t.getdistance(3, 4), 5);
    EXPECT_EQ(t.getdistance(1, 1, 4, 5), 5);
    EXPECT_EQ(t.getdistance(0, 0, 0, 2, 3, 6), 7);

    struct Case { double x, y, u, xc, yc, dist; } cases[] = {
        {5, 3, 0.5, 5, 0, 3},      // foot inside the segment
        {-3, 4, -0.3, 0, 0, 5},    // before the first end
        {13, 4, 1.3, 10, 0, 5},    // beyond the second end
    };
    for (const auto& c : cases) {
        double u, xc, yc;
        EXPECT_NEAR(t.DistanceTo(c.x, c.y, 0, 0, 10, 0, u, xc, yc), c.dist, 1e-12);
        EXPECT_NEAR(u, c.u, 1e-12);
        EXPECT_EQ(xc, c.xc);
        EXPECT_EQ(yc, c.yc);
    }
    double u = 9, xc, yc;
    EXPECT_EQ(t.DistanceTo(3, 4, 0, 0, 0, 0, u, xc, yc), 5);   // zero-length segment
    EXPECT_EQ(u, 0);

    // strictly less: exactly d away is not near
    EXPECT_FALSE(t.DistanceLessThan(5, 3, 0, 0, 10, 0, 3));
    EXPECT_TRUE(t.DistanceLessThan(5, 3, 10, 0, 0, 0, 3.01));
    EXPECT_EQ(t.xc, 5);
    EXPECT_EQ(t.yc, 0);
    EXPECT_NEAR(t.u, 0.5, 1e-12);
    EXPECT_FALSE(t.DistanceLessThan(20, 0, 0, 0, 10, 0, 3));   // outside the grown box

    double d = 2;
    EXPECT_TRUE(t.DistanceLessThan(1, 1, 2, 2, d));
    EXPECT_NEAR(d, std::sqrt(2.0), 1e-15);
    d = 1;
    EXPECT_FALSE(t.DistanceLessThan(1, 1, 2, 2, d));   // inside the square, not the circle
    EXPECT_EQ(d, 1);

    double x, y;
    t.getCut(0, 0, 10, 20, 0.25, x, y);
    EXPECT_EQ(x, 2.5);
    EXPECT_EQ(y, 5);
}

TEST(Trig, SidesOfALine)
{
    Ttrig t;
    EXPECT_TRUE(t.rightOfLine(0, -1, 0, 0, 1, 0));
    EXPECT_FALSE(t.rightOfLine(0, 1, 0, 0, 1, 0));
    bool on = false;
    EXPECT_FALSE(t.rightOfLine(5, 0, 0, 0, 1, 0, on));
    EXPECT_TRUE(on);
    EXPECT_TRUE(t.rightOfLine(5, -2, 0, 0, 1, 0, on));
    EXPECT_FALSE(on);
    EXPECT_TRUE(t.rightOrOnLine(5, 0, 0, 0, 1, 0));
    EXPECT_FALSE(t.rightOrOnLine(5, 0.1, 0, 0, 1, 0));
}

TEST(Trig, BoxesAndTriangleExtents)
{
    Ttrig t;
    EXPECT_TRUE(t.inBox(1, 1, 0, 0, 1, 1));
    EXPECT_FALSE(t.inBox(1.1, 1, 0, 0, 1, 1));
    EXPECT_TRUE(t.BoxesIntersect(0, 0, 1, 1, 1, 1, 2, 2));
    EXPECT_FALSE(t.BoxesOverlap(0, 0, 1, 1, 1, 1, 2, 2));
    EXPECT_TRUE(t.BoxesOverlap(0, 0, 1, 1, 0.5, 0.5, 2, 2));
    EXPECT_FALSE(t.BoxesIntersect(0, 0, 1, 1, 1.5, 0, 2, 1));
    // corners in any order
    EXPECT_TRUE(t.ExtentsIntersect(1, 1, 0, 0, 2, 2, 1, 1));
    EXPECT_FALSE(t.ExtentsIntersect(1, 1, 0, 0, 3, 3, 2, 2));

    EXPECT_TRUE(t.TriangleInBox(5, 5, 20, 5, 5, 20, 0, 0, 10, 10));
    EXPECT_TRUE(t.TriangleInBox(10, 10, 20, 10, 10, 20, 0, 0, 10, 10));   // touching corner
    EXPECT_FALSE(t.TriangleInBox(11, 0, 20, 0, 11, 5, 0, 0, 10, 10));
    // pixel rectangle 0..10 wide: its right side is at left + width
    const QRect box(0, 0, 10, 10);
    EXPECT_TRUE(t.TriangleInBox(10, 0, 20, 0, 10, 5, box));
    EXPECT_FALSE(t.TriangleInBox(11, 0, 20, 0, 11, 5, box));
    EXPECT_FALSE(t.TriangleInBox(0, -9, 5, -9, 0, -1, box));

    double l, b, r, tp;
    t.triangleExtent(3, -1, -2, 4, 5, 0, l, b, r, tp);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(r, 5);
    EXPECT_EQ(tp, 4);
}

TEST(Trig, PointsInOrOnTriangles)
{
    Ttrig t;
    // a right triangle with a vertical and a horizontal edge, and a slanted one
    const double tri[6] = {0, 0, 0, 10, 10, 0};
    auto in = [&](double x, double y) { return t.InOrOnTriangle(x, y, tri[0], tri[1], tri[2], tri[3], tri[4], tri[5]); };
    struct Case { double x, y; bool want; } cases[] = {
        {0, 0, true}, {0, 10, true}, {10, 0, true},   // corners
        {0, 5, true},                                 // on the vertical edge
        {5, 0, true},                                 // on the horizontal edge
        {5, 5, true},                                 // on the slanted edge
        {3, 3, true},                                 // inside
        {5.0001, 5, false}, {-0.0001, 5, false}, {5, -0.0001, false},   // just outside
        {0, 11, false}, {11, 0, false},
        {10, 5, false},                               // beside the corner at x = 10
    };
    for (const auto& c : cases) EXPECT_EQ(in(c.x, c.y), c.want) << c.x << "," << c.y;

    // a triangle with no vertical edge and the corners in the other order
    EXPECT_TRUE(t.InOrOnTriangle(2, 1, 0, 0, 4, 4, 5, 0));
    EXPECT_TRUE(t.InOrOnTriangle(4, 4, 0, 0, 4, 4, 5, 0));
    EXPECT_FALSE(t.InOrOnTriangle(1, 2, 0, 0, 4, 4, 5, 0));
}

TEST(Trig, ToleranceComparisons)
{
    Ttrig t;
    EXPECT_EQ(t.equality, 1e-6);
    EXPECT_EQ(t.defEquality, 1e-6);
    EXPECT_TRUE(t.equal(1.0, 1.0000009));
    EXPECT_FALSE(t.equal(1.0, 1.000002));
    EXPECT_TRUE(t.equal(xyrec{1, 2}, xyrec{1.0000005, 1.9999995}));
    EXPECT_FALSE(t.equal(xyrec{1, 2}, xyrec{1, 2.1}));
    t.equality = 0.5;
    EXPECT_TRUE(t.equal(1.0, 1.4));
    t.equality = t.defEquality;

    EXPECT_FALSE(t.greater(1, 1 + 1e-13));
    EXPECT_FALSE(t.greater(1 + 1e-13, 1));
    EXPECT_TRUE(t.lesserEqual(1 + 1e-13, 1));
    EXPECT_TRUE(t.greaterEqual(1, 1 + 1e-13));
    EXPECT_TRUE(t.greater(1 + 1e-9, 1));
    EXPECT_TRUE(t.lesser(1, 1 + 1e-9));
    EXPECT_FALSE(t.lesser(0, 1e-13));   // the absolute floor near zero
    EXPECT_TRUE(t.greater(1e6 + 1e-5, 1e6));

    EXPECT_TRUE(t.lessthan(1, 2, 3));
    EXPECT_FALSE(t.lessthan(2, 2, 3));
    EXPECT_TRUE(t.morethan(4, 1, 2, 3));
    EXPECT_FALSE(t.morethan(3, 1, 2, 3));
    EXPECT_EQ(t.greatest(1, 5, 3, 2), 5);
    EXPECT_EQ(t.least(4, 5, -3), -3);
    double a = 3, b = 1;
    t.order(a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
    int i = 7, j = 2;
    t.order(i, j);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(j, 7);
    t.swap(a, b);
    EXPECT_EQ(a, 3);
    EXPECT_FALSE(t.clockwise());
}
