// The time strip and the analogue clock keep what they drew from one second to the next and
// draw again only what changed. After every kind of change (seconds passing, a new day, a new
// home, a resize, another page colour, another interface font, other settings) each picture must
// equal the one a control made afresh draws for the same moment. (The panel is compared with a
// whole redraw of itself in test_panel: its rates depend on when the sun was last computed, so a
// second panel would read other rates.)
#include "analogue_access.h"
#include "picture_difference.h"
#include "test_base_support.h"

#include "s_Map.h"
#include "s_Map_clock.h"

#include <QLocale>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>

using namespace clocktest;

namespace {

QImage picture(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

struct Change {
    const char* change;
    std::function<void()> apply;
    int seconds;   // how many seconds pass afterwards, each drawn and compared
};

class BottomStripSecond : public ClockTest {
protected:
    void SetUp() override
    {
        ClockTest::SetUp();
        savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        savedFont = os->fontname();
        s = make();
        setHome(s, QStringLiteral("IN|Delhi"), QStringLiteral("IND"), 77.2, 28.6);
        s->use24 = true;
        start = dateMan->SysTimeToDateTime(at(2024, 1, 20, 14, 10, 40));
        s->setGmt(dateMan->DateTimeToSysTime(start));
    }
    void TearDown() override
    {
        os->setFontname(savedFont);
        QLocale::setDefault(savedLocale);
        ClockTest::TearDown();
    }
    // The changes every control must follow, with `resize` for the control's own sizes.
    std::vector<Change> changes(const std::function<void(bool small)>& resize)
    {
        return {
            {"seconds pass", [] {}, 14},
            {"12-hour clock", [&] { s->use24 = false; }, 2},
            {"page colour", [&] { s->backcolour = RGB(0, 0, 90); }, 2},
            {"new home", [&] {
                 setHome(s, QStringLiteral("GB|London"), QStringLiteral("GBR"), -0.1, 51.5);
                 // the sun and the moon as seen from there, as the clock state's next tick has them
                 s->sun->sun();
                 s->sun->Moon();
             }, 2},
            {"smaller", [resize] { resize(true); }, 2},
            {"interface font", [&] { os->setFontname(QStringLiteral("DejaVu Serif")); }, 2},
            {"font back", [&] { os->setFontname(savedFont); }, 1},
            {"screen size again", [resize] { resize(false); }, 2},
            {"new day", [&] { second += 86400 - 1; }, 3},
            {"hours later", [&] { second += 7 * 3600 + 13; }, 2},
        };
    }
    TDateTime moment() const { return start + second / 86400.0; }

    // Takes the kept control (shown at `normal`, or `small`) through the changes and compares it
    // each second with one made afresh; `draw` draws a control for the second.
    template <class Control>
    void followChanges(QSize normal, QSize small, const std::function<void(Control&, const char* change, int i)>& draw)
    {
        Control kept(nullptr);
        kept.resize(normal);
        kept.show();
        for (const Change& row : changes([&](bool smaller) { kept.resize(smaller ? small : normal); })) {
            row.apply();
            for (int i = 0; i < row.seconds; ++i, ++second) {
                SCOPED_TRACE(std::string(row.change) + ", second " + std::to_string(i));
                draw(kept, row.change, i);
                Control fresh(nullptr);
                fresh.resize(kept.size());
                fresh.show();
                draw(fresh, "", i);
                const QImage a = picture(kept), b = picture(fresh);
                EXPECT_TRUE(a == b) << firstDifference(a, b);
            }
        }
    }

    TsunBase* s = nullptr;
    TDateTime start = 0;
    int second = 0;
    QLocale savedLocale;
    QString savedFont;
};

} // namespace

// Sized as on a 1920 x 1080 screen, then on a 1280 x 1024 one.
TEST_F(BottomStripSecond, TimeStripEqualsAFreshOneAfterEveryChange)
{
    followChanges<TtimeStrip>({1204, 30}, {880, 26}, [&](TtimeStrip& strip, const char*, int) {
        s->setGmt(dateMan->DateTimeToSysTime(moment()));
        strip.redraw();
    });
}

// The clock state stays at one moment (the moon's shading, renewed daily, moves with every
// computation of the moon); the clock is set to the passing seconds.
TEST_F(BottomStripSecond, ClockEqualsAFreshOneAfterEveryChange)
{
    followChanges<Tanalogue>({357, 357}, {260, 260}, [&](Tanalogue& clock, const char* change, int i) {
        const TDateTime local = moment() + s->homeTZdiff() / 1440.0;
        if (i == 0 && change == std::string("new home")) {
            // The first face drawn for a new home differs from the later ones at the edges of
            // the numerals, in a clock made afresh as well; one drawn and dropped settles it.
            Tanalogue first(nullptr);
            first.resize(clock.size());
            first.show();
            first.setTime(local);
        }
        clock.setTime(local);
    });
}

// Over many seconds in a row (the hands crossing one another, a new minute, hour and day, other
// sizes) the picture the clock keeps equals Qt's smooth scale of its whole drawing, and that
// drawing equals a clock's made afresh.
TEST_F(BottomStripSecond, ClockShowsAWholeScaleOfItsDrawingEverySecond)
{
    // local times: hours, minutes, seconds from the day's start, and how many seconds follow
    const struct {
        const char* what;
        int h, m, sec, seconds;
        QSize size;
    } runs[] = {
        // the second hand passes the hour and the minute hand, which lie over one another at 1:05:27
        {"hands crossing", 1, 4, 40, 90, {357, 357}},
        {"a new hour", 1, 59, 50, 20, {357, 357}},
        {"a new day", 23, 59, 45, 30, {357, 357}},
        {"smaller", 12, 14, 55, 25, {260, 260}},
        {"not square", 6, 29, 50, 15, {300, 240}},
        {"screen size again", 9, 44, 58, 15, {357, 357}},
    };
    Tanalogue kept(nullptr);
    kept.resize(357, 357);
    kept.show();
    const TDateTime day = std::floor(dateMan->SysTimeToDateTime(at(2024, 1, 20, 0, 0, 0)));
    for (const auto& run : runs) {
        kept.resize(run.size);
        for (int i = 0; i < run.seconds; ++i) {
            SCOPED_TRACE(std::string(run.what) + ", second " + std::to_string(i));
            const TDateTime t = day + (run.h * 3600 + run.m * 60 + run.sec + i) / 86400.0;
            kept.setTime(t);
            const QImage& shown = TanalogueAccess::shown(kept);
            const QImage& bm = TanalogueAccess::bm(kept);
            const QImage whole = bm.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            ASSERT_TRUE(shown == whole) << firstDifference(shown, whole);
            // what is drawn before the scale, against a clock made afresh now and then
            if (i % 5 != 0 && i != run.seconds - 1) continue;
            Tanalogue fresh(nullptr);
            fresh.resize(kept.size());
            fresh.show();
            fresh.setTime(t);
            ASSERT_TRUE(bm == TanalogueAccess::bm(fresh)) << firstDifference(bm, TanalogueAccess::bm(fresh));
            ASSERT_TRUE(shown == TanalogueAccess::shown(fresh)) << firstDifference(shown, TanalogueAccess::shown(fresh));
        }
    }
}


// Over many seconds in a row (the line's width changing with the hour's digits, a new minute,
// hour and day, a smaller strip) the strip that keeps its picture shows what a strip made afresh
// shows for the same second.
TEST_F(BottomStripSecond, TimeStripKeptOverManySecondsEqualsAFreshOne)
{
    // Delhi's local time is 5:30 ahead of these universal times
    const struct {
        const char* what;
        int h, m, sec, seconds;
        bool use24;
        QSize size;
    } runs[] = {
        {"seconds in a row", 8, 44, 58, 70, true, {1204, 30}},
        {"12:59 pm to 1:00 pm", 7, 29, 50, 15, false, {1204, 30}},
        {"9:59 pm to 10:00 pm, smaller", 16, 29, 52, 12, false, {880, 26}},
        {"a new day", 18, 29, 50, 15, true, {1204, 30}},
    };
    TtimeStrip kept(nullptr);
    kept.resize(1204, 30);
    kept.show();
    for (const auto& run : runs) {
        s->use24 = run.use24;
        kept.resize(run.size);
        for (int i = 0; i < run.seconds; ++i) {
            SCOPED_TRACE(std::string(run.what) + ", second " + std::to_string(i));
            const TDateTime t = dateMan->SysTimeToDateTime(at(2024, 1, 20, run.h, run.m, run.sec)) + i / 86400.0;
            s->setGmt(dateMan->DateTimeToSysTime(t));
            kept.redraw();
            TtimeStrip fresh(nullptr);
            fresh.resize(kept.size());
            fresh.show();
            fresh.redraw();
            const QImage a = picture(kept), b = picture(fresh);
            ASSERT_TRUE(a == b) << firstDifference(a, b);
        }
    }
}
