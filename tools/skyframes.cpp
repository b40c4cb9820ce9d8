#include "skyframes.h"

#include <cmath>

#include "i_Sun.h"
#include "i_base.h"
#include "i_trig.h"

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

// The clock's own conversions, on an observer of their own (the frames do not depend on it).
Tsun& sky()
{
    static Tsun* sun = [] {
        if (!trig) trig = new Ttrig();
        return new Tsun(new Tobserver());
    }();
    return *sun;
}

}  // namespace

void eclipticOf(double raDeg, double decDeg, double& lonDeg, double& latDeg)
{
    // Mirroring both latitudes turns the rotation by the obliquity into its inverse, so the
    // clock's own ecliptic-to-equatorial conversion gives the way back.
    double lon = 0, lat = 0;
    sky().EclipticToRADEC(raDeg * kRad, -decDeg * kRad, lon, lat);
    lonDeg = wrap360(lon / kRad);
    latDeg = -lat / kRad;
}

void galacticOf(double raDeg, double decDeg, double& lonDeg, double& latDeg)
{
    double l = 0, b = 0;
    sky().RAdecToGalactic(l, b, wrap360(raDeg) / 15.0, decDeg * kRad);
    lonDeg = wrap180(l / kRad);
    latDeg = b / kRad;
}

void equatorialOfGalactic(double lonDeg, double latDeg, double& raDeg, double& decDeg)
{
    double ra = 0, dec = 0;
    sky().GalacticToRADEC(lonDeg * kRad, latDeg * kRad, ra, dec);
    raDeg = wrap360(ra / kRad);
    decDeg = dec / kRad;
}

}  // namespace databuilder
