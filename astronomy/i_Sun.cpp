#include "i_Sun.h"
#include "i_message.h"
#include "i_base.h"
#include "i_date.h"
#include "i_trig.h"
#include <cmath>

namespace {
constexpr double d2r = M_PI / 180.0;
constexpr double r2d = 180.0 / M_PI;
constexpr double twoPi = 2 * M_PI;
constexpr double epochJD = 2444238.5;          // 1980 January 0.0
constexpr double tropicalYear = 365.2422;
constexpr double sunEcc = 0.016718;
constexpr double sunMeanDistanceKm = 149598500;
constexpr double moonEcc = 0.0549;
constexpr double moonMeanDistanceKm = 384401;
constexpr double fixedObliquity = 0.40913805867057845;   // 23.441884 degrees, for the planets
constexpr double minuteScanThreshold = -0.71;
constexpr double daySeconds = 86400;

inline double sq(double x) { return x * x; }
}

// ===================================================================== observer

double jdOf(int day, int month, int year, double gmt)
{
    return TdateMan::EncodeJulian(year, month, day, gmt);
}

TDateTime jdToDateTime(double jd)
{
    return jd - jdOf(30, 12, 1899, 0);
}

double Tobserver::lat() const { return flat * r2d; }
double Tobserver::lon() const { return flong * r2d; }

void Tobserver::changed()
{
    valid = false;
    if (onChange) onChange(this);
}

void Tobserver::setLat(double v)
{
    flat = v * d2r;
    changed();
}

void Tobserver::setLon(double v)
{
    flong = v * d2r;
    changed();
}

void Tobserver::setGmt(double v)
{
    fgmt = v;
    fLocal = v + fTZ;
    changed();
}

void Tobserver::setLocalTime(double v)
{
    fLocal = v;
    setGmt(v - fTZ);
}

void Tobserver::setTimeZone(double v)
{
    fTZ = v;
    changed();
}

void Tobserver::setDay(int v)
{
    fday = v;
    changed();
}

void Tobserver::setMonth(int v)
{
    fmonth = v;
    changed();
}

void Tobserver::setYear(int v)
{
    fyear = v;
    changed();
}

void Tobserver::recompute()
{
    fDate = jdOf(fday, fmonth, fyear, fgmt);
    fDayOfYear = fDate - jdOf(1, 1, fyear, 0);
    valid = true;
}

double Tobserver::juliandate()
{
    if (!valid) recompute();
    return fDate;
}

double Tobserver::DayOfYear()
{
    if (!valid) recompute();
    return fDayOfYear;
}

void Tobserver::splitJulian(double jd)
{
    int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0;
    dateMan->DecodeJulian(jd, y, m, d, h, mi, s);
    fyear = y;
    fmonth = m;
    fday = d;
    fgmt = h + mi / 60.0 + s / 3600.0;
}

void Tobserver::setJuliandate(double x)
{
    splitJulian(x);
    fLocal = fgmt + fTZ;
    fDate = x;
    fDayOfYear = x - jdOf(1, 1, fyear, 0);
    changed();   // leaves valid false: the next read rebuilds fDate from the whole-second fields
}

TDateTime Tobserver::DateTime() const
{
    return jdToDateTime(jdOf(fday, fmonth, fyear, 0)) + fgmt / 24;
}

void Tobserver::setDateTime(TDateTime dt)
{
    int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0;
    dateMan->DecodeDateTime(dt, y, m, d, h, mi, s);
    fyear = y;
    fmonth = m;
    fday = d;
    setGmt(h + mi / 60.0 + s / 3600.0);
}

observerRec Tobserver::Observer() const
{
    observerRec r;
    r.lat = lat();
    r.lon = lon();
    r.gmt = fgmt;
    r.timezone = fTZ;
    r.year = fyear;
    r.month = fmonth;
    r.day = fday;
    return r;
}

void Tobserver::setObserver(const observerRec& r)
{
    flat = r.lat * d2r;
    flong = r.lon * d2r;
    fyear = r.year;
    fmonth = r.month;
    fday = r.day;
    fgmt = r.gmt;
    fTZ = r.timezone;
    fLocal = r.gmt + r.timezone;
    changed();
}

void Tobserver::addDays(double days, int& day, int& month, int& year)
{
    int h = 0, mi = 0, s = 0;
    dateMan->DecodeJulian(jdOf(day, month, year, 6.0) + days, year, month, day, h, mi, s);
}

// ===================================================================== projection

double i_Sun::Tortho::OrthoBearing(double long0, double lat0, double long1, double lat1)
{
    double distance = -1;
    const double b = bearingOnView(long0, lat0, long1, lat1, distance);
    if (distance >= 0) forthodistance = ER != 0 ? distance / ER * 100 : 0;
    return b;
}

// ===================================================================== sun and moon

Tsun::Tsun(Tobserver* observer) : ob(observer), ortho(new i_Sun::Tortho)
{
    if (ob) ob->onChange = [this](Tobserver* sender) { observerChanged(sender); };
    eg = 278.833540 * d2r;
    wg = 282.596403 * d2r;
    L0 = 64.975464 * d2r;
    P0 = 349.383063 * d2r;
    n0 = 151.950429 * d2r;
    i = 5.145396 * d2r;
    theta0 = 0.5181 * d2r;
    pi0 = 0.9507 * d2r;
    sqrecc = sunEcc * sunEcc;
}

Tsun::~Tsun()
{
    // The observer outlives us: it must not call back into a freed calculator.
    if (ob) ob->onChange = nullptr;
    delete ortho;
}

void Tsun::observerChanged(Tobserver*)
{
    sunValid = false;
    moonValid = false;
}

Tsun::observerState Tsun::saveObserver() const
{
    return {ob->fTZ, ob->fLocal, ob->fgmt, ob->fyear, ob->fmonth, ob->fday};
}

// Puts the moment back field by field: writing it back through juliandate or DateTime
// would round it to whole seconds.
void Tsun::restoreObserver(const observerState& s)
{
    ob->fTZ = s.fTZ;
    ob->fLocal = s.fLocal;
    ob->fgmt = s.fgmt;
    ob->fyear = s.fyear;
    ob->fmonth = s.fmonth;
    ob->fday = s.fday;
    ob->changed();
}

double Tsun::dayNumber()
{
    return ob->juliandate() - epochJD;
}

double Tsun::meanAnomaly(double eps, double varpi)
{
    double M = dayNumber() * twoPi / tropicalYear + eps - varpi;
    if (M >= 0) M -= twoPi * std::trunc(M / twoPi);
    else M -= twoPi * std::trunc(M / twoPi - 1);
    return M;
}

double Tsun::solveKepler(double eps, double varpi, double e)
{
    const double M = meanAnomaly(eps, varpi);
    double E = M;
    for (int k = 0; k < 100; ++k) {
        const double delta = E - e * std::sin(E) - M;
        if (std::fabs(delta) <= 1e-7) break;
        E -= delta / (1 - e * std::cos(E));
    }
    const double c = std::cos(E / 2);
    v = c != 0 ? 2 * std::atan(std::sqrt((1 + e) / (1 - e)) * (std::sin(E / 2) / c)) : M_PI;
    return trig->in2pi(varpi + v);
}

void Tsun::eclipticToEquatorial(double lambda, double beta, double& RA, double& Dec)
{
    if (ob->fyear != currentYear) {
        const double T = (ob->juliandate() - ob->DayOfYear() - 2415020) / 36525;
        obl = (23.452294 - (46.845 * T + 0.0059 * T * T - 0.00181 * T * T * T) / 3600) * d2r;
        currentYear = ob->fyear;
    }
    double sl, cl, sb, cb, se, ce;
    trig->sinCos(lambda, sl, cl);
    trig->sinCos(beta, sb, cb);
    trig->sinCos(obl, se, ce);
    RA = trig->in2pi(trig->arcTan(sl * ce - trig->Tan(beta) * se, cl));
    Dec = trig->ArcSin(sb * ce + cb * se * sl);
}

double Tsun::siderealConstant()
{
    const double T = (ob->juliandate() - ob->DayOfYear() - 2415020) / 36525;
    lastConstant = 24 - (6.6460656 + 2400.051262 * T + 0.00002581 * T * T) + 24.0 * (ob->fyear - 1900);
    return lastConstant;
}

double Tsun::normHours(double h)
{
    if (!std::isfinite(h)) return 0;
    h = std::fmod(h, 24.0);
    if (h < 0) h += 24;
    if (h >= 24) h -= 24;
    return h;
}

double Tsun::localSiderealTime()
{
    const double B = siderealConstant();
    // The day term counts the calendar day of the moment itself, so that a time of day past 24
    // (or below 0) is not counted once in the day and again in the hours.
    const double g = ob->fgmt;
    const double overflow = std::floor(g / 24);
    const double dayIndex = std::round(ob->DayOfYear() - g / 24) + overflow;
    const double hours = g - 24 * overflow;
    return normHours(dayIndex * 0.0657098 - B + ob->flong * 12 / M_PI + hours * 1.002738);
}

void Tsun::GetBearingElevation(double ThisRA, double ThisDec, double& thisElevation, double& ThisBearing)
{
    const double H = normHours(localSiderealTime() - ThisRA * 24 / twoPi) * 15 * d2r;
    lastRA = ThisRA;
    lastDec = ThisDec;
    lastHourA = H;
    double sd, cd, sp, cp, sh, ch;
    trig->sinCos(ThisDec, sd, cd);
    trig->sinCos(ob->flat, sp, cp);
    trig->sinCos(H, sh, ch);
    const double el = trig->ArcSin(sd * sp + cd * cp * ch);
    const double den = cp * std::cos(el);
    double bearing;
    if (std::fabs(den) > 1e-12) {
        bearing = trig->ArcCos((sd - sp * std::sin(el)) / den);
        if (sh > 0) bearing = twoPi - bearing;
    } else {
        // At a pole (or for a body in the zenith) the quotient means nothing; the bearing is then
        // taken from the components of the direction, which stay defined.
        bearing = trig->in2pi(trig->arcTan(-cd * sh, sd * cp - cd * sp * ch));
    }
    thisElevation = el;
    ThisBearing = bearing;
}

void Tsun::sun()
{
    const double lambda = solveKepler(eg, wg, sunEcc);
    eclipticToEquatorial(lambda, 0, SunRA, SunDec);
    double E = 0, B = 0;
    GetBearingElevation(SunRA, SunDec, E, B);
    sunHourA = lastHourA;
    fSunE = E * r2d;
    fSunB = B * r2d;
    const double rho = (1 - sqrecc) / (1 + sunEcc * std::cos(v));
    const double previous = fDistanceToSun;
    fDistanceToSun = rho * sunMeanDistanceKm * 1000;
    const double JD = ob->juliandate();
    if (fLastJD != 0 && fLastJD != JD)
        fVelocityFromSun = (fDistanceToSun - previous) / ((JD - fLastJD) * 24 * 1000);
    fSunDia = 0.533128 / rho;
    sunValid = true;
    fLastJD = JD;
}

void Tsun::Moon()
{
    const double d = dayNumber();
    const double Ms = meanAnomaly(eg, wg);
    const double ls = solveKepler(eg, wg, sunEcc);
    gamma0 = ls;

    const double l = trig->in2pi(13.1763966 * d2r * d + L0);
    const double Mm = trig->in2pi(l - 0.1114041 * d2r * d - P0);
    const double N = trig->in2pi(n0 - 0.0529539 * d2r * d);
    const double sinMs = std::sin(Ms);
    const double Ev = 1.2739 * d2r * std::sin(2 * (l - ls) - Mm);
    const double Ae = 0.1858 * d2r * sinMs;
    const double A3 = 0.37 * d2r * sinMs;
    const double Mm1 = Mm + Ev - Ae - A3;
    const double Ec = 6.2886 * d2r * std::sin(Mm1);

    const double rhoM = (1 - moonEcc * moonEcc) / (1 + moonEcc * std::cos(Mm1 + Ec));
    const double previous = fDistanceToMoon;
    fDistanceToMoon = rhoM * moonMeanDistanceKm * 1000;
    const double JD = ob->juliandate();
    if (flastMoonJD != 0 && flastMoonJD != JD)
        fVelocityFromMoon = (fDistanceToMoon - previous) / ((JD - flastMoonJD) * 24 * 1000);
    flastMoonJD = JD;

    const double A4 = 0.214 * d2r * std::sin(2 * Mm1);
    const double l1 = l + Ev + Ec - Ae + A4;
    const double V = 0.6583 * d2r * std::sin(2 * (l1 - ls));
    const double l2 = l1 + V;
    const double N1 = N - 0.16 * d2r * sinMs;

    double su, cu;
    trig->sinCos(l2 - N1, su, cu);
    const double lambdaM = trig->arcTan(su * std::cos(i), cu) + N1;
    const double betaM = trig->ArcSin(su * std::sin(i));

    fPhase = (1 - std::cos(l2 - ls)) * 50;
    fwaxing = trig->in2pi(l2 - ls) < M_PI;

    Mdia = theta0 / rhoM * r2d;
    MHorizParallax = pi0 / rhoM;
    const double p = MHorizParallax * r2d;
    fpenumbraRadius = p + 0.27;
    fumbraradius = p - 0.27;

    double RA = 0, dec = 0;
    eclipticToEquatorial(lambdaM, betaM, RA, dec);
    MoonGeoRA = RA;
    MoonGeoDec = dec;

    // Parallax: from the centre of the Earth to the observer's place.
    const double H = normHours(localSiderealTime() - RA * 12 / M_PI) * M_PI / 12;
    MoonGeoHourA = H;
    const double phi = ob->flat;
    const double u = std::atan(0.996647 * trig->Tan(phi));
    const double h = ob->altitude / 6378140;
    const double rs = 0.996647 * std::sin(u) + h * std::sin(phi);
    const double rc = std::cos(u) + h * std::cos(phi);
    const double r = rhoM * moonMeanDistanceKm / 6378.16;
    double sH, cH, sD, cD;
    trig->sinCos(H, sH, cH);
    trig->sinCos(dec, sD, cD);
    const double Delta = trig->arcTan(rc * sH, r * cD - rc * cH);
    const double H1 = trig->in2pi(H + Delta);
    const double RA1 = RA - Delta;
    const double X = r * cD * cH - rc;
    const double Z = r * sD - rs;
    const double dec1 = X != 0 ? std::atan(Z * std::cos(H1) / X) : trig->arcTan(Z, std::fabs(r * cD * sH));

    double sa, ca, se, ce, sd1, cd1;
    trig->sinCos(RA1, sa, ca);
    trig->sinCos(obl, se, ce);
    trig->sinCos(dec1, sd1, cd1);
    GammaM = trig->in2pi(trig->arcTan(sa * ce + trig->Tan(dec1) * se, ca));
    BetaM = trig->ArcSin(sd1 * ce - cd1 * se * sa);

    double E = 0, B = 0;
    GetBearingElevation(RA1, dec1, E, B);
    MoonRA = RA1;
    MoonDec = dec1;
    MoonHourA = lastHourA;
    fMoonE = E * r2d;
    fMoonB = B * r2d;
    moonValid = true;
}

double Tsun::sunElevation()
{
    if (!sunValid) sun();
    return fSunE;
}

double Tsun::sunBearing()
{
    if (!sunValid) sun();
    return fSunB;
}

double Tsun::DistanceToSun()
{
    if (!sunValid) sun();
    return fDistanceToSun;
}

double Tsun::SunDiameter()
{
    if (!sunValid) sun();
    return fSunDia;
}

double Tsun::MoonElevation()
{
    if (!moonValid) Moon();
    return fMoonE;
}

double Tsun::MoonBearing()
{
    if (!moonValid) Moon();
    return fMoonB;
}

double Tsun::DistanceToMoon()
{
    if (!moonValid) Moon();
    return fDistanceToMoon;
}

double Tsun::Phase()
{
    if (!moonValid) Moon();
    return fPhase;
}

bool Tsun::waxing()
{
    if (!moonValid) Moon();
    return fwaxing;
}

void Tsun::horizonToVector(double bearing, double elevation, double& x, double& y, double& z)
{
    double sb, cb, se, ce;
    trig->sinCos(bearing * d2r, sb, cb);
    trig->sinCos(elevation * d2r, se, ce);
    x = sb * ce;
    y = cb * ce;
    z = se;
}

double Tsun::sunMoonAngle()
{
    double x1, y1, z1, x2, y2, z2;
    horizonToVector(sunBearing(), sunElevation(), x1, y1, z1);
    horizonToVector(MoonBearing(), MoonElevation(), x2, y2, z2);
    return trig->AngleBetweenLines(x1, y1, z1, 0, 0, 0, x2, y2, z2) * r2d;
}

void Tsun::norm2pi(double& a)
{
    if (!std::isfinite(a)) return;
    while (a > twoPi) a -= twoPi;
    while (a < 0) a += twoPi;
}

// ===================================================================== rise, set and seasons

// The minute scan steps the local time of the observer's date; see sunRiseSetEx.
int Tsun::riseScan(int a, int b, int c, double& bearing)
{
    fSunE = -90;   // so that one sample is always taken
    long long s = 0;
    double E = fSunE;
    while (E < minuteScanThreshold && s < static_cast<long long>(b) * 60) {
        bearing = fSunB;
        ob->setLocalTime((a * 60.0 + s) / 3600);
        E = sunElevation();
        if (E < minuteScanThreshold) s += c;
    }
    return static_cast<int>((a * 60LL + s) / c);
}

int Tsun::setScan(int a, int b, int c, double& bearing)
{
    fSunE = 90;
    long long s = 0;
    double E = fSunE;
    while (E > minuteScanThreshold && s < static_cast<long long>(b - a) * 60) {
        bearing = fSunB;
        ob->setLocalTime((a * 60.0 + s) / 3600);
        E = sunElevation();
        if (E > minuteScanThreshold) s += c;
    }
    return static_cast<int>((a * 60LL + s) / c);
}

void Tsun::SunRiseSet(double& sunRiseTime, double& sunSetTime, double& sunRiseBearing, double& sunSetBearing)
{
    sunRiseSetEx(sunRiseTime, sunSetTime, sunRiseBearing, sunSetBearing, false);
}

void Tsun::sunRiseSetEx(double& sunRiseTime, double& sunSetTime, double& sunRiseBearing, double& sunSetBearing,
                        bool precise)
{
    const observerState saved = saveObserver();
    const int c = precise ? 5 : 60;
    double bearing = fSunB;
    int h = riseScan(0, 43200, 3600, bearing);
    int k = riseScan((h - 1) * 60, h * 60, c, bearing);
    sunRiseTime = (c * static_cast<double>(k) - 1) / 3600;
    sunRiseBearing = bearing;
    h = setScan(720, 1440, 3600, bearing);
    k = setScan((h - 1) * 60, h * 60, c, bearing);
    sunSetTime = (c * static_cast<double>(k) - 1) / 3600;
    sunSetBearing = bearing;
    restoreObserver(saved);
}

// One walk of a tenfold search: samples p + s, p + 2s, ... (s in days) until the crossing test
// passes or a day has gone by. p becomes the last sample. A crossing needs the elevation just
// before the sample on the other side of the threshold, so a body that stays up or down all
// day gives no false result.
bool Tsun::walk(walkKind kind, double& p, double s)
{
    const bool moon = kind != walkKind::sunBelow;
    double E = moon ? fMoonE : fSunE;
    double before = E;
    bool crossed = false;
    for (long k = 1;; ++k) {
        const double t = p + k * s;
        ob->setDateTime(t);
        if (moon) Moon();
        else sun();
        before = E;
        E = moon ? fMoonE : fSunE;
        const bool up = E >= riseThreshold, wasUp = before >= riseThreshold;
        switch (kind) {
        case walkKind::sunBelow:
            crossed = !up;
            break;
        case walkKind::moonUp:
        case walkKind::nextRise:
            crossed = up && !wasUp;
            break;
        case walkKind::moonDown:
        case walkKind::nextSet:
            crossed = !up && wasUp;
            break;
        }
        if (crossed || std::fabs(k * s) >= 1.0) {
            p = t;
            break;
        }
    }
    if (kind == walkKind::sunBelow) return E < riseThreshold && before >= riseThreshold;
    return crossed;
}

bool Tsun::refine(walkKind kind, double& p, double s)
{
    const double limit = 1.1574074074074074e-6;   // 0.1 s
    bool ok = false;
    for (;;) {
        ok = walk(kind, p, s);
        s /= 10;
        if (std::fabs(s) > limit) p -= 15 * s;   // back by one and a half of the previous steps
        if (!(ok && std::fabs(s) > limit)) break;
    }
    return ok;
}

bool Tsun::sunRiseSetDT(TDateTime& sunRisedate, TDateTime& sunSetdate, double& sunRiseBearing, double& sunSetBearing)
{
    const observerState saved = saveObserver();
    const double z = ob->fTZ / 24;
    const double noon = std::trunc(ob->DateTime()) + 0.5 - z;
    const double step = 3000 / daySeconds;

    ob->setDateTime(noon);
    sun();
    double rise = noon;
    bool ok = refine(walkKind::sunBelow, rise, -step);
    const double riseBearing = fSunB;
    double set = noon;
    double setBearing = 0;
    if (ok) {
        ob->setDateTime(noon);
        sun();
        ok = refine(walkKind::sunBelow, set, step);
        setBearing = fSunB;
    }
    restoreObserver(saved);
    sun();
    if (ok) {
        sunRisedate = rise + z;
        sunSetdate = set + z;
        sunRiseBearing = riseBearing;
        sunSetBearing = setBearing;
    }
    return ok;
}

bool Tsun::moonRiseSetDT(TDateTime& moonRisedate, TDateTime& moonSetdate, double& moonRiseBearing,
                         double& moonSetBearing, bool allowPreviousDay)
{
    const observerState saved = saveObserver();
    const double z = ob->fTZ / 24;
    double start = std::trunc(ob->DateTime()) - z;
    const double step = 3000 / daySeconds;

    ob->setDateTime(start);
    sun();
    Moon();
    double rise = start;
    bool ok = refine(walkKind::moonUp, rise, step);
    if (!ok && allowPreviousDay) {
        start -= 0.5;
        ob->setDateTime(start);
        sun();
        Moon();
        rise = start;
        ok = refine(walkKind::moonUp, rise, step);
    }
    if (!ok) {
        restoreObserver(saved);
        sun();
        Moon();
        return false;
    }
    const double riseBearing = fMoonB;
    double set = rise;
    const bool setFound = refine(walkKind::moonDown, set, step);
    const double setBearing = fMoonB;
    restoreObserver(saved);
    sun();
    Moon();
    moonRisedate = rise + z;
    moonRiseBearing = riseBearing;
    if (setFound) {
        moonSetdate = set + z;
        moonSetBearing = setBearing;
    }
    return true;
}

bool Tsun::NextMoonRiseDT(TDateTime& moonRisedate, double& moonRiseBearing)
{
    const observerState saved = saveObserver();
    sun();
    Moon();
    double p = ob->DateTime();
    const bool ok = refine(walkKind::nextRise, p, 3000 / daySeconds);
    const double bearing = fMoonB;
    restoreObserver(saved);
    sun();
    Moon();
    if (ok) {
        moonRisedate = p;
        moonRiseBearing = bearing;
    }
    return ok;
}

bool Tsun::NextMoonSetDT(TDateTime& moonSetdate, double& moonSetBearing)
{
    const observerState saved = saveObserver();
    sun();
    Moon();
    double p = ob->DateTime();
    const bool ok = refine(walkKind::nextSet, p, 3000 / daySeconds);
    const double bearing = fMoonB;
    restoreObserver(saved);
    sun();
    Moon();
    if (ok) {
        moonSetdate = p;
        moonSetBearing = bearing;
    }
    return ok;
}

// Julian-date walk: stops at the first sample above (or below) the threshold; fails after a day.
bool Tsun::julianWalk(bool moon, bool above, double& p, double s, double threshold)
{
    for (long k = 1;; ++k) {
        const double t = p + k * s;
        ob->setJuliandate(t);
        if (moon) Moon();
        else sun();
        const double E = moon ? fMoonE : fSunE;
        if (above ? E > threshold : E < threshold) {
            p = t;
            return true;
        }
        if (std::fabs(k * s) >= 1.0) {
            p = t;
            return false;
        }
    }
}

bool Tsun::sunRiseSetEx2(double& sunRiseJdate, double& sunSetJdate, double& sunRiseBearing, double& sunSetBearing,
                         bool precise)
{
    const observerState saved = saveObserver();
    const double start = ob->juliandate();
    const double s = (precise ? 5 : 60) / daySeconds;
    const bool up = sunElevation() > minuteScanThreshold;
    double rise = start;
    bool ok = up ? julianWalk(false, false, rise, -s, minuteScanThreshold)
                 : julianWalk(false, true, rise, s, minuteScanThreshold);
    if (ok) {
        sunRiseJdate = rise;
        sunRiseBearing = fSunB;
        double set = rise + s;
        ok = julianWalk(false, false, set, s, minuteScanThreshold);
        if (ok) {
            sunSetJdate = set;
            sunSetBearing = fSunB;
        }
    }
    restoreObserver(saved);
    sun();
    return ok;
}

bool Tsun::moonRiseSetEx2(double& moonRiseJdate, double& moonSetJdate, double& moonRiseBearing,
                          double& moonSetBearing, bool)
{
    const double threshold = -0.26;
    const observerState saved = saveObserver();
    const double start = ob->juliandate();
    const double s = 1800 / daySeconds;
    const bool up = MoonElevation() > threshold;
    double rise = start;
    bool ok = up ? julianWalk(true, false, rise, -s, threshold) : julianWalk(true, true, rise, s, threshold);
    if (ok) {
        moonRiseJdate = rise;
        moonRiseBearing = fMoonB;
        double set = rise + s;
        ok = julianWalk(true, false, set, s, threshold);
        if (ok) {
            moonSetJdate = set;
            moonSetBearing = fMoonB;
        }
    }
    restoreObserver(saved);
    Moon();
    if (!ok) beep();
    return ok;
}

bool Tsun::bodyUp(const QString& name, bool& known)
{
    known = true;
    if (name.isEmpty()) return MoonElevation() > 0;
    double E = 0, B = 0;
    known = NamedPlanet(E, B, name) != 0;
    return E > 0;
}

bool Tsun::bodyRiseSet(bool forward, const QString& name, int& day, int& month, int& year, double& hours,
                       bool& rise)
{
    // A body may stay up or down for days (the moon near the poles) or years (a planet there):
    // past a year of hourly samples the search gives up.
    const long maxSamples = 366 * 24 + 200;
    const observerState saved = saveObserver();
    bool known = true;
    bool up = bodyUp(name, known);
    if (!known) {
        restoreObserver(saved);
        return false;
    }
    const bool r = !up;
    double step = forward ? 1 : -1;
    long samples = 0;
    do {
        bool now = up;
        do {
            if (++samples > maxSamples) {
                restoreObserver(saved);
                return false;
            }
            ob->setGmt(ob->fgmt + step);
            now = bodyUp(name, known);
        } while (now == up);
        step = -step / 10;
        up = !up;
    } while (std::fabs(step) >= 0.0016666666666666668);

    double h = ob->fgmt;
    int d = ob->fday, m = ob->fmonth, y = ob->fyear;
    if (h >= 24) {
        const double n = std::trunc(h / 24);
        h = (h / 24 - n) * 24;
        Tobserver::addDays(n, d, m, y);
    } else if (h < 0) {
        int n = 0;
        while (h < 0) {
            h += 24;
            ++n;
        }
        Tobserver::addDays(-n, d, m, y);
    }
    restoreObserver(saved);
    day = d;
    month = m;
    year = y;
    hours = h;
    rise = r;
    return true;
}

bool Tsun::GetNextMoonRiseSet(int& day, int& month, int& year, double& hours, bool& rise)
{
    return bodyRiseSet(true, QString(), day, month, year, hours, rise);
}

bool Tsun::GetLastMoonRiseSet(int& day, int& month, int& year, double& hours, bool& rise)
{
    if (!bodyRiseSet(false, QString(), day, month, year, hours, rise)) return false;
    rise = !rise;
    return true;
}

TDateTime Tsun::seasonDate(int year, int month, double angle)
{
    const observerState saved = saveObserver();
    ob->setYear(year);
    ob->setMonth(month);
    ob->setDay(15);
    ob->setGmt(0);
    auto rightAscension = [&]() {
        const double lambda = solveKepler(eg, wg, sunEcc);
        eclipticToEquatorial(lambda, 0, SunRA, SunDec);
        double RA = SunRA;
        if (month == 3)
            while (RA > M_PI) RA -= twoPi;
        return RA;
    };
    double RA = rightAscension();   // also makes the observer's cached Julian date valid
    bool below = RA < angle;
    double step = 1;
    // The step is added to the cached Julian date directly; the calendar fields stay as set.
    for (int guard = 0; guard < 100000; ++guard) {
        ob->fDate += step;
        RA = rightAscension();
        if ((RA < angle) != below) {
            step = -step / 10;
            below = !below;
        }
        if (std::fabs(step) < 1e-6) break;
    }
    const TDateTime result = jdToDateTime(ob->fDate);
    restoreObserver(saved);
    return result;
}

TDateTime Tsun::vernalEquinox(int year) { return seasonDate(year, 3, 0); }
TDateTime Tsun::summerSolstice(int year) { return seasonDate(year, 6, M_PI / 2); }
TDateTime Tsun::autumnalEquinox(int year) { return seasonDate(year, 9, M_PI); }
TDateTime Tsun::winterSolstice(int year) { return seasonDate(year, 12, 3 * M_PI / 2); }

// ===================================================================== planets and sky coordinates

namespace {
struct planetElements {
    const char* name;
    double Tp, eps, varpi, e, a, incl, node;
};
const planetElements planetTable[] = {
    {"mercury", 0.24085, 231.2973, 77.1442128, 0.2056306, 0.3870986, 7.0043579, 48.0941733},
    {"venus", 0.61521, 355.73352, 131.2895792, 0.0067826, 0.7233316, 3.394435, 76.4997524},
    {"mars", 1.88089, 126.30783, 335.6908166, 0.0933865, 1.5236883, 1.8498011, 49.4032001},
    {"jupiter", 11.86224, 146.966365, 14.0095493, 0.0484658, 5.202561, 1.3041819, 100.2520175},
    {"saturn", 29.45771, 165.322242, 92.6653974, 0.0556155, 9.554747, 2.4893741, 113.4888341},
    {"uranus", 84.01247, 228.0708551, 172.7363288, 0.0463232, 19.21814, 0.7729895, 73.8768642},
    {"neptune", 164.76558, 260.3578998, 47.8672148, 0.0090021, 30.10957, 1.7716017, 131.5606494},
};
}

double Tsun::planetPosition(double& RA, double& Dec, double Tp, double eps, double varpi, double e, double a,
                            double incl, double node)
{
    eps *= d2r;
    varpi *= d2r;
    incl *= d2r;
    node *= d2r;
    const double d = dayNumber();
    const double k = twoPi / tropicalYear;

    const double Np = k * d / Tp;
    const double Mp = Np + eps - varpi;
    double l = Np + 2 * e * std::sin(Mp) + eps;
    norm2pi(l);
    const double vp = l - varpi;
    const double r = a * (1 - e * e) / (1 + e * std::cos(vp));

    const double Ne = k * d / 1.00004;
    const double Me = Ne + (98.833540 - 102.596403) * d2r;
    const double L = Ne + 0.033436 * std::sin(Me) + 98.833540 * d2r;
    const double ve = L - 102.596403 * d2r;
    const double R = (1 - sunEcc * sunEcc) / (1 + sunEcc * std::cos(ve));

    const double psi = trig->ArcSin(std::sin(l - node) * std::sin(incl));
    const double y = std::sin(l - node) * std::cos(incl);
    const double x = std::cos(l - node);
    double t = x == 0 ? (y < 0 ? -M_PI / 2 : M_PI / 2) : std::atan(std::fabs(y) / std::fabs(x));
    if (x != 0) {
        if (y < 0 && x > 0) t = -t;
        else if (y > 0 && x < 0) t = M_PI - t;
        else if (y < 0 && x < 0) t = t - M_PI;
    }
    const double lp = t + node;
    const double rp = r * std::cos(psi);

    const double A = trig->arcTan(rp * std::sin(L - lp), R - rp * std::cos(L - lp));
    const double lambda = M_PI + L + A;
    double beta = trig->arcTan(rp * trig->Tan(psi) * std::sin(lambda - lp), R * std::sin(lp - L));
    if (beta > M_PI / 2) beta -= M_PI;
    else if (beta < -M_PI / 2) beta += M_PI;

    double sl, cl, sb, cb;
    trig->sinCos(lambda, sl, cl);
    trig->sinCos(beta, sb, cb);
    const double se = std::sin(fixedObliquity), ce = std::cos(fixedObliquity);
    RA = trig->arcTan(sl * ce - trig->Tan(beta) * se, cl);
    Dec = trig->ArcSin(sb * ce + cb * se * sl);

    const double rho = std::sqrt(R * R + r * r - 2 * R * r * std::cos(l - L));
    return rho * sunMeanDistanceKm * 1000;
}

bool Tsun::planetRow(const QString& name, double& RA, double& Dec, double& distance)
{
    const QString lower = name.toLower();
    for (const auto& row : planetTable) {
        if (lower == QLatin1String(row.name)) {
            distance = planetPosition(RA, Dec, row.Tp, row.eps, row.varpi, row.e, row.a, row.incl, row.node);
            return true;
        }
    }
    return false;
}

double Tsun::NamedPlanet(double& ra, double& de, double j, const QString& name)
{
    const observerState saved = saveObserver();
    ob->setJuliandate(j);
    double distance = 0;
    planetRow(name, ra, de, distance);
    restoreObserver(saved);
    return distance;
}

double Tsun::NamedPlanet(double& planetE, double& planetB, const QString& name)
{
    double ra = 0, de = 0, distance = 0;
    if (!planetRow(name, ra, de, distance)) return 0;
    GetBearingElevation(ra, de, planetE, planetB);
    return distance;
}

void Tsun::EclipticToRADEC(double lon, double lat, double& RA, double& DEC)
{
    double sl, cl, sb, cb;
    trig->sinCos(lon, sl, cl);
    trig->sinCos(lat, sb, cb);
    const double se = std::sin(fixedObliquity), ce = std::cos(fixedObliquity);
    RA = trig->arcTan(sl * ce - trig->Tan(lat) * se, cl);
    DEC = trig->ArcSin(sb * ce + cb * se * sl);
}

namespace {
const double galacticPoleRA = 192.25 * d2r;
const double galacticPoleDec = 27.4 * d2r;
const double galacticNode = 33 * d2r;
}

void Tsun::GalacticToRADEC(double lon, double lat, double& RA, double& DEC)
{
    double sb, cb, sn, cn;
    trig->sinCos(lat, sb, cb);
    trig->sinCos(lon - galacticNode, sn, cn);
    const double sp = std::sin(galacticPoleDec), cp = std::cos(galacticPoleDec);
    DEC = trig->ArcSin(cb * cp * sn + sb * sp);
    RA = trig->in2pi(trig->arcTan(cb * cn, sb * cp - cb * sp * sn) + galacticPoleRA);
}

void Tsun::RAdecToGalactic(double& lon, double& lat, double RAhours, double dec)
{
    double sa, ca, sd, cd;
    trig->sinCos(RAhours * 15 * d2r - galacticPoleRA, sa, ca);
    trig->sinCos(dec, sd, cd);
    const double sp = std::sin(galacticPoleDec), cp = std::cos(galacticPoleDec);
    const double b = trig->ArcSin(ca * cd * cp + sd * sp);
    lat = b;
    lon = trig->in2pi(trig->arcTan(sd - std::sin(b) * sp, sa * cd * cp) + galacticNode);
}

void Tsun::BearingElevationToRAdec(double& RAhours, double& dec, double elevation, double bearing)
{
    double sp, cp, se, ce, sa, ca;
    trig->sinCos(ob->flat, sp, cp);
    trig->sinCos(elevation, se, ce);
    trig->sinCos(bearing, sa, ca);
    const double s = se * sp + ce * cp * ca;
    dec = trig->ArcSin(s);
    const double den = std::cos(dec) * cp;
    double H;
    if (std::fabs(den) > 1e-12) {
        H = trig->ArcCos((se - s * sp) / den);
        if (sa > 0) H = twoPi - H;
    } else {
        H = trig->in2pi(trig->arcTan(-sa * ce, se * cp - ce * sp * ca));   // at a pole, or the celestial pole
    }
    RAhours = localSiderealTime() - H * r2d / 15;
    if (RAhours < 0) RAhours += 24;
}

void Tsun::BearingElevationToGalactic(double& lon, double& lat, double elevation, double bearing)
{
    double RAhours = 0, dec = 0;
    BearingElevationToRAdec(RAhours, dec, elevation, bearing);
    RAdecToGalactic(lon, lat, RAhours, dec);
}

// ===================================================================== moon phase shape and terminator

double Tsun::moonShade(Tpoints& shape, int xi, int yi, double radius, double phase)
{
    // Turned so that the lit limb faces the sun as seen from the observer (this re-centres ortho).
    const double b = ortho->OrthoBearing(MoonBearing(), MoonElevation(), sunBearing(), sunElevation());
    const double rotation = -M_PI / 2 - b * d2r;
    return moonShade(shape, xi, yi, radius, phase, rotation, false);
}

double Tsun::moonShade(Tpoints& shape, int xi, int yi, double radius, double phase, double rotation)
{
    return moonShade(shape, xi, yi, radius, phase, rotation, false);
}

double Tsun::moonShade(Tpoints& shape, int xi, int yi, double radius, double phase, double rotation, bool asLight)
{
    const double k = -(phase - 50) / 50;
    shape.clear();
    shape.reserve(181);
    for (int n = 0; n <= 180; ++n) {
        const double a = n * M_PI / 90;
        double b, c;
        trig->sinCos(a, b, c);
        if (!asLight && n < 90) b *= k;
        else if (asLight && n > 90) b *= -k;
        const double d = std::sqrt(b * b + c * c);
        double se, ce;
        trig->sinCos(trig->arcTan(b, c) - rotation, se, ce);
        shape.push_back(QPoint(xi - roundEven(radius * d * se), yi + roundEven(radius * d * ce)));
    }
    return rotation;
}

double Tsun::terminator(double longitude, double sunlat, double sunlong)
{
    double a = longitude + sunlong + 180;
    if (a > 360) a -= 360;
    else if (a < 0) a += 360;
    const double b = std::fabs(a - 180);
    // tan(latitude) = -cos(hour angle) / tan(declination): the boundary runs on the side away
    // from the pole that the sun faces. A sun on the equator takes the limit of one just north
    // of it, so the answer does not jump there; on the meridian of the terminator every
    // latitude is on the boundary, and the equator is given.
    if (sunlat == 0) return b < 90 ? -90 : b > 90 ? 90 : 0;
    return std::atan(-std::cos(b * d2r) / trig->Tan(sunlat * d2r)) * r2d;
}
