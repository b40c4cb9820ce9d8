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

#include <QApplication>
#include <QFontMetrics>
#include <memory>

using namespace clocktest;

namespace {

struct Size {
    int W, H;
    bool wide;   // wider than 4:3: the map shows the wide band
};
const Size kSizes[] = {
    {1024, 768, false}, {1280, 1024, false}, {1920, 1080, true}, {2560, 1440, true}, {3840, 2160, true}};
constexpr int kTabRow = 25;   // about the main window's tab row

std::string name(const Size& s) { return std::to_string(s.W) + " x " + std::to_string(s.H); }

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
    std::unique_ptr<QWidget> host;
    std::unique_ptr<TsunMap> map;
    std::unique_ptr<TclockPage> clock;
    double saved = 1;
};

} // namespace

TEST_F(LayoutSizes, MapPageAndItsStrips)
{
    for (const Size& z : kSizes) {
        SCOPED_TRACE(name(z));
        TsunBase* s = makeWithoutClouds();
        s->isWide = !z.wide;   // the screen's shape, the opposite of the window's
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

        // the band by the window's shape
        EXPECT_EQ(map->MaxLat, z.wide ? 72 : 90);
        EXPECT_EQ(map->withTopStrip, !z.wide);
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
        EXPECT_EQ(clock->fancy->width(), L.clockWidth);
        clock.reset();
        host.reset();
    }
}
