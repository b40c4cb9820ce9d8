// Joining lines end to end where their ends meet.
#include "i_Geom_chain.h"
#include "i_base.h"
#include "i_trig.h"
#include <cmath>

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

void closeEnds(Txyvalues& s)
{
    if (trig->equal(s.front(), s.back()))
        s.back() = s.front();
    else
        s.push_back(s.front());
}

// Grows every line but the last in place, each growth step absorbing (and emptying) exactly one
// other line, so no line is taken twice and the growing ends after at most count steps. The
// empty lines are dropped at the end.
void stitch(TlineMan& man, TpolyXyValues& lines, const EndRule& rule)
{
    util->allowduplicates = false;
    const int count = int(lines.size());
    try {
        for (int s = 0; s + 1 < count; ++s) {
            Txyvalues& line = lines[s];
            while (!line.empty() && !rule.beyondEdge(line)) {
                if (rule.meets(line.front(), line.back())) {
                    closeEnds(line);
                    break;
                }
                int starts[2], ends[2], ns = 0, ne = 0;
                for (int g = 0; g < count && (ns < 2 || ne < 2); ++g) {
                    const Txyvalues& other = lines[g];
                    if (g == s || other.size() < 2) continue;
                    if (ns < 2 && (rule.meets(line.front(), other.front()) || rule.meets(line.front(), other.back())))
                        starts[ns++] = g;
                    if (ne < 2 && (rule.meets(line.back(), other.front()) || rule.meets(line.back(), other.back())))
                        ends[ne++] = g;
                }
                if (ns == 1) {
                    Txyvalues& g = lines[starts[0]];
                    man.prePend(line, g, !rule.meets(line.front(), g.back()));
                    g.clear();
                } else if (ne == 1) {
                    Txyvalues& g = lines[ends[0]];
                    util->append(line, g, rule.meets(line.back(), g.back()));
                    g.clear();
                } else {
                    break;   // no partner, or a junction of three or more lines
                }
                if (rule.meets(line.front(), line.back())) {
                    closeEnds(line);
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
    EndRule rule;
    rule.snap = snap;
    stitch(*this, lines, rule);
}

void TlineMan::StitchLines(TpolyXyValues& lines, double minx, double miny, double maxx, double maxy, double snap)
{
    EndRule rule;
    rule.kind = EndRule::awayFromBox;
    rule.snap = snap;
    rule.minx = minx;
    rule.miny = miny;
    rule.maxx = maxx;
    rule.maxy = maxy;
    stitch(*this, lines, rule);
}

void TlineMan::StitchLinesOnXedge(TpolyXyValues& lines, double x, double snap)
{
    EndRule rule;
    rule.kind = EndRule::onXedge;
    rule.snap = snap;
    rule.edge = x;
    stitch(*this, lines, rule);
}

void TlineMan::StitchLinesOnYedge(TpolyXyValues& lines, double y, double snap)
{
    EndRule rule;
    rule.kind = EndRule::onYedge;
    rule.snap = snap;
    rule.edge = y;
    stitch(*this, lines, rule);
}
