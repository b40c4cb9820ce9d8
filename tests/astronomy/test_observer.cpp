#include "test_astro.h"
#include "i_Sun.h"

using ObserverTest = AstroTest;

TEST_F(ObserverTest, StartsEmptyAndFiresOncePerWrite)
{
    Tobserver ob;
    EXPECT_EQ(ob.lat(), 0);
    EXPECT_EQ(ob.year(), 0);
    EXPECT_FALSE(ob.valid);
    int fired = 0;
    Tobserver* sender = nullptr;
    ob.onChange = [&](Tobserver* s) {
        ++fired;
        sender = s;
    };
    ob.setYear(2020);
    ob.setMonth(5);
    ob.setDay(17);
    ob.setGmt(10);
    ob.setLat(52);
    ob.setLon(-1.5);
    ob.setTimeZone(1);
    ob.setLocalTime(14);   // goes through the gmt writer: still one event
    EXPECT_EQ(fired, 8);
    EXPECT_EQ(sender, &ob);
    EXPECT_DOUBLE_EQ(ob.gmt(), 13);
    EXPECT_DOUBLE_EQ(ob.lat(), 52);
    EXPECT_DOUBLE_EQ(ob.lon(), -1.5);
    ob.juliandate();
    EXPECT_TRUE(ob.valid);
    ob.setDateTime(ob.DateTime());
    EXPECT_EQ(fired, 9);
    EXPECT_FALSE(ob.valid);
}

TEST_F(ObserverTest, TimeOfDayPastMidnightMovesIntoTheNextYear)
{
    Tobserver ob;
    ob.setYear(2021);
    ob.setMonth(12);
    ob.setDay(31);
    ob.setGmt(25);
    EXPECT_NEAR(ob.juliandate(), dateMan->EncodeJulian(2022, 1, 1, 1.0), 1e-9);
    EXPECT_EQ(ob.year(), 2021);
    EXPECT_EQ(ob.month(), 12);
    EXPECT_EQ(ob.day(), 31);
    EXPECT_GT(ob.DayOfYear(), 365);
    EXPECT_NEAR(ob.DayOfYear(), 365 + 1.0 / 24, 1e-9);
}

TEST_F(ObserverTest, WritingAJulianDate)
{
    Tobserver ob;
    ob.setTimeZone(2);
    ob.setJuliandate(2451545.0);
    EXPECT_EQ(ob.year(), 2000);
    EXPECT_EQ(ob.month(), 1);
    EXPECT_EQ(ob.day(), 1);
    EXPECT_DOUBLE_EQ(ob.gmt(), 12.0);
    EXPECT_DOUBLE_EQ(ob.LocalTime(), 14.0);
    EXPECT_DOUBLE_EQ(ob.DayOfYear(), 0.5);
    EXPECT_DOUBLE_EQ(ob.juliandate(), 2451545.0);

    // Whole seconds are kept: a third of a second is rounded away.
    ob.setJuliandate(2451545.0 + 0.3 / 86400);
    EXPECT_DOUBLE_EQ(ob.juliandate(), 2451545.0);
    EXPECT_DOUBLE_EQ(ob.DateTime(), 36526.5);
}

TEST_F(ObserverTest, TimeZoneWriteLeavesLocalTimeUntilTheNextGmtWrite)
{
    Tobserver ob;
    ob.setGmt(8);
    EXPECT_DOUBLE_EQ(ob.LocalTime(), 8);
    ob.setTimeZone(5.5);
    EXPECT_DOUBLE_EQ(ob.LocalTime(), 8);
    ob.setGmt(8);
    EXPECT_DOUBLE_EQ(ob.LocalTime(), 13.5);
}

TEST_F(ObserverTest, DateTimeKeepsWholeSeconds)
{
    Tobserver ob;
    // 2020-05-17 10:20:30.5 UT
    const TDateTime dt = 43968 + (10 * 3600 + 20 * 60 + 30.5) / 86400.0;
    ob.setDateTime(dt);
    EXPECT_EQ(ob.year(), 2020);
    EXPECT_EQ(ob.month(), 5);
    EXPECT_EQ(ob.day(), 17);
    EXPECT_NEAR(ob.gmt(), 10 + 20 / 60.0 + 30 / 3600.0, 1e-12);
    EXPECT_NEAR(ob.DateTime(), dt - 0.5 / 86400, 1e-9);
    EXPECT_NEAR(jdToDateTime(ob.juliandate()), ob.DateTime(), 1e-9);
    EXPECT_DOUBLE_EQ(jdToDateTime(jdOf(30, 12, 1899, 0)), 0);
}

// A program that has not set up its date service yet can still turn dates into Julian days.
TEST_F(ObserverTest, JulianDayWithoutTheDateService)
{
    TdateMan* saved = dateMan;
    dateMan = nullptr;
    const double jd = jdOf(1, 1, 2000, 12);
    dateMan = saved;
    EXPECT_DOUBLE_EQ(jd, 2451545.0);
}

TEST_F(ObserverTest, RecordAndAddDays)
{
    Tobserver ob;
    int fired = 0;
    ob.onChange = [&](Tobserver*) { ++fired; };
    observerRec r;
    r.lat = -33.9;
    r.lon = 151.2;
    r.gmt = 3.25;
    r.timezone = 10;
    r.year = 2024;
    r.month = 2;
    r.day = 28;
    ob.setObserver(r);
    EXPECT_EQ(fired, 1);
    EXPECT_DOUBLE_EQ(ob.LocalTime(), 13.25);
    const observerRec back = ob.Observer();
    EXPECT_DOUBLE_EQ(back.lat, -33.9);
    EXPECT_DOUBLE_EQ(back.lon, 151.2);
    EXPECT_EQ(back.day, 28);

    int d = 28, m = 2, y = 2024;
    Tobserver::addDays(2, d, m, y);   // leap year
    EXPECT_EQ(d, 1);
    EXPECT_EQ(m, 3);
    EXPECT_EQ(y, 2024);
    d = 1, m = 1, y = 2000;
    Tobserver::addDays(-1, d, m, y);
    EXPECT_EQ(d, 31);
    EXPECT_EQ(m, 12);
    EXPECT_EQ(y, 1999);
}
