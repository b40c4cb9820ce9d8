#include "test_astro.h"
#include "i_LL.h"
#include "i_Sun.h"
#include <random>

using OrthoTest = AstroTest;

TEST_F(OrthoTest, ProjectionManualExample)
{
    // Sphere R = 1, centre 40N 100W, point 30N 110W.
    i_LL::Tortho ll;
    i_Sun::Tortho sun;
    for (i_LL::TorthoCore* p : {static_cast<i_LL::TorthoCore*>(&ll), static_cast<i_LL::TorthoCore*>(&sun)}) {
        p->ER = 1;
        p->setReflongitude(-100);
        p->setReflatitude(40);
        double x = 0, y = 0;
        ASSERT_TRUE(p->getXY(-110, 30, x, y));
        EXPECT_NEAR(x, -0.1503837, 1e-7);
        EXPECT_NEAR(y, -0.1651911, 1e-7);
        EXPECT_FALSE(p->hidden);
    }
}

TEST_F(OrthoTest, PointsAroundTheEquatorialCentre)
{
    i_Sun::Tortho o;
    EXPECT_EQ(o.ER, 6378137);
    o.ER = 1;
    double x = 0, y = 0;
    ASSERT_TRUE(o.getXY(30, 0, x, y));
    EXPECT_NEAR(x, 0.5, 1e-12);
    EXPECT_NEAR(y, 0, 1e-12);
    EXPECT_FALSE(o.hidden);
    ASSERT_TRUE(o.getXY(150, 0, x, y));   // far side: pushed out to the rim
    EXPECT_TRUE(o.hidden);
    EXPECT_NEAR(x, 1, 1e-12);
    EXPECT_NEAR(y, 0, 1e-12);
    ASSERT_TRUE(o.getXY(0, 90, x, y));
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 1, 1e-12);
    EXPECT_FALSE(o.hidden);

    x = y = 7;
    EXPECT_FALSE(o.getXY(0, 90.5, x, y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 7);
}

TEST_F(OrthoTest, OffsetsAreAddedAndRemoved)
{
    i_LL::Tortho o;
    o.ER = 10;
    o.refeasting = 100;
    o.refnorthing = -50;
    o.setReflongitude(20);
    o.setReflatitude(-30);
    double x = 0, y = 0, lon = 0, lat = 0;
    ASSERT_TRUE(o.getXY(35, -20, x, y));
    ASSERT_TRUE(o.getLL(lon, lat, x, y));
    EXPECT_NEAR(lon, 35, 1e-9);
    EXPECT_NEAR(lat, -20, 1e-9);

    lon = lat = 5;
    EXPECT_FALSE(o.getLL(lon, lat, 100 + 8, -50 + 7));   // outside the disc
    EXPECT_EQ(lon, 0);
    EXPECT_EQ(lat, 0);
}

TEST_F(OrthoTest, CentreLongitudeIsWrappedOnce)
{
    i_LL::Tortho o;
    o.setReflongitude(190);
    EXPECT_DOUBLE_EQ(o.reflongitude(), -170);
    o.setReflongitude(-190);
    EXPECT_DOUBLE_EQ(o.reflongitude(), 170);
    o.setReflongitude(180);
    EXPECT_DOUBLE_EQ(o.reflongitude(), 180);
}

TEST_F(OrthoTest, AgreesWithTheTextbookFormulaAndInvertsExactly)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> lonD(-180, 180), latD(-90, 90);
    i_LL::Tortho o;
    o.ER = 1;
    int visible = 0;
    for (int n = 0; n < 2000; ++n) {
        const double lon0 = lonD(rng), lat0 = latD(rng), lon = lonD(rng), lat = latD(rng);
        o.setReflongitude(lon0);
        o.setReflatitude(lat0);
        const double p0 = lat0 * kD2R, p = lat * kD2R, dl = (lon - lon0) * kD2R;
        const double cosc = std::sin(p0) * std::sin(p) + std::cos(p0) * std::cos(p) * std::cos(dl);
        double x = 0, y = 0;
        ASSERT_TRUE(o.getXY(lon, lat, x, y));
        if (cosc < 1e-6) {
            EXPECT_TRUE(o.hidden || cosc > -1e-6);
            EXPECT_NEAR(std::hypot(x, y), 1, 1e-6) << "far side lands on the rim";
            continue;
        }
        ++visible;
        EXPECT_FALSE(o.hidden);
        EXPECT_NEAR(x, std::cos(p) * std::sin(dl), 1e-12);
        EXPECT_NEAR(y, std::cos(p0) * std::sin(p) - std::sin(p0) * std::cos(p) * std::cos(dl), 1e-12);
        double lon1 = 0, lat1 = 0;
        ASSERT_TRUE(o.getLL(lon1, lat1, x, y));
        EXPECT_LT(arcDegrees(lon, lat, lon1, lat1), 1e-6) << lon0 << " " << lat0 << " " << lon << " " << lat;
    }
    EXPECT_GT(visible, 800);
}

TEST_F(OrthoTest, RimOfTheNightMaskLiesAQuarterCircleFromTheCentre)
{
    // The night mask takes 721 rim points at bearings 0, 0.5, ... 360 about (0, declination).
    for (double dec : {-23.44, -12.5, -0.5, 0.0, 0.5, 7.0, 23.44}) {
        i_Sun::Tortho o;
        o.setReflongitude(0);
        o.setReflatitude(dec);
        for (int n = 0; n <= 720; ++n) {
            double bearing = n / 2.0;   // as the mask takes them: from the south below the equator
            if (dec < 0) bearing -= 180;
            if (bearing == 360) bearing = 0;
            double lon = 0, lat = 0;
            o.OrthoPerimeter(lon, lat, bearing);
            ASSERT_TRUE(std::isfinite(lon) && std::isfinite(lat));
            EXPECT_NEAR(arcDegrees(0, dec, lon, lat), 90, 1e-9) << dec << " " << bearing;
            EXPECT_GE(lon, -180);
            EXPECT_LE(lon, 180);
            if (std::fabs(lat) < 89.999) {
                // And in the bearing asked for, seen from the centre.
                const double p1 = dec * kD2R, p2 = lat * kD2R, dl = lon * kD2R;
                const double b = std::atan2(std::sin(dl) * std::cos(p2),
                                            std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl));
                EXPECT_NEAR(angleDiff(b * kR2D, bearing), 0, 1e-9) << dec << " " << bearing;
            }
        }
    }
}

TEST_F(OrthoTest, RimPointDueEastIsOnTheEquator)
{
    for (double dec : {-60.0, -23.44, 0.0, 10.0, 89.0}) {
        i_Sun::Tortho o;
        o.setReflatitude(dec);
        double lon = 0, lat = 0;
        o.OrthoPerimeter(lon, lat, 90);
        EXPECT_NEAR(lon, 90, 1e-9) << dec;
        EXPECT_NEAR(lat, 0, 1e-9) << dec;
    }
}

TEST_F(OrthoTest, CentreAtAPole)
{
    i_LL::Tortho o;
    o.ER = 1;
    o.setReflatitude(90);
    double lon = 1, lat = 1;
    ASSERT_TRUE(o.getLL(lon, lat, 0, 0));
    EXPECT_NEAR(lat, 90, 1e-9);
    EXPECT_TRUE(std::isfinite(lon));
    for (double b : {0.0, 45.0, 90.0, 200.0}) {
        o.OrthoPerimeter(lon, lat, b);
        EXPECT_NEAR(lat, 0, 1e-9) << b;
        EXPECT_TRUE(std::isfinite(lon));
    }
    double x = 0, y = 0;
    ASSERT_TRUE(o.getXY(45, 90, x, y));
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 0, 1e-12);
}

TEST_F(OrthoTest, PerimeterWithFactorAndTheAntipodalRim)
{
    i_Sun::Tortho o;
    o.setReflongitude(40);
    o.setReflatitude(15);
    for (double b : {0.0, 33.0, 90.0, 181.5, 300.0}) {
        double lon1 = 0, lat1 = 0, lon = 0, lat = 0;
        o.OrthoPerimeter(lon1, lat1, b);
        o.OrthoPerimeter(lon, lat, b, 1.0);
        EXPECT_NEAR(lon, lon1, 1e-9);
        EXPECT_NEAR(lat, lat1, 1e-9);
        // The rim seen from the antipode is the same great circle.
        EXPECT_NEAR(arcDegrees(-140, -15, o.hiddenLong, o.hiddenLat), 90, 1e-6) << b;
        EXPECT_DOUBLE_EQ(o.reflongitude(), 40);
        EXPECT_DOUBLE_EQ(o.reflatitude(), 15);
        o.OrthoPerimeter(lon, lat, b, 0.5);   // half the radius: 30 degrees of arc
        EXPECT_NEAR(arcDegrees(40, 15, lon, lat), 30, 1e-6) << b;
    }
}

TEST_F(OrthoTest, BearingBetweenPoints)
{
    i_Sun::Tortho s;
    i_LL::Tortho l;
    EXPECT_NEAR(s.OrthoBearing(0, 0, 10, 0), 90, 1e-9);
    EXPECT_NEAR(s.OrthoBearing(0, 0, 0, 10), 0, 1e-9);
    EXPECT_NEAR(s.OrthoBearing(0, 0, -10, 0), -90, 1e-9);
    EXPECT_NEAR(s.OrthoBearing(0, 0, 90, 0), 90, 1e-9);
    EXPECT_NEAR(s.orthodistance(), 100, 1e-9);
    s.OrthoBearing(0, 0, 30, 0);
    EXPECT_NEAR(s.orthodistance(), 50, 1e-9);   // 100 x the sine of the arc
    EXPECT_NEAR(s.reflongitude(), 0, 1e-12);    // the centre moved to point 0
    s.OrthoBearing(370, 20, 5, 30);
    EXPECT_NEAR(s.reflongitude(), 10, 1e-9);
    EXPECT_NEAR(s.reflatitude(), 20, 1e-9);

    l.ER = 3;
    EXPECT_NEAR(l.OrthoBearing(0, 0, 10, 0), 90, 1e-9);
    EXPECT_NEAR(l.OrthoBearing(0, 0, 0, -10), 180, 1e-9);
    EXPECT_EQ(l.ER, 3);

    EXPECT_EQ(s.OrthoBearing(0, 95, 0, 0), 0);   // latitude out of range
    EXPECT_EQ(s.OrthoBearing(0, 0, NAN, 0), 0);
}

TEST_F(OrthoTest, GridLinesFitTheRectangle)
{
    i_Sun::Tortho o;
    const TpolyPoints lines = o.orthoGrid(0, 0, 200, 200, 30, 120, 20);
    ASSERT_FALSE(lines.empty());
    for (const Tpoints& line : lines) {
        ASSERT_GE(line.size(), 2u);
        for (const QPoint& p : line) {
            // sin(scope) x radius = half the width: visible points lie within the sphere's disc.
            const double r = 100 / std::sin(20 * kD2R);
            EXPECT_LE(std::hypot(p.x() - 100, p.y() - 100), r + 1);
        }
    }
    EXPECT_EQ(o.ER, 6378137);
    EXPECT_TRUE(o.orthoGrid(0, 0, 200, 200, 30, 120, 0).empty());
}

TEST(Datum, ScalingFactorScalesTheEllipsoid)
{
    i_LL::Tdatum d;
    d.param.a = 6378137;
    d.param.b = 6356752.314;
    d.param.n = 2;
    d.setScalingfactor(0.5);
    EXPECT_DOUBLE_EQ(d.scalingfactor(), 0.5);
    EXPECT_DOUBLE_EQ(d.scaled.a, 6378137 * 0.5);
    EXPECT_DOUBLE_EQ(d.scaled.n, 1);
    const double a = d.scaled.a, b = d.scaled.b;
    EXPECT_DOUBLE_EQ(d.scaled.e2, (a * a - b * b) / (a * a));
    d.param.a = 0;
    d.setScalingfactor(0.25);
    EXPECT_EQ(double(d.scaled.e2), 0);   // a copy: the packed field may be misaligned
}
