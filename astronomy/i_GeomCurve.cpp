#include "i_GeomCurve.h"
#include "astronomylog.h"
#include "i_base.h"
#include "i_trig.h"
#include <algorithm>
#include <cmath>

namespace {

// Handles reach 0.35 of their edge: round enough to look smooth, short enough not to loop.
constexpr double kHandle = 0.35;
// Each segment's length is measured along this many chords.
constexpr int kLengthSteps = 20;
// Half the parameter step of the finite difference that gives the direction.
constexpr double kDirectionStep = 0.005;
// Most points a sampled curve gets, so that a tiny step cannot exhaust memory.
constexpr int kMaxCurvePoints = 1000000;

double dist(const xyrec& p, const xyrec& q) { return std::hypot(q.x - p.x, q.y - p.y); }

} // namespace

Tsinuous::Tsinuous() = default;

Tsinuous::~Tsinuous() = default;

void Tsinuous::setXy(const Txyvalues& value)
{
    fxy = value;
    const int n = int(fxy.size());
    if (n < 2) return;

    a.assign(3 * n - 2, xyrec{});
    for (int k = 0; k < n; ++k) a[3 * k] = fxy[k];
    lengths.assign(n - 1, 0.0);
    control.assign(n, 0.0);

    if (n == 2) {
        const xyrec& p0 = fxy[0];
        const xyrec& p1 = fxy[1];
        a[1] = {p0.x + (p1.x - p0.x) / 3, p0.y + (p1.y - p0.y) / 3};
        a[2] = {p0.x + 2 * (p1.x - p0.x) / 3, p0.y + 2 * (p1.y - p0.y) / 3};
        total = dist(p0, p1);
        lengths[0] = total;
        control[1] = 1;
        isClosed = p0.x == p1.x && p0.y == p1.y;
        return;
    }

    isClosed = fxy[0].x == fxy[n - 1].x && fxy[0].y == fxy[n - 1].y;
    Tdlist turn(n, 0.0);
    for (int k = 1; k <= n - 2; ++k)
        turn[k] = trig->changeOfDirection(fxy[k - 1].x, fxy[k - 1].y, fxy[k].x, fxy[k].y, fxy[k + 1].x,
                                          fxy[k + 1].y);
    if (isClosed) {
        turn[0] = trig->changeOfDirection(fxy[n - 2].x, fxy[n - 2].y, fxy[0].x, fxy[0].y, fxy[1].x, fxy[1].y);
        turn[n - 1] = turn[0];
    } else {
        turn[0] = turn[1];
        turn[n - 1] = turn[n - 2];
    }

    total = 0;
    for (int k = 0; k <= n - 2; ++k) {
        const xyrec& p = fxy[k];
        const xyrec& r = fxy[k + 1];
        const double h = kHandle * dist(p, r);
        const double b = trig->arcTan(r.x - p.x, r.y - p.y);
        const double b1 = b - turn[k] / 2;
        const double b2 = b + M_PI + turn[k + 1] / 2;
        a[3 * k + 1] = {p.x + h * std::sin(b1), p.y + h * std::cos(b1)};
        a[3 * k + 2] = {r.x + h * std::sin(b2), r.y + h * std::cos(b2)};

        double len = 0, px = p.x, py = p.y;
        for (int i = 1; i <= kLengthSteps; ++i) {
            double x, y;
            GetBezier(x, y, double(i) / kLengthSteps, a[3 * k].x, a[3 * k].y, a[3 * k + 1].x, a[3 * k + 1].y,
                      a[3 * k + 2].x, a[3 * k + 2].y, a[3 * k + 3].x, a[3 * k + 3].y);
            len += std::hypot(x - px, y - py);
            px = x;
            py = y;
        }
        lengths[k] = len;
        total += len;
    }

    // A curve of no length (all vertices in one place) would divide by zero: its vertices are
    // then spread evenly over the parameter, which puts every point on that one place.
    double sum = 0;
    for (int k = 0; k <= n - 2; ++k) {
        sum += lengths[k];
        control[k + 1] = total > 0 ? sum / total : double(k + 1) / (n - 1);
    }
    control[n - 1] = 1;   // exactly, whatever the rounding of the sum
}

void Tsinuous::GetBezier(double& x, double& y, double control, double x0, double y0, double x1, double y1,
                         double x2, double y2, double x3, double y3) const
{
    const double t = control;
    const double cx = 3 * (x1 - x0), bx = 3 * (x2 - x1) - cx, ax = x3 - x0 - cx - bx;
    const double cy = 3 * (y1 - y0), by = 3 * (y2 - y1) - cy, ay = y3 - y0 - cy - by;
    x = ((ax * t + bx) * t + cx) * t + x0;
    y = ((ay * t + by) * t + cy) * t + y0;
}

void Tsinuous::getXY(double& x, double& y, double u) const
{
    const int n = int(fxy.size());
    // Without two vertices there is no curve (its data may belong to an earlier line): the one
    // vertex, or the origin.
    if (n == 0) {
        x = 0;
        y = 0;
        return;
    }
    if (n == 1) {
        x = fxy[0].x;
        y = fxy[0].y;
        return;
    }
    if (!(u > 0)) u = 0;   // NaN included
    if (u >= 1) {
        x = fxy[n - 1].x;
        y = fxy[n - 1].y;
        return;
    }
    if (n == 2) {
        x = fxy[0].x + u * (fxy[1].x - fxy[0].x);
        y = fxy[0].y + u * (fxy[1].y - fxy[0].y);
        return;
    }
    int k = n - 1;
    while (k > 0 && control[k] > u) --k;
    // control[k] <= u < control[k + 1] here, so the span is not empty.
    const double t = (u - control[k]) / (control[k + 1] - control[k]);
    const int i = 3 * k;
    GetBezier(x, y, t, a[i].x, a[i].y, a[i + 1].x, a[i + 1].y, a[i + 2].x, a[i + 2].y, a[i + 3].x, a[i + 3].y);
}

double Tsinuous::getDirection(double u) const
{
    if (fxy.size() < 2) return 0;
    double x0, y0, x1, y1;
    getXY(x0, y0, u - kDirectionStep);
    getXY(x1, y1, u + kDirectionStep);
    return std::atan2(y0 - y1, x1 - x0);
}

void Tsinuous::GetXY(Txyvalues& curve, double maxstep) const
{
    curve.clear();
    if (fxy.size() < 2) {
        curve = fxy;
        return;
    }
    double steps = maxstep > 0 ? std::trunc(total / maxstep) : 0;
    if (std::isnan(steps)) steps = 0;
    if (!(maxstep > 0)) qCInfo(lcAstronomy) << "curve sampled with a step of" << maxstep << "- ends only";
    if (!(steps <= kMaxCurvePoints - 2)) {
        qCInfo(lcAstronomy) << "curve sampling capped at" << kMaxCurvePoints << "points";
        steps = kMaxCurvePoints - 2;
    }
    const int m = int(steps) + 2;
    curve.resize(m);
    for (int i = 0; i < m; ++i) getXY(curve[i].x, curve[i].y, double(i) / (m - 1));
}
