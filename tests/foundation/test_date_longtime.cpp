#include "test_date_support.h"
#include <QDateTime>
#include <QTimeZone>

namespace {
using LongTime = DateServiceTest;

TlongTime at(const char* stamp)
{
    TlongTime t;
    t.setTimestamp(QString::fromLatin1(stamp));
    return t;
}
}

TEST_F(LongTime, ANewValueIsNowInUtc)
{
    TlongTime t;
    EXPECT_FALSE(t.always() || t.forever() || t.undefined());
    EXPECT_EQ(t.timeZone, 0);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime mine = QDateTime::fromString(t.timestamp(), "yyyy-MM-dd HH:mm:ss");
    ASSERT_TRUE(mine.isValid()) << t.timestamp();
    EXPECT_LE(std::abs(QDateTime(mine.date(), mine.time(), QTimeZone::utc()).secsTo(now)), 5);
}

TEST_F(LongTime, StatesThroughTheTimestamp)
{
    struct Case { const char* text; bool always, forever, undefined; const char* stamp; } cases[] = {
        {"always", true, false, false, "-9999-01-01 00:00:00"},
        {"ALWAYS", true, false, false, "-9999-01-01 00:00:00"},
        {"-9999-05-05", true, false, false, "-9999-01-01 00:00:00"},
        {"Forever", false, true, false, "9999-01-01 00:00:00"},
        {"9999-12-31 23:59:59", false, true, false, "9999-01-01 00:00:00"},
        {"", true, false, true, ""},   // undefined leaves the mode at "always"
        {"2012-12-05 08:03:09", false, false, false, "2012-12-05 08:03:09"},
        {"-44-03-15 10:00:00", false, false, false, "-44-03-15 10:00:00"},
    };
    for (const auto& c : cases) {
        const TlongTime t = at(c.text);
        EXPECT_EQ(t.always(), c.always) << c.text;
        EXPECT_EQ(t.forever(), c.forever) << c.text;
        EXPECT_EQ(t.undefined(), c.undefined) << c.text;
        EXPECT_EQ(t.timestamp(), QString(c.stamp)) << c.text;
    }
    const TlongTime u = at("");
    EXPECT_EQ(u.LongDateStr(), QString("undefined"));
    EXPECT_EQ(u.LongDateTimeStr(), QString("undefined"));
    EXPECT_EQ(at("always").LongDateStr(), QString("always"));
    EXPECT_EQ(at("forever").LongDateTimeStr(), QString("forever"));
    EXPECT_EQ(at("2012-12-05 08:03:09").LongDateTimeStr(), QString("5 December 2012 08:03:09"));
    EXPECT_EQ(at("2012-12-05 08:03:09").LongDateStr(), QString("5 December 2012"));

    TlongTime t = at("");
    t.setForever(false);   // any state write makes the value defined again
    EXPECT_FALSE(t.undefined());
    EXPECT_FALSE(t.forever() || t.always());
    t.setAlways(true);
    EXPECT_TRUE(t.always());
    t.setAlways(false);
    EXPECT_FALSE(t.always());
}

TEST_F(LongTime, DateTimeAndJulianValues)
{
    EXPECT_EQ(at("always").julian(), 0);
    EXPECT_EQ(at("forever").julian(), 5373119.5);
    EXPECT_EQ(at("always").dateTime(), dateMan->EncodeDateTime(1900, 1, 1, 0, 0, 0));
    EXPECT_EQ(at("forever").dateTime(), dateMan->EncodeDateTime(9999, 1, 1, 0, 0, 0));
    EXPECT_EQ(at("2000-01-01 12:00:00").julian(), 2451545.0);
    EXPECT_EQ(at("2000-01-01 12:00:00").dateTime(), 36526.5);
    EXPECT_EQ(at("2011-02-29 00:00:00").dateTime(), dateMan->defaultdate);

    TlongTime t = at("forever");
    t.timeZone = 2;   // the parts are two hours ahead of UT
    t.setJulian(2451545.0);
    EXPECT_FALSE(t.forever());
    EXPECT_EQ(t.timestamp(), QString("2000-01-01 14:00:00"));
    EXPECT_EQ(t.julian(), 2451545.0);
    SYSTEMTIME st;
    st.wDayOfWeek = 3;
    t.asSysTime(st);
    EXPECT_EQ(st.wHour, 16);
    EXPECT_EQ(st.wMilliseconds, 0);
    EXPECT_EQ(st.wDayOfWeek, 3);   // left as it was
    t.timeZone = 0;
    t.asSysTime(st);
    EXPECT_EQ(st.wYear, 2000);
    EXPECT_EQ(st.wHour, 14);

    t.millisecond = 123;
    t.setDateTime(36526.75);
    EXPECT_EQ(t.timestamp(), QString("2000-01-01 18:00:00"));
    EXPECT_EQ(t.millisecond, 123);
    EXPECT_DOUBLE_EQ(t.timeInHours(), 18.0);
    TlongTime midnight = at("2000-01-01 00:00:00");
    midnight.millisecond = 0;
    EXPECT_TRUE(dateMan->wholeday(midnight));
    midnight.millisecond = 5;
    EXPECT_FALSE(dateMan->wholeday(midnight));
}

TEST_F(LongTime, AddingTimeAndMonths)
{
    struct Case { const char* from; int months; const char* to; } cases[] = {
        {"2011-01-31 00:00:00", 1, "2011-02-28 00:00:00"},
        {"2011-01-15 00:00:00", -1, "2010-12-15 00:00:00"},
        {"2011-11-10 00:00:00", 25, "2013-12-10 00:00:00"},
        {"2012-03-31 10:00:00", -1, "2012-02-29 10:00:00"},
        {"-1-12-15 00:00:00", 1, "1-01-15 00:00:00"},   // no year 0 between 1 BC and AD 1
        {"1-01-15 00:00:00", -1, "-1-12-15 00:00:00"},
    };
    for (const auto& c : cases) {
        TlongTime t = at(c.from);
        t.addMonth(c.months);
        EXPECT_EQ(t.timestamp(), QString(c.to)) << c.from;
    }

    TlongTime t = at("1899-12-31 12:00:00");   // before 1900: through Julian dates
    t.addTime(1.5);
    EXPECT_EQ(t.timestamp(), QString("1900-01-02 00:00:00"));
    t.addTime(-0.25);
    EXPECT_EQ(t.timestamp(), QString("1900-01-01 18:00:00"));
    TlongTime a = at("always");
    a.addTime(10);
    EXPECT_TRUE(a.always());
}

// Comparisons go by the values, for every year the value can hold.
TEST_F(LongTime, ComparingValues)
{
    struct Case { const char* a; const char* b; bool greater; } cases[] = {
        {"1000-01-01 00:00:00", "999-12-31 23:59:59", true},
        {"999-12-31 23:59:59", "1000-01-01 00:00:00", false},
        {"-99-01-01 00:00:00", "-100-01-01 00:00:00", true},
        {"-100-06-01 00:00:00", "-100-05-01 00:00:00", true},
        {"1-01-01 00:00:00", "-1-12-31 00:00:00", true},
        {"2012-12-05 08:03:10", "2012-12-05 08:03:09", true},
        {"2012-12-05 08:03:09", "2012-12-05 08:03:09", false},
        {"2012-12-05 08:03:09", "always", true},
        {"2012-12-05 08:03:09", "forever", false},
        {"9999-01-01 00:00:00", "forever", false},
        {"forever", "2012-12-05 08:03:09", true},
        {"forever", "forever", false},
        {"always", "always", false},
        {"always", "-5000-01-01 00:00:00", false},
        {"", "always", false},
        {"forever", "", false},
        {"2012-12-05 08:03:09", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(at(c.a).Greater(at(c.b)), c.greater) << c.a << " > " << c.b;

    const TlongTime early = at("2012-12-05 08:03:09"), late = at("2012-12-05 08:03:10");
    EXPECT_TRUE(late.GreaterOrEqual(early));
    EXPECT_FALSE(early.GreaterOrEqual(late));
    EXPECT_TRUE(early.GreaterOrEqual(at("2012-12-05 08:03:09")));
    EXPECT_TRUE(at("always").GreaterOrEqual(at("always")));
    EXPECT_FALSE(at("always").GreaterOrEqual(early));
    EXPECT_TRUE(at("forever").GreaterOrEqual(at("forever")));
    EXPECT_FALSE(early.GreaterOrEqual(at("forever")));
    EXPECT_FALSE(at("").GreaterOrEqual(at("")));

    struct Days { const char* a; const char* b; double days; } days[] = {
        {"1800-03-01 00:00:00", "1800-02-28 00:00:00", 1},
        {"2000-03-01 00:00:00", "2000-02-28 00:00:00", 2},
        {"2000-01-01 18:00:00", "2000-01-01 06:00:00", 0.5},
        {"always", "always", 0},
        {"always", "2000-01-01 00:00:00", -9999},
        {"always", "forever", -9999},
        {"2000-01-01 00:00:00", "always", 9999},
        {"2000-01-01 00:00:00", "forever", -9999},
        {"forever", "always", 9999},
        {"forever", "2000-01-01 00:00:00", 9999},
        {"forever", "forever", 0},
    };
    for (const auto& c : days) EXPECT_DOUBLE_EQ(at(c.a).DaysGreaterThan(at(c.b)), c.days) << c.a << " - " << c.b;
}

TEST_F(LongTime, Assign)
{
    TlongTime t = at("2012-12-05 08:03:09");
    t.timeZone = 3;
    t.assign(nullptr);
    EXPECT_EQ(t.timestamp(), QString("2012-12-05 08:03:09"));
    TlongTime f = at("forever");
    f.timeZone = -5;
    t.assign(&f);
    EXPECT_TRUE(t.forever());
    EXPECT_EQ(t.timeZone, 3);
    const TlongTime u = at("");
    t.assign(&u);   // undefined travels too
    EXPECT_TRUE(t.undefined());
}
