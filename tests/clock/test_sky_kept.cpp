// The day sky drawn again every few seconds from what it kept (its dome shaded again only where
// colours moved) against a sky drawing each moment for the first time.
#include "test_base_support.h"

#include "s_sky.h"

using namespace clocktest;

namespace {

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
    QImage got;   // one picture drawn over again, as the page's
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

} // namespace
