// Editing one line in place: closing, cutting, splitting, merging duplicates, removing spikes.
// Positions outside the line are clamped to it (or refused where the operation says "false"), so
// no call reads past the ends of an array.
#include "i_Geom_chain.h"
#include "astronomylog.h"
#include "i_base.h"
#include "i_message.h"
#include "i_trig.h"
#include <cmath>
#include <numbers>

namespace geomchain {

void trace(const TlineMan& man, const QString& text)
{
    qCInfo(lcAstronomy) << "geometry:" << text;
    if (man.debug) infoMessage(text);
}

xyrec pointAt(const Txyvalues& xy, double u)
{
    const int n = int(xy.size());
    if (n == 0) return {};
    if (!(u > 0)) return xy.front();   // also NaN
    if (u >= n - 1) return xy.back();
    const int i = int(u);
    const double f = u - i;
    if (f == 0) return xy[i];
    xyrec p;
    trig->getCut(xy[i].x, xy[i].y, xy[i + 1].x, xy[i + 1].y, f, p.x, p.y);
    return p;
}

} // namespace geomchain

using geomchain::pointAt;

namespace {

// A position clamped into the line 0 .. n - 1; NaN counts as the start.
double clampPosition(double u, int n)
{
    if (!(u > 0)) return 0;
    return u > n - 1 ? n - 1 : u;
}

} // namespace

void TlineMan::closeLoop(Txyvalues& xy)
{
    if (xy.size() < 3) return;
    if (trig->equal(xy.back(), xy.front()))
        xy.back() = xy.front();
    else
        xy.push_back(xy.front());
}

void TlineMan::shorten(Txyvalues& xy, int shortenby)
{
    if (shortenby <= 0 || shortenby >= int(xy.size())) return;
    xy.erase(xy.begin(), xy.begin() + shortenby);
}

void TlineMan::shorten(Txyvalues& xy, int vertex, double u)
{
    const int n = int(xy.size());
    if (vertex < 0 || vertex >= n) return;
    const xyrec start = vertex + 1 < n ? pointAt(xy, vertex + u) : xy[vertex];
    xy.erase(xy.begin(), xy.begin() + vertex);
    xy.front() = start;
}

void TlineMan::truncate(Txyvalues& xy, double u)
{
    if (std::isnan(u)) return;
    const double i = std::trunc(u);
    truncate(xy, truncInt(i), u - i);
}

void TlineMan::truncate(Txyvalues& xy, int vertex, double u)
{
    const int n = int(xy.size());
    if (n == 0) return;
    const double p = clampPosition(vertex + u, n);
    const int i = int(p);
    const double f = p - i;
    if (f == 0) {
        xy.resize(i + 1);
        return;
    }
    const xyrec end = pointAt(xy, p);
    xy.resize(i + 2);
    xy.back() = end;
}

void TlineMan::truncate(Txyvalues& xy, int vertex1, double u1, int vertex2, double u2)
{
    const int n = int(xy.size());
    if (n == 0) return;
    double e = clampPosition(vertex1 + u1, n), l = clampPosition(vertex2 + u2, n);
    if (l < e) std::swap(e, l);
    Txyvalues out;
    out.reserve(size_t(l - e) + 2);
    out.push_back(pointAt(xy, e));
    for (int k = int(e) + 1; k < l; ++k) out.push_back(xy[k]);
    out.push_back(pointAt(xy, l));
    xy.swap(out);
}

void TlineMan::splitChain(Txyvalues& a, Txyvalues& b, int vertex)
{
    const int n = int(a.size());
    if (vertex >= n || vertex < 0) {
        b.clear();
        return;
    }
    Txyvalues tail(a.begin() + vertex, a.end());
    a.resize(vertex + 1);
    b.swap(tail);
}

bool TlineMan::splitChain(Txyvalues& a, Txyvalues& b, int vertex, double u)
{
    const int n = int(a.size());
    const double p = vertex + u;
    if (vertex >= n - 1 || !(p > 0) || !(p < n - 1)) return false;
    const int i = int(p);
    const double f = p - i;
    if (f == 0) {
        splitChain(a, b, i);
        return true;
    }
    const xyrec cut = pointAt(a, p);
    Txyvalues tail;
    try {
        tail.reserve(n - i);
        tail.push_back(cut);
        tail.insert(tail.end(), a.begin() + i + 1, a.end());
        a.resize(i + 2);
    } catch (const std::exception& e) {
        // only the memory for the tail can run out here; a is still whole, so refuse the split
        geomchain::trace(*this, QStringLiteral("split chain: %1 points: %2").arg(n).arg(QString::fromUtf8(e.what())));
        return false;
    }
    a.back() = cut;
    b.swap(tail);
    return true;
}

bool TlineMan::splitchain(const Txyvalues& a, TpolyXyValues& b, Tdlist& u)
{
    const int n = int(a.size());
    // The positions that count: inside the line, not at an end, and beyond the one before them.
    // A list out of order would cut the wrong segments: a position not beyond the last one that
    // counted is passed over.
    std::vector<int> counting;
    double last = 0;
    for (int k = 0; k < int(u.size()); ++k) {
        const double p = u[k];
        if (!(p > 0) || !(p < n - 1)) continue;
        if (!counting.empty() && !(p > last)) continue;
        counting.push_back(k);
        last = p;
    }
    const int parts = int(counting.size()) + 1;
    TpolyXyValues out(parts);
    out[0] = a;
    bool split = false;
    for (int c = parts - 2; c >= 0; --c) {
        const int k = counting[c];
        const int i = int(u[k]);
        const double f = u[k] - i;
        if (splitChain(out[0], out[c + 1], i, f)) split = true;
        // that segment of the head now ends at the cut, so earlier positions on it move along
        if (f != 0)
            for (int e = 0; e < k; ++e)
                if (u[e] >= i && u[e] < i + 1) u[e] = i + (u[e] - i) / f;
    }
    // a split refused (two cuts that rounding put on one point) leaves its part empty: drop it
    std::erase_if(out, [](const Txyvalues& part) { return part.empty(); });
    for (Txyvalues& part : out) eliminateDuplicates(part);
    b.swap(out);
    return split;
}

void TlineMan::prePend(Txyvalues& a, const Txyvalues& b, bool reverse)
{
    util->allowduplicates = false;
    Txyvalues out(b);
    if (reverse) std::reverse(out.begin(), out.end());
    if (!out.empty() && !a.empty() && out.back().x == a.front().x && out.back().y == a.front().y) out.pop_back();
    out.insert(out.end(), a.begin(), a.end());
    a.swap(out);
}

bool TlineMan::extract(Txyvalues& xy, const Txyvalues& source, int vertex1, double u1, int vertex2, double u2)
{
    return extract(xy, source, vertex1 + u1, vertex2 + u2);
}

bool TlineMan::extract(Txyvalues& xy, const Txyvalues& source, double u1, double u2)
{
    const int n = int(source.size());
    if (n == 0 || std::isnan(u1) || std::isnan(u2)) return false;
    double e = clampPosition(u1, n), l = clampPosition(u2, n);
    if (e == l) return false;
    if (l < e) std::swap(e, l);
    Txyvalues out;
    out.reserve(size_t(l - e) + 3);
    out.push_back(pointAt(source, e));
    const int last = int(l);
    for (int k = int(e) + 1; k <= last; ++k) out.push_back(source[k]);
    if (l != last) out.push_back(pointAt(source, l));
    xy.swap(out);
    return true;
}

void TlineMan::eliminateDuplicates(Txyvalues& xy)
{
    const int n = int(xy.size());
    if (n < 2) return;
    // From the end backwards, a point equal to the one before it takes the middle of the two and
    // the one before goes; a run of equal points thus folds into one.
    Txyvalues out;
    out.reserve(n);
    xyrec cur = xy[n - 1];
    for (int j = n - 2; j >= 0; --j) {
        if (trig->equal(cur, xy[j])) {
            cur = xyrec{(xy[j].x + cur.x) / 2, (xy[j].y + cur.y) / 2};
        } else {
            out.push_back(cur);
            cur = xy[j];
        }
    }
    out.push_back(cur);
    std::reverse(out.begin(), out.end());
    xy.swap(out);
}

void TlineMan::eliminateSpikes(Txyvalues& xy)
{
    if (xy.size() < 3) return;
    const bool wasClosed = trig->equal(xy.front(), xy.back());
    if (wasClosed) xy.pop_back();
    // neighbours are taken round the ring; with fewer than three points a point would be compared
    // with itself, so the search stops there
    for (int k = int(xy.size()) - 2; k >= 0; --k) {
        const int n = int(xy.size());
        if (n < 3) break;
        if (k > n - 1) k = n - 1;
        const int after = (k + 1) % n, before = (k + n - 1) % n;
        if (!trig->equal(xy[after], xy[before])) continue;
        xy.erase(xy.begin() + after);
        if (after < k) --k;
        xy.erase(xy.begin() + k);
    }
    if (wasClosed) closeLoop(xy);
}

void TlineMan::eliminateSpikes(Txyvalues& xy, double minangle)
{
    if (xy.size() < 3) return;
    const bool wasClosed = trig->equal(xy.front(), xy.back());
    if (wasClosed) xy.pop_back();
    int k = int(xy.size()) - 1;
    while (k >= 0 && xy.size() > 2) {
        const int n = int(xy.size());
        if (k > n - 1) k = n - 1;
        const xyrec& p = xy[(k + n - 1) % n];
        const xyrec& q = xy[(k + 1) % n];
        if (trig->AngleBetweenLines(p.x, p.y, xy[k].x, xy[k].y, q.x, q.y) < minangle) {
            xy.erase(xy.begin() + k);
            if (k >= int(xy.size()) - 2) --k;   // otherwise the point that moved into k is next
        } else {
            --k;
        }
    }
    if (wasClosed) closeLoop(xy);
}

bool TlineMan::acute(const Txyvalues& xy)
{
    for (size_t k = 2; k < xy.size(); ++k) {
        const xyrec &a = xy[k - 2], &b = xy[k - 1], &c = xy[k];
        if (std::fabs(trig->inPi(trig->changeOfDirection(a.x, a.y, b.x, b.y, c.x, c.y))) > std::numbers::pi / 2)
            return true;
    }
    return false;
}
