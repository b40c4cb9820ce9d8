// Ring orientation and nesting, loops of a self-crossing ring, and regions divided by chains.
#include "i_Geom.h"
#include "astronomylog.h"
#include "i_GeomBox.h"
#include "i_GeomIntersect.h"
#include "i_base.h"
#include "i_message.h"
#include "i_trig.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A trace of the engine: to the log, and on screen only while the service debugs (a modal window
// must never come up from the wallpaper or the screen saver).
void trace(const QString& text)
{
    qCInfo(lcAstronomy).noquote() << text;
    if (lineMan && lineMan->debug)
        infoMessage(text);
}

// What the nesting needs of each ring.
struct RingRec {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;   // bounds
    double area = 0;                          // signed
    int parent = -1;
    bool flag = false;                        // a hole (CheckPolygon) or has children (ParentPolys)
};

// Orients a ring clockwise (area >= 0) or counter-clockwise by reversing it where needed.
void orient(TlineMan& lm, Txyvalues& ring, bool clockwise)
{
    const double a = lm.area(ring);
    if ((a >= 0) != clockwise)
        std::reverse(ring.begin(), ring.end());
}

// The parent of ring i: the ring of smallest absolute area still larger than its own whose bounds
// meet its bounds and that holds the point (x, y) of ring i.
int parentOf(TlineMan& lm, const TpolyXyValues& rings, const std::vector<RingRec>& rec, int i, double x, double y)
{
    int best = -1;
    const double own = std::fabs(rec[i].area);
    for (int j = 0; j < int(rings.size()); ++j) {
        if (j == i)
            continue;
        const double aj = std::fabs(rec[j].area);
        if (!(aj > own) || (best >= 0 && !(aj < std::fabs(rec[best].area))))
            continue;
        if (!trig->BoxesIntersect(rec[i].x1, rec[i].y1, rec[i].x2, rec[i].y2, rec[j].x1, rec[j].y1, rec[j].x2,
                                 rec[j].y2))
            continue;
        if (lm.inLoop(x, y, rings[j]))
            best = j;
    }
    return best;
}

void takeMeasures(TlineMan& lm, const Txyvalues& ring, RingRec& r)
{
    if (!ring.empty())
        lm.bounds(r.x1, r.y1, r.x2, r.y2, ring);
    r.area = lm.area(ring);
}

}  // namespace

void TlineMan::CheckClockwise(TpolyXyValues& xy)
{
    for (size_t k = 0; k < xy.size(); ++k)
        orient(*this, xy[k], k == 0);
}

void TlineMan::CheckClockwiseAndOrder(TpolyXyValues& xy)
{
    if (xy.size() > 1) {
        int largest = 0;
        double most = -1;
        for (int k = 0; k < int(xy.size()); ++k) {
            const double a = std::fabs(area(xy[k]));
            if (a > most) {
                most = a;
                largest = k;
            }
        }
        std::swap(xy[0], xy[largest]);
    }
    CheckClockwise(xy);
}

void TlineMan::CheckPolygon(TpolyXyValues& xy)
{
    if (xy.empty())
        return;
    std::vector<RingRec> rec;
    TpolyXyValues rings;
    for (Txyvalues& ring : xy) {
        closeLoop(ring);
        RingRec r;
        takeMeasures(*this, ring, r);
        if (!(std::fabs(r.area) >= trig->equality))   // no area, no orientation: NaN goes too
            continue;
        rings.push_back(std::move(ring));
        rec.push_back(r);
    }
    const int n = int(rings.size());
    if (n == 1)
        orient(*this, rings[0], true);
    if (n <= 1) {
        xy.swap(rings);
        return;
    }
    for (int i = 0; i < n; ++i)
        rec[i].parent = parentOf(*this, rings, rec, i, rings[i][0].x, rings[i][0].y);
    for (int i = 0; i < n; ++i) {
        // parents are strictly larger, so the chain ends; the bound is for safety only
        int depth = 0;
        for (int p = rec[i].parent; p >= 0 && depth <= n; p = rec[p].parent)
            ++depth;
        rec[i].flag = depth % 2 == 1;
        if ((rec[i].area >= 0) == rec[i].flag) {
            std::reverse(rings[i].begin(), rings[i].end());
            rec[i].area = -rec[i].area;
        }
    }
    // outer rings by signed area, largest first; equal areas keep their order
    std::vector<int> outer;
    for (int i = 0; i < n; ++i)
        if (!rec[i].flag)
            outer.push_back(i);
    std::stable_sort(outer.begin(), outer.end(), [&](int a, int b) { return rec[a].area > rec[b].area; });
    TpolyXyValues result;
    result.reserve(n);
    for (int o : outer) {
        result.push_back(rings[o]);
        for (int i = 0; i < n; ++i)
            if (rec[i].flag && rec[i].parent == o)
                result.push_back(rings[i]);
    }
    xy.swap(result);
}

void TlineMan::ParentPolys(TpolyXyValues& xy, TpolyPolyXYvalues& polys, bool saveInnerIslands)
{
    polys.clear();
    if (xy.empty())
        return;
    for (Txyvalues& ring : xy)
        closeLoop(ring);
    const int n = int(xy.size());
    if (n == 1) {
        Txyvalues ring = xy[0];
        orient(*this, ring, true);
        polys.push_back({ring});
        return;
    }
    std::vector<RingRec> rec(n);
    for (int i = 0; i < n; ++i)
        takeMeasures(*this, xy[i], rec[i]);
    for (int i = 0; i < n; ++i) {
        double x = 0, y = 0;
        if (xy[i].empty() || !seedPoint(x, y, xy[i]))
            continue;   // no inside point, so no parent
        rec[i].parent = parentOf(*this, xy, rec, i, x, y);
        if (rec[i].parent >= 0)
            rec[rec[i].parent].flag = true;
    }
    for (int j = 0; j < n; ++j) {
        if (!saveInnerIslands && rec[j].parent >= 0 && !rec[j].flag)
            continue;
        TpolyXyValues poly{xy[j]};
        orient(*this, poly[0], true);
        for (int i = 0; i < n; ++i)
            if (rec[i].parent == j) {
                poly.push_back(xy[i]);
                orient(*this, poly.back(), false);
            }
        polys.push_back(std::move(poly));
    }
}

void TlineMan::ParentPolys(TpolyXyValues& xy, TpolyPolyXYvalues& polys) { ParentPolys(xy, polys, true); }

bool TlineMan::splitIntoLoops(const Txyvalues& xy, TpolyXyValues& pxy)
{
    const int n = int(xy.size());
    if (n < 3)
        return false;
    pxy.clear();
    if (!polyIntersect) {
        qCWarning(lcAstronomy) << "splitIntoLoops: the service has no chain intersector";
        pxy.push_back(xy);
        return false;
    }
    polyIntersect->excludeends = false;
    if (n < 4) {
        pxy.push_back(xy);
        return false;
    }
    bool result = false;
    const char* marker = "a";
    try {
        pxy.push_back({xy[0], xy[1]});
        for (int pos = 1; pos <= n - 2; ++pos) {
            marker = "b";
            if (polyIntersect->intersects(xy[pos].x, xy[pos].y, xy[pos + 1].x, xy[pos + 1].y, pxy[0], true)) {
                marker = "c";
                // In order along the segment: each crossing closes the loop back to the one before,
                // so only a crossing before the last cut lies on what is left of part 0.
                double end = double(pxy[0].size() - 1);
                const Txyzvalues hits = polyIntersect->results;
                for (const xyzrec& h : hits) {
                    const double p = h.y;
                    if (!(p >= 0 && p < end))
                        continue;
                    marker = "d";
                    Txyvalues tail;
                    const int vertex = int(std::floor(p));
                    if (!splitChain(pxy[0], tail, vertex, p - vertex) || tail.empty())
                        continue;
                    marker = "e";
                    tail.push_back(tail.front());
                    pxy.push_back(std::move(tail));
                    end = p;
                    result = true;
                }
            }
            marker = "f";
            pxy[0].push_back(xy[pos + 1]);
        }
    } catch (const std::bad_alloc&) {
        // only the copies above can fail; the loops found so far stay and the caller goes on
        trace(QStringLiteral("Tlineman splitintoloops: ") + QLatin1String(marker));
    }
    if (!pxy.empty() && pxy[0].empty())
        pxy.erase(pxy.begin());
    return result;
}

void TlineMan::MakeManifold(const Txyvalues& edge, const TpolyXyValues& chains, TpolyPolyXYvalues& results)
{
    results.clear();
    TpolyXyValues faces{edge};
    TpolyXyValues closedChains;
    TCutLoop cutter;
    for (const Txyvalues& chain : chains) {
        if (closed(chain)) {
            closedChains.push_back(chain);
            continue;
        }
        if (chain.size() < 2)
            continue;
        // The face the chain cuts holds the middle of its first segment. Where that point lies on
        // an earlier chain (a chain that touches another, as where a polygon touches itself) it
        // says nothing, and a point a third or a quarter along, or on the next segments, decides.
        static const double kAlong[] = {0.5, 1.0 / 3, 2.0 / 3, 0.25, 0.75};
        const size_t tries = std::min<size_t>(chain.size() - 1, 3) * std::size(kAlong);
        bool placed = false;
        for (size_t n = 0; n < tries && !placed; ++n) {
            const xyrec& a = chain[n / std::size(kAlong)];
            const xyrec& b = chain[n / std::size(kAlong) + 1];
            const double t = kAlong[n % std::size(kAlong)];
            const double mx = a.x + t * (b.x - a.x), my = a.y + t * (b.y - a.y);
            for (size_t f = 0; f < faces.size(); ++f)
                if (inLoop(mx, my, faces[f])) {
                    int vertex = 0;
                    double u = 0;
                    if (PointOnLine(mx, my, faces[f], vertex, u))
                        break;
                    if (cutter.cut(faces[f], chain)) {
                        faces[f] = cutter.left();
                        faces.push_back(cutter.right());
                    } else {
                        qCInfo(lcAstronomy) << "MakeManifold: a chain does not cut the face it starts in";
                    }
                    placed = true;
                    break;
                }
        }
    }
    for (Txyvalues& c : closedChains)
        faces.push_back(std::move(c));
    ParentPolys(faces, results, true);
}

void TlineMan::MakeManifold(double x1, double y1, double x2, double y2, const TpolyXyValues& chains,
                            TpolyPolyXYvalues& results)
{
    const Txyvalues edge{{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
    MakeManifold(edge, chains, results);
}

void TlineMan::MakeManifold(double centrex, double centreY, double xRadius, double yRadius, int ellipseSteps,
                            const TpolyXyValues& chains, TpolyPolyXYvalues& results)
{
    if (ellipseSteps <= 0) {
        qCInfo(lcAstronomy) << "MakeManifold: an ellipse of" << ellipseSteps << "steps refused";
        results.clear();
        return;
    }
    Txyvalues edge;
    edge.reserve(size_t(ellipseSteps) + 1);
    for (int a = 0; a <= ellipseSteps; ++a) {
        const double angle = a == ellipseSteps ? 0 : 2 * kPi * a / ellipseSteps;   // the ring ends where it began
        edge.push_back({centrex + xRadius * std::sin(angle), centreY + yRadius * std::cos(angle)});
    }
    MakeManifold(edge, chains, results);
}

void TlineMan::MakeManifold(const TpolyXyValues& poly, const TpolyXyValues& chains, TpolyPolyXYvalues& results)
{
    results.clear();
    results.push_back(poly);
    TCutPoly cutter;
    for (const Txyvalues& chain : chains) {
        if (chain.empty())
            continue;
        if (closed(chain)) {
            const int k = inPolygon(chain[0].x, chain[0].y, results);
            if (k >= 0)
                results[k].push_back(chain);
            continue;
        }
        if (chain.size() < 2)
            continue;
        const double mx = (chain[0].x + chain[1].x) / 2, my = (chain[0].y + chain[1].y) / 2;
        const int k = inPolygon(mx, my, results);
        if (k < 0 || !cutter.cut(results[k], chain))
            continue;
        results.erase(results.begin() + k);
        for (const TpolyXyValues& p : cutter.results)
            results.push_back(p);
    }
}
