#include "test_astro.h"
#include "i_Sun.h"
#include <memory>

namespace {
double area(const Tpoints& p)
{
    double a = 0;
    for (size_t k = 0; k + 1 < p.size(); ++k) a += double(p[k].x()) * p[k + 1].y() - double(p[k + 1].x()) * p[k].y();
    return std::fabs(a) / 2;
}

using ShadeTest = SkyTest;
}

TEST_F(ShadeTest, ShapeAreaFollowsThePhase)
{
    const double r = 200;
    for (double phase : {0.0, 10.0, 25.0, 50.0, 73.0, 100.0})
        for (double rotation : {0.0, 1.0, -2.5}) {
            Tpoints dark, light;
            EXPECT_EQ(s->moonShade(dark, 300, 300, r, phase, rotation), rotation);
            s->moonShade(light, 300, 300, r, phase, rotation, true);
            ASSERT_EQ(dark.size(), 181u);
            ASSERT_EQ(light.size(), 181u);
            EXPECT_EQ(dark.front(), dark.back());
            const double disc = M_PI * r * r;
            EXPECT_NEAR(area(dark), (1 - phase / 100) * disc, disc * 0.01) << phase << " " << rotation;
            EXPECT_NEAR(area(light), phase / 100 * disc, disc * 0.01) << phase << " " << rotation;
        }
}

TEST_F(ShadeTest, HalfMoonIsHalfTheDiscBesideTheVerticalDiameter)
{
    Tpoints dark;
    s->moonShade(dark, 100, 100, 50, 50, 0);
    int left = 0, right = 0;
    for (const QPoint& p : dark) {
        if (p.x() < 100) ++left;
        if (p.x() > 100) ++right;
    }
    EXPECT_TRUE(left == 0 || right == 0);
    EXPECT_NEAR(area(dark), M_PI * 2500 / 2, 40);
}

TEST_F(ShadeTest, LitSideFacesTheSun)
{
    // A crescent seen in the evening: the lit limb points from the moon towards the sun.
    at(2024, 1, 14, 17, 51.5, 0);
    Tpoints dark, light;
    const double rotation = s->moonShade(dark, 0, 0, 100, s->Phase());
    s->moonShade(light, 0, 0, 100, s->Phase(), rotation, true);
    const double b = s->ortho->OrthoBearing(s->MoonBearing(), s->MoonElevation(), s->sunBearing(), s->sunElevation());
    EXPECT_NEAR(rotation, -M_PI / 2 - b * kD2R, 1e-12);
    double cx = 0, cy = 0;
    for (const QPoint& p : light) {
        cx += p.x();
        cy += p.y();
    }
    // Screen y grows downwards; the bearing is clockwise from up.
    EXPECT_GT(cx * std::sin(b * kD2R) - cy * std::cos(b * kD2R), 0);
}

TEST_F(ShadeTest, TerminatorKeepsTheSignOfTheDeclination)
{
    // A sun on the equator gives the limit of a sun just north of it, with no jump.
    EXPECT_EQ(s->terminator(0, 0, 0), -90);
    EXPECT_EQ(s->terminator(180, 0, 0), 90);
    EXPECT_EQ(s->terminator(-90, 0, 0), 0);
    for (double lon : {-135.0, -30.0, 0.0, 60.0, 120.0, 179.0})
        EXPECT_NEAR(s->terminator(lon, 0, 10), s->terminator(lon, 1e-6, 10), 1e-3) << lon;
    EXPECT_NEAR(s->terminator(0, 23.44, 0), -66.56, 1e-9);   // sun north: the boundary is in the south
    EXPECT_NEAR(s->terminator(0, -23.44, 0), 66.56, 1e-9);
    EXPECT_NEAR(s->terminator(180, 23.44, 0), 66.56, 1e-9);
    // On the returned latitude the sun stands on the horizon.
    for (double lon : {-170.0, -60.0, 0.0, 45.0, 100.0})
        for (double dec : {-23.0, -5.0, 12.0, 23.4}) {
            const double lat = s->terminator(lon, dec, 30) * kD2R;
            const double H = (lon + 30) * kD2R;
            const double alt = std::sin(lat) * std::sin(dec * kD2R) +
                               std::cos(lat) * std::cos(dec * kD2R) * std::cos(H);
            EXPECT_NEAR(alt, 0, 1e-12) << lon << " " << dec;
        }
}
