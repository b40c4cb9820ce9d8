// Slivers, main axes and squaring of small rectilinear polygons such as building outlines.
// Bearings are radians from +y towards +x.
#include "i_Geom.h"
#include "i_base.h"
#include "i_trig.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = kPi / 2;
constexpr double kQuarterPi = kPi / 4;
constexpr double kTwoPi = 2 * kPi;
constexpr double kRadToDeg = 57.29577951308232;

double bearing(const xyrec& a, const xyrec& b) { return trig->arcTan(b.x - a.x, b.y - a.y); }

// Folds a bearing by quarter turns into ref - pi/4 ... ref + pi/4 (NaN stays NaN: the loops stop).
double fold(double t, double ref)
{
    for (int i = 0; i < 64 && t < ref - kQuarterPi; ++i)
        t += kHalfPi;
    for (int i = 0; i < 64 && t > ref + kQuarterPi; ++i)
        t -= kHalfPi;
    return t;
}

// Length-weighted mean of the folded bearings of every segment of the parts, folded around the
// bearing of the first segment; that bearing itself when the parts have no length.
double axisOf(const TpolyXyValues& parts)
{
    const Txyvalues* first = nullptr;
    for (const Txyvalues& p : parts)
        if (p.size() >= 2) {
            first = &p;
            break;
        }
    if (!first)
        return 0;
    const double ref = bearing((*first)[0], (*first)[1]);
    double sum = 0, weight = 0;
    for (const Txyvalues& p : parts)
        for (size_t i = 0; i + 1 < p.size(); ++i) {
            const double len = std::hypot(p[i + 1].x - p[i].x, p[i + 1].y - p[i].y);
            sum += fold(bearing(p[i], p[i + 1]), ref) * len;
            weight += len;
        }
    return weight > 0 ? sum / weight : ref;
}

// Quarter turns from the axis to the nearest axis direction of a bearing.
long quarterTurns(double b, double axis)
{
    const double q = std::nearbyint((b - axis) / kHalfPi);
    return std::isfinite(q) ? long(q) : 0;
}

}  // namespace

bool TlineMan::isSliver(const Txyvalues& xy)
{
    const int n = int(xy.size());
    if (n > 9 || n < 3)
        return false;
    int score = 0;
    for (int i = 0; i <= n - 2; ++i) {
        const xyrec& prev = xy[i == 0 ? n - 2 : i - 1];
        const xyrec& next = xy[i + 1];
        const double turn =
            std::fabs(trig->changeOfDirection(prev.x, prev.y, xy[i].x, xy[i].y, next.x, next.y)) * kRadToDeg;
        if (turn > 178)
            score += 2;
        else if (turn > 175)
            score += 1;
    }
    return score > 1;
}

double TlineMan::findPolyAxis(const Txyvalues& xy) { return axisOf(TpolyXyValues{xy}); }

double TlineMan::findLongPolyAxis(const Txyvalues& xy)
{
    const double a = findPolyAxis(xy);
    if (xy.size() < 2)
        return a;
    double alongMin = 0, alongMax = 0, acrossMin = 0, acrossMax = 0;
    for (size_t i = 0; i + 1 < xy.size(); ++i) {
        const double d = std::hypot(xy[i].x, xy[i].y);
        const double theta = trig->arcTan(xy[i].x, xy[i].y);
        const double along = d * std::cos(theta - a), across = d * std::sin(theta - a);
        if (i == 0 || along < alongMin) alongMin = along;
        if (i == 0 || along > alongMax) alongMax = along;
        if (i == 0 || across < acrossMin) acrossMin = across;
        if (i == 0 || across > acrossMax) acrossMax = across;
    }
    if (acrossMax - acrossMin > alongMax - alongMin)
        return trig->inPi(a + kHalfPi);
    return a;
}

void TlineMan::MakeSquare(TpolyXyValues& xy)
{
    const double a = axisOf(xy);
    if (!std::isfinite(a))
        return;
    // Snapped bearing and its quarter (0..3) of every segment of a part.
    auto snapped = [&](const Txyvalues& p, Tdlist& b, TiList& q) {
        b.clear();
        q.clear();
        for (size_t i = 0; i + 1 < p.size(); ++i) {
            const long k = quarterTurns(bearing(p[i], p[i + 1]), a);
            b.push_back(trig->in2pi(a + double(k) * kHalfPi));
            q.push_back(int(((k % 4) + 4) % 4));
        }
    };
    std::vector<Tdlist> bear(xy.size());
    std::vector<TiList> quad(xy.size());
    for (size_t k = 0; k < xy.size(); ++k) {
        Txyvalues& p = xy[k];
        snapped(p, bear[k], quad[k]);
        // straight runs: the vertex between two segments of one quarter goes (not across the closing vertex)
        bool lost = false;
        for (int j = int(quad[k].size()) - 2; j >= 0; --j)
            if (quad[k][j] == quad[k][j + 1]) {
                p.erase(p.begin() + j + 1);
                quad[k].erase(quad[k].begin() + j + 1);
                lost = true;
            }
        if (lost)
            snapped(p, bear[k], quad[k]);
    }
    // The line with bearing b through m: m + s * (sin b, cos b).
    for (int round = 0; round < 5; ++round)
        for (size_t k = 0; k < xy.size(); ++k) {
            Txyvalues& p = xy[k];
            const int segs = int(p.size()) - 1;
            if (segs < 2)
                continue;
            for (int j = 0; j < segs; ++j) {
                const int pj = j == 0 ? segs - 1 : j - 1;
                // Equal tangents (the same or opposite direction) leave the vertex; so does a
                // previous edge snapped to north, as the squaring has always done.
                if ((quad[k][pj] - quad[k][j]) % 2 == 0 || std::fabs(bear[k][pj]) < kTwoPi * 0.0001)
                    continue;
                const xyrec m1{(p[pj].x + p[pj + 1].x) / 2, (p[pj].y + p[pj + 1].y) / 2};
                const xyrec m2{(p[j].x + p[j + 1].x) / 2, (p[j].y + p[j + 1].y) / 2};
                const double s1 = std::sin(bear[k][pj]), c1 = std::cos(bear[k][pj]);
                const double s2 = std::sin(bear[k][j]), c2 = std::cos(bear[k][j]);
                const double det = s2 * c1 - s1 * c2;   // the two bearings are a right angle apart
                if (std::fabs(det) < 0.5)
                    continue;
                const double s = ((m2.x - m1.x) * c2 - (m2.y - m1.y) * s2) / -det;
                p[j] = {m1.x + s * s1, m1.y + s * c1};
            }
            p.back() = p.front();
            snapped(p, bear[k], quad[k]);
        }
}
