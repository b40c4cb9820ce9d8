// Transforms, resampling, slivers, axes and squaring of the line service.
#include "test_geom_shape.h"

namespace {

class ShapeTest : public GeomShapeTest {};

void expectPoints(const Txyvalues& got, const Txyvalues& want, double tol = 1e-9)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        if (tol == 0) {   // unchanged, infinities included
            EXPECT_EQ(got[i].x, want[i].x) << "point " << i;
            EXPECT_EQ(got[i].y, want[i].y) << "point " << i;
            continue;
        }
        EXPECT_NEAR(got[i].x, want[i].x, tol) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, tol) << "point " << i;
    }
}

double segLen(const xyrec& a, const xyrec& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Distance from p to the nearest segment of the line.
double offLine(const xyrec& p, const Txyvalues& line)
{
    double best = 1e300;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const xyrec a = line[i], b = line[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
        const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0;
        best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
    return best;
}

const Txyvalues kRect = {{0, 0}, {0, 2}, {10, 2}, {10, 0}, {0, 0}};   // first segment runs north

} // namespace

TEST_F(ShapeTest, RotateTurnsClockwiseWithYUp)
{
    struct Case { xyrec p, about; double radians; xyrec want; };
    const Case cases[] = {
        {{0, 1}, {0, 0}, M_PI / 2, {1, 0}},
        {{1, 0}, {0, 0}, M_PI / 2, {0, -1}},
        {{2, 1}, {1, 1}, M_PI, {0, 1}},
        {{3, 4}, {3, 4}, 1.0, {3, 4}},   // the centre itself stays
    };
    for (const Case& c : cases) {
        TpolyXyValues xy{{c.p}};
        lm->rotate(xy, c.about.x, c.about.y, c.radians);
        expectPoints(xy[0], {c.want});
    }
}

TEST_F(ShapeTest, StretchAlongTurnedAxes)
{
    const TpolyXyValues fig{{{1, 2}, {-3, 5}, {4, -1}}, {{0.5, 0.5}}};
    // rotation 0 is the plain stretch; turned by 90 degrees fx and fy swap; equal factors ignore the turn
    struct Case { double fx, fy, rotation, plainFx, plainFy; };
    const Case cases[] = {{2, 3, 0, 2, 3}, {2, 1, 90, 1, 2}, {0.5, 4, -90, 4, 0.5}, {3, 3, 37, 3, 3}};
    for (const Case& c : cases) {
        TpolyXyValues turned = fig, plain = fig;
        lm->stretch(turned, 1, -1, c.fx, c.fy, c.rotation);
        lm->stretch(plain, 1, -1, c.plainFx, c.plainFy);
        for (size_t k = 0; k < fig.size(); ++k)
            expectPoints(turned[k], plain[k]);
    }
    TpolyXyValues xy{{{3, 4}}};
    lm->stretch(xy, 1, 2, 2, -1);
    expectPoints(xy[0], {{5, 0}});
}

TEST_F(ShapeTest, ShiftMovesEveryPart)
{
    TpolyXyValues xy{{{0, 0}, {1, 1}}, {}, {{-2, 3}}};
    lm->shift(xy, 0.5, -2);
    expectPoints(xy[0], {{0.5, -2}, {1.5, -1}});
    EXPECT_TRUE(xy[1].empty());
    expectPoints(xy[2], {{-1.5, 1}});
}

TEST_F(ShapeTest, SnapOrdinatesCutsFractionsTowardZero)
{
    struct Case { double v, snap, want; };
    const Case cases[] = {
        {12.3456, 0.01, 12.34}, {-12.3456, 0.01, -12.34}, {3.74, 0.5, 3.5}, {-3.74, 0.5, -3.5}, {7, 0.25, 7},
        {3.74, 0, 3.74}, {3.74, -0.5, 3.74}, {3.74, NAN, 3.74},   // no grid: unchanged
    };
    for (const Case& c : cases) {
        TpolyXyValues xy{{{c.v, c.v}}};
        lm->snapOrdinates(xy, c.snap);
        EXPECT_NEAR(xy[0][0].x, c.want, 1e-9) << c.v << " by " << c.snap;
        EXPECT_NEAR(xy[0][0].y, c.want, 1e-9) << c.v << " by " << c.snap;
    }
}

TEST_F(ShapeTest, ResampleSpacesPointsEvenlyAndCutsCorners)
{
    Txyvalues line{{0, 0}, {10, 0}};
    lm->resample(line, 3);
    expectPoints(line, {{0, 0}, {10.0 / 3, 0}, {20.0 / 3, 0}, {10, 0}});

    Txyvalues ell{{0, 0}, {0, 3}, {3, 3}};   // length 6, count 3, step 2: the corner (0, 3) goes
    lm->resample(ell, 2);
    expectPoints(ell, {{0, 0}, {0, 2}, {1, 3}, {3, 3}});

    // many steps: exactly count + 1 points, all on the old line, the end kept
    const Txyvalues zig{{0, 0}, {1, 1}, {2, 0}, {2, 0}, {3, 1}, {3.3, 0.2}};
    Txyvalues z = zig;
    lm->resample(z, 0.01);
    const int count = roundEven(lm->linelength(zig) / 0.01);
    ASSERT_EQ(int(z.size()), count + 1);
    for (const xyrec& p : z)
        EXPECT_LT(offLine(p, zig), 1e-9);
    expectPoints({z.back()}, {zig.back()}, 0);
}

TEST_F(ShapeTest, ResampleLeavesLineWhenThereIsNothingToSpace)
{
    const Txyvalues lines[] = {{}, {{1, 1}}, {{0, 0}, {1, 0}}, {{2, 2}, {2, 2}, {2, 2}}, {{0, 0}, {INFINITY, 0}}};
    for (double maxgap : {0.0, -1.0, double(NAN), 2.5}) {   // 2.5 > twice the unit line: count 0
        for (const Txyvalues& l : lines) {
            Txyvalues xy = l;
            lm->resample(xy, maxgap);
            expectPoints(xy, l, 0);
        }
    }
}

TEST_F(ShapeTest, ResamplePixelLineRoundsToNearestPixel)
{
    Tpoints a{{0, 0}, {10, 0}};
    lm->resample(a, 3);
    EXPECT_EQ(a, (Tpoints{{0, 0}, {3, 0}, {7, 0}, {10, 0}}));
    Tpoints one{{4, 4}};
    lm->resample(one, 1);
    EXPECT_EQ(one, (Tpoints{{4, 4}}));
}

TEST_F(ShapeTest, ResampleWithoutLossKeepsEveryVertex)
{
    Txyvalues xy{{0, 0}, {2.5, 0}, {2.5, 2}, {2.5, 2.5}};
    lm->resampleWithoutloss(xy, 1);
    // 2.5 gets two points (thirds), exactly twice maxgap also two, 0.5 none
    expectPoints(xy, {{0, 0}, {2.5 / 3, 0}, {5.0 / 3, 0}, {2.5, 0}, {2.5, 2.0 / 3}, {2.5, 4.0 / 3}, {2.5, 2},
                      {2.5, 2.5}});
    for (const Txyvalues& line : {Txyvalues{{0, 0}, {5, 0}}, Txyvalues{{0, 0}, {INFINITY, 0}, {NAN, 1}}}) {
        Txyvalues same = line;
        lm->resampleWithoutloss(same, line[1].x == 5 ? 0 : 1);   // no gap, or no finite length
        ASSERT_EQ(same.size(), line.size());
    }
}

TEST_F(ShapeTest, RemoveShortSegmentsMergesIntoShorterNeighbour)
{
    struct Case { Txyvalues in; double minlength; bool result; Txyvalues want; };
    const Case cases[] = {
        {{{0, 0}, {10, 0}, {10.1, 0}, {20, 0}}, 1, true, {{0, 0}, {10, 0}, {20, 0}}},
        {{{0, 0}, {5, 0}, {5.1, 0}, {20, 0}}, 1, true, {{0, 0}, {5.1, 0}, {20, 0}}},   // the previous is shorter
        {{{0, 0}, {0.1, 0}, {10, 0}, {20, 0}}, 1, true, {{0, 0}, {10, 0}, {20, 0}}},   // start stays
        {{{0, 0}, {10, 0}, {20, 0}, {20.1, 0}}, 1, true, {{0, 0}, {10, 0}, {20.1, 0}}},   // end stays
        {{{0, 0}, {0.2, 0}, {0.4, 0}, {0.6, 0}}, 1, true, {{0, 0}, {0.6, 0}}},
        {{{0, 0}, {0.1, 0}}, 1, false, {{0, 0}, {0.1, 0}}},   // two points: nothing to merge into
        {{{0, 0}, {0.1, 0}, {5, 0}}, 0, false, {{0, 0}, {0.1, 0}, {5, 0}}},
        {{{0, 0}, {3, 0}, {6, 0}}, 1, false, {{0, 0}, {3, 0}, {6, 0}}},
        {{}, 1, false, {}},
    };
    for (const Case& c : cases) {
        Txyvalues xy = c.in;
        EXPECT_EQ(lm->removeShortSegments(xy, c.minlength), c.result);
        expectPoints(xy, c.want);
    }
}

TEST_F(ShapeTest, IsSliverScoresNearReversingTurns)
{
    // apex turn of 180 - 2*atan(0.5/10) degrees, about 174.3: one such turn is not enough
    auto thin = [](double halfBase, double len) { return Txyvalues{{0, 0}, {-halfBase, len}, {halfBase, len}, {0, 0}}; };
    const double t179 = std::tan(0.5 * kD2R) * 10, t176 = std::tan(2 * kD2R) * 10;
    Txyvalues ten;
    for (int i = 0; i < 9; ++i)
        ten.push_back({0.0 + (i % 2) * 1e-3, double(i)});
    ten.push_back(ten[0]);
    struct Case { Txyvalues xy; bool want; };
    const Case cases[] = {
        {thin(t179, 10), true},           // a 179-degree turn scores 2
        {thin(t176, 10), false},          // one 176-degree turn scores 1
        {{{0, 0}, {10, 0.01}, {0, 0.02}, {10, 0.03}, {0, 0}}, true},
        {{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}, false},
        {ten, false},                     // ten points never
        {{}, false}, {{{1, 1}}, false}, {{{0, 0}, {NAN, 1}, {2, 0}, {0, 0}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lm->isSliver(c.xy), c.want) << c.xy.size();
}

TEST_F(ShapeTest, PolyAxisIsLengthWeightedBearingModuloRightAngles)
{
    EXPECT_NEAR(lm->findPolyAxis(kRect), 0, 1e-12);
    TpolyXyValues turned{kRect};
    lm->rotate(turned, 3, 1, 10 * kD2R);
    EXPECT_NEAR(lm->findPolyAxis(turned[0]), 10 * kD2R, 1e-12);
    // a short crooked edge pulls the axis by its share of the length
    const Txyvalues crooked{{0, 0}, {0, 9}, {1, 10}};
    const double l2 = std::sqrt(2.0);
    EXPECT_NEAR(lm->findPolyAxis(crooked), (0 * 9 + (M_PI / 4) * l2) / (9 + l2), 1e-12);
    EXPECT_EQ(lm->findPolyAxis({}), 0);
    EXPECT_EQ(lm->findPolyAxis({{5, 5}}), 0);
}

TEST_F(ShapeTest, LongAxisFollowsTheLongerExtent)
{
    EXPECT_NEAR(lm->findLongPolyAxis(kRect), M_PI / 2, 1e-12);   // 10 wide, 2 high
    const Txyvalues tall{{0, 0}, {0, 10}, {2, 10}, {2, 0}, {0, 0}};
    EXPECT_NEAR(lm->findLongPolyAxis(tall), 0, 1e-12);
    TpolyXyValues turned{kRect};
    lm->rotate(turned, 0, 0, 100 * kD2R);   // axis 100 degrees, long side 190: -170
    EXPECT_NEAR(lm->findLongPolyAxis(turned[0]), -170 * kD2R, 1e-9);
}

TEST_F(ShapeTest, MakeSquareGivesRightAnglesAlongTheAxis)
{
    // a skewed rectangle with a nearly collinear extra vertex on its west side, turned by 30 degrees
    TpolyXyValues xy{{{0, 0}, {0.05, 5}, {0.2, 10}, {20, 10.3}, {20.1, 0.1}, {0, 0}}};
    lm->rotate(xy, 0, 0, 30 * kD2R);
    const double before = std::fabs(lm->area(xy[0]));
    const double axis = lm->findPolyAxis(xy[0]);
    lm->MakeSquare(xy);
    const Txyvalues& r = xy[0];
    ASSERT_EQ(r.size(), 5u);   // the extra vertex went
    EXPECT_NEAR(r.front().x, r.back().x, 1e-12);
    EXPECT_NEAR(r.front().y, r.back().y, 1e-12);
    // five rounds of squaring leave the edges within a small fraction of a degree of the axis
    for (size_t i = 0; i + 1 < r.size(); ++i) {
        const double b = std::atan2(r[i + 1].x - r[i].x, r[i + 1].y - r[i].y);
        EXPECT_NEAR(std::remainder(b - axis, M_PI / 2), 0, 1e-4) << "edge " << i;
    }
    EXPECT_NEAR(std::fabs(lm->area(r)), before, before * 0.05);
}

TEST_F(ShapeTest, MakeSquareLeavesDegenerateInputSafe)
{
    TpolyXyValues none;
    lm->MakeSquare(none);
    EXPECT_TRUE(none.empty());
    TpolyXyValues bits{{}, {{1, 1}}, {{0, 0}, {1, 1}}};
    lm->MakeSquare(bits);
    ASSERT_EQ(bits.size(), 3u);
    EXPECT_TRUE(bits[0].empty());
    TpolyXyValues spike{{{0, 0}, {0, 5}, {0, 0}, {0, 5}, {0, 0}}};   // every edge north or south
    lm->MakeSquare(spike);
    for (const xyrec& p : spike[0])
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}
