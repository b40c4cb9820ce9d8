#include "i_GeomBuffer.h"
#include "astronomylog.h"
#include "i_Geom.h"
#include "i_base.h"
#include "i_message.h"
#include "i_trig.h"
#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// A piece is dropped when its second point comes nearer the input than this share of the
// distance: the points of a true offset lie at the distance itself, give or take rounding.
constexpr double kKeepFactor = 0.9999999;
// Arcs get one point per 15 degrees of sweep, and at least two steps.
constexpr double kArcStep = M_PI / 12;
// Most cells along one side of the grid, so that odd extents cannot exhaust memory.
constexpr int kMaxGridSide = 1 << 16;
// The grid files each box in about this many cells at most, on average.
constexpr double kMaxFilings = 16;
// Loops smaller than this share of the distance are overshoots at nearly straight inner bends
// (turns below about 0.03 degrees), which the closeness test cannot tell from the outline.
constexpr double kSpur = 1e-3;
// A turn this close to a half turn is a reversal: the line doubles back and both of its sides
// are outer sides at the tip.
constexpr double kReversal = 1e-9;

// The engine's trace lines go to the log; a message only while the service is being debugged,
// never a window in the wallpaper or the saver.
void trace(const QString& text)
{
    qCInfo(lcAstronomy).noquote() << "buffer:" << text;
    if (lineMan && lineMan->debug) infoMessage(text);
}

struct Tbox {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool meets(const Tbox& o) const { return x1 <= o.x2 && o.x1 <= x2 && y1 <= o.y2 && o.y1 <= y2; }
};

// Boxes filed in a uniform grid, so that finding the boxes that meet another costs about the
// number of neighbours rather than the number of boxes. Only occupied cells take memory: the
// filing is a sorted list of (cell, box) entries.
class TboxGrid {
public:
    // Cells are at least minCell wide: queries of that size then visit only a few rows.
    explicit TboxGrid(const std::vector<Tbox>& boxes, double minCell = 0) : b(boxes)
    {
        if (b.empty()) return;
        Tbox all = b[0];
        double sizes = 0;
        for (const Tbox& x : b) {
            all.x1 = std::min(all.x1, x.x1);
            all.y1 = std::min(all.y1, x.y1);
            all.x2 = std::max(all.x2, x.x2);
            all.y2 = std::max(all.y2, x.y2);
            sizes += std::max(x.x2 - x.x1, x.y2 - x.y1);
        }
        x0 = all.x1;
        y0 = all.y1;
        const double w = all.x2 - all.x1, h = all.y2 - all.y1;
        // Cells about the size of a typical box; larger while a few long boxes would fill too many.
        cell = std::max({sizes / double(b.size()), w / kMaxGridSide, h / kMaxGridSide, minCell});
        if (!(cell > 0) || !std::isfinite(cell)) cell = std::max(w, h) > 0 ? std::max(w, h) : 1;
        for (int tries = 0; tries < 64 && cell < std::max(w, h) && filings() > kMaxFilings * double(b.size()); ++tries)
            cell *= 2;
        nx = std::clamp(truncInt(w / cell) + 1, 1, kMaxGridSide + 1);
        ny = std::clamp(truncInt(h / cell) + 1, 1, kMaxGridSide + 1);
        entries.reserve(size_t(filings()));
        for (int i = 0; i < int(b.size()); ++i) {
            int cx1, cy1, cx2, cy2;
            span(b[i], cx1, cy1, cx2, cy2);
            for (int cy = cy1; cy <= cy2; ++cy)
                for (int cx = cx1; cx <= cx2; ++cx) entries.emplace_back(key(cx, cy), i);
        }
        std::sort(entries.begin(), entries.end());
    }

    // Calls f(i, j), i < j, once for every two boxes that meet.
    template <class F> void pairs(F f) const
    {
        for (size_t s = 0; s < entries.size();) {
            size_t e = s;
            while (e < entries.size() && entries[e].first == entries[s].first) ++e;
            const std::int64_t c = entries[s].first;
            for (size_t p = s; p < e; ++p)
                for (size_t r = p + 1; r < e; ++r) {
                    const int i = entries[p].second, j = entries[r].second;
                    const Tbox& a = b[i];
                    const Tbox& o = b[j];
                    if (!a.meets(o)) continue;
                    // Only in the cell that holds the corner of the overlap: once per pair.
                    if (key(col(std::max(a.x1, o.x1)), row(std::max(a.y1, o.y1))) != c) continue;
                    f(std::min(i, j), std::max(i, j));
                }
            s = e;
        }
    }

    // Calls f(i) for the boxes that meet q (some more than once) until f returns true.
    template <class F> bool any(const Tbox& q, F f) const
    {
        if (entries.empty()) return false;
        int cx1, cy1, cx2, cy2;
        span(q, cx1, cy1, cx2, cy2);
        // The cells of one row are neighbours in the filing.
        for (int cy = cy1; cy <= cy2; ++cy) {
            const std::int64_t last = key(cx2, cy);
            auto it = std::lower_bound(entries.begin(), entries.end(), std::make_pair(key(cx1, cy), -1));
            for (; it != entries.end() && it->first <= last; ++it)
                if (b[it->second].meets(q) && f(it->second)) return true;
        }
        return false;
    }

private:
    // About how many cells the boxes would be filed in with the present cell size.
    double filings() const
    {
        double n = 0;
        for (const Tbox& x : b) n += (std::floor((x.x2 - x.x1) / cell) + 2) * (std::floor((x.y2 - x.y1) / cell) + 2);
        return n;
    }
    std::int64_t key(int cx, int cy) const { return std::int64_t(cy) * (kMaxGridSide + 1) + cx; }
    int col(double x) const { return std::clamp(truncInt(std::floor((x - x0) / cell)), 0, nx - 1); }
    int row(double y) const { return std::clamp(truncInt(std::floor((y - y0) / cell)), 0, ny - 1); }
    void span(const Tbox& q, int& cx1, int& cy1, int& cx2, int& cy2) const
    {
        cx1 = col(q.x1);
        cy1 = row(q.y1);
        cx2 = col(q.x2);
        cy2 = row(q.y2);
    }

    const std::vector<Tbox>& b;
    double x0 = 0, y0 = 0, cell = 1;
    int nx = 1, ny = 1;
    std::vector<std::pair<std::int64_t, int>> entries;
};

bool finitePoints(const Txyvalues& xy)
{
    return std::all_of(xy.begin(), xy.end(), [](const xyrec& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// Appends a point unless it repeats the last one.
void addPoint(Txyvalues& list, double x, double y)
{
    if (!list.empty() && list.back().x == x && list.back().y == y) return;
    list.push_back(xyrec{x, y});
}

void addPixel(Tpoints& list, double x, double y)
{
    const QPoint p(roundEven(x), roundEven(y));
    if (!list.empty() && list.back() == p) return;
    list.push_back(p);
}

bool isArc(const Tlink& l) { return l.curve != 0; }

// The chain of one run: links, cuts, and the pieces between the cuts.
class Tchain {
public:
    Tchain(Tlinkarray& links, Tdlist& cuts, double offset) : q(links), u(cuts), v(offset), r(std::fabs(offset)) {}

    // Appends the links of one input line (repeated points already dropped, two or more left).
    void build(const Txyvalues& xy, bool closed)
    {
        parts.push_back(Tpart{int(q.size()), closed});
        const int n = int(xy.size());
        double prev = 0, first = 0;
        for (int k = 0; k + 1 < n; ++k) {
            const xyrec& p = xy[k];
            const xyrec& e = xy[k + 1];
            const double s = trig->in2pi(trig->arcTan(e.x - p.x, e.y - p.y));
            const double ox = v * std::sin(s + M_PI_2), oy = v * std::cos(s + M_PI_2);
            if (k == 0) {
                first = s;
            } else {
                join(p, prev, s);
                const Tlink last = q.back();
                if (!isArc(last) && last.g1 != s) {
                    // The inner side of the bend: the offsets cross; a connector keeps the chain whole.
                    const double cx = p.x + ox, cy = p.y + oy;
                    q.push_back(Tlink{0, 0, last.x2, last.y2, cx, cy,
                                      trig->in2pi(trig->arcTan(cx - last.x2, cy - last.y2)),
                                      std::hypot(cx - last.x2, cy - last.y2)});
                }
            }
            q.push_back(Tlink{k == 0 ? 1 : 0, 0, p.x + ox, p.y + oy, e.x + ox, e.y + oy, s, std::hypot(e.x - p.x, e.y - p.y)});
            prev = s;
        }
        if (closed) {
            join(xy[0], prev, first);
        } else {
            const double ox = v * std::sin(prev + M_PI_2), oy = v * std::cos(prev + M_PI_2);
            const xyrec& e = xy[n - 1];
            q.push_back(Tlink{0, 0, e.x + ox, e.y + oy, e.x + ox, e.y + oy, prev, prev});
        }
    }

    // Every position where two links that are not neighbours cross, and the start of every input
    // line but the first, so that separate lines never run into one another.
    void findCuts()
    {
        const int count = int(q.size());
        for (int i = 1; i < count; ++i)
            if (q[i].flags & 1) u.push_back(i);
        std::vector<Tbox> boxes(count);
        for (int i = 0; i < count; ++i) boxes[i] = box(q[i]);
        const TboxGrid grid(boxes);
        QString stage;
        try {
            grid.pairs([&](int i, int j) {
                // A link and the next share their joint, unless the next starts another input line.
                if (j < i + 2 && !(q[j].flags & 1)) return;
                if (!isArc(q[i]) && !isArc(q[j])) {
                    stage = QStringLiteral("lineline");
                    lineLine(i, j);
                } else if (isArc(q[i]) && isArc(q[j])) {
                    stage = QStringLiteral("curvecurve");
                    curveCurve(i, j);
                } else {
                    stage = QStringLiteral("linecurve");
                    if (closingJoint(i, j)) return;
                    if (isArc(q[j])) lineCurve(i, j);
                    else lineCurve(j, i);
                }
            });
            stage = QStringLiteral("curvecut");
            std::sort(u.begin(), u.end());
            shareCuts();
            std::sort(u.begin(), u.end());
            u.erase(std::unique(u.begin(), u.end()), u.end());
        } catch (const std::exception& e) {
            // Only memory can run out here; the cuts found so far still make a usable outline.
            trace(stage + " " + QString::fromUtf8(e.what()));
            std::sort(u.begin(), u.end());
            u.erase(std::unique(u.begin(), u.end()), u.end());
        }
    }

    // The polyline between chain positions a < b.
    Txyvalues extract(double a, double b) const
    {
        Txyvalues out;
        const int count = int(q.size());
        const int ia = std::clamp(truncInt(a), 0, count - 1);
        const int ib = std::clamp(truncInt(b), 0, count);
        const double fa = a - ia, fb = b - ib;
        const char* stage = "a";
        try {
            pointAt(out, ia, fa);
            if (ia == ib) {
                if (isArc(q[ia])) arcPoints(out, q[ia], fa, fb);
                pointAt(out, ib, fb);
                if (out.size() == 2) out.insert(out.begin() + 1, xyrec{(out[0].x + out[1].x) / 2, (out[0].y + out[1].y) / 2});
                return out;
            }
            stage = "b";
            if (isArc(q[ia])) arcPoints(out, q[ia], fa, 1);
            for (int k = ia + 1; k < ib; ++k) {
                if (isArc(q[k])) {
                    arcPoints(out, q[k], 0, 1);
                } else {
                    addPoint(out, q[k].x1, q[k].y1);
                    addPoint(out, q[k].x2, q[k].y2);
                }
            }
            stage = "c";
            if (ib >= count || (fb == 0 && (q[ib].flags & 1))) return out;
            if (isArc(q[ib])) arcPoints(out, q[ib], 0, fb);
            else addPoint(out, q[ib].x1, q[ib].y1);
            pointAt(out, ib, fb);
        } catch (const std::exception& e) {
            // Only memory can run out here; what was collected is still a valid polyline.
            trace(QString::fromLatin1(stage) + " " + QString::fromUtf8(e.what()));
        }
        return out;
    }

    TpolyXyValues pieces(const TpolyXyValues& input) const
    {
        TpolyXyValues out;
        if (q.empty()) return out;
        const double count = double(q.size());
        // The input's edges, filed for the closeness test.
        std::vector<Tbox> boxes;
        std::vector<std::pair<const xyrec*, const xyrec*>> edges;
        for (const Txyvalues& part : input)
            for (size_t k = 0; k + 1 < part.size(); ++k) {
                const xyrec &p = part[k], &e = part[k + 1];
                boxes.push_back(Tbox{std::min(p.x, e.x), std::min(p.y, e.y), std::max(p.x, e.x), std::max(p.y, e.y)});
                edges.emplace_back(&p, &e);
            }
        const double near = kKeepFactor * r;
        const TboxGrid grid(boxes, near / 4);
        auto tooNear = [&](const xyrec& p) {
            return grid.any(Tbox{p.x - near, p.y - near, p.x + near, p.y + near}, [&](int i) {
                // The service's point-to-segment distance is this same one.
                return trig->DistanceTo(p.x, p.y, edges[i].first->x, edges[i].first->y, edges[i].second->x,
                                        edges[i].second->y) < near;
            });
        };
        // A piece is judged by points along its whole length: its inner vertices and the middle
        // of its stretch of every link it runs through (so a straight connector across the line
        // is seen where it crosses). Its ends are cuts, at the distance on both sides. Where the
        // line nearly doubles back, a piece can start at the distance and run on inside.
        using Stretch = std::pair<double, double>;
        auto keep = [&](Txyvalues piece, std::initializer_list<Stretch> stretches) {
            if (piece.size() < 2) return;
            const size_t last = piece.size() == 2 ? 2 : piece.size() - 1;
            for (size_t k = 1; k < last; ++k)
                if (tooNear(piece[k])) return;
            for (const Stretch& st : stretches)
                for (int k = std::max(0, truncInt(st.first)); k < int(q.size()) && k < st.second; ++k) {
                    const double a = std::max(st.first, double(k)), b = std::min(st.second, double(k + 1));
                    if (b > a && tooNear(pointOf(q[k], (a + b) / 2 - k))) return;
                }
            if (!spur(piece)) out.push_back(std::move(piece));
        };
        // Pieces run from cut to cut within each input line. A closed line has no end: its last
        // piece runs on round its start into its first, so the bend at the start is judged whole,
        // like every other bend.
        for (size_t k = 0; k < parts.size(); ++k) {
            const double s = parts[k].first;
            const double e = k + 1 < parts.size() ? parts[k + 1].first : count;
            const auto c1 = std::upper_bound(u.begin(), u.end(), s);
            const auto c2 = std::lower_bound(c1, u.end(), e);
            if (c1 == c2) {
                // Uncut, the line's whole offset is judged too: shrunk past its width, a thin
                // ring's offsets turn inside out without crossing one another.
                keep(extract(s, e), {{s, e}});
                continue;
            }
            const bool wrap = parts[k].closed
                              && std::find(crossedStarts.begin(), crossedStarts.end(), s) == crossedStarts.end();
            if (!wrap) keep(extract(s, *c1), {{s, *c1}});
            for (auto c = c1; c + 1 < c2; ++c) keep(extract(*c, *(c + 1)), {{*c, *(c + 1)}});
            Txyvalues last = extract(*(c2 - 1), e);
            if (!wrap) {
                keep(std::move(last), {{*(c2 - 1), e}});
                continue;
            }
            for (const xyrec& p : extract(s, *c1)) addPoint(last, p.x, p.y);
            keep(std::move(last), {{*(c2 - 1), e}, {s, *c1}});
        }
        dropTwins(out, tooNear);
        dropStubs(out);
        joinAtJunctions(out);
        return out;
    }

    // Three offsets that meet nearly at one point can close a hole a hair across between them,
    // of no area to speak of: stitched, it is no more outline than a spur.
    void dropSpecks(TpolyXyValues& rings) const
    {
        std::erase_if(rings, [&](const Txyvalues& p) { return !p.empty() && spur(p); });
    }

private:
    // Where two rings of the outline touch (an arc touching an offset, or two offsets of a line
    // twice the distance apart), four pieces meet at one point. Stitching stops at such a junction
    // and would leave the pieces there open. Every piece runs with the input on its left (on its
    // right for negative distances), so a piece arriving at a junction goes on with the leaving
    // piece next to it on its outer side: the rings touch there, and each is whole.
    void joinAtJunctions(TpolyXyValues& pieces) const
    {
        struct End {
            xyrec p;
            size_t piece;
        };
        std::vector<End> ends;
        for (size_t k = 0; k < pieces.size(); ++k)
            if (pieces[k].size() >= 2 && !trig->equal(pieces[k].front(), pieces[k].back())) {
                ends.push_back({pieces[k].front(), k});
                ends.push_back({pieces[k].back(), k});
            }
        std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) { return a.p.x < b.p.x; });
        const double eq = trig->equality;
        auto endsAt = [&](const xyrec& p) {
            int n = 0;
            auto it = std::lower_bound(ends.begin(), ends.end(), p.x - eq,
                                       [](const End& e, double x) { return e.p.x < x; });
            for (; it != ends.end() && it->p.x <= p.x + eq; ++it) n += trig->equal(it->p, p);
            return n;
        };
        std::vector<xyrec> junctions;
        std::vector<bool> atJunction(pieces.size(), false);
        for (const End& e : ends)
            if (endsAt(e.p) >= 3) {
                atJunction[e.piece] = true;
                junctions.push_back(e.p);
            }
        if (junctions.empty()) return;
        std::vector<size_t> met;   // the pieces with an end at a junction
        for (size_t k = 0; k < pieces.size(); ++k)
            if (atJunction[k]) met.push_back(k);
        auto isJunction = [&](const xyrec& p) {
            return std::any_of(junctions.begin(), junctions.end(), [&](const xyrec& j) { return trig->equal(j, p); });
        };
        // The bearing from p of the first point of the piece, walked from one end, away from p.
        auto away = [](const Txyvalues& piece, bool fromBack, const xyrec& p) {
            for (size_t k = 0; k < piece.size(); ++k) {
                const xyrec& e = piece[fromBack ? piece.size() - 1 - k : k];
                if (!trig->equal(e, p)) return std::atan2(e.y - p.y, e.x - p.x);
            }
            return 0.0;
        };
        const double outer = v > 0 ? 1 : -1;   // counter-clockwise from the arriving piece, or clockwise
        std::vector<bool> gone(pieces.size(), false);
        for (size_t a : met) {
            if (gone[a]) continue;
            Txyvalues& line = pieces[a];
            while (!trig->equal(line.front(), line.back()) && isJunction(line.back())) {
                const xyrec p = line.back();
                const double in = away(line, true, p);
                size_t next = pieces.size();
                double least = 0;
                for (size_t b : met) {
                    if (b == a || gone[b] || !trig->equal(pieces[b].front(), p)) continue;
                    double turn = std::fmod(outer * (away(pieces[b], false, p) - in) + 4 * M_PI, 2 * M_PI);
                    if (turn <= 0) turn = 2 * M_PI;
                    if (next == pieces.size() || turn < least) {
                        next = b;
                        least = turn;
                    }
                }
                if (next == pieces.size()) break;
                for (const xyrec& e : pieces[next]) addPoint(line, e.x, e.y);
                gone[next] = true;
            }
            if (line.size() > 2 && trig->equal(line.front(), line.back())) line.back() = line.front();
        }
        TpolyXyValues kept;
        for (size_t k = 0; k < pieces.size(); ++k)
            if (!gone[k]) kept.push_back(std::move(pieces[k]));
        pieces.swap(kept);
    }

    // Two crossings that should be one (links that nearly coincide, crossing a third) leave a
    // stub between them: a piece no longer than a hair, one end at a junction of two other
    // pieces, the other end meeting nothing. It would make the junction one of three pieces,
    // where stitching stops; it is no part of the outline.
    void dropStubs(TpolyXyValues& pieces) const
    {
        const double tiny = kSpur * r;
        auto ends = [&](const xyrec& p, size_t self) {
            int n = 0;
            for (size_t k = 0; k < pieces.size(); ++k)
                if (k != self) n += trig->equal(p, pieces[k].front()) + trig->equal(p, pieces[k].back());
            return n;
        };
        for (size_t k = pieces.size(); k-- > 0;) {
            const Txyvalues& p = pieces[k];
            const bool short_ = std::all_of(p.begin(), p.end(), [&](const xyrec& e) {
                return std::fabs(e.x - p[0].x) < tiny && std::fabs(e.y - p[0].y) < tiny;
            });
            if (!short_) continue;
            const int atFront = ends(p.front(), k), atBack = ends(p.back(), k);
            if ((atFront == 0 && atBack >= 2) || (atBack == 0 && atFront >= 2)) pieces.erase(pieces.begin() + long(k));
        }
    }

    // Where a line nearly doubles back, the offsets of its two edges nearly coincide and both can
    // pass the closeness test for a short stretch: two pieces between the same two ends, a hair
    // apart, enclosing nothing. Left in, each end would join three pieces, where stitching stops.
    // One of the two is the outline; the other goes. Twins that run along a seam, where offsets
    // meet from both sides inside the outline (edges twice the distance apart, the two sides of
    // a hole closed to no width or of a spike of none: twins that run opposite ways), or with an
    // end that meets no other piece (a ring of no area, a slit into the outline), go with every
    // copy: left in, a ring of no area would stay, and one copy of a slit would stay open.
    template <class Near> void dropTwins(TpolyXyValues& pieces, const Near& tooNear) const
    {
        // Every vertex of p, and the middle of every edge, within the hair of q: the ends alone
        // say nothing, both pieces have them.
        auto along = [](const Txyvalues& p, const Txyvalues& q, double hair) {
            double t, x, y;
            for (size_t k = 0; k < p.size(); ++k) {
                if (lineMan->DistanceTo(p[k].x, p[k].y, q, t, x, y) > hair) return false;
                if (k + 1 < p.size()
                    && lineMan->DistanceTo((p[k].x + p[k + 1].x) / 2, (p[k].y + p[k + 1].y) / 2, q, t, x, y) > hair)
                    return false;
            }
            return true;
        };
        auto met = [&](const xyrec& e, size_t a, size_t b, const std::vector<bool>& gone) {
            for (size_t k = 0; k < pieces.size(); ++k)
                if (k != a && k != b && !gone[k]
                    && (trig->equal(e, pieces[k].front()) || trig->equal(e, pieces[k].back())))
                    return true;
            return false;
        };
        const double hair = std::max(trig->equality, 1e-6 * r);
        auto key = [](const Txyvalues& p) { return std::min(p.front().x, p.back().x); };
        std::vector<size_t> order(pieces.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(pieces[a]) < key(pieces[b]); });
        std::vector<bool> gone(pieces.size(), false);
        size_t seamOf = pieces.size();
        for (size_t i = 0; i < order.size(); ++i) {
            const Txyvalues& a = pieces[order[i]];
            if (gone[order[i]]) continue;
            for (size_t j = i + 1; j < order.size() && key(pieces[order[j]]) - key(a) <= trig->equality; ++j) {
                const Txyvalues& b = pieces[order[j]];
                if (gone[order[j]]) continue;
                const bool sameEnds = (trig->equal(a.front(), b.front()) && trig->equal(a.back(), b.back()))
                                      || (trig->equal(a.front(), b.back()) && trig->equal(a.back(), b.front()));
                if (!sameEnds) continue;
                gone[order[j]] = along(b, a, hair) && along(a, b, hair);
                if (!gone[order[j]]) continue;
                // Twins that run the same way are one edge's offset twice, and one copy is outline.
                // A probe off the middle cannot tell: beside a hole thinner than its step, or where
                // another arc touches, it finds the input near on both sides. Only closed twins,
                // whose ends say nothing of their way, are probed.
                const bool ring = trig->equal(a.front(), a.back());
                const bool opposite = !(trig->equal(a.front(), b.front()) && trig->equal(a.back(), b.back()));
                if ((ring ? seam(a, tooNear) : opposite)
                    || !(met(a.front(), order[i], order[j], gone) && met(a.back(), order[i], order[j], gone)))
                    seamOf = order[i];
            }
            // A seam goes with every copy of it.
            if (seamOf == order[i]) gone[order[i]] = true;
        }
        TpolyXyValues kept;
        for (size_t k = 0; k < pieces.size(); ++k)
            if (!gone[k]) kept.push_back(std::move(pieces[k]));
        pieces.swap(kept);
    }

    // Whether a piece runs where the offsets of two edges meet from both sides, inside the
    // outline: a point a little off its middle is too near the input on either side. A piece of
    // the outline has the outside on one side.
    template <class Near> bool seam(const Txyvalues& p, const Near& tooNear) const
    {
        // An inner vertex lies at the distance (a chord's middle on an arc would not); a piece
        // of two points is straight, and its middle does.
        const size_t k = p.size() / 2;
        const xyrec& a = p[p.size() > 2 ? k - 1 : 0];
        const xyrec& e = p[p.size() > 2 ? k + 1 : 1];
        const xyrec m = p.size() > 2 ? p[k] : xyrec{(a.x + e.x) / 2, (a.y + e.y) / 2};
        const double dx = e.x - a.x, dy = e.y - a.y, len = std::hypot(dx, dy);
        if (len == 0) return false;
        const double step = 1e-3 * r / len;
        return tooNear(xyrec{m.x - dy * step, m.y + dx * step}) && tooNear(xyrec{m.x + dy * step, m.y - dx * step});
    }

    // At an inner bend of a small turn e the offsets overshoot each other by about |v| e and the
    // loop between them comes only |v| e^2 / 2 nearer the input, too little for the closeness
    // test. Such a loop runs from its crossing back to it; left in, it makes that crossing a
    // junction of three pieces, where stitching stops. A loop of a true offset is never that small.
    bool spur(const Txyvalues& piece) const
    {
        const xyrec& p = piece.front();
        if (!trig->equal(p, piece.back())) return false;
        const double tiny = kSpur * r;
        return std::all_of(piece.begin(), piece.end(),
                           [&](const xyrec& e) { return std::fabs(e.x - p.x) < tiny && std::fabs(e.y - p.y) < tiny; });
    }

    // The join at vertex c from bearing prev to bearing s: an arc on the outer side of the bend.
    // A full reversal has no inner side: both offsets go round the vertex.
    void join(const xyrec& c, double prev, double s)
    {
        const double e = trig->inPi(s - prev);
        if (!(e * v < 0 || (v != 0 && std::fabs(e) >= M_PI - kReversal))) return;
        Tlink l;
        l.x1 = c.x;
        l.y1 = c.y;
        if (v > 0) {
            l.curve = 2;
            l.g1 = trig->in2pi(prev + M_PI_2);
            l.g2 = s + M_PI_2;
            l.g2 -= 2 * M_PI * std::ceil((l.g2 - l.g1) / (2 * M_PI));
        } else {
            l.curve = 1;
            l.g1 = trig->in2pi(prev - M_PI_2);
            l.g2 = s - M_PI_2;
            l.g2 += 2 * M_PI * std::ceil((l.g1 - l.g2) / (2 * M_PI));
        }
        q.push_back(l);
    }

    Tbox box(const Tlink& l) const
    {
        if (isArc(l)) {
            // The two ends, and the points due north, east, south and west that the arc passes.
            const double lo = std::min(l.g1, l.g2), hi = std::max(l.g1, l.g2);
            Tbox x{l.x1 + r * std::sin(lo), l.y1 + r * std::cos(lo), 0, 0};
            x.x2 = x.x1;
            x.y2 = x.y1;
            auto widen = [&](double g) {
                const double px = l.x1 + r * std::sin(g), py = l.y1 + r * std::cos(g);
                x.x1 = std::min(x.x1, px);
                x.x2 = std::max(x.x2, px);
                x.y1 = std::min(x.y1, py);
                x.y2 = std::max(x.y2, py);
            };
            widen(hi);
            for (double g = std::ceil(lo / M_PI_2) * M_PI_2; g < hi && g - lo < 4 * M_PI; g += M_PI_2) widen(g);
            // Rounding must not shrink the box past a crossing on its edge.
            const double pad = 1e-9 * r;
            return Tbox{x.x1 - pad, x.y1 - pad, x.x2 + pad, x.y2 + pad};
        }
        return Tbox{std::min(l.x1, l.x2), std::min(l.y1, l.y2), std::max(l.x1, l.x2), std::max(l.y1, l.y2)};
    }

    // A cut at fraction f of link `on` where link `other` crosses. A crossing at the start of an
    // input line or at the end of its last link (within the tolerance, a hair before or past
    // either, where the chain goes on with the line before or after) belongs to that line and is
    // no cut of its own; unless it is only the line's last link meeting its first, a closed line
    // must then not run on round its start.
    void addCut(int on, double f, int other)
    {
        const auto after = std::upper_bound(parts.begin(), parts.end(), on,
                                            [](int x, const Tpart& p) { return x < p.first; });
        const int first = (after - 1)->first;
        const int last = after != parts.end() ? after->first - 1 : int(q.size()) - 1;
        const double c = on + f;
        const bool atStart = on == first && c <= first, atEnd = on == last && c >= last + 1;
        if (!atStart && !atEnd) {
            u.push_back(c);
            return;
        }
        if ((atStart && other == last) || (atEnd && other == first)) return;
        crossedStarts.push_back(first);
    }

    // Whether links i < j are a closed line's first link and the arc that closes the line. The
    // link leaves the arc's end at a tangent, so the two meet only there, at the line's start,
    // which is no cut; found as a touch, to rounding a hair along the link, it would cut the ring
    // off its start, and the hair between the cuts would go as a spur.
    bool closingJoint(int i, int j) const
    {
        if (!(q[i].flags & 1)) return false;
        const auto after = std::upper_bound(parts.begin(), parts.end(), i,
                                            [](int x, const Tpart& p) { return x < p.first; });
        const int last = after != parts.end() ? after->first - 1 : int(q.size()) - 1;
        return (after - 1)->closed && last == j;
    }

    // The fraction along an arc of the point (x, y) at its radius, when the point lies on it.
    // Within `slack` (an angle) of an end, a point counts as at that end.
    bool onArc(const Tlink& l, double x, double y, double& f, double slack = 0) const
    {
        const double sweep = l.g2 - l.g1;
        if (sweep == 0) return false;
        const double b = trig->arcTan(x - l.x1, y - l.y1);
        const double a = l.curve == 1 ? l.g1 + trig->in2pi(b - l.g1) : l.g1 - trig->in2pi(l.g1 - b);
        f = (a - l.g1) / sweep;
        if (f >= 0 && f <= 1) return true;
        if (std::fabs(trig->inPi(b - l.g1)) <= slack) f = 0;
        else if (std::fabs(trig->inPi(b - l.g2)) <= slack) f = 1;
        else return false;
        return true;
    }

    void lineLine(int i, int j)
    {
        const Tlink &a = q[i], &b = q[j];
        const double dx1 = a.x2 - a.x1, dy1 = a.y2 - a.y1, dx2 = b.x2 - b.x1, dy2 = b.y2 - b.y1;
        const double d = dy2 * dx1 - dx2 * dy1;
        // Parallel, or a link of no length; offsets of one input line at whole and half
        // distances come out parallel only to rounding.
        if (std::fabs(d) <= 1e-12 * std::hypot(dx1, dy1) * std::hypot(dx2, dy2)) {
            // Links on one line have no crossing of their own: what rounding leaves of d puts one
            // anywhere along them. Where their neighbours cross them they are cut, and share it.
            if (onOneLine(a, b)) {
                sameLine.emplace_back(i, j);
                return;
            }
            if (d == 0) return;
        }
        const double s = (dx2 * (a.y1 - b.y1) - dy2 * (a.x1 - b.x1)) / d;
        const double t = (dx1 * (a.y1 - b.y1) - dy1 * (a.x1 - b.x1)) / d;
        const double eq = trig->equality;
        if (s < -eq || s > 1 + eq || t < -eq || t > 1 + eq) return;
        addCut(i, s, j);
        addCut(j, t, i);
    }

    // Whether two parallel straight links lie on one line (where the input runs back over
    // itself exactly, its offsets coincide).
    bool onOneLine(const Tlink& a, const Tlink& b) const
    {
        const double len = std::hypot(a.x2 - a.x1, a.y2 - a.y1);
        if (len == 0 || (b.x1 == b.x2 && b.y1 == b.y2)) return false;
        auto off = [&](double x, double y) {
            return std::fabs((a.x2 - a.x1) * (y - a.y1) - (a.y2 - a.y1) * (x - a.x1)) / len;
        };
        return off(b.x1, b.y1) <= trig->equality && off(b.x2, b.y2) <= trig->equality;
    }

    // Links on one line share their cuts: a crossing found on one (the other being a neighbour
    // of the crossing link, or the crossing missed by rounding) is a crossing of both. Cut alike,
    // the pieces along the shared stretch have the same ends, and the twins among them are found.
    void shareCuts()
    {
        const Tdlist found = u;   // sorted
        for (const auto& [i, j] : sameLine)
            for (const auto& [from, to] : {std::pair{i, j}, std::pair{j, i}}) {
                const Tlink& t = q[to];
                const double dx = t.x2 - t.x1, dy = t.y2 - t.y1, l2 = dx * dx + dy * dy;
                const double eq = trig->equality;
                for (auto c = std::upper_bound(found.begin(), found.end(), double(from));
                     c != found.end() && *c < from + 1; ++c) {
                    const xyrec p = pointOf(q[from], *c - from);
                    const double f = (dx * (p.x - t.x1) + dy * (p.y - t.y1)) / l2;
                    if (f * f * l2 > eq * eq && (1 - f) * (1 - f) * l2 > eq * eq && f > 0 && f < 1) u.push_back(to + f);
                }
            }
    }

    void lineCurve(int is, int ia)
    {
        const Tlink &s = q[is], &c = q[ia];
        const double len = std::hypot(s.x2 - s.x1, s.y2 - s.y1);
        if (len == 0) return;
        double fu, fx, fy;
        const double d = lineMan->DistanceToInfiniteLine(c.x1, c.y1, s.x1, s.y1, s.x2, s.y2, fu, fx, fy);
        // A link that only touches the arc meets it too: where a line runs back over itself
        // exactly, the arc round a turn touches the offsets running past, and only there can the
        // arc, which lies inside the outline, be cut from them.
        if (!(r + trig->equality > d)) return;
        const double h = d < r ? std::sqrt(v * v - d * d) : 0;
        const double along = std::hypot(fx - s.x1, fy - s.y1);
        double cand[2];
        int n = 0;
        if (fu > 0) cand[n++] = (along - h) / len;
        cand[n++] = fu >= 0 ? (along + h) / len : (h - along) / len;
        // A touch falls where the link meets its neighbour or the arc its own, give or take
        // rounding, just outside either: within the tolerance it is at the end.
        const double tol = trig->equality;
        for (int k = 0; k < n; ++k) {
            double t = cand[k];
            double f;
            if (t * len < -tol || (t - 1) * len > tol) continue;
            t = std::clamp(t, 0.0, 1.0);
            if (!onArc(c, s.x1 + t * (s.x2 - s.x1), s.y1 + t * (s.y2 - s.y1), f, tol / r)) continue;
            addCut(is, t, ia);
            addCut(ia, f, is);
        }
    }

    void curveCurve(int i, int j)
    {
        const Tlink &a = q[i], &b = q[j];
        const double c = std::hypot(b.x1 - a.x1, b.y1 - a.y1);
        if (c == 0 || !(2 * r > c)) return;   // one centre: the same circle, no crossing point
        const double e = std::sqrt(v * v - (c / 2) * (c / 2));
        const double mx = (a.x1 + b.x1) / 2, my = (a.y1 + b.y1) / 2;
        const double ox = e * (b.x1 - a.x1) / c, oy = e * (b.y1 - a.y1) / c;
        const xyrec pts[2] = {{mx - oy, my + ox}, {mx + oy, my - ox}};
        for (const xyrec& p : pts) {
            double fa, fb;
            if (onArc(a, p.x, p.y, fa) && onArc(b, p.x, p.y, fb)) {
                addCut(i, fa, j);
                addCut(j, fb, i);
            }
        }
    }

    // The point at fraction f of a link.
    xyrec pointOf(const Tlink& l, double f) const
    {
        if (isArc(l)) {
            const double g = l.g1 + f * (l.g2 - l.g1);
            return {l.x1 + r * std::sin(g), l.y1 + r * std::cos(g)};
        }
        if (f == 1) return {l.x2, l.y2};
        return {l.x1 + f * (l.x2 - l.x1), l.y1 + f * (l.y2 - l.y1)};
    }

    void pointAt(Txyvalues& out, int i, double f) const
    {
        // past the last link: the chain's end
        const xyrec p = i >= int(q.size()) ? pointOf(q.back(), 1) : pointOf(q[i], f);
        addPoint(out, p.x, p.y);
    }

    void arcPoint(Txyvalues& out, const Tlink& l, double f) const
    {
        const xyrec p = pointOf(l, f);
        addPoint(out, p.x, p.y);
    }

    void arcPoints(Txyvalues& out, const Tlink& l, double f1, double f2) const
    {
        const int n = std::max(2, roundEven(std::fabs((l.g2 - l.g1) * (f2 - f1)) / kArcStep));
        for (int k = 0; k <= n; ++k) arcPoint(out, l, f1 + (f2 - f1) * k / n);
    }

    struct Tpart {
        int first;     // index of its first link
        bool closed;
    };

    Tlinkarray& q;
    Tdlist& u;
    const double v;
    const double r;
    std::vector<Tpart> parts;
    Tdlist crossedStarts;   // starts of input lines where links cross
    std::vector<std::pair<int, int>> sameLine;   // straight links on one line
};

bool serviceReady()
{
    if (lineMan) return true;
    qCWarning(lcAstronomy) << "buffer: the line service is not started";
    return false;
}

// Offsets the parts, each closed as flagged, into results: one chain of links q for all of
// them, cut at the positions u.
void offsetParts(const TpolyXyValues& parts, const std::vector<bool>& closed, double v, Tlinkarray& q, Tdlist& u,
                 TpolyXyValues& results)
{
    Tchain chain(q, u, v);
    size_t vertices = 0;
    for (const Txyvalues& part : parts) vertices += part.size();
    q.reserve(3 * vertices);
    for (size_t k = 0; k < parts.size(); ++k) {
        Txyvalues line;
        for (const xyrec& p : parts[k]) addPoint(line, p.x, p.y);
        if (line.size() >= 2) chain.build(line, closed[k]);
    }
    if (!q.empty()) {
        q.back().flags |= 2;
        chain.findCuts();
        results = chain.pieces(parts);
        lineMan->StitchLines(results);
        chain.dropSpecks(results);
        // Stitching closes every line but the last of the set: a ring left last, or alone, would
        // miss its start by the rounding of the links that meet there.
        for (Txyvalues& ring : results)
            if (ring.size() > 2 && trig->equal(ring.front(), ring.back())) ring.back() = ring.front();
    }
    u.clear();
    q.clear();
}

} // namespace

TbufferLite::TbufferLite() = default;

TbufferLite::~TbufferLite()
{
    results.clear();
    resultsi.clear();
}

void TbufferLite::execute(const Txyvalues& xy, double v, bool closed)
{
    results.clear();
    if (!serviceReady()) return;
    if (!std::isfinite(v) || !finitePoints(xy)) {
        trace(QStringLiteral("offset of an unusable line or distance refused"));
        return;
    }
    this->v = v;
    offsetParts(TpolyXyValues{xy}, {closed}, v, q, u, results);
}

void TbufferLite::execute(const TpolyXyValues& xy, double v)
{
    results.clear();
    if (!serviceReady()) return;
    if (!std::isfinite(v)) {
        trace(QStringLiteral("offset by an unusable distance refused"));
        return;
    }
    this->v = v;
    TpolyXyValues parts;
    std::vector<bool> closed;
    for (const Txyvalues& part : xy) {
        if (!finitePoints(part)) {
            trace(QStringLiteral("part with an unusable point left out"));
            continue;
        }
        parts.push_back(part);
        closed.push_back(lineMan->closed(part));
    }
    offsetParts(parts, closed, v, q, u, results);
}

void TbufferLite::execute(const Tpoints& xy, double v, bool closed)
{
    resultsi.clear();
    Txyvalues d;
    d.reserve(xy.size());
    for (const QPoint& p : xy) d.push_back(xyrec{double(p.x()), double(p.y())});
    execute(d, v, closed);
    for (const Txyvalues& part : results) {
        Tpoints pts;
        for (const xyrec& p : part) addPixel(pts, p.x, p.y);
        if (pts.size() >= 2) resultsi.push_back(std::move(pts));
    }
}

void TbufferLite::executeSimpleLine(const Tpoints& xy, double v)
{
    resultsi.assign(1, Tpoints{});
    if (!serviceReady()) return;
    if (!std::isfinite(v)) {
        trace(QStringLiteral("outline at an unusable distance refused"));
        return;
    }
    this->v = v;
    Tpoints& out = resultsi[0];
    const int n = int(xy.size());
    for (int pass = 0; pass < 2; ++pass) {
        bool firstEdge = true;
        double prev = 0;
        for (int k = 0; k + 1 < n; ++k) {
            const QPoint& a = pass == 0 ? xy[k] : xy[n - 1 - k];
            const QPoint& b = pass == 0 ? xy[k + 1] : xy[n - 2 - k];
            const double dx = b.x() - a.x(), dy = b.y() - a.y();
            const double len = std::hypot(dx, dy);
            if (len == 0) continue;
            const double theta = trig->arcTan(dx, dy);
            const double kk = v / len;
            const double ax = a.x() - dy * kk, ay = a.y() + dx * kk;
            const double bx = b.x() - dy * kk, by = b.y() + dx * kk;
            if (firstEdge) {
                addPixel(out, ax, ay);
                firstEdge = false;
            } else {
                prev += 2 * M_PI * std::ceil((theta - 1.001 * M_PI - prev) / (2 * M_PI));
                // A turn towards the side away from the offset makes an outer corner; for a
                // negative distance, whose offset lies on the other side, the sides swap.
                if ((theta - prev) * v > 0) {
                    addPixel(out, ax, ay);   // outer corner: a bevel
                } else if (out.size() >= 2) {
                    const QPoint p1 = out[out.size() - 2], p2 = out.back();
                    if (lineMan->linesCross(p1.x(), p1.y(), p2.x(), p2.y(), ax, ay, bx, by))
                        out.back() = QPoint(roundEven(lineMan->xc()), roundEven(lineMan->yc()));   // inner corner: trimmed
                }
            }
            addPixel(out, bx, by);
            prev = theta;
        }
    }
    if (!out.empty()) out.push_back(out.front());
}
