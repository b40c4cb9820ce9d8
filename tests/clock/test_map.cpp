// The day/night map of the clock state on the small fixture: the stages in and out of order, day
// where the sun is up, clouds, grid and tint, the mask cache, month images, marks and mini clocks.
#include "test_base_support.h"
#include "bitmapio.h"
#include "i_blend.h"
#include <cmath>

using namespace clocktest;

namespace {

constexpr double kR2D = 180 / M_PI;

TColor blended(TColor under, TColor over, double percent)
{
    QImage a = uniform(1, 1, under);
    Tblend b;
    b.PercentBlend(a, uniform(1, 1, over), 0, 0, percent);
    return pixelColour(a, 0, 0);
}

// Pixel of a point on the 720 x 360 fixture map.
QPoint pixelOf(double lon, double lat) { return QPoint(int((lon + 180) * 2), int((90 - lat) * 2)); }

} // namespace

TEST_F(ClockTest, StagesInAndOutOfOrder)
{
    TsunBase* s = make();
    s->setGmt(at(2024, 6, 21, 12, 0, 3));
    s->TZopacity = 30;
    s->prepareMap1();
    EXPECT_EQ(s->preparedStep, 1);
    const QImage one = s->daybm.copy();
    s->prepareMap2();
    EXPECT_EQ(s->preparedStep, 2);
    const QImage two = s->daybm.copy();
    s->prepareMap3();
    EXPECT_EQ(s->preparedStep, 3);
    const QImage three = s->daybm.copy();
    EXPECT_EQ(pixelColour(one, 5, 5), kDay);
    EXPECT_NE(two, one);
    EXPECT_NE(three, two);

    s->preparedStep = 0;
    EXPECT_EQ(s->finished(), three);   // all three from nothing
    EXPECT_EQ(s->finished(), three);   // nothing more when finished
    s->prepareMap3();                  // again: from the month image, not on top of the last map
    EXPECT_EQ(s->daybm, three);
    s->prepareMap2();
    EXPECT_EQ(s->daybm, two);
    s->prepareMap1();
    EXPECT_EQ(s->daybm, one);
    s->prepareMap3();
    EXPECT_EQ(s->daybm, three);
}

TEST_F(ClockTest, ReleasedMapIsMadeAgainTheSame)
{
    TsunBase* s = make();
    s->setGmt(at(2024, 6, 21, 12, 0, 3));
    s->TZopacity = 30;
    const QImage three = s->finished().copy();
    const QImage mask = s->sunBM().copy();
    s->releaseFinished();
    EXPECT_EQ(s->preparedStep, 0);
    EXPECT_EQ(s->daybm.width(), three.width());   // masks keep their width
    EXPECT_NE(s->daybm, three);                   // the month image, not the finished map
    EXPECT_EQ(s->sunBM(), mask);
    EXPECT_EQ(s->finished(), three);
    // stage 1 on its own starts from the month image, not from pixels it shares
    s->releaseFinished();
    const QImage month = s->daybm;
    s->prepareMap3();
    EXPECT_EQ(s->daybm, three);
    EXPECT_NE(month, three);
}

TEST_F(ClockTest, DayWhereTheSunIsUpNightWhereItIsDown)
{
    TsunBase* s = make();
    s->showLatLong = false;
    Tobserver probe;
    Tsun sun(&probe);
    struct Moment { int month, day, hour, minute; };
    for (const Moment& m : {Moment{6, 21, 12, 0}, Moment{12, 21, 18, 30}, Moment{3, 20, 6, 10}, Moment{9, 1, 23, 45}}) {
        s->setFixedTime(dateMan->EncodeDateTime(2024, m.month, m.day, m.hour, m.minute, 0));
        s->preparedStep = 0;
        const QImage map = s->finished();
        ASSERT_EQ(map.size(), QSize(720, 360));
        probe.setYear(2024);
        probe.setMonth(m.month);
        probe.setDay(m.day);
        probe.setGmt(m.hour + m.minute / 60.0);
        int days = 0, nights = 0;
        for (double lat : {-75.25, -50.25, -20.25, 0.25, 30.25, 55.25, 80.25}) {
            for (int x = 1; x < 720; x += 6) {
                const double lon = (x + 0.5) / 2 - 180;
                probe.setLat(lat);
                probe.setLon(lon);
                sun.sun();
                const double el = sun.sunElevation();
                if (std::fabs(el) < 1.5) continue;   // the edge itself is a pixel wide and rounded to half degrees
                const QPoint p = pixelOf(lon, lat);
                if (el > 0) {
                    EXPECT_EQ(pixelColour(map, p.x(), p.y()), kDay) << m.month << " " << lon << " " << lat;
                    ++days;
                } else {
                    EXPECT_NE(pixelColour(map, p.x(), p.y()), kDay) << m.month << " " << lon << " " << lat;
                    ++nights;
                }
            }
        }
        EXPECT_GT(days, 100);
        EXPECT_GT(nights, 100);
    }
}

TEST_F(ClockTest, NightIsDarkenedAndLitByTheNightImage)
{
    TsunBase* s = make();
    s->showLatLong = false;
    s->setFixedTime(dateMan->EncodeDateTime(2024, 6, 21, 12, 0, 0));
    const QImage map = s->finished();
    // midnight under the sun's antipode: night blended at 40 %, then ORed with the night image,
    // and darkened further by the moon's phase where the moon is down too
    const QImage& lit = s->sunBM();
    const QPoint p = pixelOf(179, -10);
    ASSERT_NE(pixelColour(lit, p.x(), p.y()), clWhite);
    const TColor night40 = blended(kDay, kNight, 40);
    const TColor c = pixelColour(map, p.x(), p.y());
    const TColor moonUp = night40 | kNight;
    const TColor moonDown = blended(blended(kDay, kNight, s->sun->Phase() * 25 / 100), kNight, 40) | kNight;
    EXPECT_TRUE(c == moonUp || c == moonDown) << std::hex << c;
}

TEST_F(ClockTest, CloudsByTheirArithmeticAndCachedPerMonth)
{
    TsunBase* s = make();
    s->setGmt(at(2024, 6, 21, 12, 0, 3));
    QImage clouds = newBitmap(600, 300, 24);   // smaller than the map: the rest stays clear
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 600; ++x) setPixelColour(clouds, x, y, RGB(0, 0, x % 256));
    ASSERT_TRUE(writeBmpFile(s->fcloudfile, clouds));
    s->wantclouds = true;
    freeAndNil(s->daymem);
    s->prepareMap1();
    auto cloudy = [](int v, int c) {
        const int k = std::max(0, roundEven(c / 255.0 * 295 - 40));
        return std::clamp(roundEven((255 - v) * k / 255.0 + v), 0, 255);
    };
    for (int x : {0, 35, 36, 100, 200, 255, 256 + 128, 599}) {
        const int c = x % 256;
        EXPECT_EQ(pixelColour(s->daybm, x, 150), RGB(cloudy(200, c), cloudy(180, c), cloudy(100, c))) << x;
    }
    EXPECT_EQ(pixelColour(s->daybm, 255, 10), clWhite);
    EXPECT_EQ(pixelColour(s->daybm, 650, 150), kDay);
    EXPECT_EQ(pixelColour(s->daybm, 100, 320), kDay);

    // the clouded image is kept until its cache goes
    QFile::remove(s->fcloudfile);
    s->prepareMap1();
    EXPECT_EQ(pixelColour(s->daybm, 255, 10), clWhite);
    freeAndNil(s->daymem);
    s->prepareMap1();
    EXPECT_EQ(pixelColour(s->daybm, 255, 10), kDay);
}

TEST_F(ClockTest, GridLinesAndZoneTint)
{
    TsunBase* s = make();
    s->setGmt(at(2024, 6, 21, 12, 0, 3));
    s->LLintensity = 50;
    s->prepareMap2();
    EXPECT_EQ(pixelColour(s->daybm, 7, 180), blended(kDay, clRed, 50));                    // equator
    EXPECT_EQ(pixelColour(s->daybm, 360, 7), blended(kDay, RGB(220, 220, 220), 50));      // Greenwich
    EXPECT_EQ(pixelColour(s->daybm, 7, roundEven(360 * 66.5 / 180)), blended(kDay, clYellow, 50));
    EXPECT_EQ(pixelColour(s->daybm, 7, 7), kDay);

    s->showLatLong = false;
    s->TZopacity = 40;
    s->prepareMap2();
    auto at = [s](double lon, double lat) {
        const QPoint p = pixelOf(lon, lat);
        return pixelColour(s->daybm, p.x(), p.y());
    };
    EXPECT_EQ(at(80, 12), blended(kDay, RGB(254, 3, 253), 40));   // India: half an hour
    EXPECT_EQ(at(70, 22), blended(kDay, clLime, 40));             // Tokyo +9, over India
    EXPECT_EQ(at(-20, 65), blended(kDay, clRed, 40));             // Reykjavik: UTC all year
    EXPECT_EQ(at(0, -75), kDay);                                  // "ANT" is never tinted
    EXPECT_EQ(at(0, 0), kDay);                                    // no zone
}

TEST_F(ClockTest, MasksCachedByDeclinationAndWidth)
{
    TsunBase* s = make();
    s->setGmt(at(2024, 6, 21, 12, 0, 3));
    EXPECT_EQ(s->fsunLat2, 23.5);
    EXPECT_EQ(s->fsunBM.size(), QSize(720, 360));
    QStringList keys;
    s->userDB->getColumnValues("maps", "key", QString(), keys);
    EXPECT_TRUE(keys.contains("720 23.5"));

    // declinations sharing a half degree share the mask; 23.24 is the next one down
    s->setSunLat(23.26);
    EXPECT_EQ(s->fsunLat2, 23.5);
    s->setSunLat(23.24);
    EXPECT_EQ(s->fsunLat2, 23.0);
    s->setSunLat(-0.2);
    EXPECT_EQ(s->fsunLat2, 0.0);
    keys.clear();
    s->userDB->getColumnValues("maps", "key", QString(), keys);
    EXPECT_TRUE(keys.contains("720 23.0"));
    EXPECT_TRUE(keys.contains("720 0.0"));

    // a second run takes the stored mask
    const QByteArray allLit = writeBmp(newMono(720, 360, true));
    s->shadowIni->writeIniBlob("720 23.5", &allLit);
    s = make();
    s->setGmt(at(2024, 6, 21, 12, 0, 3));
    EXPECT_EQ(pixelColour(s->fsunBM, 700, 350), clWhite);

    // another map width has masks of its own
    finalizeSunBase();
    QFile::remove(mapFile());
    writeMapDatabase(mapFile(), 1440);
    s = make();
    s->setGmt(at(2024, 6, 21, 12, 0, 3));
    EXPECT_EQ(s->fsunBM.size(), QSize(1440, 720));
    EXPECT_NE(pixelColour(s->fsunBM, 1400, 700), clWhite);
    keys.clear();
    s->userDB->getColumnValues("maps", "key", QString(), keys);
    EXPECT_TRUE(keys.contains("1440 23.5"));
}

TEST_F(ClockTest, NoMasksWithoutAMap)
{
    writeMapDatabase(mapFile(), 720);
    {
        TliteDB db;
        ASSERT_TRUE(db.open(mapFile(), TliteOpen::normal));
        db.Delete("map", QString());
    }
    TsunBase* s = make();
    s->setGmt(at(2024, 6, 21, 12, 0, 3));
    EXPECT_TRUE(s->fsunBM.isNull());
    EXPECT_TRUE(s->finished().isNull());
    EXPECT_EQ(s->preparedStep, 3);
    EXPECT_EQ(s->userDB->GetRowCount("maps", QString()), 0);
}

TEST_F(ClockTest, MonthImages)
{
    // one image: April's all year
    TsunBase* s = make();
    s->setGmt(at(2024, 9, 1, 12, 0, 3));
    EXPECT_FALSE(s->seasons);
    EXPECT_EQ(pixelColour(s->daybm, 3, 3), kDay);

    finalizeSunBase();
    QFile::remove(mapFile());
    writeMapDatabase(mapFile(), 720, true);
    s = make();
    s->setGmt(at(2024, 4, 30, 23, 59, 33));
    EXPECT_TRUE(s->seasons);
    s->prepareMap1();
    EXPECT_EQ(pixelColour(s->daybm, 3, 3), RGB(80, 180, 100));
    s->setGmt(at(2024, 5, 1, 0, 0, 3));   // the new month comes with second 33
    s->prepareMap1();
    EXPECT_EQ(pixelColour(s->daybm, 3, 3), RGB(80, 180, 100));
    s->setGmt(at(2024, 5, 1, 0, 0, 33));
    s->prepareMap1();
    EXPECT_EQ(pixelColour(s->daybm, 3, 3), RGB(100, 180, 100));
}

TEST_F(ClockTest, SunAndMoonMarksWrapAtTheEdges)
{
    TsunBase* s = make();
    // the sun over the date line: a minute after midnight UTC in June
    s->setGmt(at(2024, 6, 21, 0, 1, 33));
    QImage copy = uniform(1920, 960, clBlack);
    int xi = 0, yi = 0;
    TsunBase::getxy(copy, 90, xi, yi, s->sunLong(), s->sunLat());
    ASSERT_GT(xi, 1910);
    s->drawSun(copy, 90);
    EXPECT_EQ(pixelColour(copy, xi - 1, yi), clYellow);
    EXPECT_EQ(pixelColour(copy, 0, yi), clYellow);   // and again at the other edge
    int labelPixels = 0;
    for (int y = yi + 8; y < yi + 24; ++y)
        for (int x = xi - 30; x < 1920; ++x) labelPixels += pixelColour(copy, x, y) != clBlack;
    EXPECT_GT(labelPixels, 5);

    QImage band = uniform(1920, 960, clBlack);
    s->drawMoon(band, 72);   // a band whose top is 72 N keeps 1920/360 pixels a degree
    TsunBase::getxy(band, 72, xi, yi, s->moonLong(), s->moonLat());
    EXPECT_EQ(pixelColour(band, xi, yi), clWhite);
}

TEST_F(ClockTest, MiniClocksOnlyWhenWanted)
{
    TsunBase* s = make();
    s->setGmt(at(2024, 6, 21, 12, 0, 3));
    QImage bm = uniform(1800, 900, clWhite);
    s->doclocks(bm, 900);
    EXPECT_EQ(bm, uniform(1800, 900, clWhite));

    s->ini->writeIni("with mini clocks", "yes");
    s->doclocks(bm, 900);
    const int p = 1800 / 36, y0 = 900 - roundEven(1.4 * p);
    for (int i = -3; i <= 3; ++i) {
        const int x = roundEven(900 + i * 300.0), inside = i < 3 ? p / 2 : -p / 2;   // the end ones are cut in half
        EXPECT_NE(pixelColour(bm, x + inside, y0 + p / 2), clWhite) << i;
        if (i > -3) {
            EXPECT_EQ(pixelColour(bm, x - p + 1, y0 - p + 1), clWhite) << i;   // round: the corner stays
        }
    }
    int label = 0;
    for (int y = 883; y < 900; ++y)
        for (int x = 850; x < 950; ++x) label += pixelColour(bm, x, y) != clWhite;
    EXPECT_GT(label, 5);
    // the middle clock shows UTC: noon, both hands up
    EXPECT_NE(pixelColour(bm, 900, y0 - p / 2), pixelColour(bm, 900 + p / 2, y0));
}

TEST_F(ClockTest, MiniClocksFollowTheTimeAndTheirColour)
{
    // drawn at one moment, then at another: as a fresh state draws them at the other
    const SYSTEMTIME later = at(2024, 6, 21, 15, 47, 3);
    TsunBase* s = make();
    s->ini->writeIni("with mini clocks", "yes");
    s->setGmt(at(2024, 6, 21, 12, 0, 3));
    QImage first = uniform(1800, 900, clWhite);
    s->doclocks(first, 900);
    s->setGmt(later);
    QImage second = uniform(1800, 900, clWhite);
    s->doclocks(second, 900);
    EXPECT_NE(second, first);
    // the same moment in another colour: the hands take it
    s->miniclockcolour = RGB(150, 20, 20);
    QImage red = uniform(1800, 900, clWhite);
    s->doclocks(red, 900);
    EXPECT_NE(red, second);

    s = make();
    s->setGmt(later);
    QImage fresh = uniform(1800, 900, clWhite);
    s->doclocks(fresh, 900);
    EXPECT_EQ(second, fresh);
}

// Drawn for one screen's shape, then after the window went to a screen of the other: as a fresh
// state draws them there (their size and the caption's colour).
TEST_F(ClockTest, MiniClocksFollowTheScreensShape)
{
    const SYSTEMTIME t = at(2024, 6, 21, 12, 0, 3);
    const auto drawn = [&](TsunBase* s, bool wide) {
        s->isWide = wide;
        QImage bm = uniform(1800, 900, clWhite);
        s->doclocks(bm, 900);
        return bm;
    };
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "from a wide screen to a 4:3 one" : "from a 4:3 screen to a wide one");
        TsunBase* s = make();
        s->ini->writeIni("with mini clocks", "yes");
        s->setGmt(t);
        const QImage before = drawn(s, wide);
        const QImage moved = drawn(s, !wide);
        s = make();
        s->setGmt(t);
        const QImage fresh = drawn(s, !wide);
        EXPECT_FALSE(moved == before);
        EXPECT_TRUE(moved == fresh);
    }
}

TEST_F(ClockTest, UnreadableMonthImageKeepsTheLastMonthsImage)
{
    writeMapDatabase(mapFile(), 720, true);
    {
        TliteDB db;
        ASSERT_TRUE(db.open(mapFile(), TliteOpen::normal));
        const QByteArray garbage("BM not a bitmap");
        ASSERT_TRUE(db.setColumnBlob("map", "blob", "`key` = '5 day'", &garbage));
    }
    TsunBase* s = make();
    s->setGmt(at(2024, 4, 30, 23, 59, 33));
    ASSERT_FALSE(s->finished().isNull());
    s->setGmt(at(2024, 5, 1, 0, 0, 33));
    s->prepareMap1();
    // April's image as stored, not April's finished map with its grid and night laid on again
    for (const QPoint p : {QPoint(3, 3), QPoint(7, 180), QPoint(360, 7), QPoint(700, 300)})
        EXPECT_EQ(pixelColour(s->daybm, p.x(), p.y()), RGB(80, 180, 100)) << p.x() << "," << p.y();
    EXPECT_FALSE(s->finished().isNull());
}
