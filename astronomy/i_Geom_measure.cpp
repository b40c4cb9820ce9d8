// The line service's core measures: the segment crossing test, distance to an infinite line,
// lengths, signed areas, bounds and points along a line.
#include "i_Geom.h"
#include "astronomylog.h"
#include "i_base.h"
#include "i_message.h"
#include "i_trig.h"
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A trace of the crossing test: only asked for under `debug`, and kept out of message windows
// unless the flag is on, since those would block the wallpaper and the screen saver.
void trace(bool debug, const QString& text)
{
    qCInfo(lcAstronomy) << "linesCross:" << text;
    if (debug)
        infoMessage(text);
}

// Straight distance between two points. A zero-length segment gives 0, which percentPoint and
// psuedoWidth test before they divide by it.
double segLength(const xyrec& a, const xyrec& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// A position brought into the line [0, n - 1]; NaN counts as the start.
double clampPosition(double u, size_t n)
{
    // The test !(u > 0) catches negatives and NaN together, because every comparison with NaN is
    // false. An empty line maps to 0.
    if (n == 0 || !(u > 0))
        return 0;
    return std::min(u, double(n - 1));
}

// The point at a (clamped) position of a non-empty line.
xyrec pointAt(const Txyvalues& xy, double u)
{
    // A position is a vertex index plus a fraction along the next segment. u = 1.5 gives i = 1 and
    // f = 0.5, the middle of segment 1. u = n - 1 returns the last vertex itself, so xy[i + 1] is
    // never read past the end.
    u = clampPosition(u, xy.size());
    const size_t i = size_t(u);
    const double f = u - double(i);
    if (f == 0 || i + 1 >= xy.size())
        return xy[i];
    return {xy[i].x + f * (xy[i + 1].x - xy[i].x), xy[i].y + f * (xy[i + 1].y - xy[i].y)};
}

// The segment and fraction at percent of the line's length; false when the target is the first
// vertex (no segment chosen), then (x, y) is that vertex.
struct PercentPoint {
    double x = 0, y = 0, dx = 0, dy = 0, f = 0;
    int segment = -1;
};

PercentPoint percentPoint(const Txyvalues& xy, double total, double percent)
{
    // Starts at the first vertex, so a result with no segment chosen reports that vertex. This
    // happens for a single point, a zero target or an end segment of no length.
    PercentPoint p;
    p.x = xy[0].x;
    p.y = xy[0].y;
    const size_t n = xy.size();
    const double target = total * percent / 100;
    int seg = -1;
    double f = 0, d = 0;
    if (n < 2) {
        // a single point: nothing to walk or extrapolate along
    } else if (target < 0) {
        // A negative target extrapolates backwards along the first segment: f is negative, so the
        // point lies before xy[0] in that segment's direction.
        d = segLength(xy[0], xy[1]);
        if (d > 0) {
            seg = 0;
            f = target / d;
        }
    } else if (percent > 100) {
        // Past 100 % the last segment is extended. With total 10, a last segment of length 2 and
        // percent 110, target is 11 and f = (2 + 11 - 10) / 2 = 1.5, half a segment past the end.
        d = segLength(xy[n - 2], xy[n - 1]);
        if (d > 0) {
            seg = int(n - 2);
            f = (d + target - total) / d;
        }
    } else {
        double s = 0;
        int lastNonZero = -1;
        double lastStart = 0, lastLength = 0;
        // The walk stops at the first segment whose end reaches the target, and since s < target
        // there, that segment has length. Example: vertices (0,0), (3,0), (3,4) have total 7, and
        // 50 % gives target 3.5. Segment 0 ends at 3, so segment 1 takes f = 0.5 / 4 = 0.125,
        // giving the point (3, 0.5) with direction (0, 1).
        for (size_t i = 0; i + 1 < n && s < target; ++i) {
            const double len = segLength(xy[i], xy[i + 1]);
            // Remembers the last segment that has a length, for the rounding case after the loop.
            if (len > 0) {
                lastNonZero = int(i);
                lastStart = s;
                lastLength = len;
            }
            if (s + len >= target) {
                seg = int(i);
                d = len;
                f = (target - s) / d;
            }
            s += len;
        }
        // total * percent / 100 can round a hair above the summed length at 100 %: the end of the
        // last segment that has a length is then the point.
        if (seg < 0 && target > 0 && lastNonZero >= 0) {
            seg = lastNonZero;
            d = lastLength;
            f = std::min(1.0, (target - lastStart) / d);
        }
    }
    if (seg < 0)
        return p;
    const xyrec& a = xy[size_t(seg)];
    const xyrec& b = xy[size_t(seg) + 1];
    p.x = a.x + f * (b.x - a.x);
    p.y = a.y + f * (b.y - a.y);
    // The direction is the unit vector of the chosen segment; d > 0 on every path that sets seg.
    p.dx = (b.x - a.x) / d;
    p.dy = (b.y - a.y) / d;
    p.f = f;
    p.segment = seg;
    return p;
}

// Pixel points become doubles so pixel lines share the floating-point percent walk.
Txyvalues toDoubles(const Tpoints& xy)
{
    Txyvalues out;
    out.reserve(xy.size());
    for (const QPoint& p : xy)
        out.push_back({double(p.x()), double(p.y())});
    return out;
}

// Sums (x2 - x1)(y2 + y1) / 2 over the segments without closing the ring, so a ring must repeat
// its first point at the end. The sign is opposite to the usual shoelace sum: (0,0), (0,1), (1,1),
// (1,0), (0,0) gives +1.
double ringArea(const Txyvalues& xy)
{
    double a = 0;
    for (size_t i = 0; i + 1 < xy.size(); ++i)
        a += (xy[i + 1].x - xy[i].x) * (xy[i + 1].y + xy[i].y) / 2;
    return a;
}

} // namespace

// ---- segment crossing ----

bool TlineMan::linesCross(const xyrec& p1, const xyrec& p2, const xyrec& p3, const xyrec& p4)
{
    // These overloads write the outcome bits into the member crossstatus.
    return linesCross(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y, crossstatus);
}

bool TlineMan::linesCross(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4)
{
    return linesCross(x1, y1, x2, y2, x3, y3, x4, y4, crossstatus);
}

bool TlineMan::linesCross(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                          int& status)
{
    // Status bits: 1 means parallel and apart, 2 collinear. 4 and 8 mean p3 and p4 lie strictly
    // inside segment 1, and 16 and 32 mean p1 and p2 lie strictly inside segment 2. 64 and 128 put
    // the crossing strictly inside segment 1 and 2, and 256 to 2048 mark a shared end point.
    status = 0;
    // With assumeBounds set the extents are taken as already checked, and the box test is skipped.
    if (!assumeBounds && !trig->ExtentsIntersect(x1, y1, x2, y2, x3, y3, x4, y4))
        return false;
    // Reset so that the returns below which set no parameters leave u1 and u2 at 0.
    u1 = 0;
    u2 = 0;

    // A shared end point is a touching, not a crossing; the last match names it.
    bool shared = false;
    auto touch = [&](bool match, int bits, double a, double b, double x, double y) {
        if (!match)
            return;
        status = bits;
        u1 = a;
        u2 = b;
        fxc = x;
        fyc = y;
        shared = true;
    };
    // Exact equality, not the tolerance: ends that only lie within equality of each other go on to
    // the crossing tests.
    touch(x1 == x3 && y1 == y3, 256, 0, 0, x1, y1);
    touch(x1 == x4 && y1 == y4, 512, 0, 1, x1, y1);
    touch(x2 == x3 && y2 == y3, 1024, 1, 0, x2, y2);
    touch(x2 == x4 && y2 == y4, 2048, 1, 1, x2, y2);
    if (shared)
        return false;

    const double eq = trig->equality;
    const double dx1 = x2 - x1, dy1 = y2 - y1, dx2 = x4 - x3, dy2 = y4 - y3;
    // D is the cross product of the two directions. When D is near zero the segments are parallel,
    // and the parametric solve below would divide by almost nothing.
    const double D = dy2 * dx1 - dx2 * dy1;

    if (std::fabs(D) < eq) {
        if (debug)
            trace(debug, QStringLiteral("a1"));
        const double L = std::sqrt(dx1 * dx1 + dy1 * dy1);
        if (L < eq)
            return false;
        const double d = DistanceToInfiniteLine(x3, y3, x1, y1, x2, y2, u1, fxc, fyc);
        if (std::fabs(d / L) >= 0.001) {
            status |= 1;
            return false;
        }
        if (debug)
            trace(debug, QStringLiteral("a2"));
        status |= 2;
        // Parameters of p3, p4 along segment 1 (L > 0, so one of dx1, dy1 is not 0).
        const double a3 = x1 != x2 ? (x3 - x1) / dx1 : (y3 - y1) / dy1;
        const double a4 = x1 != x2 ? (x4 - x1) / dx1 : (y4 - y1) / dy1;
        u1 = a3;
        u2 = a4;
        if (a3 > 0 && a3 < 1)
            status += 4;
        if (a4 > 0 && a4 < 1)
            status += 8;
        // Segment 2 of no length has no parameters: the division fails and the test is false.
        if (dx2 == 0 && dy2 == 0)
            return false;
        const double t1 = x3 != x4 ? (x1 - x3) / dx2 : (y1 - y3) / dy2;
        const double t2 = x3 != x4 ? (x2 - x3) / dx2 : (y2 - y3) / dy2;
        if (t1 > 0 && t1 < 1)
            status += 16;
        if (t2 > 0 && t2 < 1)
            status += 32;
        // status always holds 2 here, so status > 16 means bit 16 or 32 is set; u1 and u2 then
        // give p1 and p2 along segment 2.
        if (status > 16) {
            u1 = t1;
            u2 = t2;
        }
        // True only when some end lies strictly inside the other segment, that is, when the
        // collinear segments overlap. Collinear segments lying apart leave status 2 and give
        // false.
        return status > 2;
    }

    if (D == 0) {
        // Only reachable with a tolerance of 0 or less.
        beep();
        return false;
    }

    // u1 is the crossing's parameter along segment 1 and u2 along segment 2. For (0,0)-(2,2)
    // against (0,2)-(2,0), D = -8 and u1 = u2 = -4 / -8 = 0.5, so status is 192 and the point is
    // (1,1).
    u1 = (dx2 * (y1 - y3) - dy2 * (x1 - x3)) / D;
    u2 = (dx1 * (y1 - y3) - dy1 * (x1 - x3)) / D;
    if (debug)
        trace(debug, QStringLiteral("%1\n%2").arg(floatText(u1), floatText(u2)));
    // A crossing at an end, or within equality past it, still counts, but its 64 or 128 bit stays
    // clear.
    if (u1 < -eq || u1 > 1 + eq || u2 < -eq || u2 > 1 + eq || std::isnan(u1) || std::isnan(u2))
        return false;
    if (u1 > 0 && u1 < 1)
        status += 64;
    if (u2 > 0 && u2 < 1)
        status += 128;
    fxc = x1 + u1 * dx1;
    fyc = y1 + u1 * dy1;
    return true;
}

// ---- distance to an infinite line ----

double TlineMan::DistanceToInfiniteLine(double x, double y, double x1, double y1, double x2, double y2,
                                        double& u, double& xc, double& yc, bool& rightofline)
{
    const double dx = x2 - x1, dy = y2 - y1;
    // c is the cross product of the line's direction with p - p1. For the line (0,0)-(1,0) and the
    // point (0,-1), c = -1, so below the line counts as right when travelling from p1 to p2 with y
    // up.
    const double c = (y - y1) * dx - (x - x1) * dy;
    rightofline = c < 0;
    const double len2 = dx * dx + dy * dy;
    // u projects p onto the line, 0 at p1 and 1 at p2. A line of no length gives u = 0, and its
    // foot is p1.
    u = len2 == 0 ? 0 : (dx * (x - x1) + dy * (y - y1)) / len2;
    xc = x1 + dx * u;
    yc = y1 + dy * u;
    // A point exactly on the line returns an exact zero instead of a rounded distance from the
    // foot.
    if (c == 0)
        return 0;
    const double ex = x - xc, ey = y - yc;
    return std::sqrt(ex * ex + ey * ey);
}

double TlineMan::DistanceToInfiniteLine(double x, double y, double x1, double y1, double x2, double y2,
                                        double& u, double& xc, double& yc)
{
    bool right;
    return DistanceToInfiniteLine(x, y, x1, y1, x2, y2, u, xc, yc, right);
}

double TlineMan::DistanceToInfiniteLine(double x, double y, double z, double x1, double y1, double z1,
                                        double x2, double y2, double z2, double& u, double& xc, double& yc,
                                        double& zc)
{
    const double dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
    const double len2 = dx * dx + dy * dy + dz * dz;
    // The same projection in three dimensions; no side is reported.
    u = len2 == 0 ? 0 : (dx * (x - x1) + dy * (y - y1) + dz * (z - z1)) / len2;
    xc = x1 + dx * u;
    yc = y1 + dy * u;
    zc = z1 + dz * u;
    const double ex = x - xc, ey = y - yc, ez = z - zc;
    return std::sqrt(ex * ex + ey * ey + ez * ez);
}

// ---- lengths ----

double TlineMan::linelength(const Txyvalues& xy)
{
    double s = 0;
    for (size_t i = 0; i + 1 < xy.size(); ++i)
        s += segLength(xy[i], xy[i + 1]);
    return s;
}

double TlineMan::linelength(const Txyvalues& xy, double startU, double endU)
{
    const size_t n = xy.size();
    if (n < 2)
        return 0;
    // Both positions are clamped and ordered, so the length is never negative. On four vertices,
    // 0.5 to 2.25 sums the half of segment 0 after its middle, all of segment 1 and the first
    // quarter of segment 2.
    startU = clampPosition(startU, n);
    endU = clampPosition(endU, n);
    if (endU < startU)
        std::swap(startU, endU);
    const size_t i = size_t(startU), j = size_t(endU);
    const xyrec a = pointAt(xy, startU), b = pointAt(xy, endU);
    // Both positions lie in one segment: only the straight distance between the two points.
    if (i == j)
        return segLength(a, b);
    double s = segLength(a, xy[i + 1]);
    for (size_t k = i + 1; k < j; ++k)
        s += segLength(xy[k], xy[k + 1]);
    return s + segLength(xy[j], b);
}

double TlineMan::linelength(const TpolyXyValues& xy)
{
    double s = 0;
    for (const Txyvalues& part : xy)
        s += linelength(part);
    return s;
}

double TlineMan::linelength(const Tpoints& xy)
{
    double s = 0;
    for (size_t i = 0; i + 1 < xy.size(); ++i) {
        // Converted before subtracting, so the difference of int coordinates cannot overflow.
        const double dx = double(xy[i + 1].x()) - xy[i].x(), dy = double(xy[i + 1].y()) - xy[i].y();
        s += std::sqrt(dx * dx + dy * dy);
    }
    return s;
}

// ---- signed areas ----

double TlineMan::area(const Tpoints& xy)
{
    // 64-bit products: pixel coordinates of a large canvas overflow 32 bits.
    double a = 0;
    for (size_t i = 0; i + 1 < xy.size(); ++i) {
        const std::int64_t dx = std::int64_t(xy[i + 1].x()) - xy[i].x();
        const std::int64_t sy = std::int64_t(xy[i + 1].y()) + xy[i].y();
        a += double(dx * sy) / 2;
    }
    // fclockwise keeps the sign of the last area computed; with this sum, positive is clockwise
    // with y pointing up.
    fclockwise = a >= 0;
    return a;
}

double TlineMan::area(const Txyvalues& xy)
{
    const double a = ringArea(xy);
    fclockwise = a >= 0;
    return a;
}

double TlineMan::area(const TpolyXyValues& xy)
{
    // Parts add with their signs, so parts running opposite ways cancel; fclockwise is left with
    // the last part's sign.
    double a = 0;
    for (const Txyvalues& part : xy)
        a += area(part);
    return a;
}

double TlineMan::area(const Txyvalues& xy, double lastx, double lasty)
{
    double a = ringArea(xy);
    // Adds the closing segment from the last vertex to (lastx, lasty), for a ring whose end point
    // is held outside the list.
    if (!xy.empty())
        a += (lastx - xy.back().x) * (lasty + xy.back().y) / 2;
    fclockwise = a >= 0;
    return a;
}

// ---- bounds ----

void TlineMan::bounds(double& x1, double& y1, double& x2, double& y2, const Txyvalues& xy)
{
    // An empty line leaves all four outputs as they were.
    if (xy.empty())
        return;
    x1 = x2 = xy[0].x;
    y1 = y2 = xy[0].y;
    for (const xyrec& p : xy) {
        x1 = std::min(x1, p.x);
        x2 = std::max(x2, p.x);
        y1 = std::min(y1, p.y);
        y2 = std::max(y2, p.y);
    }
}

void TlineMan::bounds(double& x1, double& y1, double& x2, double& y2, const TpolyXyValues& xy)
{
    // Empty parts are skipped; when every part is empty the outputs are not touched.
    bool first = true;
    for (const Txyvalues& part : xy) {
        if (part.empty())
            continue;
        double a1 = 0, b1 = 0, a2 = 0, b2 = 0;
        bounds(a1, b1, a2, b2, part);
        if (first) {
            x1 = a1, y1 = b1, x2 = a2, y2 = b2;
            first = false;
        } else {
            x1 = std::min(x1, a1), y1 = std::min(y1, b1), x2 = std::max(x2, a2), y2 = std::max(y2, b2);
        }
    }
}

void TlineMan::bounds(int& x1, int& y1, int& x2, int& y2, const Tpoints& xy)
{
    if (xy.empty())
        return;
    x1 = x2 = xy[0].x();
    y1 = y2 = xy[0].y();
    for (const QPoint& p : xy) {
        x1 = std::min(x1, p.x());
        x2 = std::max(x2, p.x());
        y1 = std::min(y1, p.y());
        y2 = std::max(y2, p.y());
    }
}

// ---- points along a line ----

void TlineMan::LinePercentPoint(double& x, double& y, double& dx, double& dy, const Txyvalues& xy, double percent)
{
    if (xy.empty()) {
        qCInfo(lcAstronomy) << "LinePercentPoint: empty line, outputs left as they were";
        return;
    }
    const PercentPoint p = percentPoint(xy, linelength(xy), percent);
    x = p.x;
    y = p.y;
    if (p.segment < 0)
        return;   // the first vertex; direction and segment stay as the last call left them
    dx = p.dx;
    dy = p.dy;
    // fvc and u1 keep the segment and fraction, so the point can also be read as the position fvc
    // + u1.
    fvc = p.segment;
    u1 = p.f;
}

void TlineMan::LinePercentPoint(double& x, double& y, const Txyvalues& xy, double percent)
{
    double dx = 0, dy = 0;
    LinePercentPoint(x, y, dx, dy, xy, percent);
}

void TlineMan::LinePercentPoint(double& u, const Txyvalues& xy, double percent)
{
    if (xy.empty()) {
        qCInfo(lcAstronomy) << "LinePercentPoint: empty line, position left as it was";
        return;
    }
    const PercentPoint p = percentPoint(xy, linelength(xy), percent);
    if (p.segment < 0) {
        u = 0;   // the first vertex, whatever an earlier call left in vc and u1
        return;
    }
    fvc = p.segment;
    u1 = p.f;
    u = fvc + u1;
}

void TlineMan::LinePercentPoint(int& x, int& y, double& dx, double& dy, const Tpoints& xy, double percent)
{
    if (xy.empty()) {
        qCInfo(lcAstronomy) << "LinePercentPoint: empty pixel line, outputs left as they were";
        return;
    }
    double fx = 0, fy = 0;
    LinePercentPoint(fx, fy, dx, dy, toDoubles(xy), percent);
    // The floating-point point is rounded to pixels with roundEven.
    x = roundEven(fx);
    y = roundEven(fy);
}

void TlineMan::LinePercentPoint(int& x, int& y, const Tpoints& xy, double percent)
{
    double dx = 0, dy = 0;
    LinePercentPoint(x, y, dx, dy, xy, percent);
}

void TlineMan::LineMidPoint(double& x, double& y, const Txyvalues& xy)
{
    LinePercentPoint(x, y, xy, 50);
}

void TlineMan::LineMidPoint(int& x, int& y, const Tpoints& xy)
{
    LinePercentPoint(x, y, xy, 50);
}

void TlineMan::lineFromEnd(int& x, int& y, double& dx, double& dy, const Tpoints& xy, double distance, bool fromStart)
{
    const double L = linelength(xy);
    double percent = 0;   // a line without length: its first point
    // Capped at the middle, so points taken from the two ends never pass each other. With L = 100
    // and distance 30, the point is at 30 % from the start or 70 % from the end; a distance of 80
    // stops at 50 %.
    if (L > 0)
        percent = fromStart ? std::min(distance / L * 100, 50.0) : std::max((L - distance) / L * 100, 50.0);
    LinePercentPoint(x, y, dx, dy, xy, percent);
}

void TlineMan::getCut(const Txyvalues& xy, double u, double& x, double& y)
{
    if (xy.empty())
        return;
    // u is a position as in linelength, clamped into the line.
    const xyrec p = pointAt(xy, u);
    x = p.x;
    y = p.y;
}

// ---- small helpers ----

bool TlineMan::equal(const xyrec& a, const xyrec& b) const
{
    return trig->equal(a, b);
}

bool TlineMan::closed(const Txyvalues& xy) const
{
    // Closed means at least two points whose first and last match within the trig tolerance, not
    // exactly.
    return xy.size() >= 2 && equal(xy.front(), xy.back());
}

double TlineMan::psuedoWidth(double x1, double y1, double x2, double y2, const Txyvalues& loop)
{
    // area also updates fclockwise, and the width carries the ring's direction as its sign.
    const double a = area(loop);
    const double d = segLength({x1, y1}, {x2, y2});
    // No width across no distance (rather than an infinity).
    return d > 0 ? a / d : 0;
}

double TlineMan::psuedoWidth(const Txyvalues& loop)
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // With the bounds as the two points, the width is the area divided by the diagonal of the
    // ring's extent.
    bounds(x1, y1, x2, y2, loop);
    return psuedoWidth(x1, y1, x2, y2, loop);
}

double TlineMan::Centroid(const Txyvalues& xy, double& x, double& y)
{
    if (xy.empty())
        return 0;
    const double A = area(xy);
    double sx = 0, sy = 0;
    for (size_t i = 0; i + 1 < xy.size(); ++i) {
        const xyrec& p = xy[i];
        const xyrec& q = xy[i + 1];
        // e is the usual cross term of each segment. Because area() has the opposite sign to the
        // shoelace sum, the centroid is -sx / (6A). The unit square above has A = 1, sx = sy = -3,
        // giving (0.5, 0.5).
        const double e = p.x * q.y - q.x * p.y;
        sx += e * (p.x + q.x);
        sy += e * (p.y + q.y);
    }
    if (A == 0 || !std::isfinite(A)) {
        // A ring without area has no centroid: the middle of its extent stands in for it.
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        bounds(x1, y1, x2, y2, xy);
        x = (x1 + x2) / 2;
        y = (y1 + y2) / 2;
        return 0;
    }
    x = -sx / (6 * A);
    y = -sy / (6 * A);
    // Returns the unsigned area, which the multi-part version uses as a weight.
    return std::fabs(A);
}

double TlineMan::Centroid(const TpolyXyValues& xy, double& x, double& y)
{
    if (xy.empty())
        return 0;
    double cx = 0, cy = 0;
    const double a0 = Centroid(xy[0], cx, cy);
    if (xy.size() == 1) {
        x = cx;
        y = cy;
        return a0;
    }
    // The first part is weighed as the outer ring, and every later part is subtracted as a hole by
    // its unsigned area. An outer ring of area 4 at (1,1) with a hole of area 1 at (0.5,0.5) gives
    // (4 - 0.5) / 3 ≈ 1.1667 on each axis.
    double sx = cx * a0, sy = cy * a0, sa = a0;
    for (size_t k = 1; k < xy.size(); ++k) {
        double hx = 0, hy = 0;
        const double a = Centroid(xy[k], hx, hy);
        sx -= hx * a;
        sy -= hy * a;
        sa -= a;
    }
    if (sa == 0 || !std::isfinite(sa)) {
        // Holes that eat the whole outer ring leave nothing to weigh: the outer ring's centroid.
        x = cx;
        y = cy;
        return 0;
    }
    x = sx / sa;
    y = sy / sa;
    return sa;
}
