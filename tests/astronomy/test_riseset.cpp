#include "test_astro.h"
#include "i_Sun.h"
#include <memory>

namespace {
constexpr double minute = 1.0 / 1440;

class RiseSetTest : public SkyTest {
protected:
    void place(int y, int m, int d, double gmt, double lat, double lon, double tz)
    {
        ob.setTimeZone(tz);   // before the time: the local time follows it
        at(y, m, d, gmt, lat, lon);
    }
    static TDateTime day(int y, int m, int d) { return jdToDateTime(jdOf(d, m, y, 0)); }
    static double hms(double h, double m, double sec) { return (h + m / 60 + sec / 3600) / 24; }
};

// Everything a caller can read of the observer's moment.
struct Moment {
    double gmt, local, tz, jd, dt, doy;
    int y, m, d;
    explicit Moment(Tobserver& o)
        : gmt(o.gmt()), local(o.LocalTime()), tz(o.timeZone()), jd(o.juliandate()), dt(o.DateTime()),
          doy(o.DayOfYear()), y(o.year()), m(o.month()), d(o.day())
    {
    }
    bool operator==(const Moment& o) const
    {
        return gmt == o.gmt && local == o.local && tz == o.tz && jd == o.jd && dt == o.dt && doy == o.doy &&
               y == o.y && m == o.m && d == o.d;
    }
};
}

TEST_F(RiseSetTest, SunriseAndSunsetAgainstTheAlmanac)
{
    // Almanac times (upper limb with standard refraction), local clock.
    struct Case { int y, m, d; double lat, lon, tz; double rise, set; } cases[] = {
        {1990, 6, 25, 40.9, -74.3, -4, hms(5, 26, 29), hms(20, 33, 1)},
        {2021, 6, 21, 48.8566, 2.3522, 2, hms(5, 46, 57), hms(21, 57, 53)},
        {2021, 12, 21, 48.8566, 2.3522, 1, hms(8, 41, 20), hms(16, 56, 9)},
        {2024, 9, 15, -33.8688, 151.2093, 10, hms(5, 54, 25), hms(17, 46, 46)},
    };
    for (const Case& c : cases) {
        place(c.y, c.m, c.d, 12 - c.tz, c.lat, c.lon, c.tz);
        TDateTime rise = 0, set = 0;
        double rb = 0, sb = 0;
        ASSERT_TRUE(s->sunRiseSetDT(rise, set, rb, sb)) << c.y << "-" << c.m;
        EXPECT_NEAR(rise, day(c.y, c.m, c.d) + c.rise, 2 * minute) << c.y << "-" << c.m;
        EXPECT_NEAR(set, day(c.y, c.m, c.d) + c.set, 2 * minute) << c.y << "-" << c.m;
        EXPECT_LT(rb, 180);
        EXPECT_GT(sb, 180);

        double r = 0, st = 0;
        s->SunRiseSet(r, st, rb, sb);
        EXPECT_NEAR(r / 24, c.rise, 2 * minute) << c.y << "-" << c.m;
        EXPECT_NEAR(st / 24, c.set, 2 * minute) << c.y << "-" << c.m;
        EXPECT_NEAR(std::remainder(r * 3600 + 1, 60), 0, 1e-6) << "one second before a whole minute";
    }
}

TEST_F(RiseSetTest, EquinoxAtTheEquator)
{
    place(2000, 3, 20, 12, 0, 0, 0);
    double rise = 0, set = 0, rb = 0, sb = 0;
    s->sunRiseSetEx(rise, set, rb, sb, false);
    EXPECT_NEAR(rise, 6, 0.15);
    EXPECT_NEAR(set, 18, 0.25);
    EXPECT_NEAR(rb, 90, 0.5);
    EXPECT_NEAR(sb, 270, 0.5);
    double preciseRise = 0, preciseSet = 0;
    s->sunRiseSetEx(preciseRise, preciseSet, rb, sb, true);
    EXPECT_NEAR(preciseRise, rise, 1.0 / 60);
    EXPECT_NEAR(std::remainder(preciseRise * 3600 + 1, 5), 0, 1e-6);
}

TEST_F(RiseSetTest, PolarNightAndMidnightSun)
{
    for (int month : {12, 6}) {
        place(2021, month, 21, 12, 80, 15, 0);
        TDateTime rise = -1, set = -1;
        double rb = -1, sb = -1;
        EXPECT_FALSE(s->sunRiseSetDT(rise, set, rb, sb)) << month;
        EXPECT_EQ(rise, -1);   // the caller keeps its previous times
        EXPECT_EQ(set, -1);
        EXPECT_EQ(rb, -1);

        // The minute scan's answers lie outside the day.
        double r = 0, st = 0;
        s->SunRiseSet(r, st, rb, sb);
        if (month == 12) {
            EXPECT_NEAR(r, 1438.9997222, 1e-6);
            EXPECT_NEAR(st, 10.9997222, 1e-6);
        } else {
            EXPECT_NEAR(r, -1.0002778, 1e-6);
            EXPECT_NEAR(st, 23.9997222, 1e-6);
        }
        EXPECT_TRUE(r < 0 || r >= 24);
    }
}

TEST_F(RiseSetTest, SunBelowAtClockNoonIsNoSunrise)
{
    // Polar night just begun, and a place far west of its zone's meridian where the sun rises
    // only after the zone's noon: neither may report invented times.
    struct Case { int d; double lat, lon, tz; } cases[] = {{5, 69.65, 18.96, 1}, {15, 66.0, -30.0, 0}};
    for (const Case& c : cases) {
        place(2021, 12, c.d, 12 - c.tz, c.lat, c.lon, c.tz);
        ASSERT_LT(s->sunElevation(), -0.8266666666666667);
        TDateTime rise = -1, set = -1;
        double rb = 0, sb = 0;
        EXPECT_FALSE(s->sunRiseSetDT(rise, set, rb, sb)) << c.lat;
        EXPECT_EQ(rise, -1);
    }
}

TEST_F(RiseSetTest, SearchesTheLocalDayOfTheUtDate)
{
    // Sydney, local 08:00 on 15 September is 22:00 UT on the 14th: the 14th is searched.
    place(2024, 9, 14, 22, -33.8688, 151.2093, 10);
    TDateTime rise = 0, set = 0;
    double rb = 0, sb = 0;
    ASSERT_TRUE(s->sunRiseSetDT(rise, set, rb, sb));
    EXPECT_EQ(std::floor(rise), day(2024, 9, 14));
    EXPECT_EQ(std::floor(set), day(2024, 9, 14));
}

TEST_F(RiseSetTest, MoonriseAndMoonsetAgainstAnEphemeris)
{
    place(2024, 1, 15, 12, 51.5, 0, 0);
    TDateTime rise = 0, set = 0;
    double rb = 0, sb = 0;
    ASSERT_TRUE(s->moonRiseSetDT(rise, set, rb, sb, false));
    EXPECT_NEAR(rise, day(2024, 1, 15) + hms(10, 21, 2), 5 * minute);
    EXPECT_NEAR(set, day(2024, 1, 15) + hms(21, 49, 37), 5 * minute);
    EXPECT_LT(rb, 180);
    EXPECT_GT(sb, 180);
}

TEST_F(RiseSetTest, DayWithoutMoonriseAndThePreviousEvening)
{
    int found = 0;
    for (int d = 1; d <= 31 && !found; ++d) {
        place(2024, 1, d, 12, 51.5, 0, 0);
        TDateTime rise = -1, set = -1;
        double rb = 0, sb = 0;
        if (s->moonRiseSetDT(rise, set, rb, sb, false)) {
            EXPECT_GE(rise, day(2024, 1, d));
            EXPECT_LT(rise, day(2024, 1, d) + 1);
            continue;
        }
        found = d;
        EXPECT_EQ(rise, -1);
        ASSERT_TRUE(s->moonRiseSetDT(rise, set, rb, sb, true));
        EXPECT_LT(rise, day(2024, 1, d));             // the previous evening
        EXPECT_GT(rise, day(2024, 1, d) - 0.5);
        EXPECT_GT(set, rise);
    }
    EXPECT_GT(found, 0) << "a month has a day without moonrise";
}

TEST_F(RiseSetTest, NextMoonEventsAreTrueCrossingsInUt)
{
    place(2024, 1, 15, 15, 51.5, 0, 3);   // moon up; the zone must not shift the result
    ASSERT_GT(s->MoonElevation(), 0);
    TDateTime nextSet = 0, nextRise = 0;
    double b = 0;
    ASSERT_TRUE(s->NextMoonSetDT(nextSet, b));
    ASSERT_TRUE(s->NextMoonRiseDT(nextRise, b));
    EXPECT_NEAR(nextSet, day(2024, 1, 15) + hms(21, 49, 37), 5 * minute);
    EXPECT_NEAR(nextRise, day(2024, 1, 16) + hms(10, 33, 56), 5 * minute);

    Tobserver probe;
    Tsun t(&probe);
    probe.setLat(51.5);
    probe.setDateTime(nextRise - minute);
    EXPECT_LT(t.MoonElevation(), -0.8266666666666667);
    probe.setDateTime(nextRise + minute);
    EXPECT_GT(t.MoonElevation(), -0.8266666666666667);
}

TEST_F(RiseSetTest, MoonUpStateChanges)
{
    place(2024, 1, 15, 12, 51.5, 0, 0);
    int d = 0, m = 0, y = 0;
    double h = 0;
    bool rise = true;
    ASSERT_TRUE(s->GetNextMoonRiseSet(d, m, y, h, rise));
    EXPECT_FALSE(rise);   // the moon is up at noon: next comes its set
    EXPECT_EQ(d, 15);
    EXPECT_NEAR(h, 21.8, 0.2);   // the centre on the horizon, a little after the limb
    ASSERT_TRUE(s->GetLastMoonRiseSet(d, m, y, h, rise));
    EXPECT_TRUE(rise);
    EXPECT_NEAR(h, 10.4, 0.2);

    place(2024, 1, 15, 23.5, 51.5, 0, 0);   // the next event falls on the next date
    ASSERT_TRUE(s->GetNextMoonRiseSet(d, m, y, h, rise));
    EXPECT_TRUE(rise);
    EXPECT_EQ(d, 16);
    EXPECT_GE(h, 0);
    EXPECT_LT(h, 24);
}

TEST_F(RiseSetTest, SeasonsOf2000)
{
    // The method's moments and the almanac's (07:35, 01:48, 17:28, 13:37 UT).
    struct Case { TDateTime (Tsun::*f)(int); int m, d; double method, almanac, angle; } cases[] = {
        {&Tsun::vernalEquinox, 3, 20, hms(7, 13, 0), hms(7, 35, 0), 0},
        {&Tsun::summerSolstice, 6, 21, hms(1, 46, 0), hms(1, 48, 0), M_PI / 2},
        {&Tsun::autumnalEquinox, 9, 22, hms(17, 10, 0), hms(17, 28, 0), M_PI},
        {&Tsun::winterSolstice, 12, 21, hms(13, 2, 0), hms(13, 37, 0), 3 * M_PI / 2},
    };
    place(2000, 5, 5, 10.123456789, 40, 3, 1.5);
    const Moment before(ob);
    for (const Case& c : cases) {
        const TDateTime t = (s.get()->*c.f)(2000);
        EXPECT_TRUE(Moment(ob) == before);
        EXPECT_NEAR(t, day(2000, c.m, c.d) + c.method, 1.5 * minute) << c.m;
        EXPECT_NEAR(t, day(2000, c.m, c.d) + c.almanac, 40 * minute) << c.m;
        // At that moment the sun's right ascension is the season's.
        Tobserver probe;
        Tsun p(&probe);
        probe.setYear(2000);
        probe.setMonth(1);
        probe.setDay(1);
        probe.setGmt((t - day(2000, 1, 1)) * 24);
        p.sun();
        EXPECT_NEAR(std::remainder(p.SunRA - c.angle, 2 * M_PI), 0, 2e-6) << c.m;
    }
}

TEST_F(RiseSetTest, JulianDateSearches)
{
    place(2021, 6, 21, -2, 48.8566, 2.3522, 2);   // local midnight
    double rise = 0, set = 0, rb = 0, sb = 0;
    ASSERT_TRUE(s->sunRiseSetEx2(rise, set, rb, sb, false));
    EXPECT_NEAR(jdToDateTime(rise) + 2.0 / 24, day(2021, 6, 21) + hms(5, 46, 57), 2 * minute);
    EXPECT_NEAR(jdToDateTime(set) + 2.0 / 24, day(2021, 6, 21) + hms(21, 57, 53), 2 * minute);

    place(2024, 1, 15, 12, 51.5, 0, 0);   // moon up: the walk goes back to its rise
    ASSERT_TRUE(s->moonRiseSetEx2(rise, set, rb, sb, false));
    EXPECT_NEAR(jdToDateTime(rise), day(2024, 1, 15) + hms(10, 21, 2), 35 * minute);
    EXPECT_NEAR(jdToDateTime(set), day(2024, 1, 15) + hms(21, 49, 37), 35 * minute);
}

TEST_F(RiseSetTest, EverySearchLeavesTheObserverAsItWas)
{
    struct Where { double lat, lon; int month; } places[] = {{48.8, 2.3, 6}, {80, 15, 12}, {-33.9, 151.2, 9}, {90, 0, 3}};
    for (const Where& w : places) {
        place(2021, w.month, 21, 10.123456789, w.lat, w.lon, 1.5);
        ob.setTimeZone(2.25);   // LocalTime now lags the zone: that must survive too
        const Moment before(ob);
        TDateTime a = 0, b = 0;
        double x = 0, y = 0, z = 0, q = 0;
        int d = 0, m = 0, yr = 0;
        bool rise = false;
        s->SunRiseSet(x, y, z, q);
        EXPECT_TRUE(Moment(ob) == before);
        s->sunRiseSetEx(x, y, z, q, true);
        EXPECT_TRUE(Moment(ob) == before);
        s->sunRiseSetEx2(x, y, z, q, true);
        EXPECT_TRUE(Moment(ob) == before);
        s->sunRiseSetDT(a, b, z, q);
        EXPECT_TRUE(Moment(ob) == before);
        s->moonRiseSetDT(a, b, z, q, true);
        EXPECT_TRUE(Moment(ob) == before);
        s->moonRiseSetEx2(x, y, z, q, false);
        EXPECT_TRUE(Moment(ob) == before);
        s->NextMoonRiseDT(a, z);
        EXPECT_TRUE(Moment(ob) == before);
        s->NextMoonSetDT(a, z);
        EXPECT_TRUE(Moment(ob) == before);
        s->GetNextMoonRiseSet(d, m, yr, x, rise);
        EXPECT_TRUE(Moment(ob) == before);
        s->GetLastMoonRiseSet(d, m, yr, x, rise);
        EXPECT_TRUE(Moment(ob) == before);
        s->vernalEquinox(2021);
        EXPECT_TRUE(Moment(ob) == before);
        s->NamedPlanet(x, y, 2451545.0, "Mars");
        EXPECT_TRUE(Moment(ob) == before) << w.lat;
        // The caches answer for the restored moment.
        const double e = s->sunElevation();
        Tobserver twin;
        twin.setObserver(ob.Observer());
        twin.setTimeZone(ob.timeZone());
        Tsun t(&twin);
        EXPECT_DOUBLE_EQ(e, t.sunElevation());
    }
}
