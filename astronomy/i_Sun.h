#pragma once
// Astronomy unit: the observer, the sun-and-moon calculator with its rise, set and season
// searches, the planets and sky conversions, the moon's phase shape, and the projection the
// calculator owns. Angles are radians inside; the public properties are degrees.
#include "types.h"
#include "i_LL.h"
#include <QString>
#include <functional>

class Tobserver;
using TobserverEvent = std::function<void(Tobserver* sender)>;

struct observerRec {
    double lat = 0, lon = 0, gmt = 0, timezone = 0;
    int year = 0, month = 0, day = 0;
};

// Place and moment for the astronomy: a UT calendar date and time of day, a zone, and a
// latitude and longitude. Every write fires onChange; the Julian date is rebuilt lazily.
class Tobserver {
public:
    TobserverEvent onChange;
    double altitude = 0;    // metres; nothing sets it
    bool valid = false;     // fDate and fDayOfYear are up to date

    double lat() const;
    void setLat(double v);
    double lon() const;
    void setLon(double v);
    double gmt() const { return fgmt; }
    void setGmt(double v);   // may lie outside 0..24: the moment moves into the neighbouring days
    double LocalTime() const { return fLocal; }
    void setLocalTime(double v);
    double timeZone() const { return fTZ; }
    void setTimeZone(double v);
    int day() const { return fday; }
    void setDay(int v);
    int month() const { return fmonth; }
    void setMonth(int v);
    int year() const { return fyear; }
    void setYear(int v);

    double juliandate();
    void setJuliandate(double x);   // keeps whole seconds
    TDateTime DateTime() const;
    void setDateTime(TDateTime dt); // keeps whole seconds
    double DayOfYear();

    observerRec Observer() const;
    void setObserver(const observerRec& r);

    // Julian date of the date at 6 h UT plus days, decoded back (the hours are dropped).
    static void addDays(double days, int& day, int& month, int& year);

private:
    friend class Tsun;
    double flat = 0, flong = 0;
    double fDate = 0, fDayOfYear = 0;
    double fTZ = 0, fLocal = 0, fgmt = 0;
    int fyear = 0, fmonth = 0, fday = 0;

    void changed();
    void recompute();
    void splitJulian(double jd);
};

double jdOf(int day, int month, int year, double gmt);
TDateTime jdToDateTime(double jd);

namespace i_Sun {

class Tortho : public i_LL::TorthoCore {
public:
    Tortho() = default;
    // Distance of the last OrthoBearing target from the centre, in percent of the radius.
    double orthodistance() const { return forthodistance; }
    double OrthoBearing(double long0, double lat0, double long1, double lat1);

private:
    double forthodistance = 0;
};

} // namespace i_Sun

// The sun's elevation (degrees, -49.6 arc minutes) below which the rise and set search counts it set.
inline constexpr double riseThreshold = -0.8266666666666667;

class Tsun {
public:
    explicit Tsun(Tobserver* ob);
    virtual ~Tsun();
    Tsun(const Tsun&) = delete;
    Tsun& operator=(const Tsun&) = delete;

    Tobserver* ob;            // not owned
    i_Sun::Tortho* ortho;     // owned; used by the moon-phase shape
    double lastRA = 0, lastDec = 0;
    double SunRA = 0, SunDec = 0, sunHourA = 0;
    // Topocentric (seen from the observer's place); MoonRA is not reduced and may fall below 0.
    double MoonRA = 0, MoonDec = 0, MoonHourA = 0;
    // Geocentric: the sub-lunar point and the moonlight on the map use these, which do not
    // depend on where the observer stands.
    double MoonGeoRA = 0, MoonGeoDec = 0, MoonGeoHourA = 0;

    void sun();
    void Moon();
    void GetBearingElevation(double ThisRA, double ThisDec, double& thisElevation, double& ThisBearing);
    double sunMoonAngle();

    double sunElevation();
    double sunBearing();
    double DistanceToSun();
    double SunDiameter();
    double VelocityFromSun() const { return fVelocityFromSun; }
    double MoonElevation();
    double MoonBearing();
    double DistanceToMoon();
    double Phase();
    bool waxing();
    double MoonDiameter() const { return Mdia; }
    double VelocityFromMoon() const { return fVelocityFromMoon; }
    double UmbraRadius() const { return fumbraradius; }
    double PenUmbraRadius() const { return fpenumbraRadius; }

    // ---- rise, set and seasons ----
    void SunRiseSet(double& sunRiseTime, double& sunSetTime, double& sunRiseBearing, double& sunSetBearing);
    // Local hours of the observer's date; a time outside 0..24 means there is no rise (or set) that day.
    void sunRiseSetEx(double& sunRiseTime, double& sunSetTime, double& sunRiseBearing, double& sunSetBearing,
                      bool precise);
    bool sunRiseSetEx2(double& sunRiseJdate, double& sunSetJdate, double& sunRiseBearing, double& sunSetBearing,
                       bool precise);
    // The outputs are written only when the search succeeds.
    bool sunRiseSetDT(TDateTime& sunRisedate, TDateTime& sunSetdate, double& sunRiseBearing, double& sunSetBearing);
    bool moonRiseSetDT(TDateTime& moonRisedate, TDateTime& moonSetdate, double& moonRiseBearing,
                       double& moonSetBearing, bool allowPreviousDay);
    bool moonRiseSetEx2(double& moonRiseJdate, double& moonSetJdate, double& moonRiseBearing, double& moonSetBearing,
                        bool precise);
    bool NextMoonRiseDT(TDateTime& moonRisedate, double& moonRiseBearing);
    bool NextMoonSetDT(TDateTime& moonSetdate, double& moonSetBearing);
    // False (outputs untouched) when the moon's up state does not change within the search limit.
    bool GetNextMoonRiseSet(int& day, int& month, int& year, double& hours, bool& rise);
    bool GetLastMoonRiseSet(int& day, int& month, int& year, double& hours, bool& rise);
    TDateTime vernalEquinox(int year);
    TDateTime summerSolstice(int year);
    TDateTime autumnalEquinox(int year);
    TDateTime winterSolstice(int year);

    // ---- planets and sky coordinates ----
    // Right ascension (-pi..pi) and declination at Julian date j; the observer is the same
    // afterwards as before. Distance in metres, 0 for an unknown name.
    double NamedPlanet(double& ra, double& de, double j, const QString& name);
    // Elevation and bearing now (radians); outputs untouched and 0 returned for an unknown name.
    double NamedPlanet(double& planetE, double& planetB, const QString& name);
    void EclipticToRADEC(double lon, double lat, double& RA, double& DEC);
    void GalacticToRADEC(double lon, double lat, double& RA, double& DEC);
    void RAdecToGalactic(double& lon, double& lat, double RAhours, double dec);
    void BearingElevationToRAdec(double& RAhours, double& dec, double elevation, double bearing);
    void BearingElevationToGalactic(double& lon, double& lat, double elevation, double bearing);

    // ---- moon phase shape and terminator ----
    // The 181-point polygon of the dark part (or the lit part) of a disc; the caller fills it
    // (without antialiasing where it paints a mask). Returns the rotation in radians.
    double moonShade(Tpoints& shape, int xi, int yi, double radius, double phase);
    double moonShade(Tpoints& shape, int xi, int yi, double radius, double phase, double rotation);
    double moonShade(Tpoints& shape, int xi, int yi, double radius, double phase, double rotation, bool asLight);
    // Latitude (degrees) of the day/night boundary at a longitude, for the sun at (sunlat, sunlong).
    double terminator(double longitude, double sunlat, double sunlong);

    static void horizonToVector(double bearing, double elevation, double& x, double& y, double& z);
    // Hours brought into 0..24 (0 for a value that is not finite); the observer's local sidereal
    // time in hours, as GetBearingElevation takes it.
    static double normHours(double h);
    double localSiderealTime();
    static void norm2pi(double& a);

private:
    double L0, P0, n0, i, theta0, pi0;
    double eg, wg;
    double sqrecc;
    double obl = 0;
    int currentYear = 0;
    double v = 0;
    double gamma0 = 0;
    double GammaM = 0, BetaM = 0;
    double fSunE = 0, fSunB = 0, fSunDia = 0;
    double fDistanceToSun = 0, fDistanceToMoon = 0;
    double fVelocityFromSun = 0, fVelocityFromMoon = 0;
    double fPhase = 0;
    bool fwaxing = false;
    double Mdia = 0, MHorizParallax = 0;
    double fumbraradius = 0, fpenumbraRadius = 0;
    double fMoonE = 0, fMoonB = 0;
    double fLastJD = 0, flastMoonJD = 0;
    bool sunValid = false, moonValid = false;
    double lastHourA = 0;
    double lastConstant = 0;

    struct observerState {
        double fTZ, fLocal, fgmt;
        int fyear, fmonth, fday;
    };
    observerState saveObserver() const;
    void restoreObserver(const observerState& s);

    void observerChanged(Tobserver* sender);
    double dayNumber();
    double meanAnomaly(double eps, double varpi);
    double solveKepler(double eps, double varpi, double e);
    void eclipticToEquatorial(double lambda, double beta, double& RA, double& Dec);
    double siderealConstant();
    double planetPosition(double& RA, double& Dec, double Tp, double eps, double varpi, double e, double a,
                          double incl, double node);
    bool planetRow(const QString& name, double& RA, double& Dec, double& distance);

    enum class walkKind { sunBelow, moonUp, moonDown, nextRise, nextSet };
    bool walk(walkKind kind, double& p, double s);
    bool refine(walkKind kind, double& p, double s);
    bool julianWalk(bool moon, bool above, double& p, double s, double threshold);
    int riseScan(int a, int b, int c, double& bearing);
    int setScan(int a, int b, int c, double& bearing);
    bool bodyRiseSet(bool forward, const QString& name, int& day, int& month, int& year, double& hours, bool& rise);
    bool bodyUp(const QString& name, bool& known);
    TDateTime seasonDate(int year, int month, double angle);
};
