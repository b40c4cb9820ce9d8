#pragma once
// Shared set-up of the astronomy tests: the foundation services the astronomy calls.
#include "i_base.h"
#include "i_date.h"
#include "i_Sun.h"
#include "i_trig.h"
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

inline void ensureAstroServices()
{
    if (!trig) trig = new Ttrig;
    if (!dateMan) dateMan = new TdateMan;
}

class AstroTest : public ::testing::Test {
protected:
    void SetUp() override { ensureAstroServices(); }
};

// An observer and the sun (with moon and planets) that follows it.
class SkyTest : public AstroTest {
protected:
    Tobserver ob;
    std::unique_ptr<Tsun> s;
    void SetUp() override
    {
        AstroTest::SetUp();
        s = std::make_unique<Tsun>(&ob);
    }
    void at(int y, int m, int d, double gmt, double lat = 0, double lon = 0)
    {
        ob.setYear(y);
        ob.setMonth(m);
        ob.setDay(d);
        ob.setGmt(gmt);
        ob.setLat(lat);
        ob.setLon(lon);
    }
};

constexpr double kD2R = M_PI / 180.0;
constexpr double kR2D = 180.0 / M_PI;

// Angle of arc between two points given in degrees, in degrees (well-conditioned at any size).
inline double arcDegrees(double lon1, double lat1, double lon2, double lat2)
{
    const double p1 = lat1 * kD2R, p2 = lat2 * kD2R, dl = (lon2 - lon1) * kD2R;
    const double x1 = std::cos(p1), z1 = std::sin(p1);
    const double x2 = std::cos(p2) * std::cos(dl), y2 = std::cos(p2) * std::sin(dl), z2 = std::sin(p2);
    const double cx = -z1 * y2, cy = z1 * x2 - x1 * z2, cz = x1 * y2;
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), x1 * x2 + z1 * z2) * kR2D;
}

// Difference of two angles in degrees, brought into -180..180.
inline double angleDiff(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}
