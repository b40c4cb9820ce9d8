#include "i_GeomBox.h"
#include "i_Geom.h"
#include "i_GeomIntersect.h"
#include "i_base.h"
#include "i_trig.h"
#include <cmath>

namespace {

// Segment P1P2 against P3P4: ua along the first when they meet (ends included); parallel is no crossing.
bool segmentsCross(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                   double& ua)
{
    const double d = (y4 - y3) * (x2 - x1) - (x4 - x3) * (y2 - y1);
    if (d == 0) return false;
    ua = ((x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3)) / d;
    const double ub = ((x2 - x1) * (y1 - y3) - (y2 - y1) * (x1 - x3)) / d;
    return ua >= 0 && ua <= 1 && ub >= 0 && ub <= 1;
}

// The box as its four edges: left, right, bottom, top.
Txyvalues boxEdges(const Tbox& b)
{
    return {{b.minx, b.miny}, {b.minx, b.maxy}, {b.maxx, b.miny}, {b.maxx, b.maxy},
            {b.minx, b.miny}, {b.maxx, b.miny}, {b.minx, b.maxy}, {b.maxx, b.maxy}};
}

// The ring of the ellipse inscribed in the box: steps + 1 points from the top, clockwise.
Txyvalues ellipseRing(const Tbox& b, int steps)
{
    const double cx = (b.minx + b.maxx) / 2, cy = (b.miny + b.maxy) / 2;
    const double rx = (b.maxx - b.minx) / 2, ry = (b.maxy - b.miny) / 2;
    Txyvalues ring(steps + 1);
    for (int i = 0; i <= steps; ++i) {
        const double a = 2 * M_PI * i / steps;
        ring[i] = {cx + rx * std::sin(a), cy + ry * std::cos(a)};
    }
    return ring;
}

// Where the point lies on the ring, within the tolerance `equality`. The segment test alone misses
// a point just outside a convex corner: there its foot falls a rounding error beyond the end of
// both segments, though the corner itself is within the tolerance.
bool locate(double x, double y, const Txyvalues& ring, int& vertex, double& u)
{
    if (lineMan->PointOnLine(x, y, ring, vertex, u)) return true;
    double snap = trig->equality;
    int at = -1;
    if (!lineMan->PointOnVertex(x, y, snap, ring, at)) return false;
    // The closing vertex of a closed ring is its first.
    if (at == int(ring.size()) - 1 && lineMan->closed(ring)) at = 0;
    vertex = at;
    u = 0;
    return true;
}

// Turns a closed ring so that it starts (and ends) at its position vertex + u.
void startRingAt(Txyvalues& ring, int vertex, double u)
{
    if (vertex > 0 || u > 0) {
        Txyvalues tail;
        if (lineMan->splitChain(ring, tail, vertex, u)) lineMan->prePend(ring, tail, false);
    }
}

// The same at the point (x, y); false when the point is not on the ring.
bool startRingAt(Txyvalues& ring, double x, double y)
{
    int vertex = 0;
    double u = 0;
    if (!locate(x, y, ring, vertex, u)) return false;
    startRingAt(ring, vertex, u);
    return true;
}

// The cutting line with its ends moved onto the ring's points where they were found (they lie
// within the tolerance): the pieces must meet the line exactly, or they are not closed and points
// inside them are misjudged, and their corners must stay on the ring's edges.
Txyvalues endsOn(const Txyvalues& xy, const xyrec& first, const xyrec& last)
{
    Txyvalues line = xy;
    line.front() = first;
    line.back() = last;
    return line;
}

// Splits a ring that starts at the chord's first point at the chord's last point, and closes the
// two halves with the chord.
bool splitByChord(const Txyvalues& ring, const Txyvalues& xy, Txyvalues& left, Txyvalues& right)
{
    Txyvalues head = ring, tail;
    int vertex = 0;
    double u = 0;
    const xyrec& last = xy.back();
    if (!locate(last.x, last.y, head, vertex, u)) return false;
    // A chord back to its own start cuts nothing off.
    if (vertex == 0 && u == 0) return false;
    if (u == 0)
        lineMan->splitChain(head, tail, vertex);
    else if (!lineMan->splitChain(head, tail, vertex, u))
        return false;
    if (head.empty() || tail.empty()) return false;
    const Txyvalues chord = endsOn(xy, head.front(), tail.front());
    left = head;
    util->append(left, chord, true);
    right = chord;
    util->append(right, tail, false);
    return true;
}

} // namespace

// ---- Tbox ----

bool Tbox::lineintersects(double x1, double y1, double x2, double y2)
{
    if (!geometryReady("Tbox")) return false;
    isOutside = true;
    double lx = x1, hx = x2, ly = y1, hy = y2;
    trig->order(lx, hx);
    trig->order(ly, hy);
    if (!trig->BoxesOverlap(lx, ly, hx, hy, minx + snap, miny + snap, maxx - snap, maxy - snap)) return false;
    minu = 1;
    maxu = 0;
    isOutside = false;
    minfound = maxfound = false;
    const Txyvalues e = boxEdges(*this);
    bool crossed = false;
    for (size_t k = 0; k + 1 < e.size(); k += 2) {
        double ua;
        if (!segmentsCross(x1, y1, x2, y2, e[k].x, e[k].y, e[k + 1].x, e[k + 1].y, ua)) continue;
        crossed = true;
        if (ua <= minu) {
            minu = ua;
            minfound = true;
        }
        if (ua >= maxu) {
            maxu = ua;
            maxfound = true;
        }
    }
    return crossed;
}

bool Tbox::lineintersects(const Txyvalues& xy)
{
    for (size_t k = 0; k + 1 < xy.size(); ++k)
        if (lineintersects(xy[k].x, xy[k].y, xy[k + 1].x, xy[k + 1].y)) return true;
    return false;
}

bool Tbox::lineintersects(const Txyvalues& xy, Tdlist& u) { return lineintersects(xy, u, 0); }

bool Tbox::lineintersects(const Txyvalues& xy, Tdlist& u, int ellipseSteps)
{
    u.clear();
    if (!geometryReady("Tbox")) return false;
    // Edges as pairs of points: the box's four, or the ellipse ring's consecutive points.
    Txyvalues edges;
    if (ellipseSteps > 0) {
        const Txyvalues ring = ellipseRing(*this, ellipseSteps);
        edges.reserve(2 * size_t(ellipseSteps));
        for (int i = 0; i < ellipseSteps; ++i) {
            edges.push_back(ring[i]);
            edges.push_back(ring[i + 1]);
        }
    } else {
        edges = boxEdges(*this);
    }
    for (size_t k = 0; k + 1 < xy.size(); ++k) {
        for (size_t e = 0; e + 1 < edges.size(); e += 2) {
            double ua;
            if (!segmentsCross(xy[k].x, xy[k].y, xy[k + 1].x, xy[k + 1].y, edges[e].x, edges[e].y,
                               edges[e + 1].x, edges[e + 1].y, ua))
                continue;
            if (ua > 0) util->addSorted(u, double(k) + ua, true, false);
        }
    }
    return !u.empty();
}

bool Tbox::PolygonIntersects(const TpolyXyValues& xy, bool isLine)
{
    if (!geometryReady("Tbox")) return false;
    bool any = false;
    for (const Txyvalues& part : xy) any = any || !part.empty();
    if (!any) return false;
    double x1, y1, x2, y2;
    lineMan->bounds(x1, y1, x2, y2, xy);
    if (x1 >= minx && x2 <= maxx && y1 >= miny && y2 <= maxy) return true;
    if (!isLine && lineMan->inPolygon((minx + maxx) / 2, (miny + maxy) / 2, xy)) return true;
    for (const Txyvalues& part : xy)
        if (lineintersects(part)) return true;
    return false;
}

// ---- TCutLoop ----

bool TCutLoop::cut(const Txyvalues& loop, const Txyvalues& xy)
{
    if (!geometryReady("TCutLoop")) return false;
    if (xy.size() < 2 || loop.size() < 2) return false;
    x1 = xy.front().x;
    y1 = xy.front().y;
    x2 = xy.back().x;
    y2 = xy.back().y;
    if (!locate(x1, y1, loop, v1, u1) || !locate(x2, y2, loop, v2, u2)) return false;
    Txyvalues ring = loop;
    startRingAt(ring, v1, u1);
    Txyvalues left, right;
    if (!splitByChord(ring, xy, left, right)) return false;
    a = std::move(left);
    b = std::move(right);
    return true;
}

// ---- TCutPoly ----

TCutPoly::TCutPoly() : cl(new TCutLoop) {}

TCutPoly::~TCutPoly()
{
    delete cl;
}

bool TCutPoly::cut(const TpolyXyValues& poly, const Txyvalues& xy)
{
    results.clear();
    if (!geometryReady("TCutPoly")) return false;
    if (xy.size() < 2 || poly.empty()) return false;
    if (poly.size() == 1) {
        if (!cl->cut(poly[0], xy)) return false;
        results = {{cl->left()}, {cl->right()}};
        return true;
    }
    const xyrec& first = xy.front();
    const xyrec& last = xy.back();
    int ringA = -1, ringB = -1;
    for (int i = 0; i < int(poly.size()) && (ringA < 0 || ringB < 0); ++i) {
        int vertex;
        double u;
        if (ringA < 0 && locate(first.x, first.y, poly[i], vertex, u)) ringA = i;
        if (ringB < 0 && locate(last.x, last.y, poly[i], vertex, u)) ringB = i;
    }
    if (ringA < 0 || ringB < 0) return false;

    TpolyXyValues list;
    if (ringA == ringB) {
        if (!cl->cut(poly[ringA], xy)) return false;
        list = {cl->left(), cl->right()};
    } else {
        Txyvalues a = poly[ringA], b = poly[ringB];
        startRingAt(a, first.x, first.y);
        startRingAt(b, last.x, last.y);
        const Txyvalues chord = endsOn(xy, a.front(), b.front());
        Txyvalues merged;
        if (std::fabs(lineMan->area(a)) > std::fabs(lineMan->area(b))) {
            merged = a;
            util->append(merged, chord, false);
            util->append(merged, b, false);
            util->append(merged, chord, true);
        } else {
            merged = b;
            util->append(merged, chord, true);
            util->append(merged, a, false);
            util->append(merged, chord, false);
        }
        list = {merged};
    }
    for (int i = 0; i < int(poly.size()); ++i)
        if (i != ringA && i != ringB) list.push_back(poly[i]);
    // Holes stay holes: kept as polygons of their own too, they would fill the hole and the pieces
    // would come to more than the polygon that was cut.
    lineMan->ParentPolys(list, results, false);
    return true;
}
