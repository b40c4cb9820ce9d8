// A change of daylight saving on the map page: the time strip, the analogue clock's hands and
// captions, the globe's rise and set times and the panel follow it in the second it happens.
#include "london_sun_days.h"
#include "test_base_support.h"
#include "analogue_access.h"
#include "s_Map.h"
#include "s_Map_clock.h"
#include "s_Map_panel.h"
#include "s_globe.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>
#include <memory>

using namespace clocktest;

namespace {

class DaylightPage : public ClockTest {
protected:
    void TearDown() override
    {
        page.reset();
        ClockTest::TearDown();
    }

    // The page with home in London (51.5074 N, 0.1278 W) at a UTC moment, in the 24-hour form.
    TsunMap* open(const SYSTEMTIME& t)
    {
        page.reset();
        s = make();
        setLondonHome(s);
        tick(t);
        page = std::make_unique<TsunMap>(nullptr);
        page->resize(1200, 900);
        page->show();
        QCoreApplication::processEvents();
        page->Redraw();
        return page.get();
    }
    // One tick of the main window: the clock state's time, then the page's second.
    void tick(const SYSTEMTIME& t)
    {
        dateMan->fsec = t.wSecond;
        s->setGmt(t);
        if (page) page->doSecond(nullptr);
    }

    TsunBase* s = nullptr;
    std::unique_ptr<TsunMap> page;
};

// Minutes after midnight of the first "hh:mm" that the pattern's group captures; -1 for none.
int minutesOf(const QString& text, const QString& pattern)
{
    const QRegularExpressionMatch m = QRegularExpression(pattern).match(text);
    if (!m.hasMatch()) return -1;
    const QStringList hm = m.captured(1).split(QLatin1Char(':'));
    return hm[0].toInt() * 60 + hm[1].toInt();
}

QString globeTexts(const TglobeDial& g)
{
    QStringList l;
    for (const auto& t : g.texts()) l << t.text;
    return l.join(QStringLiteral(" | "));
}

} // namespace

// London, 25 October 2026, 01:00 UTC: summer time ends, 2:00 BST becoming 1:00 GMT; 28 March
// 2027, 01:00 UTC: it starts again, 1:00 GMT becoming 2:00 BST. The sun's times of those days by
// NOAA's solar calculator equations: 06:41:35 and 16:46:44 GMT; 06:45:40 and 19:26:36 BST, each
// in the offset of its moment, before the change as after it.
TEST_F(DaylightPage, EveryTimeOnThePageFollowsTheChangeInItsSecond)
{
    struct Step {
        SYSTEMTIME t;
        int clock;                     // local minutes after midnight
        const char* upper;             // the clock's caption above the dial
        double rise, set;              // local sunrise and sunset, minutes after midnight
    };
    const Step steps[] = {
        {at(2026, 10, 25, 0, 59, 59), 60 + 59, "GMT+1:00 (Daylight saving)", 6 * 60 + 41.6, 16 * 60 + 46.7},
        {at(2026, 10, 25, 1, 0, 0), 60, "GMT+0:00", 6 * 60 + 41.6, 16 * 60 + 46.7},
        {at(2026, 10, 25, 1, 0, 42), 60, "GMT+0:00", 6 * 60 + 41.6, 16 * 60 + 46.7},
        {at(2027, 3, 28, 0, 59, 59), 59, "GMT+0:00", 6 * 60 + 45.7, 19 * 60 + 26.6},
        {at(2027, 3, 28, 1, 0, 0), 2 * 60, "GMT+1:00 (Daylight saving)", 6 * 60 + 45.7, 19 * 60 + 26.6},
        {at(2027, 3, 28, 1, 0, 31), 2 * 60, "GMT+1:00 (Daylight saving)", 6 * 60 + 45.7, 19 * 60 + 26.6},
    };
    TsunMap* p = nullptr;
    for (const Step& k : steps) {
        if (!p || k.t.wMonth != s->gmt().wMonth) {
            // a page that has run a while on the day before the change
            p = open(k.t);
            tick(k.t);
        }
        tick(k.t);
        SCOPED_TRACE(std::to_string(k.t.wMonth) + "/" + std::to_string(k.t.wDay) + " " + std::to_string(k.t.wHour) +
                     ":" + std::to_string(k.t.wMinute) + ":" + std::to_string(k.t.wSecond));
        TbottomStrip* b = p->bottomStrip;
        ASSERT_TRUE(b && b->clock && b->globe && b->splash);
        int y, mo, d, h, mi, sec;
        dateMan->DecodeDateTime(b->clock->time(), y, mo, d, h, mi, sec);
        EXPECT_EQ(h * 60 + mi, k.clock) << "the time strip sets the clock";
        EXPECT_EQ(TanalogueAccess::upper(*b->clock).toStdString(), k.upper);

        const QString line = b->splash->lines().value(3);
        EXPECT_NEAR(minutesOf(line, "Sunrise time: (\\d\\d:\\d\\d)"), k.rise, 1) << line.toStdString();
        EXPECT_NEAR(minutesOf(line, "Sunset time: (\\d\\d:\\d\\d)"), k.set, 1) << line.toStdString();

        const QString globe = globeTexts(*b->globe);
        EXPECT_NEAR(minutesOf(globe, "(\\d\\d:\\d\\d) Sunrise"), k.rise, 1) << globe.toStdString();
        EXPECT_NEAR(minutesOf(globe, "(\\d\\d:\\d\\d) Sunset"), k.set, 1) << globe.toStdString();
    }
}
