/*
 * Finds where segments and polylines cross or overlap and splices the crossings into them as
 * vertices. TlinesIntersect tests segment 1 (p1 -> p2) against segment 2 (p3 -> p4), caching each
 * segment's extent and direction until a setter changes one of its ends. TpolyIntersect owns one
 * TlinesIntersect and runs a segment, or each segment of a chain, over every segment of other
 * chains. It keeps what it finds as positions of the form vertex index plus fraction: results is
 * sorted by the position on the first chain, cutB by the position on the other, and overlaps holds
 * shared stretches. insertresults, getCut, breakLine and spaghetti's splitting read those lists,
 * so an intersects call must come first. Entry points that use the shared lineMan, trig or util
 * services check geometryReady first and do nothing when those services are missing.
 */
#include "i_GeomIntersect.h"
#include "astronomylog.h"
#include "i_Geom.h"
#include "i_base.h"
#include "i_message.h"
#include "i_trig.h"
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

// Callers treat false as a reason to return a neutral value: 0, false, or nothing done.
bool geometryReady(const char* who)
{
    if (lineMan && trig && util) return true;
    qCWarning(lcAstronomy) << who << "called before the line service was made; nothing done";
    return false;
}

// ---- TlinesIntersect ----

namespace {

void minMax(double a, double b, double& lo, double& hi)
{
    lo = a < b ? a : b;
    hi = a < b ? b : a;
}

// Parameter of the foot of q on the line a -> b; a line of zero length has none (false).
bool footParameter(double qx, double qy, double ax, double ay, double bx, double by, double& t)
{
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    if (!(len2 > 0)) return false;
    // For q = (1, 1) on (0, 0) -> (2, 0) the result is t = 2 / 4 = 0.5; a t outside 0..1 puts the
    // foot beyond an end.
    t = ((qx - ax) * dx + (qy - ay) * dy) / len2;
    return true;
}

} // namespace

// Each setter keeps its segment's min/max range current and marks that segment's cached angle
// stale with -99, so angle1 or angle2 recomputes the angle on its next call.
void TlinesIntersect::setX1(double v) { fx1 = v; minMax(fx1, fx2, minx1, maxx1); fangleA = -99; }
void TlinesIntersect::setY1(double v) { fy1 = v; minMax(fy1, fy2, miny1, maxy1); fangleA = -99; }
void TlinesIntersect::setX2(double v) { fx2 = v; minMax(fx1, fx2, minx1, maxx1); fangleA = -99; }
void TlinesIntersect::setY2(double v) { fy2 = v; minMax(fy1, fy2, miny1, maxy1); fangleA = -99; }
void TlinesIntersect::setX3(double v) { fx3 = v; minMax(fx3, fx4, minx2, maxx2); fAngleB = -99; }
void TlinesIntersect::setY3(double v) { fy3 = v; minMax(fy3, fy4, miny2, maxy2); fAngleB = -99; }
void TlinesIntersect::setX4(double v) { fx4 = v; minMax(fx3, fx4, minx2, maxx2); fAngleB = -99; }
void TlinesIntersect::setY4(double v) { fy4 = v; minMax(fy3, fy4, miny2, maxy2); fAngleB = -99; }

double TlinesIntersect::angle1()
{
    if (!geometryReady("TlinesIntersect")) return 0;
    if (fangleA == -99) fangleA = trig->arcTan(fx2 - fx1, fy2 - fy1);
    return fangleA;
}

double TlinesIntersect::angle2()
{
    if (!geometryReady("TlinesIntersect")) return 0;
    if (fAngleB == -99) fAngleB = trig->arcTan(fx4 - fx3, fy4 - fy3);
    return fAngleB;
}

// Returns true only for a single-point crossing, left in (fx0, fy0) with ua as the fraction along
// segment 1. Collinear pairs return false and report a shared stretch through fOverLap and the
// congruent and end-to-end flags.
bool TlinesIntersect::intersects()
{
    if (!geometryReady("TlinesIntersect")) return false;
    fcongruent = fendtoend = fInSameLine = fOverLap = false;
    // A segment 2 of no length has no line: the line service would call every point "on" it and
    // the point would overlap whatever segment 1 passes over it. Repeated vertices make such
    // segments, and their neighbours find any real crossing.
    if (fx3 == fx4 && fy3 == fy4) return false;

    double xc, yc;
    bool side1 = false, side2 = false;
    const double c = lineMan->DistanceToInfiniteLine(fx1, fy1, fx3, fy3, fx4, fy4, ua, xc, yc, side1);
    const double f = lineMan->DistanceToInfiniteLine(fx2, fy2, fx3, fy3, fx4, fy4, ub, xc, yc, side2);
    // Both ends lie strictly on one side of segment 2's line, so the segments cannot cross.
    if (c != 0 && f != 0 && side1 == side2) return false;
    if (c != 0 || f != 0) {
        // g is where the distance falls to zero along segment 1, and ub is interpolated by the
        // same fraction. Example: c = 1 and f = 3 give g = 0.25, so ub values of 0.2 (first end)
        // and 0.6 (second end) give 0.3.
        const double g = std::fabs(c) / (std::fabs(c) + std::fabs(f));
        ub = ua + (ub - ua) * g;
        ua = g;
        // A crossing of the infinite lines that lies beyond either segment's ends is not a
        // crossing of the segments.
        if (!(ua >= 0 && ua <= 1 && ub >= 0 && ub <= 1)) return false;
        fx0 = fx1 + ua * (fx2 - fx1);
        fy0 = fy1 + ua * (fy2 - fy1);
        return true;
    }

    // Collinear.
    fInSameLine = true;
    // The ends are identical and in the same order, so the whole of each segment is shared.
    if (fx3 == fx1 && fy3 == fy1 && fx4 == fx2 && fy4 == fy2) {
        fcongruent = fendtoend = fOverLap = true;
        return true;
    }
    if (fx4 == fx1 && fy4 == fy1 && fx3 == fx2 && fy3 == fy2) {
        fendtoend = fOverLap = true;
        return true;
    }
    if (!footParameter(fx3, fy3, fx1, fy1, fx2, fy2, u3)) {
        u3 = u4 = 0;   // segment 1 is a point: nothing to overlap
        return false;
    }
    footParameter(fx4, fy4, fx1, fy1, fx2, fy2, u4);
    // The segments share a stretch when the span of p3..p4 along segment 1 meets (0, 1) with a
    // positive length: one inside the other or a partial overlap either way round.
    const double lo = std::min(u3, u4), hi = std::max(u3, u4);
    // Segment 1 (0, 0) -> (2, 0) and segment 2 (1, 0) -> (3, 0) give u3 = 0.5 and u4 = 1.5, which
    // overlap. Segment 2 (2, 0) -> (3, 0) gives lo = 1, so the segments only touch.
    fOverLap = lo < 1 && hi > 0;
    // Collinear segments never count as a point crossing, even when they overlap; callers ask
    // overlaps() separately.
    return false;
}

// u1a and u1b are segment 2's ends placed along segment 1, and u2a and u2b are segment 1's ends
// placed along segment 2. In a partial overlap the two pairs therefore need not name the same
// points. u3 and u4 come from the last intersects call.
void TlinesIntersect::getOverlap(double& u1a, double& u1b, double& u2a, double& u2b) const
{
    if (fcongruent) {
        u1a = 0; u1b = 1; u2a = 0; u2b = 1;
        return;
    }
    if (fendtoend) {
        u1a = 0; u1b = 1; u2a = 1; u2b = 0;
        return;
    }
    u1a = u3;
    u1b = u4;
    if (!footParameter(fx1, fy1, fx3, fy3, fx4, fy4, u2a)) u2a = 0;
    if (!footParameter(fx2, fy2, fx3, fy3, fx4, fy4, u2b)) u2b = 0;
}

// True when any end of either segment lies within 1e-7 of the other segment by
// lineMan->DistanceTo, including one segment ending on the other partway along.
bool TlinesIntersect::TeeJunction() const
{
    if (!geometryReady("TlinesIntersect")) return false;
    constexpr double tee = 1e-7;
    double u, xc, yc;
    return lineMan->DistanceTo(fx1, fy1, fx3, fy3, fx4, fy4, u, xc, yc) < tee
        || lineMan->DistanceTo(fx2, fy2, fx3, fy3, fx4, fy4, u, xc, yc) < tee
        || lineMan->DistanceTo(fx3, fy3, fx1, fy1, fx2, fy2, u, xc, yc) < tee
        || lineMan->DistanceTo(fx4, fy4, fx1, fy1, fx2, fy2, u, xc, yc) < tee;
}

// Shortest distance between the segments. The nearest point on segment 1 goes to
// closestXa/closestYa and the nearest point on segment 2 to closestXb/closestYb.
double TlinesIntersect::Distance()
{
    // Crossing segments are 0 apart at the crossing; the end-to-segment feet below would miss it.
    const double dx1 = fx2 - fx1, dy1 = fy2 - fy1, dx2 = fx4 - fx3, dy2 = fy4 - fy3;
    // d is zero for parallel segments, which skip this test. s is the position along segment 1 and
    // t the position along segment 2.
    const double d = dy2 * dx1 - dx2 * dy1;
    if (d != 0) {
        const double s = (dx2 * (fy1 - fy3) - dy2 * (fx1 - fx3)) / d;
        const double t = (dx1 * (fy1 - fy3) - dy1 * (fx1 - fx3)) / d;
        if (s >= 0 && s <= 1 && t >= 0 && t <= 1) {
            closestXa = closestXb = fx1 + s * dx1;
            closestYa = closestYb = fy1 + s * dy1;
            return 0;
        }
    }

    // For (0, 0) -> (2, 0) against (1, 1) -> (1, 3) the test above gives t = -0.5. The foot of (1,
    // 1) at (1, 0) then sets the distance to 1.
    bool found = false;
    double best = 0;
    // An end q and its foot on the other segment a -> b; qOnSecond: q is an end of segment 2.
    auto tryFoot = [&](double qx, double qy, double ax, double ay, double bx, double by, bool qOnSecond) {
        double t;
        if (!footParameter(qx, qy, ax, ay, bx, by, t) || t < 0 || t > 1) return;
        const double fx = ax + t * (bx - ax), fy = ay + t * (by - ay);
        const double d = std::hypot(qx - fx, qy - fy);
        // Only a strictly smaller distance replaces the best, so ties keep the earliest candidate.
        if (found && !(d < best)) return;
        found = true;
        best = d;
        if (qOnSecond) {
            closestXa = fx; closestYa = fy; closestXb = qx; closestYb = qy;
        } else {
            closestXa = qx; closestYa = qy; closestXb = fx; closestYb = fy;
        }
    };
    tryFoot(fx3, fy3, fx1, fy1, fx2, fy2, true);
    tryFoot(fx4, fy4, fx1, fy1, fx2, fy2, true);
    tryFoot(fx1, fy1, fx3, fy3, fx4, fy4, false);
    tryFoot(fx2, fy2, fx3, fy3, fx4, fy4, false);
    if (found) return best;

    // When no end has its foot inside the other segment, the nearest pair of ends decides.
    auto tryEnds = [&](double ax, double ay, double bx, double by) {
        const double d = std::hypot(ax - bx, ay - by);
        if (found && !(d < best)) return;
        found = true;
        best = d;
        closestXa = ax; closestYa = ay; closestXb = bx; closestYb = by;
    };
    tryEnds(fx1, fy1, fx3, fy3);
    tryEnds(fx2, fy2, fx3, fy3);
    tryEnds(fx1, fy1, fx4, fy4);
    tryEnds(fx2, fy2, fx4, fy4);
    return best;
}

// ---- TpolyIntersect ----

namespace {

// Crossings this close to a segment's start (or its end, 1 - kEndNear) do not count while ends are
// excluded. The two ends differ (0.0001 against 0.001) as the chains' callers have always had it.
constexpr double kStartNear = 0.0001;
constexpr double kEndNear = 0.999;

// Sets a flag for one scope and restores its earlier value on leaving, early returns included.
struct ExcludeEndsGuard {
    bool& flag;
    bool saved;
    ExcludeEndsGuard(bool& f, bool value) : flag(f), saved(f) { flag = value; }
    ~ExcludeEndsGuard() { flag = saved; }
};

} // namespace

TpolyIntersect::TpolyIntersect() : li(new TlinesIntersect) {}

TpolyIntersect::~TpolyIntersect()
{
    delete li;
}

// overlaps is cleared only when asked, which only the chain-against-chains and chain-against-chain
// searches do.
void TpolyIntersect::clearResults(bool withOverlaps)
{
    results.clear();
    cutB.clear();
    if (withOverlaps) overlaps.clear();
}

// x is the position on the searching chain, y the position on the other chain, and z the other
// chain's index. In endsMode, a hit exactly on the other chain's first or last vertex (y equal to
// 0 or lastPos) is dropped.
void TpolyIntersect::record(double x, double y, double z, int lastPos)
{
    if (endsMode && (y == 0 || y == lastPos)) return;
    // results stays sorted by x. An x equal to the entry just before its slot, as when two
    // neighbouring segments both report their shared vertex, is skipped.
    auto at = std::upper_bound(results.begin(), results.end(), x,
                               [](double v, const xyzrec& r) { return v < r.x; });
    if (at != results.begin() && (at - 1)->x == x) return;
    results.insert(at, xyzrec{x, y, z});
    // cutB is sorted by its own values, independently of the order of results.
    cutB.insert(std::upper_bound(cutB.begin(), cutB.end(), y), y);
}

// Tests segment j of the searching chain against each segment of xy. A k >= 0 names the segment's
// own index in xy for a self-test; that segment and its neighbours, which share its ends, are then
// skipped.
void TpolyIntersect::segmentAgainstChain(double x1, double y1, double x2, double y2, const Txyvalues& xy,
                                         int j, int k, int z)
{
    if (x1 == x2 && y1 == y2) return;
    // Sets the shared utility's allowduplicates to false and leaves it that way.
    util->allowduplicates = false;
    const int n = int(xy.size());
    if (n < 2) return;
    int skipA = -2, skipB = -2, skipC = -2;
    // For k = 0 on a closed five-vertex chain, the skipped segments are 3, 0 and 1.
    if (k >= 0 && k != n) {
        skipA = k - 1;
        skipB = k;
        skipC = k + 1;
        // On a closed chain the first and the last segment are neighbours, seen from either one.
        if (k == 0 && lineMan->closed(xy)) skipA = n - 2;
        if (k == n - 2 && k > 0 && lineMan->closed(xy)) skipC = 0;
    }
    li->setX1(x1);
    li->setY1(y1);
    li->setX2(x2);
    li->setY2(y2);
    for (int p = 0; p + 1 < n; ++p) {
        if (p == skipA || p == skipB || p == skipC) continue;
        const xyrec& a = xy[p];
        const xyrec& b = xy[p + 1];
        if (!trig->ExtentsIntersect(x1, y1, x2, y2, a.x, a.y, b.x, b.y)) continue;
        li->setX3(a.x);
        li->setY3(a.y);
        li->setX4(b.x);
        li->setY4(b.y);
        if (!li->intersects() && !li->overlaps()) continue;
        const double u1 = li->U1(), u2 = li->U2();
        if (lineMan->debug) showValues(x1, y1, x2, y2, a.x, a.y, b.x, b.y);
        // inner means the hit keeps clear of all four ends by the kStartNear/kEndNear margins.
        const bool inner = u1 > kStartNear && u1 < kEndNear && u2 > kStartNear && u2 < kEndNear;
        // A hit is kept if it is inner, or if excludeends is off and both positions lie within
        // 0..1.
        if ((excludeends || u1 < 0 || u1 > 1 || u2 < 0 || u2 > 1) && !inner) continue;
        if (lineMan->debug) showValues(QStringLiteral("hit"), j + u1, p + u2);
        if (!li->overlaps()) {
            record(j + u1, p + u2, z, n - 1);
            lineMan->debug = false;
            continue;
        }
        double u1a, u1b, u2a, u2b;
        li->getOverlap(u1a, u1b, u2a, u2b);
        // Clamped because u3 and u4 can lie beyond segment 1's ends in a partial overlap.
        u1a = std::clamp(u1a, 0.0, 1.0);
        u1b = std::clamp(u1b, 0.0, 1.0);
        // For (0, 0) -> (2, 0) against (1, 0) -> (3, 0) the stretch runs from (1, 0) to (2, 0).
        overlaps.push_back(linkrec{x1 + (x2 - x1) * u1a, y1 + (y2 - y1) * u1a,
                                   x1 + (x2 - x1) * u1b, y1 + (y2 - y1) * u1b});
        // A pair is recorded only where both positions name one point: the overlap parameters
        // along the two segments belong to different ends once the overlap is partial.
        auto samePoint = [&](double s, double t) {
            const xyrec ps{x1 + (x2 - x1) * s, y1 + (y2 - y1) * s};
            const xyrec pt{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            return trig->equal(ps, pt);
        };
        // In that example u2a = -0.5 is rejected, while u1b = 1 and u2b = 0.5 both name (2, 0), so
        // only that end is recorded.
        if (u2a >= 0 && u2a <= 1 && samePoint(u1a, u2a)) record(j + u1a, p + u2a, z, n - 1);
        if (u2b >= 0 && u2b <= 1 && samePoint(u1b, u2b)) record(j + u1b, p + u2b, z, n - 1);
    }
}

bool TpolyIntersect::intersects(double x1, double y1, double x2, double y2, const Txyvalues& xy)
{
    if (!geometryReady("TpolyIntersect")) return false;
    clearResults(false);
    segmentAgainstChain(x1, y1, x2, y2, xy, 0, -1, 0);
    return !results.empty();
}

// excludeEnds drives both the hit filter and record's end check, for this call only.
bool TpolyIntersect::intersects(double x1, double y1, double x2, double y2, const Txyvalues& xy,
                                bool excludeEnds)
{
    ExcludeEndsGuard flag(excludeends, excludeEnds);
    ExcludeEndsGuard mode(endsMode, excludeEnds);
    return intersects(x1, y1, x2, y2, xy);
}

bool TpolyIntersect::intersects(double x1, double y1, double x2, double y2, const TpolyXyValues& xy)
{
    if (!geometryReady("TpolyIntersect")) return false;
    clearResults(false);
    for (int i = 0; i < int(xy.size()); ++i) segmentAgainstChain(x1, y1, x2, y2, xy[i], 0, -1, i);
    return !results.empty();
}

bool TpolyIntersect::intersects(const Txyvalues& a, const TpolyXyValues& xy)
{
    if (!geometryReady("TpolyIntersect")) return false;
    clearResults(true);
    for (int j = 0; j + 1 < int(a.size()); ++j)
        for (int i = 0; i < int(xy.size()); ++i)
            segmentAgainstChain(a[j].x, a[j].y, a[j + 1].x, a[j + 1].y, xy[i], j, -1, i);
    return !results.empty();
}

// End hits are gathered with excludeends off. If it was on, afterwards at most one crossing is
// removed at each end: one on a's first vertex and one on a's last.
bool TpolyIntersect::intersects(const Txyvalues& a, const Txyvalues& b)
{
    if (!geometryReady("TpolyIntersect")) return false;
    clearResults(true);
    const bool wanted = excludeends;
    {
        ExcludeEndsGuard off(excludeends, false);
        for (int i = 0; i + 1 < int(a.size()); ++i)
            segmentAgainstChain(a[i].x, a[i].y, a[i + 1].x, a[i + 1].y, b, i, -1, 0);
    }
    if (wanted && !results.empty()) {
        const double last = double(a.size()) - 1;
        // For a four-vertex a, a result at x = 3, within trig's equality, is removed from the
        // back.
        if (trig->equal(results.back().x, last)) results.pop_back();
        if (!results.empty() && trig->equal(results.front().x, 0)) results.erase(results.begin());
    }
    if (lineMan->debug) showValues(QStringLiteral("crossings"), double(results.size()));
    return !results.empty();
}

bool TpolyIntersect::intersects(int index, const Txyvalues& xy)
{
    if (!geometryReady("TpolyIntersect")) return false;
    clearResults(false);
    // An index with no following vertex gives no segment, so nothing is found.
    if (index < 0 || index + 1 >= int(xy.size())) return false;
    segmentAgainstChain(xy[index].x, xy[index].y, xy[index + 1].x, xy[index + 1].y, xy, index, index, 0);
    return !results.empty();
}

namespace {

// Inserts the points at the given positions of xy as vertices, from the last to the first so the
// earlier positions stay valid; a position on a vertex (or outside the line) adds nothing.
void insertAt(Txyvalues& xy, const std::vector<double>& positions)
{
    // Every point is computed before any insertion changes xy. For n = 4 and positions 0.5, 2 and
    // 2.25, the backward pass inserts at 2.25, skips 2 because it is a vertex, then inserts at
    // 0.5.
    const int n = int(xy.size());
    std::vector<xyrec> points(positions.size());
    for (size_t k = 0; k < positions.size(); ++k) {
        const double u = positions[k];
        if (u >= 0 && u <= n - 1) lineMan->getCut(xy, u, points[k].x, points[k].y);
    }
    for (size_t k = positions.size(); k-- > 0;) {
        const double u = positions[k];
        if (!(u >= 0 && u < n - 1)) continue;
        const int i = int(u);
        if (u - i > trig->equality) util->insert(xy, i, points[k].x, points[k].y);
    }
}

} // namespace

// results' x positions go into a, skipped when a is empty, and cutB goes into b. Both chains must
// still be as the last intersects call saw them.
void TpolyIntersect::insertresults(Txyvalues& a, Txyvalues& b)
{
    if (!geometryReady("TpolyIntersect")) return;
    if (results.empty()) return;
    if (!a.empty()) {
        std::vector<double> xs;
        xs.reserve(results.size());
        for (const xyzrec& r : results) xs.push_back(r.x);
        insertAt(a, xs);
    }
    insertAt(b, cutB);
}

void TpolyIntersect::insertresults(Txyvalues& b)
{
    if (!geometryReady("TpolyIntersect")) return;
    if (results.empty()) return;
    insertAt(b, cutB);
}

// An index out of range, or an empty b, leaves the point at (0, 0).
void TpolyIntersect::getCut(const Txyvalues& b, int index, double& x, double& y) const
{
    x = y = 0;
    if (!geometryReady("TpolyIntersect")) return;
    if (index < 0 || index >= int(cutB.size()) || b.empty()) return;
    const double u = std::clamp(cutB[index], 0.0, double(b.size()) - 1);
    lineMan->getCut(b, u, x, y);
}

// Splits a at each results position into xy through lineMan->splitchain; with no results xy stays
// as it was.
void TpolyIntersect::breakLine(const Txyvalues& a, TpolyXyValues& xy)
{
    if (!geometryReady("TpolyIntersect")) return;
    if (results.empty()) return;
    Tdlist u;
    u.reserve(results.size());
    for (const xyzrec& r : results) u.push_back(r.x);
    lineMan->splitchain(a, xy, u);
}

// Crosses every pair of chains and adds each crossing as a vertex to both chains. With breakAt,
// each chain is then cut at those vertices, so consecutive pieces share the crossing point.
void TpolyIntersect::spaghetti(TpolyXyValues& xy, bool breakAt)
{
    if (!geometryReady("TpolyIntersect")) return;
    const int n = int(xy.size());
    std::vector<boxrec> box(n);
    // Boxes are taken once, before any insertion; inserted vertices lie on their chains, so the
    // boxes still hold.
    for (int i = 0; i < n; ++i)
        if (!xy[i].empty()) lineMan->bounds(box[i].left, box[i].bottom, box[i].right, box[i].top, xy[i]);
    Txyvalues crossings;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (xy[i].empty() || xy[j].empty()) continue;
            if (!trig->BoxesIntersect(box[i].left, box[i].bottom, box[i].right, box[i].top,
                                      box[j].left, box[j].bottom, box[j].right, box[j].top))
                continue;
            if (!intersects(xy[i], xy[j])) continue;
            if (breakAt) {
                for (int k = 0; k < int(results.size()); ++k) {
                    xyrec p;
                    getCut(xy[j], k, p.x, p.y);
                    crossings.push_back(p);
                    // The same crossing as chain i gets it: the two sums may differ in the last bit.
                    lineMan->getCut(xy[i], std::clamp(results[k].x, 0.0, double(xy[i].size()) - 1), p.x, p.y);
                    crossings.push_back(p);
                }
            }
            // Later pairs see chain i with these new vertices already in place.
            insertresults(xy[i], xy[j]);
        }
    }
    if (!breakAt) return;
    // Crossing vertices are matched by exact coordinates, which is why the point as computed on
    // both chains was collected above.
    std::set<std::pair<double, double>> crossingSet;
    for (const xyrec& c : crossings) crossingSet.emplace(c.x, c.y);
    auto isCrossing = [&](const xyrec& v) { return crossingSet.count({v.x, v.y}) > 0; };
    TpolyXyValues pieces;
    for (const Txyvalues& chain : xy) {
        pieces.emplace_back();
        for (const xyrec& v : chain) {
            pieces.back().push_back(v);
            // The crossing vertex ends one piece and starts the next. The size check stops a chain
            // that begins on a crossing from splitting off a lone first vertex.
            if (pieces.back().size() > 1 && isCrossing(v)) pieces.emplace_back(Txyvalues{v});
        }
    }
    xy = std::move(pieces);
}
