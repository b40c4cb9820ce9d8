// Clipping, cutting and seed points held to invariants any correct engine keeps, on seeded random
// rings of several kinds, each result checked against an independent clipper written here.
#include "test_geom_clip.h"
#include <algorithm>
#include <functional>
#include <random>
#include <sstream>

namespace {

class ClipRandomTest : public GeomClipTest {
protected:
    Tclipper cl;
};

struct Box {
    double x1, y1, x2, y2;
};

// Sutherland and Hodgman, "Reentrant polygon clipping", Comm. ACM 17(1), 1974: the ring clipped
// against each edge line of the convex box in turn. Edges along the box boundary that it may
// leave have no area, so the shoelace area of what comes out is that of the ring inside the box.
Txyvalues clipRingToBox(const Txyvalues& ring, const Box& b)
{
    Txyvalues poly(ring.begin(), ring.end());
    if (poly.size() > 1 && poly.front().x == poly.back().x && poly.front().y == poly.back().y) poly.pop_back();
    // Each edge line as the inside test of a point and the crossing of a segment with the line.
    const std::function<double(const xyrec&)> side[4] = {
        [&](const xyrec& p) { return p.x - b.x1; },
        [&](const xyrec& p) { return b.x2 - p.x; },
        [&](const xyrec& p) { return p.y - b.y1; },
        [&](const xyrec& p) { return b.y2 - p.y; },
    };
    for (const auto& s : side) {
        Txyvalues out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const xyrec& p = poly[i];
            const xyrec& q = poly[(i + 1) % poly.size()];
            const double sp = s(p), sq = s(q);
            if (sp >= 0) out.push_back(p);
            if ((sp >= 0) != (sq >= 0)) {
                const double t = sp / (sp - sq);
                out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
            }
        }
        poly.swap(out);
    }
    return poly;
}

// The shoelace formula (Gauss's area formula) over a ring taken as closed.
double shoelace(const Txyvalues& ring)
{
    double a = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const xyrec& p = ring[i];
        const xyrec& q = ring[(i + 1) % ring.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

// The area of a polygon (outer ring, holes inside it) that lies in the box.
double referenceArea(const TpolyXyValues& poly, const Box& b)
{
    double a = 0;
    for (size_t i = 0; i < poly.size(); ++i) a += (i == 0 ? 1 : -1) * std::fabs(shoelace(clipRingToBox(poly[i], b)));
    return a;
}

// Liang and Barsky, "A new concept and method for line clipping", ACM TOG 3(1), 1984: the length
// of a segment inside the box.
double clippedLength(const xyrec& p, const xyrec& q, const Box& b)
{
    double t0 = 0, t1 = 1;
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double pk[4] = {-dx, dx, -dy, dy};
    const double qk[4] = {p.x - b.x1, b.x2 - p.x, p.y - b.y1, b.y2 - p.y};
    for (int k = 0; k < 4; ++k) {
        if (pk[k] == 0) {
            if (qk[k] < 0) return 0;
            continue;
        }
        const double t = qk[k] / pk[k];
        if (pk[k] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
    }
    return t1 > t0 ? (t1 - t0) * std::hypot(dx, dy) : 0;
}

// Even-odd rule over every ring: inside the polygon, holes excluded; a point on a ring is not
// reliably either, so the distance test below goes with it.
bool evenOddInside(double x, double y, const TpolyXyValues& rings)
{
    bool in = false;
    for (const Txyvalues& r : rings)
        for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
            if ((r[i].y > y) != (r[j].y > y) && x < r[j].x + (y - r[j].y) * (r[i].x - r[j].x) / (r[i].y - r[j].y))
                in = !in;
    return in;
}

double distanceToRings(double x, double y, const TpolyXyValues& rings)
{
    double d = 1e300;
    for (const Txyvalues& r : rings)
        for (size_t k = 0; k + 1 < r.size(); ++k) {
            const xyrec &a = r[k], &e = r[k + 1];
            const double dx = e.x - a.x, dy = e.y - a.y, l2 = dx * dx + dy * dy;
            const double t = l2 == 0 ? 0 : std::clamp(((x - a.x) * dx + (y - a.y) * dy) / l2, 0.0, 1.0);
            d = std::min(d, std::hypot(x - a.x - t * dx, y - a.y - t * dy));
        }
    return d;
}

// Orientation of c against the line a-b: >0 left, <0 right, 0 on it.
double orient(const xyrec& a, const xyrec& b, const xyrec& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool onSegment(const xyrec& a, const xyrec& b, const xyrec& p)
{
    return orient(a, b, p) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x)
           && std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

bool segmentsMeet(const xyrec& a, const xyrec& b, const xyrec& c, const xyrec& d)
{
    const double o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return true;
    return onSegment(a, b, c) || onSegment(a, b, d) || onSegment(c, d, a) || onSegment(c, d, b);
}

// A closed ring that neither touches nor crosses itself, with no edge of no length.
bool simpleRing(const Txyvalues& r)
{
    const size_t n = r.size() - 1;   // edges
    if (n < 3) return false;
    for (size_t i = 0; i < n; ++i) {
        if (r[i].x == r[i + 1].x && r[i].y == r[i + 1].y) return false;
        for (size_t j = i + 1; j < n; ++j) {
            const bool neighbours = j == i + 1 || (i == 0 && j == n - 1);
            if (neighbours) {
                // Neighbours share a vertex only: no folding back over each other.
                const xyrec& shared = j == i + 1 ? r[j] : r[i];
                const xyrec& a = j == i + 1 ? r[i] : r[i + 1];
                const xyrec& c = j == i + 1 ? r[j + 1] : r[j];
                if (orient(a, shared, c) == 0 && (c.x - shared.x) * (a.x - shared.x) + (c.y - shared.y) * (a.y - shared.y) > 0)
                    return false;
                continue;
            }
            if (segmentsMeet(r[i], r[i + 1], r[j], r[j + 1])) return false;
        }
    }
    return std::fabs(shoelace(r)) > 1e-9;
}

double uniform(std::mt19937& rng, double lo, double hi)
{
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

int pick(std::mt19937& rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// A star ring round (cx, cy): falling angles (clockwise with y up), radii between rmin and rmax.
Txyvalues starRing(std::mt19937& rng, double cx, double cy, double rmin, double rmax, bool grid)
{
    const int n = pick(rng, 3, 14);
    std::vector<double> angles(n);
    for (double& a : angles) a = uniform(rng, 0, 2 * M_PI);
    std::sort(angles.begin(), angles.end(), std::greater<>());
    Txyvalues ring;
    for (double a : angles) {
        const double r = uniform(rng, rmin, rmax);
        xyrec p{cx + r * std::cos(a), cy + r * std::sin(a)};
        if (grid) p = {std::round(p.x), std::round(p.y)};
        if (ring.empty() || ring.back().x != p.x || ring.back().y != p.y) ring.push_back(p);
    }
    if (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y) ring.pop_back();
    if (!ring.empty()) ring.push_back(ring.front());
    return ring;
}

// A ring between two random walks over the same rising x values: a floor and a roof above it.
Txyvalues walkRing(std::mt19937& rng, bool grid)
{
    const int n = pick(rng, 2, 9);
    std::vector<double> xs{uniform(rng, 0, 5)}, floorY{uniform(rng, 0, 20)}, roofY;
    for (int i = 1; i <= n; ++i) {
        xs.push_back(xs.back() + uniform(rng, 0.3, 4));
        floorY.push_back(floorY.back() + uniform(rng, -4, 4));
    }
    for (double f : floorY) roofY.push_back(f + uniform(rng, 0.3, 6));
    if (grid) {
        for (double& x : xs) x = std::round(x * 2);   // still rising: every step is at least 0.3 x 2
        for (size_t i = 0; i < floorY.size(); ++i) {
            floorY[i] = std::round(floorY[i]);
            roofY[i] = std::max(floorY[i] + 1, std::round(roofY[i]));
        }
    }
    Txyvalues ring;
    for (size_t i = 0; i < xs.size(); ++i) ring.push_back({xs[i], floorY[i]});
    for (size_t i = xs.size(); i-- > 0;) ring.push_back({xs[i], roofY[i]});
    ring.push_back(ring.front());
    return ring;
}

// A ring of level and upright edges on whole numbers: columns side by side, each from a floor
// to a roof and sharing at least a unit of height with the next, so that it never pinches;
// either way round, and turned on its side at random. One column is a rectangle.
Txyvalues rectRing(std::mt19937& rng)
{
    const int n = pick(rng, 1, 6);
    std::vector<int> xs{pick(rng, 0, 5)}, lo, hi;
    for (int i = 0; i < n; ++i) {
        xs.push_back(xs.back() + pick(rng, 1, 4));
        int f = 0, r = 0;
        do {
            f = pick(rng, 0, 12);
            r = f + pick(rng, 1, 8);
        } while (i > 0 && std::min(r, hi.back()) - std::max(f, lo.back()) < 1);
        lo.push_back(f);
        hi.push_back(r);
    }
    Txyvalues ring;
    auto add = [&](int x, int y) {
        if (ring.empty() || ring.back().x != x || ring.back().y != y) ring.push_back({double(x), double(y)});
    };
    for (int i = 0; i < n; ++i) {   // up the left side and along the roof
        add(xs[i], i == 0 ? lo[0] : hi[i - 1]);
        add(xs[i], hi[i]);
    }
    for (int i = n; i-- > 0;) {   // down the right side and back along the floor
        add(xs[i + 1], i == n - 1 ? hi[i] : lo[i + 1]);
        add(xs[i + 1], lo[i]);
    }
    add(xs[0], lo[0]);
    if (pick(rng, 0, 1))
        for (xyrec& p : ring) std::swap(p.x, p.y);
    if (pick(rng, 0, 1)) std::reverse(ring.begin(), ring.end());
    return ring;
}

int gcd(int a, int b) { return b == 0 ? std::abs(a) : gcd(b, a % b); }

// A whole-number ring, level and upright or a star, with a hole that touches it at one point: at
// a corner of the ring or on one of its edges. The polygon stays one piece.
TpolyXyValues touchingPolygon(std::mt19937& rng)
{
    for (;;) {
        const Txyvalues outer =
            pick(rng, 0, 1) ? rectRing(rng) : starRing(rng, pick(rng, 5, 15), pick(rng, 5, 15), 2, 10, true);
        if (!simpleRing(outer)) continue;
        // The touching point: a corner, or a whole-number point inside an edge.
        const size_t e = size_t(pick(rng, 0, int(outer.size()) - 2));
        const xyrec &a = outer[e], &b = outer[e + 1];
        const int g = gcd(int(b.x - a.x), int(b.y - a.y));
        const int k = g > 1 && pick(rng, 0, 1) ? pick(rng, 1, g - 1) : 0;
        const xyrec t{a.x + (b.x - a.x) * k / g, a.y + (b.y - a.y) * k / g};
        double x1, y1, x2, y2;
        lineMan->bounds(x1, y1, x2, y2, outer);
        for (int tries = 0; tries < 50; ++tries) {
            Txyvalues hole{t};
            for (int m = pick(rng, 2, 3); m > 0; --m)
                hole.push_back({double(pick(rng, int(x1), int(x2))), double(pick(rng, int(y1), int(y2)))});
            hole.push_back(t);
            if (!simpleRing(hole)) continue;
            if (shoelace(hole) < 0) std::reverse(hole.begin(), hole.end());   // holes run counter-clockwise
            // Every other vertex strictly inside, and the hole's edges meet the ring only at t.
            bool apart = true;
            for (size_t j = 1; apart && j + 1 < hole.size(); ++j)
                apart = evenOddInside(hole[j].x, hole[j].y, {outer})
                        && distanceToRings(hole[j].x, hole[j].y, {outer}) > 0;
            for (size_t j = 0; apart && j + 1 < hole.size(); ++j) {
                const xyrec mid{(hole[j].x + hole[j + 1].x) / 2, (hole[j].y + hole[j + 1].y) / 2};
                apart = evenOddInside(mid.x, mid.y, {outer}) && distanceToRings(mid.x, mid.y, {outer}) > 0;
                for (size_t i = 0; apart && i + 1 < outer.size(); ++i) {
                    const xyrec &p = hole[j], &q = hole[j + 1], &c = outer[i], &d = outer[i + 1];
                    const bool fromT = (p.x == t.x && p.y == t.y) || (q.x == t.x && q.y == t.y);
                    const bool throughT = onSegment(c, d, t);
                    if (fromT && throughT) {
                        // Meeting there only: the far end off the edge's line.
                        const xyrec& far = p.x == t.x && p.y == t.y ? q : p;
                        apart = orient(c, d, far) != 0;
                    } else {
                        apart = !segmentsMeet(p, q, c, d);
                    }
                }
            }
            if (apart) return {outer, hole};
        }
    }
}

enum class Kind { star, walk, grid, holes, rect, touching };

const char* kindName(Kind k)
{
    switch (k) {
    case Kind::star: return "star";
    case Kind::walk: return "walk";
    case Kind::grid: return "grid";
    case Kind::holes: return "holes";
    case Kind::rect: return "rect";
    case Kind::touching: return "touching";
    }
    return "?";
}

// A simple polygon of the kind: an outer ring and, for `holes`, one hole inside it.
TpolyXyValues randomPolygon(std::mt19937& rng, Kind kind)
{
    for (;;) {
        TpolyXyValues poly;
        switch (kind) {
        case Kind::star:
            poly = {starRing(rng, uniform(rng, 5, 15), uniform(rng, 5, 15), 1, 10, false)};
            break;
        case Kind::walk:
            poly = {walkRing(rng, false)};
            break;
        case Kind::grid:
            poly = {pick(rng, 0, 1) ? starRing(rng, pick(rng, 5, 15), pick(rng, 5, 15), 2, 10, true)
                                    : walkRing(rng, true)};
            break;
        case Kind::holes: {
            const double cx = uniform(rng, 5, 15), cy = uniform(rng, 5, 15), rmin = uniform(rng, 3, 6);
            Txyvalues hole = starRing(rng, cx + uniform(rng, -0.5, 0.5), cy + uniform(rng, -0.5, 0.5), 0.5,
                                      rmin - 1, pick(rng, 0, 1) == 1);
            // Holes run counter-clockwise (a rounded star may have turned round).
            if (shoelace(hole) < 0) std::reverse(hole.begin(), hole.end());
            poly = {starRing(rng, cx, cy, rmin, rmin + 6, false), hole};
            break;
        }
        case Kind::rect:
            poly = {rectRing(rng)};
            break;
        case Kind::touching:
            return touchingPolygon(rng);
        }
        if (!std::all_of(poly.begin(), poly.end(), simpleRing)) continue;
        if (poly.size() == 1) return poly;
        // The hole lies inside the outer ring, with no edges meeting.
        const Txyvalues &outer = poly[0], &hole = poly[1];
        bool apart = evenOddInside(hole[0].x, hole[0].y, {outer});
        for (size_t i = 0; apart && i + 1 < outer.size(); ++i)
            for (size_t j = 0; apart && j + 1 < hole.size(); ++j)
                apart = !segmentsMeet(outer[i], outer[i + 1], hole[j], hole[j + 1]);
        if (apart) return poly;
    }
}

// A box that overlaps the polygon's bounds, with integer corners for the grid kind.
Box randomBox(std::mt19937& rng, const TpolyXyValues& poly, bool grid)
{
    double x1, y1, x2, y2;
    lineMan->bounds(x1, y1, x2, y2, poly);
    Box b;
    b.x1 = uniform(rng, x1 - 3, x2 - 0.5);
    b.y1 = uniform(rng, y1 - 3, y2 - 0.5);
    b.x2 = uniform(rng, std::max(b.x1, x1) + 0.5, x2 + 3);
    b.y2 = uniform(rng, std::max(b.y1, y1) + 0.5, y2 + 3);
    if (grid) b = {std::floor(b.x1), std::floor(b.y1), std::ceil(b.x2), std::ceil(b.y2)};
    return b;
}

// The rings in full precision, so that a failing case can be copied into a test of its own.
std::string describe(const TpolyXyValues& poly)
{
    std::ostringstream s;
    s.precision(17);
    for (const Txyvalues& r : poly) {
        s << "{";
        for (const xyrec& p : r) s << "{" << p.x << ", " << p.y << "}, ";
        s << "}";
    }
    return s.str();
}

// The area a clip result stands for: the object itself when it lies wholly inside.
double clippedArea(int code, const TpolyXyValues& object, const TpolyPolyXYvalues& results)
{
    if (code == 4) return shapeArea(object);
    if (code == 1 || code == 3) return totalArea(results);
    return 0;
}

void expectSeedInside(const TpolyXyValues& poly, const std::string& what)
{
    double x = 0, y = 0;
    ASSERT_TRUE(lineMan->seedPoint(x, y, poly)) << what;
    EXPECT_TRUE(evenOddInside(x, y, poly)) << what << " seed " << x << "," << y;
    EXPECT_GT(distanceToRings(x, y, poly), trig->equality) << what << " seed " << x << "," << y;
}

constexpr int kRuns = 300;

// Whole-number shapes meet their boxes exactly, at corners and along edges, where faults that
// one case in several hundred shows hide: these kinds get more cases.
int runsOf(Kind kind)
{
    return kind == Kind::rect || kind == Kind::touching ? 2000 : kRuns;
}

const Kind kAllKinds[] = {Kind::star, Kind::walk, Kind::grid, Kind::holes, Kind::rect, Kind::touching};

bool onWholeNumbers(Kind kind)
{
    return kind == Kind::grid || kind == Kind::rect || kind == Kind::touching;
}

} // namespace

TEST_F(ClipRandomTest, ClipsLieInTheBoxMatchAnIndependentClipperAndStayPut)
{
    for (Kind kind : kAllKinds) {
        std::mt19937 rng(1000 + int(kind));
        for (int run = 0; run < runsOf(kind); ++run) {
            const TpolyXyValues poly = randomPolygon(rng, kind);
            const Box b = randomBox(rng, poly, onWholeNumbers(kind));
            const std::string what = std::string(kindName(kind)) + " run " + std::to_string(run) + " box "
                                     + describe({{{b.x1, b.y1}, {b.x2, b.y2}}}) + " " + describe(poly);
            const double scale = 1e-9 * (1 + std::fabs(shapeArea(poly)));
            const int code = cl.clipToBox(b.x1, b.y1, b.x2, b.y2, poly, obTypePolygon);
            const double got = clippedArea(code, poly, cl.results);
            ASSERT_NEAR(got, referenceArea(poly, b), scale) << what << " code " << code;
            if (code != 1 && code != 3) continue;
            const TpolyPolyXYvalues once = cl.results;
            double again = 0;
            for (const TpolyXyValues& shape : once) {
                for (const Txyvalues& ring : shape)
                    for (const xyrec& p : ring) {
                        ASSERT_TRUE(p.x >= b.x1 - 1e-9 && p.x <= b.x2 + 1e-9 && p.y >= b.y1 - 1e-9 && p.y <= b.y2 + 1e-9)
                            << what << " point " << p.x << "," << p.y;
                    }
                expectSeedInside(shape, what + " piece");
                const int code2 = cl.clipToBox(b.x1, b.y1, b.x2, b.y2, shape, obTypePolygon);
                again += clippedArea(code2, shape, cl.results);
            }
            ASSERT_NEAR(again, got, scale) << what << " clipped again";
        }
    }
}

TEST_F(ClipRandomTest, CutPiecesAddUpToTheWholeAndSeedsLieInside)
{
    for (Kind kind : {Kind::star, Kind::walk, Kind::grid, Kind::holes}) {
        std::mt19937 rng(2000 + int(kind));
        for (int run = 0; run < kRuns; ++run) {
            const TpolyXyValues poly = randomPolygon(rng, kind);
            const std::string what = std::string(kindName(kind)) + " run " + std::to_string(run) + " " + describe(poly);
            expectSeedInside(poly, what);
            // A straight cutter from well outside to well outside, through the bounds.
            double x1, y1, x2, y2;
            lineMan->bounds(x1, y1, x2, y2, poly);
            const double cx = uniform(rng, x1, x2), cy = uniform(rng, y1, y2), a = uniform(rng, 0, M_PI);
            const double reach = 2 * (x2 - x1 + y2 - y1);
            Txyvalues cutter{{cx - reach * std::cos(a), cy - reach * std::sin(a)},
                             {cx + reach * std::cos(a), cy + reach * std::sin(a)}};
            if (kind == Kind::grid) cutter = {{std::round(cutter[0].x), std::round(cutter[0].y)},
                                              {std::round(cutter[1].x), std::round(cutter[1].y)}};
            const int code = cl.cutPolygon(poly, cutter);
            if (code != 3) continue;
            const std::string cut = what + " cutter " + describe({cutter});
            ASSERT_NEAR(totalArea(cl.results), shapeArea(poly), 1e-9 * (1 + shapeArea(poly))) << cut;
            for (const TpolyXyValues& piece : cl.results) expectSeedInside(piece, cut + " piece");
        }
    }
}

TEST_F(ClipRandomTest, ClippedLinesLieInTheBoxAndKeepTheirLength)
{
    std::mt19937 rng(3000);
    for (int run = 0; run < kRuns; ++run) {
        Txyvalues line{{uniform(rng, 0, 20), uniform(rng, 0, 20)}};
        for (int k = pick(rng, 1, 8); k > 0; --k) line.push_back({uniform(rng, 0, 20), uniform(rng, 0, 20)});
        const Box b = randomBox(rng, {line}, false);
        const std::string what = "run " + std::to_string(run) + " " + describe({line});
        double want = 0;
        for (size_t k = 0; k + 1 < line.size(); ++k) want += clippedLength(line[k], line[k + 1], b);
        const int code = cl.clipToBox(b.x1, b.y1, b.x2, b.y2, {line}, obTypeLine);
        double got = code == 4 ? lineMan->linelength(line) : 0;
        if (code == 3)
            for (const TpolyXyValues& s : cl.results) {
                got += lineMan->linelength(s[0]);
                for (const xyrec& p : s[0])
                    ASSERT_TRUE(p.x >= b.x1 - 1e-9 && p.x <= b.x2 + 1e-9 && p.y >= b.y1 - 1e-9 && p.y <= b.y2 + 1e-9)
                        << what;
            }
        ASSERT_NEAR(got, want, 1e-9) << what << " code " << code;
    }
}
