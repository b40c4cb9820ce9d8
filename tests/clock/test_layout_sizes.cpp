// The map and clock pages at the usual screen sizes, each page under a tab row as the main window
// holds it: every part inside the page, no two parts over each other, and text no smaller than
// the interface font at the magnification the program sets for that screen.
#include "test_page_support.h"

#include "i_Font.h"
#include "quorvelmain.h"
#include "s_Map.h"
#include "s_Map_clock.h"
#include "s_Map_panel.h"
#include "s_Map_rss.h"
#include "s_clock.h"
#include "s_globe.h"
#include "s_locations.h"
#include "s_setup.h"
#include "s_setup_loc.h"
#include "s_sky.h"
#include "recording_painter.h"
#include "i_Edit.h"
#include "i_Tabs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollArea>
#include <QTest>
#include <memory>

using namespace clocktest;

namespace {

struct Size {
    int W, H;
    bool wide;   // wider than 4:3: the map shows the wide band
};
const Size kSizes[] = {
    {1024, 768, false}, {1280, 1024, false}, {1920, 1080, true}, {2560, 1440, true}, {3840, 2160, true}};
// and windows of a portrait and of a short wide shape
const Size kMapSizes[] = {{1024, 768, false},  {1280, 1024, false}, {1920, 1080, true}, {2560, 1440, true},
                          {3840, 2160, true},  {700, 1000, false},  {1900, 500, true}};
constexpr int kTabRow = 25;   // about the main window's tab row

std::string name(const Size& s) { return std::to_string(s.W) + " x " + std::to_string(s.H); }

// The windows users have: on their screens (4:3, 4K), and smaller ones on a 1920 x 1080 screen.
struct Window {
    int W, H, screenH;
};
const Window kWindows[] = {{700, 1000, 1080}, {1900, 500, 1080}, {1024, 768, 768}, {3840, 2160, 2160}};
std::string name(const Window& w) { return std::to_string(w.W) + " x " + std::to_string(w.H); }

// The part of a control its window shows: its rectangle cut by each of its parents'.
QRect shownPart(const QWidget* w)
{
    QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        r &= QRect(p->mapTo(p->window(), QPoint(0, 0)), p->size());
    return r;
}

// The viewport a scrolled page shows through, or null.
const QWidget* scrolledView(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* s = qobject_cast<const QScrollArea*>(p)) return s->viewport();
    return nullptr;
}

// Rectangles of one parent: all inside the area, no two sharing a pixel.
void expectTiled(const std::vector<std::pair<const char*, QRect>>& parts, const QRect& area)
{
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_FALSE(parts[i].second.isEmpty()) << parts[i].first;
        EXPECT_TRUE(area.contains(parts[i].second)) << parts[i].first;
        for (size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(parts[i].second.intersects(parts[j].second)) << parts[i].first << " and " << parts[j].first;
    }
}

class LayoutSizes : public DrawnClockTest {
protected:
    void SetUp() override
    {
        DrawnClockTest::SetUp();
        saved = os->fontMagnification();
    }
    void TearDown() override
    {
        map.reset();
        clock.reset();
        host.reset();
        os->setFontMagnification(saved);
        DrawnClockTest::TearDown();
    }
    // A window of the size with the page under the tab row, at the program's magnification.
    QWidget* window(const Size& s)
    {
        os->setFontMagnification(mainMagnification(s.H));
        host = std::make_unique<QWidget>();
        host->resize(s.W, s.H);
        return host.get();
    }
    // The set-up tabs in a window of the size, their places and symbols shown.
    TsetUpTabs* setUpWindow(const Window& z)
    {
        TsunBase* s = makeWithoutClouds();
        s->symbolsEnabled = true;   // the symbol box and the extra text shown
        os->setFontMagnification(mainMagnification(z.screenH));
        host = std::make_unique<QWidget>();
        host->resize(z.W, z.H);
        auto* su = new TsetUpTabs(host.get());
        su->setup->setDb(s->userDB);
        return su;
    }
    std::unique_ptr<QWidget> host;
    std::unique_ptr<TsunMap> map;
    std::unique_ptr<TclockPage> clock;
    double saved = 1;
};

} // namespace

TEST_F(LayoutSizes, MapPageAndItsStrips)
{
    for (const Size& z : kMapSizes) for (bool wideScreen : {false, true}) {
        SCOPED_TRACE(name(z) + (wideScreen ? " on a wide screen" : " on a 4:3 screen"));
        TsunBase* s = makeWithoutClouds();
        s->isWide = wideScreen;
        s->setGmt(at(2024, 1, 22, 4, 0, 1));
        QWidget* w = window(z);
        map = std::make_unique<TsunMap>(w);
        map->setGeometry(0, kTabRow, z.W, z.H - kTabRow);
        w->show();
        QCoreApplication::processEvents();
        map->Redraw();
        for (int sec : {0, 1}) {
            dateMan->fsec = sec;
            map->doSecond(nullptr);
        }

        // the band by the screen's shape, 4:3 in a window of 4:3 or narrower
        EXPECT_EQ(map->MaxLat, wideScreen && z.wide ? 72 : 90);
        EXPECT_EQ(map->withTopStrip, !(wideScreen && z.wide));
        std::vector<std::pair<const char*, QRect>> page = {{"map", map->PaintBox1->geometry()},
                                                           {"bottom strip", map->bottomStrip->geometry()}};
        if (map->withTopStrip) page.push_back({"date strip", map->topStrip->geometry()});
        expectTiled(page, map->rect());

        TbottomStrip* b = map->bottomStrip;
        expectTiled({{"clock", b->clock->geometry()},
                     {"globe", b->globe->geometry()},
                     {"panel", b->splash->geometry()},
                     {"time strip", b->timeStrip()->geometry()}},
                    b->rect());

        // the panel: its fonts at least the interface font, its lines inside its width
        Tsplash* panel = b->splash;
        const double floor = os->fontsize();
        EXPECT_GE(panel->smallFont(), floor);
        EXPECT_GE(panel->largeFont(), floor);
        ASSERT_FALSE(panel->lines().isEmpty());
        const QFontMetrics small(makeFont(os->fontname(), panel->smallFont())),
            large(makeFont(os->fontname(), panel->largeFont()));
        for (int i = 0; i < panel->lines().size(); ++i) {
            const QString& line = panel->lines()[i];   // the second line, home's, is the larger
            EXPECT_LE((i == 1 ? large : small).horizontalAdvance(line), panel->width()) << line.toStdString();
        }

        // the time strip's line is whole: both ends of the strip stay background
        TtimeStrip* t = b->timeStrip();
        QImage strip(t->size(), QImage::Format_RGB32);
        t->render(&strip);
        const QRgb back = toQRgb(s->backcolour);
        for (int x : {0, strip.width() - 1})
            for (int y = 0; y < strip.height(); ++y)
                ASSERT_EQ(strip.pixel(x, y), back) << "the time line is cut at x " << x;
        map.reset();
        host.reset();
    }
}

// The sun's and the moon's words grow with the map: at 3840 pixels they are twice the size they
// are at 1920 (they stayed at 11 points).
TEST_F(LayoutSizes, SunAndMoonWordsGrowWithTheMap)
{
    std::vector<int> heights;
    for (int W : {1920, 3840}) {
        TsunBase* s = makeWithoutClouds();
        s->setGmt(at(2024, 1, 22, 4, 0, 1));
        s->isWide = true;   // 16:9 screens
        s->showSunAndMoon = true;
        QWidget* w = window({W, W * 9 / 16, true});
        map = std::make_unique<TsunMap>(w);
        map->setGeometry(0, 0, W, W * 9 / 16);
        map->locations->clear();
        w->show();
        QCoreApplication::processEvents();
        map->Redraw();
        QImage page(map->PaintBox1->size(), QImage::Format_RGB32);
        map->PaintBox1->render(&page);
        // the yellow word under the sun's disc: its inked rows
        const int x = roundEven(W * (std::remainder(s->sunLong(), 360.0) + 180) / 360.0);
        const int y = roundEven((map->MaxLat - s->sunLat()) * W / 360.0);
        int top = INT_MAX, bottom = INT_MIN;
        for (int yy = y + 6; yy < std::min(page.height(), y + 120); ++yy)
            for (int xx = std::max(0, x - 80); xx < std::min(page.width(), x + 80); ++xx) {
                const QColor c(page.pixel(xx, yy));
                if (c.red() > 200 && c.green() > 200 && c.blue() < 80) {
                    top = std::min(top, yy);
                    bottom = std::max(bottom, yy);
                }
            }
        ASSERT_LT(top, bottom) << W;
        heights.push_back(bottom - top + 1);
        map.reset();
        host.reset();
    }
    EXPECT_GE(heights[1], heights[0] * 3 / 2) << heights[0] << " and " << heights[1];
}

TEST_F(LayoutSizes, ClockPageCaptionsStayOnThePage)
{
    for (const Size& z : kSizes) {
        SCOPED_TRACE(name(z));
        TsunBase* s = makeWithoutClouds();
        s->useFixedTime = true;
        s->setGmt(at(2024, 1, 22, 4, 0, 1));
        s->homePlace = "London";
        s->setHomeTZid("GBR");
        s->locationsOnClock = true;
        const int W = z.W, H = z.H - kTabRow;
        // two or one columns by the page's shape
        EXPECT_EQ(clockPageWide(W, H), z.wide && W * 2 > H * 3);
        QWidget* w = window(z);
        const TclockPageLayout L = clockPageLayout(W, H, clockPageWide(W, H), true, 6);
        ASSERT_GT(L.clockWidth, H / 2);
        const QRect square(L.clock, QSize(L.clockWidth, L.clockWidth));
        EXPECT_TRUE(QRect(0, 0, W, H).contains(square));
        EXPECT_LE(L.captionTop + L.captionHeight, H) << "the date line falls off the page";
        EXPECT_GE(L.listPoints, os->fontsize());
        EXPECT_GE(L.timePoints, L.listPoints);
        // both halves of each caption line fit under the clock side by side
        const QFontMetrics list(makeFont(os->fontname(), L.listPoints)), time(makeFont(os->fontname(), L.timePoints));
        EXPECT_LT(list.horizontalAdvance("Wednesday, 24 September 2024") +
                      list.horizontalAdvance("Day of year: 268  Week: 39"),
                  L.clockWidth);
        EXPECT_LT(time.horizontalAdvance("London") + time.horizontalAdvance("12:00 p.m."), L.clockWidth);

        // the page itself, drawn, keeps its lowest rows for the product line only
        clock = std::make_unique<TclockPage>(w);
        clock->locations = s->locations();
        QImage mini(72, 36, QImage::Format_RGB32);
        mini.fill(QColor(40, 120, 60));
        clock->fancy->setImage(&mini);
        clock->setGeometry(0, kTabRow, W, H);
        w->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(clock->fancy->width(), clockPageLayout(W, H, clockPageWide(W, H), true, clock->listed()).clockWidth);
        clock.reset();
        host.reset();
    }
}

// Every set-up page at the sizes users have: each control it holds shows whole when it has the
// focus (the page lies inside the window, or scrolls the control into view), and "Selected
// locations" keeps a few rows (at 1900 x 500 it had none, and the details fell off the page).
TEST_F(LayoutSizes, SetUpPagesShowEachControlThatHasTheFocus)
{
    for (const Window& z : kWindows) {
        SCOPED_TRACE(name(z));
        TsetUpTabs* su = setUpWindow(z);
        su->withreturn = false;
        su->setGeometry(0, kTabRow, z.W, z.H - kTabRow);
        host->show();
        QApplication::setActiveWindow(host.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        TsetUpLoc* loc = su->locP;
        if (loc->locBox->count() == 0) loc->newBut->press();   // a place chosen: its details take part
        ASSERT_GT(loc->locBox->count(), 0);
        loc->locBox->setCurrentRow(0);

        std::vector<std::pair<widgets::Ttabs*, widgets::Ttab*>> pages;
        for (int i = 0; i < su->setup->tabs()->count(); ++i)
            pages.push_back({su->setup->tabs(), su->setup->tabs()->gettab(i)});
        pages.push_back({su->tabs(), su->locTab});
        for (auto [strip, tab] : pages) {
            SCOPED_TRACE(strip->getname(tab->index).toStdString());
            if (strip == su->setup->tabs()) su->tabs()->setSelected(su->optTab);
            strip->setSelected(tab);
            QCoreApplication::processEvents();
            const QWidget* page = setUpPageIn(tab->page());
            const QList<QWidget*> stops = widgets::readingOrder(tab->page());
            ASSERT_FALSE(stops.isEmpty());
            for (QWidget* stop : stops) {
                stop->setFocus(Qt::TabFocusReason);
                // the control the page places (a part of a control lies where its control puts it)
                QWidget* c = stop;
                while (c->parentWidget() && c->parentWidget() != page && page->isAncestorOf(c->parentWidget()))
                    c = c->parentWidget();
                QCoreApplication::processEvents();
                const QRect whole(c->mapTo(host.get(), QPoint(0, 0)), c->size());
                const QRect shown = shownPart(c);
                const QWidget* view = scrolledView(c);
                // a control taller than the view shows its top, under its caption, and the rest of
                // the view's height of it
                const int tallest = view ? view->height() - os->gp(20) : z.H;
                EXPECT_TRUE(shown.left() == whole.left() && shown.right() == whole.right() && shown.top() == whole.top() &&
                            shown.height() >= std::min(whole.height(), tallest))
                    << c->metaObject()->className() << " page " << page->height() << " least " << page->minimumSizeHint().height() << " view " << (view ? view->height() : 0) << " at " << whole.x() << "," << whole.y() << " " << whole.width()
                    << " x " << whole.height() << " shows " << shown.x() << "," << shown.y() << " " << shown.width()
                    << " x " << shown.height();
            }
        }
        EXPECT_GE(loc->locBox->height(), os->gp(60)) << "\"Selected locations\" keeps a few rows";
        // every control on its page, the disabled ones too, and the page as large as it needs
        for (auto [strip, tab] : pages) {
            const QWidget* page = setUpPageIn(tab->page());
            EXPECT_GE(page->height(), page->minimumSizeHint().height()) << strip->getname(tab->index).toStdString();
            EXPECT_GE(page->width(), page->minimumSizeHint().width()) << strip->getname(tab->index).toStdString();
            for (const QWidget* c : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!c->isHidden())
                    EXPECT_TRUE(page->rect().contains(c->geometry()))
                        << strip->getname(tab->index).toStdString() << ": " << c->metaObject()->className() << " "
                        << c->objectName().toStdString() << " at " << c->x() << "," << c->y() << " " << c->width() << " x "
                        << c->height();
        }
        host.reset();
    }
}

// The sky's words at the sizes users have, an evening in London with the moon up beside the
// sunset: the sunrise and sunset texts, the sun's and the moon's discs with their names, the
// caption, the bearing line and the star credit stand apart, and the texts lie inside the picture.
TEST_F(LayoutSizes, SkyWordsStandApartInsideThePicture)
{
    struct Moment {
        int hour, minute;
        double bearing;   // -1: the sun's, as the page's first choice has it
    } moments[] = {{15, 30, 276}, {16, 10, 230}, {17, 0, 240}, {18, 30, -1}, {19, 40, -1}, {21, 0, 276}};
    for (const Window& z : kWindows)
        for (const Moment& m : moments) {
            SCOPED_TRACE(name(z) + " at " + std::to_string(m.hour) + ":" + std::to_string(m.minute));
            TsunBase* s = makeWithoutClouds();
            os->setFontMagnification(mainMagnification(z.screenH));
            s->homePlace = "London";
            s->setHomeTZid("GBR");
            s->setHomeLat(51.5);
            s->setHomeLong(-0.13);
            s->useFixedTime = true;
            s->setGmt(at(2026, 12, 14, m.hour, m.minute, 3));
            s->sun->sun();
            Tsky sky;
            sky.setView(m.bearing < 0 ? s->sun->sunBearing() : m.bearing, 40);
            QImage picture;
            const int W = z.W, H = z.H - kTabRow;
            sky.Draw(picture, W, H);
            const std::pair<const char*, const Tsky::TskyLabel*> words[] = {
                {"sunrise", &sky.riseLabel}, {"sunset", &sky.setLabel},   {"sun", &sky.sunLabel},
                {"moon", &sky.moonLabel},    {"caption", &sky.captionLabel}, {"bearing", &sky.bearingLabel},
                {"credit", &sky.creditLabel}};
            for (size_t i = 0; i < std::size(words); ++i) {
                const QRect a = words[i].second->box;
                if (a.isEmpty()) continue;
                // the discs may stand at the edge; the texts are whole
                if (i != 2 && i != 3) EXPECT_TRUE(QRect(0, 0, W, H).contains(a)) << words[i].first;
                for (size_t j = i + 1; j < std::size(words); ++j)
                    if (!(i == 2 && j == 3))   // the sun and the moon themselves may meet
                        EXPECT_FALSE(a.intersects(words[j].second->box))
                            << words[i].first << " and " << words[j].first << ": "
                            << words[i].second->text.toStdString() << " / " << words[j].second->text.toStdString();
            }
        }
}

// The symbol box shows the plain dot of "none" to its own scale: on a 4K screen the map's few
// pixels were a speck in a box of some 120.
TEST_F(LayoutSizes, SymbolBoxDotGrowsWithTheBox)
{
    for (const Window& z : {kWindows[2], kWindows[3]}) {
        SCOPED_TRACE(name(z));
        TsetUpTabs* su = setUpWindow(z);
        su->setGeometry(0, 0, z.W, z.H);
        su->tabs()->setSelected(su->locTab);
        host->show();
        QCoreApplication::processEvents();
        TsetUpLoc* loc = su->locP;
        loc->newBut->press();
        ASSERT_GT(loc->locBox->count(), 0);
        ASSERT_TRUE(loc->symbolBox->isVisible());
        const QImage face = loc->symbolBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // the dot's red across the face's middle row
        int left = INT_MAX, right = INT_MIN;
        for (int x = 0; x < face.width(); ++x) {
            const QColor c(face.pixel(x, face.height() / 2));
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        ASSERT_LE(left, right) << "no dot";
        EXPECT_GE(right - left + 1, face.height() / 8) << "a dot of " << right - left + 1 << " in a box " << face.height() << " high";
        host.reset();
    }
}
