// Offset outlines around lines and polygons.
#include "i_Geom.h"
#include "i_GeomBuffer.h"
#include "i_message.h"
#include "test_astro.h"
#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

namespace {

class BufferTest : public AstroTest {
protected:
    TbufferLite b;
    void SetUp() override
    {
        AstroTest::SetUp();
        if (!lineMan) lineMan = new TlineMan();
    }
};

double segDist(const xyrec& p, const xyrec& a, const xyrec& e)
{
    const double dx = e.x - a.x, dy = e.y - a.y, l2 = dx * dx + dy * dy;
    const double t = l2 == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

double lineDist(const xyrec& p, const TpolyXyValues& lines)
{
    double d = std::numeric_limits<double>::infinity();
    for (const Txyvalues& l : lines) {
        if (l.size() == 1) d = std::min(d, std::hypot(p.x - l[0].x, p.y - l[0].y));
        for (size_t k = 0; k + 1 < l.size(); ++k) d = std::min(d, segDist(p, l[k], l[k + 1]));
    }
    return d;
}

// Even-odd rule over all rings, so holes count.
bool inside(const xyrec& p, const TpolyXyValues& rings)
{
    bool in = false;
    for (const Txyvalues& r : rings)
        for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
            if ((r[i].y > p.y) != (r[j].y > p.y)
                && p.x < r[j].x + (p.y - r[j].y) * (r[i].x - r[j].x) / (r[i].y - r[j].y))
                in = !in;
    return in;
}

double ringArea(const Txyvalues& r)
{
    double a = 0;
    for (size_t k = 0; k + 1 < r.size(); ++k) a += (r[k + 1].x - r[k].x) * (r[k + 1].y + r[k].y) / 2;
    return a;
}

bool isClosed(const Txyvalues& r) { return r.size() > 2 && r[0].x == r.back().x && r[0].y == r.back().y; }

// Points every `step` along each line.
Txyvalues samples(const TpolyXyValues& lines, double step)
{
    Txyvalues out;
    for (const Txyvalues& l : lines)
        for (size_t k = 0; k + 1 < l.size(); ++k) {
            const double len = std::hypot(l[k + 1].x - l[k].x, l[k + 1].y - l[k].y);
            const int n = std::max(1, int(len / step));
            for (int i = 0; i <= n; ++i)
                out.push_back({l[k].x + (l[k + 1].x - l[k].x) * i / n, l[k].y + (l[k + 1].y - l[k].y) * i / n});
        }
    return out;
}

// The line there and back again as one closed line: its offset is the outline around the line.
Txyvalues thereAndBack(const Txyvalues& line)
{
    Txyvalues out = line;
    for (int k = int(line.size()) - 2; k >= 0; --k) out.push_back(line[k]);
    return out;
}

// Every outline point lies at the distance from the input, within the chords' sag; points are
// taken a quarter of the distance apart unless `step` says otherwise. Arcs get round(sweep / 15
// degrees) steps, at least two: a chord is at most 15 degrees where the sweep rounds up, and up
// to 18.75 degrees (37.5 in two) where it rounds down.
constexpr double kWholeStepChord = M_PI / 12, kLongestChord = 5 * M_PI / 48;
void expectAtDistance(const TpolyXyValues& out, const TpolyXyValues& input, double d, const char* what,
                      double chord = kWholeStepChord, double step = 0)
{
    const double tol = d * (1 - std::cos(chord / 2)) + 1e-9;
    for (const xyrec& p : samples(out, step > 0 ? step : d / 4)) {
        const double got = lineDist(p, input);
        EXPECT_GE(got, d - tol) << what << " at " << p.x << "," << p.y;
        EXPECT_LE(got, d + 1e-9) << what << " at " << p.x << "," << p.y;
    }
}

} // namespace

TEST_F(BufferTest, StraightLineOffsetsToEitherSide)
{
    // Positive offsets lie right of the direction of travel, with y up.
    struct Case { xyrec to; double v; xyrec wantStart, wantEnd; };
    for (const Case& k : {Case{{10, 0}, 5, {0, -5}, {10, -5}}, Case{{10, 0}, -5, {0, 5}, {10, 5}},
                          Case{{0, 10}, 2, {2, 0}, {2, 10}}, Case{{0, -10}, 2, {-2, 0}, {-2, -10}}}) {
        b.execute(Txyvalues{{0, 0}, k.to}, k.v, false);
        ASSERT_EQ(b.results.size(), 1u) << k.to.x << "," << k.to.y << " by " << k.v;
        const Txyvalues& r = b.results[0];
        EXPECT_NEAR(r.front().x, k.wantStart.x, 1e-12);
        EXPECT_NEAR(r.front().y, k.wantStart.y, 1e-12);
        EXPECT_NEAR(r.back().x, k.wantEnd.x, 1e-12);
        EXPECT_NEAR(r.back().y, k.wantEnd.y, 1e-12);
        expectAtDistance(b.results, {{{0, 0}, k.to}}, std::fabs(k.v), "straight");
    }
}

TEST_F(BufferTest, BendGetsAnArcOutsideAndNoSpurInside)
{
    const Txyvalues bend = {{0, 0}, {0, 10}, {10, 10}};   // north, then a right turn to the east

    b.execute(bend, -2, false);   // left: the outer side
    ASSERT_EQ(b.results.size(), 1u);
    const Txyvalues& outer = b.results[0];
    int onArc = 0;
    for (const xyrec& p : outer)
        if (p.x < 0 && p.y > 10) {
            ++onArc;
            EXPECT_NEAR(std::hypot(p.x, p.y - 10), 2, 1e-9);
        }
    EXPECT_GE(onArc, 5);   // a quarter turn in 15-degree steps, ends excluded
    EXPECT_NEAR(outer.front().x, -2, 1e-12);
    EXPECT_NEAR(outer.back().y, 12, 1e-12);
    expectAtDistance(b.results, {bend}, 2, "outer bend");

    b.execute(bend, 2, false);   // right: the inner side, whose offsets cross at (2, 8)
    ASSERT_EQ(b.results.size(), 1u);
    const Txyvalues& inner = b.results[0];
    for (const xyrec& p : inner) {
        EXPECT_GE(p.x, 2 - 1e-9);
        EXPECT_LE(p.y, 8 + 1e-9);
    }
    EXPECT_NEAR(inner.front().y, 0, 1e-12);
    EXPECT_NEAR(inner.back().x, 10, 1e-12);
    expectAtDistance(b.results, {bend}, 2, "inner bend");
}

TEST_F(BufferTest, NearlyStraightInnerBendLeavesOneLine)
{
    // The offsets overshoot each other by a hair at such a bend; the loop between them is no outline.
    for (double drop : {1e-2, 1e-3, 1e-4, 1e-6}) {
        const Txyvalues line = {{0, 0}, {10, 0}, {20, -drop}};
        b.execute(line, 1, false);
        ASSERT_EQ(b.results.size(), 1u) << drop;
        EXPECT_NEAR(b.results[0].front().x, 0, 1e-12);
        EXPECT_NEAR(b.results[0].back().x, 20, 1e-3);
        expectAtDistance(b.results, {line}, 1, "slight bend");
    }
}

TEST_F(BufferTest, RingStartingAtANearlyStraightInnerBendStaysOneRing)
{
    for (double rise : {1e-2, 1e-4, 1e-6}) {
        const Txyvalues ring = {{5, 10 + rise}, {10, 10}, {10, 0}, {0, 0}, {0, 10}, {5, 10 + rise}};
        b.execute(ring, 1, true);
        ASSERT_EQ(b.results.size(), 1u) << rise;
        EXPECT_TRUE(isClosed(b.results[0])) << rise;
        EXPECT_NEAR(ringArea(b.results[0]), 64, 0.1) << rise;
        expectAtDistance(b.results, {ring}, 1, "ring");
    }
}

TEST_F(BufferTest, ClosedSquareGrowsRoundAndShrinksSquare)
{
    const Txyvalues sq = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};   // clockwise: its right is inside
    struct Case { double v; double area; };
    for (const Case& k : {Case{-2, 100 + 4 * 10 * 2 + M_PI * 4}, Case{2, 36}, Case{-0.5, 100 + 20 + M_PI / 4}}) {
        b.execute(sq, k.v, true);
        ASSERT_EQ(b.results.size(), 1u) << k.v;
        const Txyvalues& r = b.results[0];
        EXPECT_TRUE(isClosed(r)) << k.v;
        // Arcs are drawn as chords, so a round outline comes out a little small.
        EXPECT_NEAR(std::fabs(ringArea(r)), k.area, k.area * 0.01) << k.v;
        expectAtDistance(b.results, {sq}, std::fabs(k.v), "square");
    }
    // Inwards the corners stay sharp: every point on the square from 2 to 8.
    b.execute(sq, 2, true);
    for (const xyrec& p : b.results[0]) {
        EXPECT_TRUE(std::fabs(p.x - 2) < 1e-9 || std::fabs(p.x - 8) < 1e-9 || std::fabs(p.y - 2) < 1e-9
                    || std::fabs(p.y - 8) < 1e-9);
        EXPECT_TRUE(p.x > 2 - 1e-9 && p.x < 8 + 1e-9 && p.y > 2 - 1e-9 && p.y < 8 + 1e-9);
    }
    // Shrunk by half its side or more, nothing is left.
    for (double v : {5.0, 6.0}) {
        b.execute(sq, v, true);
        EXPECT_TRUE(b.results.empty()) << v;
    }
}

TEST_F(BufferTest, RingCrossedAtItsStartStaysClosed)
{
    // Inwards, the offsets of two other edges cross just where the ring's own offset starts.
    const Txyvalues ring = {{12, 10}, {16, 7}, {12, 7}, {10, 1}, {5, 1}, {6, 8}, {4, 10},
                            {0, 15}, {7, 15}, {10, 20}, {12, 13}, {19, 15}, {12, 10}};
    b.execute(ring, 1.875, true);
    ASSERT_FALSE(b.results.empty());
    for (const Txyvalues& r : b.results) EXPECT_TRUE(isClosed(r));
    expectAtDistance(b.results, {ring}, 1.875, "ring");
}

TEST_F(BufferTest, SpikeIsWrappedRoundItsTip)
{
    // A square with a thin spike on its top edge that doubles back on itself exactly.
    const Txyvalues ring = {{0, 0}, {0, 10}, {4, 10}, {7, 17}, {4, 10}, {10, 10}, {10, 0}, {0, 0}};
    b.execute(ring, -1, true);
    ASSERT_EQ(b.results.size(), 1u);
    EXPECT_TRUE(isClosed(b.results[0]));
    expectAtDistance(b.results, {ring}, 1, "spike");
    for (const xyrec& p : samples({ring}, 0.5)) EXPECT_TRUE(inside(p, b.results)) << p.x << "," << p.y;
    EXPECT_FALSE(inside({7, 18.5}, b.results));
}

TEST_F(BufferTest, NearReversalGivesOneClosedOutline)
{
    struct Case {
        const char* what;
        Txyvalues line;
        double d;
    };
    const Case cases[] = {
        // The line turns back within a few hundredths of a degree of a half turn, short of a
        // reversal: a connector across the line at the tip.
        {"tip", {{11.99, -51.73}, {13.06, -56.32}, {12.57, -54.22}}, 0.120165},
        // Turns within a millionth of a radian of a half turn, where the offsets of two edges
        // nearly coincide: twin pieces, and stubs between crossings that should be one.
        {"twins",
         {{2.6212503053088398, 7.0475555905614184}, {12.196223980518489, 2.8097696358773994},
          {11.499395402436344, 15.925524226650502}, {13.932694741302869, 4.7142564618720311},
          {10.407952257110599, 7.5413141267326598}, {12.49668553209569, 2.459785052630286},
          {11.164070460639653, 5.70179926929577}},
         1.5450155966251928},
        {"stub",
         {{8.2586456428344022, 8.5625480701421992}, {15.171450480417942, 8.9952354129587775},
          {18.216877951783918, 14.688185016501659}, {17.181672225236909, 10.778197393474327},
          {0.65537602115145632, 17.768723852098766}, {17.414746691417314, 14.537698582856054},
          {5.5155912215006149, 16.831714624865203}},
         2.879443349898867},
    };
    for (const Case& c : cases)
        for (double v : {c.d, -c.d}) {
            SCOPED_TRACE(testing::Message() << c.what << " by " << v);
            b.execute(thereAndBack(c.line), v, true);
            ASSERT_EQ(b.results.size(), 1u);
            EXPECT_TRUE(isClosed(b.results[0]));
            expectAtDistance(b.results, {c.line}, c.d, c.what);
        }
}

TEST_F(BufferTest, RandomPolylinesGiveClosedOutlinesAtTheDistance)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> at(0, 20), by(0.05, 3);
    for (int run = 0; run < 300; ++run) {
        Txyvalues line{{at(rng), at(rng)}};
        for (int k = 1 + int(rng() % 6); k > 0; --k) line.push_back({at(rng), at(rng)});
        // Now and then a point back along the last segment, short of its start, turned aside by a
        // thousandth of a radian down to a millionth: near reversals.
        if (rng() % 3 == 0) {
            const xyrec a = line[line.size() - 2], e = line.back();
            const double f = 0.2 + 0.6 * double(rng() % 100) / 100;
            const double sign = rng() % 2 ? 1 : -1;
            const double aside = sign * std::pow(10.0, -3 - double(rng() % 4));
            line.push_back({e.x + f * (a.x - e.x) - aside * f * (a.y - e.y), e.y + f * (a.y - e.y) + aside * f * (a.x - e.x)});
        }
        const double d = by(rng);
        std::string what = "run " + std::to_string(run) + " by " + std::to_string(d);
        for (const xyrec& p : line) what += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
        SCOPED_TRACE(what);
        for (double v : {d, -d}) {
            b.execute(thereAndBack(line), v, true);
            ASSERT_FALSE(b.results.empty());
            for (const Txyvalues& r : b.results) EXPECT_TRUE(isClosed(r));
            expectAtDistance(b.results, {line}, d, "polyline");
        }
        if (HasFailure()) break;   // one failing line tells enough
    }
}

// Whole-number polylines there and back at whole and half distances: exact reversals, edges
// that run back over earlier ones, and rings whose inner offset closes to no width. A line
// always has an outline; every piece of it is closed and holds area.
namespace {
void expectClosedOutline(const TpolyXyValues& out)
{
    ASSERT_FALSE(out.empty());
    for (const Txyvalues& r : out) {
        EXPECT_TRUE(isClosed(r));
        EXPECT_GT(std::fabs(ringArea(r)), 1e-9);
    }
}
} // namespace

// Each line there and back at +d and -d: every piece closed, with area, at the distance.
struct ThereAndBackCase {
    const char* what;
    Txyvalues line;
    double d;
};

static void expectClosedAtDistance(TbufferLite& b, const std::vector<ThereAndBackCase>& cases)
{
    for (const ThereAndBackCase& c : cases)
        for (double v : {c.d, -c.d}) {
            SCOPED_TRACE(testing::Message() << c.what << " by " << v);
            b.execute(thereAndBack(c.line), v, true);
            expectClosedOutline(b.results);
            expectAtDistance(b.results, {c.line}, c.d, c.what);
        }
}

TEST_F(BufferTest, RunBacksAndHolesOfNoWidth)
{
    const std::vector<ThereAndBackCase> cases = {
        // The loop (5,5) to (5,9) to (2,9) to (2,5) shrinks to the slit x = 3.5 from y = 6.5 to 7.5.
        {"hole of no width", {{5, 2}, {5, 9}, {2, 9}, {2, 5}, {6, 5}}, 1.5},
        {"run back past the start", {{4, 7}, {5, 7}, {1, 7}, {2, 8}}, 1},
    };
    expectClosedAtDistance(b, cases);
}

// Whole-number lines, found among 20,000 random ones, whose outline has rings that touch or
// edges that run over each other more than once.
TEST_F(BufferTest, TouchingRingsAndRepeatedEdges)
{
    const std::vector<ThereAndBackCase> cases = {
        // An arc touches the offset of an edge: a hole touches the outer ring and another hole.
        {"arc touches an offset", {{1, 3}, {8, 3}, {8, 6}, {8, 0}, {4, 7}, {7, 4}}, 0.5},
        {"holes touch", {{0, 7}, {7, 7}, {2, 8}, {2, 0}, {8, 1}, {3, 6}}, 0.5},
        // Slanted edges along one line: their offsets agree only to rounding.
        {"slanted run back", {{4, 4}, {7, 7}, {5, 5}, {0, 0}, {5, 1}}, 2},
        {"slanted run back, three times", {{3, 2}, {8, 7}, {5, 4}, {2, 1}, {8, 7}}, 2},
        {"slanted run back past a bend", {{3, 4}, {5, 2}, {6, 1}, {2, 5}, {6, 3}, {7, 5}}, 0.5},
        {"slanted run back in a ring", {{3, 2}, {4, 2}, {6, 5}, {2, 1}, {1, 0}, {4, 3}}, 2},
        {"slanted spike", {{2, 1}, {4, 0}, {8, 8}, {7, 6}, {4, 0}}, 1.5},
        {"slanted spike at the end", {{4, 3}, {1, 4}, {5, 8}, {4, 7}, {3, 6}}, 1.5},
        // An edge there and back twice: twin offsets beside a hole that two arcs touch, a hole
        // thinner than a probe, a hole that ends in a cusp.
        {"twins through a touch", {{5, 2}, {1, 1}, {5, 2}, {1, 6}, {8, 6}, {7, 2}}, 1},
        {"twins beside a thin hole", {{8, 7}, {3, 1}, {4, 7}, {3, 1}, {1, 6}, {8, 5}}, 1},
        {"twins beside a cusp", {{7, 1}, {8, 1}, {3, 6}, {3, 1}, {3, 5}, {2, 4}}, 2},
        // Three edges meet nearly at one point: a hole a few millionths across.
        {"speck of a hole", {{8, 3}, {2, 8}, {3, 1}, {6, 8}, {5, 8}, {0, 4}}, 0.5},
    };
    expectClosedAtDistance(b, cases);
}

TEST_F(BufferTest, RandomIntegerPolylinesGiveClosedOutlines)
{
    std::mt19937 rng(13);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (bool axes : {true, false})
        for (int run = 0; run < 1000; ++run) {
            Txyvalues line{{double(pick(0, 8)), double(pick(0, 8))}};
            for (int k = pick(1, 5); k > 0; --k) {
                xyrec p = line.back();
                if (axes) {
                    const int step = pick(1, 4) * (pick(0, 1) ? 1 : -1);
                    (pick(0, 1) ? p.x : p.y) += step;
                } else {
                    while (p.x == line.back().x && p.y == line.back().y) p = {double(pick(0, 8)), double(pick(0, 8))};
                }
                line.push_back(p);
            }
            const double d = 0.5 * pick(1, 5);
            std::string what = (axes ? "axes run " : "run ") + std::to_string(run) + " by " + std::to_string(d);
            for (const xyrec& p : line) what += " (" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + ")";
            SCOPED_TRACE(what);
            for (double v : {d, -d}) {
                b.execute(thereAndBack(line), v, true);
                expectClosedOutline(b.results);
            }
            if (HasFailure()) return;   // one failing line tells enough
        }
}

// One outline: a single ring that is inside no other (the rest are its holes), closed, holding
// every vertex of the input.
static void expectOneOutline(const TpolyXyValues& out, const Txyvalues& input)
{
    ASSERT_FALSE(out.empty());
    int outer = 0;
    for (size_t k = 0; k < out.size(); ++k) {
        EXPECT_TRUE(isClosed(out[k])) << "ring " << k;
        bool held = false;
        for (size_t o = 0; o < out.size(); ++o) held = held || (o != k && inside(out[k][0], {out[o]}));
        outer += !held;
    }
    EXPECT_EQ(outer, 1);
    for (const xyrec& p : input) EXPECT_TRUE(inside(p, out)) << p.x << "," << p.y;
}

// Grown, a convex ring (or a segment there and back) has no crossings: its outline is the whole
// chain of offsets, from the first vertex's offset square to the first edge round to it again.
// That start is where the first link leaves the arc that closes the line, at a tangent, which
// is no touch to cut at: cut there, the ring was left open a hair off its start.
TEST_F(BufferTest, PlainRingsAndSegmentsCloseAtTheirStart)
{
    auto expectStart = [](const Txyvalues& ring, const xyrec& a, const xyrec& e, double v) {
        const double len = std::hypot(e.x - a.x, e.y - a.y);
        EXPECT_NEAR(ring.front().x, a.x + v * (e.y - a.y) / len, 1e-12);
        EXPECT_NEAR(ring.front().y, a.y - v * (e.x - a.x) / len, 1e-12);
    };
    const Txyvalues triangle = {{-22.5, 27.7}, {-23, 27}, {-24.8, 29.6}, {-22.5, 27.7}};   // clockwise
    b.execute(triangle, -0.39932920557655371, true);
    expectOneOutline(b.results, triangle);
    expectAtDistance(b.results, {triangle}, 0.39932920557655371, "triangle", kLongestChord);
    if (!b.results.empty()) expectStart(b.results[0], triangle[0], triangle[1], -0.39932920557655371);

    struct Case { Txyvalues line; double d; };
    for (const Case& c : {Case{{{-27.544751431742476, 30.091545206341422}, {-27.755669179939723, 33.357692426451017}},
                               8.8598289093459819},
                          Case{{{19.032103, 35.040968}, {-3.342573, 34.974045}}, 1.0090807500049617}})
        for (double v : {-c.d, c.d}) {
            SCOPED_TRACE(testing::Message() << c.line[0].x << "," << c.line[0].y << " by " << v);
            b.execute(thereAndBack(c.line), v, true);
            expectOneOutline(b.results, c.line);
            expectAtDistance(b.results, {c.line}, c.d, "segment", kLongestChord);
            if (!b.results.empty()) expectStart(b.results[0], c.line[0], c.line[1], v);
        }
}

// Shrunk past its width, a thin ring's offsets can turn inside out without crossing one another,
// and nothing is left.
TEST_F(BufferTest, ThinRingShrunkPastItsWidthLeavesNothing)
{
    struct Case { Txyvalues ring; double v; };
    for (const Case& k : {Case{{{0, 0}, {0, 1}, {2, 0}, {0, 0}}, 1.5}, Case{{{0, 0}, {0, 1}, {1, 3}, {0, 0}}, 4.5}}) {
        b.execute(k.ring, k.v, true);
        EXPECT_TRUE(b.results.empty()) << k.ring[2].x << "," << k.ring[2].y;
    }
}

namespace {
bool crosses(const xyrec& a, const xyrec& e, const xyrec& c, const xyrec& f)
{
    auto side = [](const xyrec& p, const xyrec& q, const xyrec& r) {
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x) > 0;
    };
    return side(a, e, c) != side(a, e, f) && side(c, f, a) != side(c, f, e);
}

// No two edges that are not neighbours cross.
bool isSimple(const Txyvalues& ring)
{
    const size_t n = ring.size() - 1;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j)
            if (!(i == 0 && j == n - 1) && crosses(ring[i], ring[i + 1], ring[j], ring[j + 1])) return false;
    return true;
}
} // namespace

// Real-number rings (star-shaped, random walks, boxes, rotated boxes, slivers) and segments and
// polylines there and back, at distances from a hundredth of their size to twice it. Grown, a
// ring or a line has one closed outline, holding every vertex; shrunk, a ring's outlines are
// closed; every point lies at the distance.
TEST_F(BufferTest, RandomRealRingsAndLinesGiveOneClosedOutline)
{
    std::mt19937 rng(50);
    // rng's own numbers, so that the runs are the same with every standard library
    auto uni = [&](double lo, double hi) { return lo + (hi - lo) * double(rng()) / 4294967296.0; };
    auto rotated = [](Txyvalues xy, const xyrec& c, double a) {
        for (xyrec& p : xy)
            p = {c.x + (p.x - c.x) * std::cos(a) + (p.y - c.y) * std::sin(a),
                 c.y - (p.x - c.x) * std::sin(a) + (p.y - c.y) * std::cos(a)};
        return xy;
    };
    // Each makes a clockwise ring (or a line) about c of about the size s; empty when it fails.
    using Make = std::function<Txyvalues(const xyrec&, double)>;
    struct Family { const char* what; bool ring; Make make; };
    const Family families[] = {
        {"star", true, [&](const xyrec& c, double s) {
             // One vertex in each of n equal sectors, so no gap reaches a half turn.
             const int n = 4 + int(rng() % 9);
             Txyvalues r;
             for (int i = 0; i < n; ++i) {
                 const double a = -2 * M_PI * (i + uni(0.1, 0.9)) / n, rad = s * uni(0.15, 1);
                 r.push_back({c.x + rad * std::cos(a), c.y + rad * std::sin(a)});
             }
             r.push_back(r[0]);
             return r;
         }},
        {"walk", true, [&](const xyrec& c, double s) {
             for (int tries = 0; tries < 20; ++tries) {
                 Txyvalues r{c};
                 for (int k = 2 + int(rng() % 9); k > 0; --k) r.push_back({r.back().x + s * uni(-1, 1), r.back().y + s * uni(-1, 1)});
                 r.push_back(c);
                 if (!isSimple(r)) continue;
                 if (ringArea(r) < 0) std::reverse(r.begin(), r.end());
                 return r;
             }
             return Txyvalues{};
         }},
        {"box", true, [&](const xyrec& c, double s) {
             const double w = s * uni(0.1, 1), h = s * uni(0.1, 1);
             return Txyvalues{c, {c.x, c.y + h}, {c.x + w, c.y + h}, {c.x + w, c.y}, c};
         }},
        {"rotated box", true, [&](const xyrec& c, double s) {
             const double w = s * uni(0.1, 1), h = s * uni(0.1, 1);
             return rotated({c, {c.x, c.y + h}, {c.x + w, c.y + h}, {c.x + w, c.y}, c}, c, uni(0, 2 * M_PI));
         }},
        {"sliver", true, [&](const xyrec& c, double s) {
             // a triangle or a box from a ten-thousandth of its length to a tenth across
             const double across = s * std::pow(10.0, uni(-4, -1)), a = uni(0, 2 * M_PI);
             if (rng() % 2) return rotated({c, {c.x, c.y + across}, {c.x + s, c.y + across}, {c.x + s, c.y}, c}, c, a);
             Txyvalues r = rotated({c, {c.x + s * uni(0.05, 0.95), c.y + across}, {c.x + s, c.y}, c}, c, a);
             if (ringArea(r) < 0) std::reverse(r.begin(), r.end());
             return r;
         }},
        {"segment", false, [&](const xyrec& c, double s) {
             return Txyvalues{c, {c.x + s * uni(-1, 1), c.y + s * uni(-1, 1)}};
         }},
        {"polyline", false, [&](const xyrec& c, double s) {
             Txyvalues l{c};
             for (int k = 2 + int(rng() % 5); k > 0; --k) l.push_back({l.back().x + s * uni(-1, 1), l.back().y + s * uni(-1, 1)});
             return l;
         }},
    };
    for (const Family& f : families)
        for (int run = 0; run < 300; ++run) {
            const xyrec c = {uni(-40, 40), uni(-40, 40)};
            const double size = std::pow(10.0, uni(-0.5, 1.5));
            const Txyvalues xy = f.make(c, size);
            if (xy.empty()) continue;
            const double d = size * std::pow(10.0, uni(-2, 0.3));
            std::ostringstream what;
            what.precision(17);
            what << f.what << " run " << run << " by " << d << ":";
            for (const xyrec& p : xy) what << " {" << p.x << ", " << p.y << "},";
            SCOPED_TRACE(what.str());
            for (double v : {-d, d}) {
                b.execute(f.ring ? xy : thereAndBack(xy), v, true);
                if (!f.ring || v < 0) {
                    expectOneOutline(b.results, xy);
                } else {
                    for (const Txyvalues& r : b.results) EXPECT_TRUE(isClosed(r));
                }
                expectAtDistance(b.results, {xy}, d, f.what, kLongestChord, d);
            }
            if (HasFailure()) return;   // one failing input tells enough
        }
}

TEST_F(BufferTest, RingWithHoleOffsetsBothRings)
{
    const TpolyXyValues poly = {{{0, 0}, {0, 20}, {20, 20}, {20, 0}, {0, 0}},   // outer, clockwise
                                {{8, 8}, {12, 8}, {12, 12}, {8, 12}, {8, 8}}};  // hole, counter-clockwise
    // Right of both rings is the solid part: it shrinks to a band, then to four corner pieces
    // (farther than 4.5 from both rings), then to nothing; left, it grows until the hole closes.
    struct Case { double v; size_t rings; };
    for (const Case& k : {Case{2, 2}, Case{3.5, 2}, Case{4.5, 4}, Case{5.5, 0}, Case{-1, 2}, Case{-3, 1}}) {
        b.execute(poly, k.v);
        ASSERT_EQ(b.results.size(), k.rings) << k.v;
        for (const Txyvalues& r : b.results) EXPECT_TRUE(isClosed(r)) << k.v;
        expectAtDistance(b.results, poly, std::fabs(k.v), "ring with hole");
    }
    b.execute(poly, 2);
    for (const xyrec& p : std::initializer_list<xyrec>{{3, 3}, {17, 10}, {10, 15}}) EXPECT_TRUE(inside(p, b.results));
    for (const xyrec& p : std::initializer_list<xyrec>{{1, 1}, {10, 10}, {7, 7}, {19, 10}}) EXPECT_FALSE(inside(p, b.results));
}

namespace {
// Whether two edges that are not neighbours cross, away from their ends: stitched pieces can
// meet a rounding apart, and the hair of an edge between them makes no crossing; nor do two
// edges along one line.
bool crossesItself(const Txyvalues& ring)
{
    const size_t n = ring.size() - 1;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;
            const xyrec &a = ring[i], &e = ring[i + 1], &c = ring[j], &f = ring[j + 1];
            const double det = (e.x - a.x) * (f.y - c.y) - (e.y - a.y) * (f.x - c.x);
            if (det == 0) continue;
            const double t = ((c.x - a.x) * (f.y - c.y) - (c.y - a.y) * (f.x - c.x)) / det;
            const double u = ((c.x - a.x) * (e.y - a.y) - (c.y - a.y) * (e.x - a.x)) / det;
            if (!(t > 0 && t < 1 && u > 0 && u < 1)) continue;
            const xyrec x = {a.x + t * (e.x - a.x), a.y + t * (e.y - a.y)};
            if (std::min({std::hypot(x.x - a.x, x.y - a.y), std::hypot(x.x - e.x, x.y - e.y),
                          std::hypot(x.x - c.x, x.y - c.y), std::hypot(x.x - f.x, x.y - f.y)}) > 1e-9)
                return true;
        }
    return false;
}

// A buffer of several parts in one run against the true buffer. For a polygon (its outer ring
// clockwise, its holes counter-clockwise, so that positive distances shrink it) that is its
// inside farther than v from every ring, or, grown, its inside and all nearer than -v; for
// lines, all nearer than |v|. Every outline is closed exactly and crosses itself nowhere, every
// point lies at the distance, and the filled outlines hold just the points of the true buffer
// on a grid over the input, where they are clear of the outline by more than a chord's sag.
void expectTrueBuffer(const TpolyXyValues& out, const TpolyXyValues& input, double v, bool lines)
{
    const double d = std::fabs(v);
    for (size_t k = 0; k < out.size(); ++k) {
        EXPECT_TRUE(isClosed(out[k])) << "ring " << k;
        if (isClosed(out[k])) {
            EXPECT_FALSE(crossesItself(out[k])) << "ring " << k;
        }
    }
    expectAtDistance(out, input, d, lines ? "lines" : "polygon", kLongestChord, d);
    double x1 = std::numeric_limits<double>::infinity(), y1 = x1, x2 = -x1, y2 = -x1;
    for (const Txyvalues& part : input)
        for (const xyrec& p : part) {
            x1 = std::min(x1, p.x - d);
            y1 = std::min(y1, p.y - d);
            x2 = std::max(x2, p.x + d);
            y2 = std::max(y2, p.y + d);
        }
    const int n = 16;
    const double clear = 0.02 * d;   // the longest chord's sag is 0.0134 d
    int wrong = 0;
    xyrec first{};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const xyrec p = {x1 + (x2 - x1) * (i + 0.5) / n, y1 + (y2 - y1) * (j + 0.5) / n};
            const double dist = lineDist(p, input);
            if (std::fabs(dist - d) < clear) continue;
            const bool want = lines ? dist < d : v > 0 ? inside(p, input) && dist > d : inside(p, input) || dist < d;
            if (inside(p, out) == want) continue;
            if (wrong++ == 0) first = p;
        }
    EXPECT_EQ(wrong, 0) << "filled wrongly, first at " << first.x << "," << first.y;
}

// The least distance between two polylines; none where they cross.
double gapBetween(const Txyvalues& a, const Txyvalues& e)
{
    double g = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i + 1 < a.size(); ++i)
        for (size_t j = 0; j + 1 < e.size(); ++j) {
            if (crosses(a[i], a[i + 1], e[j], e[j + 1])) return 0;
            g = std::min({g, segDist(a[i], e[j], e[j + 1]), segDist(a[i + 1], e[j], e[j + 1]),
                          segDist(e[j], a[i], a[i + 1]), segDist(e[j + 1], a[i], a[i + 1])});
        }
    return g;
}
} // namespace

// One run holds several parts: a polygon's outer ring and its holes, or several lines there and
// back. The last offset of one part can cross the first offset of the next. A crossing at the
// very start or end of a part, found a rounding hair before or past it, is that part's, not its
// neighbour's in the chain.
TEST_F(BufferTest, PartsOfOneRunAreCutWhereTheirOffsetsCross)
{
    struct Case { const char* what; TpolyXyValues input; double v; bool lines; double area; };
    // The true areas from a fine grid of distances.
    const Case cases[] = {
        {"hole by the outer ring's start", {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, {{2, 0.5}, {4, 2.5}, {2, 4}, {2, 0.5}}},
         1, false, 51.54},
        {"hole biting the shrunk ring", {{{33, 12}, {31, 14}, {41, 19}, {33, 12}}, {{34, 13}, {33, 14}, {33, 13}, {34, 13}}},
         0.2, false, 9.30},
        {"lines side by side", {{{37, 13}, {37, 14}}, {{38, 10}, {38, 14}}}, -2, true, 32.77},
        {"crossing lines", {{{13, 30}, {44, 49}}, {{18, 26}, {25, 61}}}, -18, true, 3101},
        {"line whose offsets cross at its start, between two others", {{{7, 0}, {10, -1}}, {{13, 2}, {13, 1}, {17, 4}}, {{0, 0}, {1, 0}}},
         -0.5, true, 12.29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TpolyXyValues parts = c.input;
        if (c.lines)
            for (Txyvalues& l : parts) l = thereAndBack(l);
        b.execute(parts, c.v);
        expectTrueBuffer(b.results, c.input, c.v, c.lines);
        // Holes run the other way round: their areas count against the outer rings'. Chords of
        // 15 degrees cut 1.1 % off a round end.
        double area = 0;
        for (const Txyvalues& r : b.results) area += ringArea(r);
        EXPECT_NEAR(std::fabs(area), c.area, 0.01 * c.area);
    }
}

// Polygons with one to three holes shrunk past half the least gap between two of their rings
// (and grown as much), and two to four lines there and back in one run, at distances where
// their outlines meet: the true buffer every time.
TEST_F(BufferTest, RandomHolesAndLineSetsGiveTheTrueBuffer)
{
    std::mt19937 rng(55);
    // rng's own numbers, so that the runs are the same with every standard library
    auto uni = [&](double lo, double hi) { return lo + (hi - lo) * double(rng()) / 4294967296.0; };
    // The vertices of a ring round c of radii from lo * s to s, clockwise unless asked otherwise.
    auto star = [&](const xyrec& c, double s, double lo, bool clockwise) {
        const int n = 3 + int(rng() % 8);
        Txyvalues r;
        for (int i = 0; i < n; ++i) {
            const double a = -2 * M_PI * (i + uni(0.1, 0.9)) / n, rad = s * uni(lo, 1);
            r.push_back({c.x + rad * std::cos(a), c.y + rad * std::sin(a)});
        }
        if (!clockwise) std::reverse(r.begin(), r.end());
        return r;
    };
    // Closes each ring; every other time each starts at its vertex nearest to where the ring before
    // it started, so that the last offset of one part and the first of the next are neighbours.
    auto close = [&](TpolyXyValues rings) {
        const bool near = rng() % 2;
        for (size_t k = 0; k < rings.size(); ++k) {
            Txyvalues& r = rings[k];
            if (near && k > 0) {
                const xyrec& to = rings[k - 1][0];
                auto nearest = std::min_element(r.begin(), r.end(), [&](const xyrec& a, const xyrec& e) {
                    return std::hypot(a.x - to.x, a.y - to.y) < std::hypot(e.x - to.x, e.y - to.y);
                });
                std::rotate(r.begin(), nearest, r.end());
            }
            r.push_back(r[0]);
        }
        return rings;
    };
    auto leastGap = [](const TpolyXyValues& parts) {
        double g = std::numeric_limits<double>::infinity();
        for (size_t k = 0; k < parts.size(); ++k)
            for (size_t o = k + 1; o < parts.size(); ++o) g = std::min(g, gapBetween(parts[k], parts[o]));
        return g;
    };
    // Holes inside the outer ring, apart from it and from one another.
    auto polygon = [&](const xyrec& c, double s) {
        for (int tries = 0; tries < 50; ++tries) {
            TpolyXyValues poly{star(c, s, 0.6, true)};
            for (int h = 1 + int(rng() % 3); h > 0; --h)
                poly.push_back(star({c.x + s * uni(-0.6, 0.6), c.y + s * uni(-0.6, 0.6)}, s * uni(0.05, 0.35), 0.3, false));
            poly = close(poly);
            bool fits = leastGap(poly) > 1e-3 * s;
            for (size_t k = 1; k < poly.size(); ++k)
                for (size_t o = 0; o < poly.size(); ++o)
                    fits = fits && (o == k || inside(poly[k][0], {poly[o]}) == (o == 0));
            if (fits) return poly;
        }
        return TpolyXyValues{};
    };
    auto lineSet = [&](const xyrec& c, double s) {
        TpolyXyValues lines;
        for (int k = 2 + int(rng() % 3); k > 0; --k) {
            Txyvalues l{{c.x + s * uni(-1, 1), c.y + s * uni(-1, 1)}};
            for (int m = 1 + int(rng() % 3); m > 0; --m) l.push_back({l.back().x + s * uni(-1, 1), l.back().y + s * uni(-1, 1)});
            lines.push_back(l);
        }
        return lines;
    };
    for (bool lines : {false, true})
        for (int run = 0; run < 300; ++run) {
            const xyrec c = {uni(-40, 40), uni(-40, 40)};
            const double size = std::pow(10.0, uni(-0.5, 1.5));
            const TpolyXyValues input = lines ? lineSet(c, size) : polygon(c, size);
            if (input.empty()) continue;
            const double gap = leastGap(input);
            const double d = gap > 0 ? gap / 2 * std::pow(10.0, uni(0.01, 0.6)) : size * std::pow(10.0, uni(-1.5, 0.3));
            std::ostringstream what;
            what.precision(17);
            what << (lines ? "lines" : "polygon") << " run " << run << " by " << d << ":";
            for (const Txyvalues& part : input) {
                what << " {";
                for (const xyrec& p : part) what << "{" << p.x << ", " << p.y << "},";
                what << "}";
            }
            SCOPED_TRACE(what.str());
            TpolyXyValues parts = input;
            if (lines)
                for (Txyvalues& l : parts) l = thereAndBack(l);
            for (double v : {d, -d}) {
                SCOPED_TRACE(testing::Message() << "v = " << v);
                b.execute(parts, v);
                expectTrueBuffer(b.results, input, v, lines);
            }
            if (HasFailure()) return;   // one failing input tells enough
        }
}

TEST_F(BufferTest, SeparateLinesStaySeparate)
{
    // Two short open lines in one run: the second starts near the chain's end, where the pair
    // search no longer looks; without a cut there they would be drawn as one joined line.
    const TpolyXyValues lines = {{{0, 0}, {10, 0}}, {{0, 20}, {10, 20}}};
    b.execute(lines, 1);
    ASSERT_EQ(b.results.size(), 2u);
    expectAtDistance(b.results, lines, 1, "two lines");
    const TpolyXyValues three = {{{0, 0}, {10, 0}}, {{0, 20}, {10, 20}}, {{30, 0}, {30, 9}, {40, 9}}};
    b.execute(three, -1);
    EXPECT_EQ(b.results.size(), 3u);
    expectAtDistance(b.results, three, 1, "three lines");
}

TEST_F(BufferTest, OutlineHoldsTheLineAndNothingFarther)
{
    struct Case { const char* name; Txyvalues line; double d; };
    const Case cases[] = {
        {"L-shape", {{0, 0}, {0, 10}, {10, 10}}, 2},
        {"zigzag", {{0, 0}, {4, 6}, {8, 0}, {12, 6}, {16, 0}}, 1.5},
        {"acute turn", {{0, 0}, {20, 0}, {2, 3}}, 1},
        {"repeated points", {{0, 0}, {5, 0}, {5, 0}, {5, 5}, {5, 5}, {9, 1}}, 1},
        {"single segment", {{3, 1}, {11, 7}}, 2.5},
    };
    for (const Case& k : cases) {
        const Txyvalues loop = thereAndBack(k.line);
        for (double v : {k.d, -k.d}) {
            SCOPED_TRACE(std::string(k.name) + (v > 0 ? " right" : " left"));
            b.execute(loop, v, true);
            ASSERT_FALSE(b.results.empty());
            for (const Txyvalues& r : b.results) EXPECT_TRUE(isClosed(r));
            expectAtDistance(b.results, {k.line}, k.d, k.name);
            for (const xyrec& p : samples({k.line}, k.d / 3)) EXPECT_TRUE(inside(p, b.results)) << p.x << "," << p.y;
            // Half the distance out from the middle of the first segment is in, twice the distance is out.
            const xyrec a = k.line[0], e = k.line[1];
            const double len = std::hypot(e.x - a.x, e.y - a.y), nx = -(e.y - a.y) / len, ny = (e.x - a.x) / len;
            const xyrec mid = {(a.x + e.x) / 2, (a.y + e.y) / 2};
            for (double side : {1.0, -1.0}) {
                const xyrec nearP = {mid.x + side * nx * k.d / 2, mid.y + side * ny * k.d / 2};
                const xyrec farP = {mid.x + side * nx * k.d * 2, mid.y + side * ny * k.d * 2};
                EXPECT_TRUE(inside(nearP, b.results));
                if (lineDist(farP, {k.line}) > k.d * 1.01) {
                    EXPECT_FALSE(inside(farP, b.results));
                }
            }
        }
    }
}

TEST_F(BufferTest, WigglyCoastKeepsItsDistance)
{
    // A clockwise ring with bays and headlands at three scales, some narrower than the distance.
    Txyvalues coast;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        const double a = -2 * M_PI * i / n;
        const double rad = 100 + 10 * std::sin(a * 37) + 3 * std::sin(a * 301) + std::sin(a * 997);
        coast.push_back({rad * std::cos(a), rad * std::sin(a)});
    }
    coast.push_back(coast[0]);
    for (double v : {-0.5, 0.5, 2.0}) {
        SCOPED_TRACE(v);
        b.execute(TpolyXyValues{coast}, v);
        ASSERT_EQ(b.results.size(), 1u);
        EXPECT_TRUE(isClosed(b.results[0]));
        expectAtDistance(b.results, {coast}, std::fabs(v), "coast");
        // Grown, the outline holds the whole coast; shrunk, none of it.
        int in = 0;
        for (const xyrec& p : coast) in += inside(p, b.results);
        EXPECT_EQ(in, v < 0 ? n + 1 : 0);
    }
}

TEST_F(BufferTest, RandomStarRingsGiveClosedOutlinesAtTheDistance)
{
    // Simple rings of random radii at falling angles, on a grid so that collinear edges and
    // exact repeats of a turn occur.
    std::mt19937 rng(7);
    for (int run = 0; run < 300; ++run) {
        const int n = 4 + int(rng() % 10);
        Txyvalues ring;
        for (int i = 0; i < n; ++i) {
            const double a = -2 * M_PI * i / n, rad = 2 + double(rng() % 10);
            ring.push_back({std::round(10 + rad * std::cos(a)), std::round(10 + rad * std::sin(a))});
        }
        ring.push_back(ring[0]);
        const double v = (int(rng() % 6) - 3 + 0.5) * 0.75;
        SCOPED_TRACE(testing::Message() << "run " << run << " by " << v);
        b.execute(ring, v, true);
        if (v < 0) {
            ASSERT_EQ(b.results.size(), 1u);
        }
        for (const Txyvalues& r : b.results) EXPECT_TRUE(isClosed(r));
        expectAtDistance(b.results, {ring}, std::fabs(v), "star");
    }
}

TEST_F(BufferTest, PixelFormRoundsAndDropsRepeats)
{
    b.execute(Tpoints{{0, 0}, {0, 10}, {10, 10}}, -2.4, false);
    ASSERT_EQ(b.resultsi.size(), 1u);
    const Tpoints& r = b.resultsi[0];
    EXPECT_EQ(r.front(), QPoint(-2, 0));
    EXPECT_EQ(r.back(), QPoint(10, 12));
    for (size_t k = 1; k < r.size(); ++k) EXPECT_NE(r[k], r[k - 1]) << k;
    // A line too short to keep two distinct pixels is dropped.
    b.execute(Tpoints{{0, 0}, {0, 0}}, 3, false);
    EXPECT_TRUE(b.resultsi.empty());
}

TEST_F(BufferTest, SimpleLineBevelsOuterAndTrimsInnerCorners)
{
    struct Case { Tpoints line; double v; Tpoints want; };
    const Case cases[] = {
        {{{0, 0}, {10, 0}}, 3, {{0, 3}, {10, 3}, {10, -3}, {0, -3}, {0, 3}}},
        {{{0, 0}, {10, 0}, {10, 10}}, 2, {{0, 2}, {8, 2}, {8, 10}, {12, 10}, {12, 0}, {10, -2}, {0, -2}, {0, 2}}},
        // A negative distance starts on the other side; the corners are the same.
        {{{0, 0}, {10, 0}, {10, 10}}, -2, {{0, -2}, {10, -2}, {12, 0}, {12, 10}, {8, 10}, {8, 2}, {0, 2}, {0, -2}}},
        {{{0, 0}, {10, 0}, {10, 0}, {20, 0}}, 1, {{0, 1}, {10, 1}, {20, 1}, {20, -1}, {10, -1}, {0, -1}, {0, 1}}},
    };
    for (const Case& k : cases) {
        b.executeSimpleLine(k.line, k.v);
        ASSERT_EQ(b.resultsi.size(), 1u);
        EXPECT_EQ(b.resultsi[0], k.want) << k.line.size() << " points";
    }
}

TEST_F(BufferTest, DegenerateInputGivesSafeResults)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { const char* name; Txyvalues line; double v; };
    const Case cases[] = {
        {"empty", {}, 2},          {"one point", {{1, 1}}, 2},        {"one place", {{1, 1}, {1, 1}, {1, 1}}, 2},
        {"NaN point", {{0, 0}, {nan, 1}, {2, 2}}, 1}, {"NaN distance", {{0, 0}, {5, 5}}, nan},
        {"endless distance", {{0, 0}, {5, 5}}, inf},
    };
    for (const Case& k : cases) {
        for (bool closed : {false, true}) {
            b.execute(k.line, k.v, closed);
            EXPECT_TRUE(b.results.empty()) << k.name;
            b.execute(TpolyXyValues{k.line}, k.v);
            EXPECT_TRUE(b.results.empty()) << k.name;
        }
    }
    // A good part next to a bad one is still offset.
    b.execute(TpolyXyValues{{{0, 0}, {nan, 1}}, {{0, 0}, {10, 0}}}, 1);
    ASSERT_EQ(b.results.size(), 1u);
    // No distance: the line itself.
    b.execute(Txyvalues{{0, 0}, {0, 10}, {10, 10}}, 0, false);
    ASSERT_EQ(b.results.size(), 1u);
    for (const xyrec& p : b.results[0]) EXPECT_NEAR(lineDist(p, {{{0, 0}, {0, 10}, {10, 10}}}), 0, 1e-12);

    for (const Tpoints& line : {Tpoints{}, Tpoints{{4, 4}}, Tpoints{{4, 4}, {4, 4}}}) {
        b.executeSimpleLine(line, 2);
        ASSERT_EQ(b.resultsi.size(), 1u);
        EXPECT_TRUE(b.resultsi[0].empty()) << line.size();
    }
    b.executeSimpleLine(Tpoints{{0, 0}, {10, 0}}, nan);
    ASSERT_EQ(b.resultsi.size(), 1u);
    EXPECT_TRUE(b.resultsi[0].empty());
}

TEST_F(BufferTest, RefusalsShowOnlyWhileDebugging)
{
    // A message window would block the wallpaper and the saver: refusals go to the log.
    int shown = 0;
    const TmessageHook old = setMessageHook([&](TmessageKind, const QString&) {
        ++shown;
        return false;
    });
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (bool debug : {false, true}) {
        shown = 0;
        lineMan->debug = debug;
        b.execute(Txyvalues{{0, 0}, {nan, 1}}, 1, false);
        b.execute(Txyvalues{{0, 0}, {5, 1}}, 1, false);
        EXPECT_EQ(shown, debug ? 1 : 0);
    }
    lineMan->debug = false;
    setMessageHook(old);
}
