// Editing one line: closing, cutting at positions, splitting, prepending, extracting, merging
// duplicates, removing spikes, the sharp-turn test.
#include "test_geom_chain.h"
#include <cmath>
#include <limits>

namespace {

// Used as a cut, split or extract position to check that each edit treats NaN like a position off
// the line: refused, with the input left as it was.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// (0,0) (1,0) (2,0) (3,0)
Txyvalues row() { return L({{0, 0}, {1, 0}, {2, 0}, {3, 0}}); }

} // namespace

TEST_F(ChainTest, CloseLoopClosesOnlyLinesOfThreeOrMorePoints)
{
    // A two-point line is left open, so closing needs at least three points.
    Txyvalues two = L({{0, 0}, {1, 0}});
    m->closeLoop(two);
    EXPECT_LINE(two, {{0, 0}, {1, 0}});

    Txyvalues tri = L({{0, 0}, {0, 1}, {1, 0}});
    m->closeLoop(tri);
    EXPECT_LINE(tri, {{0, 0}, {0, 1}, {1, 0}, {0, 0}});

    // an end within the tolerance is made exact, not doubled
    Txyvalues near = L({{0, 0}, {0, 1}, {1, 0}, {5e-7, 0}});
    // Since 5e-7 lies within the fixture's equality tolerance, the last point counts as meeting
    // the first.
    m->closeLoop(near);
    // The size stays 4 and x becomes exactly 0.0, so the last point is overwritten with the first
    // rather than a fifth point being appended.
    ASSERT_EQ(near.size(), 4u);
    EXPECT_EQ(near.back().x, 0.0);
}

TEST_F(ChainTest, TruncateAndShortenCutAtPositions)
{
    struct Case {
        const char* what;
        std::function<void(TlineMan*, Txyvalues&)> edit;
        Txyvalues want;
    };
    // A single double and a vertex plus fraction name the same place (1.5 equals 1 + 0.5).
    // truncate keeps the line up to the position and shorten drops it up to there. Bounds given in
    // reverse are put in order, and a cut that would leave nothing, or lies beyond the end or at
    // NaN, leaves row() whole. A cut before the start keeps only the first point.
    const Case cases[] = {
        {"truncate 1.5", [](TlineMan* t, Txyvalues& xy) { t->truncate(xy, 1.5); }, L({{0, 0}, {1, 0}, {1.5, 0}})},
        {"truncate 2", [](TlineMan* t, Txyvalues& xy) { t->truncate(xy, 2.0); }, L({{0, 0}, {1, 0}, {2, 0}})},
        {"truncate 1 + 0.5", [](TlineMan* t, Txyvalues& xy) { t->truncate(xy, 1, 0.5); }, L({{0, 0}, {1, 0}, {1.5, 0}})},
        {"truncate beyond the end", [](TlineMan* t, Txyvalues& xy) { t->truncate(xy, 7, 0.5); }, row()},
        {"truncate before the start", [](TlineMan* t, Txyvalues& xy) { t->truncate(xy, -1.5); }, L({{0, 0}})},
        {"truncate NaN", [](TlineMan* t, Txyvalues& xy) { t->truncate(xy, kNaN); }, row()},
        {"between 1.25 and 1.75", [](TlineMan* t, Txyvalues& xy) { t->truncate(xy, 1, 0.25, 1, 0.75); },
         L({{1.25, 0}, {1.75, 0}})},
        {"between 2.5 and 0.5", [](TlineMan* t, Txyvalues& xy) { t->truncate(xy, 2, 0.5, 0, 0.5); },
         L({{0.5, 0}, {1, 0}, {2, 0}, {2.5, 0}})},
        {"between vertices 1 and 2", [](TlineMan* t, Txyvalues& xy) { t->truncate(xy, 1, 0, 2, 0); },
         L({{1, 0}, {2, 0}})},
        {"shorten by 2", [](TlineMan* t, Txyvalues& xy) { t->shorten(xy, 2); }, L({{2, 0}, {3, 0}})},
        {"shorten by all", [](TlineMan* t, Txyvalues& xy) { t->shorten(xy, 4); }, row()},
        {"shorten by -1", [](TlineMan* t, Txyvalues& xy) { t->shorten(xy, -1); }, row()},
        {"shorten to 1.5", [](TlineMan* t, Txyvalues& xy) { t->shorten(xy, 1, 0.5); }, L({{1.5, 0}, {2, 0}, {3, 0}})},
        {"shorten to the last vertex", [](TlineMan* t, Txyvalues& xy) { t->shorten(xy, 3, 0.5); }, L({{3, 0}})},
        {"shorten past the end", [](TlineMan* t, Txyvalues& xy) { t->shorten(xy, 4, 0.5); }, row()},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh copy of row(), because every edit changes its argument in place.
        Txyvalues xy = row();
        c.edit(m, xy);
        EXPECT_TRUE(sameLine(xy, c.want)) << c.what << ": " << show(xy).toStdString();
    }
    // Every form must accept an empty line and leave it empty.
    Txyvalues empty;
    m->truncate(empty, 1.5);
    m->truncate(empty, 0, 0.5, 1, 0.5);
    m->shorten(empty, 0, 0.5);
    EXPECT_TRUE(empty.empty());
}

TEST_F(ChainTest, SplitChainAtOnePosition)
{
    struct Case {
        int vertex;
        double u;
        bool ok;
        Txyvalues a, b;
    };
    // The cut point ends up in both halves. A cut at either end (0+0, 3+0, or 2+1, which is vertex
    // 3) fails, as does a vertex off the line or a NaN fraction; each failure leaves a whole and b
    // empty.
    const Case cases[] = {
        {1, 0.5, true, L({{0, 0}, {1, 0}, {1.5, 0}}), L({{1.5, 0}, {2, 0}, {3, 0}})},
        {1, 0, true, L({{0, 0}, {1, 0}}), L({{1, 0}, {2, 0}, {3, 0}})},
        {0, 2.5, true, L({{0, 0}, {1, 0}, {2, 0}, {2.5, 0}}), L({{2.5, 0}, {3, 0}})},
        {0, 0, false, row(), {}},
        {3, 0, false, row(), {}},
        {2, 1, false, row(), {}},
        {-1, 0.5, false, row(), {}},
        {9, 0.5, false, row(), {}},
        {1, kNaN, false, row(), {}},
    };
    for (const Case& c : cases) {
        Txyvalues a = row(), b;
        EXPECT_EQ(m->splitChain(a, b, c.vertex, c.u), c.ok) << c.vertex << "+" << c.u;
        EXPECT_TRUE(sameLine(a, c.a) && sameLine(b, c.b)) << c.vertex << "+" << c.u << ": " << show(a).toStdString()
                                                          << " / " << show(b).toStdString();
    }
    // b already holds a point and vertex 4 is past the end, yet b comes back empty, so it is
    // cleared even when no split happens.
    Txyvalues a = row(), b = L({{9, 9}});
    m->splitChain(a, b, 4);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(a.size(), 4u);
}

TEST_F(ChainTest, SplitChainAtManyPositionsRescalesTheCallersList)
{
    struct Case {
        Tdlist u;
        bool ok;
        TpolyXyValues parts;
        Tdlist uAfter;
    };
    // Each entry of uAfter is the caller's position after rescaling. Its NaN entry is skipped in
    // the comparison.
    const Case cases[] = {
        // a repeated position counts once
        {{0.5, 0.5, 2.5}, true, {L({{0, 0}, {0.5, 0}}), L({{0.5, 0}, {1, 0}, {2, 0}, {2.5, 0}}), L({{2.5, 0}, {3, 0}})},
         {0.5, 0.5, 2.5}},
        // two cuts in one segment: the earlier is moved onto the shortened segment
        {{1.25, 1.5}, true, {L({{0, 0}, {1, 0}, {1.25, 0}}), L({{1.25, 0}, {1.5, 0}}), L({{1.5, 0}, {2, 0}, {3, 0}})},
         {1.5, 1.5}},
        // cuts at a vertex
        {{1, 2}, true, {L({{0, 0}, {1, 0}}), L({{1, 0}, {2, 0}}), L({{2, 0}, {3, 0}})}, {1, 2}},
        // the ends, positions off the line and NaN do not count
        {{0, 3, -1, 7, kNaN}, false, {row()}, {0, 3, -1, 7, kNaN}},
        // a position behind the one before it is passed over
        {{2.5, 0.5}, true, {L({{0, 0}, {1, 0}, {2, 0}, {2.5, 0}}), L({{2.5, 0}, {3, 0}})}, {2.5, 0.5}},
    };
    for (const Case& c : cases) {
        Tdlist u = c.u;
        TpolyXyValues parts;
        // When no cut applies the result is false, but parts still receives the whole line.
        EXPECT_EQ(m->splitchain(row(), parts, u), c.ok) << show(c.parts).toStdString();
        bool same = parts.size() == c.parts.size();
        for (size_t k = 0; same && k < parts.size(); ++k) same = sameLine(parts[k], c.parts[k]);
        EXPECT_TRUE(same) << show(parts).toStdString() << " wanted " << show(c.parts).toStdString();
        ASSERT_EQ(u.size(), c.uAfter.size());
        // Worked case: 1.25 becomes 1.5, because on the segment (1,0)-(1.5,0) left by the cut at
        // 1.5 it lies at 0.25 / 0.5 = 0.5 of the way.
        for (size_t k = 0; k < u.size(); ++k)
            if (!std::isnan(c.uAfter[k])) {
                EXPECT_DOUBLE_EQ(u[k], c.uAfter[k]);
            }
    }
}

TEST_F(ChainTest, PrePendKeepsAnExactJointOnceAndLeavesDuplicatesOff)
{
    struct Case {
        Txyvalues a, b;
        bool reverse;
        Txyvalues want;
    };
    // Here b goes in front of a, reversed first when the flag is set. An exact joint is kept once,
    // while one 1e-9 off keeps both points. An empty a takes all of b, and an empty b leaves a
    // unchanged.
    const Case cases[] = {
        {L({{1, 0}, {2, 0}}), L({{0, 0}, {1, 0}}), false, L({{0, 0}, {1, 0}, {2, 0}})},
        {L({{1, 0}, {2, 0}}), L({{1, 0}, {0, 0}}), true, L({{0, 0}, {1, 0}, {2, 0}})},
        {L({{1, 0}, {2, 0}}), L({{0, 0}, {1, 0}}), true, L({{1, 0}, {0, 0}, {1, 0}, {2, 0}})},
        {L({{1, 0}, {2, 0}}), L({{0, 0}, {1 + 1e-9, 0}}), false, L({{0, 0}, {1 + 1e-9, 0}, {1, 0}, {2, 0}})},
        {{}, L({{0, 0}, {1, 0}}), false, L({{0, 0}, {1, 0}})},
        {L({{1, 0}}), {}, false, L({{1, 0}})},
    };
    for (const Case& c : cases) {
        // The flag is raised before every call so the check below shows that prePend itself lowers
        // it.
        util->allowduplicates = true;
        Txyvalues a = c.a;
        m->prePend(a, c.b, c.reverse);
        EXPECT_TRUE(sameLine(a, c.want, 0)) << show(a).toStdString();
        EXPECT_FALSE(util->allowduplicates);
    }
    Txyvalues self = L({{0, 0}, {1, 0}});
    // When a and b are the same object, the reversed copy (1,0)(0,0) still meets a's start (0,0)
    // exactly, giving three points.
    m->prePend(self, self, true);
    EXPECT_LINE(self, {{1, 0}, {0, 0}, {1, 0}});
}

TEST_F(ChainTest, ExtractTakesTheStretchBetweenTwoPositions)
{
    struct Case {
        double u1, u2;
        bool ok;
        Txyvalues want;
    };
    // The bounds may come in either order and are clamped to the line's ends. Equal bounds or NaN
    // return false and leave xy at (7,7).
    const Case cases[] = {
        {2.5, 0.5, true, L({{0.5, 0}, {1, 0}, {2, 0}, {2.5, 0}})},
        {0.5, 1, true, L({{0.5, 0}, {1, 0}})},
        {1.25, 1.75, true, L({{1.25, 0}, {1.75, 0}})},
        {0, 3, true, row()},
        {-2, 9, true, row()},
        {1, 1, false, L({{7, 7}})},
        {kNaN, 1, false, L({{7, 7}})},
    };
    for (const Case& c : cases) {
        Txyvalues xy = L({{7, 7}});
        EXPECT_EQ(m->extract(xy, row(), c.u1, c.u2), c.ok) << c.u1 << " " << c.u2;
        EXPECT_TRUE(sameLine(xy, c.want)) << c.u1 << " " << c.u2 << ": " << show(xy).toStdString();
    }
    Txyvalues xy;
    // The vertex-plus-fraction form gives the same stretch as 2.5 and 0.5.
    EXPECT_TRUE(m->extract(xy, row(), 2, 0.5, 0, 0.5));
    EXPECT_LINE(xy, {{0.5, 0}, {1, 0}, {2, 0}, {2.5, 0}});
    // An empty source cannot yield a stretch.
    EXPECT_FALSE(m->extract(xy, {}, 0.5, 1));
}

TEST_F(ChainTest, EliminateDuplicatesFoldsRunsOfEqualPoints)
{
    // The run (1,0),(1,4e-7),(1,8e-7) lies within the tolerance and folds to one point, and the
    // trailing (2,0),(2,0) folds to one.
    Txyvalues xy = L({{0, 0}, {1, 0}, {1, 4e-7}, {1, 8e-7}, {2, 0}, {2, 0}});
    m->eliminateDuplicates(xy);
    ASSERT_EQ(xy.size(), 3u) << show(xy).toStdString();
    EXPECT_EQ(xy[0].y, 0.0);
    EXPECT_NEAR(xy[1].y, 3e-7, 1e-12);   // (0 + (4e-7 + 8e-7) / 2) / 2
    EXPECT_LINE(xy, {{0, 0}, {1, 3e-7}, {2, 0}});

    // Points a whole unit apart stay as they are.
    Txyvalues apart = row();
    m->eliminateDuplicates(apart);
    EXPECT_LINE(apart, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
}

TEST_F(ChainTest, EliminateSpikesRemovesOutAndBackSpikes)
{
    struct Case {
        Txyvalues in, want;
    };
    // In the first case the walk (1,0)→(2,0)→(1,0) goes out and back, so (2,0) and the repeated
    // (1,0) go.
    const Case cases[] = {
        {L({{0, 0}, {1, 0}, {2, 0}, {1, 0}, {3, 0}}), L({{0, 0}, {1, 0}, {3, 0}})},
        // a spike on a closed square; the ring stays closed
        {L({{0, 0}, {0, 1}, {0.5, 1}, {0.5, 2}, {0.5, 1}, {1, 1}, {1, 0}, {0, 0}}),
         L({{0, 0}, {0, 1}, {0.5, 1}, {1, 1}, {1, 0}, {0, 0}})},
        {L({{0, 0}, {1, 0}}), L({{0, 0}, {1, 0}})},
        {L({{0, 0}, {1, 0}, {1, 1}}), L({{0, 0}, {1, 0}, {1, 1}})},
    };
    for (const Case& c : cases) {
        Txyvalues xy = c.in;
        m->eliminateSpikes(xy);
        EXPECT_TRUE(sameLine(xy, c.want)) << show(xy).toStdString();
    }
    // a ring that is nothing but a spike ends without reading past its ends
    Txyvalues flat = L({{0, 0}, {1, 0}, {2, 0}, {1, 0}, {0, 0}});
    m->eliminateSpikes(flat);
    // Only a bound is checked here: the call must return without growing the line.
    EXPECT_LE(flat.size(), 5u);
}

TEST_F(ChainTest, EliminateSpikesByAngle)
{
    // a needle on the top edge of a closed square
    Txyvalues ring = L({{0, 0}, {0, 2}, {1, 3}, {1.05, 10}, {1.1, 3}, {2, 2}, {2, 0}, {0, 0}});
    // Only the tip (1.05,10) is sharper than the limit of 0.1, so it alone is removed and the ring
    // keeps its closing point.
    m->eliminateSpikes(ring, 0.1);
    EXPECT_LINE(ring, {{0, 0}, {0, 2}, {1, 3}, {1.1, 3}, {2, 2}, {2, 0}, {0, 0}});

    // nothing sharper than the limit: unchanged
    Txyvalues square = L({{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}});
    m->eliminateSpikes(square, 0.1);
    EXPECT_EQ(square.size(), 5u);

    // every angle too small: it stops at two points
    Txyvalues needle = L({{0, 0}, {10, 0.01}, {0, 0.02}, {10, 0.03}});
    // With a limit of 3.0 every vertex of the zigzag counts as too sharp, yet removal stops once
    // two points remain.
    m->eliminateSpikes(needle, 3.0);
    EXPECT_EQ(needle.size(), 2u);

    Txyvalues withNan = L({{0, 0}, {kNaN, 1}, {2, 0}, {3, 3}});
    // A NaN coordinate must not cause the line to drop below two points.
    m->eliminateSpikes(withNan, 0.5);
    EXPECT_GE(withNan.size(), 2u);
}

TEST_F(ChainTest, AcuteTellsATurnSharperThanARightAngle)
{
    // An exact right angle does not count as acute.
    EXPECT_FALSE(m->acute(L({{0, 0}, {1, 0}, {1, 1}})));
    EXPECT_FALSE(m->acute(L({{0, 0}, {1, 0}, {2, 0}, {2, -1}})));
    EXPECT_TRUE(m->acute(L({{0, 0}, {1, 0}, {0, 0.5}})));
    // Every vertex is examined, not only the first, so the turn at (3,0) is found.
    EXPECT_TRUE(m->acute(L({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {2, 0.1}})));
    // Lines with fewer than three points have no turn and give false.
    EXPECT_FALSE(m->acute(L({{0, 0}, {1, 0}})));
    EXPECT_FALSE(m->acute({}));
}
