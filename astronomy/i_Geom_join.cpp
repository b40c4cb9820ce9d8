// Shared edges of rings and lines that double back, and joining across them. Points match within
// the tolerance `equality`.
#include "i_Geom_chain.h"
#include "i_base.h"
#include "i_trig.h"
#include <cmath>

namespace {

// The vertices of a line sorted by x, to find the vertices within the tolerance of a point without
// comparing every pair (two rings of n vertices cost about n log n, not n squared). Vertices that
// are not numbers match nothing and are left out.
class VertexIndex {
public:
    explicit VertexIndex(const Txyvalues& xy) : fxy(xy)
    {
        order.reserve(xy.size());
        for (int i = 0; i < int(xy.size()); ++i)
            if (!std::isnan(xy[i].x) && !std::isnan(xy[i].y)) order.push_back(i);
        std::sort(order.begin(), order.end(), [&](int a, int b) { return xy[a].x < xy[b].x; });
    }
    // Calls visit(i) for every vertex within snap of p (in no particular order).
    template <class F> void near(const xyrec& p, double snap, F&& visit) const
    {
        auto from = std::lower_bound(order.begin(), order.end(), p.x - snap,
                                     [&](int i, double x) { return fxy[i].x < x; });
        for (auto it = from; it != order.end() && fxy[*it].x <= p.x + snap; ++it)
            if (std::fabs(fxy[*it].y - p.y) <= snap && std::fabs(fxy[*it].x - p.x) <= snap) visit(*it);
    }
    // The first vertex within snap of p, -1 when none.
    int first(const xyrec& p, double snap) const
    {
        int best = -1;
        near(p, snap, [&](int i) {
            if (best < 0 || i < best) best = i;
        });
        return best;
    }

private:
    const Txyvalues& fxy;
    std::vector<int> order;
};

struct Box {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool meets(const Box& o) const { return trig->BoxesIntersect(x1, y1, x2, y2, o.x1, o.y1, o.x2, o.y2); }
    bool holds(const xyrec& p) const { return p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2; }
};

template <class Line> Box grownBounds(TlineMan& man, const Line& xy)
{
    Box b;
    man.bounds(b.x1, b.y1, b.x2, b.y2, xy);
    const double e = trig->equality;
    return {b.x1 - e, b.y1 - e, b.x2 + e, b.y2 + e};
}

// Cuts a line at the listed segments (a listed segment ends the piece at its first vertex and is
// left out) and adds the pieces of at least two points.
void piecesBetween(const Txyvalues& xy, const std::vector<bool>& listed, TpolyXyValues& pieces)
{
    Txyvalues piece;
    for (int j = 0; j < int(xy.size()); ++j) {
        const bool cut = j < int(listed.size()) && listed[j];
        if (cut && piece.empty()) continue;
        piece.push_back(xy[j]);
        if (cut) {
            if (piece.size() >= 2) pieces.push_back(piece);
            piece.clear();
        }
    }
    if (piece.size() >= 2) pieces.push_back(piece);
}

std::vector<bool> asFlags(const TiList& list, int n)
{
    std::vector<bool> flags(std::max(n, 0), false);
    for (int s : list)
        if (s >= 0 && s < n) flags[s] = true;
    return flags;
}

} // namespace

bool TlineMan::SelfAdjacent(Txyvalues& xy, TiList& links)
{
    links.clear();
    const int n = int(xy.size());
    if (n < 4) return false;
    const double eq = trig->equality;
    std::vector<bool> linked(n, false);
    const VertexIndex index(xy);
    for (int i = 0; i <= n - 3; ++i) {
        if (linked[i]) continue;
        // the last segment k (from n - 2 down to i + 2) that runs back over segment i
        int k = -1;
        index.near(xy[i], eq, [&](int v) {
            const int c = v - 1;
            if (c >= i + 2 && c <= n - 2 && c > k && !linked[c] && trig->equal(xy[c], xy[i + 1])) k = c;
        });
        if (k < 0) continue;
        xy[k + 1] = xy[i];
        xy[k] = xy[i + 1];
        linked[i] = linked[k] = true;
        links.push_back(i);
        links.push_back(k);
    }
    return !links.empty();
}

bool TlineMan::SelfAdjacent(TpolyXyValues& xy, TpolyIlist& links)
{
    links.assign(xy.size(), {});
    bool any = false;
    for (size_t p = 0; p < xy.size(); ++p) any |= SelfAdjacent(xy[p], links[p]);
    return any;
}

bool TlineMan::Adjacent(const Txyvalues& a, const Txyvalues& b)
{
    TiList linksA, linksB;
    return Adjacent(a, b, linksA, linksB, false);
}

bool TlineMan::Adjacent(const Txyvalues& a, const Txyvalues& b, TiList& linksA, TiList& linksB, bool checkBounds)
{
    linksA.clear();
    linksB.clear();
    const int n = int(a.size()), nb = int(b.size());
    if (n < 2 || nb < 2) return false;
    Box boxB;
    if (checkBounds) {
        boxB = grownBounds(*this, b);
        if (!grownBounds(*this, a).meets(boxB)) return false;
    }
    const double eq = trig->equality;
    const VertexIndex index(b);
    std::vector<int> at(n, -1);
    for (int i = 0; i < n; ++i)
        if (!checkBounds || boxB.holds(a[i])) at[i] = index.first(a[i], eq);
    // A vertex matching b's first point of a closed b also stands for its last one, so an edge
    // along b's closing segment is found too, wherever b starts.
    const bool bClosed = closed(b);
    for (int i = 0; i + 1 < n; ++i) {
        if (at[i + 1] < 0) continue;
        if ((at[i] > 0 && at[i] == at[i + 1] + 1) || (bClosed && at[i] == 0 && at[i + 1] == nb - 2)) {
            linksA.push_back(i);
            linksB.push_back(at[i + 1]);
        }
    }
    return !linksA.empty();
}

bool TlineMan::Adjacent(const TpolyXyValues& a, const TpolyXyValues& b, Tpoints& linksA, Tpoints& linksB,
                        bool checkBounds)
{
    linksA.clear();
    linksB.clear();
    if (checkBounds && !grownBounds(*this, a).meets(grownBounds(*this, b))) return false;
    try {
        TiList la, lb;
        for (int p = 0; p < int(a.size()); ++p)
            for (int q = 0; q < int(b.size()); ++q) {
                if (!Adjacent(a[p], b[q], la, lb, true)) continue;
                for (size_t k = 0; k < la.size(); ++k) {
                    linksA.push_back(QPoint(p, la[k]));
                    linksB.push_back(QPoint(q, lb[k]));
                }
            }
    } catch (const std::exception& e) {
        // only memory for the link lists can run out; no links is the safe answer
        geomchain::trace(*this, QStringLiteral("Adjacent error: %1").arg(QString::fromUtf8(e.what())));
        linksA.clear();
        linksB.clear();
    }
    return !linksA.empty();
}

bool TlineMan::Adjacent(const TpolyXyValues& a, const TpolyXyValues& b)
{
    // a segment of a part of a that runs back along a segment of a part of b
    // boxes grown by the tolerance, so that ends matching within it meet
    const double eq = trig->equality;
    const int parts = int(a.size());
    return geomchain::SegTree(a, 0, eq).with(geomchain::SegTree(b, parts, eq),
                                             [&](const geomchain::SegBox& sa, const geomchain::SegBox& sb) {
        const Txyvalues &pa = a[sa.owner], &pb = b[sb.owner - parts];
        return trig->equal(pa[sa.index], pb[sb.index + 1]) && trig->equal(pa[sa.index + 1], pb[sb.index]);
    });
}

bool TlineMan::Join(Txyvalues& a, const Txyvalues& b, bool checkbounds)
{
    TiList linksA, linksB;
    if (!Adjacent(a, b, linksA, linksB, checkbounds)) return false;
    if (int(linksA.size()) >= int(a.size()) - 1) {
        a.clear();
        return true;
    }
    try {
        TpolyXyValues pieces;
        piecesBetween(a, asFlags(linksA, int(a.size())), pieces);
        piecesBetween(b, asFlags(linksB, int(b.size())), pieces);
        StitchLines(pieces, trig->equality);
        if (pieces.empty()) return false;
        a.swap(pieces.front());
    } catch (const std::exception& e) {
        // only memory for the pieces can run out; a is still as it was
        geomchain::trace(*this, QStringLiteral("Join error 1: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
    return true;
}

bool TlineMan::Join(TpolyXyValues& a, const TpolyXyValues& b, bool checkbounds, bool allowseparated)
{
    if (a.size() == 1 && b.size() == 1) {
        if (Join(a[0], b[0], checkbounds)) return true;
        if (!allowseparated) return false;
        a.push_back(b[0]);
        return true;
    }
    if (checkbounds && !allowseparated && !grownBounds(*this, a).meets(grownBounds(*this, b))) return false;
    TpolyXyValues joined = a;
    std::vector<bool> used(b.size(), false);
    bool any = false;
    for (Txyvalues& part : joined)
        for (size_t q = 0; q < b.size(); ++q)
            if (!used[q] && !part.empty() && Join(part, b[q], true)) {
                used[q] = true;
                any = true;
            }
    // Nothing joined and the parts may not lie apart: a stays as it was, as with two rings.
    if (!any && !allowseparated) return false;
    std::erase_if(joined, [](const Txyvalues& part) { return part.empty(); });
    for (size_t q = 0; q < b.size(); ++q)
        if (!used[q]) joined.push_back(b[q]);
    a.swap(joined);
    return true;
}

void TlineMan::SelfJoin(const Txyvalues& a, TpolyXyValues& xy, const TiList& list)
{
    TpolyXyValues pieces;
    piecesBetween(a, asFlags(list, int(a.size())), pieces);
    StitchLines(pieces);
    xy.swap(pieces);
}

bool TlineMan::SelfJoin(const Txyvalues& a, TpolyXyValues& xy)
{
    Txyvalues snapped = a;
    TiList links;
    if (!SelfAdjacent(snapped, links)) return false;
    SelfJoin(snapped, xy, links);
    return true;
}

bool TlineMan::SelfJoin(const TpolyXyValues& a, TpolyXyValues& xy)
{
    xy.clear();
    TpolyXyValues snapped = a;
    TpolyIlist links;
    if (!SelfAdjacent(snapped, links)) return false;
    for (size_t p = 0; p < snapped.size(); ++p) {
        if (links[p].empty()) {
            xy.push_back(snapped[p]);
            continue;
        }
        TpolyXyValues pieces;
        SelfJoin(snapped[p], pieces, links[p]);
        xy.insert(xy.end(), pieces.begin(), pieces.end());
    }
    return true;
}
