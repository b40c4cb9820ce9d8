// Windows zone keys for IANA zones: a key is only any good when the zone the date service puts
// behind it keeps the zone's rules.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include "windowskeys.h"

using namespace databuilder;

namespace {

// Offsets in minutes at the middle of each month of the year.
std::vector<int> monthlyOffsets(const QByteArray& ianaId, int year)
{
    const QTimeZone tz(ianaId);
    std::vector<int> out;
    for (int m = 1; m <= 12; ++m)
        out.push_back(tz.offsetFromUtc(QDateTime(QDate(year, m, 15), QTime(12, 0), QTimeZone::utc())) / 60);
    return out;
}

}  // namespace

TEST(WindowsKeys, EveryKeyKeepsItsZonesRules)
{
    const int year = QDate::currentDate().year();
    WindowsKeys keys(year);
    // Zones the standard table names only by an older name, zones whose table key now stands
    // for other rules, nautical zones, and plain cases.
    for (const char* id : {"Asia/Kolkata", "Asia/Kathmandu", "America/Nuuk", "Europe/Kyiv", "Asia/Almaty",
                           "Asia/Urumqi", "Etc/GMT-6", "Etc/GMT+3", "Etc/UTC", "Europe/London", "America/Phoenix",
                           "America/Denver", "Australia/Lord_Howe", "Pacific/Chatham", "America/Santiago"}) {
        SCOPED_TRACE(id);
        const QString key = keys.keyFor(id);
        ASSERT_FALSE(key.isEmpty());
        EXPECT_EQ(monthlyOffsets(WindowsKeys::zoneOfKey(key), year), monthlyOffsets(id, year)) << key.toStdString();
    }
    EXPECT_EQ(keys.keyFor("Europe/London", QLocale::UnitedKingdom), QStringLiteral("GMT Standard Time"));
    EXPECT_EQ(keys.keyFor("Asia/Kolkata", QLocale::India), QStringLiteral("India Standard Time"));
}
