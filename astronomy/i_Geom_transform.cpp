// Moving, scaling and turning lines and polygons, snapping to a grid, and respacing vertices.
#include "i_Geom.h"
#include "astronomylog.h"
#include "i_base.h"
#include "i_trig.h"

#include <cmath>

namespace {

constexpr double kDegree = 0.017453292519943295;

double segLength(const xyrec& a, const xyrec& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Evenly spaced points along xy, step T / count with count = T / maxgap rounded (halves to even),
// and the last point kept; false when nothing is to change.
bool evenPoints(const Txyvalues& xy, double maxgap, Txyvalues& out)
{
    if (!(maxgap > 0) || xy.size() < 2)
        return false;
    double total = 0;
    for (size_t i = 0; i + 1 < xy.size(); ++i)
        total += segLength(xy[i], xy[i + 1]);
    if (!std::isfinite(total)) {
        qCInfo(lcAstronomy) << "resample: a line of length" << total << "left as it is";
        return false;
    }
    const int count = roundEven(total / maxgap);   // a zero length gives 0
    if (count <= 0)
        return false;
    const double step = total / count;
    out.clear();
    double c = 0;   // distance into the current segment of the next point
    for (size_t i = 0; i + 1 < xy.size() && int(out.size()) < count; ++i) {
        const xyrec& p = xy[i];
        const xyrec& q = xy[i + 1];
        const double len = segLength(p, q);
        // Summed steps may fall a rounding short of the end: the count, not the sum, ends the walk.
        for (; c < len && int(out.size()) < count; c += step)
            out.push_back({p.x + (q.x - p.x) * c / len, p.y + (q.y - p.y) * c / len});
        c -= len;
    }
    out.push_back(xy.back());
    return true;
}

}  // namespace

void TlineMan::shift(TpolyXyValues& xy, double dx, double dy)
{
    for (Txyvalues& part : xy)
        for (xyrec& p : part) {
            p.x += dx;
            p.y += dy;
        }
}

void TlineMan::stretch(TpolyXyValues& xy, double x0, double y0, double fx, double fy)
{
    for (Txyvalues& part : xy)
        for (xyrec& p : part) {
            p.x = x0 + fx * (p.x - x0);
            p.y = y0 + fy * (p.y - y0);
        }
}

void TlineMan::stretch(TpolyXyValues& xy, double x0, double y0, double fx, double fy, double rotation)
{
    const double rho = rotation * kDegree;
    const double sr = std::sin(rho), cr = std::cos(rho);
    for (Txyvalues& part : xy)
        for (xyrec& p : part) {
            const double r = std::hypot(p.x - x0, p.y - y0);
            const double theta = std::atan2(p.y - y0, p.x - x0);
            const double f = (fx - 1) * r * std::cos(rho + theta);
            const double g = (fy - 1) * r * std::sin(rho + theta);
            p.x = p.x + f * cr + g * sr;
            p.y = p.y - f * sr + g * cr;
        }
}

void TlineMan::rotate(TpolyXyValues& xy, double x0, double y0, double radians)
{
    for (Txyvalues& part : xy)
        for (xyrec& p : part) {
            const double r = std::hypot(p.x - x0, p.y - y0);
            const double beta = std::atan2(p.x - x0, p.y - y0);   // bearing from +y towards +x
            p.x = x0 + r * std::sin(beta + radians);
            p.y = y0 + r * std::cos(beta + radians);
        }
}

void TlineMan::snapOrdinates(TpolyXyValues& xy, double snap)
{
    if (!(snap > 0)) {
        qCInfo(lcAstronomy) << "snapOrdinates: grid step" << snap << "refused";
        return;
    }
    const double k = 1 / snap;
    auto cut = [&](double v) {
        const double whole = std::trunc(v);
        return whole + std::trunc((v - whole) * k) * snap;
    };
    for (Txyvalues& part : xy)
        for (xyrec& p : part) {
            p.x = cut(p.x);
            p.y = cut(p.y);
        }
}

void TlineMan::resample(Txyvalues& xy, double maxgap)
{
    Txyvalues out;
    if (evenPoints(xy, maxgap, out))
        xy.swap(out);
}

void TlineMan::resample(Tpoints& xy, double maxgap)
{
    Txyvalues line, out;
    line.reserve(xy.size());
    for (const QPoint& p : xy)
        line.push_back({double(p.x()), double(p.y())});
    if (!evenPoints(line, maxgap, out))
        return;
    xy.clear();
    for (const xyrec& p : out)
        xy.push_back(QPoint(roundEven(p.x), roundEven(p.y)));
}

void TlineMan::resampleWithoutloss(Txyvalues& xy, double maxgap)
{
    if (!(maxgap > 0) || xy.size() < 2)
        return;
    Txyvalues out;
    out.reserve(xy.size());
    for (size_t i = 0; i + 1 < xy.size(); ++i) {
        const xyrec& p = xy[i];
        const xyrec& q = xy[i + 1];
        out.push_back(p);
        const double len = segLength(p, q);
        if (len > maxgap && std::isfinite(len)) {
            const int k = truncInt(len / maxgap);
            for (int j = 1; j <= k; ++j) {
                const double f = double(j) / (k + 1);
                out.push_back({p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f});
            }
        }
    }
    out.push_back(xy.back());
    xy.swap(out);
}

bool TlineMan::removeShortSegments(Txyvalues& xy, double minlength)
{
    if (!(minlength > 0) || xy.size() < 3)
        return false;
    Tdlist len;
    len.reserve(xy.size() - 1);
    for (size_t i = 0; i + 1 < xy.size(); ++i)
        len.push_back(segLength(xy[i], xy[i + 1]));
    bool merged = false;
    for (int i = int(len.size()) - 1; i >= 0; --i) {
        if (!(len[i] < minlength) || xy.size() < 3)
            continue;
        const int last = int(len.size()) - 1;
        if (i > 0 && (i == last || len[i + 1] >= len[i - 1])) {
            // into the preceding segment
            xy.erase(xy.begin() + i);
            len.erase(len.begin() + i);
            len[i - 1] = segLength(xy[i - 1], xy[i]);
        } else {
            // into the following one (at the start, vertex 1 goes and the start point stays)
            xy.erase(xy.begin() + i + 1);
            len.erase(len.begin() + i + 1);
            len[i] = segLength(xy[i], xy[i + 1]);
        }
        merged = true;
    }
    return merged;
}
