// Stitching lines end to end, with the box and edge variants.
#include "test_geom_chain.h"
#include <algorithm>
#include <functional>

namespace {

// Every point of the pieces is in the result and nothing else is, and there are no more points than
// before (a joint met exactly is kept once, a closing point may be added per line): a piece taken
// twice or lost shows.
void expectSameVertices(const TpolyXyValues& before, const TpolyXyValues& after)
{
    // Points are compared exactly, so a snapped joint that was moved would show up as lost or made
    // up.
    auto has = [](const TpolyXyValues& set, const xyrec& p) {
        for (const Txyvalues& l : set)
            for (const xyrec& q : l)
                if (q.x == p.x && q.y == p.y) return true;
        return false;
    };
    for (const Txyvalues& l : before)
        for (const xyrec& p : l) EXPECT_TRUE(has(after, p)) << p.x << "," << p.y << " lost";
    for (const Txyvalues& l : after)
        for (const xyrec& p : l) EXPECT_TRUE(has(before, p)) << p.x << "," << p.y << " made up";
    // Worked count: two sides (0,0)(1,0) and (1,0)(2,0) have 4 points, and joined they have 3.
    // Four two-point sides (8 points) closed into a ring have 5, and 5 ≤ 8 + 1.
    size_t pointsBefore = 0, pointsAfter = 0, closedAfter = 0;
    for (const Txyvalues& l : before) pointsBefore += l.size();
    for (const Txyvalues& l : after) {
        pointsAfter += l.size();
        closedAfter += l.size() > 2 && l.front().x == l.back().x && l.front().y == l.back().y;
    }
    EXPECT_LE(pointsAfter, pointsBefore + closedAfter) << show(after).toStdString();
}

} // namespace

TEST_F(ChainTest, StitchLinesJoinsPiecesWhereExactlyOneEndMeets)
{
    struct Case {
        const char* what;
        TpolyXyValues in, want;
    };
    // Lines join only where exactly one pair of ends meets. When three ends meet at one point,
    // none of them join. A piece is reversed when needed to fit, and empty lines are removed.
    const Case cases[] = {
        {"B is reversed to fit",
         {L({{0, 0}, {1, 0}}), L({{2, 0}, {1, 0}}), L({{2, 0}, {3, 0}})},
         {L({{0, 0}, {1, 0}, {2, 0}, {3, 0}})}},
        {"four sides make a closed ring",
         {L({{0, 0}, {0, 1}}), L({{1, 0}, {1, 1}}), L({{1, 0}, {0, 0}}), L({{0, 1}, {1, 1}})},
         {L({{0, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}})}},
        {"three lines at one point stay apart",
         {L({{0, 0}, {1, 1}}), L({{2, 0}, {1, 1}}), L({{1, 2}, {1, 1}})},
         {L({{0, 0}, {1, 1}}), L({{2, 0}, {1, 1}}), L({{1, 2}, {1, 1}})}},
        {"the last line is absorbed by an earlier one",
         {L({{0, 0}, {1, 0}}), L({{1, 0}, {2, 0}})},
         {L({{0, 0}, {1, 0}, {2, 0}})}},
        {"ends within the snap keep both points",
         {L({{0, 0}, {1, 0}}), L({{1 + 1e-7, 0}, {2, 0}})},
         {L({{0, 0}, {1, 0}, {1 + 1e-7, 0}, {2, 0}})}},
        {"an open line whose ends meet is closed exactly",
         {L({{0, 0}, {1, 0}, {1, 1}, {0, 1e-7}}), L({{5, 5}, {6, 6}})},
         {L({{0, 0}, {1, 0}, {1, 1}, {0, 0}}), L({{5, 5}, {6, 6}})}},
        {"empty lines drop out",
         {{}, L({{0, 0}, {1, 0}}), {}},
         {L({{0, 0}, {1, 0}})}},
    };
    for (const Case& c : cases) {
        TpolyXyValues lines = c.in;
        m->StitchLines(lines);
        bool same = lines.size() == c.want.size();
        for (size_t k = 0; same && k < lines.size(); ++k) same = sameLine(lines[k], c.want[k], 0);
        EXPECT_TRUE(same) << c.what << ": " << show(lines).toStdString();
    }
}

TEST_F(ChainTest, StitchVariantsRestrictWhichEndsJoin)
{
    using Stitch = std::function<void(TlineMan*, TpolyXyValues&)>;
    // The box runs from (0,0) to (10,10) with a snap of 0.01. Ends on its edge stay open, while
    // ends inside it join.
    const Stitch box = [](TlineMan* t, TpolyXyValues& l) { t->StitchLines(l, 0, 0, 10, 10, 0.01); };
    const Stitch xEdge = [](TlineMan* t, TpolyXyValues& l) { t->StitchLinesOnXedge(l, 10, 0.01); };
    const Stitch yEdge = [](TlineMan* t, TpolyXyValues& l) { t->StitchLinesOnYedge(l, 10, 0.01); };
    // With a snap of 0 even ends that meet exactly stay apart.
    const Stitch noSnap = [](TlineMan* t, TpolyXyValues& l) { t->StitchLines(l, 0.0); };
    // Builds two lines that meet exactly at (x, y), one coming from below and one leaving above.
    auto meetingAt = [](double x, double y) {
        return TpolyXyValues{L({{x - 1, y - 1}, {x, y}}), L({{x, y}, {x - 1, y + 1}})};
    };
    struct Case {
        const char* what;
        Stitch stitch;
        TpolyXyValues in;
        size_t lines;
    };
    const Case cases[] = {
        {"box: meeting on the left edge", box, meetingAt(0, 5), 2},
        {"box: meeting inside", box, meetingAt(5, 5), 1},
        {"x edge: meeting on it", xEdge, meetingAt(10, 5), 1},
        {"x edge: meeting away from it", xEdge, meetingAt(4, 5), 2},
        {"y edge: meeting on it", yEdge, meetingAt(5, 10), 1},
        {"y edge: meeting away from it", yEdge, meetingAt(5, 4), 2},
        {"snap 0 joins nothing", noSnap, meetingAt(5, 5), 2},
    };
    for (const Case& c : cases) {
        TpolyXyValues lines = c.in;
        c.stitch(m, lines);
        EXPECT_EQ(lines.size(), c.lines) << c.what << ": " << show(lines).toStdString();
        expectSameVertices(c.in, lines);
    }
}

TEST_F(ChainTest, StitchedLinesKeepEveryVertex)
{
    // A ring cut into pieces, every other piece reversed and the pieces shuffled, comes back whole.
    Txyvalues ring;
    // The radius cycles through 5, 6 and 7, and the angle stays below a full turn (39 × 0.157 ≈
    // 6.12), so no two points coincide.
    for (int k = 0; k < 40; ++k) ring.push_back({std::cos(k * 0.157) * (5 + k % 3), std::sin(k * 0.157) * (5 + k % 3)});
    ring.push_back(ring.front());
    TpolyXyValues pieces;
    // The 41 points make 8 pieces of 6 points, each sharing its last point with the next. 48
    // points less 8 joints plus one closing point gives the 41 checked below.
    for (int k = 0; k + 1 < int(ring.size()); k += 5) {
        Txyvalues piece(ring.begin() + k, ring.begin() + std::min(k + 6, int(ring.size())));
        if ((k / 5) % 2) std::reverse(piece.begin(), piece.end());
        pieces.push_back(piece);
    }
    // The rotate and swap shuffle the pieces, so stitching cannot depend on their order.
    std::rotate(pieces.begin(), pieces.begin() + 3, pieces.end());
    std::swap(pieces[1], pieces[4]);
    TpolyXyValues lines = pieces;
    m->StitchLines(lines);
    ASSERT_EQ(lines.size(), 1u) << show(lines).toStdString();
    EXPECT_EQ(lines[0].size(), ring.size());
    EXPECT_EQ(lines[0].front().x, lines[0].back().x);
    expectSameVertices(pieces, lines);

    // An end near the box's edge may not grow, but a later line may still take it: its points
    // must then be in the result once, not twice.
    TpolyXyValues nearEdge = {L({{5, 5}, {0.5, 5}}), L({{1.2, 5}, {5, 2}}), L({{8, 8}, {9, 9}})};
    TpolyXyValues stitched = nearEdge;
    // A snap of 1.0 puts the ends (0.5,5) and (1.2,5) near the box's left edge.
    m->StitchLines(stitched, 0, 0, 10, 10, 1.0);
    EXPECT_EQ(stitched.size(), 2u) << show(stitched).toStdString();
    expectSameVertices(nearEdge, stitched);
}

TEST_F(ChainTest, StitchLinesLeavesDuplicatesOffAndSnapsByTheTolerance)
{
    // The flag is raised first so the check shows StitchLines lowers it.
    util->allowduplicates = true;
    TpolyXyValues lines = {L({{0, 0}, {1, 0}})};
    m->StitchLines(lines);
    EXPECT_FALSE(util->allowduplicates);

    // a larger tolerance is the default snap
    trig->equality = 0.1;
    TpolyXyValues loose = {L({{0, 0}, {1, 0}}), L({{1.05, 0}, {2, 0}})};
    m->StitchLines(loose);
    EXPECT_EQ(loose.size(), 1u);
}
