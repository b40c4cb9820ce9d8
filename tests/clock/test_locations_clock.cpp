// The places of the clock state itself: its settings, its home, its zones and its zone map.
#include "test_base_support.h"
#include "analogue_access.h"
#include "s_Map_format.h"
#include "s_locations.h"

using namespace clocktest;

class PlacesOnTheClock : public ClockTest {};

TEST_F(PlacesOnTheClock, ListReadsTheStatesSettingsMovesItsHomeAndTakesItsLocalTimes)
{
    TsunBase* s = make();
    // The settings are written before the list is made. The constructor already shows pm colour as
    // 255, and the map font percent of 50 is found raised to 100 after load().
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
    // The seeded place sits before the two inserted rows, so Delhi is item 1 and Nowhere is item
    // 2.
    ASSERT_EQ(loc.count(), 3);   // the seeded place first
    EXPECT_TRUE(s->userDB->columnExists("locations", "symbol"));
    EXPECT_EQ(s->mapFontPercent, 100);

    EXPECT_EQ(loc.home(), "IND|Delhi");
    EXPECT_EQ(s->homePlace, "IND|Delhi");
    EXPECT_EQ(s->homeTZid(), "IND");
    EXPECT_EQ(s->homeTZname, "India Standard Time");
    // The IND offset is 330 minutes, which the observer holds as 5.5 hours.
    EXPECT_EQ(s->homeTZdiff(), 330);
    EXPECT_DOUBLE_EQ(s->homeLong(), 77.2);
    EXPECT_DOUBLE_EQ(s->homeLat(), 28.6);
    EXPECT_DOUBLE_EQ(s->ob->lon(), 77.2);
    EXPECT_DOUBLE_EQ(s->ob->timeZone(), 5.5);

    QImage bm(720, 360, QImage::Format_RGB32);
    bm.fill(Qt::black);
    // At 03:00 GMT plus 330 minutes, Delhi shows 08:30 in 24-hour form with the am colour. On this
    // 720 x 360 map at two pixels a degree, 77.2 E and 28.6 N land at (514, 123), so the hit box
    // starts 3 pixels up and left, at (511, 120).
    loc.draw(bm, 90);
    EXPECT_EQ(loc.getitem(1)->list, QStringList({"Delhi", "08:30"}));
    EXPECT_EQ(loc.getitem(2)->list, QStringList({"Nowhere", "08:30"}));   // found through the zone map
    EXPECT_EQ(s->place(), "Delhi");
    EXPECT_EQ(loc.getitem(1)->colour, loc.amColour);
    EXPECT_EQ(loc.getitem(1)->box, QRect(511, 120, 6, 6));

    // A name that differs only in case is unknown. The home falls back to GBR, 0 E and 51 N, and
    // the observer takes the home offset in hours.
    loc.setHome("IND|delhi");
    EXPECT_EQ(s->homePlace, "");
    EXPECT_EQ(s->homeTZid(), "GBR");
    EXPECT_DOUBLE_EQ(s->homeLong(), 0);
    EXPECT_DOUBLE_EQ(s->homeLat(), 51);
    EXPECT_DOUBLE_EQ(s->ob->lat(), 51);
    EXPECT_DOUBLE_EQ(s->ob->timeZone(), s->homeTZdiff() / 60.0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

// A home without a zone of its own is in the zone found at its position, as its label on the map
// is: the offset, the zone's name, the observer and the time strip follow it. The stored zone
// stays empty.
TEST_F(PlacesOnTheClock, AHomeWithoutAZoneTakesTheZoneAtItsPosition)
{
    // Each case gives the place, the zone id, name and label found at its position, the start of
    // the time strip, and the offset in minutes.
    struct Case {
        const char *place, *id, *zoneName, *upper, *strip;
        double lon, lat;
        int minutes;
    } cases[] = {
        {"IND|Mumbai", "IND", "India Standard Time", "GMT+5:30", "19:10:00", 72.9, 19.1, 330},
        {"USA|New York", "USE", "Eastern Standard Time", "GMT-4:00", "09:40:00", -74, 40.7, -240},
        {"WSM|Apia", "SAM", "Samoa Standard Time", "GMT+13:00", "02:40:00", -175, -45, 780},
        {"At sea", "UTC", "UTC- Zulu Time", "UTC- Zulu Time", "13:40:00", 0, 0, 0},   // in no zone: UTC, as on the map
    };
    TsunBase* s = make();
    // At 13:40 GMT, +330 gives 19:10, -240 gives 09:40 and +780 gives 02:40 of the next day.
    s->setGmt(at(2024, 6, 21, 13, 40, 0));
    s->use24 = true;
    // All rows are stored with an empty zone, so each zone has to come from the position.
    for (const Case& c : cases)
        s->userDB->ExecSQL(QStringLiteral("INSERT INTO `locations` (`name`, `zone`, `long`, `lat`) VALUES ('%1', '', %2, %3)")
                               .arg(c.place).arg(c.lon).arg(c.lat));
    // A shown analogue face supplies the upper and lower texts that are checked after each
    // redrawface.
    Tanalogue clock(nullptr);
    clock.resize(260, 260);
    clock.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        s->ini->writeIni("home", c.place);
        Tlocations loc(s);
        loc.load(s->userDB);
        ASSERT_EQ(loc.home(), c.place);
        EXPECT_EQ(s->homeTZid().toStdString(), c.id);
        EXPECT_EQ(s->homeTZname.toStdString(), c.zoneName);
        EXPECT_EQ(s->homeTZdiff(), c.minutes);
        EXPECT_DOUBLE_EQ(s->ob->timeZone(), c.minutes / 60.0);
        EXPECT_TRUE(mapText::stripTime(mapText::homeTime(s->GMTdt()), true).startsWith(c.strip))
            << mapText::stripTime(mapText::homeTime(s->GMTdt()), true).toStdString();
        clock.redrawface();
        EXPECT_TRUE(TanalogueAccess::upper(clock).startsWith(c.upper)) << TanalogueAccess::upper(clock).toStdString();
        EXPECT_TRUE(TanalogueAccess::lower(clock).endsWith(c.zoneName)) << TanalogueAccess::lower(clock).toStdString();
        EXPECT_EQ(loc.getitem(loc.find(c.place))->zone.toStdString(), "");
    }
    // The stored zones stay empty: all four rows still match zone ''.
    TliteRead rows(s->userDB, "locations");
    ASSERT_TRUE(rows.StartRead("`zone` = ''"));
    int kept = 0;
    while (rows.nextRow()) ++kept;
    EXPECT_EQ(kept, int(std::size(cases)));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}
