// The line service's distances (point to segment, line and polygon; line to line) and
// point-on-line tests.
#include "i_Geom.h"
#include "i_base.h"
#include "i_trig.h"
#include <algorithm>
#include <cmath>

namespace {

// The distance a plain distance starts from: nothing nearer found yet.
constexpr double kFar = 2147483647.0;

// Plain Euclidean distance from (x, y) to a vertex; it serves the one-point line case and the
// vertex tests below.
double pointDistance(double x, double y, const xyrec& p)
{
    const double dx = x - p.x, dy = y - p.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Point to segment: u clamped to [0, 1], (xc, yc) the nearest point. A segment without length
// has u = 0 and its one point as nearest.
double segmentDistance(double x, double y, double x1, double y1, double x2, double y2,
                       double& u, double& xc, double& yc)
{
    const double dx = x2 - x1, dy = y2 - y1;
    const double len2 = dx * dx + dy * dy;
    // u is the projection of the point onto the segment as a fraction of its length: segment (0,
    // 0) to (10, 0) and point (4, 3) give len2 = 100, u = 40 / 100 = 0.4, nearest point (4, 0),
    // distance 3.
    u = len2 == 0 ? 0 : (dx * (x - x1) + dy * (y - y1)) / len2;
    // Written as !(u > 0) so that a NaN u, from coordinates that are not numbers, also lands on
    // the first end.
    if (!(u > 0)) {
        u = 0;
        xc = x1;
        yc = y1;
    } else if (u >= 1) {
        u = 1;
        xc = x2;
        yc = y2;
    } else {
        xc = x1 + dx * u;
        yc = y1 + dy * u;
    }
    const double ex = x - xc, ey = y - yc;
    return std::sqrt(ex * ex + ey * ey);
}

// Whether (x, y) lies in the square of half-side s around (cx, cy).
bool inSquare(double x, double y, double cx, double cy, double s)
{
    return trig->inBox(x, y, cx - s, cy - s, cx + s, cy + s);
}

// A segment parameter snapped to the segment's ends when the point lies near them.
double snapToEnds(double t, double x, double y, const xyrec& a, const xyrec& b, double snap)
{
    // Only a parameter strictly inside the segment is snapped; exactly 0.5 never is, and the
    // square test uses the untouched snap width.
    if (t > 0 && t < 0.5 && inSquare(x, y, a.x, a.y, snap))
        return 0;
    if (t > 0.5 && t < 1 && inSquare(x, y, b.x, b.y, snap))
        return 1;
    return t;
}

} // namespace

// ---- point to segment, line and polygon ----

double TlineMan::DistanceTo(double x, double y, double x1, double y1, double x2, double y2,
                            double& u, double& xc, double& yc)
{
    // Forwards to the shared helper and leaves the service's point fields (fxc, fyc, fvc)
    // untouched.
    return segmentDistance(x, y, x1, y1, x2, y2, u, xc, yc);
}

bool TlineMan::DistanceLessThan(double x, double y, const Txyvalues& xy, double& u, double& xc, double& yc,
                                double& d)
{
    bool found = false;
    const size_t n = xy.size();
    // d is in and out: it is the bound to beat and ends as the best distance. The loop stops once
    // d reaches 0, an exact hit. Outputs change only when some segment is nearer than the d passed
    // in.
    for (size_t i = 0; i + 1 < n && d > 0; ++i) {
        const xyrec& a = xy[i];
        const xyrec& b = xy[i + 1];
        // the square around the point shrinks with d and skips the far segments cheaply
        if (i > 0 && !trig->ExtentsIntersect(a.x, a.y, b.x, b.y, x - d, y - d, x + d, y + d))
            continue;
        double t, px, py;
        const double dist = segmentDistance(x, y, a.x, a.y, b.x, b.y, t, px, py);
        if (dist < d) {
            d = dist;
            // The position is the segment index plus the fraction along it, e.g. segment 2 at t =
            // 0.25 gives 2.25.
            u = double(i) + t;
            xc = px;
            yc = py;
            found = true;
        }
    }
    // Applies to the caller's u as well when nothing was found, so u always ends within 0 .. n -
    // 1; an empty line gives 0.
    const double last = n > 0 ? double(n - 1) : 0;
    u = u > 0 ? std::min(u, last) : 0;   // NaN as well
    return found;
}

double TlineMan::DistanceTo(double x, double y, const Txyvalues& xy, double& u, double& xc, double& yc)
{
    // A line of fewer than two vertices has no segment, so the result stays kFar even for a single
    // point.
    double d = kFar;
    DistanceLessThan(x, y, xy, u, xc, yc, d);
    return d;
}

double TlineMan::DistanceTo(double x, double y, const Txyvalues& xy)
{
    double u = 0, xc = 0, yc = 0;
    return DistanceTo(x, y, xy, u, xc, yc);
}

double TlineMan::DistanceTo(double x, double y, const TpolyXyValues& xy, int& loopIndex, double& u, double& xc,
                            double& yc)
{
    // The strict < keeps the first of equally near parts. For an empty list, loopIndex and the
    // other outputs are left as the caller passed them.
    double best = kFar;
    for (size_t k = 0; k < xy.size(); ++k) {
        double pu = 0, px = 0, py = 0;
        const double d = DistanceTo(x, y, xy[k], pu, px, py);
        if (d < best) {
            best = d;
            loopIndex = int(k);
            u = pu;
            xc = px;
            yc = py;
        }
    }
    return best;
}

double TlineMan::DistanceTo(double x, double y, const TpolyXyValues& xy)
{
    int loop = 0;
    double u = 0, xc = 0, yc = 0;
    return DistanceTo(x, y, xy, loop, u, xc, yc);
}

bool TlineMan::DistanceLessThan(double x, double y, const TpolyXyValues& xy, int& loop, double& u, double& xc,
                                double& yc, double& d)
{
    // Returns at the first part that beats d; the parts after it are not measured, so loop names
    // that part and not necessarily the nearest one.
    for (size_t k = 0; k < xy.size(); ++k) {
        if (DistanceLessThan(x, y, xy[k], u, xc, yc, d)) {
            loop = int(k);
            return true;
        }
    }
    return false;
}

bool TlineMan::DistanceLessThan(double x, double y, const Txyvalues& xy, double d)
{
    // An empty line has no segment and no point, so it falls through to false.
    if (xy.size() == 1)
        return pointDistance(x, y, xy[0]) < d;
    for (size_t i = 0; i + 1 < xy.size(); ++i)
        if (trig->DistanceLessThan(x, y, xy[i].x, xy[i].y, xy[i + 1].x, xy[i + 1].y, d))
            return true;
    return false;
}

bool TlineMan::DistanceLessThan(double x, double y, const TpolyXyValues& xy, double d)
{
    for (const Txyvalues& part : xy)
        if (DistanceLessThan(x, y, part, d))
            return true;
    return false;
}

// ---- line to line, taken at the vertices of each ----

bool TlineMan::DistanceLessThan(const Txyvalues& a, const Txyvalues& b, double& ua, double& xa, double& ya,
                                double& ub, double& xb, double& yb, double& d)
{
    // Each line's vertices against the other line; a nearer vertex names its own position on
    // its line and the nearest point found on the other.
    auto pass = [&](const Txyvalues& from, const Txyvalues& to, double& uf, double& xf, double& yf, double& ut,
                    double& xt, double& yt) {
        // d is shared by both passes and by any earlier caller, so a vertex counts only if it
        // beats everything found so far. The measure is vertex to line: for the segments (-1,
        // 0)-(1, 0) and (0, -1)-(0, 1), which cross at the origin, every vertex lies 1 from the
        // other line and the result is 1.
        bool better = false;
        for (size_t i = 0; i < from.size() && d > 0; ++i) {
            double t = 0, px = 0, py = 0;
            if (DistanceLessThan(from[i].x, from[i].y, to, t, px, py, d)) {
                // The position on the from-line is always a whole vertex index; the one on the
                // to-line may be fractional.
                uf = double(i);
                xf = from[i].x;
                yf = from[i].y;
                ut = t;
                xt = px;
                yt = py;
                better = true;
            }
        }
        return better;
    };
    // Both passes are stored before the || so that the second pass always runs. b's vertices
    // replace a's result only when they are nearer.
    const bool fromA = pass(a, b, ua, xa, ya, ub, xb, yb);
    const bool fromB = pass(b, a, ub, xb, yb, ua, xa, ya);
    return fromA || fromB;
}

double TlineMan::DistanceTo(const Txyvalues& a, const Txyvalues& b, double& ua, double& xa, double& ya,
                            double& ub, double& xb, double& yb)
{
    double d = kFar;
    DistanceLessThan(a, b, ua, xa, ya, ub, xb, yb, d);
    return d;
}

bool TlineMan::DistanceLessThan(const TpolyXyValues& a, const TpolyXyValues& b, int& loopa, double& ua, double& xa,
                                double& ya, int& loopb, double& ub, double& xb, double& yb, double& d)
{
    // Because d carries over from pair to pair, the outputs and loopa, loopb end up describing the
    // pair that last lowered d, which is the nearest pair overall.
    bool found = false;
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            if (DistanceLessThan(a[i], b[j], ua, xa, ya, ub, xb, yb, d)) {
                loopa = int(i);
                loopb = int(j);
                found = true;
            }
    return found;
}

double TlineMan::DistanceTo(const TpolyXyValues& a, const TpolyXyValues& b, int& loopa, double& ua, double& xa,
                            double& ya, int& loopb, double& ub, double& xb, double& yb)
{
    double d = kFar;
    DistanceLessThan(a, b, loopa, ua, xa, ya, loopb, ub, xb, yb, d);
    return d;
}

bool TlineMan::DistanceLessThan(const Txyvalues& a, const Txyvalues& b, double d)
{
    // The bound is a by-value copy, so the caller's d is not changed; the positions found are
    // thrown away.
    double ua = 0, xa = 0, ya = 0, ub = 0, xb = 0, yb = 0;
    return DistanceLessThan(a, b, ua, xa, ya, ub, xb, yb, d);
}

bool TlineMan::DistanceLessThan(const Txyvalues& a, const TpolyXyValues& b, double d)
{
    for (const Txyvalues& part : b)
        if (DistanceLessThan(a, part, d))
            return true;
    return false;
}

// ---- point on line ----

bool TlineMan::PointOnLine(double x, double y, double x1, double y1, double x2, double y2, double snap, double& u)
{
    // A box widened by snap on every side rejects far points before any arithmetic is done.
    if (!trig->inBox(x, y, std::min(x1, x2) - snap, std::min(y1, y2) - snap, std::max(x1, x2) + snap,
                     std::max(y1, y2) + snap))
        return false;
    const double dx = x2 - x1, dy = y2 - y1;
    const double len2 = dx * dx + dy * dy;
    // A zero-length segment is never hit, even when the point lies exactly on it.
    if (len2 == 0) {
        u = 0;   // a segment without length has no foot
        return false;
    }
    u = (dx * (x - x1) + dy * (y - y1)) / len2;
    // With snaptocorners the foot is clamped to the ends: segment (0, 0) to (10, 0), point (11,
    // 0.5) and snap 2 give u = 1.1, clamped to 1, foot (10, 0), fvc about 1.118, so the test is
    // true.
    if (!snaptocorners) {
        if (u < 0 || u > 1)
            return false;
    } else {
        u = std::clamp(u, 0.0, 1.0);
    }
    // The service's point fields are written on every call that gets this far, including those
    // that then return false.
    fxc = x1 + dx * u;
    fyc = y1 + dy * u;
    const double ex = x - fxc, ey = y - fyc;
    fvc = std::sqrt(ex * ex + ey * ey);
    return fvc <= snap;
}

bool TlineMan::PointOnLine(double x, double y, double x1, double y1, double x2, double y2, double& u)
{
    return PointOnLine(x, y, x1, y1, x2, y2, trig->equality, u);
}

bool TlineMan::PointOnLine(double x, double y, double snap, const Txyvalues& xy, int& vertex, double& u,
                           bool findfirst)
{
    const size_t n = xy.size();
    const bool isClosed = n > 1 && xy.front().x == xy.back().x && xy.front().y == xy.back().y;
    // best starts at snap and shrinks with every hit, so a later segment has to come nearer still;
    // it is handed on as that segment's snap.
    double best = snap;
    double bx = fxc, by = fyc;   // nothing found: the point fields as they were
    bool found = false;
    for (size_t i = 0; i + 1 < n && !(findfirst && found); ++i) {
        const double dv = pointDistance(x, y, xy[i]);
        // A vertex within best takes the place of its segment's test. The last vertex is never
        // tested here; it can only be reached through t == 1 on the last segment.
        if (snaptocorners && dv <= best) {
            best = dv;
            found = true;
            vertex = int(i);
            u = 0;
            bx = xy[i].x;
            by = xy[i].y;
            continue;
        }
        double t;
        // Once best is 0 nothing can be nearer, so the segment tests are skipped.
        if (best > 0 && PointOnLine(x, y, xy[i].x, xy[i].y, xy[i + 1].x, xy[i + 1].y, best, t)) {
            found = true;
            vertex = int(i);
            if (snaptocorners)
                t = snapToEnds(t, x, y, xy[i], xy[i + 1], snap);
            u = t;
            // A hit at a segment's far end is reported as the next vertex with u = 0; on a closed
            // line the last vertex is the first one, so it becomes vertex 0.
            if (t == 1) {
                vertex = int(i + 1);
                u = 0;
            }
            if (isClosed && vertex == int(n - 1))
                vertex = 0;
            best = fvc;
            bx = fxc;
            by = fyc;
        }
    }
    fxc = bx;
    fyc = by;
    // With no hit, fvc ends as snap and fxc, fyc keep the values they had before the call.
    fvc = best;
    return found;
}

bool TlineMan::PointOnLine(double x, double y, double snap, const Txyvalues& xy, int& vertex, double& u)
{
    return PointOnLine(x, y, snap, xy, vertex, u, true);
}

bool TlineMan::PointOnLine(double x, double y, const Txyvalues& xy, int& vertex, double& u)
{
    return PointOnLine(x, y, trig->equality, xy, vertex, u, true);
}

bool TlineMan::PointOnLine(double x, double y, double snap, const Txyvalues& xy, Txyzvalues& vud, int& closest)
{
    // Each entry holds x as the vertex index, y as the fraction along its segment, and z as the
    // distance.
    vud.clear();
    const size_t n = xy.size();
    // The loop reaches the last vertex so that it can be listed by its snap; the segment test
    // needs a following vertex.
    for (size_t i = 0; i < n; ++i) {
        const double dv = pointDistance(x, y, xy[i]);
        if (snaptocorners && dv <= snap) {
            vud.push_back({double(i), 0, dv});
            continue;
        }
        double t;
        if (i + 1 < n && PointOnLine(x, y, xy[i].x, xy[i].y, xy[i + 1].x, xy[i + 1].y, snap, t)) {
            if (snaptocorners)
                t = snapToEnds(t, x, y, xy[i], xy[i + 1], snap);
            if (t < 1)   // the end is listed by its own vertex
                vud.push_back({double(i), t, fvc});
        }
    }
    if (vud.empty())
        return false;
    // closest indexes vud, not the line; on equal distances the earliest entry wins.
    closest = 0;
    for (size_t k = 1; k < vud.size(); ++k)
        if (vud[k].z < vud[size_t(closest)].z)
            closest = int(k);
    const xyzrec& r = vud[size_t(closest)];
    const size_t i = size_t(r.x);
    // An entry with a fraction of 0 is the vertex itself; any other fraction is turned back into a
    // point on its segment.
    if (r.y != 0) {
        trig->getCut(xy[i].x, xy[i].y, xy[i + 1].x, xy[i + 1].y, r.y, fxc, fyc);
    } else {
        fxc = xy[i].x;
        fyc = xy[i].y;
    }
    fvc = r.z;
    return true;
}

bool TlineMan::PointOnVertex(double x, double y, double& snap, const Txyvalues& xy, int& vertex)
{
    // snap is in and out: it shrinks to each hit, and because the test is <= a later vertex at the
    // same distance wins. With snap 5 and vertices 0 and 1 both at distance 3, the result is
    // vertex 1 and snap 3.
    vertex = -1;
    for (size_t i = 0; i < xy.size(); ++i) {
        // The square test is cheap and filters out far vertices before the square root is taken.
        if (!inSquare(xy[i].x, xy[i].y, x, y, snap))
            continue;
        const double d = pointDistance(x, y, xy[i]);
        if (d <= snap) {
            vertex = int(i);
            snap = d;
        }
    }
    return vertex >= 0;
}
