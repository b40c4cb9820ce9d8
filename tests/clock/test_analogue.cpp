// The analogue clock: where the hands stand and that they are drawn there, the captions above
// and below the dial, the moon picture read by its bytes and shaded to the phase, and the sizes
// the bottom strip gives the clock.
#include "shots.h"
#include "test_base_support.h"

#include "analogue_access.h"
#include "bitmap.h"
#include "bmpcodec.h"
#include "jpegcodec.h"
#include "s_Map_clock.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <cmath>

using namespace clocktest;

namespace {

TDateTime timeOfDay(int h, int m, int s) { return 45000 + (h * 3600 + m * 60 + s) / 86400.0; }

// The pixel at an angle (degrees clockwise from 12) and a distance from the dial's centre.
TColor dialPixel(const Tanalogue& c, const QImage& bm, double degrees, double part)
{
    const QPoint o = TanalogueAccess::centre(c);
    const double d = part * TanalogueAccess::r(c), a = degrees * M_PI / 180;
    return pixelColour(bm, roundEven(o.x() + d * std::sin(a)), roundEven(o.y() - d * std::cos(a)));
}

bool bluish(TColor c) { return GetBValue(c) > GetRValue(c) + 40 && GetBValue(c) > GetGValue(c) + 40; }

class AnalogueTest : public ClockTest {
protected:
    // A clock state on the fixture with a home and a moment; moon picture given as a stored blob.
    TsunBase* state(const QByteArray& moon = {}, SYSTEMTIME when = at(2024, 6, 21, 12, 0, 0))
    {
        writeMapDatabase(mapFile(), 720);
        if (!moon.isEmpty()) {
            TliteDB db;
            EXPECT_TRUE(db.open(mapFile(), TliteOpen::normal));
            TliteRead ini(&db, "ini");
            ini.clearvalues();
            ini.getnamed("key")->setS("moon");
            ini.getnamed("value")->setS("");
            ini.getnamed("blob")->setMem(&moon);
            ini.insertNew();
        }
        TsunBase* s = make();
        s->homePlace = QStringLiteral("IN|Delhi");
        s->setHomeTZid(QStringLiteral("IND"));
        s->setHomeLong(77.2);
        s->setHomeLat(28.6);
        s->setGmt(when);
        return s;
    }
};

} // namespace

TEST(AnalogueCaptions, OffsetCaptionTable)
{
    const struct {
        const char* id;
        int minutes;
        const char* note;
        const char* expected;
    } rows[] = {
        {"UTC", 0, "", "UTC- Zulu Time"},                    // the zone's name, not GMT+0:00
        {"UTC", 0, "Daylight saving", "UTC- Zulu Time"},     // and never a note
        {"GBR", 0, "", "GMT+0:00"},                          // zero in another zone has a sign
        {"XXX", -150, "", "GMT-2:30"},
        {"IND", 330, "", "GMT+5:30"},
        {"NPL", 345, "", "GMT+5:45"},
        {"XXX", -5, "", "GMT-0:05"},                         // minutes keep two digits, below an hour too
        {"NZL", 780, "Daylight saving", "GMT+13:00 (Daylight saving)"},
        {"XXX", -720, "", "GMT-12:00"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(zoneOffsetCaption(row.id, "UTC- Zulu Time", row.minutes, row.note), QString::fromUtf8(row.expected))
            << row.id << " " << row.minutes;
}

TEST(AnalogueCaptions, PlaceCaptionDropsThePlaceWhenTooWide)
{
    auto tenEach = [](const QString& s) { return int(s.size()) * 10; };
    // "Delhi  -  India Standard Time" is 29 characters
    EXPECT_EQ(placeZoneCaption("Delhi", "India Standard Time", 290, tenEach), "Delhi  -  India Standard Time");
    EXPECT_EQ(placeZoneCaption("Delhi", "India Standard Time", 289, tenEach), "India Standard Time");
    EXPECT_EQ(placeZoneCaption("", "India Standard Time", 1000, tenEach), "India Standard Time");   // no home yet
}

TEST_F(AnalogueTest, HandAnglesFollowTheTime)
{
    state();
    Tanalogue clock(nullptr);
    const struct {
        int h, m, s;
        double hour, minute, second;
    } rows[] = {
        {9, 30, 15, 285, 181.5, 90},
        {21, 30, 15, 285, 181.5, 90},    // the afternoon on the same dial
        {0, 0, 0, 0, 0, 0},
        {12, 0, 0, 0, 0, 0},
        {23, 59, 59, 359.5, 359.9, 354}, // the hour hand moves by the minute, not the second
        {6, 15, 30, 187.5, 93, 180},
    };
    for (const auto& row : rows) {
        clock.setTime(timeOfDay(row.h, row.m, row.s));
        EXPECT_NEAR(clock.hourAngle(), row.hour, 1e-9) << row.h << ":" << row.m << ":" << row.s;
        EXPECT_NEAR(clock.minuteAngle(), row.minute, 1e-9) << row.h << ":" << row.m << ":" << row.s;
        EXPECT_NEAR(clock.secondAngle(), row.second, 1e-9) << row.h << ":" << row.m << ":" << row.s;
    }
}

TEST_F(AnalogueTest, HandsAreDrawnWhereTheyStand)
{
    state();
    Tanalogue clock(nullptr);
    clock.backcolour = RGB(200, 200, 200);
    clock.resize(260, 260);
    clock.show();
    clock.setTime(timeOfDay(9, 30, 15));
    const QImage& bm = TanalogueAccess::bm(clock);
    ASSERT_EQ(bm.size(), QSize(624, 624));   // 2.4 times the control
    for (double part : {0.2, 0.35, 0.5}) {
        EXPECT_EQ(dialPixel(clock, bm, 285, part), clBlack) << "hour hand at " << part;
        EXPECT_EQ(dialPixel(clock, bm, 181.5, part), clBlack) << "minute hand at " << part;
        EXPECT_EQ(dialPixel(clock, bm, 90, part + 0.2), clRed) << "second hand at " << part + 0.2;
    }
    EXPECT_EQ(dialPixel(clock, bm, 181.5, 0.65), clBlack) << "the minute hand reaches past the hour hand's length";
    EXPECT_NE(dialPixel(clock, bm, 285, 0.7), clBlack) << "the hour hand ends at 0.6 of the radius";
    for (double a : {0.0, 45.0, 135.0, 230.0}) {
        const TColor c = dialPixel(clock, bm, a, 0.4);
        EXPECT_TRUE(c != clBlack && c != clRed) << "no hand at " << a;
    }
    // the face under the hands stays as it was drawn
    EXPECT_NE(dialPixel(clock, TanalogueAccess::face(clock), 285, 0.35), clBlack);

    // the next second moves only the second hand
    clock.setTime(timeOfDay(9, 30, 30));
    EXPECT_EQ(dialPixel(clock, bm, 180, 0.6), clRed);
    EXPECT_NE(dialPixel(clock, bm, 90, 0.6), clRed);
    EXPECT_EQ(dialPixel(clock, bm, 285, 0.35), clBlack);
}

TEST_F(AnalogueTest, CaptionsNameTheHomeZone)
{
    TsunBase* s = state();
    Tanalogue clock(nullptr);
    clock.resize(260, 260);
    clock.show();
    EXPECT_EQ(TanalogueAccess::upper(clock), "GMT+5:30");
    EXPECT_EQ(TanalogueAccess::lower(clock), "Delhi  -  India Standard Time") << "the part after the first |";

    s->homePlace = QStringLiteral("Delhi|Old|Town");
    s->setHomeTZid(QStringLiteral("UTC"));
    clock.redrawface();
    EXPECT_EQ(TanalogueAccess::upper(clock), "UTC- Zulu Time");
    EXPECT_EQ(TanalogueAccess::lower(clock), "Old|Town  -  UTC- Zulu Time");

    s->homePlace = QStringLiteral("Llanfairpwllgwyngyllgogerychwyrndrobwllllantysiliogogogoch");
    clock.redrawface();
    EXPECT_EQ(TanalogueAccess::lower(clock), "UTC- Zulu Time") << "too wide for the bitmap: the zone alone";

    // A home id the zone list does not know is shown in the computer's own zone, as the clock
    // state's observer and home offset then are.
    s->homePlace = QStringLiteral("Nowhere");
    s->setHomeTZid(QStringLiteral("QQQ"));
    clock.redrawface();
    EXPECT_EQ(TanalogueAccess::lower(clock), "Nowhere  -  " + dateMan->TimeZone());
    const int own = QTimeZone::systemTimeZone().offsetFromUtc(QDateTime::currentDateTimeUtc()) / 60;
    EXPECT_TRUE(TanalogueAccess::upper(clock).startsWith(zoneOffsetCaption("QQQ", "", own, "")))
        << TanalogueAccess::upper(clock).toStdString();
}

// A new home (set-up changed it while the clock stood): the next time set shows it in the captions.
TEST_F(AnalogueTest, CaptionsFollowANewHomeAtTheNextTime)
{
    TsunBase* s = state();
    Tanalogue clock(nullptr);
    clock.resize(260, 260);
    clock.show();
    clock.setTime(timeOfDay(17, 30, 0));
    ASSERT_EQ(TanalogueAccess::upper(clock), "GMT+5:30");
    const QImage before = TanalogueAccess::face(clock);

    clock.setTime(timeOfDay(17, 30, 1));
    EXPECT_EQ(TanalogueAccess::face(clock).cacheKey(), before.cacheKey()) << "the same home: the face stays";

    s->homePlace = QStringLiteral("UK|London");
    s->setHomeTZid(QStringLiteral("GBR"));
    clock.setTime(timeOfDay(12, 0, 2));
    EXPECT_TRUE(TanalogueAccess::lower(clock).startsWith("London  -  ")) << TanalogueAccess::lower(clock).toStdString();
    EXPECT_TRUE(TanalogueAccess::upper(clock).startsWith("GMT+")) << TanalogueAccess::upper(clock).toStdString();
    EXPECT_NE(TanalogueAccess::upper(clock), "GMT+5:30");
}

TEST_F(AnalogueTest, MoonPictureIsReadByItsBytesAndKeptInsideItsCircle)
{
    const QImage blue = uniform(64, 64, RGB(0, 0, 255));
    const struct {
        const char* kind;
        QByteArray blob;
        bool moon;
    } rows[] = {
        {"BMP", writeBmp(blue), true},
        {"JPEG", encodeJpeg(blue), true},
        {"none", QByteArray(), false},
        {"not a picture", QByteArray("moonshine"), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        finalizeSunBase();
        QFile::remove(mapFile());
        state(row.blob);
        Tanalogue clock(nullptr);
        clock.backcolour = RGB(200, 200, 200);
        clock.dialcolour = RGB(0, 100, 0);
        clock.resize(200, 200);
        clock.show();
        const QImage& face = TanalogueAccess::face(clock);
        ASSERT_FALSE(face.isNull());
        EXPECT_EQ(bluish(dialPixel(clock, face, 200, 0.3)), row.moon);
        // the picture's box reaches 4 pixels beyond the moon's circle: nothing is drawn or
        // shaded there, the outer ring shows
        EXPECT_EQ(dialPixel(clock, face, 45, 0.76), RGB(0, 100, 0));
        EXPECT_EQ(dialPixel(clock, face, 225, 0.76), RGB(0, 100, 0));
    }
}

TEST_F(AnalogueTest, MoonIsShadedToItsPhase)
{
    const QByteArray grey = writeBmp(uniform(64, 64, RGB(128, 128, 128)));
    auto centre = [&](SYSTEMTIME when) {
        finalizeSunBase();
        QFile::remove(mapFile());
        state(grey, when);
        Tanalogue clock(nullptr);
        clock.resize(200, 200);
        clock.show();
        return dialPixel(clock, TanalogueAccess::face(clock), 0, 0.1);
    };
    const TColor full = centre(at(2024, 1, 25, 18, 0, 0));   // full moon 25 January 2024 17:54 UT
    const TColor dark = centre(at(2024, 1, 11, 12, 0, 0));   // new moon 11 January 2024 11:57 UT
    EXPECT_GT(GetRValue(full), 200) << "lit: drawn toward white";
    EXPECT_NEAR(GetRValue(dark), 128, 3) << "dark: drawn toward grey";
}

TEST_F(AnalogueTest, SmallControlDrawsNothing)
{
    state();
    for (QSize size : {QSize(49, 200), QSize(200, 49)}) {
        Tanalogue clock(nullptr);
        clock.resize(size);
        clock.show();
        clock.setTime(timeOfDay(9, 30, 15));
        clock.redrawface();
        EXPECT_TRUE(TanalogueAccess::bm(clock).isNull()) << size.width() << "x" << size.height();
    }
}

// At the sizes the bottom strip gives the clock on a 1920 x 1080 and a 1280 x 1024 screen, the
// numerals and captions stay inside the control: its outermost rows and columns keep the page
// colour. With TOLVERN_SHOTS set the pictures are kept to be looked at.
TEST_F(AnalogueTest, AtTheStripSizesNothingIsCutOff)
{
    const QString built = QStringLiteral(TOLVERN_BINARY_DIR "/data/Brivane75-1920.db");
    for (int side : {260, 200}) {
        SCOPED_TRACE(side);
        finalizeSunBase();
        QFile::remove(mapFile());
        if (QFile::exists(built)) QFile::copy(built, mapFile());   // the shipped moon picture
        TsunBase* s = make();
        s->homePlace = QStringLiteral("GB|London");
        s->setHomeTZid(QStringLiteral("GBR"));
        s->setHomeLong(-0.1);
        s->setHomeLat(51.5);
        s->setGmt(at(2024, 1, 20, 14, 10, 42));
        Tanalogue clock(nullptr);
        clock.resize(side, side);
        clock.show();
        clock.setTime(timeOfDay(14, 10, 42));
        const QImage shot = clock.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shot.size(), QSize(side, side));
        saveShot(shot, QStringLiteral("clock-%1.png").arg(side));
        for (int i = 0; i < side; ++i)
            for (QPoint p : {QPoint(i, 0), QPoint(i, side - 1), QPoint(0, i), QPoint(side - 1, i)})
                ASSERT_EQ(pixelColour(shot, p.x(), p.y()), clBlack) << p.x() << "," << p.y();
        // the captions are there: rows above and below the ring carry text
        auto inked = [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                for (int x = 0; x < side; ++x)
                    if (pixelColour(shot, x, y) != clBlack) return true;
            return false;
        };
        EXPECT_TRUE(inked(1, side * 7 / 100));
        EXPECT_TRUE(inked(side * 93 / 100, side - 1));
    }
}
