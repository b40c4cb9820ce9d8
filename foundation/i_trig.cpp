#include "i_trig.h"
#include <QRect>
#include <cmath>
#include <limits>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kHalfPi = kPi / 2.0;
// The relative tolerance of the ordering comparisons.
constexpr double kResolution = 1e-12;

inline bool sameValue(double a, double b)
{
    double eps = std::fmax(std::fmin(std::fabs(a), std::fabs(b)) * kResolution, kResolution);
    return std::fabs(a - b) <= eps;
}
}

Ttrig::Ttrig() = default;
Ttrig::~Ttrig() = default;

// ---- angles ----

double Ttrig::arcTan(double opposite, double adjacent) const
{
    if (adjacent == 0) return opposite >= 0 ? kHalfPi : -kHalfPi;
    return std::atan2(opposite, adjacent);
}

void Ttrig::sinCos(double angle, double& sinA, double& cosA) const
{
    sinA = std::sin(angle);
    cosA = std::cos(angle);
}

double Ttrig::ArcSin(double X) const
{
    long double x = X;
    if (x > 1) x = 1;
    if (x < -1) x = -1;
    return static_cast<double>(std::atan2(x, std::sqrt(1.0L - x * x)));
}

double Ttrig::ArcCos(double X) const
{
    long double x = X;
    if (x > 1) x = 1;
    if (x < -1) x = -1;
    return static_cast<double>(std::atan2(std::sqrt(1.0L - x * x), x));
}

double Ttrig::Tan(double angle) const
{
    return std::tan(angle);
}

// Results as adding or subtracting whole turns would give them: 0 <= r < 2pi for negative input,
// 0 < r <= 2pi for input above 2pi. The remainder is exact, so huge values cost nothing.
double Ttrig::in2pi(double value) const
{
    if (std::isnan(value)) return value;
    if (std::isinf(value)) return std::numeric_limits<double>::quiet_NaN();
    if (value < 0) {
        double r = std::fmod(value, kTwoPi);
        if (r < 0) r += kTwoPi;
        return r + 0.0;
    }
    if (value > kTwoPi) {
        double r = std::fmod(value, kTwoPi);
        return r == 0 ? kTwoPi : r;
    }
    return value;
}

// -pi <= r < pi for input below -pi, -pi < r <= pi for input above pi.
double Ttrig::inPi(double value) const
{
    if (std::isnan(value)) return value;
    if (std::isinf(value)) return std::numeric_limits<double>::quiet_NaN();
    if (value < -kPi) {
        double r = std::fmod(value, kTwoPi);
        if (r < -kPi) r += kTwoPi;
        return r + 0.0;
    }
    if (value > kPi) {
        double r = std::fmod(value, kTwoPi);
        if (r > kPi) r -= kTwoPi;
        return r;
    }
    return value;
}

double Ttrig::changeOfDirection(double x1, double y1, double x2, double y2, double x3, double y3) const
{
    double b12 = arcTan(x2 - x1, y2 - y1);
    double b23 = arcTan(x3 - x2, y3 - y2);
    return inPi(b23 - b12);
}

double Ttrig::AngleFromKnownSides(double a, double b, double c) const
{
    if (b + c <= a) return 0;
    double div = -2.0 * b * c;
    if (div == 0) return 0;
    return ArcCos((a * a - b * b - c * c) / div);
}

double Ttrig::AngleBetweenLines(double x1, double y1, double x2, double y2, double x3, double y3) const
{
    return AngleFromKnownSides(getdistance(x1, y1, x3, y3), getdistance(x2, y2, x1, y1),
                               getdistance(x2, y2, x3, y3));
}

double Ttrig::AngleBetweenLines(double x1, double y1, double z1, double x2, double y2, double z2,
                                double x3, double y3, double z3) const
{
    return AngleFromKnownSides(getdistance(x1, y1, z1, x3, y3, z3), getdistance(x2, y2, z2, x1, y1, z1),
                               getdistance(x2, y2, z2, x3, y3, z3));
}

// ---- distances and segments ----

double Ttrig::getdistance(double x, double y) const
{
    if (x == 0 && y == 0) return 0;
    return std::sqrt(x * x + y * y);
}

double Ttrig::getdistance(double x1, double y1, double x2, double y2) const
{
    return getdistance(x2 - x1, y2 - y1);
}

double Ttrig::getdistance(double x1, double y1, double z1, double x2, double y2, double z2) const
{
    double dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double Ttrig::DistanceTo(double x, double y, double x1, double y1, double x2, double y2,
                         double& u, double& xc, double& yc) const
{
    double dx = x2 - x1, dy = y2 - y1;
    double len2 = dx * dx + dy * dy;
    u = len2 == 0 ? 0 : (dx * (x - x1) + dy * (y - y1)) / len2;
    if (u <= 0) {
        xc = x1;
        yc = y1;
    } else if (u >= 1) {
        xc = x2;
        yc = y2;
    } else {
        xc = x1 + u * dx;
        yc = y1 + u * dy;
    }
    return getdistance(x, y, xc, yc);
}

double Ttrig::DistanceTo(double x, double y, double x1, double y1, double x2, double y2) const
{
    double uu, xx, yy;
    return DistanceTo(x, y, x1, y1, x2, y2, uu, xx, yy);
}

bool Ttrig::DistanceLessThan(double x, double y, double x1, double y1, double x2, double y2, double d)
{
    double lx = x1, hx = x2, ly = y1, hy = y2;
    order(lx, hx);
    order(ly, hy);
    if (x < lx - d || x > hx + d || y < ly - d || y > hy + d) return false;
    DistanceTo(x, y, x1, y1, x2, y2, u, xc, yc);
    double ex = x - xc, ey = y - yc;
    return ex * ex + ey * ey < d * d;
}

bool Ttrig::DistanceLessThan(double x1, double y1, double x2, double y2, double& d) const
{
    if (x1 < x2 - d || x1 > x2 + d || y1 < y2 - d || y1 > y2 + d) return false;
    double dist = getdistance(x1, y1, x2, y2);
    if (dist < d) {
        d = dist;
        return true;
    }
    return false;
}

void Ttrig::getCut(double x1, double y1, double x2, double y2, double u, double& x, double& y) const
{
    x = x1 + (x2 - x1) * u;
    y = y1 + u * (y2 - y1);
}

bool Ttrig::rightOfLine(double x, double y, double x1, double y1, double x2, double y2) const
{
    return (y - y1) * (x2 - x1) - (x - x1) * (y2 - y1) < 0;
}

bool Ttrig::rightOfLine(double x, double y, double x1, double y1, double x2, double y2, bool& onTheLine) const
{
    double c = (y - y1) * (x2 - x1) - (x - x1) * (y2 - y1);
    onTheLine = c == 0;
    return c < 0;
}

bool Ttrig::rightOrOnLine(double x, double y, double x1, double y1, double x2, double y2) const
{
    return (y - y1) * (x2 - x1) - (x - x1) * (y2 - y1) <= 0;
}

// ---- boxes and triangles ----

bool Ttrig::inBox(double x, double y, double x1, double y1, double x2, double y2) const
{
    return x1 <= x && x <= x2 && y1 <= y && y <= y2;
}

bool Ttrig::BoxesIntersect(double x1, double y1, double x2, double y2,
                           double x3, double y3, double x4, double y4) const
{
    return x1 <= x4 && x2 >= x3 && y1 <= y4 && y2 >= y3;
}

bool Ttrig::BoxesOverlap(double x1, double y1, double x2, double y2,
                         double x3, double y3, double x4, double y4) const
{
    return x1 < x4 && x2 > x3 && y1 < y4 && y2 > y3;
}

bool Ttrig::ExtentsIntersect(double x1, double y1, double x2, double y2,
                             double x3, double y3, double x4, double y4) const
{
    order(x1, x2);
    order(y1, y2);
    order(x3, x4);
    order(y3, y4);
    return BoxesIntersect(x1, y1, x2, y2, x3, y3, x4, y4);
}

bool Ttrig::TriangleInBox(double tx1, double ty1, double tx2, double ty2, double tx3, double ty3,
                          double x1, double y1, double x2, double y2) const
{
    return BoxesIntersect(least(tx1, tx2, tx3), least(ty1, ty2, ty3), greatest(tx1, tx2, tx3),
                          greatest(ty1, ty2, ty3), x1, y1, x2, y2);
}

bool Ttrig::TriangleInBox(int tx1, int ty1, int tx2, int ty2, int tx3, int ty3, const QRect& box) const
{
    return TriangleInBox(double(tx1), double(ty1), double(tx2), double(ty2), double(tx3), double(ty3),
                         double(box.left()), double(box.top()), double(box.left()) + box.width(),
                         double(box.top()) + box.height());
}

void Ttrig::triangleExtent(double x1, double y1, double x2, double y2, double x3, double y3,
                           double& left, double& bottom, double& right, double& top) const
{
    left = least(x1, x2, x3);
    bottom = least(y1, y2, y3);
    right = greatest(x1, x2, x3);
    top = greatest(y1, y2, y3);
}

// Crossings of the triangle's edges with the vertical line through the point: inside when the
// point lies between the two. A fixed buffer stands in for the sorted list (at most three
// distinct crossings), so the test allocates nothing.
bool Ttrig::InOrOnTriangle(double x, double y, double x1, double y1, double x2, double y2,
                           double x3, double y3) const
{
    if (lessthan(x, x1, x2, x3) || morethan(x, x1, x2, x3)) return false;
    if (lessthan(y, y1, y2, y3) || morethan(y, y1, y2, y3)) return false;

    double cuts[3];
    int n = 0;
    const double ex[3][4] = {{x1, y1, x2, y2}, {x2, y2, x3, y3}, {x3, y3, x1, y1}};
    for (const auto& e : ex) {
        double xa = e[0], ya = e[1], xb = e[2], yb = e[3];
        if ((x == xa && y == ya) || (x == xb && y == yb)) return true;
        if (xa == x && xb == x) {
            if (yb != ya) {
                double t = (y - ya) / (yb - ya);
                if (t > 0 && t < 1) return true;
            }
            continue;
        }
        if (xb == xa) continue;
        double t = (x - xa) / (xb - xa);
        if (t < 0 || t > 1) continue;
        double ycut = ya + (yb - ya) * t;
        if (ycut == y) return true;
        // ascending insert, duplicates refused
        int p = 0;
        while (p < n && cuts[p] <= ycut) ++p;
        if (p > 0 && cuts[p - 1] == ycut) continue;
        for (int i = n; i > p; --i) cuts[i] = cuts[i - 1];
        cuts[p] = ycut;
        ++n;
    }
    return n == 2 && cuts[0] < y && y < cuts[1];
}

// ---- comparisons ----

bool Ttrig::greaterEqual(double a, double b) const
{
    return a > b || sameValue(a, b);
}

bool Ttrig::lesserEqual(double a, double b) const
{
    return a < b || sameValue(a, b);
}

bool Ttrig::greater(double a, double b) const
{
    return a > b && !sameValue(a, b);
}

bool Ttrig::lesser(double a, double b) const
{
    return a < b && !sameValue(a, b);
}
