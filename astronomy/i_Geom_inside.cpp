// The line service's point-in-ring and point-in-polygon tests, and seed points inside polygons.
#include "i_Geom.h"
#include "astronomylog.h"
#include "i_base.h"
#include "i_base_run.h"
#include "i_message.h"
#include "i_trig.h"
#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// The shared tolerance set for the length of a call and put back on every way out.
class EqualityScope {
public:
    explicit EqualityScope(double value) : saved(trig->equality) { trig->equality = value; }
    ~EqualityScope() { trig->equality = saved; }
    EqualityScope(const EqualityScope&) = delete;
    EqualityScope& operator=(const EqualityScope&) = delete;

private:
    double saved;
};

// Half-open span test, so that a vertex shared by two edges counts for one of them only.
bool spans(double v, double a, double b)
{
    return (a <= v && v < b) || (b <= v && v < a);
}

bool inSquare(double x, double y, double cx, double cy, double s)
{
    return std::fabs(x - cx) <= s && std::fabs(y - cy) <= s;
}

// The hit record, made again should the service's creation have stopped before it.
Thitrec& hitOf(Thitrec*& h)
{
    if (!h)
        h = new Thitrec();
    return *h;
}

// The smallest clockwise part that `holds` says holds the point; -1 when none.
template <class Holds> int smallestClockwise(TlineMan& lm, const TpolyXyValues& xy, Holds holds)
{
    int found = -1;
    double foundArea = 0;
    for (size_t k = 0; k < xy.size(); ++k) {
        const double a = lm.area(xy[k]);
        if (a > 0 && (found < 0 || a < foundArea) && holds(xy[k])) {
            found = int(k);
            foundArea = a;
        }
    }
    return found;
}

} // namespace

bool TlineMan::inOrOnLoop(double x, double y, double snap, const Txyvalues& xy)
{
    Thitrec& h = hitOf(fhit);
    h.hittype = 0;
    h.vertex = 0;
    const size_t n = xy.size();
    if (n == 0)
        return false;
    if (n == 1) {
        const double dx = x - xy[0].x, dy = y - xy[0].y;
        if (std::sqrt(dx * dx + dy * dy) <= snap) {
            h.hittype = 32;
            return true;
        }
        return false;
    }

    const EqualityScope tolerance(snap);
    const bool isClosed = xy.front().x == xy.back().x && xy.front().y == xy.back().y;
    int count = 0;
    double a = 0;
    double px = x, py = y;
    for (size_t i = 0; i + 1 < n && (isClosed || h.hittype == 0); ++i) {
        const xyrec& p = xy[i];
        const xyrec& q = xy[i + 1];
        a += (q.x - p.x) * (p.y + q.y) / 2;
        if (h.hittype != 0)
            continue;
        double c = 0;
        if (spans(x, p.x, q.x)) {
            const double o = (x - p.x) / (q.x - p.x);
            const double height = p.y + (q.y - p.y) * o;
            if (height < y)
                ++count;
            // a flat edge within snap: the point goes onto it, as it does onto any other edge
            if (trig->equal(p.y, y) && trig->equal(q.y, y)) {
                h.hittype = 2;
                py = height;
            }
            c = o;
        }
        if (spans(y, p.y, q.y)) {
            const double dx = q.x - p.x, dy = q.y - p.y;
            c = (dx * (x - p.x) + dy * (y - p.y)) / (dx * dx + dy * dy);
            const double fx = p.x + dx * c, fy = p.y + dy * c;
            if (inSquare(fx, fy, x, y, snap)) {
                h.hittype = 2;
                px = fx;
                py = fy;
            }
        }
        if (h.hittype == 2) {
            h.x = px;
            h.y = py;
            h.vertex = int(i);
            h.u = c;
            const xyrec at{px, py};
            if (trig->equal(at, p)) {
                h.x = p.x;
                h.y = p.y;
                if (i == 0)
                    h.hittype += 8;
            } else if (trig->equal(at, q)) {
                size_t k = i + 1;
                if (isClosed && k == n - 1)
                    k = 0;
                h.vertex = int(k);
                h.x = xy[k].x;
                h.y = xy[k].y;
                if (k == n - 1)
                    h.hittype += 16;
                if (k == 0)
                    h.hittype += 8;
            }
        }
    }
    // A corner that is the far end of both its edges' half-open spans escapes the edge tests; a
    // point within snap of it lies on the line all the same.
    for (size_t i = 0; i < n && h.hittype == 0; ++i) {
        if (!inSquare(xy[i].x, xy[i].y, x, y, snap))
            continue;
        const size_t k = isClosed && i == n - 1 ? 0 : i;
        h.hittype = 2 + (k == 0 ? 8 : 0) + (k == n - 1 ? 16 : 0);
        h.vertex = int(k);
        h.u = 0;
        h.x = xy[k].x;
        h.y = xy[k].y;
    }
    if (isClosed && count % 2 == 1)
        h.hittype += 1;
    fclockwise = a >= 0;
    farea = a;
    return h.hittype != 0;
}

bool TlineMan::inLoop(double x, double y, const Txyvalues& xy)
{
    // Upward crossing count. A vertical edge adds no crossing; only a point on an edge, vertical
    // or not, is outside by definition.
    int count = 0;
    for (size_t i = 0; i + 1 < xy.size(); ++i) {
        const xyrec& p = xy[i];
        const xyrec& q = xy[i + 1];
        if (p.x != q.x) {
            if (!spans(x, p.x, q.x))
                continue;
            const double h = p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x);
            if (h > y)
                ++count;
            else if (h == y)
                return false;
        } else if (p.x == x && std::min(p.y, q.y) <= y && y <= std::max(p.y, q.y)) {
            return false;
        }
    }
    return count % 2 == 1;
}

bool TlineMan::inLoop(int x, int y, const Tpoints& xy)
{
    int count = 0;
    for (size_t i = 0; i + 1 < xy.size(); ++i) {
        const double px = xy[i].x(), py = xy[i].y(), qx = xy[i + 1].x(), qy = xy[i + 1].y();
        if (!spans(x, px, qx))
            continue;
        if (py + (qy - py) * (x - px) / (qx - px) > y)
            ++count;
    }
    return count % 2 == 1;
}

int TlineMan::inWhichLoop(double x, double y, const TpolyXyValues& xy)
{
    return smallestClockwise(*this, xy, [&](const Txyvalues& part) { return inLoop(x, y, part); });
}

int TlineMan::inOrOnWhichLoop(double x, double y, double snap, const TpolyXyValues& xy)
{
    return smallestClockwise(*this, xy, [&](const Txyvalues& part) { return inOrOnLoop(x, y, snap, part); });
}

int TlineMan::closestToWhichLoop(double x, double y, const TpolyXyValues& xy)
{
    if (xy.size() < 2)
        return 0;
    int best = 0;
    double bestD = DistanceTo(x, y, xy[0]);
    for (size_t k = 1; k < xy.size(); ++k) {
        const double d = DistanceTo(x, y, xy[k]);
        if (d < bestD) {
            bestD = d;
            best = int(k);
        }
    }
    return best;
}

bool TlineMan::inLoops(double x, double y, const TpolyXyValues& xy)
{
    int count = 0;
    for (const Txyvalues& part : xy)
        if (inLoop(x, y, part))
            ++count;
    if (count % 2 == 0)
        return false;
    hitOf(fhit).hittype = 1;
    return true;
}

bool TlineMan::inPolygon(double x, double y, const TpolyXyValues& xy)
{
    if (xy.empty() || !inLoop(x, y, xy[0]))
        return false;
    for (size_t k = 1; k < xy.size(); ++k)
        if (inLoop(x, y, xy[k]))
            return false;
    hitOf(fhit).hittype = 1;
    return true;
}

int TlineMan::inPolygon(double x, double y, const TpolyPolyXYvalues& xy)
{
    for (size_t k = 0; k < xy.size(); ++k)
        if (inPolygon(x, y, xy[k]))
            return int(k);
    return -1;
}

bool TlineMan::inOrOnPolygon(double x, double y, double snap, const TpolyXyValues& xy)
{
    Thitrec& h = hitOf(fhit);
    h.loop = 0;
    h.hittype = 0;
    h.x = x;
    h.y = y;
    if (xy.empty())
        return false;
    double smallest = 0;
    bool on = false;
    for (size_t k = 0; k < xy.size() && !on; ++k) {
        if (!inOrOnLoop(x, y, snap, xy[k]))
            continue;
        on = (h.hittype & (2 | 32)) != 0;
        h.loop = int(k);
        if ((h.hittype & 1) && (smallest == 0 || std::fabs(farea) < std::fabs(smallest)))
            smallest = farea;
    }
    if (on)
        return true;
    // The smallest ring holding the point decides: clockwise (outer or island) is inside,
    // counter-clockwise (a hole) outside.
    h.hittype = 1;
    return smallest > 0;
}

bool TlineMan::seedPoint(double& x, double& y, const Txyvalues& xy)
{
    if (xy.size() == 1) {
        x = xy[0].x;
        y = xy[0].y;
        return true;
    }
    return seedPoint(x, y, TpolyXyValues{xy});
}

bool TlineMan::seedPoint(double& x, double& y, const TpolyXyValues& xy)
{
    if (xy.empty() || xy[0].empty())
        return false;
    if (xy.size() == 1 && xy[0].size() == 1) {
        x = xy[0][0].x;
        y = xy[0][0].y;
        return true;
    }
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bounds(x1, y1, x2, y2, xy[0]);
    const double middle = (y1 + y2) / 2;
    if (!(y2 > y1)) {
        x = (x1 + x2) / 2;
        y = middle;
        return true;
    }
    // A level at a vertex's height can put the middle of a span on a level edge or on a corner.
    // So only levels no vertex shares are tried: the middle of the height range when it is
    // such a level, then the middles of the gaps between vertex heights, nearest the middle
    // first; the first whose point lies strictly inside wins. Heights within the tolerance
    // `equality` count as one (cut points are a rounding error off the vertices they stand
    // for), so that no level runs through a sliver between them.
    Tdlist heights;
    for (const Txyvalues& part : xy)
        for (const xyrec& p : part)
            if (p.y >= y1 && p.y <= y2)
                heights.push_back(p.y);
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    const double apart = heights.back() - heights.front() > trig->equality ? trig->equality : 0;
    Tdlist levels;
    for (size_t k = 0; k + 1 < heights.size(); ++k)
        if (heights[k + 1] - heights[k] > apart)
            levels.push_back((heights[k] + heights[k + 1]) / 2);
    std::stable_sort(levels.begin(), levels.end(),
                     [&](double a, double b) { return std::fabs(a - middle) < std::fabs(b - middle); });
    const auto above = std::lower_bound(heights.begin(), heights.end(), middle);
    const bool shared = (above != heights.end() && *above - middle <= apart)
                        || (above != heights.begin() && middle - *(above - 1) <= apart);
    if (!shared)
        levels.insert(levels.begin(), middle);
    y = middle;
    bool first = true;
    double firstX = 0, firstY = 0;
    for (const double level : levels) {
        double sx = 0;
        if (!seedPointForY(sx, level, x1, x2, xy))
            continue;
        if (inPolygon(sx, level, xy)) {
            x = sx;
            y = level;
            return true;
        }
        if (first) {
            first = false;
            firstX = sx;
            firstY = level;
        }
    }
    // No level gives a point strictly inside (a ring without area): the first point found, for
    // want of a better one.
    if (first)
        return false;
    x = firstX;
    y = firstY;
    return true;
}

bool TlineMan::seedPointForY(double& x, double y, double x1, double x2, const TpolyXyValues& xy)
{
    const char* marker = "a";
    Tdlist list;
    try {
        for (const Txyvalues& part : xy) {
            if (part.size() <= 3)
                continue;
            for (size_t i = 0; i + 1 < part.size(); ++i) {
                const xyrec& p = part[i];
                const xyrec& q = part[i + 1];
                if (spans(y, p.y, q.y))
                    list.push_back(p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y));
            }
        }
        marker = "b ";
        std::sort(list.begin(), list.end());
        if (list.empty())
            return false;
        marker = "c ";
        if (list.size() == 2) {
            x = (list[0] + list[1]) / 2;
            return true;
        }
        // Inside spans are the pairs of crossings; the widest wins, then the one nearest the
        // middle of [x1, x2]. A single crossing (an open part) has no inside span.
        marker = "d ";
        const double centre = (x1 + x2) / 2;
        bool found = false;
        double bestWidth = 0, bestMid = 0;
        for (size_t k = 0; k + 1 < list.size(); k += 2) {
            const double width = list[k + 1] - list[k];
            const double mid = (list[k] + list[k + 1]) / 2;
            if (!found || width > bestWidth
                || (width == bestWidth && std::fabs(mid - centre) < std::fabs(bestMid - centre))) {
                found = true;
                bestWidth = width;
                bestMid = mid;
            }
        }
        if (found)
            x = bestMid;
        return found;
    } catch (const std::exception& e) {
        // Only memory can run out here; the caller is told "no seed" and draws no label.
        double bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
        if (!xy.empty())
            bounds(bx1, by1, bx2, by2, xy[0]);
        const double a = xy.size() == 1 ? area(xy[0]) : 0;
        qCWarning(lcAstronomy) << "seed" << marker << list.size() << xy.size() << bx1 << by1 << bx2 << by2 << y << a
                               << e.what();
        if (debug)
            showValues(QStringLiteral("seed %1").arg(QString::fromLatin1(marker)), double(list.size()), bx1, by1, bx2,
                       by2, y);
        return false;
    }
}
