#include "skyframes.h"

#include <algorithm>
#include <cmath>

namespace databuilder {

namespace {

constexpr double kRad = M_PI / 180.0;

double wrap360(double deg)
{
    double v = std::fmod(deg, 360.0);
    if (v < 0) v += 360.0;
    return v;
}

double wrap180(double deg)
{
    const double v = wrap360(deg);
    return v > 180.0 ? v - 360.0 : v;
}

// Stand-ins for the astronomy routines (ecliptic to equatorial with the fixed obliquity, and the
// galactic frame), to be replaced by them.
constexpr double kObliquity = 0.40913805867057845;
constexpr double kPoleRA = 192.25 * kRad, kPoleDec = 27.4 * kRad, kNode = 33.0 * kRad;

void eclipticToRADEC(double lon, double lat, double& ra, double& dec)
{
    ra = std::atan2(std::sin(lon) * std::cos(kObliquity) - std::tan(lat) * std::sin(kObliquity), std::cos(lon));
    dec = std::asin(std::clamp(std::sin(lat) * std::cos(kObliquity) + std::cos(lat) * std::sin(kObliquity) * std::sin(lon), -1.0, 1.0));
}

void galacticToRADEC(double l, double b, double& ra, double& dec)
{
    dec = std::asin(std::clamp(std::cos(b) * std::cos(kPoleDec) * std::sin(l - kNode) + std::sin(b) * std::sin(kPoleDec), -1.0, 1.0));
    ra = std::atan2(std::cos(b) * std::cos(l - kNode),
                    std::sin(b) * std::cos(kPoleDec) - std::cos(b) * std::sin(kPoleDec) * std::sin(l - kNode)) + kPoleRA;
    ra = std::fmod(ra, 2 * M_PI);
    if (ra < 0) ra += 2 * M_PI;
}

void raDecToGalactic(double& l, double& b, double raHours, double dec)
{
    const double a = raHours * 15.0 * kRad - kPoleRA;
    b = std::asin(std::clamp(std::cos(a) * std::cos(dec) * std::cos(kPoleDec) + std::sin(dec) * std::sin(kPoleDec), -1.0, 1.0));
    l = std::atan2(std::sin(dec) - std::sin(b) * std::sin(kPoleDec), std::sin(a) * std::cos(dec) * std::cos(kPoleDec)) + kNode;
    l = std::fmod(l, 2 * M_PI);
    if (l < 0) l += 2 * M_PI;
}

}  // namespace

void eclipticOf(double raDeg, double decDeg, double& lonDeg, double& latDeg)
{
    // Mirroring both latitudes turns the rotation by the obliquity into its inverse, so the
    // clock's own ecliptic-to-equatorial conversion gives the way back.
    double lon = 0, lat = 0;
    eclipticToRADEC(raDeg * kRad, -decDeg * kRad, lon, lat);
    lonDeg = wrap360(lon / kRad);
    latDeg = -lat / kRad;
}

void equatorialOfEcliptic(double lonDeg, double latDeg, double& raDeg, double& decDeg)
{
    double ra = 0, dec = 0;
    eclipticToRADEC(lonDeg * kRad, latDeg * kRad, ra, dec);
    raDeg = wrap360(ra / kRad);
    decDeg = dec / kRad;
}

void galacticOf(double raDeg, double decDeg, double& lonDeg, double& latDeg)
{
    double l = 0, b = 0;
    raDecToGalactic(l, b, wrap360(raDeg) / 15.0, decDeg * kRad);
    lonDeg = wrap180(l / kRad);
    latDeg = b / kRad;
}

void equatorialOfGalactic(double lonDeg, double latDeg, double& raDeg, double& decDeg)
{
    double ra = 0, dec = 0;
    galacticToRADEC(lonDeg * kRad, latDeg * kRad, ra, dec);
    raDeg = wrap360(ra / kRad);
    decDeg = dec / kRad;
}

}  // namespace databuilder
