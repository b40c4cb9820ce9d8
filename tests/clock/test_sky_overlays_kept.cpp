// The day layers (analemmas, month paths, today's sun path and its marks) drawn from the suns
// sampled and the marks kept for an earlier picture, against a sky drawing each picture for the
// first time, as the moment, the date, the place, the view, the picture's size and the hour
// setting change between pictures.
#include "test_base_support.h"

#include "i_Sun.h"
#include "s_sky.h"

using namespace clocktest;

namespace {

TEST_F(ClockTest, DayLayersDrawnFromKeptSamplesAreTheFreshOnes)
{
    TsunBase* s = make();
    struct Step {
        SYSTEMTIME moment;
        double lon, lat, bearing, elevation;
        int width, height;
        bool use24;
        const char* why;
    } steps[] = {
        {at(2024, 6, 21, 12, 0, 0), 0, 51.5, 120, 40, 960, 540, true, "first"},
        {at(2024, 6, 21, 12, 0, 5), 0, 51.5, 120, 40, 960, 540, true, "five seconds on"},
        {at(2024, 6, 22, 12, 0, 5), 0, 51.5, 120, 40, 960, 540, true, "the next day"},
        {at(2024, 6, 22, 14, 30, 5), 0, 51.5, 120, 40, 960, 540, true, "the sky beneath shaded anew"},
        {at(2024, 6, 22, 12, 0, 10), 18.4, -33.9, 120, 40, 960, 540, true, "another place, south"},
        {at(2024, 6, 22, 12, 0, 15), 18.4, -33.9, 10, 25, 960, 540, true, "another view"},
        {at(2024, 6, 22, 12, 0, 20), 18.4, -33.9, 10, 25, 960, 540, false, "twelve hours"},
        {at(2024, 6, 22, 12, 0, 25), 18.4, -33.9, 10, 25, 800, 600, false, "another size"},
        {at(2024, 6, 22, 12, 0, 30), 18.4, -33.9, 10, 25, 800, 600, false, "all kept"},
        {at(2024, 6, 22, 12, 0, 35), 18.4, -33.9, 0, 10, 800, 600, false, "a mark cut by the picture's edge"},
        {at(2024, 6, 22, 12, 0, 40), 18.4, -33.9, 0, 10, 800, 600, false, "a mark cut by the edge, kept"},
        {at(2024, 6, 22, 12, 0, 45), 18.4, -33.9, 100, 10, 800, 600, false, "another mark cut by the edge"},
        {at(2024, 6, 22, 12, 0, 50), 18.4, -33.9, 100, 10, 800, 600, false, "another mark cut by the edge, kept"},
    };
    Tsky live;
    QImage got;   // one picture drawn over again, as the page's
    for (const Step& st : steps) {
        s->setHomeLong(st.lon);
        s->setHomeLat(st.lat);
        s->use24 = st.use24;
        s->setGmt(st.moment);
        s->sun->sun();
        ASSERT_EQ(live.backgroundFor(s->sun->sunElevation()), Tsky::skyDay) << st.why;
        live.setView(st.bearing, st.elevation);
        live.Draw(got, st.width, st.height);
        const double xid = live.xid, yid = live.yid, velocity = s->sun->VelocityFromSun();

        Tsky fresh;
        fresh.setView(st.bearing, st.elevation);
        QImage expected;
        fresh.Draw(expected, st.width, st.height);
        EXPECT_EQ(got, expected) << st.why;
        EXPECT_EQ(xid, fresh.xid) << st.why;
        EXPECT_EQ(yid, fresh.yid) << st.why;
        // The sun is left as sampling leaves it, its speed taken from the last two samples.
        EXPECT_EQ(velocity, s->sun->VelocityFromSun()) << st.why;
        EXPECT_EQ(live.shadowLabel, fresh.shadowLabel) << st.why;
    }
}

} // namespace
