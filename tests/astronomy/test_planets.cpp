#include "test_astro.h"
#include "i_Sun.h"
#include <memory>

namespace {
class PlanetTest : public SkyTest {
protected:
    void SetUp() override
    {
        SkyTest::SetUp();
        at(2021, 8, 3, 21.5, 47.3, 8.5);
    }
};
}

TEST_F(PlanetTest, PositionsAgainstReferenceEphemerides)
{
    // Geocentric positions (mean equator and equinox of date) from a modern planetary theory;
    // Venus 1992-12-20 is also the textbook's worked example (21h04m41.5s, -18 53' 17").
    // The element table's periods drift about 0.015 degree a year away from 1980, which is
    // the method's own limit for the later dates.
    struct Case { const char* name; int y, m, d; double raHours, dec, tol; } cases[] = {
        {"venus", 1992, 12, 20, 21.0782, -18.8884, 0.3},
        {"venus", 2010, 1, 1, 18.5716, -23.6412, 0.5},
        {"venus", 2024, 6, 1, 4.5609, 21.7481, 0.7},
        {"jupiter", 1992, 12, 20, 12.7854, -3.6961, 1},
        {"jupiter", 2010, 1, 1, 21.9282, -13.6077, 1},
        {"jupiter", 2024, 6, 1, 3.9640, 19.7423, 1},
        {"saturn", 1992, 12, 20, 21.1947, -17.2631, 1},
        {"saturn", 2010, 1, 1, 12.3358, 0.3136, 1},
        {"saturn", 2024, 6, 1, 23.3587, -6.1647, 1},
        {"mercury", 1992, 12, 20, 16.5665, -20.8927, 0.3},
        {"mercury", 2024, 6, 1, 3.5710, 17.7640, 0.3},
        {"mars", 1992, 12, 20, 7.8089, 24.5955, 1},
        {"mars", 2010, 1, 1, 9.4973, 18.7571, 1},
    };
    for (const Case& c : cases) {
        double ra = 0, de = 0;
        const double dist = s->NamedPlanet(ra, de, jdOf(c.d, c.m, c.y, 0), c.name);
        EXPECT_GT(dist, 0);
        EXPECT_GE(ra, -M_PI);
        EXPECT_LE(ra, M_PI);
        EXPECT_LT(arcDegrees(ra * kR2D, de * kR2D, c.raHours * 15, c.dec), c.tol) << c.name << " " << c.y;
    }
    // The method's own Venus of the worked example.
    double ra = 0, de = 0;
    s->NamedPlanet(ra, de, jdOf(20, 12, 1992, 0), "venus");
    EXPECT_NEAR(std::fmod(ra * 12 / M_PI + 24, 24), 21.0665, 0.001);
    EXPECT_NEAR(de * kR2D, -18.94, 0.01);
}

TEST_F(PlanetTest, NamesAndTheObserver)
{
    const double jd = ob.juliandate(), gmt = ob.gmt();
    double ra1 = 0, de1 = 0, ra2 = 0, de2 = 0;
    const double d1 = s->NamedPlanet(ra1, de1, 2459000.5, "mars");
    const double d2 = s->NamedPlanet(ra2, de2, 2459000.5, "MaRs");
    EXPECT_EQ(d1, d2);
    EXPECT_EQ(ra1, ra2);
    EXPECT_EQ(de1, de2);
    EXPECT_EQ(ob.juliandate(), jd);   // the observer is as it was
    EXPECT_EQ(ob.gmt(), gmt);

    double ra = 7, de = 8;
    EXPECT_EQ(s->NamedPlanet(ra, de, 2459000.5, "pluto"), 0);
    EXPECT_EQ(ra, 7);
    EXPECT_EQ(de, 8);
    double e = 5, b = 6;
    EXPECT_EQ(s->NamedPlanet(e, b, "pluto"), 0);
    EXPECT_EQ(e, 5);
    EXPECT_EQ(b, 6);
}

TEST_F(PlanetTest, HorizonPositionNow)
{
    double ra = 0, de = 0, e = 0, b = 0, e2 = 0, b2 = 0;
    const double dist = s->NamedPlanet(ra, de, ob.juliandate(), "Jupiter");
    EXPECT_EQ(s->NamedPlanet(e, b, "jupiter"), dist);
    s->GetBearingElevation(ra, de, e2, b2);
    EXPECT_DOUBLE_EQ(e, e2);
    EXPECT_DOUBLE_EQ(b, b2);
}

TEST_F(PlanetTest, EclipticAndGalacticConversions)
{
    double ra = 1, dec = 1;
    s->EclipticToRADEC(0, 0, ra, dec);
    EXPECT_NEAR(ra, 0, 1e-12);
    EXPECT_NEAR(dec, 0, 1e-12);
    s->EclipticToRADEC(M_PI / 2, 0, ra, dec);
    EXPECT_NEAR(ra, M_PI / 2, 1e-12);
    EXPECT_NEAR(dec * kR2D, 23.441884, 1e-9);

    s->GalacticToRADEC(33 * kD2R, 0, ra, dec);
    EXPECT_NEAR(ra * kR2D, 282.25, 1e-9);
    EXPECT_NEAR(dec, 0, 1e-12);

    // Textbook example: 10h21m00s, +10 03' 11" is l = 232 14' 52", b = +51 07' 20".
    double l = 0, b = 0;
    s->RAdecToGalactic(l, b, 10.35, (10 + 3 / 60.0 + 11 / 3600.0) * kD2R);
    EXPECT_NEAR(l * kR2D, 232 + 14 / 60.0 + 52 / 3600.0, 1.0 / 3600);
    EXPECT_NEAR(b * kR2D, 51 + 7 / 60.0 + 20 / 3600.0, 1.0 / 3600);

    for (double gl : {0.0, 1.0, 2.5, 4.0, 6.0})
        for (double gb : {-1.2, -0.3, 0.0, 0.7, 1.5}) {
            s->GalacticToRADEC(gl, gb, ra, dec);
            EXPECT_GE(ra, 0);
            EXPECT_LE(ra, 2 * M_PI);
            s->RAdecToGalactic(l, b, ra * 12 / M_PI, dec);
            EXPECT_LT(arcDegrees(l * kR2D, b * kR2D, gl * kR2D, gb * kR2D), 1e-9);
        }
}

TEST_F(PlanetTest, HorizonToEquatorialAndBack)
{
    for (double lat : {47.3, -33.0, 0.0, 89.9})
        for (double el : {-20.0, 0.0, 15.0, 60.0})
            for (double bearing : {10.0, 95.0, 180.0, 270.0, 350.0}) {
                ob.setLat(lat);
                double raHours = 0, dec = 0, e = 0, b = 0;
                s->BearingElevationToRAdec(raHours, dec, el * kD2R, bearing * kD2R);
                EXPECT_GE(raHours, 0);
                EXPECT_LT(raHours, 24);
                s->GetBearingElevation(raHours * M_PI / 12, dec, e, b);
                EXPECT_NEAR(e * kR2D, el, 1e-6) << lat << " " << el << " " << bearing;
                EXPECT_NEAR(angleDiff(b * kR2D, bearing), 0, 1e-4) << lat << " " << el << " " << bearing;

                double gl = 0, gb = 0, gl2 = 0, gb2 = 0;
                s->BearingElevationToGalactic(gl, gb, el * kD2R, bearing * kD2R);
                s->RAdecToGalactic(gl2, gb2, raHours, dec);
                EXPECT_DOUBLE_EQ(gl, gl2);
                EXPECT_DOUBLE_EQ(gb, gb2);
            }
    ob.setLat(90);
    double raHours = 0, dec = 0;
    s->BearingElevationToRAdec(raHours, dec, 30 * kD2R, 45 * kD2R);
    EXPECT_NEAR(dec * kR2D, 30, 1e-9);
    EXPECT_TRUE(std::isfinite(raHours));
}
