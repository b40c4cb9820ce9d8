// The places of the clock state itself: its settings, its home, its zones and its zone map.
#include "test_base_support.h"
#include "s_locations.h"

using namespace clocktest;

class PlacesOnTheClock : public ClockTest {};

TEST_F(PlacesOnTheClock, ListReadsTheStatesSettingsMovesItsHomeAndTakesItsLocalTimes)
{
    TsunBase* s = make();
    s->ini->writeIni("pm colour", "255");
    s->ini->writeIni("home", "IND|Delhi");
    s->ini->writeIni("map font percent", "50");
    s->userDB->ExecSQL("INSERT INTO `locations` (`name`, `zone`, `long`, `lat`) VALUES "
                       "('IND|Delhi', 'IND', 77.2, 28.6), ('X|Nowhere', '', 80, 12)");
    s->setGmt(at(2024, 6, 21, 3, 0, 3));
    s->use24 = true;

    Tlocations loc(s);
    EXPECT_EQ(loc.pmColour, 255);
    loc.load(s->userDB);
    ASSERT_EQ(loc.count(), 3);   // the seeded place first
    EXPECT_TRUE(s->userDB->columnExists("locations", "symbol"));
    EXPECT_EQ(s->mapFontPercent, 100);

    EXPECT_EQ(loc.home(), "IND|Delhi");
    EXPECT_EQ(s->homePlace, "IND|Delhi");
    EXPECT_EQ(s->homeTZid(), "IND");
    EXPECT_EQ(s->homeTZname, "India Standard Time");
    EXPECT_EQ(s->homeTZdiff(), 330);
    EXPECT_DOUBLE_EQ(s->homeLong(), 77.2);
    EXPECT_DOUBLE_EQ(s->homeLat(), 28.6);
    EXPECT_DOUBLE_EQ(s->ob->lon(), 77.2);
    EXPECT_DOUBLE_EQ(s->ob->timeZone(), 5.5);

    QImage bm(720, 360, QImage::Format_RGB32);
    bm.fill(Qt::black);
    loc.draw(bm, 90);
    EXPECT_EQ(loc.getitem(1)->list, QStringList({"Delhi", "08:30"}));
    EXPECT_EQ(loc.getitem(2)->list, QStringList({"Nowhere", "08:30"}));   // found through the zone map
    EXPECT_EQ(s->place(), "Delhi");
    EXPECT_EQ(loc.getitem(1)->colour, loc.amColour);
    EXPECT_EQ(loc.getitem(1)->box, QRect(511, 120, 6, 6));

    loc.setHome("IND|delhi");
    EXPECT_EQ(s->homePlace, "");
    EXPECT_EQ(s->homeTZid(), "GBR");
    EXPECT_DOUBLE_EQ(s->homeLong(), 0);
    EXPECT_DOUBLE_EQ(s->homeLat(), 51);
    EXPECT_DOUBLE_EQ(s->ob->lat(), 51);
    EXPECT_DOUBLE_EQ(s->ob->timeZone(), s->homeTZdiff() / 60.0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}
