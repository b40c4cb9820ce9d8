#include "i_LL.h"
#include "i_base.h"
#include "i_trig.h"
#include <cmath>

namespace i_LL {

namespace {
constexpr double d2r = M_PI / 180.0;
constexpr double r2d = 180.0 / M_PI;
// Closer than this (in radii) to the axis a point is taken as the pole itself.
constexpr double poleDistance = 1e-12;
}

void Tdatum::setScalingfactor(double f)
{
    if (f == sfactor) return;
    sfactor = f;
    scaled = param;
    scaled.a = param.a * f;
    scaled.b = param.b * f;
    scaled.e2 = scaled.a != 0 ? (scaled.a * scaled.a - scaled.b * scaled.b) / (scaled.a * scaled.a) : 0;
    scaled.n = param.n * f;
}

TorthoCore::TorthoCore() = default;

void TorthoCore::setReflongitude(double v)
{
    if (v < -180) v += 360;
    if (v > 180) v -= 360;
    mapCentreLong = v;
}

// Degrees in; radians out, in the frame whose origin is the view centre.
bool TorthoCore::rotateToCentre(double& lon, double& lat)
{
    reset();
    if (!(lat >= -90 && lat <= 90)) return false;
    double sd, cd, sl, cl;
    trig->sinCos((lon - mapCentreLong) * d2r, sd, cd);
    trig->sinCos(lat * d2r, sl, cl);
    // On the unit sphere: the radius cancels out of both angles, and a radius of 0 stays harmless.
    const double xp = cl * sd, yp = cl * cd, zp = sl;
    const double R = std::sqrt(yp * yp + zp * zp);
    double st, ct;
    trig->sinCos(trig->arcTan(zp, yp) - mapCentreLat * d2r, st, ct);
    // Both angles from arctangents of the rotated components: an arcsine near its ends would
    // lose half the digits at the top and bottom of the view.
    lat = trig->arcTan(R * st, std::sqrt(xp * xp + R * R * ct * ct));
    lon = trig->arcTan(xp, R * ct);
    return true;
}

bool TorthoCore::getXY(double lon, double lat, double& x, double& y)
{
    if (!rotateToCentre(lon, lat)) return false;
    hidden = lon < -M_PI / 2 || lon > M_PI / 2;
    double sl, cl, so, co;
    trig->sinCos(lat, sl, cl);
    trig->sinCos(lon, so, co);
    double yy = ER * sl;
    double xx = ER * cl * so;
    if (hidden) {
        // The far side is pushed out to the rim in its own direction.
        double st, ct;
        trig->sinCos(trig->arcTan(xx, yy), st, ct);
        xx = ER * st;
        yy = ER * ct;
    }
    x = xx + refeasting;
    y = yy + refnorthing;
    return true;
}

// (x, y) relative to the centre, in units of ER; z is the point's depth towards the viewer
// (0 on the rim). Angles come from arctangents of the rotated components, which keeps the rim,
// where arcsines of the half chords lose half their digits, as exact as the centre.
static void unprojectUnit(double centreLong, double centreLat, double xn, double yn, double zn, double& lon,
                          double& lat)
{
    const double r1 = std::sqrt(yn * yn + zn * zn);   // half chord at that x
    double t = r1 == 0 ? 0 : trig->arcTan(yn, zn) + centreLat * d2r;
    if (t > M_PI) t -= 2 * M_PI;
    else if (t < -M_PI) t += 2 * M_PI;
    const double Y = r1 * std::sin(t), Z = r1 * std::cos(t);
    const double r2 = std::sqrt(xn * xn + Z * Z);
    lat = trig->arcTan(Y, r2) * r2d;
    // Beyond the pole (Z < 0) the arctangent already gives 180 - long; at the pole itself the
    // longitude means nothing and the centre's is taken.
    double lo = r2 > poleDistance ? trig->arcTan(xn, Z) * r2d : 0;
    lo += centreLong;
    if (lo > 180) lo -= 360;
    else if (lo < -180) lo += 360;
    lon = lo;
}

static void unprojectUnit(double centreLong, double centreLat, double xn, double yn, double& lon, double& lat)
{
    const double z2 = 1 - xn * xn - yn * yn;
    unprojectUnit(centreLong, centreLat, xn, yn, z2 > 0 ? std::sqrt(z2) : 0, lon, lat);
}

void TorthoCore::unproject(double& lon, double& lat, double x, double y)
{
    reset();
    const double xn = ER != 0 ? x / ER : 0;
    const double yn = ER != 0 ? y / ER : 0;
    unprojectUnit(mapCentreLong, mapCentreLat, xn, yn, lon, lat);
}

bool TorthoCore::getLL(double& lon, double& lat, double x, double y)
{
    x -= refeasting;
    y -= refnorthing;
    if (x * x + y * y > ER * ER) {
        lon = 0;
        lat = 0;
        return false;
    }
    unproject(lon, lat, x, y);
    return true;
}

void TorthoCore::OrthoPerimeter(double& lon, double& lat, double bearing)
{
    reset();
    double sb, cb;
    trig->sinCos(bearing * d2r, sb, cb);
    unprojectUnit(mapCentreLong, mapCentreLat, sb, cb, 0, lon, lat);
}

void TorthoCore::OrthoPerimeter(double& lon, double& lat, double bearing, double factor)
{
    reset();
    double sb, cb;
    trig->sinCos(bearing * d2r, sb, cb);
    const double depth = std::fabs(factor) < 1 ? std::sqrt(1 - factor * factor) : 0;
    unprojectUnit(mapCentreLong, mapCentreLat, factor * sb, factor * cb, depth, lon, lat);
    const double keepLong = mapCentreLong, keepLat = mapCentreLat;
    setReflongitude(keepLong + 180);
    mapCentreLat = -keepLat;
    unprojectUnit(mapCentreLong, mapCentreLat, -sb, cb, 0, hiddenLong, hiddenLat);
    mapCentreLong = keepLong;
    mapCentreLat = keepLat;
}

double TorthoCore::bearingOnView(double long0, double lat0, double long1, double lat1, double& distance)
{
    if (!std::isfinite(long0) || !std::isfinite(long1)) return 0;
    while (long0 > 180) long0 -= 360;
    while (long0 < -180) long0 += 360;
    while (long1 > 180) long1 -= 360;
    while (long1 < -180) long1 += 360;
    if (!(lat0 >= -90 && lat0 <= 90 && lat1 >= -90 && lat1 <= 90)) return 0;
    setReflongitude(long0);
    setReflatitude(lat0);
    double x = 0, y = 0;
    getXY(long1, lat1, x, y);
    const double dx = x - refeasting, dy = y - refnorthing;
    distance = std::sqrt(dx * dx + dy * dy);
    return trig->arcTan(dx, dy) * r2d;
}

TpolyPoints TorthoCore::orthoGrid(int x1, int y1, int x2, int y2, double elevation, double bearing, double scope)
{
    TpolyPoints lines;
    const double ss = std::sin(scope * d2r);
    if (ss == 0 || !std::isfinite(ss)) return lines;
    ER = (x2 - x1) / 2.0 / ss;
    setReflongitude(bearing);
    setReflatitude(elevation);
    const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
    auto gridPoint = [&](int i, int j, Tpoints& line) {
        double lon = i, lat = j;
        if (lat > 90) {
            lat = 180 - lat;
            lon += 180;
        }
        if (lon < -180) lon += 360;
        else if (lon > 180) lon -= 360;
        double x, y;
        // A point off the sphere or on its far side is skipped: the line goes on past it.
        if (getXY(lon, lat, x, y) && !hidden) line.push_back(QPoint(roundEven(cx + x), roundEven(cy - y)));
    };
    const int j0 = roundEven(std::trunc(elevation) - 2 * scope), j1 = roundEven(std::trunc(elevation) + 2 * scope + 1);
    const int i0 = roundEven(std::trunc(bearing) - 2 * scope), i1 = roundEven(std::trunc(bearing) + 2 * scope + 1);
    for (int j = j0; j <= j1; ++j) {
        Tpoints line;
        for (int i = i0; i <= i1; ++i) gridPoint(i, j, line);
        if (line.size() > 1) lines.push_back(std::move(line));
    }
    for (int i = i0; i <= i1; ++i) {
        Tpoints line;
        for (int j = j0; j <= j1; ++j) gridPoint(i, j, line);
        if (line.size() > 1) lines.push_back(std::move(line));
    }
    ER = 6378137;
    return lines;
}

double Tortho::OrthoBearing(double long0, double lat0, double long1, double lat1)
{
    const double keep = ER;
    ER = 100;
    double distance = 0;
    const double b = bearingOnView(long0, lat0, long1, lat1, distance);
    ER = keep;
    return b;
}

} // namespace i_LL
