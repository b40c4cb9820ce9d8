// Lines against lines: crossings, self-cuts, inserting cut vertices, identity.
#include "test_geom_chain.h"

namespace {

void expectList(const Tdlist& got, const Tdlist& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-9) << what << " [" << k << "]";
}

const Txyvalues kSquare = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
// a box that pokes out of kSquare's right side
const Txyvalues kPoking = {{5, 5}, {15, 5}, {15, 6}, {5, 6}, {5, 5}};
const Txyvalues kHole = {{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}};

} // namespace

TEST_F(ChainTest, SegmentAgainstLine)
{
    const Txyvalues row = L({{0, 0}, {1, 0}, {2, 0}});
    EXPECT_TRUE(m->linescross(0.5, -1, 0.5, 1, row));
    EXPECT_DOUBLE_EQ(m->xc(), 0.5);
    EXPECT_DOUBLE_EQ(m->yc(), 0);
    EXPECT_FALSE(m->linescross(0.5, -1, 0.5, 1, row, 1, 2));   // only the second segment
    EXPECT_TRUE(m->linescross(1.5, -1, 1.5, 1, row, 1, 2));
    EXPECT_FALSE(m->linescross(1.5, -1, 1.5, 1, row, -5, 1));  // a range beyond the line is held to it
    EXPECT_TRUE(m->linescross(1.5, -1, 1.5, 1, row, 0, 99));
    // ending on a vertex of the line is a touching, no crossing
    EXPECT_FALSE(m->linescross(1, 0, 1, 1, row));
    EXPECT_FALSE(m->linescross(0, 0, 1, 1, {}));

    // the plain form stops at the first crossing in the line's order; the other takes the nearest
    const Txyvalues zigzag = L({{7, -1}, {7, 1}, {2, 1}, {2, -1}});
    EXPECT_TRUE(m->linescross(0, 0, 10, 0, zigzag));
    EXPECT_DOUBLE_EQ(m->xc(), 7);
    EXPECT_TRUE(m->linescross(0, 0, 10, 0, zigzag, 0, 3, true));
    EXPECT_DOUBLE_EQ(m->xc(), 2);
}

TEST_F(ChainTest, LineAgainstLine)
{
    // the crossing reported is the first in a's order, then b's
    const Txyvalues b = L({{8, -1}, {8, 1}, {3, 1}, {3, -1}});
    EXPECT_TRUE(m->linescross(L({{0, 0}, {10, 0}}), b));
    EXPECT_DOUBLE_EQ(m->xc(), 8);
    EXPECT_TRUE(m->linescross(L({{0, 0}, {5, 0}, {10, 0}}), b));
    EXPECT_DOUBLE_EQ(m->xc(), 3);
    EXPECT_DOUBLE_EQ(m->u1, 0.6);

    struct Case {
        const char* what;
        Txyvalues a, b;
        bool crosses;
    };
    const Case cases[] = {
        {"touching at a shared vertex", L({{0, 0}, {1, 1}, {2, 0}}), L({{0, 2}, {1, 1}, {2, 2}}), false},
        {"apart", L({{0, 0}, {1, 0}}), L({{0, 2}, {1, 2}}), false},
        {"one point", L({{0, 0}}), L({{0, 0}, {1, 1}}), false},
        {"empty", {}, L({{0, 0}, {1, 1}}), false},
        {"crossing", L({{0, 0}, {2, 2}}), L({{0, 2}, {2, 0}}), true},
        {"collinear overlap", L({{0, 0}, {2, 0}}), L({{1, 0}, {3, 0}}), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m->linescross(c.a, c.b), c.crosses) << c.what;
        Tdlist ca{9}, cb{9};
        EXPECT_EQ(m->linescross(c.a, c.b, ca, cb), c.crosses) << c.what;
        EXPECT_EQ(ca.empty(), !c.crosses) << c.what;
    }
}

TEST_F(ChainTest, CutListsHoldPositionsOnBothLines)
{
    struct Case {
        const char* what;
        Txyvalues a, b;
        Tdlist ca, cb;
    };
    const Case cases[] = {
        {"two crossings", L({{0, 0}, {10, 0}}), L({{8, -1}, {8, 1}, {3, 1}, {3, -1}}), {0.3, 0.8}, {0.5, 2.5}},
        // through a vertex of b: both of b's segments report it, the list keeps it once
        {"through a vertex", L({{0, 0}, {2, 0}}), L({{1, -1}, {1, 0}, {1.5, 1}}), {0.5}, {1}},
        // collinear: the overlap's two ends along each line
        {"collinear overlap", L({{0, 0}, {2, 0}}), L({{1, 0}, {3, 0}}), {0.5, 1}, {0, 0.5}},
        {"one inside the other", L({{0, 0}, {4, 0}}), L({{3, 0}, {1, 0}}), {0.25, 0.75}, {0, 1}},
        // crossing just beyond a's end, within the tolerance: held to the line
        {"beyond the end", L({{0, 0}, {1, 0}}), L({{1 - 1e-7, -1}, {1 + 9e-7, 1}}), {1}, {0.5}},
    };
    for (const Case& c : cases) {
        Tdlist ca, cb;
        m->linescross(c.a, c.b, ca, cb);
        expectList(ca, c.ca, c.what);
        expectList(cb, c.cb, c.what);
    }
}

TEST_F(ChainTest, SelfCutsOfLines)
{
    struct Case {
        const char* what;
        Txyvalues xy;
        bool cuts;
        Tdlist positions;
    };
    const Case cases[] = {
        {"figure eight", L({{0, 0}, {2, 2}, {2, 0}, {0, 2}}), true, {0.5, 2.5}},
        {"closed square", kSquare, false, {}},
        {"closed bow tie", L({{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}), true, {0.5, 2.5}},
        {"spiral", L({{0, 0}, {4, 0}, {4, 4}, {1, 4}, {1, 1}, {3, 1}, {3, 3}}), false, {}},
        {"three points", L({{0, 0}, {1, 1}, {0, 0}}), false, {}},
        // runs back along its first segment: the overlap's ends on both, and the touching of
        // segment 1 inside segment 3; the line's last point is no cut
        {"folding back", L({{0, 0}, {2, 0}, {3, 1}, {4, 0}, {1, 0}}), true, {0.5, 1, 1, 3 + 2.0 / 3, 3 + 2.0 / 3}},
        {"empty", {}, false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m->selfCuts(c.xy), c.cuts) << c.what;
        Tdlist u{7};
        EXPECT_EQ(m->selfcuts(c.xy, u), !c.positions.empty()) << c.what;
        expectList(u, c.positions, c.what);
    }
    // a closed ring whose closing vertex is also crossed elsewhere is still a self-cut
    EXPECT_TRUE(m->selfCuts(L({{0, 0}, {0, 2}, {2, 2}, {-1, -1}, {2, 0}, {0, 0}})));
}

TEST_F(ChainTest, SelfCutsOfAChord)
{
    const Txyvalues spiral = L({{0, 0}, {4, 0}, {4, 4}, {1, 4}, {1, 1}, {3, 1}, {3, 3}});
    struct Case {
        int v1, v2;
        bool cuts;
    };
    const Case cases[] = {
        {1, 3, true},    // (4,0)-(1,4) crosses segment 5
        {3, 1, true},    // in either order
        {0, 3, false},
        {0, 2, true},    // (0,0)-(4,4) runs through vertex 4
        {-1, 3, false},
        {2, 7, false},
    };
    for (const Case& c : cases) EXPECT_EQ(m->selfCuts(spiral, c.v1, c.v2), c.cuts) << c.v1 << "-" << c.v2;
}

TEST_F(ChainTest, SelfCutsOfPolygons)
{
    const TpolyXyValues poking = {kSquare, kPoking};
    const TpolyXyValues holed = {kSquare, kHole};
    EXPECT_TRUE(m->selfCuts(poking));
    EXPECT_FALSE(m->selfCuts(holed));
    EXPECT_TRUE(m->selfCuts(TpolyXyValues{kSquare, L({{0, 0}, {2, 2}, {2, 0}, {0, 2}})}));
    EXPECT_FALSE(m->selfCuts(TpolyXyValues{}));

    // the chord within the part, then the segment from vertex1 against the other parts
    EXPECT_TRUE(m->selfCuts(poking, 1, 0, 1));
    EXPECT_FALSE(m->selfCuts(poking, 1, -1, 1));   // the last segment, (5,6)-(5,5), stays inside
    EXPECT_FALSE(m->selfCuts(holed, 1, 0, 1));
    EXPECT_FALSE(m->selfCuts(holed, 5, 0, 1));

    // positions where different parts cross, per part
    TpolyDlist u;
    m->assumeBounds = true;
    EXPECT_TRUE(m->selfcuts(poking, u));
    EXPECT_FALSE(m->assumeBounds);   // cleared, though the caller had set it
    ASSERT_EQ(u.size(), 2u);
    expectList(u[0], {2.4, 2.5}, "square");
    expectList(u[1], {0.5, 2.5}, "poking box");

    m->assumeBounds = true;
    EXPECT_FALSE(m->selfcuts(holed, u));
    EXPECT_FALSE(m->assumeBounds);
    EXPECT_EQ(u.size(), 2u);
    EXPECT_FALSE(m->selfcuts(TpolyXyValues{L({{0, 0}, {2, 2}, {2, 0}, {0, 2}})}, u));   // one part: not looked at
    EXPECT_EQ(u.size(), 1u);
}

TEST_F(ChainTest, ApplySelfCutsInsertsVerticesInOrder)
{
    Txyvalues xy = L({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    Tdlist u{1.25, 1.5};
    m->applySelfCuts(xy, u);
    EXPECT_LINE(xy, {{0, 0}, {1, 0}, {1.25, 0}, {1.5, 0}, {2, 0}, {3, 0}});
    expectList(u, {1.5, 1.5}, "rescaled");

    Txyvalues off = L({{0, 0}, {1, 0}});
    Tdlist bad{-1, 1, 5};
    m->applySelfCuts(off, bad);
    EXPECT_LINE(off, {{0, 0}, {1, 0}});

    // the cuts that selfcuts finds become vertices: the figure eight gets its crossing twice
    Txyvalues eight = L({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
    Tdlist cuts;
    m->selfcuts(eight, cuts);
    m->applySelfCuts(eight, cuts);
    EXPECT_LINE(eight, {{0, 0}, {1, 1}, {2, 2}, {2, 0}, {1, 1}, {0, 2}});
}

TEST_F(ChainTest, IdenticalLinesAndPolygons)
{
    const Txyvalues sq = L({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
    struct Case {
        const char* what;
        Txyvalues a, b;
        bool same;
    };
    const Case cases[] = {
        {"ring from another vertex", sq, L({{1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}}), true},
        {"reversed ring", sq, L({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}), false},
        {"within the tolerance", sq, L({{0, 0}, {1, 0}, {1, 1 + 1e-7}, {0, 1}, {0, 0}}), true},
        {"open line from another vertex", L({{0, 0}, {1, 0}, {2, 0}}), L({{1, 0}, {2, 0}, {0, 0}}), false},
        {"open line", L({{0, 0}, {1, 0}, {2, 0}}), L({{0, 0}, {1, 0}, {2, 0}}), true},
        {"other count", sq, L({{0, 0}, {1, 0}, {1, 1}, {0, 0}}), false},
        {"first point missing", L({{5, 5}, {1, 0}}), L({{0, 0}, {1, 0}}), false},
        {"both empty", {}, {}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(m->identical(c.a, c.b), c.same) << c.what;

    const Txyvalues other = L({{5, 5}, {6, 5}, {6, 6}, {5, 5}});
    EXPECT_TRUE(m->identical(TpolyXyValues{sq, other}, TpolyXyValues{other, sq}));
    EXPECT_FALSE(m->identical(TpolyXyValues{sq, other}, TpolyXyValues{sq, sq}));
    EXPECT_FALSE(m->identical(TpolyXyValues{sq}, TpolyXyValues{sq, other}));
    EXPECT_TRUE(m->identical(TpolyXyValues{sq}, TpolyXyValues{L({{1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}})}));
}

TEST_F(ChainTest, OverlapOfALineWithALoop)
{
    struct Case {
        const char* what;
        Txyvalues a;
        int code;
    };
    const Case cases[] = {
        {"short line inside", L({{2, 2}, {3, 3}, {4, 2}}), 1},
        {"line running through", L({{-5, 5}, {15, 5}}), 2},
        {"line going in", L({{5, 5}, {5, 8}, {15, 8}}), 2},
        {"ring around the loop", L({{-5, -5}, {-5, 15}, {15, 15}, {15, -5}, {-5, -5}}), 3},
        {"open line around the loop", L({{-5, -5}, {-5, 15}, {15, 15}, {15, -5}}), 0},
        {"far away", L({{20, 20}, {30, 30}}), 0},
        {"point inside", L({{5, 5}}), 1},
        {"point outside", L({{5, 50}}), 0},
        {"empty", {}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m->Overlap(c.a, kSquare), c.code) << c.what;
        EXPECT_EQ(m->Overlap(c.a, TpolyXyValues{kSquare}), c.code) << c.what;
        EXPECT_EQ(m->Overlap(TpolyXyValues{c.a}, TpolyXyValues{kSquare}), c.code) << c.what;
    }
    // against a polygon: the first part's code, unless some part is crossed
    const TpolyXyValues holed = {kSquare, kHole};
    EXPECT_EQ(m->Overlap(L({{4.5, 5}, {5.5, 5}}), holed), 1);
    EXPECT_EQ(m->Overlap(L({{2, 5}, {5, 5}}), holed), 2);
    EXPECT_EQ(m->Overlap(TpolyXyValues{L({{1, 1}, {2, 2}}), L({{2, 5}, {5, 5}})}, holed), 2);
    EXPECT_EQ(m->Overlap(L({{1, 1}}), TpolyXyValues{}), 0);
}
