// Segment pairs and chain crossings on small figures with known answers.
#include "test_geom_clip.h"
#include "i_GeomIntersect.h"
#include "i_message.h"
#include <limits>

namespace {

// Two segments as eight numbers: segment 1 runs from (x1, y1) to (x2, y2), and segment 2 from (x3,
// y3) to (x4, y4).
struct Seg2 {
    double x1, y1, x2, y2, x3, y3, x4, y4;
};

// Goes through the setters rather than fields; the bearing test below shows that moving a segment
// this way updates its bearing.
void load(TlinesIntersect& li, const Seg2& s)
{
    li.setX1(s.x1);
    li.setY1(s.y1);
    li.setX2(s.x2);
    li.setY2(s.y2);
    li.setX3(s.x3);
    li.setY3(s.y3);
    li.setX4(s.x4);
    li.setY4(s.y4);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class SegmentPairTest : public GeomClipTest {};
class ChainCrossTest : public GeomClipTest {};

} // namespace

TEST_F(SegmentPairTest, CrossingsAndTouches)
{
    struct Case {
        const char* what;
        Seg2 s;
        bool result;
        double u1, u2, x0, y0;
    };
    // U1 and U2 are the fractions along segments 1 and 2 at the meeting point (x0, y0). In the
    // off-centre case, (1, 0) is a quarter of the way along (0, 0)-(4, 0) and one of four units up
    // from (1, -1), so both are 0.25. Ends that meet give 1 and 0.
    const Case cases[] = {
        {"X", {0, 0, 2, 2, 0, 2, 2, 0}, true, 0.5, 0.5, 1, 1},
        {"end on end", {0, 0, 1, 0, 1, 0, 1, 1}, true, 1, 0, 1, 0},
        {"tee", {0, 0, 2, 0, 1, 0, 1, 1}, true, 0.5, 0, 1, 0},
        {"off-centre", {0, 0, 4, 0, 1, -1, 1, 3}, true, 0.25, 0.25, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TlinesIntersect li;
        load(li, c.s);
        ASSERT_EQ(li.intersects(), c.result);
        EXPECT_NEAR(li.U1(), c.u1, 1e-12);
        EXPECT_NEAR(li.U2(), c.u2, 1e-12);
        EXPECT_NEAR(li.x0(), c.x0, 1e-12);
        EXPECT_NEAR(li.y0(), c.y0, 1e-12);
        // A touch or crossing at a single point sets neither the collinear flag nor the parallel
        // flag.
        EXPECT_FALSE(li.inSameLine());
        EXPECT_FALSE(li.parallel());
    }
}

TEST_F(SegmentPairTest, MissesAndDegenerateInputGiveFalseWithoutFlags)
{
    const Seg2 cases[] = {
        {0, 0, 1, 0, 0, 1, 1, 2},          // same side of each other's line
        {0, 0, 1, 0, 2, 1, 2, -1},         // the line crossed beyond segment 1's end
        {0, 0, 1, 0, 0, 1, 1, 1},          // parallel apart
        {0, 0, 2, 0, 1, 5, 1, 5},          // segment 2 a point off segment 1
        {0, 0, 2, 0, 1, 0, 1, 0},          // segment 2 a point on segment 1
        {0, 0, kNaN, 0, 0, 1, 1, -1},      // not a number
    };
    for (const Seg2& s : cases) {
        SCOPED_TRACE(testing::Message() << s.x3 << "," << s.y3);
        TlinesIntersect li;
        load(li, s);
        // For misses and for zero-length or non-number segments, the collinear flags stay off as
        // well as the crossing result.
        EXPECT_FALSE(li.intersects());
        EXPECT_FALSE(li.overlaps());
        EXPECT_FALSE(li.congruent());
    }
}

// Swapping the point-on-segment case above gives the same answer: a zero-length segment 1 neither
// crosses nor overlaps.
TEST_F(SegmentPairTest, SegmentOneAPointOnSegmentTwoIsNoOverlap)
{
    TlinesIntersect li;
    load(li, {1, 0, 1, 0, 0, 0, 2, 0});
    EXPECT_FALSE(li.intersects());
    EXPECT_FALSE(li.overlaps());
}

TEST_F(SegmentPairTest, CollinearPairs)
{
    struct Case {
        const char* what;
        Seg2 s;
        bool result, congruent, endtoend, overlaps;
        double u1a, u1b, u2a, u2b;
    };
    const double n = std::nan("");
    // getOverlap gives segment 2's ends as fractions along segment 1, then segment 1's ends along
    // segment 2, keeping each direction and running past 0 and 1. In "2 inside 1", (1, 0) and (3,
    // 0) lie 0.25 and 0.75 along (0, 0)-(4, 0), and (0, 0) and (4, 0) lie -0.5 and 1.5 along (1,
    // 0)-(3, 0). Only identical end pairs count as crossing, and congruent needs the same order as
    // well.
    const Case cases[] = {
        {"same", {0, 0, 1, 1, 0, 0, 1, 1}, true, true, true, true, 0, 1, 0, 1},
        {"reversed", {0, 0, 1, 1, 1, 1, 0, 0}, true, false, true, true, 0, 1, 1, 0},
        {"2 inside 1", {0, 0, 4, 0, 1, 0, 3, 0}, false, false, false, true, 0.25, 0.75, -0.5, 1.5},
        // Partial overlaps either way round and segment 1 inside segment 2 are overlaps too.
        {"partial", {0, 0, 2, 0, 1, 0, 3, 0}, false, false, false, true, 0.5, 1.5, -0.5, 0.5},
        {"partial back", {1, 0, 3, 0, 0, 0, 2, 0}, false, false, false, true, -0.5, 0.5, 0.5, 1.5},
        {"partial reversed", {0, 0, 2, 0, 3, 0, 1, 0}, false, false, false, true, 1.5, 0.5, 1.5, 0.5},
        {"1 inside 2", {1, 0, 2, 0, 0, 0, 3, 0}, false, false, false, true, -1, 2, 1.0 / 3, 2.0 / 3},
        {"apart", {0, 0, 1, 0, 2, 0, 3, 0}, false, false, false, false, n, n, n, n},
        {"end to end, no stretch", {0, 0, 1, 0, 1, 0, 2, 0}, false, false, false, false, n, n, n, n},
        {"vertical", {0, 0, 0, 4, 0, 3, 0, 1}, false, false, false, true, 0.75, 0.25, 1.5, -0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TlinesIntersect li;
        load(li, c.s);
        EXPECT_EQ(li.intersects(), c.result);
        EXPECT_TRUE(li.inSameLine());
        EXPECT_EQ(li.congruent(), c.congruent);
        EXPECT_EQ(li.endtoend(), c.endtoend);
        EXPECT_EQ(li.overlaps(), c.overlaps);
        if (std::isnan(c.u1a)) continue;
        double u1a, u1b, u2a, u2b;
        li.getOverlap(u1a, u1b, u2a, u2b);
        EXPECT_NEAR(u1a, c.u1a, 1e-12);
        EXPECT_NEAR(u1b, c.u1b, 1e-12);
        EXPECT_NEAR(u2a, c.u2a, 1e-12);
        EXPECT_NEAR(u2b, c.u2b, 1e-12);
    }
}

TEST_F(SegmentPairTest, BearingsAreCachedUntilTheSegmentMoves)
{
    TlinesIntersect li;
    load(li, {0, 0, 1, 0, 0, 0, 0, 1});
    // Bearings are measured from the y axis towards the x axis, so (1, 0) from the origin is a
    // quarter turn and (0, 1) is zero.
    EXPECT_NEAR(li.angle1(), M_PI / 2, 1e-12);
    EXPECT_NEAR(li.angle2(), 0, 1e-12);
    li.setX2(0);
    li.setY2(-1);
    // Pointing down is half a turn, and its sign is not pinned, hence fabs. Moving segment 1
    // leaves segment 2's bearing as it was.
    EXPECT_NEAR(std::fabs(li.angle1()), M_PI, 1e-12);
    EXPECT_NEAR(li.angle2(), 0, 1e-12);
    li.setX4(-1);
    li.setY4(0);
    EXPECT_NEAR(li.angle2(), -M_PI / 2, 1e-12);
}

TEST_F(SegmentPairTest, DistanceAndClosestPoints)
{
    struct Case {
        const char* what;
        Seg2 s;
        double d, xa, ya, xb, yb;
    };
    // closestXa/Ya is the nearest point on segment 1 and closestXb/Yb the nearest on segment 2. In
    // "foot of p2 on 2", the end (1, 1) is nearest its foot (3, 1) on the upright, 2 apart. In
    // "ends only", (1, 0) and (3, 1) are sqrt(4 + 1) apart.
    const Case cases[] = {
        {"parallel", {0, 0, 2, 0, 0, 1, 2, 1}, 1, 0, 0, 0, 1},
        {"foot of p3", {0, 0, 4, 0, 1, 2, 1, 5}, 2, 1, 0, 1, 2},
        {"foot of p2 on 2", {0, 0, 1, 1, 3, 0, 3, 4}, 2, 1, 1, 3, 1},
        {"ends only", {0, 0, 1, 0, 3, 1, 4, 1}, std::sqrt(5.0), 1, 0, 3, 1},
        {"crossing", {0, 0, 2, 2, 0, 2, 2, 0}, 0, 1, 1, 1, 1},
        {"points", {1, 1, 1, 1, 4, 5, 4, 5}, 5, 1, 1, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TlinesIntersect li;
        load(li, c.s);
        EXPECT_NEAR(li.Distance(), c.d, 1e-12);
        EXPECT_NEAR(li.closestXa, c.xa, 1e-12);
        EXPECT_NEAR(li.closestYa, c.ya, 1e-12);
        EXPECT_NEAR(li.closestXb, c.xb, 1e-12);
        EXPECT_NEAR(li.closestYb, c.yb, 1e-12);
    }
}

TEST_F(SegmentPairTest, TeeJunction)
{
    struct Case {
        Seg2 s;
        bool tee;
    };
    // A tee needs an end of one segment on the inside of the other, either way round; an end a
    // millionth off the other segment is no tee.
    const Case cases[] = {
        {{0, 0, 2, 0, 1, 0, 1, 1}, true},
        {{1, 0, 1, 1, 0, 0, 2, 0}, true},
        {{0, 0, 2, 0, 1, 1e-6, 1, 1}, false},
        {{0, 0, 2, 0, 0, 2, 2, -2}, false},   // a crossing is no tee
    };
    for (const Case& c : cases) {
        TlinesIntersect li;
        load(li, c.s);
        EXPECT_EQ(li.TeeJunction(), c.tee) << c.s.x1 << "," << c.s.y3;
    }
}

// ---- chains ----

TEST_F(ChainCrossTest, SegmentAcrossAZigzagGivesSortedResults)
{
    TpolyIntersect pi;
    const Txyvalues zig = pts({{0, 0}, {1, 2}, {2, 0}, {3, 2}});
    // Right to left, so the positions along the chain come out in the opposite order.
    ASSERT_TRUE(pi.intersects(3, 1, 0, 1, zig));
    // The zigzag is met at height 1 at x = 2.5, 1.5 and 0.5, halfway along its segments 2, 1 and
    // 0. Along the 3-long segment from x = 3 these lie at 1/6, 1/2 and 5/6. So results hold
    // (fraction along the segment, chain position), sorted by the first, and cutB holds the chain
    // positions 0.5, 1.5 and 2.5 in order.
    ASSERT_EQ(pi.results.size(), 3u);
    EXPECT_NEAR(pi.results[0].x, 1.0 / 6, 1e-12);
    EXPECT_NEAR(pi.results[1].x, 0.5, 1e-12);
    EXPECT_NEAR(pi.results[2].x, 5.0 / 6, 1e-12);
    EXPECT_NEAR(pi.results[0].y, 2.5, 1e-12);
    EXPECT_NEAR(pi.results[2].y, 0.5, 1e-12);
    ASSERT_EQ(pi.cutB.size(), 3u);
    EXPECT_TRUE(std::is_sorted(pi.cutB.begin(), pi.cutB.end()));
    EXPECT_NEAR(pi.cutB[0], 0.5, 1e-12);
    EXPECT_NEAR(pi.cutB[2], 2.5, 1e-12);
}

TEST_F(ChainCrossTest, TouchAtAChainVertexCountsOnce)
{
    TpolyIntersect pi;
    // The upright meets the chain at its vertex (1, 1), the end of segment 0 and the start of
    // segment 1. It is recorded once, halfway along the upright from y = -1 to 3.
    ASSERT_TRUE(pi.intersects(1, -1, 1, 3, pts({{0, 0}, {1, 1}, {2, 0}})));
    ASSERT_EQ(pi.results.size(), 1u);
    EXPECT_NEAR(pi.results[0].x, 0.5, 1e-12);
    EXPECT_EQ(pi.cutB.size(), 1u);
}

TEST_F(ChainCrossTest, EndsAreExcludedWithTheirUnevenMargins)
{
    // Crossing at 0.00005 along the segment (0,0)-(1,0): inside the start margin.
    const Txyvalues nearStart = pts({{0.00005, -1}, {0.00005, 1}});
    // At 0.9995: outside 0.0001 of the end, but inside the end margin of 0.001.
    const Txyvalues nearEnd = pts({{0.9995, -1}, {0.9995, 1}});
    const Txyvalues middle = pts({{0.5, -1}, {0.5, 1}});
    // 0.0002 from the start counts, 0.0008 from the end does not: the margins differ.
    const Txyvalues pastStart = pts({{0.0002, -1}, {0.0002, 1}});
    const Txyvalues beforeEnd = pts({{0.9992, -1}, {0.9992, 1}});
    struct Case {
        const Txyvalues* chain;
        bool exclude, found;
    };
    const Case cases[] = {
        {&nearStart, false, true}, {&nearStart, true, false}, {&nearEnd, false, true},
        {&nearEnd, true, false},   {&middle, true, true},     {&pastStart, true, true},
        {&beforeEnd, true, false},
    };
    for (const Case& c : cases) {
        TpolyIntersect pi;
        pi.excludeends = c.exclude;
        EXPECT_EQ(pi.intersects(0, 0, 1, 0, *c.chain), c.found) << c.chain->front().x << " " << c.exclude;
    }
}

TEST_F(ChainCrossTest, ExcludeEndsArgumentDropsTheChainEndsAndRestoresTheField)
{
    TpolyIntersect pi;
    // The segment passes through the chain's first vertex and crosses its middle.
    const Txyvalues chain = pts({{0, 0}, {2, 2}, {2, -2}});
    // Without exclusion, both the touch at the chain's first vertex and the crossing at (2, 0),
    // chain position 1.5, are found.
    EXPECT_TRUE(pi.intersects(0, 0, 4, 0, chain));
    EXPECT_EQ(pi.results.size(), 2u);
    EXPECT_TRUE(pi.intersects(0, 0, 4, 0, chain, true));
    ASSERT_EQ(pi.results.size(), 1u);
    EXPECT_NEAR(pi.results[0].y, 1.5, 1e-12);
    // The argument applies to that call only, so the field is off again afterwards.
    EXPECT_FALSE(pi.excludeends);
}

TEST_F(ChainCrossTest, OwnSegmentAndNeighboursAreLeftOut)
{
    TpolyIntersect pi;
    const Txyvalues square = boxRing(0, 0, 1, 1);
    // Each side of a closed square meets only its neighbours, at the corners, and those are
    // skipped.
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(pi.intersects(k, square)) << k;
    // An open chain whose last segment crosses its first.
    const Txyvalues loopy = pts({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, -1}});
    // Segment 3, (1, 1)-(1, -1), crosses segment 0 at (1, 0). Here x is the position on the asking
    // segment, 3.5, and y the position on the segment it meets, 0.5; asking from segment 0 swaps
    // them.
    ASSERT_TRUE(pi.intersects(3, loopy));
    ASSERT_EQ(pi.results.size(), 1u);
    EXPECT_NEAR(pi.results[0].x, 3.5, 1e-12);
    EXPECT_NEAR(pi.results[0].y, 0.5, 1e-12);
    ASSERT_TRUE(pi.intersects(0, loopy));
    EXPECT_NEAR(pi.results[0].x, 0.5, 1e-12);
    EXPECT_NEAR(pi.results[0].y, 3.5, 1e-12);
    // The chain has segments 0 to 3 only, so indexes 4 and -1 find nothing.
    EXPECT_FALSE(pi.intersects(4, loopy));
    EXPECT_FALSE(pi.intersects(-1, loopy));
}

TEST_F(ChainCrossTest, ClosedSquareAtIndexZeroLeavesOutTheClosingSegment)
{
    TpolyIntersect pi;
    // A closed ring whose segment 0 would touch the closing segment at the shared first vertex,
    // and meets segment 2 at a point that is no neighbour.
    const Txyvalues ring = pts({{0, 0}, {2, 0}, {2, 1}, {1, 0}, {0, 0}});
    EXPECT_TRUE(pi.intersects(0, ring));
    ASSERT_EQ(pi.results.size(), 1u);
    EXPECT_NEAR(pi.results[0].x, 0.5, 1e-12);
    // (1, 0) lies halfway along segment 0 and at the end of segment 2, which is chain position 3.
    EXPECT_NEAR(pi.results[0].y, 3, 1e-12);
}

TEST_F(ChainCrossTest, ChainAgainstChainAndParts)
{
    TpolyIntersect pi;
    const Txyvalues a = pts({{0, 0}, {4, 0}, {4, 4}});
    const TpolyXyValues parts = {pts({{1, -1}, {1, 1}}), pts({{3, 3}, {5, 3}}), pts({{9, 9}, {9, 8}})};
    // z holds the index of the part met. a crosses part 0 at (1, 0), position 0.25, and part 1 at
    // (4, 3), position 1.75, while part 2 lies far off.
    ASSERT_TRUE(pi.intersects(a, parts));
    ASSERT_EQ(pi.results.size(), 2u);
    EXPECT_NEAR(pi.results[0].x, 0.25, 1e-12);
    EXPECT_EQ(pi.results[0].z, 0);
    EXPECT_NEAR(pi.results[1].x, 1.75, 1e-12);
    EXPECT_EQ(pi.results[1].z, 1);
    // Against a single segment, only part 0 reaches height 0.5, and the short segment at height 9
    // stops well before part 2 at x = 9.
    ASSERT_TRUE(pi.intersects(0, 0.5, 5, 0.5, parts));
    EXPECT_EQ(pi.results.size(), 1u);
    EXPECT_FALSE(pi.intersects(0, 9, 1, 9, parts));
}

TEST_F(ChainCrossTest, TwoChainsWithExcludeEndsDropCrossingsAtTheFirstChainsEnds)
{
    TpolyIntersect pi;
    const Txyvalues a = pts({{0, 0}, {2, 0}, {4, 0}});
    const Txyvalues b = pts({{0, -1}, {0, 1}, {1, 1}, {1, -1}, {4, -1}, {4, 1}});
    // b meets a at (0, 0), (1, 0) and (4, 0); the first and last of these are a's ends.
    ASSERT_TRUE(pi.intersects(a, b));
    EXPECT_EQ(pi.results.size(), 3u);
    pi.excludeends = true;
    // Set as a field, exclusion stays on after the call, unlike the argument above. Only (1, 0),
    // halfway along a's first segment, remains.
    ASSERT_TRUE(pi.intersects(a, b));
    ASSERT_EQ(pi.results.size(), 1u);
    EXPECT_NEAR(pi.results[0].x, 0.5, 1e-12);
    EXPECT_TRUE(pi.excludeends);
}

TEST_F(ChainCrossTest, OverlapsAreRecordedWithTheirStretch)
{
    TpolyIntersect pi;
    // The segment runs along the chain's first segment and touches the second at its end.
    ASSERT_TRUE(pi.intersects(pts({{0, 0}, {2, 0}}), pts({{0, 0}, {2, 0}, {2, 1}})));
    // A collinear stretch goes into overlaps, with x1 and x2 matching the x coordinates of its
    // ends here. Its ends also go into results as (fraction along the segment, chain position): 0
    // at the start, and 1 at the chain's vertex (2, 0).
    ASSERT_EQ(pi.overlaps.size(), 1u);
    EXPECT_EQ(pi.overlaps[0].x1, 0);
    EXPECT_EQ(pi.overlaps[0].x2, 2);
    ASSERT_EQ(pi.results.size(), 2u);
    EXPECT_EQ(pi.results[0].x, 0);
    EXPECT_EQ(pi.results[0].y, 0);
    EXPECT_EQ(pi.results[1].x, 1);
    EXPECT_EQ(pi.results[1].y, 1);

    // A segment lying inside a longer chain segment overlaps it over its whole length.
    ASSERT_TRUE(pi.intersects(pts({{1, 0}, {2, 0}}), pts({{0, 0}, {3, 0}})));
    ASSERT_EQ(pi.overlaps.size(), 1u);
    EXPECT_EQ(pi.overlaps[0].x1, 1);
    EXPECT_EQ(pi.overlaps[0].x2, 2);
    ASSERT_EQ(pi.results.size(), 2u);
    // Here the ends (1, 0) and (2, 0) lie at a third and two thirds of the 3-long chain.
    EXPECT_NEAR(pi.results[0].y, 1.0 / 3, 1e-12);
    EXPECT_NEAR(pi.results[1].y, 2.0 / 3, 1e-12);
}

TEST_F(ChainCrossTest, ARecordedCrossingSwitchesDebugOffAndDuplicatesStayRefused)
{
    TpolyIntersect pi;
    // Both flags are switched on so the test can see the crossing turn them off.
    util->allowduplicates = true;
    lineMan->debug = true;
    std::vector<QString> shown;
    // The hook collects the messages shown while debugging. It is put back before the checks, so
    // later tests see the earlier hook.
    auto previous = setMessageHook([&](TmessageKind, const QString& t) {
        shown.push_back(t);
        return true;
    });
    EXPECT_TRUE(pi.intersects(0, 0, 2, 2, pts({{0, 2}, {2, 0}})));
    setMessageHook(previous);
    EXPECT_FALSE(lineMan->debug);
    EXPECT_FALSE(util->allowduplicates);
    EXPECT_FALSE(shown.empty());
}

TEST_F(ChainCrossTest, DegenerateChainsFindNothing)
{
    TpolyIntersect pi;
    const Txyvalues cases[] = {{}, pts({{1, 1}}), pts({{0, 0}, {0, 0}, {0, 0}}), pts({{kNaN, 0}, {1, kNaN}})};
    for (const Txyvalues& c : cases) {
        EXPECT_FALSE(pi.intersects(0, 0, 2, 2, c));
        EXPECT_FALSE(pi.intersects(c, pts({{0, 2}, {2, 0}})));
        EXPECT_FALSE(pi.intersects(0, c));
    }
    EXPECT_FALSE(pi.intersects(1, 1, 1, 1, pts({{0, 2}, {2, 0}})));   // a segment of no length
}

TEST_F(ChainCrossTest, InsertResultsAddsEachCrossingOnceAndInOrder)
{
    TpolyIntersect pi;
    Txyvalues a = pts({{0, 0}, {4, 0}});
    Txyvalues b = pts({{1, -1}, {1, 1}, {2, 1}, {3, 1}, {3, -1}});
    ASSERT_TRUE(pi.intersects(a, b));
    // The crossings at (1, 0) and (3, 0) go into a after its start, making 4 points. They go into
    // b after (1, -1) and after (3, 1), landing at indexes 1 and 5 of 7.
    pi.insertresults(a, b);
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(a[1].x, 1);
    EXPECT_EQ(a[2].x, 3);
    ASSERT_EQ(b.size(), 7u);
    EXPECT_EQ(b[1].y, 0);
    EXPECT_EQ(b[5].y, 0);

    // A crossing exactly at a vertex of b adds nothing to b.
    Txyvalues c = pts({{0, 0}, {2, 2}});
    Txyvalues d = pts({{0, 2}, {1, 1}, {2, 0}});
    ASSERT_TRUE(pi.intersects(c, d));
    pi.insertresults(c, d);
    EXPECT_EQ(c.size(), 3u);
    EXPECT_EQ(d.size(), 3u);
    pi.insertresults(d);
    EXPECT_EQ(d.size(), 3u);
}

TEST_F(ChainCrossTest, GetCutGivesThePointOfEachCrossing)
{
    TpolyIntersect pi;
    const Txyvalues b = pts({{0, 0}, {0, 4}});
    ASSERT_TRUE(pi.intersects(-1, 1, 1, 1, b));
    double x = -9, y = -9;
    pi.getCut(b, 0, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 1);
    // The outputs are set to zero here rather than left at -9.
    pi.getCut(b, 5, x, y);   // no such crossing
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(ChainCrossTest, SpaghettiBreaksEveryChainAtEveryCrossing)
{
    struct Case {
        const char* what;
        TpolyXyValues lines;
        size_t parts;
    };
    // With true, each chain is split at each crossing: in "three" the horizontal line breaks into
    // 3 and each upright into 2, giving 7. With false the crossing points are only inserted, and
    // the number of chains stays the same.
    const Case cases[] = {
        {"round", {pts({{0, 0}, {2, 2}}), pts({{0, 2}, {2, 0}})}, 4},
        // Crossing points whose two computations differ in the last bits.
        {"uneven", {pts({{0, 0}, {3, 1.7}}), pts({{0.3, 2}, {2.9, -1.1}})}, 4},
        {"three", {pts({{0, 0}, {4, 0}}), pts({{1, -1}, {1, 1}}), pts({{3, -1}, {3, 1}})}, 7},
        {"apart", {pts({{0, 0}, {1, 0}}), pts({{0, 1}, {1, 1}})}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TpolyIntersect pi;
        TpolyXyValues xy = c.lines;
        pi.spaghetti(xy, true);
        EXPECT_EQ(xy.size(), c.parts);
        size_t vertices = 0;
        for (const Txyvalues& p : xy) vertices += p.size();
        TpolyXyValues kept = c.lines;
        pi.spaghetti(kept, false);
        EXPECT_EQ(kept.size(), c.lines.size());
        size_t inserted = 0;
        for (const Txyvalues& p : kept) inserted += p.size();
        // Breaking repeats each crossing vertex at the start of the next piece.
        EXPECT_EQ(vertices, inserted + (c.parts - c.lines.size()));
    }
}

TEST_F(ChainCrossTest, BreakLineCutsTheFirstChainAtItsCrossings)
{
    TpolyIntersect pi;
    const Txyvalues a = pts({{0, 0}, {4, 0}});
    TpolyXyValues pieces = {pts({{9, 9}})};
    ASSERT_FALSE(pi.intersects(a, pts({{0, 5}, {4, 5}})));
    // With no crossings found by the call before, pieces keeps its earlier content.
    pi.breakLine(a, pieces);
    EXPECT_EQ(pieces.size(), 1u);   // no crossings: left as it was
    ASSERT_TRUE(pi.intersects(a, pts({{1, -1}, {1, 1}, {3, 1}, {3, -1}})));
    // The uprights meet a at x = 1 and 3, so pieces is replaced by three stretches of a, each
    // starting where the one before ends.
    pi.breakLine(a, pieces);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].back().x, 1);
    EXPECT_EQ(pieces[1].front().x, 1);
    EXPECT_EQ(pieces[1].back().x, 3);
    EXPECT_EQ(pieces[2].back().x, 4);
}
