#include "i_GeomClip.h"
#include "i_Geom.h"
#include "i_GeomBox.h"
#include "i_GeomIntersect.h"
#include "i_base.h"
#include "i_trig.h"
#include "i_view.h"
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

struct Box {
    double x1 = 0, y1 = 0, x2 = -1, y2 = -1;   // x2 < x1: nothing
    bool empty() const { return !(x2 >= x1); }
};

Box boundsOf(const TpolyXyValues& xy)
{
    Box b;
    for (const Txyvalues& part : xy)
        if (!part.empty()) {
            lineMan->bounds(b.x1, b.y1, b.x2, b.y2, xy);
            break;
        }
    return b;
}

Box boundsOf(const Txyvalues& xy)
{
    Box b;
    if (!xy.empty()) lineMan->bounds(b.x1, b.y1, b.x2, b.y2, xy);
    return b;
}

bool overlapWithArea(const Box& a, const Box& b)
{
    return !a.empty() && !b.empty() && trig->BoxesOverlap(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1, b.x2, b.y2);
}

Txyvalues boxLoop(double x1, double y1, double x2, double y2)
{
    trig->order(x1, x2);
    trig->order(y1, y2);
    return {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
}

// Whether a piece of a cut line lies inside: the middle of its first segment decides.
bool firstSegmentInside(const Txyvalues& piece, const std::function<bool(double, double)>& inside)
{
    if (piece.size() < 2) return false;
    return inside((piece[0].x + piece[1].x) / 2, (piece[0].y + piece[1].y) / 2);
}

// Open chains split at every inner vertex that lies on the loop. A chain that touches the loop on
// its way (where a clipped shape is pinched against the box) would otherwise cut a face into
// pieces that touch themselves, and no seed point finds them; split, each piece runs from the
// loop to the loop, as a cut must.
void splitWhereTheyTouch(TpolyXyValues& chains, const Txyvalues& loop)
{
    // Only a vertex within the tolerance of a loop edge's box can lie on the loop: the inner
    // vertices sorted by x, each loop edge picks those of its box (a short loop's few boxes are
    // simply tried in turn), and only they are tested against the whole loop (a test of every
    // vertex made long clips twice as slow).
    struct Vertex {
        double x, y;
        size_t chain, k;
    };
    std::vector<Vertex> inner;
    for (size_t c = 0; c < chains.size(); ++c) {
        const Txyvalues& chain = chains[c];
        if (chain.size() < 3 || lineMan->closed(chain)) continue;
        for (size_t k = 1; k + 1 < chain.size(); ++k) inner.push_back({chain[k].x, chain[k].y, c, k});
    }
    if (inner.empty()) return;
    struct Box {
        double x1, y1, x2, y2;
        bool holds(double x, double y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
    };
    std::vector<Box> boxes;
    const double pad = 2 * trig->equality;
    for (size_t e = 0; e + 1 < loop.size(); ++e)
        boxes.push_back({std::min(loop[e].x, loop[e + 1].x) - pad, std::min(loop[e].y, loop[e + 1].y) - pad,
                         std::max(loop[e].x, loop[e + 1].x) + pad, std::max(loop[e].y, loop[e + 1].y) + pad});
    std::vector<std::vector<bool>> near(chains.size());
    auto mark = [&](const Vertex& v) {
        std::vector<bool>& marks = near[v.chain];
        if (marks.empty()) marks.resize(chains[v.chain].size(), false);
        marks[v.k] = true;
    };
    if (boxes.size() <= 32) {
        // A box or another short loop: each vertex against each edge costs less than the sort.
        for (const Vertex& v : inner)
            if (std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.holds(v.x, v.y); })) mark(v);
    } else {
        std::sort(inner.begin(), inner.end(), [](const Vertex& a, const Vertex& b) { return a.x < b.x; });
        for (const Box& b : boxes) {
            auto it = std::lower_bound(inner.begin(), inner.end(), b.x1,
                                       [](const Vertex& v, double x) { return v.x < x; });
            for (; it != inner.end() && it->x <= b.x2; ++it)
                if (b.holds(it->x, it->y)) mark(*it);
        }
    }
    TpolyXyValues out;
    for (size_t c = 0; c < chains.size(); ++c) {
        Txyvalues& chain = chains[c];
        if (near[c].empty()) {
            out.push_back(std::move(chain));
            continue;
        }
        Txyvalues piece{chain[0]};
        for (size_t k = 1; k < chain.size(); ++k) {
            piece.push_back(chain[k]);
            int vertex = 0;
            double u = 0;
            if (k + 1 < chain.size() && near[c][k] && lineMan->PointOnLine(chain[k].x, chain[k].y, loop, vertex, u)) {
                out.push_back(std::move(piece));
                piece = {chain[k]};
            }
        }
        out.push_back(std::move(piece));
    }
    chains.swap(out);
}

// Whether a face is a piece worth keeping: it has area (a cutter along an edge of the polygon
// leaves a face of none but rounding errors, whose seed can only lie on its own ring) and its
// seed lies inside. Real pieces may be small: only an area below the square of the tolerance
// counts as none.
bool solidFace(const TpolyXyValues& face, const std::function<bool(double, double)>& inside)
{
    double x, y;
    return std::fabs(lineMan->area(face)) >= trig->equality * trig->equality && lineMan->seedPoint(x, y, face)
           && inside(x, y);
}

// The pieces of a line cut at the positions u (a copy: the split rescales its list).
TpolyXyValues piecesOf(const Txyvalues& line, const Tdlist& u)
{
    TpolyXyValues pieces;
    Tdlist cuts = u;
    lineMan->splitchain(line, pieces, cuts);
    return pieces;
}

// The pieces of a ring cut at u. A ring has no ends: unless a cut falls on its start, its last
// piece runs on into its first. Left apart, the two would end at the start vertex, and a hole
// that touches its ring there (or starts there too) brings more ends to that point: stitching
// cannot tell which of them go on into which.
TpolyXyValues ringPiecesOf(const Txyvalues& ring, const Tdlist& u)
{
    TpolyXyValues pieces = piecesOf(ring, u);
    if (pieces.size() < 2 || u.empty() || !(u.front() > 0) || !(u.back() < double(ring.size() - 1))
        || !lineMan->closed(ring))
        return pieces;
    Txyvalues& last = pieces.back();
    const Txyvalues& first = pieces.front();
    if (last.empty() || first.empty() || last.back().x != first.front().x || last.back().y != first.front().y)
        return pieces;
    last.insert(last.end(), first.begin() + 1, first.end());
    pieces.erase(pieces.begin());
    return pieces;
}

} // namespace

Tclipper::Tclipper() : bx(new Tbox), li(new TlinesIntersect) {}

Tclipper::~Tclipper()
{
    results.clear();
    chains.clear();
    delete li;
    delete bx;
}

// ---- findCuts ----

bool Tclipper::findCuts(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                        const TpolyXyValues& xy, const TpolyXyValues& cutter, TpolyDlist& u)
{
    if (!geometryReady("Tclipper")) return false;
    u.clear();
    outside = false;
    if (!trig->BoxesIntersect(x1, y1, x2, y2, x3, y3, x4, y4)) {
        outside = true;
        return false;
    }
    u.resize(xy.size());
    bool found = false;
    for (size_t p = 0; p < xy.size(); ++p) {
        const Txyvalues& part = xy[p];
        if (part.size() < 2) continue;
        if (p > 0) {
            double px1, py1, px2, py2;
            lineMan->bounds(px1, py1, px2, py2, part);
            if (!trig->BoxesIntersect(x1, y1, x2, y2, px1, py1, px2, py2)) continue;
        }
        for (size_t m = 1; m < part.size(); ++m) {
            const xyrec& a = part[m - 1];
            const xyrec& b = part[m];
            if (!trig->ExtentsIntersect(a.x, a.y, b.x, b.y, x1, y1, x2, y2)) continue;
            li->setX1(a.x);
            li->setY1(a.y);
            li->setX2(b.x);
            li->setY2(b.y);
            for (const Txyvalues& c : cutter) {
                for (size_t k = 1; k < c.size(); ++k) {
                    // Segments whose extents miss cannot meet; the test is only quicker for it.
                    if (!trig->ExtentsIntersect(a.x, a.y, b.x, b.y, c[k - 1].x, c[k - 1].y, c[k].x, c[k].y))
                        continue;
                    li->setX3(c[k - 1].x);
                    li->setY3(c[k - 1].y);
                    li->setX4(c[k].x);
                    li->setY4(c[k].y);
                    if (!li->intersects() || li->inSameLine()) continue;
                    util->addSorted(u[p], double(m - 1) + li->U1(), true, false);
                    found = true;
                }
            }
        }
    }
    if (!found) u.clear();
    return found;
}

bool Tclipper::findCuts(double x1, double y1, double x2, double y2, const TpolyXyValues& xy,
                        const TpolyXyValues& cutter, TpolyDlist& u)
{
    if (!geometryReady("Tclipper")) return false;
    const Box o = boundsOf(xy);
    if (o.empty()) {
        u.clear();
        outside = true;
        return false;
    }
    return findCuts(x1, y1, x2, y2, o.x1, o.y1, o.x2, o.y2, xy, cutter, u);
}

bool Tclipper::findCuts(const TpolyXyValues& xy, const TpolyXyValues& cutter, TpolyDlist& u)
{
    if (!geometryReady("Tclipper")) return false;
    const Box c = boundsOf(cutter);
    if (c.empty()) {
        u.clear();
        outside = true;
        return false;
    }
    return findCuts(c.x1, c.y1, c.x2, c.y2, xy, cutter, u);
}

bool Tclipper::findCuts(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                        const Txyvalues& xy, const TpolyXyValues& cutter, Tdlist& u)
{
    TpolyDlist cuts;
    if (!findCuts(x1, y1, x2, y2, x3, y3, x4, y4, TpolyXyValues{xy}, cutter, cuts)) return false;
    u = cuts[0];
    return true;
}

bool Tclipper::findCuts(double x1, double y1, double x2, double y2, const Txyvalues& xy,
                        const TpolyXyValues& cutter, Tdlist& u)
{
    TpolyDlist cuts;
    if (!findCuts(x1, y1, x2, y2, TpolyXyValues{xy}, cutter, cuts)) return false;
    u = cuts[0];
    return true;
}

bool Tclipper::findCuts(const Txyvalues& xy, const TpolyXyValues& cutter, Tdlist& u)
{
    TpolyDlist cuts;
    if (!findCuts(TpolyXyValues{xy}, cutter, cuts)) return false;
    u = cuts[0];
    return true;
}

bool Tclipper::findCuts(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                        const TpolyXyValues& xy, const Txyvalues& cutter, TpolyDlist& u)
{
    return findCuts(x1, y1, x2, y2, x3, y3, x4, y4, xy, TpolyXyValues{cutter}, u);
}

bool Tclipper::findCuts(double x1, double y1, double x2, double y2, const TpolyXyValues& xy,
                        const Txyvalues& cutter, TpolyDlist& u)
{
    return findCuts(x1, y1, x2, y2, xy, TpolyXyValues{cutter}, u);
}

bool Tclipper::findCuts(const TpolyXyValues& xy, const Txyvalues& cutter, TpolyDlist& u)
{
    return findCuts(xy, TpolyXyValues{cutter}, u);
}

bool Tclipper::findCuts(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                        const Txyvalues& xy, const Txyvalues& cutter, Tdlist& u)
{
    return findCuts(x1, y1, x2, y2, x3, y3, x4, y4, xy, TpolyXyValues{cutter}, u);
}

bool Tclipper::findCuts(double x1, double y1, double x2, double y2, const Txyvalues& xy,
                        const Txyvalues& cutter, Tdlist& u)
{
    return findCuts(x1, y1, x2, y2, xy, TpolyXyValues{cutter}, u);
}

bool Tclipper::findCuts(const Txyvalues& xy, const Txyvalues& cutter, Tdlist& u)
{
    return findCuts(xy, TpolyXyValues{cutter}, u);
}

// ---- clipping to a loop ----

int Tclipper::clipLoop(const Txyvalues& loop, const TpolyXyValues& xy, int obType)
{
    results.clear();
    chains.clear();
    auto inLoop = [&](double x, double y) { return lineMan->inLoop(x, y, loop); };
    const bool hasPoint = !xy.empty() && !xy[0].empty();
    switch (obType) {
    case obTypePoint:
        return hasPoint && inLoop(xy[0][0].x, xy[0][0].y) ? 4 : 2;
    case obTypeLine: {
        TpolyDlist u;
        if (!findCuts(xy, loop, u)) return hasPoint && inLoop(xy[0][0].x, xy[0][0].y) ? 4 : 2;
        // Every part counts: one part cut does not make the others vanish.
        for (size_t p = 0; p < xy.size(); ++p) {
            if (u[p].empty()) {
                if (!xy[p].empty() && inLoop(xy[p][0].x, xy[p][0].y)) results.push_back({xy[p]});
                continue;
            }
            for (Txyvalues& piece : piecesOf(xy[p], u[p]))
                if (firstSegmentInside(piece, inLoop)) results.push_back({std::move(piece)});
        }
        return 3;
    }
    case obTypePolygon: {
        if (!hasPoint || loop.empty()) return 2;
        TpolyDlist u;
        if (!findCuts(xy, loop, u)) {
            const xyrec& l0 = loop[0];
            if (!lineMan->inLoop(l0.x, l0.y, xy[0])) return inLoop(xy[0][0].x, xy[0][0].y) ? 4 : 2;
            // The loop inside the outer ring but in a hole is outside the polygon.
            if (!lineMan->inPolygon(l0.x, l0.y, xy)) return 2;
            TpolyXyValues shape{loop};
            for (size_t r = 1; r < xy.size(); ++r)
                if (!xy[r].empty() && inLoop(xy[r][0].x, xy[r][0].y)) shape.push_back(xy[r]);
            results.push_back(std::move(shape));
            return 1;
        }
        for (size_t r = 0; r < xy.size(); ++r) {
            if (u[r].empty()) {
                if (!xy[r].empty() && inLoop(xy[r][0].x, xy[r][0].y)) chains.push_back(xy[r]);
                continue;
            }
            for (Txyvalues& piece : ringPiecesOf(xy[r], u[r]))
                if (firstSegmentInside(piece, inLoop)) chains.push_back(std::move(piece));
        }
        lineMan->StitchLines(chains);
        splitWhereTheyTouch(chains, loop);
        TpolyPolyXYvalues faces;
        lineMan->MakeManifold(loop, chains, faces);
        for (TpolyXyValues& face : faces)
            if (solidFace(face, [&](double x, double y) { return lineMan->inPolygon(x, y, xy); }))
                results.push_back(std::move(face));
        chains.clear();
        return 3;
    }
    default:
        return 0;
    }
}

int Tclipper::clipToBox(double x1, double y1, double x2, double y2, const TpolyXyValues& xy, int obType)
{
    if (!geometryReady("Tclipper")) return 0;
    trig->order(x1, x2);
    trig->order(y1, y2);
    if (!overlapWithArea(boundsOf(xy), Box{x1, y1, x2, y2})) return 2;
    return clipLoop(boxLoop(x1, y1, x2, y2), xy, obType);
}

int Tclipper::clipToLoop(const Txyvalues& loop, const TpolyXyValues& xy, int obType)
{
    if (!geometryReady("Tclipper")) return 0;
    if (!overlapWithArea(boundsOf(xy), boundsOf(loop))) return 2;
    return clipLoop(loop, xy, obType);
}

int Tclipper::clip(const Tview& view, const TpolyXyValues& xy, double minx, double miny, double maxx, double maxy,
                   int obType, int marginPx)
{
    if (!geometryReady("Tclipper")) return 0;
    Box ext;
    view.bounds(ext.x1, ext.y1, ext.x2, ext.y2);
    trig->order(ext.x1, ext.x2);
    trig->order(ext.y1, ext.y2);
    const double grow = marginPx * view.mp();
    ext.x1 -= grow;
    ext.y1 -= grow;
    ext.x2 += grow;
    ext.y2 += grow;
    Box obj{minx, miny, maxx, maxy};
    if (maxx < minx) obj = boundsOf(xy);
    if (!overlapWithArea(obj, ext)) return 2;
    if (view.rotation == 0) return clipLoop(boxLoop(ext.x1, ext.y1, ext.x2, ext.y2), xy, obType);

    // A turned view: clip on the screen, where its box is upright, and bring the pieces back.
    TpolyXyValues screen(xy.size());
    for (size_t p = 0; p < xy.size(); ++p) view.screenXYd(xy[p], screen[p]);
    const QRect& r = view.box;
    const double sx1 = double(r.left()) - marginPx, sy1 = double(r.top()) - marginPx;
    const double sx2 = double(r.left()) + r.width() + marginPx, sy2 = double(r.top()) + r.height() + marginPx;
    if (!overlapWithArea(boundsOf(screen), Box{sx1, sy1, sx2, sy2})) return 2;
    const int code = clipLoop(boxLoop(sx1, sy1, sx2, sy2), screen, obType);
    if (code == 1 || code == 3)
        for (TpolyXyValues& shape : results)
            for (Txyvalues& part : shape)
                for (xyrec& pt : part) {
                    const double xi = pt.x, yi = pt.y;
                    view.worldXY(pt.x, pt.y, xi, yi);
                }
    return code;
}

int Tclipper::clip(const Tview& view, const TpolyXyValues& xy, int obType, int marginPx)
{
    return clip(view, xy, 0, 0, -1, -1, obType, marginPx);
}

int Tclipper::clip(const Tview& view, const TpolyXyValues& xy, int obType)
{
    return clip(view, xy, obType, 0);
}

// ---- clipping to a polygon ----

int Tclipper::clipToPolygon(const TpolyXyValues& poly, const TpolyXyValues& xy, int obType)
{
    if (!geometryReady("Tclipper")) return 0;
    if (poly.size() == 1) return clipToLoop(poly[0], xy, obType);
    results.clear();
    chains.clear();
    if (poly.empty() || poly[0].empty()) return 2;
    auto inPoly = [&](double x, double y) { return lineMan->inPolygon(x, y, poly); };
    const bool hasPoint = !xy.empty() && !xy[0].empty();
    if (obType == obTypePoint) return hasPoint && inPoly(xy[0][0].x, xy[0][0].y) ? 4 : 2;
    if (obType != obTypeLine && obType != obTypePolygon) return 0;

    TpolyDlist u;
    std::vector<bool> inside(xy.size(), false);
    int code;
    if (findCuts(xy, poly, u)) {
        for (size_t p = 0; p < xy.size(); ++p) {
            if (u[p].empty()) {
                inside[p] = !xy[p].empty() && inPoly(xy[p][0].x, xy[p][0].y);
                continue;
            }
            for (Txyvalues& piece : obType == obTypePolygon ? ringPiecesOf(xy[p], u[p]) : piecesOf(xy[p], u[p]))
                if (firstSegmentInside(piece, inPoly)) chains.push_back(std::move(piece));
        }
        if (obType == obTypePolygon) lineMan->StitchLines(chains);
        code = 3;
    } else {
        if (outside) return 2;
        for (size_t p = 0; p < xy.size(); ++p) inside[p] = !xy[p].empty() && inPoly(xy[p][0].x, xy[p][0].y);
        if (xy.size() > 1)
            code = 0;
        else if (inside[0])
            return 4;
        else
            return hasPoint && lineMan->inLoop(poly[0][0].x, poly[0][0].y, xy[0]) ? 1 : 2;
    }
    for (size_t p = 0; p < xy.size(); ++p)
        if (inside[p]) chains.push_back(xy[p]);

    if (obType == obTypeLine) {
        if (code == 3)
            for (Txyvalues& piece : chains) results.push_back({std::move(piece)});
        chains.clear();
        return code;
    }
    TpolyPolyXYvalues faces;
    lineMan->MakeManifold(poly, chains, faces);
    chains.clear();
    for (TpolyXyValues& face : faces)
        if (solidFace(face, [&](double x, double y) { return lineMan->inPolygon(x, y, xy) && inPoly(x, y); }))
            results.push_back(std::move(face));
    return 3;
}

// ---- cutting ----

int Tclipper::cutPolygon(const TpolyXyValues& poly, const Txyvalues& cutter)
{
    if (!geometryReady("Tclipper")) return 0;
    const int code = clipToPolygon(poly, TpolyXyValues{cutter}, obTypeLine);
    if (code == 3) {
        TpolyXyValues cuts;
        for (const TpolyXyValues& shape : results)
            if (!shape.empty()) cuts.push_back(shape[0]);
        TpolyPolyXYvalues faces;
        lineMan->MakeManifold(poly, cuts, faces);
        for (size_t f = faces.size(); f-- > 0;)
            if (!solidFace(faces[f], [&](double x, double y) { return lineMan->inPolygon(x, y, poly); }))
                faces.erase(faces.begin() + long(f));
        results = std::move(faces);
        return 3;
    }
    if (code == 4) {
        if (!lineMan->closed(cutter)) return 5;
        Txyvalues hole = cutter, island = cutter;
        // Holes run counter-clockwise, outer rings clockwise.
        if (lineMan->area(cutter) >= 0)
            util->reverse(hole);
        else
            util->reverse(island);
        TpolyXyValues holed = poly;
        holed.push_back(std::move(hole));
        results.clear();
        results.push_back(std::move(holed));
        results.push_back({std::move(island)});
        return 4;
    }
    return code;
}

int Tclipper::cutLine(const Txyvalues& line, const Txyvalues& cutter)
{
    if (!geometryReady("Tclipper")) return 0;
    Tdlist u;
    if (!findCuts(line, cutter, u)) return 2;
    results.clear();
    for (Txyvalues& piece : piecesOf(line, u)) results.push_back({std::move(piece)});
    return 3;
}

int Tclipper::cutLine(double x1, double y1, double x2, double y2, const Txyvalues& line, const Txyvalues& cutter)
{
    if (!geometryReady("Tclipper")) return 0;
    const Box c = boundsOf(cutter);
    if (c.empty()) return 2;
    Tdlist u;
    if (!findCuts(c.x1, c.y1, c.x2, c.y2, x1, y1, x2, y2, line, cutter, u)) return 2;
    results.clear();
    for (Txyvalues& piece : piecesOf(line, u)) results.push_back({std::move(piece)});
    return 3;
}
