/*
 * Exercises TdateMan through the DateServiceTest fixture: Julian dates checked against published
 * values, day-count date-time values and their Julian and SYSTEMTIME forms, calendar facts, locale
 * names, SQL-style timestamp text, display strings, and local time in zones named by Windows keys.
 * Decoding, conversion and parsing calls leave the parts they last handled in the scratch fields
 * fyear, fmonth, fday, fhour, fmin and fsec. Several checks read those fields, so the order of
 * calls inside a test matters. The zone tests compare offsets in minutes at fixed UTC instants in
 * 2024. The two tests without the fixture build their own TdateMan instances from an explicit zone
 * list, from an empty one, or with no list at all.
 */
#include "test_date_support.h"
#include <QDateTime>
#include <QTimeZone>
#include <cmath>

namespace {

// The fixture turns off twelve-hour text before every test, because TimeStr and LongDateTimestr
// switch to a.m./p.m. output when useAmPm is set.
class Dates : public DateServiceTest {
protected:
    void SetUp() override { dateMan->useAmPm = false; }
    // dm refers to the fixture's shared dateMan, so scratch fields and useAmPm changed through it
    // are the ones the helpers utc and offsetMinutes also see.
    TdateMan& dm = *dateMan;
};

// One row of the published table: historical date and time parts and the Julian date expected for
// them.
struct JulianCase {
    int y, m, d, h, mi, s;
    double jd;
};

// Published values: J2000.0 and the worked examples of the usual astronomy textbooks. Years are
// historical (1 BC = -1), so the textbooks' astronomical year -1000 is -1001 here.
const JulianCase kJulian[] = {
    {2000, 1, 1, 12, 0, 0, 2451545.0},
    {1999, 1, 1, 0, 0, 0, 2451179.5},
    {1987, 1, 27, 0, 0, 0, 2446822.5},
    {1987, 6, 19, 12, 0, 0, 2446966.0},
    {1988, 1, 27, 0, 0, 0, 2447187.5},
    {1988, 6, 19, 12, 0, 0, 2447332.0},
    {1957, 10, 4, 19, 26, 24, 2436116.31},
    {1900, 1, 1, 0, 0, 0, 2415020.5},
    {1899, 12, 30, 0, 0, 0, 2415018.5},
    {1600, 1, 1, 0, 0, 0, 2305447.5},
    {1600, 12, 31, 0, 0, 0, 2305812.5},
    {1582, 10, 15, 0, 0, 0, 2299160.5},   // first Gregorian day
    {1582, 10, 4, 0, 0, 0, 2299159.5},    // last Julian day
    {837, 4, 10, 7, 12, 0, 2026871.8},
    {333, 1, 27, 12, 0, 0, 1842713.0},
    {-124, 12, 31, 0, 0, 0, 1676496.5},
    {-123, 1, 1, 0, 0, 0, 1676497.5},
    {-1001, 7, 12, 12, 0, 0, 1356001.0},
    {-1001, 2, 29, 0, 0, 0, 1355866.5},
    {-1002, 8, 17, 21, 36, 0, 1355671.4},
    {-4713, 1, 1, 12, 0, 0, 0.0},
    {9999, 1, 1, 0, 0, 0, 5373119.5},
};

} // namespace

// Each row must encode to within 1e-7 day of its value and decode back to exactly the same parts.
// Fractional rows test the decoder's whole-second result: 2436116.31 is 0.31 day after noon, that
// is 7.44 h or 7 h 26 min 24 s, giving 19:26:24.
TEST_F(Dates, JulianDatesAgainstPublishedValues)
{
    for (const auto& c : kJulian) {
        // The trace labels any failure with the row's date, so a bad row inside the loop can be
        // found.
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d << " " << c.h << ":" << c.mi);
        EXPECT_NEAR(dm.EncodeJulian(c.y, c.m, c.d, c.h, c.mi, c.s), c.jd, 1e-7);
        int y, m, d, h, mi, s;
        // Decoding comes after encoding, so the scratch fields checked below hold DecodeJulian's
        // parts.
        dm.DecodeJulian(c.jd, y, m, d, h, mi, s);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(mi, c.mi);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(dm.fyear, c.y);   // the scratch parts follow the last decoding
        EXPECT_EQ(dm.fsec, c.s);
    }
    // This overload takes the time of day as fractional hours; 12.0 hours on 2000-01-01 is
    // J2000.0.
    EXPECT_NEAR(dm.EncodeJulian(2000, 1, 1, 12.0), 2451545.0, 1e-9);
    // month 0, day 0: the last day of the year before
    EXPECT_EQ(dm.EncodeJulian(2000, 0, 0, 0, 0, 0), dm.EncodeJulian(1999, 12, 31, 0, 0, 0));
    // The parameterless EncodeJulian reads the scratch fields, so they are set by hand here, and
    // the result is checked exactly rather than within a tolerance.
    dm.fyear = 2000; dm.fmonth = 1; dm.fday = 1; dm.fhour = 12; dm.fmin = 0; dm.fsec = 0;
    EXPECT_EQ(dm.EncodeJulian(), 2451545.0);
}

// Decoding rounds to the nearest second and must carry that rounding through minute, hour, day,
// month and year, including across the Julian leap day and the step from 1 BC to AD 1. It must
// also handle Julian dates before -0.5, where the day number is negative.
TEST_F(Dates, JulianDecodingCarriesAndWorksBeforeTheEpoch)
{
    int y, m, d, h, mi, s;
    // 0.4 s before the new year rounds up into it
    dm.DecodeJulian(dm.EncodeJulian(2011, 1, 1, 0, 0, 0) - 0.4 / 86400, y, m, d, h, mi, s);
    EXPECT_EQ(QString("%1-%2-%3 %4:%5:%6").arg(y).arg(m).arg(d).arg(h).arg(mi).arg(s), QString("2011-1-1 0:0:0"));
    // the carry lands on the Julian calendar's leap day
    dm.DecodeJulian(dm.EncodeJulian(1500, 2, 28, 23, 59, 59) + 0.7 / 86400, y, m, d, h, mi, s);
    EXPECT_EQ(QString("%1-%2-%3").arg(y).arg(m).arg(d), QString("1500-2-29"));
    // and steps from 1 BC to AD 1
    dm.DecodeJulian(dm.EncodeJulian(1, 1, 1, 0, 0, 0) - 0.3 / 86400, y, m, d, h, mi, s);
    EXPECT_EQ(QString("%1-%2-%3 %4").arg(y).arg(m).arg(d).arg(h), QString("1-1-1 0"));
    // One day and 0.6 s earlier is 1 BC December 30 23:59:59.4, which rounds down and stays in
    // year -1; no year 0 lies between -1 and 1.
    dm.DecodeJulian(dm.EncodeJulian(1, 1, 1, 0, 0, 0) - 0.6 / 86400 - 1, y, m, d, h, mi, s);
    EXPECT_EQ(QString("%1-%2-%3 %4:%5:%6").arg(y).arg(m).arg(d).arg(h).arg(mi).arg(s), QString("-1-12-30 23:59:59"));

    // Julian dates below -0.5 (before 4713 BC) decode to the right day and back.
    dm.DecodeJulian(-0.6, y, m, d, h, mi, s);
    EXPECT_EQ(QString("%1-%2-%3 %4:%5").arg(y).arg(m).arg(d).arg(h).arg(mi), QString("-4714-12-31 21:36"));
    dm.DecodeJulian(-1.0, y, m, d, h, mi, s);
    EXPECT_EQ(QString("%1-%2-%3 %4").arg(y).arg(m).arg(d).arg(h), QString("-4714-12-31 12"));
    // Each value is a multiple of a quarter day, so decoding to whole seconds loses nothing and
    // re-encoding must come back within 1e-6 day.
    for (double jd : {-0.5, -0.75, -1.0, -365.5, -1000.25, -123456.5, -2000000.0}) {
        dm.DecodeJulian(jd, y, m, d, h, mi, s);
        EXPECT_NEAR(dm.EncodeJulian(y, m, d, h, mi, s), jd, 1e-6) << jd;
    }
    // Steps of 12345.25 days from 1000000.5 give 122 dates on both sides of the 1582 switch, with
    // the time of day cycling through quarter days.
    for (double jd = 1000000.5; jd < 2500000; jd += 12345.25) {
        dm.DecodeJulian(jd, y, m, d, h, mi, s);
        EXPECT_NEAR(dm.EncodeJulian(y, m, d, h, mi, s), jd, 1e-6) << jd;
    }
}

// Date-time values count days from 1899-12-30 midnight as 0, with the time of day as the fraction.
// Invalid parts encode to defaultdate, and the Julian form adds 2415018.5, the Julian date of day
// 0.
TEST_F(Dates, DateTimeValuesAndJulianDates)
{
    EXPECT_EQ(dm.defaultdate, 40513.0);   // 1 December 2010
    EXPECT_EQ(dm.EncodeDateTime(1899, 12, 30, 0, 0, 0), 0.0);
    EXPECT_EQ(dm.EncodeDateTime(2000, 1, 1, 12, 0, 0), 36526.5);
    // The integer part -1 selects 1899-12-29, and the 6 h (0.25) moves the value further from
    // zero, giving -1.25 rather than -0.75.
    EXPECT_EQ(dm.EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);   // time counts away from zero
    // 2011 is not a leap year, so February 29 is invalid. That case, hour 24 and year 0 all yield
    // defaultdate instead of a rolled-over date.
    EXPECT_EQ(dm.EncodeDateTime(2011, 2, 29, 0, 0, 0), dm.defaultdate);
    EXPECT_EQ(dm.EncodeDateTime(2011, 1, 1, 24, 0, 0), dm.defaultdate);
    EXPECT_EQ(dm.EncodeDateTime(0, 1, 1, 0, 0, 0), dm.defaultdate);

    int y, m, d, h, mi, s;
    dm.DecodeDateTime(-1.25, y, m, d, h, mi, s);
    EXPECT_EQ(QString("%1-%2-%3 %4:%5").arg(y).arg(m).arg(d).arg(h).arg(mi), QString("1899-12-29 6:0"));
    // NaN decodes to defaultdate's parts, 2010-12-1 at midnight.
    dm.DecodeDateTime(NAN, y, m, d, h, mi, s);
    EXPECT_EQ(QString("%1-%2-%3 %4").arg(y).arg(m).arg(d).arg(h), QString("2010-12-1 0"));
    // The one-argument decode fills only the scratch fields. A fraction of .75 is 18:00, and the
    // parameterless EncodeDateTime rebuilds the same value from those fields.
    dm.DecodeDateTime(36526.75);
    EXPECT_EQ(dm.fhour, 18);
    EXPECT_EQ(dm.EncodeDateTime(), 36526.75);

    // 36526.5 + 2415018.5 = 2451545.0. DateTimeToJulian also leaves the decoded year in fyear.
    EXPECT_EQ(dm.DateTimeToJulian(0), 2415018.5);
    EXPECT_EQ(dm.DateTimeToJulian(36526.5), 2451545.0);
    EXPECT_EQ(dm.fyear, 2000);
    EXPECT_EQ(dm.DateTimeFromJulian(2451545.0), 36526.5);
    // Julian dates before day 0 convert to 0 here, whereas the TDateTime overload of DecodeJulian
    // below gives -1.25 for 1899-12-29 06:00.
    EXPECT_EQ(dm.DateTimeFromJulian(2415018.4), 0);   // before 1899-12-30: 0
    EXPECT_EQ(dm.DateTimeFromJulian(100), 0);

    // dt starts at 1, so each expected value shows that the call wrote it.
    TDateTime dt = 1;
    dm.DecodeJulian(2451545.25, dt);
    EXPECT_DOUBLE_EQ(dt, 36526.75);
    dm.DecodeJulian(2415017.75, dt);   // 1899-12-29 06:00
    EXPECT_DOUBLE_EQ(dt, -1.25);
    // Unlike DateTimeFromJulian(100), which returned 0, this overload writes defaultdate for
    // Julian date 0.
    dm.DecodeJulian(0.0, dt);          // 4713 BC: no date-time value
    EXPECT_EQ(dt, dm.defaultdate);

    // The extra 0.25 s appears as 250 in wMilliseconds. wDayOfWeek counts Sunday as 0, so Thursday
    // 2024-02-29 is 4.
    const SYSTEMTIME st = dm.DateTimeToSysTime(dm.EncodeDateTime(2024, 2, 29, 13, 14, 15) + 0.25 / 86400);
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wMonth, 2);
    EXPECT_EQ(st.wDay, 29);
    EXPECT_EQ(st.wDayOfWeek, 4);   // Thursday
    EXPECT_EQ(st.wHour, 13);
    EXPECT_EQ(st.wMinute, 14);
    EXPECT_EQ(st.wSecond, 15);
    EXPECT_EQ(st.wMilliseconds, 250);
    EXPECT_EQ(dm.SysTimeToDateTime(st), dm.EncodeDateTime(2024, 2, 29, 13, 14, 15));   // milliseconds dropped
    // A month of 13 makes the record invalid, and the conversion falls back to defaultdate.
    SYSTEMTIME bad = st;
    bad.wMonth = 13;
    EXPECT_EQ(dm.SysTimeToDateTime(bad), dm.defaultdate);
    // A negative value converts to SYSTEMTIME and back unchanged, following the away-from-zero
    // rule for the time of day.
    const SYSTEMTIME early = dm.DateTimeToSysTime(-1.25);
    EXPECT_EQ(early.wDay, 29);
    EXPECT_EQ(early.wHour, 6);
    EXPECT_EQ(dm.SysTimeToDateTime(early), -1.25);
}

// dayOfWeek counts Sunday as 0 (2024-07-14 gives 0, Saturday 2000-01-01 gives 6). It is correct
// across the 1582 switch, where Thursday October 4 is followed directly by Friday October 15.
TEST_F(Dates, CalendarFacts)
{
    EXPECT_EQ(dm.dayOfWeek(2000, 1, 1), 6);
    EXPECT_EQ(dm.dayOfWeek(2024, 7, 14), 0);
    EXPECT_EQ(dm.dayOfWeek(1582, 10, 15), 5);   // a Friday
    EXPECT_EQ(dm.dayOfWeek(1582, 10, 4), 4);    // the Thursday before it
    EXPECT_EQ(dm.DaysInMonth(1900, 2), 28);
    EXPECT_EQ(dm.DaysInMonth(2000, 2), 29);
    // Year -4 is historical 5 BC, astronomical -3, which is not a leap year, so February has 28
    // days. An invalid month gives 0.
    EXPECT_EQ(dm.DaysInMonth(-4, 2), 28);
    EXPECT_EQ(dm.DaysInMonth(2023, 4), 30);
    EXPECT_EQ(dm.DaysInMonth(2023, 13), 0);
    // WholeDay accepts Julian dates within half a second of a midnight, whose fraction is .5: 0.4
    // s off still counts, 0.6 s does not, and noon does not.
    EXPECT_TRUE(dm.WholeDay(2451544.5));
    EXPECT_TRUE(dm.WholeDay(2451544.5 + 0.4 / 86400));
    EXPECT_FALSE(dm.WholeDay(2451544.5 + 0.6 / 86400));
    EXPECT_FALSE(dm.WholeDay(2451545.0));

    // The 2011 winter solstice is expected exactly 365.2437 days after the Julian date
    // 2455552.484722, a fixed year length.
    EXPECT_EQ(dm.springEquiox(2010), 2455276.230555);
    EXPECT_NEAR(dm.winterSolstice(2011), 2455552.484722 + 365.2437, 1e-9);
    // ZodiacFromDate takes month then day and returns a sign index counted from March 21 as 0:
    // March 20 is still 11, January 1 is 9, and month 13 gives -1. getZodiac returns a record for
    // indexes 0 to 11 and nullptr for 12.
    EXPECT_EQ(dm.ZodiacFromDate(3, 20), 11);
    EXPECT_EQ(dm.ZodiacFromDate(3, 21), 0);
    EXPECT_EQ(dm.ZodiacFromDate(1, 1), 9);
    EXPECT_EQ(dm.ZodiacFromDate(13, 1), -1);
    ASSERT_NE(dm.getZodiac(11), nullptr);
    EXPECT_EQ(dm.getZodiac(11)->name, QString("Pisces"));
    EXPECT_EQ(dm.getZodiac(0)->ch, QChar(0x2648));
    EXPECT_EQ(dm.getZodiac(12), nullptr);
}

// DayName counts Monday as 0, unlike dayOfWeek; -1 and 13 both give Sunday's name. MonthName gives
// empty text for -1 and 12. StrToMonthNumber matches full or short names in any case and returns
// month numbers from 1, or -1 when no name matches.
TEST_F(Dates, NamesFromTheLocale)
{
    EXPECT_EQ(dm.DayName(0), QString("Monday"));
    EXPECT_EQ(dm.DayName(6), QString("Sunday"));
    EXPECT_EQ(dm.DayName(-1), dm.DayName(6));
    EXPECT_EQ(dm.DayName(13), dm.DayName(6));
    EXPECT_EQ(dm.MonthName(0), QString("January"));
    EXPECT_EQ(dm.MonthName(11), QString("December"));
    EXPECT_EQ(dm.MonthName(12), QString());
    EXPECT_EQ(dm.MonthName(-1), QString());
    EXPECT_EQ(dm.StrToMonthNumber("dec"), 12);
    EXPECT_EQ(dm.StrToMonthNumber("MARCH"), 3);
    EXPECT_EQ(dm.StrToMonthNumber("xyz"), -1);
}

// Each case is checked both ways. The parts and the Julian date must format to the text, the text
// must parse back to the Julian date and set fyear, and the parts SQLdate reads must format to the
// same text again. Years are not padded (999, -44), while the other fields always have two digits.
TEST_F(Dates, SqlStampsBothWays)
{
    struct Case { int y, m, d, h, mi, s; const char* text; } cases[] = {
        {2012, 12, 5, 8, 3, 9, "2012-12-05 08:03:09"},
        {2000, 1, 1, 12, 0, 0, "2000-01-01 12:00:00"},
        {999, 3, 4, 23, 59, 58, "999-03-04 23:59:58"},
        {-4713, 1, 1, 12, 0, 0, "-4713-01-01 12:00:00"},
        {-44, 3, 15, 10, 0, 0, "-44-03-15 10:00:00"},
        {9999, 1, 1, 0, 0, 0, "9999-01-01 00:00:00"},
    };
    for (const auto& c : cases) {
        const double jd = dm.EncodeJulian(c.y, c.m, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(dm.SQLtimestamp(c.y, c.m, c.d, c.h, c.mi, c.s), QString(c.text));
        EXPECT_EQ(dm.SQLtimestamp(jd), QString(c.text));
        EXPECT_NEAR(dm.SQLtime(c.text), jd, 1e-7) << c.text;
        EXPECT_EQ(dm.fyear, c.y);
        int y, m, d, h, mi, s;
        dm.SQLdate(c.text, y, m, d, h, mi, s);
        EXPECT_EQ(dm.SQLtimestamp(y, m, d, h, mi, s), QString(c.text));
    }
    // SQLtimestamp prints Julian date 0 as a plain date, while SQLtimestamp2 prints "Always" for
    // it and "Forever" for 5373119.5 (9999-01-01), the two bound dates that recur below.
    EXPECT_EQ(dm.SQLtimestamp(0.0), QString("-4713-01-01 12:00:00"));
    EXPECT_EQ(dm.SQLtimestamp2(0), QString("Always"));
    EXPECT_EQ(dm.SQLtimestamp2(5373119.5), QString("Forever"));
    EXPECT_EQ(dm.SQLtimestamp2(2451545.0), QString("2000-01-01 12:00:00"));
    EXPECT_EQ(dm.SQLdatestamp(2451545.0), QString("2000-01-01"));
    EXPECT_EQ(dm.SQLdatestamp2(0), QString("Always"));
    // The 0.9 s is dropped rather than rounded up to 08:03:10.
    EXPECT_EQ(dm.SQLtimestampDT(dm.EncodeDateTime(2012, 12, 5, 8, 3, 9) + 0.9 / 86400), QString("2012-12-05 08:03:09"));
    EXPECT_EQ(dm.SQLtimeDT("2000-01-01 12:00:00"), 36526.5);
    // 1800 lies before day 0, so the date-time result is 0, as with DateTimeFromJulian.
    EXPECT_EQ(dm.SQLtimeDT("1800-01-01"), 0);

    // A date alone leaves the time at 0; a text that starts with a time fails at the year.
    dm.SQLtime("2012-12-05");
    EXPECT_EQ(QString("%1 %2 %3 %4 %5 %6").arg(dm.fyear).arg(dm.fmonth).arg(dm.fday).arg(dm.fhour).arg(dm.fmin).arg(dm.fsec),
              QString("2012 12 5 0 0 0"));
    dm.SQLtime("12:30");
    // A text with a time first leaves year 0, month 1, day 1 and hour 0 in the scratch fields.
    EXPECT_EQ(QString("%1 %2 %3 %4").arg(dm.fyear).arg(dm.fmonth).arg(dm.fday).arg(dm.fhour), QString("0 1 1 0"));
    dm.SQLtime("2012-xx-05 10:00:00");   // a bad field stops the reading
    // The year read before the bad month is kept, while month, day and hour stay at 1, 1 and 0.
    EXPECT_EQ(QString("%1 %2 %3 %4").arg(dm.fyear).arg(dm.fmonth).arg(dm.fday).arg(dm.fhour), QString("2012 1 1 0"));
    // Empty text and the word "always" both give Julian date 0.
    EXPECT_EQ(dm.SQLtime(""), 0);
    EXPECT_EQ(dm.SQLtime("always"), 0);

    int y, m, d, h, mi, s;
    // SQLdate reads lower-case "forever" as 9999-01-01 00:00, and "always" or empty text as year
    // -9999. "Forever" with a capital matches neither word and leaves year 0, month 1, day 1.
    dm.SQLdate("forever", y, m, d, h, mi, s);
    EXPECT_EQ(QString("%1 %2 %3 %4").arg(y).arg(m).arg(d).arg(h), QString("9999 1 1 0"));
    dm.SQLdate("always", y, m, d, h, mi, s);
    EXPECT_EQ(y, -9999);
    dm.SQLdate("", y, m, d, h, mi, s);
    EXPECT_EQ(y, -9999);
    dm.SQLdate("Forever", y, m, d, h, mi, s);   // the words keep their case
    EXPECT_EQ(QString("%1 %2 %3").arg(y).arg(m).arg(d), QString("0 1 1"));

    // SQLfriendly turns the two bound timestamps into words, drops a midnight time and keeps any
    // other time.
    EXPECT_EQ(dm.SQLfriendly("-4713-01-01 12:00:00"), QString("Always"));
    EXPECT_EQ(dm.SQLfriendly("9999-01-01 00:00:00"), QString("Forever"));
    EXPECT_EQ(dm.SQLfriendly("2012-12-05 00:00:00"), QString("2012-12-05"));
    EXPECT_EQ(dm.SQLfriendly("2012-12-05 08:03:09"), QString("2012-12-05 08:03:09"));
}

// The Julian-date overloads of LongDateStr print the bounds 0 and 5373119.5 as words. The DT
// variants take date-time values, and passing false to LongDateTimestrDT leaves out the seconds.
TEST_F(Dates, DateAndTimeTexts)
{
    EXPECT_EQ(dm.LongDateStr(2012, 12, 5), QString("5 December 2012"));
    EXPECT_EQ(dm.LongDateStr(2451545.0), QString("1 January 2000"));
    EXPECT_EQ(dm.LongDateStr(0.0), QString("Always"));
    EXPECT_EQ(dm.LongDateStr(5373119.5), QString("Forever"));
    EXPECT_EQ(dm.LongDateStrDT(36526.5), QString("1 January 2000"));
    // The five-argument overload leaves out the seconds.
    EXPECT_EQ(dm.LongDateTimestr(2012, 12, 5, 8, 3, 9), QString("5 December 2012 08:03:09"));
    EXPECT_EQ(dm.LongDateTimestr(2012, 12, 5, 8, 3), QString("5 December 2012 08:03"));
    EXPECT_EQ(dm.LongDateTimestr(2451545.0), QString("1 January 2000 12:00:00"));
    EXPECT_EQ(dm.LongDateTimestrDT(36526.75, false), QString("1 January 2000 18:00"));
    EXPECT_EQ(dm.LongDateTimestrDT(36526.75), QString("1 January 2000 18:00:00"));

    EXPECT_EQ(dm.TimeStr(8, 3, 9), QString("08:03:09"));
    EXPECT_EQ(dm.TimeStr(8, 3), QString("08:03"));
    EXPECT_EQ(dm.TimeStr(2451545.0), QString("12:00:00"));
    // Twelve-hour text writes hour 0 as 12 a.m. and hour 12 as 12 p.m., and has no leading zero on
    // the hour.
    struct Case { int h, m; const char* text; } ampm[] = {
        {0, 5, "12:05 a.m."}, {11, 59, "11:59 a.m."}, {12, 0, "12:00 p.m."}, {13, 7, "1:07 p.m."}, {20, 5, "8:05 p.m."},
    };
    for (const auto& c : ampm) EXPECT_EQ(dm.TimeStrAMPM(c.h, c.m), QString(c.text));
    EXPECT_EQ(dm.TimeStrAMPM(20, 5, 9), QString("8:05:09 p.m."));
    // With useAmPm set, TimeStr and LongDateTimestr produce twelve-hour text. It is reset
    // afterwards so the later checks in this test get 24-hour text.
    dm.useAmPm = true;
    EXPECT_EQ(dm.TimeStr(20, 5), QString("8:05 p.m."));
    EXPECT_EQ(dm.LongDateTimestr(2012, 12, 5, 0, 3, 9), QString("5 December 2012 12:03:09 a.m."));
    dm.useAmPm = false;

    // late is 23:59:59.5. With true, TimeStrDT rounds up and wraps to 00:00:00 with no date to
    // carry into. With no flag it keeps 23:59:59, and false prints only hours and minutes.
    const TDateTime late = dm.EncodeDateTime(2000, 1, 1, 23, 59, 59) + 0.5 / 86400;
    EXPECT_EQ(dm.TimeStrDT(late, true), QString("00:00:00"));   // 59.5 s rounds up and carries
    EXPECT_EQ(dm.TimeStrDT(late, false), QString("23:59"));
    EXPECT_EQ(dm.TimeStrDT(late), QString("23:59:59"));
    // A half second past 10:00:58 is expected to stay 58, while 59.5 s above became 60 and
    // carried.
    EXPECT_EQ(dm.TimeStrDT(dm.EncodeDateTime(2000, 1, 1, 10, 0, 58) + 0.5 / 86400, true), QString("10:00:58"));
    // TimeStrDTampm follows the same flag: 11:59:59 p.m. without it, and a wrap to 12:00:00 a.m.
    // with it.
    EXPECT_EQ(dm.TimeStrDTampm(late), QString("11:59:59 p.m."));
    EXPECT_EQ(dm.TimeStrDTampm(late, true), QString("12:00:00 a.m."));
    // NaN prints as midnight with the rounding flag set.
    EXPECT_EQ(dm.TimeStrDT(NAN, true), QString("00:00:00"));
}

// ---------------------------------------------------------------- zones

namespace {
// Builds a date-time value from UTC parts through the shared dateMan; invalid parts give
// defaultdate, as with EncodeDateTime.
TDateTime utc(int y, int m, int d, int h, int mi = 0, int s = 0)
{
    return dateMan->EncodeDateTime(y, m, d, h, mi, s);
}

// The gap between local time and UTC in days is turned into whole minutes by multiplying by 1440
// and rounding. For example, India's 0.2291666… day becomes 330.
int offsetMinutes(const QString& zone, TDateTime gmt)
{
    return int(std::lround((dateMan->localtimeFromName(zone, gmt) - gmt) * 1440));
}
}

// Noon UTC on 15 January and 15 July 2024 fall on opposite sides of the daylight periods in both
// hemispheres, so southern zones show their larger offset in January. Names match in any case, and
// an unknown name gets the "GMT Standard Time" rules.
TEST_F(Dates, ZoneOffsetsInJanuaryAndJuly)
{
    struct Case { const char* zone; int january, july; } cases[] = {
        {"GMT Standard Time", 0, 60},
        {"W. Europe Standard Time", 60, 120},
        {"Eastern Standard Time", -300, -240},
        {"Pacific SA Standard Time", -180, -240},        // Santiago, southern
        {"AUS Eastern Standard Time", 660, 600},         // Sydney, southern
        {"New Zealand Standard Time", 780, 720},
        {"Lord Howe Standard Time", 660, 630},           // half-hour daylight shift
        {"Newfoundland Standard Time", -210, -150},
        {"India Standard Time", 330, 330},
        {"Nepal Standard Time", 345, 345},
        {"Chatham Islands Standard Time", 825, 765},
        {"Iran Standard Time", 210, 210},                // daylight saving abolished
        {"E. South America Standard Time", -180, -180},  // likewise
        {"Tokyo Standard Time", 540, 540},
        {"Morocco Standard Time", 60, 60},
        {"UTC", 0, 0},
        {"UTC- Zulu Time", 0, 0},                        // the clock's name for a UTC home
        {"utc- zulu time", 0, 0},
        {"w. europe standard time", 60, 120},            // names without regard to case
        {"No Such Zone", 0, 60},                         // as "GMT Standard Time"
    };
    for (const auto& c : cases) {
        EXPECT_EQ(offsetMinutes(c.zone, utc(2024, 1, 15, 12)), c.january) << c.zone;
        EXPECT_EQ(offsetMinutes(c.zone, utc(2024, 7, 15, 12)), c.july) << c.zone;
    }
    // Ramadan 2024 (10 March - 14 April) moves Morocco back an hour
    EXPECT_EQ(offsetMinutes("Morocco Standard Time", utc(2024, 3, 20, 12)), 0);
}

// For each change, the offset one second before the given UTC instant must be the old one, and the
// offset at the instant itself the new one, so the switch happens exactly at that time.
TEST_F(Dates, ZoneOffsetsAcrossTheChanges)
{
    struct Case { const char* zone; TDateTime gmt; int before, after; } cases[] = {
        {"GMT Standard Time", utc(2024, 3, 31, 1), 0, 60},
        {"GMT Standard Time", utc(2024, 10, 27, 1), 60, 0},
        {"W. Europe Standard Time", utc(2024, 3, 31, 1), 60, 120},
        {"Eastern Standard Time", utc(2024, 3, 10, 7), -300, -240},
        {"Eastern Standard Time", utc(2024, 11, 3, 6), -240, -300},
        {"AUS Eastern Standard Time", utc(2024, 4, 6, 16), 660, 600},
        {"AUS Eastern Standard Time", utc(2024, 10, 5, 16), 600, 660},
        {"Chatham Islands Standard Time", utc(2024, 4, 6, 14), 825, 765},
        {"Chatham Islands Standard Time", utc(2024, 9, 28, 14), 765, 825},
        {"Pacific SA Standard Time", utc(2024, 4, 7, 3), -180, -240},
        {"Pacific SA Standard Time", utc(2024, 9, 8, 4), -240, -180},
        {"Lord Howe Standard Time", utc(2024, 4, 6, 15), 660, 630},
        {"Morocco Standard Time", utc(2024, 3, 10, 2), 60, 0},
        {"Morocco Standard Time", utc(2024, 4, 14, 2), 0, 60},
    };
    for (const auto& c : cases) {
        // The failure message adds the instant as SQL text.
        EXPECT_EQ(offsetMinutes(c.zone, c.gmt - 1.0 / 86400), c.before) << c.zone << " " << dateMan->SQLtimestampDT(c.gmt);
        EXPECT_EQ(offsetMinutes(c.zone, c.gmt), c.after) << c.zone << " " << dateMan->SQLtimestampDT(c.gmt);
    }
    // the local clock on the two sides of London's spring change
    EXPECT_EQ(dm.SQLtimestampDT(dm.localtimeFromName("GMT Standard Time", utc(2024, 3, 31, 0, 59, 59))),
              QString("2024-03-31 00:59:59"));
    EXPECT_EQ(dm.SQLtimestampDT(dm.localtimeFromName("GMT Standard Time", utc(2024, 3, 31, 1))),
              QString("2024-03-31 02:00:00"));
}

// India's 330-minute offset takes 12:30:15 UTC to 18:00:15. The SYSTEMTIME overload and the Julian
// overload (which answers with a date-time value) must give the same result, and GMTfromLocalTime
// must invert it.
TEST_F(Dates, ZoneConversionOverloadsAndTheWayBack)
{
    const TDateTime g = utc(2024, 7, 15, 12, 30, 15);
    const TDateTime local = dm.localtimeFromName("India Standard Time", g);
    EXPECT_EQ(dm.SQLtimestampDT(local), QString("2024-07-15 18:00:15"));
    EXPECT_EQ(dm.localtimeFromName("India Standard Time", dm.DateTimeToSysTime(g)), local);
    EXPECT_NEAR(dm.localtimeFromNameJ("India Standard Time", dm.DateTimeToJulian(g)), local, 1e-8);
    EXPECT_NEAR(dm.GMTfromLocalTime("India Standard Time", local), g, 1e-8);

    // GMTfromLocalTime also inverts a 5:45 offset and an unknown zone treated as UK time. On 3
    // November 2024 the Eastern 01:30 occurs twice, and the daylight reading is taken, giving
    // 05:30 UTC. 02:30, after the change, uses -300 minutes and gives 07:30.
    struct Case { const char* zone; TDateTime local, gmt; } back[] = {
        {"GMT Standard Time", utc(2024, 7, 15, 13), utc(2024, 7, 15, 12)},
        {"AUS Eastern Standard Time", utc(2024, 1, 15, 11), utc(2024, 1, 15, 0)},
        {"Nepal Standard Time", utc(2024, 1, 1, 5, 45), utc(2024, 1, 1, 0)},
        {"Eastern Standard Time", utc(2024, 11, 3, 1, 30), utc(2024, 11, 3, 5, 30)},   // repeated hour: first
        {"Eastern Standard Time", utc(2024, 11, 3, 2, 30), utc(2024, 11, 3, 7, 30)},
        {"No Such Zone", utc(2024, 7, 15, 13), utc(2024, 7, 15, 12)},
    };
    for (const auto& c : back) EXPECT_NEAR(dm.GMTfromLocalTime(c.zone, c.local), c.gmt, 1e-8) << c.zone;
}

// isDaylightSaving reports whether the zone is in its daylight period at the given UTC time.
// Through the reference argument it also gives the total offset from UTC in hours, daylight shift
// included. hours starts at -99, so a missing write would show.
TEST_F(Dates, DaylightSavingAnswers)
{
    struct Case { const char* zone; TDateTime gmt; bool dst; double hours; } cases[] = {
        {"GMT Standard Time", utc(2024, 7, 1, 12), true, 1},
        {"GMT Standard Time", utc(2024, 1, 1, 12), false, 0},
        {"AUS Eastern Standard Time", utc(2024, 1, 1, 12), true, 11},
        {"AUS Eastern Standard Time", utc(2024, 7, 1, 12), false, 10},
        {"Tokyo Standard Time", utc(2024, 7, 1, 12), false, 9},       // no daylight period at all
        {"India Standard Time", utc(2024, 1, 1, 12), false, 5.5},
        {"Nepal Standard Time", utc(2024, 7, 1, 12), false, 5.75},
        {"UTC- Zulu Time", utc(2024, 7, 1, 12), false, 0},            // UTC, not UK time
        {"UTC", utc(2024, 7, 1, 12), false, 0},
    };
    for (const auto& c : cases) {
        double hours = -99;
        EXPECT_EQ(dm.isDaylightSaving(c.zone, dm.DateTimeToSysTime(c.gmt), hours), c.dst) << c.zone;
        EXPECT_DOUBLE_EQ(hours, c.hours) << c.zone;
        EXPECT_EQ(dm.isDaylightSaving(c.zone, dm.DateTimeToSysTime(c.gmt)), c.dst) << c.zone;
    }
    // lastDaylightBias holds the daylight bias in minutes from the last isDaylightSaving call,
    // negative as in TIME_ZONE_INFORMATION: -60 for the UK and -30 for Lord Howe.
    dm.isDaylightSaving("GMT Standard Time", dm.DateTimeToSysTime(utc(2024, 7, 1, 12)));
    EXPECT_EQ(dm.lastDaylightBias, -60);
    dm.isDaylightSaving("Lord Howe Standard Time", dm.DateTimeToSysTime(utc(2024, 1, 1, 12)));
    EXPECT_EQ(dm.lastDaylightBias, -30);
    // Without a time the call asks about the current moment, whose answer depends on the run date,
    // so only the call itself is made.
    dm.isDaylightSaving("Tokyo Standard Time");   // now; just answers
}

// Each neighbouring pair must compare strictly less without regard to case, so the list also has
// no duplicate names that differ only in case. TimeZoneObject maps a list index to its record and
// returns nullptr for -1.
TEST_F(Dates, ZoneRecordsAndTheList)
{
    ASSERT_FALSE(dm.TimeZones().isEmpty());
    for (const char* key : {"GMT Standard Time", "W. Europe Standard Time", "India Standard Time",
                            "Nepal Standard Time", "UTC", "AUS Eastern Standard Time"})
        EXPECT_TRUE(dm.TimeZones().contains(key)) << key;
    // registry order: by name
    for (int i = 1; i < dm.TimeZones().size(); ++i)
        EXPECT_LT(QString::compare(dm.TimeZones()[i - 1], dm.TimeZones()[i], Qt::CaseInsensitive), 0);

    const int i = dm.TimeZones().indexOf("W. Europe Standard Time");
    const Ttz* w = dm.TimeZoneObject(i);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->index, i);
    // The zone text starts with the UTC offset as "(UTC±hh:mm)", with half hours as minutes
    // (-03:30) and +00:00 for UTC.
    EXPECT_TRUE(w->zone.startsWith("(UTC+01:00) Berlin")) << w->zone.toStdString();
    EXPECT_EQ(dm.TimeZoneObject(-1), nullptr);
    EXPECT_TRUE(dm.TimeZoneObject(dm.TimeZones().indexOf("Newfoundland Standard Time"))->zone.startsWith("(UTC-03:30) "));
    EXPECT_TRUE(dm.TimeZoneObject(dm.TimeZones().indexOf("UTC"))->zone.startsWith("(UTC+00:00) "));

    // Bias is in minutes, with UTC equal to local time plus Bias, so Nepal's +5:45 is -345. A
    // change date whose wMonth is 0 means the zone has no daylight rule. For the UK, daylight
    // starts on a Sunday in March at 01:00 and ends in October at 02:00, and StandardName stays
    // empty. The key is matched in any case.
    const TIME_ZONE_INFORMATION uk = dm.getTzi("gmt standard time");
    EXPECT_EQ(uk.Bias, 0);
    EXPECT_EQ(uk.StandardBias, 0);
    EXPECT_EQ(uk.DaylightBias, -60);
    EXPECT_EQ(uk.DaylightDate.wMonth, 3);
    EXPECT_EQ(uk.DaylightDate.wDayOfWeek, 0);
    EXPECT_EQ(uk.DaylightDate.wHour, 1);
    EXPECT_EQ(uk.StandardDate.wMonth, 10);
    EXPECT_EQ(uk.StandardDate.wHour, 2);
    EXPECT_EQ(uk.StandardName[0], 0);
    const TIME_ZONE_INFORMATION nepal = dm.getTzi("Nepal Standard Time");
    EXPECT_EQ(nepal.Bias, -345);
    EXPECT_EQ(nepal.DaylightDate.wMonth, 0);
    EXPECT_EQ(nepal.StandardDate.wMonth, 0);
    const TIME_ZONE_INFORMATION zulu = dm.getTzi("UTC- Zulu Time");
    EXPECT_EQ(zulu.Bias, 0);
    EXPECT_EQ(zulu.StandardDate.wMonth, 0);
}

// The system's list is gathered only when asked for; zones named before that, and names the list
// lacks, must answer as with the list given from the start, and the list gathered afterwards must
// be the same list.
TEST(DatesNamedBeforeTheList, AnswerAsWithTheWholeList)
{
    // Every key from windowsZones() is tried, then a lower-case key, the clock's UTC name, an
    // unknown name and empty text, each at a July and a January instant, so both daylight and
    // standard rules are compared.
    const std::vector<TwindowsZone> all = windowsZones();
    TdateMan eager(all);
    TdateMan lazy;
    const TDateTime summer = eager.EncodeDateTime(2024, 7, 15, 12, 0, 0);
    const TDateTime winter = eager.EncodeDateTime(2024, 1, 15, 12, 0, 0);
    std::vector<QString> names;
    for (const TwindowsZone& z : all) names.push_back(z.key);
    for (const char* other : {"nepal standard time", "UTC- Zulu Time", "Nowhere", ""}) names.push_back(other);
    for (const QString& n : names) {
        for (const TDateTime g : {summer, winter}) {
            EXPECT_EQ(lazy.localtimeFromName(n, g), eager.localtimeFromName(n, g)) << n.toStdString();
            // The same value is passed here as a local time.
            EXPECT_EQ(lazy.GMTfromLocalTime(n, g), eager.GMTfromLocalTime(n, g)) << n.toStdString();
        }
        EXPECT_EQ(lazy.getTzi(n).Bias, eager.getTzi(n).Bias) << n.toStdString();
    }
    // The lazily gathered list must equal the eager one even though all the lookups above came
    // before it.
    EXPECT_EQ(lazy.TimeZones(), eager.TimeZones());
    const int i = lazy.TimeZones().indexOf("India Standard Time");
    ASSERT_NE(lazy.TimeZoneObject(i), nullptr);
    // Using the lazy index with eager is valid because the two lists were just shown to be equal.
    EXPECT_EQ(lazy.TimeZoneObject(i)->zone, eager.TimeZoneObject(i)->zone);
    EXPECT_EQ(lazy.localtimeFromName("India Standard Time", summer), eager.localtimeFromName("India Standard Time", summer));
}

// Neither the name nor "GMT Standard Time" in the list: UTC stands in.
TEST(DatesWithoutDefaultZone, FallsBackToUtc)
{
    // none has no zones, and tokyoOnly pairs one Windows key with an IANA id. Neither has "GMT
    // Standard Time", so unknown names and that key give UTC: the local time equals UTC, there is
    // no daylight period, and the bias is 0.
    TdateMan none{std::vector<TwindowsZone>()};
    TdateMan tokyoOnly{std::vector<TwindowsZone>{{"Tokyo Standard Time", "Asia/Tokyo"}}};
    for (TdateMan* dm : {&none, &tokyoOnly}) {
        const TDateTime g = dm->EncodeDateTime(2024, 7, 15, 12, 0, 0);
        EXPECT_EQ(dm->localtimeFromName("Nowhere", g), g);
        EXPECT_EQ(dm->localtimeFromName("GMT Standard Time", g), g);
        EXPECT_EQ(dm->GMTfromLocalTime("Nowhere", g), g);
        EXPECT_FALSE(dm->isDaylightSaving("Nowhere", dm->DateTimeToSysTime(g)));
        EXPECT_EQ(dm->getTzi("Nowhere").Bias, 0);
    }
    EXPECT_EQ(tokyoOnly.TimeZones(), QStringList{"Tokyo Standard Time"});
    const TDateTime g = tokyoOnly.EncodeDateTime(2024, 7, 15, 12, 0, 0);
    // The single listed zone still resolves, in any case, to its 9-hour offset.
    EXPECT_NEAR(tokyoOnly.localtimeFromName("tokyo standard time", g) - g, 9.0 / 24, 1e-9);
}

// GMT() returns the current UTC as a date-time value and sets the scratch year. It must lie within
// 5 s of Qt's UTC clock read just before it, and NowJD is its Julian form.
TEST_F(Dates, MachineTimeAndNow)
{
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const TDateTime g = dm.GMT();
    EXPECT_EQ(dm.fyear, before.date().year());
    EXPECT_NEAR(g, dm.EncodeDateTime(before.date().year(), before.date().month(), before.date().day(),
                                      before.time().hour(), before.time().minute(), before.time().second()),
                5.0 / 86400);
    EXPECT_NEAR(dm.NowJD(), dm.DateTimeToJulian(g), 5.0 / 86400);

    // the machine's zone through the same rules as a named zone
    const TDateTime local = dm.LocalTimeFromGMT(utc(2024, 7, 15, 12));
    // Qt gives the machine offset in seconds for that instant, so dividing by 86400 turns it into
    // days.
    const int machineOffset = QDateTime(QDate(2024, 7, 15), QTime(12, 0), QTimeZone::utc())
                                  .toTimeZone(QTimeZone::systemTimeZone()).offsetFromUtc();
    EXPECT_NEAR(local - utc(2024, 7, 15, 12), machineOffset / 86400.0, 1e-9);
    // The SYSTEMTIME path must give the same local time as LocalTimeFromGMT.
    EXPECT_EQ(dm.SysTimeToLocalTime(dm.DateTimeToSysTime(utc(2024, 7, 15, 12))), local);
    // localNow returns the same TlongTime object on repeated calls, and it holds a real current
    // time rather than the always, forever or undefined state.
    TlongTime* now = dm.localNow();
    ASSERT_NE(now, nullptr);
    EXPECT_FALSE(now->always() || now->forever() || now->undefined());
    EXPECT_EQ(now, dm.localNow());
    // With no argument, SQLdatestamp gives today as yyyy-mm-dd, which is ten characters for a
    // four-digit year.
    EXPECT_EQ(dm.SQLdatestamp().size(), 10);
}
