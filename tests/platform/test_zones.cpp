#include "zones.h"
#include "savedenv.h"
#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <ostream>

inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }

namespace {
std::int64_t ms(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return civilToDays(y, m, d) * msPerDay + ((std::int64_t(h) * 60 + mi) * 60 + s) * 1000;
}

QString text(const SYSTEMTIME& s)
{
    return QString("%1/%2 w%3 %4:%5").arg(s.wMonth).arg(s.wDay).arg(s.wDayOfWeek).arg(s.wHour).arg(s.wMinute);
}
}

TEST(Zones, CalendarArithmetic)
{
    EXPECT_EQ(civilToDays(1970, 1, 1), 0);
    EXPECT_EQ(civilToDays(2000, 3, 1), 11017);
    EXPECT_EQ(civilToDays(1899, 12, 30), -25569);
    EXPECT_EQ(weekdayOfDays(civilToDays(2000, 1, 1)), 6);
    EXPECT_EQ(weekdayOfDays(civilToDays(1, 1, 1)), 1);   // proleptic Gregorian Monday
    for (std::int64_t days : {-719162LL, -25569LL, -1LL, 0LL, 59LL, 11016LL, 2932896LL}) {
        int y, m, d;
        daysToCivil(days, y, m, d);
        EXPECT_EQ(civilToDays(y, m, d), days);
    }
    EXPECT_EQ(gregorianDaysInMonth(1900, 2), 28);
    EXPECT_EQ(gregorianDaysInMonth(2000, 2), 29);
    EXPECT_EQ(gregorianDaysInMonth(2023, 0), 0);
}

// The record's rule on its own, with a record written by hand: "n-th weekday" dates, the last
// one, the southern order, the repeated and the skipped hour.
TEST(Zones, TheRecordRule)
{
    TIME_ZONE_INFORMATION north;   // UK: last Sunday of March 1:00 to last Sunday of October 2:00
    north.Bias = 0;
    north.DaylightBias = -60;
    north.DaylightDate = SYSTEMTIME{0, 3, 0, 5, 1, 0, 0, 0};
    north.StandardDate = SYSTEMTIME{0, 10, 0, 5, 2, 0, 0, 0};
    EXPECT_TRUE(tziHasDaylight(north));
    EXPECT_EQ(tziUtcToLocal(north, ms(2024, 1, 10, 12)), ms(2024, 1, 10, 12));
    EXPECT_EQ(tziUtcToLocal(north, ms(2024, 3, 31, 0, 59, 59)), ms(2024, 3, 31, 0, 59, 59));
    EXPECT_EQ(tziUtcToLocal(north, ms(2024, 3, 31, 1)), ms(2024, 3, 31, 2));
    EXPECT_EQ(tziUtcToLocal(north, ms(2024, 10, 27, 0, 59, 59)), ms(2024, 10, 27, 1, 59, 59));
    EXPECT_EQ(tziUtcToLocal(north, ms(2024, 10, 27, 1)), ms(2024, 10, 27, 1));
    EXPECT_EQ(tziUtcToLocal(north, ms(2025, 3, 30, 1)), ms(2025, 3, 30, 2));   // the rule, another year
    EXPECT_EQ(tziLocalToUtc(north, ms(2024, 7, 1, 12)), ms(2024, 7, 1, 11));
    EXPECT_EQ(tziLocalToUtc(north, ms(2024, 10, 27, 1, 30)), ms(2024, 10, 27, 0, 30));   // first of the two
    EXPECT_EQ(tziLocalToUtc(north, ms(2024, 3, 31, 1, 30)), ms(2024, 3, 31, 0, 30));     // skipped: daylight

    TIME_ZONE_INFORMATION south;   // Sydney: first Sunday of October 2:00 to first Sunday of April 3:00
    south.Bias = -600;
    south.DaylightBias = -60;
    south.DaylightDate = SYSTEMTIME{0, 10, 0, 1, 2, 0, 0, 0};
    south.StandardDate = SYSTEMTIME{0, 4, 0, 1, 3, 0, 0, 0};
    EXPECT_EQ(tziUtcToLocal(south, ms(2024, 1, 15, 0)), ms(2024, 1, 15, 11));
    EXPECT_EQ(tziUtcToLocal(south, ms(2024, 7, 15, 0)), ms(2024, 7, 15, 10));
    EXPECT_EQ(tziUtcToLocal(south, ms(2024, 4, 6, 15, 59, 59)), ms(2024, 4, 7, 2, 59, 59));
    EXPECT_EQ(tziUtcToLocal(south, ms(2024, 4, 6, 16)), ms(2024, 4, 7, 2));
    EXPECT_EQ(tziUtcToLocal(south, ms(2024, 12, 31, 20)), ms(2025, 1, 1, 7));

    TIME_ZONE_INFORMATION flat;
    flat.Bias = -345;
    EXPECT_FALSE(tziHasDaylight(flat));
    EXPECT_EQ(tziUtcToLocal(flat, ms(2024, 7, 1)), ms(2024, 7, 1, 5, 45));
    EXPECT_EQ(tziLocalToUtc(flat, ms(2024, 7, 1, 5, 45)), ms(2024, 7, 1));
}

TEST(Zones, RecordsBuiltFromTheYearsChanges)
{
    bool exact = false;
    const TIME_ZONE_INFORMATION uk = TzoneRules("Europe/London").record(2024, &exact);
    EXPECT_TRUE(exact);
    EXPECT_EQ(uk.Bias, 0);
    EXPECT_EQ(uk.DaylightBias, -60);
    EXPECT_EQ(text(uk.DaylightDate), QString("3/5 w0 1:0"));
    EXPECT_EQ(text(uk.StandardDate), QString("10/4 w0 2:0"));   // 27 October 2024: the fourth Sunday

    const TIME_ZONE_INFORMATION syd = TzoneRules("Australia/Sydney").record(2024, &exact);
    EXPECT_TRUE(exact);
    EXPECT_EQ(syd.Bias, -600);
    EXPECT_EQ(text(syd.StandardDate), QString("4/1 w0 3:0"));
    EXPECT_EQ(text(syd.DaylightDate), QString("10/1 w0 2:0"));

    const TIME_ZONE_INFORMATION chatham = TzoneRules("Pacific/Chatham").record(2024, &exact);
    EXPECT_TRUE(exact);
    EXPECT_EQ(chatham.Bias, -765);
    EXPECT_EQ(text(chatham.DaylightDate), QString("9/5 w0 2:45"));

    const TIME_ZONE_INFORMATION india = TzoneRules("Asia/Kolkata").record(2024, &exact);
    EXPECT_TRUE(exact);
    EXPECT_EQ(india.Bias, -330);
    EXPECT_FALSE(tziHasDaylight(india));

    // daylight saving ended in February 2019 for good: a daylight period from the new year on
    const TIME_ZONE_INFORMATION sp = TzoneRules("America/Sao_Paulo").record(2019, &exact);
    EXPECT_TRUE(exact);
    EXPECT_EQ(sp.Bias, 180);
    EXPECT_EQ(sp.DaylightDate.wMonth, 1);
    EXPECT_EQ(sp.StandardDate.wMonth, 2);

    TzoneRules nowhere("Nowhere/Atlantis");
    EXPECT_FALSE(nowhere.isValid());
    EXPECT_EQ(nowhere.utcToLocal(ms(2024, 7, 1)), ms(2024, 7, 1));
    EXPECT_EQ(nowhere.record(2024).Bias, 0);
}

// Every zone of the list, through its yearly records, must give the offsets tzdata gives: every
// third day and on both sides of every change, from 1970 on (past 2038 Qt lists no changes, which the
// records must find themselves).
TEST(Zones, RecordsReproduceTzdataForEveryZone)
{
    const auto zones = windowsZones();
    ASSERT_GT(zones.size(), 100u);
    for (const TwindowsZone& z : zones) {
        TzoneRules rules(z.ianaId);
        ASSERT_TRUE(rules.isValid()) << z.key.toStdString();
        const QTimeZone tz(z.ianaId);
        std::vector<std::int64_t> probes;
        for (std::int64_t t = ms(1970, 1, 1, 11); t < ms(2041, 1, 1); t += 3 * msPerDay) probes.push_back(t);
        const auto changes = tz.transitions(QDateTime::fromMSecsSinceEpoch(ms(1970, 1, 1), QTimeZone::utc()),
                                            QDateTime::fromMSecsSinceEpoch(ms(2041, 1, 1), QTimeZone::utc()));
        for (const auto& c : changes) {
            probes.push_back(c.atUtc.toMSecsSinceEpoch() - 1000);
            probes.push_back(c.atUtc.toMSecsSinceEpoch());
        }
        for (std::int64_t t : probes) {
            const int want = tz.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(t, QTimeZone::utc()));
            ASSERT_EQ(rules.utcToLocal(t) - t, std::int64_t(want) * 1000)
                << z.key.toStdString() << " at "
                << QDateTime::fromMSecsSinceEpoch(t, QTimeZone::utc()).toString(Qt::ISODate).toStdString();
        }
        // and back, away from the skipped and repeated hours
        for (std::int64_t t = ms(2024, 1, 1, 12); t < ms(2025, 1, 1); t += 7 * msPerDay)
            EXPECT_EQ(rules.localToUtc(rules.utcToLocal(t)), t) << z.key.toStdString();
    }
}

// A zone named before the list is gathered comes from Qt's table for that key alone; it must be
// the list's own entry for every key, in any case, and unknown for every name the list lacks.
TEST(Zones, OneKeyFromTheTableEqualsTheListsEntry)
{
    std::vector<QString> names;
    for (const TwindowsZone& z : windowsZones()) {
        names.push_back(z.key);
        names.push_back(z.key.toLower());
        names.push_back(z.key.toUpper());
    }
    for (const char* other : {"", "Nowhere Standard Time", "UTC- Zulu Time", "GMT", "Europe/London", "UTC ",
                              "Mid-Atlantic Standard Time", "Kamchatka Standard Time"})
        names.push_back(QString::fromLatin1(other));
    for (const QString& name : names) {
        TwindowsZone fromList, fromTable, quickest;
        const bool inList = findWindowsZone(name, fromList, ZoneLookup::list);
        ASSERT_EQ(findWindowsZone(name, fromTable, ZoneLookup::table), inList) << name.toStdString();
        ASSERT_EQ(findWindowsZone(name, quickest), inList) << name.toStdString();
        if (!inList) continue;
        EXPECT_EQ(fromTable.key, fromList.key) << name.toStdString();
        EXPECT_EQ(fromTable.ianaId, fromList.ianaId) << name.toStdString();
        EXPECT_EQ(quickest.key, fromList.key) << name.toStdString();
        EXPECT_EQ(quickest.ianaId, fromList.ianaId) << name.toStdString();
        EXPECT_EQ(fromList.key.compare(name, Qt::CaseInsensitive), 0) << name.toStdString();
    }
}

TEST(Zones, KeysNamesAndTheMachinesZone)
{
    const auto zones = windowsZones();
    auto find = [&](const char* key) -> const TwindowsZone* {
        for (const auto& z : zones)
            if (z.key == QLatin1String(key)) return &z;
        return nullptr;
    };
    for (const char* key : {"GMT Standard Time", "UTC", "India Standard Time", "Nepal Standard Time",
                            "Chatham Islands Standard Time", "Dateline Standard Time", "UTC-11"})
        EXPECT_NE(find(key), nullptr) << key;
    EXPECT_EQ(find("GMT Standard Time")->ianaId, QByteArray("Europe/London"));

    const int year = 2024;
    struct Case { const char* key; const char* display; } names[] = {
        {"W. Europe Standard Time", "(UTC+01:00) Berlin, "},
        {"GMT Standard Time", "(UTC+00:00) London, "},
        {"Nepal Standard Time", "(UTC+05:45) Katmandu"},
        {"Newfoundland Standard Time", "(UTC-03:30) St Johns"},
        {"UTC", "(UTC+00:00) Coordinated Universal Time"},
    };
    for (const auto& c : names) {
        const TwindowsZone* z = find(c.key);
        ASSERT_NE(z, nullptr) << c.key;
        TzoneRules rules(z->ianaId);
        const QString display = zoneDisplayName(z->key, rules, year);
        EXPECT_TRUE(display.startsWith(QLatin1String(c.display))) << display.toStdString();
    }

    // The machine's zone by its key, also for an id that Qt's table spells differently.
    SavedEnv env;
    env.set("TZ", "Asia/Kolkata");
    EXPECT_EQ(systemZoneId(), QByteArray("Asia/Kolkata"));
    EXPECT_EQ(systemZoneKey(), QString("India Standard Time"));
    qputenv("TZ", "Europe/Berlin");
    EXPECT_EQ(systemZoneKey(), QString("W. Europe Standard Time"));
}
