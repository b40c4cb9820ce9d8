#include "test_astro.h"
#include "i_TimeZones.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
class ZonesTest : public AstroTest {
protected:
    QTemporaryDir dir;
    QString write(const QByteArray& text)
    {
        const QString path = dir.filePath(QStringLiteral("regions.ini"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        return path;
    }
    static SYSTEMTIME utc(int y, int m, int d, int h, int mi)
    {
        SYSTEMTIME s;
        s.wYear = y;
        s.wMonth = m;
        s.wDay = d;
        s.wHour = h;
        s.wMinute = mi;
        return s;
    }
};
}

TEST_F(ZonesTest, RegionsMapToZonesAndPlaces)
{
    TTimeZones tz;
    tz.LoadMapRegions(write("; regions of the map\n"
                            "[GBR]\nwindows name=GMT Standard Time\nplace=London\n"
                            "[FRA]\r\nWindows Name = Romance Standard Time\r\nplace=Paris\r\n"
                            "[ISL]\nplace=Reykjavik\n"
                            "[XYZ]\nwindows name=Nowhere Standard Time\nplace=London\n"
                            "[NYC]\nwindows name=\"Eastern Standard Time\"\nplace=New York\n"));
    ASSERT_EQ(tz.timezonecodes, QStringList({"GBR", "FRA", "ISL", "XYZ", "NYC"}));
    EXPECT_EQ(tz.zoneNames.at(2), "GMT Standard Time");   // no zone given
    EXPECT_EQ(tz.zoneNames.at(3), "GMT Standard Time");   // a zone the system does not know
    EXPECT_EQ(tz.zoneEntries.at(3), nullptr);
    ASSERT_NE(tz.zoneEntries.at(1), nullptr);

    // Sorted by place; both Londons stay, each with its own region.
    ASSERT_EQ(tz.timezonealias.size(), 5u);
    EXPECT_EQ(tz.timezonealias[0].first, "London");
    EXPECT_EQ(tz.timezonealias[0].second, 0);
    EXPECT_EQ(tz.timezonealias[1].first, "London");
    EXPECT_EQ(tz.timezonealias[1].second, 3);
    EXPECT_EQ(tz.timezonealias[2].first, "New York");
    EXPECT_EQ(tz.AliasFromID("fra"), "Paris");
    EXPECT_EQ(tz.AliasFromID("none"), "");

    // Summer: Paris UTC+2, New York UTC-4; winter: +1 and -5.
    const SYSTEMTIME summer = utc(2021, 7, 1, 12, 0), winter = utc(2021, 1, 15, 12, 0);
    const TDateTime noonSummer = dateMan->SysTimeToDateTime(summer), noonWinter = dateMan->SysTimeToDateTime(winter);
    EXPECT_NEAR(tz.localtimeFromID("FRA", summer) - noonSummer, 2.0 / 24, 1e-9);
    EXPECT_NEAR(tz.localtimeFromID("FRA", winter) - noonWinter, 1.0 / 24, 1e-9);
    EXPECT_NEAR(tz.localtimeFromID("NYC", summer) - noonSummer, -4.0 / 24, 1e-9);
    EXPECT_NEAR(tz.localtimeFromID("GBR", summer) - noonSummer, 1.0 / 24, 1e-9);
    EXPECT_NEAR(tz.localtimeFromID("XYZ", winter) - noonWinter, 0, 1e-9);
    // An unknown region and no "UNK" region: the default zone, no crash.
    EXPECT_NEAR(tz.localtimeFromID("???", summer) - noonSummer, 1.0 / 24, 1e-9);
}

TEST_F(ZonesTest, UnknownRegionsUseUnk)
{
    TTimeZones tz;
    tz.LoadMapRegions(write("[UNK]\nwindows name=Tokyo Standard Time\n[FRA]\nwindows name=Romance Standard Time\n"));
    const SYSTEMTIME t = utc(2021, 7, 1, 0, 0);
    EXPECT_NEAR(tz.localtimeFromID("ZZZ", t) - dateMan->SysTimeToDateTime(t), 9.0 / 24, 1e-9);
}

TEST_F(ZonesTest, NothingLoadedAndMissingFile)
{
    TTimeZones tz;
    EXPECT_EQ(tz.AliasFromID("GBR"), "");
    const SYSTEMTIME t = utc(2021, 1, 1, 6, 0);
    EXPECT_NEAR(tz.localtimeFromID("GBR", t), dateMan->SysTimeToDateTime(t), 1e-9);
    tz.LoadMapRegions(dir.filePath("missing.ini"));
    EXPECT_TRUE(tz.timezonecodes.isEmpty());
    EXPECT_TRUE(tz.timezonealias.empty());
}
