// Joining lines end to end where their ends meet.
#include "i_Geom_chain.h"
#include "i_base.h"
#include "i_trig.h"
#include <cmath>
#include <unordered_map>

namespace {

// Which ends of the line being grown may be joined.
struct EndRule {
    enum Kind { any, awayFromBox, onXedge, onYedge } kind = any;
    double snap = 0;
    double minx = 0, miny = 0, maxx = 0, maxy = 0;   // the box
    double edge = 0;                                  // the edge's x or y

    bool passes(const xyrec& p) const
    {
        switch (kind) {
        case awayFromBox:
            return std::fabs(p.x - minx) >= snap && std::fabs(p.x - maxx) >= snap && std::fabs(p.y - miny) >= snap
                && std::fabs(p.y - maxy) >= snap;
        case onXedge: return std::fabs(p.x - edge) < snap;
        case onYedge: return std::fabs(p.y - edge) < snap;
        case any: break;
        }
        return true;
    }
    // An end of the growing line meets another end: both ordinates closer than snap.
    bool meets(const xyrec& own, const xyrec& other) const
    {
        return std::fabs(own.x - other.x) < snap && std::fabs(own.y - other.y) < snap && passes(own);
    }
    // The edge variants leave alone a line lying wholly beyond the edge.
    bool beyondEdge(const Txyvalues& s) const
    {
        if (kind == onXedge) return s.front().x > edge + snap && s.back().x > edge + snap;
        if (kind == onYedge) return s.front().y > edge + snap && s.back().y > edge + snap;
        return false;
    }
};

// The ends of the lines in cells of the snap's size, so that the ends meeting one end are found
// among the few in the nine cells around it instead of among all ends (a set of n pieces then
// stitches in about n steps, not n squared).
class EndGrid {
public:
    explicit EndGrid(double snap) : cell(snap) {}
    void add(int line, const Txyvalues& xy)
    {
        if (xy.size() < 2) return;
        for (const xyrec* p : {&xy.front(), &xy.back()})
            if (!std::isnan(p->x) && !std::isnan(p->y)) cells[key(index(p->x), index(p->y))].push_back(line);
    }
    void remove(int line, const Txyvalues& xy)
    {
        if (xy.size() < 2) return;
        for (const xyrec* p : {&xy.front(), &xy.back()}) {
            if (std::isnan(p->x) || std::isnan(p->y)) continue;
            auto it = cells.find(key(index(p->x), index(p->y)));
            if (it == cells.end()) continue;
            std::vector<int>& v = it->second;
            auto at = std::find(v.begin(), v.end(), line);
            if (at != v.end()) v.erase(at);
        }
    }
    // The lines with an end in the cells around p, ascending, each once.
    std::vector<int> near(const xyrec& p) const
    {
        std::vector<int> found;
        if (std::isnan(p.x) || std::isnan(p.y)) return found;
        const long long ix = index(p.x), iy = index(p.y);
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                auto it = cells.find(key(ix + dx, iy + dy));
                if (it != cells.end()) found.insert(found.end(), it->second.begin(), it->second.end());
            }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }

private:
    // held well inside the range of a long long, so that the neighbouring cells exist too
    long long index(double v) const
    {
        const double c = std::floor(v / cell);
        return c > 1e15 ? 1000000000000000LL : c < -1e15 ? -1000000000000000LL : (long long)c;
    }
    static unsigned long long key(long long ix, long long iy)
    {
        return (unsigned long long)ix * 0x9E3779B97F4A7C15ULL ^ (unsigned long long)iy;
    }
    double cell;
    std::unordered_map<unsigned long long, std::vector<int>> cells;
};

void closeEnds(Txyvalues& s)
{
    if (trig->equal(s.front(), s.back()))
        s.back() = s.front();
    else
        s.push_back(s.front());
}

// Grows every line but the last in place, each growth step absorbing (and emptying) exactly one
// other line, so no line is taken twice and the growing ends after at most count steps. The
// empty lines are dropped at the end. The candidates are the first two lines in the set's order
// whose ends meet, as a walk through the whole set would find them.
void stitch(TlineMan& man, TpolyXyValues& lines, const EndRule& rule)
{
    util->allowduplicates = false;
    const int count = int(lines.size());
    // no two ends differ by less than a snap of 0 (or one that is not a number)
    if (!(rule.snap > 0)) {
        std::erase_if(lines, [](const Txyvalues& l) { return l.empty(); });
        return;
    }
    try {
        EndGrid grid(rule.snap);
        for (int g = 0; g < count; ++g) grid.add(g, lines[g]);
        // the first two other lines of more than one point with an end meeting p
        auto candidates = [&](int s, const xyrec& p, int (&found)[2]) {
            int k = 0;
            for (int g : grid.near(p)) {
                const Txyvalues& other = lines[g];
                if (g == s || other.size() < 2) continue;
                if (rule.meets(p, other.front()) || rule.meets(p, other.back())) found[k++] = g;
                if (k == 2) break;
            }
            return k;
        };
        for (int s = 0; s + 1 < count; ++s) {
            Txyvalues& line = lines[s];
            auto closeLine = [&] {
                grid.remove(s, line);
                closeEnds(line);
                grid.add(s, line);
            };
            while (!line.empty() && !rule.beyondEdge(line)) {
                if (rule.meets(line.front(), line.back())) {
                    closeLine();
                    break;
                }
                int starts[2], ends[2];
                const int ns = candidates(s, line.front(), starts), ne = candidates(s, line.back(), ends);
                if (ns != 1 && ne != 1) break;   // no partner, or a junction of three or more lines
                const int gi = ns == 1 ? starts[0] : ends[0];
                Txyvalues& g = lines[gi];
                grid.remove(s, line);
                grid.remove(gi, g);
                if (ns == 1)
                    man.prePend(line, g, !rule.meets(line.front(), g.back()));
                else
                    util->append(line, g, rule.meets(line.back(), g.back()));
                g.clear();
                grid.add(s, line);
                if (rule.meets(line.front(), line.back())) {
                    closeLine();
                    break;
                }
            }
        }
    } catch (const std::exception& e) {
        // only memory can run out while lines grow; every point is still in some line of the set,
        // so the set as it stands is the result
        geomchain::trace(man, QStringLiteral("Stitch lines error: %1").arg(QString::fromUtf8(e.what())));
    }
    std::erase_if(lines, [](const Txyvalues& l) { return l.empty(); });
}

} // namespace

void TlineMan::StitchLines(TpolyXyValues& lines)
{
    StitchLines(lines, trig->equality);
}

void TlineMan::StitchLines(TpolyXyValues& lines, double snap)
{
    stitch(*this, lines, {EndRule::any, snap});
}

void TlineMan::StitchLines(TpolyXyValues& lines, double minx, double miny, double maxx, double maxy, double snap)
{
    stitch(*this, lines, {EndRule::awayFromBox, snap, minx, miny, maxx, maxy});
}

void TlineMan::StitchLinesOnXedge(TpolyXyValues& lines, double x, double snap)
{
    stitch(*this, lines, {EndRule::onXedge, snap, 0, 0, 0, 0, x});
}

void TlineMan::StitchLinesOnYedge(TpolyXyValues& lines, double y, double snap)
{
    stitch(*this, lines, {EndRule::onYedge, snap, 0, 0, 0, 0, y});
}
