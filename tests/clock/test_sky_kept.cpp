// The day sky drawn again every few seconds from what it kept (its dome shaded again only where
// colours moved, and kept only above the rows the ground covers) against a sky drawing each
// moment for the first time.
#include "test_base_support.h"

#include "s_sky.h"

using namespace clocktest;

namespace {

constexpr QRgb kMarker = 0xFFFF00FF;

TEST_F(ClockTest, DaySkyDrawnOnFromWhatItKeptIsTheFreshOne)
{
    TsunBase* s = make();
    struct Step {
        int hour, minute, second;
        const char* why;
    } steps[] = {
        {12, 0, 0, "first"},          {12, 0, 5, "five seconds on"}, {12, 0, 10, "ten seconds on"},
        {12, 0, 35, "half a minute"}, {12, 3, 0, "a few minutes"},   {12, 3, 5, "five seconds more"},
    };
    Tsky live;
    live.setView(120, 40);
    QImage got;   // one picture drawn over again
    for (const Step& st : steps) {
        s->setGmt(ClockTest::at(2024, 6, 21, st.hour, st.minute, st.second));
        s->sun->sun();
        ASSERT_GT(s->sun->sunElevation(), live.eleUp) << "full daylight";
        live.Draw(got, 960, 540);
        Tsky fresh;
        fresh.setView(120, 40);
        QImage expected;
        fresh.Draw(expected, 960, 540);
        EXPECT_EQ(got, expected) << st.why;
    }
}

// The page lets its picture go once shown, so each picture is drawn on a new canvas of undefined
// content (here filled with a marker) or on none; every pixel must be the fresh sky's, by day, in
// the dusk and by night, over views and sizes, the day's kept dome stopping above the ground.
TEST_F(ClockTest, SkyOnANewCanvasIsTheFreshOne)
{
    TsunBase* s = make();
    // the moment of the dusk: the sun just below the horizon, both skies blended
    SYSTEMTIME dusk = ClockTest::at(2024, 6, 21, 12, 0, 0);
    Tsky probe;
    for (int m = 12 * 60; m < 24 * 60; m += 2) {
        dusk.wHour = m / 60;
        dusk.wMinute = m % 60;
        s->setGmt(dusk);
        s->sun->sun();
        if (probe.backgroundFor(s->sun->sunElevation()) == Tsky::skyTwilight) break;
    }
    ASSERT_EQ(probe.backgroundFor(s->sun->sunElevation()), Tsky::skyTwilight);
    enum Canvas { none, marked };
    struct Step {
        SYSTEMTIME when;
        double bearing;
        QSize size;
        Canvas canvas;
        const char* why;
    } steps[] = {
        {ClockTest::at(2024, 6, 21, 12, 0, 0), 120, {480, 270}, none, "the first day picture"},
        {ClockTest::at(2024, 6, 21, 12, 0, 5), 120, {480, 270}, marked, "five seconds on"},
        {ClockTest::at(2024, 6, 21, 12, 4, 10), 120, {480, 270}, marked, "minutes on"},
        {ClockTest::at(2024, 6, 21, 12, 4, 15), 200, {480, 270}, marked, "another view"},
        {ClockTest::at(2024, 6, 21, 12, 4, 20), 200, {480, 270}, none, "the same view again"},
        {ClockTest::at(2024, 6, 21, 12, 4, 25), 200, {300, 400}, marked, "a tall picture"},
        {ClockTest::at(2024, 6, 21, 12, 4, 30), 200, {300, 400}, marked, "the tall one again"},
        {ClockTest::at(2024, 6, 21, 12, 4, 35), 200, {640, 200}, marked, "a wide one"},
        {dusk, 200, {640, 200}, marked, "the dusk"},
        {ClockTest::at(2024, 6, 21, dusk.wHour, dusk.wMinute, 5), 200, {640, 200}, marked, "the dusk on"},
        {ClockTest::at(2024, 1, 15, 22, 0, 0), 200, {640, 200}, marked, "the night"},
        {ClockTest::at(2024, 6, 22, 12, 0, 0), 200, {640, 200}, marked, "the next day"},
        {ClockTest::at(2024, 6, 22, 12, 0, 5), 200, {640, 200}, marked, "the next day on"},
    };
    Tsky live;
    for (const Step& st : steps) {
        SCOPED_TRACE(st.why);
        s->setGmt(st.when);
        s->sun->sun();
        live.setView(st.bearing, 40);
        QImage got;
        if (st.canvas == marked) {
            got = QImage(st.size, QImage::Format_RGB32);
            got.fill(kMarker);
        }
        live.Draw(got, st.size.width(), st.size.height());
        Tsky fresh;
        fresh.setView(st.bearing, 40);
        QImage expected;
        fresh.Draw(expected, st.size.width(), st.size.height());
        ASSERT_EQ(got.size(), st.size);
        EXPECT_EQ(got, expected);
    }
}

} // namespace
