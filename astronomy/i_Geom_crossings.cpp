// Lines against lines: crossings, self-cuts, how a line lies relative to a loop, identity.
// Every segment test is linesCross, so the tolerance, the box pre-test and the rule that a shared
// end point is no crossing hold here too. Only segments whose boxes meet are tested (SegTree), so a
// line of n vertices costs about n log n rather than n squared.
#include "i_Geom_chain.h"
#include "i_base.h"
#include "i_trig.h"
#include <cmath>

namespace geomchain {

SegTree::SegTree(const Txyvalues& xy, int owner, double grow)
{
    add(xy, owner, grow);
    nodes.reserve(boxes.size() / 4 + 1);
    root = build(0, int(boxes.size()));
}

SegTree::SegTree(const TpolyXyValues& xy, int ownerBase, double grow)
{
    for (int p = 0; p < int(xy.size()); ++p) add(xy[p], ownerBase + p, grow);
    nodes.reserve(boxes.size() / 4 + 1);
    root = build(0, int(boxes.size()));
}

void SegTree::add(const Txyvalues& xy, int owner, double grow)
{
    boxes.reserve(boxes.size() + xy.size());
    for (int i = 0; i + 1 < int(xy.size()); ++i) {
        const xyrec &p = xy[i], &q = xy[i + 1];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) continue;
        boxes.push_back({std::min(p.x, q.x) - grow, std::min(p.y, q.y) - grow, std::max(p.x, q.x) + grow,
                         std::max(p.y, q.y) + grow, owner, i});
    }
}

int SegTree::build(int lo, int hi)
{
    if (hi <= lo) return -1;
    // a leaf of a few segments: below that the tree costs more than it saves
    constexpr int kLeaf = 8;
    Node node{boxes[lo], lo, hi, -1, -1};
    if (hi - lo <= kLeaf) {
        for (int i = lo + 1; i < hi; ++i) {
            node.box.x1 = std::min(node.box.x1, boxes[i].x1);
            node.box.y1 = std::min(node.box.y1, boxes[i].y1);
            node.box.x2 = std::max(node.box.x2, boxes[i].x2);
            node.box.y2 = std::max(node.box.y2, boxes[i].y2);
        }
    } else {
        const int mid = lo + (hi - lo) / 2;
        node.left = build(lo, mid);
        node.right = build(mid, hi);
        const SegBox &l = nodes[node.left].box, &r = nodes[node.right].box;
        node.box = {std::min(l.x1, r.x1), std::min(l.y1, r.y1), std::max(l.x2, r.x2), std::max(l.y2, r.y2), 0, 0};
    }
    nodes.push_back(node);
    return int(nodes.size()) - 1;
}

namespace {
// Parameter of p along the segment from a to b (0 for a segment of no length).
double along(const xyrec& p, const xyrec& a, const xyrec& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, d = dx * dx + dy * dy;
    return d > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / d : 0;
}

void clippedPair(double s, double t, double& lo, double& hi)
{
    lo = std::clamp(std::min(s, t), 0.0, 1.0);
    hi = std::clamp(std::max(s, t), 0.0, 1.0);
}
} // namespace

void overlapEnds(const xyrec& p1, const xyrec& p2, const xyrec& p3, const xyrec& p4,
                 double& a0, double& a1, double& b0, double& b1)
{
    clippedPair(along(p3, p1, p2), along(p4, p1, p2), a0, a1);
    clippedPair(along(p1, p3, p4), along(p2, p3, p4), b0, b1);
}

} // namespace geomchain

using geomchain::SegBox;

namespace {

// Tests segment i of a against segment j of b; on a crossing, hands the positions along each line
// to add(position in a, position in b). A proper crossing gives one pair, its parameters held to
// the segments (the test accepts them up to the tolerance beyond an end). For two collinear
// segments the test's parameters are those of end points along one of the segments, not a common
// point, so the overlap's two ends along each segment are handed on instead.
template <class F>
bool crossAt(TlineMan& man, const Txyvalues& a, int i, const Txyvalues& b, int j, F&& add)
{
    const xyrec &p1 = a[i], &p2 = a[i + 1], &p3 = b[j], &p4 = b[j + 1];
    int status = 0;
    if (!man.linesCross(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y, status)) return false;
    if (status & 2) {
        double a0, a1, b0, b1;
        geomchain::overlapEnds(p1, p2, p3, p4, a0, a1, b0, b1);
        add(i + a0, j + b0);
        add(i + a1, j + b1);
    } else {
        add(i + std::clamp(man.u1, 0.0, 1.0), j + std::clamp(man.u2, 0.0, 1.0));
    }
    return true;
}

void sortUnique(Tdlist& list)
{
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

bool boundsMeet(TlineMan& man, const Txyvalues& a, const Txyvalues& b)
{
    if (a.empty() || b.empty()) return false;
    double ax1 = 0, ay1 = 0, ax2 = 0, ay2 = 0, bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
    man.bounds(ax1, ay1, ax2, ay2, a);
    man.bounds(bx1, by1, bx2, by2, b);
    return trig->BoxesIntersect(ax1, ay1, ax2, ay2, bx1, by1, bx2, by2);
}

// Segment pairs of one line that are no neighbours, as (earlier, later); the pair of first and last
// segment of a closed line meets only at the closing vertex and is skipped when asked.
template <class F> bool selfPairs(TlineMan& man, const Txyvalues& xy, bool skipClosing, F&& visit)
{
    const int n = int(xy.size());
    if (n < 4) return false;
    const bool skip = skipClosing && man.closed(xy);
    return geomchain::SegTree(xy, 0).self([&](const SegBox& s, const SegBox& t) {
        const int i = s.index, j = t.index;
        if (j < i + 2 || (skip && i == 0 && j == n - 2)) return false;
        return visit(i, j);
    });
}

// Segment pairs of two lines whose boxes meet, as (segment of a, segment of b).
template <class F> bool linePairs(const Txyvalues& a, const Txyvalues& b, F&& visit)
{
    return geomchain::SegTree(a, 0).with(geomchain::SegTree(b, 1),
                                         [&](const SegBox& s, const SegBox& t) { return visit(s.index, t.index); });
}

// Restores a switch on every way out.
struct ClearOnExit {
    bool& flag;
    ~ClearOnExit() { flag = false; }
};

} // namespace

bool TlineMan::linescross(double x1, double y1, double x2, double y2, const Txyvalues& xy)
{
    return linescross(x1, y1, x2, y2, xy, 0, int(xy.size()) - 1);
}

bool TlineMan::linescross(double x1, double y1, double x2, double y2, const Txyvalues& xy, int first, int last)
{
    last = std::min(last, int(xy.size()) - 1);
    for (int i = std::max(first, 0); i < last; ++i) {
        if (linesCross(x1, y1, x2, y2, xy[i].x, xy[i].y, xy[i + 1].x, xy[i + 1].y)) {
            setXc(x1 + u1 * (x2 - x1));
            setYc(y1 + u1 * (y2 - y1));
            return true;
        }
    }
    return false;
}

bool TlineMan::linescross(double x1, double y1, double x2, double y2, const Txyvalues& xy, int first, int last,
                          bool wantClosest)
{
    last = std::min(last, int(xy.size()) - 1);
    bool found = false;
    double best = 0, bx = 0, by = 0;
    for (int i = std::max(first, 0); i < last; ++i) {
        if (!linesCross(x1, y1, x2, y2, xy[i].x, xy[i].y, xy[i + 1].x, xy[i + 1].y)) continue;
        const double x = x1 + u1 * (x2 - x1), y = y1 + u1 * (y2 - y1);
        const double d = trig->getdistance(x, y, x1, y1);
        if (!found || d < best) {
            best = d;
            bx = x;
            by = y;
        }
        found = true;
    }
    if (found) {
        setXc(bx);
        setYc(by);
    }
    return found;
}

bool TlineMan::linescross(const Txyvalues& a, const Txyvalues& b)
{
    if (!boundsMeet(*this, a, b)) return false;
    // The crossing reported is the first in a's order, then b's, as a plain walk would meet it.
    const int none = int(a.size());
    int bi = none, bj = 0;
    linePairs(a, b, [&](int i, int j) {
        if ((i < bi || (i == bi && j < bj))
            && linesCross(a[i].x, a[i].y, a[i + 1].x, a[i + 1].y, b[j].x, b[j].y, b[j + 1].x, b[j + 1].y)) {
            bi = i;
            bj = j;
        }
        return false;
    });
    if (bi == none) return false;
    // run the winning test last, so u1, u2 and the status describe it
    return linescross(a[bi].x, a[bi].y, a[bi + 1].x, a[bi + 1].y, b, bj, bj + 1);
}

bool TlineMan::linescross(const Txyvalues& a, const Txyvalues& b, Tdlist& ca, Tdlist& cb)
{
    ca.clear();
    cb.clear();
    if (!boundsMeet(*this, a, b)) return false;
    linePairs(a, b, [&](int i, int j) {
        crossAt(*this, a, i, b, j, [&](double pa, double pb) {
            ca.push_back(pa);
            cb.push_back(pb);
        });
        return false;
    });
    sortUnique(ca);
    sortUnique(cb);
    return !ca.empty();
}

bool TlineMan::selfCuts(const Txyvalues& xy)
{
    return selfPairs(*this, xy, true, [&](int i, int j) {
        return linesCross(xy[i].x, xy[i].y, xy[i + 1].x, xy[i + 1].y, xy[j].x, xy[j].y, xy[j + 1].x, xy[j + 1].y);
    });
}

bool TlineMan::selfCuts(const Txyvalues& xy, int vertex1, int vertex2)
{
    const int n = int(xy.size());
    if (vertex2 < vertex1) std::swap(vertex1, vertex2);
    if (vertex1 < 0 || vertex2 >= n) return false;
    const xyrec &p = xy[vertex1], &q = xy[vertex2];
    // the segments that touch either vertex are left out
    return linescross(p.x, p.y, q.x, q.y, xy, 0, vertex1 - 1) || linescross(p.x, p.y, q.x, q.y, xy, vertex2 + 1, n - 1);
}

bool TlineMan::selfCuts(const TpolyXyValues& xy, int loop, int vertex1, int vertex2)
{
    if (loop < 0 || loop >= int(xy.size())) return false;
    const Txyvalues& part = xy[loop];
    if (selfCuts(part, vertex1, vertex2)) return true;
    const int n = int(part.size());
    const int v = vertex1 < 0 ? n - 2 : vertex1;
    if (v < 0 || v + 1 >= n) return false;
    for (int k = 0; k < int(xy.size()); ++k)
        if (k != loop && linescross(part[v].x, part[v].y, part[v + 1].x, part[v + 1].y, xy[k])) return true;
    return false;
}

bool TlineMan::selfCuts(const TpolyXyValues& xy)
{
    for (const Txyvalues& part : xy)
        if (selfCuts(part)) return true;
    for (size_t i = 0; i < xy.size(); ++i)
        for (size_t j = i + 1; j < xy.size(); ++j)
            if (linescross(xy[i], xy[j])) return true;
    return false;
}

bool TlineMan::selfcuts(const Txyvalues& xy, Tdlist& u)
{
    u.clear();
    const double end = double(xy.size()) - 1;
    selfPairs(*this, xy, false, [&](int i, int j) {
        crossAt(*this, xy, i, xy, j, [&](double pi, double pj) {
            if (pi > 0) u.push_back(pi);
            if (pj < end) u.push_back(pj);
        });
        return false;
    });
    std::sort(u.begin(), u.end());
    return !u.empty();
}

bool TlineMan::selfcuts(const TpolyXyValues& xy, TpolyDlist& u)
{
    u.assign(xy.size(), {});
    if (xy.size() < 2) return false;
    // Segment boxes are compared before any test, so the tests skip their own; the switch is
    // cleared afterwards, also for a caller that had set it.
    assumeBounds = true;
    ClearOnExit clear{assumeBounds};
    std::vector<geomchain::SegTree> trees;
    trees.reserve(xy.size());
    for (int p = 0; p < int(xy.size()); ++p) trees.emplace_back(xy[p], p);
    bool found = false;
    for (int j = 0; j < int(xy.size()); ++j)
        for (int k = j + 1; k < int(xy.size()); ++k)
            trees[j].with(trees[k], [&](const SegBox& l, const SegBox& m) {
                found |= crossAt(*this, xy[j], l.index, xy[k], m.index, [&](double pl, double pm) {
                    u[j].push_back(pl);
                    u[k].push_back(pm);
                });
                return false;
            });
    for (Tdlist& list : u) std::sort(list.begin(), list.end());
    return found;
}

void TlineMan::applySelfCuts(Txyvalues& xy, Tdlist& u)
{
    for (int k = int(u.size()) - 1; k >= 0; --k) {
        const int n = int(xy.size());
        // a position off the line has no segment to go into
        if (!(u[k] >= 0) || !(u[k] < n - 1)) continue;
        const int i = int(u[k]);
        const double f = u[k] - i;
        // the segment now ends at the new vertex, so earlier positions on it move along
        if (f != 0)
            for (int e = 0; e < k; ++e)
                if (u[e] >= i && u[e] < i + 1) u[e] = i + (u[e] - i) / f;
        xyrec p;
        trig->getCut(xy[i].x, xy[i].y, xy[i + 1].x, xy[i + 1].y, f, p.x, p.y);
        xy.insert(xy.begin() + i + 1, p);
    }
}

int TlineMan::Overlap(const Txyvalues& a, const Txyvalues& b)
{
    if (a.empty() || b.empty()) return 0;
    if (!assumeBounds && !boundsMeet(*this, a, b)) return 0;
    if (a.size() == 1) return inLoop(a[0].x, a[0].y, b) ? 1 : 0;
    const bool aClosed = a.front().x == a.back().x && a.front().y == a.back().y;
    auto midIn = [&](size_t i) { return inLoop((a[i].x + a[i + 1].x) / 2, (a[i].y + a[i + 1].y) / 2, b); };
    const bool inside = midIn(0);
    for (size_t i = 1; i + 1 < a.size(); ++i)
        if (midIn(i) != inside) return 2;
    const bool crossing = linePairs(a, b, [&](int i, int j) {
        return linesCross(a[i].x, a[i].y, a[i + 1].x, a[i + 1].y, b[j].x, b[j].y, b[j + 1].x, b[j + 1].y)
            && u1 > 0 && u1 < 1 && u2 > 0 && u2 < 1;
    });
    if (crossing) return 2;
    if (inside) return 1;
    return aClosed && inLoop(b[0].x, b[0].y, a) ? 3 : 0;
}

int TlineMan::Overlap(const Txyvalues& a, const TpolyXyValues& b)
{
    int first = 0;
    for (size_t k = 0; k < b.size(); ++k) {
        const int code = Overlap(a, b[k]);
        if (code == 2) return 2;
        if (k == 0) first = code;
    }
    return first;
}

int TlineMan::Overlap(const TpolyXyValues& a, const TpolyXyValues& b)
{
    int first = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        const int code = Overlap(a[k], b);
        if (code == 2) return 2;
        if (k == 0) first = code;
    }
    return first;
}

bool TlineMan::identical(const Txyvalues& a, const Txyvalues& b)
{
    const int n = int(a.size());
    if (n != int(b.size())) return false;
    if (n == 0) return true;
    int i = util->indexOf(b, a[0]);
    if (i < 0) return false;
    const bool aClosed = closed(a);
    if (!aClosed && i != 0) return false;
    const int m = aClosed ? n - 1 : n;
    for (int j = 1; j < m; ++j) {
        if (++i > n - 1) i = n > 1 ? 1 : 0;   // past b's repeated first point
        if (!equal(a[j], b[i])) return false;
    }
    return true;
}

bool TlineMan::identical(const TpolyXyValues& a, const TpolyXyValues& b)
{
    if (a.size() != b.size()) return false;
    if (a.size() == 1) return identical(a[0], b[0]);
    for (const Txyvalues& part : a) {
        // the partner is the first part of b holding this part's first point
        const Txyvalues* partner = nullptr;
        for (const Txyvalues& other : b) {
            if (part.empty() ? other.empty() : util->inList(other, part[0].x, part[0].y)) {
                partner = &other;
                break;
            }
        }
        if (!partner || !identical(part, *partner)) return false;
    }
    return true;
}
