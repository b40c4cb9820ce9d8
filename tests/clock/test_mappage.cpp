// The world map page and its strips on the small fixture: layout in each mode, what is painted
// at which width, the centring shift, the mouse (hint texts, wrapping, a click on a place), the
// per-second schedule, the date strip's bands and texts, and the bottom strip's layout.
#include "test_base_support.h"
#include "eventwait.h"
#include "i_Font.h"
#include "i_Sun.h"
#include "i_sqlite.h"
#include "s_Map.h"
#include "s_Map_clock.h"
#include "s_Map_panel.h"
#include "s_Map_rss.h"
#include "s_MouseHint.h"
#include "s_globe.h"
#include "s_locations.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLocale>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

using namespace clocktest;

struct TsunMapAccess {
    static const QImage& topbm(const TsunMap& m) { return m.topbm; }
    static int offsetx(const TsunMap& m) { return m.offsetx; }
    static double lon(const TsunMap& m) { return m.flong; }
    static double redrawScale(const TsunMap& m) { return m.fredrawScale; }
    static const QImage& strip(const TtopStrip& s) { return s.bm; }
    static QStringList stripTexts(const TtopStrip& s)
    {
        QStringList r;
        for (const auto& t : s.ftexts) r << t.text;
        return r;
    }
    // The texts of the last redraw as (left end, right end, text), left to right.
    static std::vector<std::tuple<int, int, QString>> stripSpans(const TtopStrip& s)
    {
        std::vector<std::tuple<int, int, QString>> r;
        for (const auto& t : s.ftexts) r.emplace_back(t.x, t.x + t.w, t.text);
        std::sort(r.begin(), r.end());
        return r;
    }
    static int stripTextX(const TtopStrip& s, const QString& text)
    {
        for (const auto& t : s.ftexts)
            if (t.text == text) return t.x;
        return INT_MIN;
    }
};

namespace {

using A = TsunMapAccess;

// What the paint box paints, over a colour it never uses.
QImage painted(QWidget* box)
{
    QImage img(box->size(), QImage::Format_RGB32);
    img.fill(QColor(1, 2, 3));
    box->render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
    return img;
}

bool untouched(const QImage& img) { return img.pixel(img.width() / 2, img.height() / 2) == qRgb(1, 2, 3); }

// The rows of a picture with any pixel other than the background, as runs of rows (first, last).
std::vector<std::pair<int, int>> inkBands(const QImage& img, QRgb back)
{
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < img.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < img.width() && !ink; ++x) ink = img.pixel(x, y) != back;
        if (!ink) continue;
        if (!bands.empty() && bands.back().second == y - 1)
            bands.back().second = y;
        else
            bands.emplace_back(y, y);
    }
    return bands;
}

int brightness(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); }

void move(QWidget* w, int x, int y)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void release(QWidget* w, int x, int y, Qt::MouseButton b = Qt::LeftButton)
{
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), b, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

class MapPage : public ClockTest {
protected:
    void SetUp() override
    {
        ClockTest::SetUp();
        savedMagnification = os->fontMagnification();
        // the day and month names the expectations are written in
        savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    void TearDown() override
    {
        page.reset();
        hint.reset();
        MouseHint = nullptr;
        os->setFontMagnification(savedMagnification);
        QLocale::setDefault(savedLocale);
        ClockTest::TearDown();
    }

    // A clock state at a UTC moment and the page on it, shown at w x h.
    TsunMap* open(int w, int h, const SYSTEMTIME& t, bool wide = false, bool justMap = false)
    {
        s = make();
        s->isWide = wide;
        s->justMap = justMap;
        s->setGmt(t);
        dateMan->fsec = t.wSecond;
        page = std::make_unique<TsunMap>(nullptr);
        page->resize(w, h);
        page->show();
        QCoreApplication::processEvents();
        page->Redraw();
        return page.get();
    }
    // The sun's pixel on the page bitmap.
    QPoint sunPixel(int W) const
    {
        double lon = std::remainder(s->sunLong(), 360.0);
        return QPoint(roundEven(W * (lon + 180) / 360.0), roundEven((page->MaxLat - s->sunLat()) * W / 360.0));
    }

    TsunBase* s = nullptr;
    std::unique_ptr<TsunMap> page;
    std::unique_ptr<TMouseHint> hint;
    double savedMagnification = 1;
    QLocale savedLocale;
};

TEST_F(MapPage, LayoutInEachModeAndSmallFramesKeepTheirs)
{
    // wide: a wide screen and a window (here the page itself) wider than 4:3
    struct Case {
        bool wide, justMap;
        double maxLat, minLat;
        bool topStrip, bottomStrip;
    } cases[] = {
        {false, false, 90, -90, true, true},
        {true, false, 72, -58, false, true},   // wide: no date strip
        {true, true, 90, -90, true, false},    // just the map, centred with its strip
        {false, true, 90, -90, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wide " << c.wide << " justMap " << c.justMap);
        const int H = c.wide ? 700 : 800;
        TsunMap* p = open(1000, H, at(2024, 6, 13, 12, 0, 1), c.wide, c.justMap);
        EXPECT_EQ(p->MaxLat, c.maxLat);
        EXPECT_EQ(p->minLat, c.minLat);
        EXPECT_EQ(p->withTopStrip, c.topStrip);
        const int h = roundEven((c.maxLat - c.minLat) / 360 * 1000);
        const int th = p->topStrip->height();
        int top = 0;
        if (c.topStrip) top = (c.justMap ? std::max(0, (H - h - th) / 2) : 0) + th;
        EXPECT_EQ(p->topStrip->isVisible(), c.topStrip);
        if (c.topStrip) EXPECT_EQ(p->topStrip->geometry(), QRect(0, top - th, 1000, th));
        EXPECT_EQ(p->PaintBox1->geometry(), QRect(0, top, 1000, h));
        EXPECT_EQ(p->bottomStrip->isVisible(), c.bottomStrip);
        if (c.bottomStrip) EXPECT_EQ(p->bottomStrip->geometry(), QRect(0, top + h, 1000, H - top - h));

        // below 100 pixels of height the layout stays as it was
        const QRect box = p->PaintBox1->geometry();
        p->resize(600, 99);
        QCoreApplication::processEvents();
        EXPECT_EQ(p->PaintBox1->geometry(), box);
        p->resize(600, 100);
        QCoreApplication::processEvents();
        EXPECT_NE(p->PaintBox1->geometry(), box);
    }
}

// The band follows the screen's shape: a maximised window on a 4:3 screen (a little wider than
// 4:3 without its title bar) shows the whole world under the date strip, as the wall display on
// it does; on a wide screen only a window of 4:3 or narrower does.
TEST_F(MapPage, BandFollowsTheScreensShape)
{
    struct Case {
        const char* name;
        bool wideScreen;
        int W, H;
        bool wide;
    } cases[] = {
        {"1024 x 768 screen, maximised", false, 1024, 748, false},
        {"1024 x 768 screen, wall display", false, 1024, 768, false},
        {"1024 x 768 screen, short wide window", false, 1000, 500, false},
        {"1920 x 1080 screen, maximised", true, 1920, 1060, true},
        {"1920 x 1080 screen, wall display", true, 1920, 1080, true},
        {"1920 x 1080 screen, short wide window", true, 1900, 500, true},
        {"1920 x 1080 screen, 4:3 window", true, 1024, 768, false},
        {"1920 x 1080 screen, portrait window", true, 700, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TsunMap* p = open(c.W, c.H, at(2024, 6, 13, 12, 0, 1), c.wideScreen);
        EXPECT_EQ(p->MaxLat, c.wide ? 72 : 90);
        EXPECT_EQ(p->minLat, c.wide ? -58 : -90);
        EXPECT_EQ(p->topStrip->isVisible(), !c.wide);
        // and again after the window was made wide and back
        p->resize(2 * c.W, c.H);
        p->resize(c.W, c.H);
        QCoreApplication::processEvents();
        EXPECT_EQ(p->MaxLat, c.wide ? 72 : 90);
        EXPECT_EQ(p->topStrip->isVisible(), !c.wide);
    }
}

TEST_F(MapPage, NarrowFramesAreNotPaintedAndSmallBitmapsGoWithoutMarksAndPlaces)
{
    struct Case {
        int width;
        bool painted, marks;
    } cases[] = {{299, false, false}, {300, true, false}, {400, true, false}, {401, true, true}, {720, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        TsunMap* p = open(c.width, 600, at(2024, 6, 13, 12, 0, 1));
        p->locations->add(QStringLiteral("IND|Delhi"), 77.2, 28.6);
        p->Redraw();
        EXPECT_EQ(!untouched(painted(p->PaintBox1)), c.painted);
        const QPoint sun = sunPixel(c.width);
        const QRgb mark = A::topbm(*p).pixel(sun);
        EXPECT_EQ(qRed(mark) > 200 && qGreen(mark) > 200 && qBlue(mark) < 60, c.marks);
        // the place can be pointed at only when it was drawn
        const int i = p->locations->find(QStringLiteral("IND|Delhi"));
        const int x = roundEven(c.width * (77.2 + 180) / 360), y = roundEven((90 - 28.6) * c.width / 360);
        move(p->PaintBox1, x, y);
        EXPECT_EQ(p->PaintBox1->cursor().shape() == Qt::PointingHandCursor, c.marks) << i;
    }
}

TEST_F(MapPage, EmptyAndTinyPagesDoNothingHarmful)
{
    for (QSize size : {QSize(0, 0), QSize(1, 1), QSize(0, 500), QSize(500, 0)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        TsunMap* p = open(size.width(), size.height(), at(2024, 6, 13, 12, 0, 1));
        p->centreOnHome = true;
        for (int sec : {0, 1, 43}) {
            dateMan->fsec = sec;
            p->doSecond(nullptr);
        }
        p->RedrawAll();
        move(p->PaintBox1, 0, 0);
        release(p->PaintBox1, 0, 0);
        p->topStrip->resize(size.width(), 0);
        p->topStrip->redraw();
        p->bottomStrip->resize(size);
        p->bottomStrip->timeStrip()->redraw();
        // nothing as wide as a map to show
        if (!p->PaintBox1->size().isEmpty()) EXPECT_TRUE(untouched(painted(p->PaintBox1)));
    }
}

TEST_F(MapPage, CentringOnHomeShiftsAndWrapsTheMap)
{
    for (double home : {0.0, 90.0}) {
        SCOPED_TRACE(home);
        const int W = 800;
        TsunMap* p = open(W, 700, at(2024, 6, 13, 12, 0, 1));
        s->setHomeLong(home);
        p->centreOnHome = true;
        const QImage img = painted(p->PaintBox1);
        const QImage& bm = A::topbm(*p);
        const int shift = A::offsetx(*p);
        EXPECT_EQ(shift, home == 0 ? 0 : -W / 4);
        // every column shows the bitmap's column west of it by the shift, across the seam
        for (int x : {0, 1, W / 2, 3 * W / 4 - 1, 3 * W / 4, W - 1}) {
            const int from = ((x - shift) % W + W) % W;
            for (int y : {10, 100, 200, 390})
                ASSERT_EQ(img.pixel(x, y), bm.pixel(from, y)) << x << "," << y;
        }
        // the right edge: a longitude wrapped back into -180..180
        move(p->PaintBox1, W - 1, 200);
        const double expected = home == 0 ? double(W - 1) / W * 360 - 180 : double(W - 1 + W / 4) / W * 360 - 180 - 360;
        EXPECT_NEAR(A::lon(*p), expected, 1e-9);
        EXPECT_GE(A::lon(*p), -180);
        EXPECT_LE(A::lon(*p), 180);
    }
}

TEST_F(MapPage, DayAndNightLieWhereTheSunIs)
{
    // The painted page against the astronomy routines' own sun elevation at each probe: day
    // keeps the fixture's plain day colour, night never does.
    Tobserver probe;
    Tsun sun(&probe);
    for (double home : {0.0, 90.0}) {
        SCOPED_TRACE(home);
        const int W = 720;
        TsunMap* p = open(W, 700, at(2024, 6, 21, 15, 0, 3));
        s->showLatLong = false;
        s->preparedStep = 0;
        p->locations->clear();
        s->setHomeLong(home);
        p->centreOnHome = home != 0;
        p->Redraw();
        const QImage img = painted(p->PaintBox1);
        const int shift = A::offsetx(*p);
        EXPECT_EQ(shift, home == 0 ? 0 : -W / 4);
        probe.setYear(2024);
        probe.setMonth(6);
        probe.setDay(21);
        probe.setGmt(15);
        const QPoint sunAt = sunPixel(W);
        int days = 0, nights = 0;
        for (double lat : {-75.25, -40.25, -10.25, 20.25, 50.25, 80.25}) {
            for (int x = 1; x < W; x += 7) {
                const double lon = (x + 0.5) / 2 - 180;
                const QPoint onMap(x, roundEven((90 - lat) * 2));
                if ((onMap - sunAt).manhattanLength() < 40) continue;   // the sun's mark
                probe.setLat(lat);
                probe.setLon(lon);
                sun.sun();
                const double el = sun.sunElevation();
                if (std::fabs(el) < 1.5) continue;
                const QRgb c = img.pixel(((x + shift) % W + W) % W, onMap.y());
                if (el > 0) {
                    EXPECT_EQ(c, toQRgb(kDay)) << lon << " " << lat;
                    ++days;
                } else {
                    EXPECT_NE(c, toQRgb(kDay)) << lon << " " << lat;
                    ++nights;
                }
            }
        }
        EXPECT_GT(days, 100);
        EXPECT_GT(nights, 100);
        // the sun's mark stands on the sub-solar point
        const QRgb mark = A::topbm(*p).pixel(sunAt);
        EXPECT_TRUE(qRed(mark) > 200 && qGreen(mark) > 200 && qBlue(mark) < 60) << std::hex << mark;
    }
}

TEST_F(MapPage, FontMagnificationFollowsTheWidthDuringTheRedrawOnly)
{
    os->setFontMagnification(1.25);
    for (auto [width, scale] : {std::pair{1000, 0.7}, {1920, 1.0}, {2880, 1.5}}) {
        TsunMap* p = open(width, 1600, at(2024, 6, 13, 12, 0, 1), true);   // the map at the page's width
        EXPECT_DOUBLE_EQ(A::redrawScale(*p), scale) << width;
        EXPECT_DOUBLE_EQ(os->fontMagnification(), 1.25);
    }
}

TEST_F(MapPage, HintReadsTheLocalTimeUnderThePointerAndIsRefreshedAtSecondZero)
{
    hint = std::make_unique<TMouseHint>();
    MouseHint = hint.get();
    // 08:35 UTC is 14:05 in the fixture's India zone (UTC+5:30, no summer time)
    for (bool use24 : {true, false}) {
        SCOPED_TRACE(use24);
        TsunMap* p = open(720, 600, at(2023, 5, 3, 8, 35, 1));
        s->use24 = use24;
        move(p->PaintBox1, 520, 156);   // 80 E 12 N
        EXPECT_EQ(s->place(), "Delhi");
        EXPECT_EQ(MouseHint->timestr(), use24 ? "14:05, 3 May" : "2:05 pm, 3 May");
        EXPECT_TRUE(MouseHint->isVisible());
        // its top right corner just below and left of the pointer
        const QPoint pointer = p->PaintBox1->mapToGlobal(QPoint(520, 156));
        EXPECT_NEAR(MouseHint->geometry().right() + 1, pointer.x() - 2, 3);
        EXPECT_NEAR(MouseHint->geometry().top(), pointer.y() + 2, 3);

        s->setGmt(at(2023, 5, 3, 8, 36, 0));
        dateMan->fsec = 0;
        p->doSecond(nullptr);
        EXPECT_EQ(MouseHint->timestr(), use24 ? "14:06, 3 May" : "2:06 pm, 3 May");

        // over the sea no place: the hint goes
        move(p->PaintBox1, 10, 200);
        EXPECT_FALSE(MouseHint->isVisible());
    }
}

TEST_F(MapPage, WorksWithoutAMouseHint)
{
    TsunMap* p = open(720, 600, at(2023, 5, 3, 8, 35, 1));
    move(p->PaintBox1, 520, 156);
    dateMan->fsec = 0;
    p->doSecond(nullptr);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(p->PaintBox1, &leave);
    EXPECT_EQ(s->place(), "Delhi");
}

TEST_F(MapPage, ClickOnAPlaceMakesItHome)
{
    // wide mode: the places sit on a map whose top is 72 N, and the page is centred on Delhi
    TsunMap* p = open(1000, 700, at(2024, 6, 13, 12, 0, 1), true);
    p->locations->add(QStringLiteral("IND|Delhi"), 77.2, 28.6);
    p->locations->add(QStringLiteral("USA|New York"), -74, 40.7);
    p->locations->setHome(QStringLiteral("IND|Delhi"));
    p->centreOnHome = true;
    p->Redraw();
    ASSERT_EQ(p->locations->home(), "IND|Delhi");
    const int shift = roundEven(77.2 / -360 * 1000);
    int x = roundEven(1000 * (-74 + 180) / 360.0) + shift;
    x = (x % 1000 + 1000) % 1000;
    const int y = roundEven((72 - 40.7) * 1000 / 360);
    move(p->PaintBox1, x, y);
    EXPECT_EQ(p->PaintBox1->cursor().shape(), Qt::PointingHandCursor);
    release(p->PaintBox1, x, y);
    EXPECT_EQ(p->locations->home(), "USA|New York");
    EXPECT_EQ(s->homePlace, "USA|New York");
    EXPECT_EQ(s->ini->readIni("home", ""), "USA|New York");
    EXPECT_DOUBLE_EQ(s->homeLong(), -74);
    // a click elsewhere in a normal window only redraws
    move(p->PaintBox1, 500, 20);
    release(p->PaintBox1, 500, 20);
    EXPECT_EQ(p->locations->home(), "USA|New York");
}

TEST_F(MapPage, ClicksInSaverAndWallModeCloseOrShowTheSetUp)
{
    TsunMap* p = open(720, 600, at(2024, 6, 13, 12, 0, 1));
    EXPECT_FALSE(p->click(true));   // a normal window keeps going
    QWidget host;
    QWidget setUp(&host);
    setUp.hide();
    host.show();
    p->setUpWin = &setUp;
    s->setIsWall(true);
    EXPECT_TRUE(p->click(false));
    EXPECT_TRUE(setUp.isVisible());
    EXPECT_EQ(setUp.geometry(), QRect(0, 0, 720, 600));
    EXPECT_TRUE(p->click(true));
    EXPECT_TRUE(p->isVisible());   // closed after the handler returns
    QTRY_VERIFY_WITH_TIMEOUT(!p->isVisible(), 5000);

    // with "quit on move", a move of more than 4 pixels between two events closes
    s->setIsWall(false);
    isSaver = true;
    s->quitOnMove = true;
    p->show();
    move(p->PaintBox1, 100, 100);
    move(p->PaintBox1, 104, 100);
    QCoreApplication::processEvents();
    EXPECT_TRUE(p->isVisible());
    move(p->PaintBox1, 109, 100);
    QTRY_VERIFY_WITH_TIMEOUT(!p->isVisible(), 5000);
}

TEST_F(MapPage, ScheduleDrawsTheGlobeOnceThenAtSecond43AndTheStripEverySecond)
{
    TsunMap* p = open(1000, 800, at(2024, 6, 13, 12, 0, 1));
    Tanalogue* clock = p->bottomStrip->clock;
    p->initialized = false;
    dateMan->fsec = 1;
    p->doSecond(nullptr);
    EXPECT_TRUE(p->initialized);
    EXPECT_GT(clock->time(), 0);   // the time strip set the clock
    // stages run at their seconds
    s->preparedStep = 0;
    for (int sec : {45, 50, 55}) {
        dateMan->fsec = sec;
        p->doSecond(nullptr);
    }
    EXPECT_EQ(s->preparedStep, 3);

    // entering the page again draws the globe at the next tick whatever the second
    p->Leave();
    EXPECT_FALSE(p->isVisible());
    p->Reenter();
    EXPECT_TRUE(p->isVisible());
    EXPECT_FALSE(p->initialized);
    dateMan->fsec = 2;
    p->doSecond(nullptr);
    EXPECT_TRUE(p->initialized);
}

// Another page showing, the page's bitmap and the finished map are let go (not under a zone tint,
// which is made from the map's pixels); a redraw meanwhile leaves the globe's copy as it was, and
// entering again draws the same page.
TEST_F(MapPage, LeavingLetsThePicturesGoAndEnteringDrawsTheSamePage)
{
    for (const int tint : {0, 40}) {
        SCOPED_TRACE(tint);
        TsunMap* p = open(1000, 800, at(2024, 6, 13, 12, 0, 1));
        s->TZopacity = tint;
        s->preparedStep = 0;
        p->Redraw();
        const QImage before = A::topbm(*p).copy();
        const qint64 miniKey = p->mini.cacheKey();
        ASSERT_FALSE(before.isNull());

        p->Leave();
        EXPECT_TRUE(A::topbm(*p).isNull());
        EXPECT_EQ(s->mapReleased(), tint == 0);
        EXPECT_EQ(s->daybm.isNull(), tint == 0);
        p->RedrawAll();
        if (tint == 0) EXPECT_EQ(p->mini.cacheKey(), miniKey);
        EXPECT_TRUE(A::topbm(*p).isNull());

        p->Reenter();
        EXPECT_EQ(A::topbm(*p), before);
    }
}

// Each step of the minute runs at its own second and at no other: the cloud check at 10, the
// globe at 43, the three stages of the next map at 45, 50 and 55, the map's redraw at 0 (which lets the map go). A step
// that moves, or goes, fails here.
TEST_F(MapPage, ScheduleRunsEachStepAtItsOwnSecond)
{
    TsunMap* p = open(1000, 800, at(2024, 6, 13, 12, 0, 1));
    TglobeDial* globe = p->bottomStrip->globe;
    ASSERT_NE(globe, nullptr);
    // The checks begin with a first one (none due: no address); then one is due at every check.
    s->ini->writeIni("cloud url", "");
    ASSERT_TRUE(waitFor([&] { return s->cloudThread == nullptr; })) << "the start's own check still runs";
    s->getcloudfile(p);
    ASSERT_EQ(s->cloudThread, nullptr);
    s->ini->writeIni("cloud url", "http://127.0.0.1:9/clouds/clouds_2048.jpg");
    s->ini->writeIni("cloud time", "1");
    p->initialized = true;   // the globe of the page's entry is drawn
    s->preparedStep = 0;

    const std::map<int, QStringList> expected = {
        {10, {"clouds"}}, {43, {"globe"}}, {45, {"stage 1"}}, {50, {"stage 2"}}, {55, {"stage 3"}}, {0, {"map let go", "map"}},
    };
    bool cloudsStarted = false;
    for (int i = 1; i <= 60; ++i) {
        const int sec = i % 60;
        const qint64 globeKey = globe->picture().cacheKey(), mapKey = A::topbm(*p).cacheKey();
        const int stage = s->preparedStep;
        dateMan->fsec = sec;
        p->doSecond(nullptr);
        QStringList ran;
        if (!cloudsStarted && s->cloudThread) {
            cloudsStarted = true;   // one download at a time: later checks are not seen
            ran << "clouds";
        }
        if (globe->picture().cacheKey() != globeKey)
            ran << "globe";
        if (s->preparedStep != stage)
            ran << (s->finishedLetGo() ? QString("map let go") : QString("stage %1").arg(s->preparedStep));
        if (A::topbm(*p).cacheKey() != mapKey)
            ran << "map";
        const auto want = expected.find(sec);
        EXPECT_EQ(ran, want == expected.end() ? QStringList() : want->second) << "second " << sec;
    }
}

TEST_F(MapPage, CreditLineStandsAtTheBottomRightOfTheShownMap)
{
    // wide mode: the shown band ends at 58 S, well above the page bitmap's foot; centred on
    // home the bitmap is shown turned, and the line must still end up at the right
    struct Case {
        double home;
        bool centre, justMap;
        int height;
    } cases[] = {{0, false, false, 700}, {90, true, false, 700}, {-150, true, false, 700}, {20, true, true, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home);
        TsunMap* p = open(1000, c.height, at(2024, 6, 13, 12, 0, 1), !c.justMap, c.justMap);
        p->locations->clear();
        s->setHomeLong(c.home);
        p->centreOnHome = c.centre;
        s->ini->writeIni("url", "");
        productName.clear();
        p->Redraw();
        const QImage bare = painted(p->PaintBox1);
        productName = "Sample";
        s->ini->writeIni("url", "https://example.org/");
        p->Redraw();
        const QImage credited = painted(p->PaintBox1);
        productName.clear();
        const int bottom = std::min(p->PaintBox1->height(), c.height - p->PaintBox1->y());
        QRect changed;
        for (int y = 0; y < bare.height(); ++y)
            for (int x = 0; x < bare.width(); ++x)
                if (bare.pixel(x, y) != credited.pixel(x, y)) changed |= QRect(x, y, 1, 1);
        ASSERT_FALSE(changed.isEmpty());
        EXPECT_GT(changed.left(), 1000 / 2);
        EXPECT_GT(changed.right(), 1000 - 40);
        EXPECT_LT(changed.bottom(), bottom);
        EXPECT_GT(changed.bottom(), bottom - 40);
    }
}

TEST_F(MapPage, WideModeMiniClocksStandOnTheSouthernEdge)
{
    // clocks drawn at the full map's foot would fall below 58 S, out of sight
    const auto differing = [](const QImage& a, const QImage& b, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    };
    TsunMap* p = open(1000, 700, at(2024, 6, 13, 12, 0, 1), true);
    p->locations->clear();
    p->Redraw();
    const QImage plain = A::topbm(*p).copy();
    s->ini->writeIni("with mini clocks", "yes");
    p->Redraw();
    const QImage clocks = A::topbm(*p);
    const int bottom = p->PaintBox1->height();
    EXPECT_GT(differing(plain, clocks, bottom - 60, bottom), 2000);
    EXPECT_EQ(differing(plain, clocks, 0, bottom - 80), 0);
}

TEST_F(MapPage, TimeStripBelowFiftyPixelsIsNotRedrawn)
{
    TsunMap* p = open(1000, 800, at(2024, 6, 13, 12, 0, 1));
    Tanalogue* clock = p->bottomStrip->clock;
    TtimeStrip* strip = p->bottomStrip->timeStrip();
    for (int w : {49, 50}) {
        clock->setTime(0);
        strip->setGeometry(0, 0, w, 24);
        strip->redraw();
        EXPECT_EQ(clock->time() != 0, w >= 50) << w;
    }
    // home's local time: 12:00 UTC in London's summer
    const TDateTime expected = dateMan->EncodeDateTime(2024, 6, 13, 12, 0, 1) + s->homeTZdiff() / 1440.0;
    EXPECT_NEAR(clock->time(), expected, 1.0 / 86400);
}

TEST_F(MapPage, DateStripBandsFollowTheSun)
{
    const int W = 960;
    // noon at Greenwich in mid June (equation of time near zero): midnight on the date line
    TsunMap* p = open(W, 800, at(2024, 6, 13, 12, 0, 33));
    TtopStrip* strip = p->topStrip;
    ASSERT_EQ(strip->width(), W);
    strip->redraw();
    const QImage bm = A::strip(*strip);
    const int H = bm.height(), y = H / 2 + 1;
    const QRgb morning = toQRgb(Tos::FadeColour(p->colour(), clWhite, 10)), afternoon = toQRgb(p->colour());
    EXPECT_EQ(bm.pixel(0, y), qRgb(255, 0, 0));   // the date line
    EXPECT_EQ(bm.pixel(W / 4 + 7, H - 1), morning);
    EXPECT_EQ(bm.pixel(3 * W / 4 + 7, H - 1), afternoon);
    QStringList texts = A::stripTexts(*strip);
    EXPECT_TRUE(texts.contains("Thursday, 13 June 2024")) << texts.join("|").toStdString();
    EXPECT_NEAR(A::stripTextX(*strip, "Afternoon"), W / 2, 8);

    // 18:00 UTC: the sun over 90 W, the bands a quarter to the left and tomorrow at the right
    s->setGmt(at(2024, 6, 13, 18, 0, 33));
    strip->redraw();
    const QImage bm2 = A::strip(*strip);
    EXPECT_EQ(bm2.pixel(W / 8 + 7, H - 1), morning);
    EXPECT_EQ(bm2.pixel(W / 2 + 7, H - 1), afternoon);
    EXPECT_EQ(bm2.pixel(7 * W / 8 + 7, H - 1), morning);
    texts = A::stripTexts(*strip);
    EXPECT_NEAR(A::stripTextX(*strip, "Friday, 14 June 2024"), 3 * W / 4, 8) << texts.join("|").toStdString();
}

TEST_F(MapPage, DateStripCutsTheDateToTheWeekdayOrDropsIt)
{
    // midnight at Greenwich: one afternoon half runs from the left edge to the middle
    TsunMap* p = open(1000, 800, at(2024, 6, 13, 0, 0, 33));
    TtopStrip* strip = p->topStrip;
    p->withTopStrip = false;   // the page leaves the strip to the test
    // the dates at the right end of the afternoon half in the strip's left half (a date at the
    // left of the morning half may be cut to its weekday too, at the strip's right edge)
    const auto rightDates = [&] {
        QStringList r;
        for (const auto& [from, to, t] : A::stripSpans(*strip))
            if (t != "Morning" && t != "Afternoon" && !t.contains(',') && to <= strip->width() / 2) r << t;
        return r;
    };
    strip->setGeometry(0, 0, 600, 18);
    strip->redraw();
    const QStringList wide = A::stripTexts(*strip);
    EXPECT_GE(wide.filter(QStringLiteral(",")).size(), 2) << wide.join("|").toStdString();   // whole dates at both ends
    // room for the weekday beside "Afternoon", not for the whole date
    strip->setGeometry(0, 0, 300, 18);
    strip->redraw();
    const QStringList cut = rightDates();
    ASSERT_EQ(cut.size(), 1) << A::stripTexts(*strip).join("|").toStdString();
    EXPECT_TRUE(cut[0] == "Wednesday" || cut[0] == "Thursday") << cut[0].toStdString();
    strip->setGeometry(0, 0, 104, 18);
    strip->redraw();
    EXPECT_TRUE(rightDates().isEmpty()) << A::stripTexts(*strip).join("|").toStdString();
}

// The word of a half and the date never share pixels, at any hour and at the usual widths: the
// right text needs the room the left text leaves, not only the room to the strip's edge ("Afternoon"
// stood over the date at 1280 pixels from about 02:40 to 05:00 UTC). Nor does a text run past
// either end of the strip.
TEST_F(MapPage, DateStripTextsNeverOverlap)
{
    for (int W : {1024, 1280, 1920, 2560, 3840}) {
        TsunMap* p = open(W, W, at(2024, 6, 13, 0, 0, 33));   // not wide: the date strip is shown
        TtopStrip* strip = p->topStrip;
        ASSERT_EQ(strip->width(), W);
        for (int minutes = 0; minutes < 24 * 60; minutes += 10) {
            s->setGmt(at(2024, 6, 13, minutes / 60, minutes % 60, 33));
            strip->redraw();
            const auto spans = A::stripSpans(*strip);
            for (size_t i = 0; i < spans.size(); ++i) {
                SCOPED_TRACE(testing::Message() << W << " px, " << minutes / 60 << ":" << minutes % 60 << " UTC, "
                                                << std::get<2>(spans[i]).toStdString());
                EXPECT_GE(std::get<0>(spans[i]), 0);
                EXPECT_LE(std::get<1>(spans[i]), W);
                if (i + 1 < spans.size()) {
                    EXPECT_LT(std::get<1>(spans[i]), std::get<0>(spans[i + 1])) << std::get<2>(spans[i + 1]).toStdString();
                }
            }
        }
    }
}

// The page in the windows it is shown in: the screen saver and full screens, a 1280 x 1024 window,
// a narrow 700 x 1000 one, a short wide 1900 x 500 one (on a 1920 x 1080 screen) and an 800 x 500
// host window. Every part keeps room (the bottom strip with the clock, the time, the panel and the
// globe under a map shown whole, the sun on it); no text of the date strip runs past its ends at
// any hour; the panel's lines stay inside it, clear of the dials, and apart from each other.
TEST_F(MapPage, EveryWindowKeepsItsPartsWholeAndItsTextsInside)
{
    struct Window {
        const char* name;
        int W, H, screenH, tabRow;
    };
    const Window windows[] = {
        {"saver 1024 x 768", 1024, 768, 768, 0},     {"1280 x 1024 screen", 1280, 1024, 1024, 25},
        {"1920 x 1080 screen", 1920, 1080, 1080, 25}, {"3840 x 2160 screen", 3840, 2160, 2160, 25},
        {"700 x 1000 window", 700, 1000, 1080, 25},   {"1280 x 1024 window", 1280, 1024, 1080, 25},
        {"1900 x 500 window", 1900, 500, 1080, 25},   {"800 x 500 host", 800, 500, 1080, 0},
    };
    for (const Window& win : windows) {
        SCOPED_TRACE(win.name);
        os->setFontMagnification(std::max(1.1, win.screenH * 1.5 / 1080));   // as the program sets it
        s = make();
        s->isWide = win.screenH == 1080 || win.screenH == 2160;   // the 16:9 screens
        s->ini->writeIni("cloud url", "");
        s->setGmt(at(2026, 12, 15, 4, 0, 1));
        dateMan->fsec = 1;
        auto host = std::make_unique<QWidget>();
        host->resize(win.W, win.H);
        page = std::make_unique<TsunMap>(host.get());
        page->setGeometry(0, win.tabRow, win.W, win.H - win.tabRow);
        host->show();
        QCoreApplication::processEvents();
        page->Redraw();
        page->doSecond(nullptr);

        // the page's parts side by side, none empty; the map whole at its own width
        const QRect map = page->PaintBox1->geometry(), strip = page->bottomStrip->geometry();
        std::vector<std::pair<const char*, QRect>> parts = {{"map", map}, {"bottom strip", strip}};
        if (page->withTopStrip) parts.push_back({"date strip", page->topStrip->geometry()});
        const auto expectApart = [](const std::vector<std::pair<const char*, QRect>>& parts, const QRect& area) {
            for (size_t i = 0; i < parts.size(); ++i) {
                EXPECT_FALSE(parts[i].second.isEmpty()) << parts[i].first;
                EXPECT_TRUE(area.contains(parts[i].second)) << parts[i].first;
                for (size_t j = i + 1; j < parts.size(); ++j)
                    EXPECT_FALSE(parts[i].second.intersects(parts[j].second)) << parts[i].first << ", " << parts[j].first;
            }
        };
        expectApart(parts, page->rect());
        EXPECT_EQ(map.height(), roundEven((page->MaxLat - page->minLat) / 360 * map.width()));
        if (page->withTopStrip) EXPECT_EQ(page->topStrip->geometry().width(), map.width());
        const QPoint sun = sunPixel(map.width());
        EXPECT_TRUE(QRect(QPoint(0, 0), map.size()).contains(sun)) << "the sun at " << sun.x() << ", " << sun.y();
        TbottomStrip* b = page->bottomStrip;
        Tsplash* panel = b->splash;
        expectApart({{"clock", b->clock->geometry()},
                     {"globe", b->globe->geometry()},
                     {"panel", panel->geometry()},
                     {"time strip", b->timeStrip()->geometry()}},
                    b->rect());

        // the date strip's texts inside it at every hour
        if (page->withTopStrip) {
            TtopStrip* top = page->topStrip;
            for (int minutes = 0; minutes < 24 * 60; minutes += 20) {
                s->setGmt(at(2026, 12, 15, minutes / 60, minutes % 60, 33));
                top->redraw();
                for (const auto& [from, to, text] : A::stripSpans(*top)) {
                    EXPECT_GE(from, 0) << text.toStdString() << " at " << minutes << " min";
                    EXPECT_LE(to, top->width()) << text.toStdString() << " at " << minutes << " min";
                }
            }
        }

        // the panel: ten lines, each of ink of its own with clear rows between, inside its edges
        ASSERT_EQ(panel->lines().size(), 10);
        QImage shot(panel->size(), QImage::Format_RGB32);
        panel->render(&shot);
        const QRgb back = toQRgb(s->backcolour);
        const auto bands = inkBands(shot, back);
        EXPECT_EQ(bands.size(), 10u) << "lines run into each other";
        if (!bands.empty()) {
            EXPECT_GT(bands.front().first, 0);
            EXPECT_LT(bands.back().second, shot.height() - 1);
        }
        int cut = 0;   // ink on the panel's edges: a line runs under the clock or the globe
        for (int y = 0; y < shot.height(); ++y)
            for (int x : {0, shot.width() - 1}) cut += shot.pixel(x, y) != back;
        EXPECT_EQ(cut, 0) << "lines cut at the panel's edges";
        const QFontMetrics small(makeFont(os->fontname(), panel->smallFont())),
            large(makeFont(os->fontname(), panel->largeFont()));
        for (int i = 0; i < panel->lines().size(); ++i)
            EXPECT_LE((i == 1 ? large : small).horizontalAdvance(panel->lines()[i]), panel->width())
                << panel->lines()[i].toStdString();

        // the time strip's line whole
        TtimeStrip* t = b->timeStrip();
        QImage line(t->size(), QImage::Format_RGB32);
        t->render(&line);
        cut = 0;
        for (int x : {0, line.width() - 1})
            for (int y = 0; y < line.height(); ++y) cut += line.pixel(x, y) != back;
        EXPECT_EQ(cut, 0) << "the time line cut at the strip's ends";
        page.reset();
    }
}

// The map database turning unreadable while the page runs (damaged, or its disk gone): the page
// keeps the last map it drew through the minutes that follow, a redraw within the minute
// included, and the log says so once. Readable again, the next minute's map is drawn.
TEST_F(MapPage, AnUnreadableMapDatabaseKeepsTheLastMapAndIsLoggedOnce)
{
    TsunMap* p = open(1000, 800, at(2024, 6, 13, 11, 59, 44));
    p->locations->clear();
    int m = 11 * 60 + 59;
    const auto minute = [&] {
        // the sun moved, the stages of the next map, then the page at second 0 of the next minute
        for (int sec : {33, 45, 50, 55, 0}) {
            if (sec == 0) ++m;
            s->setGmt(at(2024, 6, 13, m / 60, m % 60, sec));
            dateMan->fsec = sec;
            p->doSecond(nullptr);
        }
    };
    minute();
    const QImage last = painted(p->PaintBox1), mini = p->mini.copy();
    ASSERT_FALSE(untouched(last));

    QFile file(mapFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    const auto rewrite = [&](const QByteArray& bytes) {
        QFile f(mapFile());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    {
        ClockLog log;
        rewrite(QByteArray(good.size(), '\0'));
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            minute();
            EXPECT_TRUE(painted(p->PaintBox1) == last);
            EXPECT_TRUE(p->mini == mini);
        }
        // a click redraws the page within the minute
        move(p->PaintBox1, 500, 20);
        release(p->PaintBox1, 500, 20);
        EXPECT_TRUE(painted(p->PaintBox1) == last);
        EXPECT_EQ(log.lines.size(), 1) << log.lines.join("\n").toStdString();
        EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    }
    rewrite(good);
    minute();

    EXPECT_FALSE(painted(p->PaintBox1) == last);
    EXPECT_FALSE(untouched(painted(p->PaintBox1)));
}

TEST_F(MapPage, BottomStripMakesRoomForAVisibleTicker)
{
    TsunMap* p = open(1000, 800, at(2024, 6, 13, 12, 0, 1));
    TbottomStrip* b = p->bottomStrip;
    b->rss->hide();
    b->setGeometry(0, 500, 1000, 300);
    const int th = b->timeStrip()->height();
    const int a = os->gp(15);
    for (bool ticker : {false, true}) {
        SCOPED_TRACE(ticker);
        b->rss->setVisible(ticker);
        const int side = 300 - (ticker ? a : 0);
        EXPECT_EQ(b->clock->geometry(), QRect(0, 0, side, side));
        EXPECT_EQ(b->globe->geometry(), QRect(1000 - side, 0, side, side));
        EXPECT_EQ(b->splash->geometry(), QRect(side, th, 1000 - 2 * side, 300 - th - (ticker ? a : 0)));
        EXPECT_EQ(b->timeStrip()->geometry(), QRect(side, 0, 1000 - 2 * side, th));
        if (ticker) EXPECT_EQ(b->rss->geometry(), QRect(0, side, 1000, a));
    }
}

// After the minute's page is drawn the finished map is let go (not under a zone tint), and a
// redraw within the minute makes it again from what the stages read: the page comes out pixel for
// pixel as it would from the map kept all minute, though the sun and moon moved at second 33 and
// the month may have turned. A resize makes the map of now, as it did with the map kept.
TEST_F(MapPage, RedrawWithinTheMinuteAfterTheMapWasLetGoDrawsTheSamePage)
{
    enum class Act { click, home, placeEdit, resize };
    struct Case {
        const char* name;
        Act act;
        bool clouds, grid;
        int tint;
        bool monthTurns;
        bool wide;
    };
    const Case cases[] = {
        {"click", Act::click, false, true, 0, false, false},
        {"click, no grid", Act::click, false, false, 0, false, false},
        {"click with clouds", Act::click, true, true, 0, false, false},
        {"click as the month turns", Act::click, false, true, 0, true, false},
        {"click under a tint", Act::click, false, true, 40, false, false},
        {"home", Act::home, false, true, 0, false, true},
        {"place edited", Act::placeEdit, true, false, 0, false, false},
        {"resize", Act::resize, false, true, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(mapFile());
        writeMapDatabase(mapFile(), 720, c.monthTurns);
        // the minute before 0:00 UTC on the first of July, or a day in June
        const SYSTEMTIME drawn = c.monthTurns ? at(2024, 7, 1, 0, 0, 0) : at(2024, 6, 13, 12, 0, 0);
        // Opened some minutes before, with no second 33 since: the stages take the sun and moon
        // of then, far enough from the ones of the redraw to move the night's edge.
        SYSTEMTIME t = c.monthTurns ? at(2024, 6, 30, 23, 50, 44) : at(2024, 6, 13, 11, 50, 44);
        const int h = c.wide ? 700 : 800;
        TsunMap* p = open(1000, h, t, c.wide);
        t.wMinute = 59;
        p->locations->add(QStringLiteral("IND|Delhi"), 77.2, 28.6);
        p->locations->add(QStringLiteral("USA|New York"), -74, 40.7);
        s->showLatLong = c.grid;
        s->TZopacity = c.tint;
        if (c.clouds) {
            QImage clouds = newBitmap(720, 360, 24);
            for (int y = 0; y < 360; ++y)
                for (int x = 0; x < 720; ++x) setPixelColour(clouds, x, y, RGB(0, 0, (x + y) % 256));
            ASSERT_TRUE(writeBmpFile(s->fcloudfile, clouds));
            s->wantclouds = true;
            freeAndNil(s->daymem);
        }
        const auto tick = [&](const SYSTEMTIME& at) {
            s->setGmt(at);
            dateMan->fsec = at.wSecond;
        };
        // the stages at 45, 50 and 55, the page at 0
        for (int sec : {45, 50, 55}) {
            t.wSecond = sec;
            tick(t);
            p->doSecond(nullptr);
        }
        ASSERT_EQ(s->preparedStep, 3);
        const QImage keptMap = s->finished().copy();   // what the page kept all minute before
        tick(drawn);
        p->doSecond(nullptr);
        EXPECT_EQ(s->finishedLetGo(), c.tint == 0);
        EXPECT_EQ(s->daybm.isNull(), c.tint == 0);
        const double sunLong = s->sunLong();
        SYSTEMTIME later = drawn;
        for (int sec : {33, 40}) {
            later.wSecond = sec;
            tick(later);
        }
        ASSERT_NE(s->sunLong(), sunLong);   // the sun moved since the map was made

        switch (c.act) {
        case Act::click:
            move(p->PaintBox1, 500, 20);
            release(p->PaintBox1, 500, 20);
            break;
        case Act::home: {
            const int x = roundEven(1000 * (-74 + 180) / 360.0), y = roundEven((72 - 40.7) * 1000 / 360);
            move(p->PaintBox1, x, y);
            release(p->PaintBox1, x, y);
            ASSERT_EQ(p->locations->home(), "USA|New York");
            break;
        }
        case Act::placeEdit:
            p->locations->add(QStringLiteral("JPN|Tokyo"), 139.7, 35.7);
            p->Redraw();
            break;
        case Act::resize:
            p->resize(1200, 800);
            QCoreApplication::processEvents();
            p->Redraw();
            break;
        }
        const QImage page = A::topbm(*p).copy(), mini = p->mini.copy();
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(s->finishedLetGo(), c.tint == 0);

        // The same redraw from the map the page would have kept: the one of the minute's stages,
        // or after a resize the one made now.
        if (c.act == Act::resize) s->preparedStep = 0;
        s->daybm = c.act == Act::resize ? s->finished().copy() : keptMap;
        s->preparedStep = 3;
        p->Redraw();
        EXPECT_TRUE(A::topbm(*p) == page);
        EXPECT_TRUE(p->mini == mini);
        EXPECT_FALSE(s->finishedLetGo());   // a map drawn on since its stages is kept
    }
}

// A zone tint switched on after the map was let go is made, when it is made before the next map
// (at second 43), from the let-go map, as it was from the map kept all minute; the month's image
// read ahead meanwhile does not take that map's place.
TEST_F(MapPage, ATintSwitchedOnAfterTheMapWasLetGoIsMadeFromThatMap)
{
    open(1000, 800, at(2024, 6, 13, 12, 0, 0));
    s->preparedStep = 0;
    page->Redraw();
    ASSERT_TRUE(s->finishedLetGo());
    const QImage kept = s->finished().copy();
    ASSERT_TRUE(s->letGoFinished());
    s->setMonth(7);
    EXPECT_TRUE(s->daybm.isNull());

    s->TZopacity = 40;   // as the set-up switches it on: the next map is made afresh
    s->preparedStep = 0;
    TsunBaseAccess::buildZoneTint(*s);
    const QImage tint = s->tzBm.copy();
    EXPECT_EQ(s->preparedStep, 0);
    s->daybm = kept;
    TsunBaseAccess::buildZoneTint(*s);
    ASSERT_FALSE(s->tzBm.isNull());
    EXPECT_TRUE(s->tzBm == tint);
}
