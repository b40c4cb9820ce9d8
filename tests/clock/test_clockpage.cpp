// The clock page: where the clock and the place columns go on wide and narrow screens (with
// columns of none, one and many rows), the place list's order and texts, painting with few and
// many places, the once-a-second step, and the clicks of screen-saver and wall modes.
#include "shots.h"
#include "i_Geom.h"
#include "recording_painter.h"
#include "s_clock.h"
#include "s_locations.h"
#include "test_page_support.h"
#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <memory>

using namespace clocktest;

struct TclockPageAccess {
    static void setWide(TclockPage& p, bool wide) { p.wideformat = wide; }
    static const QImage& canvas(const TclockPage& p) { return p.fbm; }
    static void drawList(TclockPage& p, QPainter& painter, int x, int top) { p.drawList(painter, x, top); }
};

namespace {

int gp(double v) { return os->gp(v); }

class ClockPage : public DrawnClockTest {
protected:
    void TearDown() override
    {
        page.reset();
        host.reset();
        DrawnClockTest::TearDown();
    }

    // A clock state on a fixed UTC moment with home London, and the places given as
    // "name=zone" (at 0 E 0 N: only their zones matter here).
    TsunBase* state(const QStringList& places, const SYSTEMTIME& utc = at(2024, 6, 12, 9, 0, 0))
    {
        s = makeWithoutClouds();
        s->useFixedTime = true;
        s->setGmt(utc);
        Tlocations* l = s->locations();
        for (const QString& p : places) {
            const int i = l->add(p.section('=', 0, 0), 0, 0);
            l->getitem(i)->zone = p.section('=', 1, 1);
        }
        s->homePlace = "London";
        s->setHomeTZid("GBR");
        return s;
    }

    // The page in a window of w x h on a wide or narrow screen.
    TclockPage* open(int w, int h, bool wide)
    {
        host = std::make_unique<QWidget>();
        host->resize(w, h);
        page = std::make_unique<TclockPage>(host.get());
        TclockPageAccess::setWide(*page, wide);
        page->locations = s->locations();
        mini = QImage(72, 36, QImage::Format_RGB32);
        mini.fill(QColor(40, 120, 60));
        page->fancy->setImage(&mini);
        page->setGeometry(0, 0, w, h);   // a resize: the page re-enters
        host->show();
        QCoreApplication::processEvents();
        return page.get();
    }
    QImage painted()
    {
        page->repaint();
        return TclockPageAccess::canvas(*page);
    }
    // What the window shows: its backing store, as the paints so far left it.
    static QImage shown(QWidget& window)
    {
        QCoreApplication::processEvents();
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Pixels of a region that differ from the page's background.
    int inked(const QImage& img, const QRect& r) const
    {
        const QRgb back = toQRgb(s->backcolour);
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += img.pixel(x, y) != back;
        return n;
    }

    TsunBase* s = nullptr;
    QImage mini;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<TclockPage> page;
};

void release(QWidget* w, Qt::MouseButton b)
{
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), b, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

TEST(ClockPageLayout, ClockPlaceAndSize)
{
    clocktest::ensureServices();
    struct Case {
        int W, H;
        bool wide, list;
        int entries, width, x, y;
        const char* why;
    } cases[] = {
        {1920, 1080, true, true, 3, 960, 480, 24, "16:9 with the list: min(0.9 H, W / 2), centred"},
        {1024, 768, false, true, 3, 691, 1024 - 691 - gp(8), 15, "4:3 with the list: at the right edge"},
        {800, 900, false, true, 1, 600, 800 - 600 - gp(8), 60, "portrait: min(0.9 H, 0.75 W)"},
        {1024, 768, false, true, 0, 673, (1024 - 673) / 2, 19,
         "4:3, the list wanted but no places: centred, over the product line that reaches under it"},
        {1920, 1080, true, false, 3, 1080, 420, 0, "without the list: H wide, centred, at the top"},
        {1024, 768, false, false, 3, 768, 128, 0, "without the list on 4:3: centred too"},
        {1, 500, true, true, 3, 0, 0, 0, "round(W / 2) = 0: nothing to draw"},
    };
    for (const Case& c : cases) {
        const TclockPageLayout L = clockPageLayout(c.W, c.H, c.wide, c.list, c.entries);
        EXPECT_EQ(L.clockWidth, c.width) << c.why;
        if (c.width == 0) continue;
        EXPECT_EQ(L.clock, QPoint(c.x, c.y)) << c.why;
        EXPECT_EQ(L.captionTop, c.y + c.width + 2) << c.why;
    }
}

// A column of one row has nothing to space by; its row stands at the top like every first row.
TEST(ClockPageLayout, ColumnsOfNoneOneAndManyRows)
{
    clocktest::ensureServices();
    const int H = 1080, span = H - gp(40) - gp(40), top = gp(20);
    struct Case {
        bool wide;
        int entries, left;
        std::vector<int> tops;
        const char* why;
    } cases[] = {
        {false, 0, 0, {}, "no places"},
        {false, 1, 1, {top}, "one row in the only column"},
        {true, 1, 0, {top}, "wide, one place: the right column's only row"},
        {true, 2, 1, {top, top}, "wide, two places: one row each"},
        {true, 3, 1, {top, top, top + span}, "wide, three: one row left, two right"},
        {false, 3, 3, {top, top + span / 2, top + span / 2 * 2}, "narrow, three rows"},
        {true, 8, 4, {top, top + span / 3, top + span / 3 * 2, top + span / 3 * 3, top, top + span / 3, top + span / 3 * 2,
                      top + span / 3 * 3},
         "wide, eight: four a side"},
    };
    for (const Case& c : cases) {
        const TclockPageLayout L = clockPageLayout(c.wide ? 1920 : 1024, H, c.wide, true, c.entries);
        EXPECT_EQ(L.rowsLeft, c.left) << c.why;
        for (int i = 0; i < c.entries; ++i) {
            EXPECT_EQ(L.rowTop(i), c.tops[i]) << c.why << " row " << i;
            EXPECT_LE(L.rowTop(i), H - gp(60)) << c.why;
        }
    }
    const TclockPageLayout L = clockPageLayout(1920, H, true, true, 5);
    EXPECT_EQ(L.columnLeft, gp(30));
    EXPECT_EQ(L.columnRight, 1920 - gp(30));
}

TEST_F(ClockPage, PlacesSortedByLocalTimeThenNameWithoutHome)
{
    state({"JPN|Tokyo=JPN", "b place=GBR", "A place=GBR", "IND|(Delhi)=IND", "USA|New York=USE"});
    open(1024, 768, false);
    std::vector<TclockEntry> list = page->entries();
    QStringList names;
    for (const TclockEntry& e : list) names << e.shown;
    // 09:00 UTC: New York early morning, London morning, Delhi 14:30, Tokyo 18:00
    EXPECT_EQ(names.join(", "), "New York, A place, b place, Delhi, Tokyo");
    ASSERT_EQ(list.size(), 5u);
    EXPECT_TRUE(list[0].time.endsWith(" a.m., Wednesday")) << list[0].time.toStdString();
    EXPECT_EQ(list[4].time, "6:00 p.m., Wednesday");
    s->use24 = true;
    list = page->entries();
    EXPECT_EQ(list[3].time, "14:30, Wednesday");

    EXPECT_EQ(TclockPage::displayName("X|(Somewhere)"), "Somewhere");
    EXPECT_EQ(TclockPage::displayName("a|b|c"), "b|c");
    EXPECT_EQ(TclockPage::displayName("(x"), "(x");
}

// Places without a zone of their own are listed at the time of the zone at their position, as
// the map labels them; a home without one is captioned in that zone too.
TEST_F(ClockPage, PlacesWithoutAZoneShowTheTimeOfTheZoneAtTheirPosition)
{
    struct Case {
        const char* place;
        double lon, lat;
        int h, m;
        const char* day;
    } cases[] = {
        {"IND|Mumbai", 72.9, 19.1, 19, 10, "Wednesday"},      // home
        {"USA|New York", -74, 40.7, 9, 40, "Wednesday"},
        {"WSM|Apia", -175, -45, 2, 40, "Thursday"},
        {"JPN|Tokyo", 70, 22, 22, 40, "Wednesday"},
        {"At sea", 0, 0, 13, 40, "Wednesday"},                 // in no zone: UTC
    };
    state({}, at(2024, 6, 12, 13, 40, 0));
    s->use24 = true;
    Tlocations* l = s->locations();
    for (const Case& c : cases) l->add(c.place, c.lon, c.lat);
    l->setHome(cases[0].place);
    open(1920, 1080, true);
    painted();
    EXPECT_EQ(page->fancy->hour, 19) << "the year clock shows home's time";

    RecordingDevice dev(1920, 1080);
    {
        QPainter p(&dev);
        const TclockPageLayout L = clockPageLayout(1920, 1080, true, true, page->listed());
        TclockPageAccess::drawList(*page, p, L.clock.x(), L.captionTop);
    }
    QStringList texts;
    for (const RecordedCall& t : dev.callsOf(RecordedCall::Text)) texts << t.text;
    for (const Case& c : cases) {
        const QString time = dateMan->TimeStr(c.h, c.m);
        if (&c == &cases[0]) {
            EXPECT_TRUE(texts.contains(time)) << "home: " << time.toStdString() << " in " << texts.join(" | ").toStdString();
            continue;
        }
        const int at = int(texts.indexOf(TclockPage::displayName(c.place)));
        ASSERT_GE(at, 0) << c.place;
        ASSERT_LT(at + 1, texts.size());
        EXPECT_EQ(texts[at + 1].toStdString(), (time + ", " + c.day).toStdString()) << c.place;
    }
    for (const auto& loc : l->a) EXPECT_EQ(loc->zone.toStdString(), "") << "what is stored stays as it is";
}

TEST_F(ClockPage, PaintsTheClockAndTheColumnsForAnyNumberOfPlaces)
{
    QStringList many;
    for (int i = 0; i < 14; ++i) many << QString("Place %1=%2").arg(i).arg(i % 2 ? "JPN" : "IND");
    struct Case {
        bool wide;
        QStringList places;
        bool left, right;
        const char* why;
    } cases[] = {
        {true, {}, false, false, "wide, none"},
        {true, {"Tokyo=JPN"}, false, true, "wide, one: right column"},
        {true, {"Tokyo=JPN", "Delhi=IND"}, true, true, "wide, two"},
        {false, {"Tokyo=JPN"}, true, false, "narrow, one"},
        {true, many, true, true, "wide, many"},
        {false, many, true, false, "narrow, many"},
    };
    for (const Case& c : cases) {
        state(c.places);
        const int W = c.wide ? 1920 : 1440, H = 1080;
        open(W, H, c.wide);
        const QImage img = painted();
        const TclockPageLayout L = clockPageLayout(W, H, c.wide, true, int(c.places.size()));
        const int w = L.clockWidth;
        EXPECT_EQ(page->fancy->width(), w) << c.why;
        // the dial fills its square round the middle
        EXPECT_GT(inked(img, QRect(L.clock.x() + w / 4, L.clock.y() + w / 4, w / 2, w / 2)), w * w / 8) << c.why;
        // the first row of each column
        const int rowH = gp(40);
        const QRect leftRow(gp(30), gp(20), gp(100), rowH), rightRow(W - gp(130), gp(20), gp(100), rowH);
        EXPECT_EQ(inked(img, leftRow) > 0, c.left) << c.why;
        EXPECT_EQ(inked(img, rightRow) > 0, c.right) << c.why;
        // home's captions under the clock
        EXPECT_GT(inked(img, QRect(L.clock.x(), L.captionTop, w, gp(30))), 0) << c.why;
        // TOLVERN_SHOTS set keeps the full pages for a look
        if (c.places.size() == 14)
            saveShot(img, QString("clockpage-%1x%2.png").arg(W).arg(H));
        page.reset();
        host.reset();
    }
}

TEST_F(ClockPage, WithoutTheListTheClockFillsTheHeight)
{
    state({"Tokyo=JPN"});
    s->locationsOnClock = false;
    open(1920, 1080, true);
    EXPECT_EQ(page->fancy->width(), 1080);
    const QImage img = painted();
    EXPECT_EQ(inked(img, QRect(gp(30), gp(20), gp(100), gp(40))), 0);   // no list
    EXPECT_TRUE(page->initialized);
}

TEST_F(ClockPage, ASecondIsShownOnce)
{
    state({});
    open(1024, 768, false);
    TfancyClock* clock = page->fancy;
    EXPECT_EQ(clock->second, 0);
    const int steps = clock->cnt;
    page->doMoment(nullptr);   // ticks within the same second
    page->doMoment(nullptr);
    EXPECT_EQ(clock->cnt, steps);
    s->setGmt(at(2024, 6, 12, 9, 0, 1));
    page->doMoment(nullptr);
    EXPECT_EQ(clock->second, 1);
    EXPECT_EQ(clock->cnt, steps + 1);
}

// The page as it lives, second by second (through the globe's renewal and a new minute), at a
// new hour and day, and after a resize, shows what a page opened afresh at that moment shows:
// the window repaints only what changed, and nothing of the clock, its globe, the list or the
// captions is left stale. The dial itself is the clock's own halved picture (a fresh clock's
// globe is of another moment). In the first second of a minute the list is drawn after the
// clock and a long text may reach into its square, so the checks fall on later seconds.
TEST_F(ClockPage, TheLivePageShowsWhatAFreshPageShows)
{
    struct Case {
        bool list, wide;
        QSize size, resized;
        const char* why;
    } cases[] = {
        {true, true, {1920, 1080}, {1600, 1000}, "wide, with the list"},
        {false, true, {1280, 720}, {1000, 700}, "without the list"},
        {true, false, {1024, 768}, {1024, 700}, "narrow, with the list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        state({"Tokyo=JPN", "Delhi=IND", "Lima=PER"});
        s->locationsOnClock = c.list;
        auto moment = [&](const QDateTime& t) {
            s->setGmt(at(t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                         t.time().second()));
            if (!page) return;
            page->doMoment(nullptr);
            QCoreApplication::processEvents();   // the paint comes before the next second
        };
        const QDateTime start(QDate(2024, 6, 12), QTime(8, 58, 35), Qt::UTC);
        moment(start);
        open(c.size.width(), c.size.height(), c.wide);
        auto check = [&](const char* when, bool withFresh) {
            SCOPED_TRACE(when);
            const QImage live = shown(*host);
            const int w = page->fancy->width();
            const QRect dial(clockPageLayout(page->width(), page->height(), c.wide, c.list, page->listed()).clock, QSize(w, w));
            ASSERT_EQ(live.copy(dial), page->fancy->halfPicture());
            if (!withFresh) return;
            QWidget freshHost;
            freshHost.resize(page->size());
            TclockPage fresh(&freshHost);
            TclockPageAccess::setWide(fresh, c.wide);
            fresh.locations = s->locations();
            fresh.fancy->setImage(&mini);
            fresh.setGeometry(page->rect());
            freshHost.show();
            shown(freshHost);
            fresh.repaint();   // past the list's first paint
            QImage expected = shown(freshHost);
            QPainter(&expected).drawImage(dial.topLeft(), page->fancy->halfPicture());
            EXPECT_EQ(live, expected);
        };
        // seconds one by one: the globe is renewed on one of them, the minute turns at the 25th
        for (int k = 1; k <= 27; ++k) {
            moment(start.addSecs(k));
            if (k != 25) check(qPrintable(QString("second %1").arg(k)), k == 20 || k == 27);
        }
        moment(QDateTime(QDate(2024, 6, 12), QTime(9, 0, 0), Qt::UTC));   // a new hour of home's time
        moment(QDateTime(QDate(2024, 6, 12), QTime(9, 0, 1), Qt::UTC));
        check("a new hour", true);
        moment(QDateTime(QDate(2024, 6, 12), QTime(23, 0, 0), Qt::UTC));   // midnight in London: a new day
        moment(QDateTime(QDate(2024, 6, 12), QTime(23, 0, 1), Qt::UTC));
        check("a new day", true);
        host->resize(c.resized);
        page->setGeometry(QRect(QPoint(0, 0), c.resized));
        moment(QDateTime(QDate(2024, 6, 12), QTime(23, 0, 2), Qt::UTC));
        check("resized", true);
        page.reset();
        host.reset();
    }
}

// Home's captions under the clock: on each line the left and right texts stand apart inside the
// clock's width, on small and odd pages too, clear of the product line along the page's foot; a
// page that wants the list but has no other places keeps the clock centred.
TEST_F(ClockPage, HomeCaptionsStandApartUnderTheClock)
{
    struct Case {
        int W, H;
        QStringList places;
        const char* why;
    } cases[] = {
        {700, 1000, {}, "tall and narrow, no other places"},
        {1900, 500, {}, "short and wide"},
        {700, 1000, {"Tokyo=JPN"}, "tall and narrow, with a place"},
        {1024, 768, {"Tokyo=JPN", "Lima=PER"}, "4:3"},
        {1920, 1080, {"Tokyo=JPN", "Lima=PER"}, "16:9"},
        {800, 500, {}, "a small host"},
        {1024, 768, {}, "4:3, no other places: the product line reaches under the clock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        state(c.places, at(2026, 9, 30, 9, 0, 0));   // a long date: "Wednesday, 30 September 2026"
        s->locationsOnClock = true;
        const bool wide = clockPageWide(c.W, c.H);
        open(c.W, c.H, wide);
        painted();
        const TclockPageLayout L = clockPageLayout(c.W, c.H, wide, true, page->listed());
        const int w = page->fancy->width();
        ASSERT_GT(w, 0);
        if (c.places.isEmpty())
            EXPECT_EQ(L.clock.x(), (c.W - w) / 2);
        EXPECT_EQ(TclockPageAccess::canvas(*page).copy(QRect(L.clock, QSize(w, w))), page->fancy->halfPicture());

        RecordingDevice dev(c.W, c.H);
        {
            QPainter p(&dev);
            TclockPageAccess::drawList(*page, p, L.clock.x(), L.captionTop);
        }
        const auto texts = dev.callsOf(RecordedCall::Text);
        auto first = std::find_if(texts.begin(), texts.end(),
                                  [](const RecordedCall& t) { return t.text.startsWith("Day of year"); });
        ASSERT_GE(texts.end() - first, 4);
        const QRectF yearDay = first[0].rect, date = first[1].rect, time = first[2].rect, name = first[3].rect;
        EXPECT_LE(date.right(), yearDay.left()) << first[1].text.toStdString();
        EXPECT_LE(name.right(), time.left());
        // the product line along the foot, inside the page, under none of them
        auto product = std::find_if(texts.begin(), texts.end(),
                                    [](const RecordedCall& t) { return t.text.startsWith("Tolvern Brivane"); });
        ASSERT_NE(product, texts.end());
        EXPECT_TRUE(QRectF(0, 0, c.W, c.H).contains(product->rect));
        for (const QRectF& r : {yearDay, date, time, name}) {
            EXPECT_GE(r.left(), L.clock.x() - 1);
            EXPECT_LE(r.right(), L.clock.x() + w + 1);
            EXPECT_LE(r.bottom(), c.H);
            EXPECT_FALSE(r.intersects(product->rect)) << product->text.toStdString();
        }
        page.reset();
        host.reset();
    }
}

TEST_F(ClockPage, ClicksInWallModeCloseOrShowSetUp)
{
    state({});
    open(800, 600, false);
    QWidget setup;
    page->setupwin = &setup;

    release(page.get(), Qt::RightButton);   // a normal window: clicks do nothing
    release(page.get(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(setup.isVisible());
    EXPECT_TRUE(host->isVisible());

    s->setIsWall(true);
    release(page.get(), Qt::RightButton);
    EXPECT_TRUE(setup.isVisible());
    release(page.get(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(host->isVisible());
    s->setIsWall(false);
}
