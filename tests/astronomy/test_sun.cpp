#include "test_astro.h"
#include "i_Sun.h"
#include <memory>

namespace {
constexpr double AU = 149597870700.0;

class SunTest : public SkyTest {
protected:
    // Ecliptic longitude and latitude (degrees) of an equatorial position, with the method's
    // obliquity of the observer's year.
    void ecliptic(double ra, double dec, double& lambda, double& beta)
    {
        const double T = (jdOf(1, 1, ob.year(), 0) - 2415020) / 36525;
        const double e = (23.452294 - (46.845 * T + 0.0059 * T * T - 0.00181 * T * T * T) / 3600) * kD2R;
        lambda = std::fmod(std::atan2(std::sin(ra) * std::cos(e) + std::tan(dec) * std::sin(e), std::cos(ra)) * kR2D + 360, 360.0);
        beta = std::asin(std::sin(dec) * std::cos(e) - std::cos(dec) * std::sin(e) * std::sin(ra)) * kR2D;
    }
    // Greenwich sidereal time in hours, through the sun's hour angle at longitude 0.
    double siderealHours()
    {
        s->sun();
        return std::fmod((s->sunHourA + s->SunRA) * 12 / M_PI + 48, 24.0);
    }
};

double hms(double h, double m, double sec) { return h + m / 60 + sec / 3600; }
double dms(double d, double m, double sec) { return (d < 0 ? -1 : 1) * (std::fabs(d) + m / 60 + sec / 3600); }
}

TEST_F(SunTest, SunAgainstTheTextbookExample)
{
    at(1992, 10, 13, 0);
    s->sun();
    // Published: apparent right ascension 13h13m31.4s, declination -7 47' 06", distance 0.99766 AU.
    EXPECT_NEAR(s->SunRA * kR2D, 198.38083, 0.01);
    EXPECT_NEAR(s->SunDec * kR2D, -7.78507, 0.01);
    EXPECT_NEAR(s->DistanceToSun() / AU, 0.99766, 1e-4);
    EXPECT_NEAR(s->SunDiameter(), 0.533128 * 149598500e3 / s->DistanceToSun(), 1e-12);
    double lambda = 0, beta = 0;
    ecliptic(s->SunRA, s->SunDec, lambda, beta);
    EXPECT_NEAR(lambda, 199.9095, 0.0005);   // the method's own longitude
    EXPECT_NEAR(beta, 0, 1e-9);
    EXPECT_NEAR(s->DistanceToSun() / 149598500e3, 0.99760, 0.00001);
}

TEST_F(SunTest, SiderealTimeAgainstTheTextbookExamples)
{
    at(1987, 4, 10, 0);
    EXPECT_NEAR(siderealHours(), hms(13, 10, 46.29), 0.05 / 3600);    // the method
    EXPECT_NEAR(siderealHours(), hms(13, 10, 46.3668), 0.5 / 3600);  // published
    at(1987, 4, 10, hms(19, 21, 0));
    EXPECT_NEAR(siderealHours(), hms(8, 34, 57.02), 0.05 / 3600);
    EXPECT_NEAR(siderealHours(), hms(8, 34, 57.0896), 0.5 / 3600);
}

TEST_F(SunTest, HorizonCoordinatesAgainstTheTextbookExample)
{
    // Venus seen from Washington at 1987-04-10 19:21:00 UT: azimuth 68.0337 degrees west of
    // south (bearing 248.0337), altitude 15.1249.
    at(1987, 4, 10, hms(19, 21, 0), dms(38, 55, 17), -dms(77, 3, 56));
    double el = 0, b = 0;
    s->GetBearingElevation(hms(23, 9, 16.641) * 15 * kD2R, dms(-6, 43, 11.61) * kD2R, el, b);
    EXPECT_NEAR(b * kR2D, 248.0337, 0.01);
    EXPECT_NEAR(el * kR2D, 15.1249, 0.01);
    EXPECT_DOUBLE_EQ(s->lastRA, hms(23, 9, 16.641) * 15 * kD2R);
}

TEST_F(SunTest, MoonAgainstTheTextbookExample)
{
    at(1992, 4, 12, 0, 51.5, -0.1);
    s->Moon();
    // Published: apparent right ascension 134.688470, declination 13.768368, distance 368409.7 km.
    EXPECT_NEAR(s->MoonGeoRA * kR2D, 134.688470, 0.1);
    EXPECT_NEAR(s->MoonGeoDec * kR2D, 13.768368, 0.1);
    EXPECT_NEAR(s->DistanceToMoon() / 1000, 368409.7, 368409.7 * 0.02);
    EXPECT_NEAR(s->DistanceToMoon() / 1000, 363349, 5);   // the method's own distance
    double lambda = 0, beta = 0;
    ecliptic(s->MoonGeoRA, s->MoonGeoDec, lambda, beta);
    EXPECT_NEAR(lambda, 133.194, 0.001);   // the method's own; published 133.162655, -3.229126
    EXPECT_NEAR(beta, -3.240, 0.001);
    EXPECT_NEAR(lambda, 133.162655, 0.1);
    EXPECT_NEAR(beta, -3.229126, 0.1);
    // The topocentric place differs from the geocentric one by less than the parallax.
    const double parallax = 0.9507 * 384401e3 / s->DistanceToMoon();
    EXPECT_LT(arcDegrees(s->MoonRA * kR2D, s->MoonDec * kR2D, s->MoonGeoRA * kR2D, s->MoonGeoDec * kR2D),
              parallax + 1e-9);
    EXPECT_NEAR(s->UmbraRadius(), s->PenUmbraRadius() - 0.54, 1e-12);
    EXPECT_NEAR(s->MoonDiameter(), 0.5181 * 384401e3 / s->DistanceToMoon(), 1e-9);
}

TEST_F(SunTest, PhaseAtPublishedFullAndNewMoons)
{
    struct Case { int y, m, d; double gmt; bool full; } cases[] = {
        {2000, 1, 6, hms(18, 14, 0), false},
        {2000, 1, 21, hms(4, 40, 0), true},
        {2024, 3, 25, hms(7, 0, 0), true},
        {2024, 4, 8, hms(18, 21, 0), false},
    };
    for (const Case& c : cases) {
        at(c.y, c.m, c.d, c.gmt);
        const double phase = s->Phase();
        if (c.full) EXPECT_GT(phase, 99.99) << c.y << "-" << c.m << "-" << c.d;
        else EXPECT_LT(phase, 0.01) << c.y << "-" << c.m << "-" << c.d;
        at(c.y, c.m, c.d, c.gmt - 6);
        EXPECT_EQ(s->waxing(), c.full) << "waxing before full, waning before new";
        at(c.y, c.m, c.d, c.gmt + 6);
        EXPECT_EQ(s->waxing(), !c.full);
    }
}

TEST_F(SunTest, AMomentPastMidnightIsTheSameMomentOnTheNextDay)
{
    struct Case { int y1, m1, d1; double g1; int y2, m2, d2; double g2; double tol; } cases[] = {
        {2021, 6, 10, 25, 2021, 6, 11, 1, 1e-9},
        {2021, 6, 10, -1, 2021, 6, 9, 23, 1e-9},
        {2021, 6, 10, 49.5, 2021, 6, 12, 1.5, 1e-9},
        {2020, 12, 31, 25, 2021, 1, 1, 1, 1e-5},   // across the year the yearly constants differ by 0.04 s
    };
    for (const Case& c : cases) {
        at(c.y1, c.m1, c.d1, c.g1, 48, 11);
        s->sun();
        const double h1 = s->sunHourA, e1 = s->sunElevation(), b1 = s->sunBearing();
        s->Moon();
        const double m1 = s->MoonHourA;
        at(c.y2, c.m2, c.d2, c.g2, 48, 11);
        s->sun();
        EXPECT_NEAR(s->sunHourA, h1, c.tol) << c.d1 << " " << c.g1;
        EXPECT_NEAR(s->sunElevation(), e1, c.tol * 100);
        EXPECT_NEAR(s->sunBearing(), b1, c.tol * 100);
        s->Moon();
        EXPECT_NEAR(s->MoonHourA, m1, c.tol);
    }
}

TEST_F(SunTest, GeocentricMoonDoesNotDependOnThePlace)
{
    at(2023, 8, 30, 20, 52, 0);
    s->Moon();
    const double ra = s->MoonGeoRA, dec = s->MoonGeoDec, topoDec = s->MoonDec;
    const double subLunar = std::remainder(-s->MoonGeoHourA + 0.0, 2 * M_PI);
    ob.setLat(-35);
    ob.setLon(149);
    s->Moon();
    EXPECT_DOUBLE_EQ(s->MoonGeoRA, ra);
    EXPECT_DOUBLE_EQ(s->MoonGeoDec, dec);
    EXPECT_GT(std::fabs(s->MoonDec - topoDec), 0.2 * kD2R);   // seen from the two places it differs
    EXPECT_NEAR(std::remainder(-s->MoonGeoHourA + 149 * kD2R - subLunar, 2 * M_PI), 0, 1e-9);
}

TEST_F(SunTest, CachesAndVelocities)
{
    at(2022, 3, 1, 6, 40, 10);
    EXPECT_EQ(s->VelocityFromSun(), 0);
    s->sun();
    EXPECT_EQ(s->VelocityFromSun(), 0);
    s->sun();   // same moment: no rate yet
    EXPECT_EQ(s->VelocityFromSun(), 0);
    const double d1 = s->DistanceToSun();
    ob.setGmt(7);
    const double d2 = s->DistanceToSun();   // recomputed through the property
    EXPECT_NE(d1, d2);
    EXPECT_NEAR(s->VelocityFromSun(), (d2 - d1) / 1000, 1e-5);

    s->Moon();
    const double m1 = s->DistanceToMoon(), dia = s->MoonDiameter();
    ob.setGmt(8);
    EXPECT_EQ(s->MoonDiameter(), dia);   // not a computing property
    const double m2 = s->DistanceToMoon();
    EXPECT_NEAR(s->VelocityFromMoon(), (m2 - m1) / 1000, 1e-5);
    EXPECT_NE(s->MoonDiameter(), dia);
}

TEST_F(SunTest, SunMoonAngleMatchesTheEquatorialSeparation)
{
    at(2019, 7, 2, 19, -30, -70);
    const double angle = s->sunMoonAngle();
    EXPECT_NEAR(angle, arcDegrees(s->SunRA * kR2D, s->SunDec * kR2D, s->MoonRA * kR2D, s->MoonDec * kR2D), 1e-6);
}

TEST_F(SunTest, HomeAtAPole)
{
    for (double lat : {90.0, -90.0}) {
        at(2021, 6, 21, 12, lat, 0);
        const double e = s->sunElevation(), b = s->sunBearing();
        ASSERT_TRUE(std::isfinite(e) && std::isfinite(b));
        EXPECT_NEAR(e, (lat > 0 ? 1 : -1) * s->SunDec * kR2D, 1e-6);
        EXPECT_GE(b, 0);
        EXPECT_LE(b, 360);
        EXPECT_TRUE(std::isfinite(s->MoonElevation()) && std::isfinite(s->MoonBearing()));
    }
}

TEST_F(SunTest, ObserverChangesAfterTheCalculatorIsGoneAreHarmless)
{
    auto t = std::make_unique<Tsun>(&ob);
    ASSERT_TRUE(ob.onChange);
    t.reset();
    EXPECT_FALSE(ob.onChange);   // the freed calculator's hook is gone
    ob.setTimeZone(1);
    ob.setGmt(3);
    EXPECT_EQ(ob.gmt(), 3);
    EXPECT_EQ(ob.LocalTime(), 4);
    // a new calculator on the same observer hears of its changes again
    Tsun again(&ob);
    at(2024, 1, 3, 12);
    const double perihelion = again.DistanceToSun();
    ob.setMonth(7);
    EXPECT_GT(again.DistanceToSun(), perihelion * 1.03);
}
