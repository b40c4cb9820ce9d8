// The line service's life cycle and core measures on small figures with known answers.
#include "test_astro.h"
#include "i_Geom.h"
#include "i_GeomClip.h"
#include "i_base_run.h"
#include "i_message.h"
#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class GeomCoreTest : public AstroTest {
protected:
    TlineMan lm;
    void SetUp() override
    {
        AstroTest::SetUp();
        trig->equality = trig->defEquality;
    }
    void TearDown() override { trig->equality = trig->defEquality; }
};

// ---- life cycle ----

TEST_F(GeomCoreTest, CreationBuildsHelpersAndTheSharedClipperOnce)
{
    EXPECT_NE(lm.polyIntersect, nullptr);
    EXPECT_NE(lm.curve, nullptr);
    EXPECT_NE(lm.hit(), nullptr);
    EXPECT_FALSE(lm.debug);
    EXPECT_FALSE(lm.assumeBounds);
    EXPECT_FALSE(lm.snaptocorners);
    ASSERT_NE(clipper, nullptr);
    Tclipper* first = clipper;
    { TlineMan other; }
    EXPECT_EQ(clipper, first);   // a later service keeps the shared clipper, and does not free it

    TlineMan* saved = lineMan;
    lineMan = new TlineMan;
    finalizeGeometry();
    EXPECT_EQ(lineMan, nullptr);
    EXPECT_EQ(clipper, nullptr);
    finalizeGeometry();   // twice is harmless
    lineMan = saved;
    { TlineMan again; }
    EXPECT_NE(clipper, nullptr);   // made anew by the next service
}

// ---- segment crossing ----

struct CrossCase {
    const char* what;
    xyrec p1, p2, p3, p4;
    bool assumeBounds;
    bool result;
    int status;
    double u1, u2;
};

TEST_F(GeomCoreTest, LinesCrossStatusAndParameters)
{
    const CrossCase cases[] = {
        {"shared start", {0, 0}, {1, 1}, {0, 0}, {1, -1}, false, false, 256, 0, 0},
        {"start on end", {0, 0}, {1, 1}, {1, -1}, {0, 0}, false, false, 512, 0, 1},
        {"end on start", {0, 0}, {1, 1}, {1, 1}, {2, 0}, false, false, 1024, 1, 0},
        {"shared end", {0, 0}, {1, 1}, {2, 0}, {1, 1}, false, false, 2048, 1, 1},
        {"same segment: last match", {0, 0}, {1, 1}, {0, 0}, {1, 1}, false, false, 2048, 1, 1},
        {"crossing X", {0, 0}, {2, 2}, {0, 2}, {2, 0}, false, true, 192, 0.5, 0.5},
        {"T touch", {0, 0}, {2, 0}, {1, 0}, {1, 1}, false, true, 64, 0.5, 0},
        {"apart, boxes meet", {0, 0}, {2, 2}, {2, 0}, {1.5, 0.5}, false, false, 0, 0.5, 2},
        {"collinear overlap", {0, 0}, {2, 0}, {1, 0}, {3, 0}, false, true, 38, -0.5, 0.5},
        {"vertical collinear overlap", {0, 0}, {0, 2}, {0, 1}, {0, 3}, false, true, 38, -0.5, 0.5},
        {"segment 1 inside 2", {1, 0}, {2, 0}, {0, 0}, {3, 0}, false, true, 50, 1.0 / 3, 2.0 / 3},
        {"segment 2 inside 1", {0, 0}, {3, 0}, {1, 0}, {2, 0}, false, true, 14, 1.0 / 3, 2.0 / 3},
        {"collinear apart, box test", {0, 0}, {1, 0}, {2, 0}, {3, 0}, false, false, 0, 0, 0},
        {"collinear apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, true, false, 2, 2, 3},
        {"parallel, box test", {0, 0}, {2, 0}, {0, 1}, {2, 1}, false, false, 0, 0, 0},
        {"parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, true, false, 1, 0, 0},
        {"parallel diagonals", {0, 0}, {2, 2}, {1, 0}, {3, 2}, false, false, 1, 0.25, 0},
        {"segment 2 a point inside 1", {0, 0}, {2, 0}, {1, 0}, {1, 0}, false, false, 14, 0.5, 0.5},
        {"segment 1 a point", {1, 0}, {1, 0}, {0, 0}, {2, 0}, false, false, 0, 0, 0},
    };
    for (const CrossCase& c : cases) {
        SCOPED_TRACE(c.what);
        lm.assumeBounds = c.assumeBounds;
        int status = -1;
        EXPECT_EQ(lm.linesCross(c.p1.x, c.p1.y, c.p2.x, c.p2.y, c.p3.x, c.p3.y, c.p4.x, c.p4.y, status), c.result);
        EXPECT_EQ(status, c.status);
        if (c.status != 0 || c.result || c.u2 != 0) {   // a failed box test leaves them alone
            EXPECT_NEAR(lm.u1, c.u1, 1e-12);
            EXPECT_NEAR(lm.u2, c.u2, 1e-12);
        }
        // the forms without a status argument leave it in crossstatus
        EXPECT_EQ(lm.linesCross(c.p1, c.p2, c.p3, c.p4), c.result);
        EXPECT_EQ(lm.crossstatus, c.status);
    }
}

TEST_F(GeomCoreTest, LinesCrossPointsAndNearMisses)
{
    ASSERT_TRUE(lm.linesCross(0, 0, 2, 2, 0, 2, 2, 0));
    EXPECT_DOUBLE_EQ(lm.xc(), 1);
    EXPECT_DOUBLE_EQ(lm.yc(), 1);

    // A shared end moved by 1e-9 is a crossing at the end, within the tolerance.
    ASSERT_TRUE(lm.linesCross(0, 0, 1, 1, 1e-9, 0, 1, -1));
    EXPECT_NEAR(lm.u1, 0, 1e-6);
    EXPECT_NEAR(lm.u2, 0, 1e-6);

    // A miss by less than the tolerance is a crossing; by more it is not.
    lm.assumeBounds = true;
    EXPECT_TRUE(lm.linesCross(0, 0, 1, 0, 1 + 5e-7, -1, 1 + 5e-7, 1));
    EXPECT_FALSE(lm.linesCross(0, 0, 1, 0, 1 + 1e-4, -1, 1 + 1e-4, 1));
    lm.assumeBounds = false;
    EXPECT_FALSE(lm.linesCross(0, 0, 1, 0, 1 + 5e-7, -1, 1 + 5e-7, 1));   // the boxes do not meet

    // Shared end points name the touching point.
    lm.linesCross(0, 0, 1, 1, 1, 1, 2, 0);
    EXPECT_DOUBLE_EQ(lm.xc(), 1);
    EXPECT_DOUBLE_EQ(lm.yc(), 1);

    // NaN never crosses, with or without the box test.
    for (bool assume : {false, true}) {
        lm.assumeBounds = assume;
        EXPECT_FALSE(lm.linesCross(kNaN, 0, 1, 1, 0, 1, 1, 0));
        EXPECT_FALSE(lm.linesCross(0, 0, 1, 1, 0, 1, kNaN, kNaN));
    }
}

TEST_F(GeomCoreTest, LinesCrossWithZeroToleranceBeepsOnExactParallels)
{
    trig->equality = 0;
    lm.assumeBounds = true;
    int status = -1;
    EXPECT_FALSE(lm.linesCross(0, 0, 2, 0, 0, 0.5, 2, 0.5, status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(lm.linesCross(0, 0, 2, 2, 0, 2, 2, 0, status));
}

TEST_F(GeomCoreTest, CrossingTracesReachTheUserOnlyUnderDebug)
{
    QStringList shown;
    TmessageHook previous = setMessageHook([&](TmessageKind, const QString& text) {
        shown << text;
        return false;
    });
    lm.linesCross(0, 0, 2, 0, 1, 0, 3, 0);   // collinear: "a1", then "a2"
    lm.linesCross(0, 0, 2, 2, 0, 2, 2, 0);   // proper: the two parameters
    EXPECT_TRUE(shown.isEmpty());
    lm.debug = true;
    lm.linesCross(0, 0, 2, 0, 1, 0, 3, 0);
    lm.linesCross(0, 0, 2, 2, 1, 0, 3, 2);   // parallel apart: "a1" only
    EXPECT_EQ(shown, QStringList({"a1", "a2", "a1"}));
    lm.linesCross(0, 0, 2, 2, 0, 2, 2, 0);
    ASSERT_EQ(shown.size(), 4);
    EXPECT_TRUE(shown[3].contains("0.5"));
    setMessageHook(previous);
}

// ---- distance to an infinite line ----

struct InfiniteCase {
    double x, y, x1, y1, x2, y2;
    double d, u, xc, yc;
    bool right;
};

TEST_F(GeomCoreTest, DistanceToInfiniteLine)
{
    const InfiniteCase cases[] = {
        {1, 1, 0, 0, 2, 0, 1, 0.5, 1, 0, false},
        {1, -1, 0, 0, 2, 0, 1, 0.5, 1, 0, true},
        {3, 1, 0, 0, 2, 0, 1, 1.5, 3, 0, false},    // beyond the end: the line, not the segment
        {-2, -2, 0, 0, 1, 1, 0, -2, -2, -2, false},  // on the line: exactly 0, u and foot still set
        {5, 7, 1, 1, 1, 1, 0, 0, 1, 1, false},      // the two line points equal: 0, u = 0
    };
    for (const InfiniteCase& c : cases) {
        double u = -9, xc = -9, yc = -9;
        bool right = !c.right;
        const double d = lm.DistanceToInfiniteLine(c.x, c.y, c.x1, c.y1, c.x2, c.y2, u, xc, yc, right);
        EXPECT_DOUBLE_EQ(d, c.d);
        EXPECT_DOUBLE_EQ(u, c.u);
        EXPECT_DOUBLE_EQ(xc, c.xc);
        EXPECT_DOUBLE_EQ(yc, c.yc);
        EXPECT_EQ(right, c.right);
    }
    double u, xc, yc, zc;
    EXPECT_DOUBLE_EQ(lm.DistanceToInfiniteLine(0, 1, 1, 0, 0, 0, 4, 0, 0, u, xc, yc, zc), std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(u, 0);
    // coinciding line points: the distance to that point
    EXPECT_DOUBLE_EQ(lm.DistanceToInfiniteLine(3, 4, 12, 0, 0, 0, 0, 0, 0, u, xc, yc, zc), 13);
    EXPECT_DOUBLE_EQ(u, 0);
}

// ---- lengths, areas, bounds ----

const Txyvalues kHook = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};   // length 6

TEST_F(GeomCoreTest, LineLengths)
{
    EXPECT_EQ(lm.linelength(Txyvalues{}), 0);
    EXPECT_EQ(lm.linelength(Txyvalues{{3, 4}}), 0);
    EXPECT_DOUBLE_EQ(lm.linelength(Txyvalues{{0, 0}, {3, 0}, {3, 4}}), 7);
    EXPECT_DOUBLE_EQ(lm.linelength(TpolyXyValues{kHook, {}, {{0, 0}, {3, 4}}}), 11);
    EXPECT_DOUBLE_EQ(lm.linelength(Tpoints{{0, 0}, {3, 4}, {3, 0}}), 9);

    struct { double a, b, len; } between[] = {
        {0.5, 2.5, 4}, {2.5, 0.5, 4}, {0.25, 0.75, 1}, {1, 1, 0}, {1, 2, 2},
        {0, 3, 6}, {-1, 10, 6}, {kNaN, 1.5, 3},   // outside the line: clamped to it
    };
    for (const auto& c : between)
        EXPECT_DOUBLE_EQ(lm.linelength(kHook, c.a, c.b), c.len) << c.a << " " << c.b;
    EXPECT_EQ(lm.linelength(Txyvalues{{1, 1}}, 0, 5), 0);
}

TEST_F(GeomCoreTest, SignedAreasAndOrientation)
{
    struct { const char* what; Txyvalues ring; double area; bool clockwise; } cases[] = {
        {"empty", {}, 0, true},
        {"one point", {{4, 4}}, 0, true},
        {"open square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 1, true},
        {"closed square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}, 1, true},
        {"counter-clockwise", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, -1, false},
        {"open raised square: no closing edge", {{0, 1}, {0, 2}, {1, 2}, {1, 1}}, 2, true},
        {"L shape", {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {0, 0}}, 3, true},
    };
    for (const auto& c : cases) {
        lm.fclockwise = !c.clockwise;
        EXPECT_DOUBLE_EQ(lm.area(c.ring), c.area) << c.what;
        EXPECT_EQ(lm.clockwise(), c.clockwise) << c.what;
    }
    // the raised square closed through the extra vertex
    EXPECT_DOUBLE_EQ(lm.area(Txyvalues{{0, 1}, {0, 2}, {1, 2}, {1, 1}}, 0, 1), 1);
    EXPECT_DOUBLE_EQ(lm.area(Txyvalues{{0, 1}, {1, 1}, {1, 2}, {0, 2}}, 0, 1), -1);
    EXPECT_FALSE(lm.clockwise());

    // outer clockwise 4 x 4 less a counter-clockwise unit hole; orientation of the last part
    const TpolyXyValues holed = {{{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}},
                                 {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}};
    EXPECT_DOUBLE_EQ(lm.area(holed), 15);
    EXPECT_FALSE(lm.clockwise());
}

TEST_F(GeomCoreTest, PixelAreaOfALargeCanvasDoesNotOverflow)
{
    const Tpoints square = {{0, 0}, {0, 60000}, {60000, 60000}, {60000, 0}, {0, 0}};
    EXPECT_DOUBLE_EQ(lm.area(square), 3.6e9);
    EXPECT_TRUE(lm.clockwise());
    EXPECT_DOUBLE_EQ(lm.area(Tpoints{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), -100);
    EXPECT_FALSE(lm.clockwise());
}

TEST_F(GeomCoreTest, Bounds)
{
    double x1 = 9, y1 = 9, x2 = 9, y2 = 9;
    lm.bounds(x1, y1, x2, y2, Txyvalues{});
    EXPECT_EQ(x1 + y1 + x2 + y2, 36);   // nothing to measure: untouched
    lm.bounds(x1, y1, x2, y2, Txyvalues{{-1, 5}, {3, -2}, {0, 0}});
    EXPECT_EQ(std::vector<double>({x1, y1, x2, y2}), std::vector<double>({-1, -2, 3, 5}));
    // an empty first part: the first vertex met starts the box (not 0, 0)
    lm.bounds(x1, y1, x2, y2, TpolyXyValues{{}, {{5, 6}, {7, 8}}, {{6, 9}}});
    EXPECT_EQ(std::vector<double>({x1, y1, x2, y2}), std::vector<double>({5, 6, 7, 9}));
    int a1, b1, a2, b2;
    lm.bounds(a1, b1, a2, b2, Tpoints{{10, 20}, {-5, 30}});
    EXPECT_EQ(std::vector<int>({a1, b1, a2, b2}), std::vector<int>({-5, 20, 10, 30}));
}

// ---- points along a line ----

TEST_F(GeomCoreTest, LinePercentPoint)
{
    const Txyvalues line = {{0, 0}, {2, 0}, {2, 2}};   // length 4
    struct { double percent, x, y, dx, dy, vc, u1; } cases[] = {
        {25, 1, 0, 1, 0, 0, 0.5},
        {50, 2, 0, 1, 0, 0, 1},
        {75, 2, 1, 0, 1, 1, 0.5},
        {100, 2, 2, 0, 1, 1, 1},
        {-25, -1, 0, 1, 0, 0, -0.5},   // before the start, along the first segment
        {125, 2, 3, 0, 1, 1, 1.5},     // beyond the end, along the last
    };
    for (const auto& c : cases) {
        double x, y, dx, dy;
        lm.LinePercentPoint(x, y, dx, dy, line, c.percent);
        EXPECT_DOUBLE_EQ(x, c.x) << c.percent;
        EXPECT_DOUBLE_EQ(y, c.y) << c.percent;
        EXPECT_DOUBLE_EQ(dx, c.dx) << c.percent;
        EXPECT_DOUBLE_EQ(dy, c.dy) << c.percent;
        EXPECT_DOUBLE_EQ(lm.vc(), c.vc) << c.percent;
        EXPECT_DOUBLE_EQ(lm.u1, c.u1) << c.percent;
        double u = -1;
        lm.LinePercentPoint(u, line, c.percent);
        EXPECT_DOUBLE_EQ(u, c.vc + c.u1) << c.percent;
    }

    // 150 % of a single segment of length 2: one unit beyond the end
    double x, y;
    lm.LinePercentPoint(x, y, Txyvalues{{0, 0}, {0, 2}}, 150);
    EXPECT_DOUBLE_EQ(x, 0);
    EXPECT_DOUBLE_EQ(y, 3);

    // 100 %: the direction of the last segment with a length
    double dx = 0, dy = 0;
    lm.LinePercentPoint(x, y, dx, dy, Txyvalues{{0, 0}, {2, 0}, {2, 0}}, 100);
    EXPECT_EQ(std::vector<double>({x, y, dx, dy}), std::vector<double>({2, 0, 1, 0}));

    // a length whose 100 % rounds a hair above itself still ends at the end, not the start
    const double L = 21.659939713061338;
    ASSERT_GT(L * 100 / 100, L);
    lm.LinePercentPoint(x, y, Txyvalues{{0, 0}, {L, 0}}, 100);
    EXPECT_DOUBLE_EQ(x, L);
}

TEST_F(GeomCoreTest, LinePercentPointAtTheStartKeepsTheLastDirection)
{
    // At a target of 0 only the point is set: direction, segment and fraction stay from before.
    double x = 9, y = 9, dx = 0.6, dy = 0.8;
    lm.setVc(3);
    lm.u1 = 0.25;
    lm.LinePercentPoint(x, y, dx, dy, Txyvalues{{1, 1}, {5, 1}}, 0);
    EXPECT_EQ(std::vector<double>({x, y, dx, dy, lm.vc(), lm.u1}), std::vector<double>({1, 1, 0.6, 0.8, 3, 0.25}));
    lm.LinePercentPoint(x, y, dx, dy, Txyvalues{{2, 2}, {2, 2}}, 50);   // no length
    EXPECT_EQ(std::vector<double>({x, y, dx, dy, lm.vc()}), std::vector<double>({2, 2, 0.6, 0.8, 3}));
    lm.LinePercentPoint(x, y, dx, dy, Txyvalues{{7, 7}}, 150);   // one point: nothing to extrapolate
    EXPECT_EQ(std::vector<double>({x, y}), std::vector<double>({7, 7}));
    lm.LinePercentPoint(x, y, dx, dy, Txyvalues{}, 50);   // empty: all left
    EXPECT_EQ(std::vector<double>({x, y}), std::vector<double>({7, 7}));
    lm.LinePercentPoint(x, y, dx, dy, Txyvalues{{3, 3}, {3, 3}, {4, 3}}, -10);   // first segment without length
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));

    // the position form gives the first vertex's position, 0, not what vc and u1 still hold
    double u = -1;
    lm.LinePercentPoint(u, Txyvalues{{1, 1}, {5, 1}}, 0);
    EXPECT_EQ(u, 0);
}

TEST_F(GeomCoreTest, PixelPercentPointsAndDistancesFromTheEnds)
{
    const Tpoints line = {{0, 0}, {10, 0}};
    int x = -1, y = -1;
    lm.LinePercentPoint(x, y, Tpoints{{0, 0}, {3, 0}}, 50);   // 1.5 rounds to even
    EXPECT_EQ(x, 2);
    lm.LinePercentPoint(x, y, Tpoints{{0, 0}, {5, 0}}, 50);   // 2.5 rounds to even
    EXPECT_EQ(x, 2);
    lm.LineMidPoint(x, y, Tpoints{{0, 0}, {0, 8}, {8, 8}});
    EXPECT_EQ(QPoint(x, y), QPoint(0, 8));
    double fx, fy;
    lm.LineMidPoint(fx, fy, Txyvalues{{0, 0}, {0, 8}, {8, 8}});
    EXPECT_EQ(std::vector<double>({fx, fy}), std::vector<double>({0, 8}));

    struct { double distance; bool fromStart; int x; } cases[] = {
        {3, true, 3}, {3, false, 7}, {8, true, 5}, {8, false, 5}, {0, false, 10},
    };
    for (const auto& c : cases) {
        double dx = 0, dy = 0;
        lm.lineFromEnd(x, y, dx, dy, line, c.distance, c.fromStart);
        EXPECT_EQ(QPoint(x, y), QPoint(c.x, 0)) << c.distance << c.fromStart;
        EXPECT_EQ(dx, 1);
    }
    double dx = 0.5, dy = 0.5;
    lm.lineFromEnd(x, y, dx, dy, Tpoints{{4, 4}, {4, 4}}, 3, false);   // no length: its point
    EXPECT_EQ(QPoint(x, y), QPoint(4, 4));
}

TEST_F(GeomCoreTest, GetCut)
{
    struct { double u, x, y; } cases[] = {
        {0, 0, 0}, {0.5, 1, 0}, {1, 2, 0}, {1.5, 2, 1}, {3, 0, 2},
        {7, 0, 2}, {-2, 0, 0}, {kNaN, 0, 0},   // outside the line: its nearest end
    };
    for (const auto& c : cases) {
        double x = -1, y = -1;
        lm.getCut(kHook, c.u, x, y);
        EXPECT_DOUBLE_EQ(x, c.x) << c.u;
        EXPECT_DOUBLE_EQ(y, c.y) << c.u;
    }
    double x = 5, y = 5;
    lm.getCut(Txyvalues{}, 0, x, y);
    EXPECT_EQ(x + y, 10);
}

// ---- small helpers ----

TEST_F(GeomCoreTest, EqualAndClosedFollowTheSharedTolerance)
{
    EXPECT_TRUE(lm.equal({1, 1}, {1 + 0.9e-6, 1 - 0.9e-6}));
    EXPECT_FALSE(lm.equal({1, 1}, {1 + 1e-5, 1}));
    EXPECT_FALSE(lm.closed(Txyvalues{{1, 1}}));
    EXPECT_FALSE(lm.closed(Txyvalues{}));
    EXPECT_TRUE(lm.closed(Txyvalues{{0, 0}, {1, 0}, {1e-7, 0}}));
    EXPECT_FALSE(lm.closed(Txyvalues{{0, 0}, {1, 0}, {0.01, 0}}));
    trig->equality = 0.1;
    EXPECT_TRUE(lm.closed(Txyvalues{{0, 0}, {1, 0}, {0.01, 0}}));
}

TEST_F(GeomCoreTest, PseudoWidth)
{
    const Txyvalues square = {{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}};
    EXPECT_DOUBLE_EQ(lm.psuedoWidth(square), 4 / std::sqrt(8.0));
    EXPECT_DOUBLE_EQ(lm.psuedoWidth(0, 0, 4, 0, square), 1);
    EXPECT_EQ(lm.psuedoWidth(1, 1, 1, 1, square), 0);   // no distance: no width, not infinity
    EXPECT_EQ(lm.psuedoWidth(Txyvalues{}), 0);
}

TEST_F(GeomCoreTest, Centroids)
{
    struct { const char* what; Txyvalues ring; double x, y, area; } cases[] = {
        {"square", {{2, 1}, {2, 3}, {4, 3}, {4, 1}, {2, 1}}, 3, 2, 4},
        {"square, other way", {{2, 1}, {4, 1}, {4, 3}, {2, 3}, {2, 1}}, 3, 2, 4},
        {"L shape", {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {0, 0}}, 2.5 / 3, 2.5 / 3, 3},
        {"flat: middle of its extent", {{0, 5}, {4, 5}, {0, 5}}, 2, 5, 0},
    };
    for (const auto& c : cases) {
        double x = -1, y = -1;
        EXPECT_DOUBLE_EQ(lm.Centroid(c.ring, x, y), c.area) << c.what;
        EXPECT_NEAR(x, c.x, 1e-12) << c.what;
        EXPECT_NEAR(y, c.y, 1e-12) << c.what;
    }
    double x = -1, y = -1;
    const Txyvalues outer = {{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}};
    const Txyvalues hole = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    EXPECT_DOUBLE_EQ(lm.Centroid(TpolyXyValues{outer, hole}, x, y), 15);
    EXPECT_DOUBLE_EQ(x, 31.5 / 15);
    EXPECT_DOUBLE_EQ(y, 31.5 / 15);
    EXPECT_DOUBLE_EQ(lm.Centroid(TpolyXyValues{outer}, x, y), 16);
    EXPECT_DOUBLE_EQ(x, 2);
    // a hole as large as the outer ring leaves nothing to weigh: no NaN
    lm.Centroid(TpolyXyValues{outer, outer}, x, y);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
}

} // namespace
