// Ring orientation and nesting, loops of a crossing ring, and regions divided by chains.
#include "i_GeomIntersect.h"
#include "test_geom_shape.h"

#include <algorithm>
#include <functional>

namespace {

class StructureTest : public GeomShapeTest {
protected:
    // Total area of a set of polygons, holes subtracting.
    double totalArea(const TpolyPolyXYvalues& polys)
    {
        double a = 0;
        for (const TpolyXyValues& p : polys)
            a += lm->area(p);
        return a;
    }
};

// A closed square ring, clockwise (y up) unless ccw.
Txyvalues square(double x1, double y1, double x2, double y2, bool ccw = false)
{
    Txyvalues r{{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
    if (ccw)
        std::reverse(r.begin(), r.end());
    return r;
}

bool sameRing(const Txyvalues& a, const Txyvalues& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return false;
    return true;
}

} // namespace

TEST_F(StructureTest, CheckClockwiseOrientsOuterAndHoles)
{
    TpolyXyValues xy{square(0, 0, 10, 10, true), square(1, 1, 2, 2), square(3, 3, 4, 4, true)};
    lm->CheckClockwise(xy);
    EXPECT_GT(lm->area(xy[0]), 0);
    EXPECT_LT(lm->area(xy[1]), 0);
    EXPECT_LT(lm->area(xy[2]), 0);
    EXPECT_TRUE(sameRing(xy[2], square(3, 3, 4, 4, true)));   // already right: untouched
}

TEST_F(StructureTest, CheckClockwiseAndOrderPutsTheLargestFirst)
{
    TpolyXyValues xy{square(1, 1, 2, 2), square(0, 0, 10, 10, true), square(20, 20, 30, 30)};
    lm->CheckClockwiseAndOrder(xy);
    EXPECT_NEAR(lm->area(xy[0]), 100, 1e-9);   // the first of the two largest, made clockwise
    EXPECT_NEAR(lm->area(xy[1]), -1, 1e-9);
    EXPECT_NEAR(lm->area(xy[2]), -100, 1e-9);
    TpolyXyValues one{square(0, 0, 1, 1, true)};
    lm->CheckClockwiseAndOrder(one);
    EXPECT_GT(lm->area(one[0]), 0);
    TpolyXyValues none;
    lm->CheckClockwiseAndOrder(none);
    EXPECT_TRUE(none.empty());
}

TEST_F(StructureTest, CheckPolygonNormalisesByNesting)
{
    // outer given counter-clockwise, its hole clockwise, the hole first
    TpolyXyValues a{square(2, 2, 4, 4), square(0, 0, 10, 10, true)};
    lm->CheckPolygon(a);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_NEAR(lm->area(a[0]), 100, 1e-9);
    EXPECT_NEAR(lm->area(a[1]), -4, 1e-9);

    // a hole, the first square, the second (larger) square that holds the hole
    TpolyXyValues b{square(21, 1, 22, 2), square(0, 0, 5, 5), square(20, 0, 30, 10)};
    lm->CheckPolygon(b);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_NEAR(lm->area(b[0]), 100, 1e-9);
    EXPECT_NEAR(lm->area(b[1]), -1, 1e-9);
    EXPECT_NEAR(lm->area(b[2]), 25, 1e-9);

    // an island in a hole comes after the hole as an outer ring of its own, followed by its hole
    TpolyXyValues c{square(4.5, 4.5, 5.5, 5.5), square(3, 3, 7, 7), square(2, 2, 8, 8), square(0, 0, 10, 10)};
    lm->CheckPolygon(c);
    ASSERT_EQ(c.size(), 4u);
    const double want[] = {100, -36, 16, -1};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(lm->area(c[i]), want[i], 1e-9) << i;
}

TEST_F(StructureTest, CheckPolygonClosesRingsAndDropsEmptyOnes)
{
    TpolyXyValues xy{{{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {0, 3}, {3, 3}, {3, 0}}, {}, {{5, 5}}};
    lm->CheckPolygon(xy);
    ASSERT_EQ(xy.size(), 1u);
    EXPECT_TRUE(sameRing(xy[0], square(0, 0, 3, 3)));
    TpolyXyValues flat{{{0, 0}, {1, 1}, {2, 2}}};
    lm->CheckPolygon(flat);
    EXPECT_TRUE(flat.empty());
    TpolyXyValues odd{{{0, 0}, {NAN, 1}, {2, 0}, {0, 0}}, square(0, 0, 1, 1, true)};
    lm->CheckPolygon(odd);
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_GT(lm->area(odd[0]), 0);
}

TEST_F(StructureTest, ParentPolysGivesEachRingItsChildren)
{
    TpolyXyValues xy{square(0, 0, 10, 10, true), {{2, 2}, {2, 4}, {4, 4}, {4, 2}}};   // the hole open
    TpolyPolyXYvalues polys;
    lm->ParentPolys(xy, polys);
    ASSERT_EQ(polys.size(), 2u);
    ASSERT_EQ(polys[0].size(), 2u);
    EXPECT_NEAR(lm->area(polys[0][0]), 100, 1e-9);
    EXPECT_NEAR(lm->area(polys[0][1]), -4, 1e-9);
    ASSERT_EQ(polys[1].size(), 1u);
    EXPECT_NEAR(lm->area(polys[1][0]), 4, 1e-9);   // the hole's area as a polygon of its own
    EXPECT_EQ(xy[1].size(), 5u);                    // the caller's ring was closed
    EXPECT_NEAR(lm->area(xy[0]), -100, 1e-9);       // but not turned

    lm->ParentPolys(xy, polys, false);
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0].size(), 2u);
}

TEST_F(StructureTest, ParentPolysWithoutInnerIslandsKeepsHolesThatHoldIslands)
{
    TpolyXyValues xy{square(0, 0, 10, 10), square(2, 2, 8, 8), square(4, 4, 6, 6), square(20, 0, 21, 1)};
    TpolyPolyXYvalues all, some;
    lm->ParentPolys(xy, all, true);
    lm->ParentPolys(xy, some, false);
    EXPECT_EQ(all.size(), 4u);
    ASSERT_EQ(some.size(), 3u);   // the island, with no children, is only a hole of the hole
    EXPECT_NEAR(totalArea(some), 100 - 36 + 36 - 4 + 1, 1e-9);
    TpolyPolyXYvalues none{{square(0, 0, 1, 1)}};
    TpolyXyValues empty;
    lm->ParentPolys(empty, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(StructureTest, SplitIntoLoopsSeparatesCrossings)
{
    struct Case { Txyvalues ring; size_t loops; double area; };
    const Case cases[] = {
        {{{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}, 2, 2},                                  // figure eight
        {{{0, 0}, {6, 2}, {6, 0}, {3, 2}, {3, 0}, {0, 2}, {0, 0}}, 4, 2 + 0.5 + 0.5 + 2},  // zigzag, three crossings
        {{{0, 0}, {10, 0}, {10, 4}, {0, 4}, {0, 6}, {5, 6}, {5, -2}, {-1, -2}, {0, 0}}, 3, 10 + 20 + 11},   // one segment crossing twice
    };
    for (const Case& c : cases) {
        TpolyXyValues pxy;
        EXPECT_TRUE(lm->splitIntoLoops(c.ring, pxy));
        ASSERT_EQ(pxy.size(), c.loops);
        double sum = 0;
        for (const Txyvalues& loop : pxy) {
            EXPECT_TRUE(lm->closed(loop));
            sum += std::fabs(lm->area(loop));
            TpolyXyValues again;
            EXPECT_FALSE(lm->splitIntoLoops(loop, again));   // every loop is simple
        }
        EXPECT_NEAR(sum, c.area, 1e-9);
    }
}

TEST_F(StructureTest, SplitIntoLoopsLeavesSimpleAndShortRings)
{
    TpolyXyValues pxy{square(9, 9, 10, 10)};
    EXPECT_FALSE(lm->splitIntoLoops({{0, 0}, {1, 1}}, pxy));
    EXPECT_EQ(pxy.size(), 1u);   // untouched
    EXPECT_FALSE(lm->splitIntoLoops({{0, 0}, {1, 1}, {0, 0}}, pxy));
    ASSERT_EQ(pxy.size(), 1u);
    EXPECT_EQ(pxy[0].size(), 3u);
    EXPECT_FALSE(lm->splitIntoLoops(square(0, 0, 3, 3), pxy));
    ASSERT_EQ(pxy.size(), 1u);
    EXPECT_TRUE(sameRing(pxy[0], square(0, 0, 3, 3)));
    lm->polyIntersect->excludeends = true;
    lm->splitIntoLoops(square(0, 0, 3, 3), pxy);
    EXPECT_FALSE(lm->polyIntersect->excludeends);   // the run leaves the intersector's switch off
}

TEST_F(StructureTest, ManifoldOfABoxAddsUpToTheBox)
{
    TpolyPolyXYvalues faces;
    lm->MakeManifold(0, 0, 10, 10, {{{0, 4}, {10, 6}}}, faces);
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_NEAR(std::fabs(totalArea(faces)), 100, 1e-9);
    for (const TpolyXyValues& f : faces)
        EXPECT_GT(std::fabs(lm->area(f)), 30);

    // two chains crossing the box and a closed ring inside: the ring becomes a hole and a face
    lm->MakeManifold(0, 0, 10, 10, {{{0, 3}, {10, 3}}, {{0, 7}, {10, 7}}, square(4, 4, 5, 5)}, faces);
    ASSERT_EQ(faces.size(), 4u);
    EXPECT_NEAR(totalArea(faces), 100, 1e-9);
    // a chain outside every face is ignored
    lm->MakeManifold(0, 0, 10, 10, {{{20, 20}, {30, 30}}}, faces);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_NEAR(totalArea(faces), 100, 1e-9);
}

TEST_F(StructureTest, ManifoldChainThatDoesNotCutLeavesTheFace)
{
    TpolyPolyXYvalues faces;
    lm->MakeManifold(0, 0, 10, 10, {{{0, 4}, {10, 6}}, {{2, 2}, {3, 3}}}, faces);   // the second ends inside
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_NEAR(std::fabs(totalArea(faces)), 100, 1e-9);
}

TEST_F(StructureTest, ManifoldEllipseRingStartsAndEndsAtTheTop)
{
    TpolyPolyXYvalues faces;
    lm->MakeManifold(5, 5, 4, 2, 36, {}, faces);
    ASSERT_EQ(faces.size(), 1u);
    const Txyvalues& ring = faces[0][0];
    ASSERT_EQ(ring.size(), 37u);
    EXPECT_NEAR(ring.front().x, 5, 1e-12);
    EXPECT_NEAR(ring.front().y, 7, 1e-12);
    EXPECT_EQ(ring.back().x, ring.front().x);
    EXPECT_EQ(ring.back().y, ring.front().y);
    EXPECT_NEAR(ring[9].x, 9, 1e-12);   // a quarter on: the east end, so it ran clockwise
    lm->MakeManifold(5, 5, 4, 2, 0, {}, faces);
    EXPECT_TRUE(faces.empty());
}

TEST_F(StructureTest, ManifoldOfAPolygonCutsAndTakesClosedChainsAsHoles)
{
    const TpolyXyValues poly{square(0, 0, 10, 10)};
    TpolyPolyXYvalues results;
    lm->MakeManifold(poly, {{{0, 3}, {10, 3}}, square(1, 5, 2, 6, true), {{20, 20}, {30, 20}}}, results);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_NEAR(totalArea(results), 100 - 1, 1e-9);
    int withHole = 0;
    for (const TpolyXyValues& p : results)
        withHole += p.size() == 2;
    EXPECT_EQ(withHole, 1);
    // a hole stays a hole of the piece that holds it
    lm->MakeManifold({square(0, 0, 10, 10), square(6, 6, 8, 8, true)}, {{{0, 3}, {10, 3}}}, results);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_NEAR(totalArea(results), 100 - 4, 1e-9);
    lm->MakeManifold(poly, {}, results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(sameRing(results[0][0], poly[0]));
}

TEST_F(StructureTest, TransformsKeepPointsInside)
{
    // an L-shape with a hole, and points inside, outside and in the hole (none on an edge)
    const TpolyXyValues poly{{{0, 0}, {0, 10}, {4, 10}, {4, 4}, {10, 4}, {10, 0}, {0, 0}}, square(1, 1, 3, 3, true)};
    Txyvalues pts;
    for (double x = -0.5; x < 11; x += 1.1)
        for (double y = -0.5; y < 11; y += 1.3)
            pts.push_back({x, y});
    std::vector<bool> before;
    for (const xyrec& p : pts)
        before.push_back(lm->inPolygon(p.x, p.y, poly));
    ASSERT_GT(std::count(before.begin(), before.end(), true), 10);
    const std::function<void(TpolyXyValues&)> moves[] = {
        [&](TpolyXyValues& xy) { lm->shift(xy, -123.4, 56.7); },
        [&](TpolyXyValues& xy) { lm->rotate(xy, 3, -7, 2.2); },
        [&](TpolyXyValues& xy) { lm->stretch(xy, 1, 1, 3, 0.25); },
        [&](TpolyXyValues& xy) { lm->stretch(xy, 1, 1, -2, 1.5); },   // mirrored
        [&](TpolyXyValues& xy) { lm->stretch(xy, -5, 2, 0.5, 4, 33); },
    };
    for (size_t m = 0; m < std::size(moves); ++m) {
        TpolyXyValues moved = poly, p{pts};
        moves[m](moved);
        moves[m](p);
        for (size_t i = 0; i < pts.size(); ++i)
            EXPECT_EQ(lm->inPolygon(p[0][i].x, p[0][i].y, moved), before[i]) << "move " << m << " point " << i;
    }
}
