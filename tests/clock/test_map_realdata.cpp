// The clock state on the generated data of the build (build/data): day and night against the
// sun's elevation, and local times at places in several zones. Skipped where the data were not
// built.
#include "test_base_support.h"
#include "bitmapio.h"
#include <QDirIterator>
#include <QFile>
#include <cmath>

using namespace clocktest;

namespace {

const QString builtData = QStringLiteral(TOLVERN_BINARY_DIR "/data/");

// A copy of the built data folder, so that the caches the clock writes stay out of the build.
bool copyData(const QString& to)
{
    if (!QFile::exists(builtData + "Brivane75-1920.db")) return false;
    QDir().mkpath(to);
    for (const char* name : {"Brivane75-1920.db", "timezones.db", "cities.db"})
        if (QFile::exists(builtData + name) && !QFile::copy(builtData + name, to + name)) return false;
    return true;
}

class RealDataTest : public ClockTest {
protected:
    void SetUp() override
    {
        ClockTest::SetUp();
        if (!copyData(install + "data/")) GTEST_SKIP() << "no generated data in " << builtData.toStdString();
    }
};

} // namespace

TEST_F(RealDataTest, DayWhereTheSunIsUp)
{
    TsunBase* s = make();
    s->showLatLong = false;
    s->setFixedTime(dateMan->EncodeDateTime(2024, 6, 21, 15, 30, 0));
    s->prepareMap1();
    const QImage day = s->daybm.copy();
    ASSERT_EQ(day.size(), QSize(1920, 960));
    const QImage map = s->finished();
    ASSERT_EQ(map.size(), day.size());

    Tobserver probe;
    Tsun sun(&probe);
    probe.setYear(2024);
    probe.setMonth(6);
    probe.setDay(21);
    probe.setGmt(15.5);
    int days = 0, nights = 0, nightChanged = 0;
    for (double lat : {-60.0, -35.0, -5.0, 20.0, 45.0, 70.0}) {
        for (int x = 2; x < 1920; x += 16) {
            const double lon = (x + 0.5) * 360 / 1920 - 180;
            probe.setLat(lat);
            probe.setLon(lon);
            sun.sun();
            const double el = sun.sunElevation();
            if (std::fabs(el) < 1) continue;
            const int y = int((90 - lat) * 960 / 180);
            if (el > 0) {
                EXPECT_EQ(pixelColour(map, x, y), pixelColour(day, x, y)) << lon << " " << lat;
                ++days;
            } else {
                nightChanged += pixelColour(map, x, y) != pixelColour(day, x, y);
                ++nights;
            }
        }
    }
    EXPECT_GT(days, 200);
    EXPECT_GT(nights, 200);
    EXPECT_GT(nightChanged, nights * 95 / 100);
}

TEST_F(RealDataTest, LocalTimesOfPlacesInSeveralZones)
{
    TsunBase* s = make();
    const SYSTEMTIME now = dateMan->gmtSystemTime();
    s->setGmt(now);
    struct Place { double lon, lat; const char* zone; };
    const Place places[] = {{-0.13, 51.51, "GMT Standard Time"},   {-74.0, 40.71, "Eastern Standard Time"},
                            {139.69, 35.69, "Tokyo Standard Time"}, {88.36, 22.57, "India Standard Time"},
                            {149.13, -35.28, "AUS Eastern Standard Time"}, {13.40, 52.52, "W. Europe Standard Time"},
                            {-43.2, -22.9, "E. South America Standard Time"}};
    const TDateTime t = s->GMTdt();
    for (const Place& p : places) {
        const TDateTime local = s->LocalTime(p.lon, p.lat);
        EXPECT_FALSE(s->place().isEmpty()) << p.zone;
        const int expected = roundEven((dateMan->localtimeFromName(p.zone, t) - t) * 1440);
        EXPECT_EQ(roundEven((local - t) * 1440), expected) << p.zone << " " << s->place().toStdString();
    }
    // the date line and the south pole stay inside the zone bitmap
    s->LocalTime(180, 0);
    s->LocalTime(10, -90);
    EXPECT_FALSE(s->place().isEmpty());
}

TEST_F(RealDataTest, CachesOfASecondRun)
{
    TsunBase* s = make();
    s->setGmt(at(2024, 6, 21, 12, 0, 3));
    QStringList keys;
    s->userDB->getColumnValues("maps", "key", QString(), keys);
    EXPECT_TRUE(keys.contains("1920 23.5")) << keys.join(",").toStdString();
    const QImage hit = s->hitBitmap().copy();   // made at its first use, and kept for the next run
    EXPECT_TRUE(s->db->exists("map", "`key` = 'zones'"));
    s = make();
    EXPECT_EQ(s->hitBitmap(), hit);
}
