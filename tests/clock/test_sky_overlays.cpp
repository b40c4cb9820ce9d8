// The sky's astronomical layers on the small fixture database with a few catalogue rows: stars by
// magnitude class, constellation names and lines, the ecliptic, the planets, the sun's path of the
// day, and the observer left as it was found.
#include "london_sun_days.h"
#include "shots.h"
#include "test_base_support.h"

#include "s_sky.h"

#include <QColor>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

using namespace clocktest;

namespace {

constexpr double kD2R = M_PI / 180;
constexpr double kR2D = 180 / M_PI;

struct Star {
    int ra, d, mag;
};
struct Named {
    QString name;
    double x, y;
};

QRgb rgb(TColor c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Pixels of the area that differ between two pictures.
std::vector<QPoint> changed(const QImage& a, const QImage& b, const QRect& area)
{
    std::vector<QPoint> out;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) out.push_back({x, y});
    return out;
}

int countNear(const QImage& img, QPoint c, int r, const std::function<bool(QColor)>& test)
{
    int n = 0;
    for (int y = c.y() - r; y <= c.y() + r; ++y)
        for (int x = c.x() - r; x <= c.x() + r; ++x)
            if (img.valid(x, y) && test(QColor(img.pixel(x, y)))) ++n;
    return n;
}

class SkyOverlayTest : public ClockTest {
protected:
    // A clock state at home (51.5 N, 0 E, UTC) at a UTC moment; the night sky without its picture.
    TsunBase* home(int year, int month, int day, int hour, int minute)
    {
        if (!QFile::exists(mapFile())) writeMapDatabase(mapFile(), 720);
        TsunBase* s = make();
        s->setHomeTZid("UTC");
        s->setHomeLat(51.5);
        s->setHomeLong(0);
        s->setGmt(ClockTest::at(year, month, day, hour, minute, 3));
        s->sun->sun();
        s->nightBackgroundIntensity = 0;
        return s;
    }

    // Writes the catalogue tables (replacing earlier ones) through a connection of its own.
    void writeCatalogue(const std::vector<Star>& stars, const std::vector<Named>& names,
                        const std::vector<TpolyXyValues>& figures, const std::vector<TpolyXyValues>& boundaries)
    {
        if (!QFile::exists(mapFile())) writeMapDatabase(mapFile(), 720);
        TliteDB db;
        ASSERT_TRUE(db.open(mapFile(), TliteOpen::normal));
        db.ExecSQL("DROP TABLE IF EXISTS stars");
        db.ExecSQL("DROP TABLE IF EXISTS constellations");
        db.ExecSQL("DROP TABLE IF EXISTS `constellation boundaries`");
        db.ExecSQL("CREATE TABLE stars (ra INTEGER, d INTEGER, mag INTEGER)");
        db.ExecSQL("CREATE TABLE constellations (name TEXT, data BLOB, x DOUBLE, y DOUBLE)");
        db.ExecSQL("CREATE TABLE `constellation boundaries` (data BLOB)");
        for (const Star& s : stars)
            db.ExecSQL(QString("INSERT INTO stars VALUES (%1, %2, %3)").arg(s.ra).arg(s.d).arg(s.mag));
        TliteRead c(&db, "constellations");
        for (const Named& n : names) {
            c.clearvalues();
            c.getnamed("name")->setS(n.name);
            c.getnamed("x")->setD(n.x);
            c.getnamed("y")->setD(n.y);
            c.insertNew();
        }
        for (const TpolyXyValues& f : figures) {
            QByteArray mem;
            TsqlBase::XYtoMem(f, mem);
            c.clearvalues();
            c.getnamed("name")->setS("");
            c.getnamed("data")->setMem(&mem);
            c.insertNew();
        }
        TliteRead b(&db, "constellation boundaries");
        for (const TpolyXyValues& f : boundaries) {
            QByteArray mem;
            TsqlBase::XYtoMem(f, mem);
            b.clearvalues();
            b.getnamed("data")->setMem(&mem);
            b.insertNew();
        }
    }

    // Ecliptic longitude and latitude (degrees) of a horizon direction now: the calculator's own
    // horizon-to-equatorial step, then equatorial to ecliptic (Meeus, Astronomical Algorithms, 2nd
    // ed., eq. 13.1 and 13.2) with the calculator's fixed obliquity of 23.441884 degrees.
    static void eclipticOf(Tsun& sun, double bearing, double elevation, double& lon, double& lat)
    {
        double raHours = 0, dec = 0;
        sun.BearingElevationToRAdec(raHours, dec, elevation * kD2R, bearing * kD2R);
        const double a = raHours * 15 * kD2R, eps = 23.441884 * kD2R;
        lon = std::atan2(std::sin(a) * std::cos(eps) + std::tan(dec) * std::sin(eps), std::cos(a)) * kR2D;
        if (lon < 0) lon += 360;
        lat = std::asin(std::sin(dec) * std::cos(eps) - std::cos(dec) * std::sin(eps) * std::sin(a)) * kR2D;
    }

    // Where the sky puts an ecliptic position, by the documented path (false when not in view).
    static bool pixelOfEcliptic(Tsky& sky, Tsun& sun, double lon, double lat, QPoint& p)
    {
        double ra = 0, dec = 0, e = 0, b = 0;
        sun.EclipticToRADEC(lon * kD2R, lat * kD2R, ra, dec);
        sun.GetBearingElevation(ra, dec, e, b);
        int x = 0, y = 0;
        if (!sky.project(b * kR2D, e * kR2D, x, y)) return false;
        p = {x, y};
        return true;
    }

    static QImage draw(Tsky& sky, int w = 800, int h = 600)
    {
        QImage img;
        sky.Draw(img, w, h);
        return img;
    }
};

} // namespace

TEST_F(SkyOverlayTest, StarsByMagnitudeClassWhereTheProjectionPutsThem)
{
    TsunBase* s = home(2024, 1, 15, 22, 0);
    ASSERT_LT(s->sun->sunElevation(), -4);

    // Seven stars placed between the grid lines of a view to the south, 40 degrees up.
    struct Case {
        int mag;
        int half;        // 0: a single pixel; else the half-size of the square
        TColor colour;
        const char* why;
    };
    const Case cases[] = {
        {100, 2, clWhite, "magnitude 1: large and white"},
        {285, 2, clWhite, "28.5 rounds to 28, brighter than 3"},
        {295, 1, 0xDCDCDC, "29.5 rounds to 30: light grey"},
        {495, 1, 0x808080, "49.5 rounds to 50: grey"},
        {551, 1, 0x808080, "55.1: the faintest square"},
        {555, 0, 0x808080, "55.5 rounds to 56: a single pixel"},
        {1049, 0, clWhite, "10 and fainter: a white pixel"},
    };
    const double targets[7][2] = {{157.5, 22.5}, {172.5, 22.5}, {187.5, 22.5}, {202.5, 22.5},
                                  {172.5, 52.5}, {187.5, 52.5}, {202.5, 52.5}};
    std::vector<Star> stars;
    for (int i = 0; i < 7; ++i) {
        double lon = 0, lat = 0;
        eclipticOf(*s->sun, targets[i][0], targets[i][1], lon, lat);
        stars.push_back({roundEven(lon * 100), roundEven(lat * 100), cases[i].mag});
    }
    writeCatalogue(stars, {}, {}, {});
    Tsky sky;
    sky.setView(180, 40);
    const QImage with = draw(sky);
    saveShot(with, "sky-stars.png");
    writeCatalogue({}, {}, {}, {});
    Tsky empty;
    empty.setView(180, 40);
    const QImage without = draw(empty);

    for (int i = 0; i < 7; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.why);
        QPoint p;
        ASSERT_TRUE(pixelOfEcliptic(sky, *s->sun, stars[i].ra / 100.0, stars[i].d / 100.0, p));
        ASSERT_TRUE(QRect(0, 0, 800, 600).contains(p));
        // The square (x - s, y - s, x + s, y + s) without its right and bottom edges.
        const QRect expected = c.half ? QRect(p.x() - c.half, p.y() - c.half, 2 * c.half, 2 * c.half) : QRect(p, p);
        const std::vector<QPoint> diff = changed(with, without, QRect(p.x() - 5, p.y() - 5, 11, 11));
        EXPECT_EQ(int(diff.size()), expected.width() * expected.height());
        for (QPoint d : diff) {
            EXPECT_TRUE(expected.contains(d)) << d.x() - p.x() << "," << d.y() - p.y();
            EXPECT_EQ(with.pixel(d), rgb(c.colour));
        }
    }
}

TEST_F(SkyOverlayTest, ConstellationNamesAndLinesStandAtTheMirroredLongitude)
{
    TsunBase* s = home(2024, 1, 15, 22, 0);
    // A point (x, y) of the tables stands for ecliptic longitude 360 - x.
    double lon = 0, lat = 0;
    eclipticOf(*s->sun, 187.5, 37.5, lon, lat);
    double l1, b1, l2, b2;
    eclipticOf(*s->sun, 160, 27, l1, b1);
    eclipticOf(*s->sun, 175, 27, l2, b2);
    const TpolyXyValues boundary = {{{360 - l1, b1}, {360 - l2, b2}}, {{10, 10}}};   // a part of one point is skipped
    writeCatalogue({}, {{"Testname", 360 - lon, lat}}, {}, {boundary});
    Tsky sky;
    sky.setView(180, 40);
    const QImage img = draw(sky);
    saveShot(img, "sky-constellations.png");
    writeCatalogue({}, {}, {}, {});
    Tsky empty;
    empty.setView(180, 40);
    const QImage without = draw(empty);

    // The name, centred on its point.
    QPoint p;
    ASSERT_TRUE(pixelOfEcliptic(sky, *s->sun, lon, lat, p));
    QRect ink;
    int yellow = 0;
    for (QPoint d : changed(img, without, QRect(p.x() - 80, p.y() - 30, 161, 61))) {
        ink |= QRect(d, d);
        const QColor c(img.pixel(d));
        if (c.red() > 150 && c.green() > 150 && c.blue() < 60) ++yellow;
    }
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.center().x(), p.x(), 3);
    EXPECT_NEAR(ink.center().y(), p.y(), 3);
    EXPECT_GT(ink.width(), 3 * ink.height());
    EXPECT_GT(yellow, 10);

    // The boundary runs in dark grey between its two ends.
    QPoint a, b;
    ASSERT_TRUE(pixelOfEcliptic(sky, *s->sun, l1, b1, a));
    ASSERT_TRUE(pixelOfEcliptic(sky, *s->sun, l2, b2, b));
    for (QPoint m : {(a * 3 + b) / 4, (a + b) / 2, (a + b * 3) / 4})
        EXPECT_GT(countNear(img, m, 1, [](QColor c) { return c == QColor(0x40, 0x40, 0x40); }), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(SkyOverlayTest, EclipticAndPlanetsWhereTheProjectionPutsThem)
{
    TsunBase* s = home(2024, 1, 15, 20, 0);
    double E = 0, B = 0;
    ASSERT_GT(s->sun->NamedPlanet(E, B, "jupiter"), 0);
    ASSERT_GT(E, 10 * kD2R) << "Jupiter is up that evening";
    writeCatalogue({}, {}, {}, {});
    Tsky sky;
    sky.setView(B * kR2D, E * kR2D);   // Jupiter in the middle
    const QImage img = draw(sky);
    saveShot(img, "sky-planets.png");

    int x = 0, y = 0;
    ASSERT_TRUE(sky.project(B * kR2D, E * kR2D, x, y));
    EXPECT_EQ(QPoint(x, y), QPoint(400, 300));
    // A white dot of radius 3 with a red rim, its track in cyan running through it.
    EXPECT_EQ(img.pixel(400, 300), qRgb(255, 255, 255));
    auto rim = [](QColor c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; };
    EXPECT_GT(countNear(img, {400, 300}, 4, rim), 4);
    EXPECT_GT(countNear(img, {400, 300}, 20, [](QColor c) {
                  return c.red() < 60 && c.green() > 120 && std::abs(c.green() - c.blue()) < 30;
              }),
              5);
    // Its name under the dot, in white.
    int white = 0;
    for (int y = 304; y <= 314; ++y)
        for (int x = 380; x <= 420; ++x)
            if (qGray(img.pixel(x, y)) > 150) ++white;
    EXPECT_GT(white, 5);

    // The ecliptic: dotted yellow through its points above the horizon.
    int checked = 0;
    for (int k = 0; k < 360; k += 5) {
        QPoint p;
        double ra, dec, e, b;
        s->sun->EclipticToRADEC(k * kD2R, 0, ra, dec);
        s->sun->GetBearingElevation(ra, dec, e, b);
        if (e < 10 * kD2R || !pixelOfEcliptic(sky, *s->sun, k, 0, p) || !QRect(20, 20, 760, 540).contains(p)) continue;
        if ((p - QPoint(400, 300)).manhattanLength() < 30) continue;   // the planet's own drawing
        ++checked;
        EXPECT_GT(countNear(img, p, 1, [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 60; }), 0)
            << "longitude " << k;
    }
    EXPECT_GT(checked, 3);
}

TEST_F(SkyOverlayTest, SunPathOfTheDayWithHourMarks)
{
    TsunBase* s = home(2024, 6, 21, 12, 0);
    writeCatalogue({}, {}, {}, {});
    Tsky sky;
    sky.setView(180, 40);
    const QImage img = draw(sky);
    saveShot(img, "sky-sunpath.png");

    // The sun itself: yellow inside a red circle.
    int x = 0, y = 0;
    ASSERT_TRUE(sky.project(s->sun->sunBearing(), s->sun->sunElevation(), x, y));
    EXPECT_EQ(img.pixel(x, y), qRgb(255, 255, 0));

    // Whole hours: orange dots with the hour written above them; quarter hours small red-rimmed dots.
    auto orange = [](QColor c) { return c.red() > 200 && c.green() > 90 && c.green() < 170 && c.blue() < 60; };
    auto red = [](QColor c) { return c.red() - c.green() > 60 && c.red() - c.blue() > 60; };
    Tobserver& ob = *s->ob;
    const double gmt = ob.gmt();
    int hours = 0;
    for (double utc : {8.0, 9.0, 10.0, 11.0, 13.0, 14.0, 15.0, 16.0, 10.25, 13.75}) {
        ob.setGmt(utc);
        s->sun->sun();
        if (s->sun->sunElevation() < 5 || !sky.project(s->sun->sunBearing(), s->sun->sunElevation(), x, y) ||
            !QRect(10, 30, 780, 500).contains(x, y))
            continue;
        SCOPED_TRACE(utc);
        if (utc == std::floor(utc)) {
            ++hours;
            EXPECT_GE(countNear(img, {x, y}, 1, orange), 6);
            EXPECT_GT(countNear(img, {x, y - 10}, 4, red), 2);   // the hour number
        } else {
            EXPECT_GT(countNear(img, {x, y}, 1, [&](QColor c) { return orange(c) || red(c); }), 4);
        }
    }
    ob.setGmt(gmt);
    EXPECT_GE(hours, 4);
}

// Sunrise and sunset on the sky are the figures the panel and the globe give for the same day
// (the refined search): at 51 N 0 E on 14 December 2026 the sun rises at 07:55:45 and sets at
// 15:53:24 UTC, written with their minutes cut as the panel writes them.
TEST_F(SkyOverlayTest, SunriseAndSunsetAreThePanelsFigures)
{
    TsunBase* s = home(2026, 12, 14, 12, 0);
    s->setHomeLat(51);
    s->setGmt(ClockTest::at(2026, 12, 14, 12, 0, 3));
    s->use24 = false;
    writeCatalogue({}, {}, {}, {});
    Tsky sky;
    sky.setView(180, 40);
    draw(sky, 1600, 600);
    TDateTime rise = 0, set = 0;
    double riseBearing = 0, setBearing = 0;
    ASSERT_TRUE(s->sun->sunRiseSetDT(rise, set, riseBearing, setBearing));
    EXPECT_EQ(sky.riseLabel.text, "Sun rise: " + dateMan->TimeStrDTampm(rise, false));
    EXPECT_EQ(sky.setLabel.text, "Sun set: " + dateMan->TimeStrDTampm(set, false));
    EXPECT_EQ(sky.riseLabel.text, "Sun rise: " + dateMan->TimeStrAMPM(7, 55));
    EXPECT_EQ(sky.setLabel.text, "Sun set: " + dateMan->TimeStrAMPM(15, 53));
}

// On large screens the text grows with the window's magnification; the sunrise and sunset marks
// grow with it, so that their text stays off the low sun's disc and its "Sun" beside them.
TEST_F(SkyOverlayTest, SunriseAndSunsetTextsStayOffTheLowSun)
{
    struct Case {
        int hour, minute;
        QSize size;
        double magnification;   // as the window sets it for the screen's height
        bool rise;
    } cases[] = {
        {15, 20, {3840, 2160}, 3.0, false}, {15, 20, {2560, 1440}, 2.0, false},
        {8, 30, {3840, 2160}, 3.0, true},   {8, 30, {2560, 1440}, 2.0, true},
    };
    const double magnification = os->fontMagnification();
    writeCatalogue({}, {}, {}, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << " at " << c.size.width() << "x" << c.size.height());
        TsunBase* s = home(2026, 12, 14, c.hour, c.minute);
        s->setHomeLat(51);
        s->setGmt(ClockTest::at(2026, 12, 14, c.hour, c.minute, 3));
        s->sun->sun();
        os->setFontMagnification(c.magnification);
        Tsky sky;
        sky.setView(s->sun->sunBearing(), 40);
        draw(sky, c.size.width(), c.size.height());
        const Tsky::TskyLabel& mark = c.rise ? sky.riseLabel : sky.setLabel;
        ASSERT_FALSE(sky.sunLabel.box.isEmpty());
        ASSERT_FALSE(mark.box.isEmpty());
        EXPECT_FALSE(mark.box.intersects(sky.sunLabel.box));
    }
    os->setFontMagnification(magnification);
}

// Sunrise, sunset and the hours along the sun's path are written in home's offset at each, as the
// panel gives them, also in the hour before a change of daylight saving on the day of the change:
// London facing east (the rise and the morning's hours) and west (the set and the afternoon's).
// Each whole hour of the day while the sun is up and in the picture is read from the text just
// above the sun's pixel at that hour.
TEST_F(SkyOverlayTest, SunTimesAndHoursAreInTheOffsetOfTheirMoment)
{
    const QTimeZone london("Europe/London");
    ASSERT_TRUE(london.isValid());
    TsunBase* s = make();
    setLondonHome(s);
    writeCatalogue({}, {}, {}, {});
    const auto minutesIn = [](const QString& text, const char* caption) {
        const QRegularExpressionMatch m =
            QRegularExpression(QString("^%1: (\\d\\d?):(\\d\\d)$").arg(caption)).match(text);
        return m.hasMatch() ? m.captured(1).toInt() * 60 + m.captured(2).toInt() : -1;
    };
    for (const TlondonSunDay& k : londonSunDays()) {
        for (const bool east : {true, false}) {
            s->setGmt(k.t);
            s->sun->sun();
            Tsky sky;
            sky.setView(east ? 90 : 270, 15);
            draw(sky, 1600, 600);
            std::string hours;
            for (const Tsky::TskyLabel& h : sky.hourLabels) hours += " " + h.text.toStdString();
            SCOPED_TRACE(std::string(k.why) + (east ? ", east: " : ", west: ") + sky.riseLabel.text.toStdString() +
                         " / " + sky.setLabel.text.toStdString() + " / hours" + hours);
            if (east)
                EXPECT_NEAR(minutesIn(sky.riseLabel.text, "Sun rise"), k.rise, 1);
            else
                EXPECT_NEAR(minutesIn(sky.setLabel.text, "Sun set"), k.set, 1);

            Tobserver& ob = *s->ob;
            const double gmt = ob.gmt();
            const QDateTime midnight(QDate(k.t.wYear, k.t.wMonth, k.t.wDay), QTime(0, 0), QTimeZone::utc());
            int checked = 0;
            for (int u = 0; u < 24; ++u) {
                ob.setGmt(u);
                s->sun->sun();
                int x = 0, y = 0;
                if (s->sun->sunElevation() <= 0 || !sky.project(s->sun->sunBearing(), s->sun->sunElevation(), x, y) ||
                    !QRect(20, 20, 1560, 560).contains(x, y))
                    continue;
                ++checked;
                const Tsky::TskyLabel* above = nullptr;
                for (const Tsky::TskyLabel& h : sky.hourLabels)
                    if (std::abs(h.box.center().x() - x) <= 2 && h.box.bottom() < y && h.box.bottom() > y - 12) above = &h;
                const int local = midnight.addSecs(u * 3600).toTimeZone(london).time().hour();
                ASSERT_NE(above, nullptr) << u << ":00 UTC";
                EXPECT_EQ(above->text.toStdString(), std::to_string(local)) << u << ":00 UTC";
            }
            EXPECT_GE(checked, 4);
            ob.setGmt(gmt);
        }
    }
}

TEST_F(SkyOverlayTest, ObserverIsLeftAsItWasFound)
{
    writeCatalogue({}, {}, {}, {});
    struct Case {
        int month, day, hour;
        const char* why;
    };
    const Case cases[] = {
        {6, 21, 12, "day: analemmas, month paths, sun path"},
        {1, 15, 22, "night: planets with their tracks, sun path"},
        {12, 19, 16, "twilight: both"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TsunBase* s = home(2024, c.month, c.day, c.hour, 0);
        const int year = s->ob->year(), month = s->ob->month(), day = s->ob->day();
        const double gmt = s->ob->gmt(), jd = s->ob->juliandate();
        for (double bearing : {0.0, 180.0}) {   // a northern view in winter shows no sun at all
            Tsky sky;
            sky.setView(bearing, 40);
            draw(sky, 320, 240);
            EXPECT_EQ(s->ob->year(), year);
            EXPECT_EQ(s->ob->month(), month);
            EXPECT_EQ(s->ob->day(), day);
            EXPECT_EQ(s->ob->gmt(), gmt);
            EXPECT_EQ(s->ob->juliandate(), jd);
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(SkyOverlayTest, TinyPicturesAndAMissingCatalogueDrawWithoutFault)
{
    // No catalogue tables at all: nothing of theirs, and no message about them.
    for (int hour : {12, 22}) {
        home(2024, 1, 15, hour, 0);
        Tsky sky;
        sky.setView(180, 40);
        for (QSize size : {QSize(1, 1), QSize(2, 1), QSize(1, 3), QSize(3, 2)}) {
            const QImage img = draw(sky, size.width(), size.height());
            EXPECT_EQ(img.size(), size);
        }
        draw(sky);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

// The "Earth shadow" label stays whole inside the picture wherever the shadow stands in it: near
// the top edge it was cut off (under the tab strip above the page), near the foot it goes above.
TEST_F(SkyOverlayTest, EarthShadowLabelStaysInsideThePicture)
{
    TsunBase* s = home(2024, 12, 14, 0, 0);   // midnight: the anti-solar point high in the south
    writeCatalogue({}, {}, {}, {});
    const double e = -s->sun->sunElevation(), b = std::fmod(s->sun->sunBearing() + 180, 360);
    Tsky sky;
    int nearTop = 0;
    for (int lift = -20; lift <= 80; lift += 2) {
        SCOPED_TRACE(lift);
        sky.setView(b, std::max(e - lift, -30.0));
        draw(sky);
        int x = 0, y = 0;
        if (!sky.project(b, e, x, y)) continue;
        if (sky.shadowLabel.isEmpty()) {
            EXPECT_TRUE(y < 0 || y >= 600) << "a shadow in the picture has its label";
            continue;
        }
        nearTop += y < 10;
        EXPECT_TRUE(QRect(0, 0, 800, 600).contains(sky.shadowLabel)) << y;
        EXPECT_GE(sky.shadowLabel.top(), 2);
    }
    EXPECT_GE(nearTop, 1) << "no case put the shadow at the top edge";
}

// Centred on the moon while it is below the horizon, the picture is ground: it says so. Above
// the horizon, or centred on anything else, it says nothing.
TEST_F(SkyOverlayTest, ViewCentredOnAMoonBelowTheHorizonSaysSo)
{
    TsunBase* s = home(2024, 12, 14, 12, 0);   // the moon nearly full, set at dawn
    writeCatalogue({}, {}, {}, {});
    ASSERT_LT(s->sun->MoonElevation(), 0);
    Tsky sky;
    struct Case {
        int option;
        bool notice;
    } cases[] = {{-2, true}, {-1, false}, {180, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        s->skyOption = c.option;
        sky.setView(c.option == -2 ? s->sun->MoonBearing() : 180, 40);
        const QImage img = draw(sky);
        EXPECT_EQ(!sky.moonNotice.isEmpty(), c.notice);
        if (!c.notice) continue;
        EXPECT_EQ(sky.moonNotice, "The moon is below the horizon");
        // written in white in the middle of the picture
        int white = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 300; x < 500; ++x) white += img.pixel(x, y) == qRgb(255, 255, 255);
        EXPECT_GT(white, 30);
    }
    // the same view before dawn, with the moon up: nothing to say
    s->setGmt(ClockTest::at(2024, 12, 14, 5, 10, 3));
    s->sun->sun();
    ASSERT_GT(s->sun->MoonElevation(), 1);
    s->skyOption = -2;
    sky.setView(s->sun->MoonBearing(), 40);
    draw(sky);
    EXPECT_TRUE(sky.moonNotice.isEmpty());
}
