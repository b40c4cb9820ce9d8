// The places page of set-up on the small fixture: where its cities and zones come from, choosing
// a city, editing, adding, removing and the home box (each checked in table "locations" of the
// user database as well as in the list), the symbol choice, the places file, and the layout at
// the sizes the set-up has in common windows.
#include "test_page_support.h"
#include "held_files.h"
#include "i_Edit_check.h"
#include "i_Edit_fields.h"
#include "i_Edit_filebuttons.h"
#include "i_Edit_latlong.h"
#include "i_Edit_lists.h"
#include "i_Edit_prompt.h"
#include "i_sqlite.h"
#include "s_Map.h"
#include "s_locations.h"
#include "s_setup_loc.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyle>
#include <functional>
#include <memory>

using namespace clocktest;

namespace {

struct City {
    const char* place;
    const char* name;
    double lon, lat;
    const char* zone;
};

// Table "cities" with its rows, in a database of its own or an existing one.
void writeCities(const QString& file, const std::vector<City>& rows)
{
    TliteDB db;
    ASSERT_TRUE(db.open(file, TliteOpen::normal));
    db.startTable("cities");
    db.addField("place", 1);
    db.addField("name", 1);
    db.addField("long", 6);
    db.addField("lat", 6);
    db.addField("zone", 1);
    db.finishTable();
    TliteRead r(&db, "cities");
    for (const City& c : rows) {
        r.clearvalues();
        r.getnamed("place")->setS(c.place);
        r.getnamed("name")->setS(c.name);
        r.getnamed("long")->setD(c.lon);
        r.getnamed("lat")->setD(c.lat);
        r.getnamed("zone")->setS(c.zone);
        r.insertNew();
    }
}

const std::vector<City> kCities = {
    {"India", "Delhi", 77.2, 28.6, "IND"},
    {"iceland", "Reykjavik", -21.9, 64.1, "ISL"},
    {"Japan", "Tokyo", 139.7, 35.7, "JPN"},
    {"Chad", "N'Djamena", 15.0, 12.1, "UTC"},
    {"England", "London", -0.1, 51.5, "GBR"},
};

QStringList itemsOf(const widgets::TListBox* box)
{
    QStringList r;
    for (int i = 0; i < box->count(); ++i) r << box->item(i)->text();
    return r;
}

QStringList itemsOf(const widgets::TcomboBox* box)
{
    QStringList r;
    for (int i = 0; i < box->count(); ++i) r << box->itemText(i);
    return r;
}

} // namespace

class SetUpLoc : public DrawnClockTest {
protected:
    void SetUp() override
    {
        DrawnClockTest::SetUp();
        // the symbol folder is the installation's
        oldBase = os->basedir();
        os->setBasedir(install);
    }
    void TearDown() override
    {
        page.reset();
        map.reset();
        os->setBasedir(oldBase);
        DrawnClockTest::TearDown();
    }

    // The clock state and the page on it: as the configuration window has it (the user database
    // handed in), or as the main window has it (a map page, the map database handed in).
    TsetUpLoc* open(bool withMap = false)
    {
        s = makeWithoutClouds();
        if (withMap) {
            s->setGmt(at(2024, 4, 10, 12, 0, 0));
            dateMan->fsec = 0;
            map = std::make_unique<TsunMap>(nullptr);
            map->resize(720, 420);
            map->show();
            QCoreApplication::processEvents();
        }
        page = std::make_unique<TsetUpLoc>(nullptr);
        page->beep = [this] { ++beeps; };
        page->askKeep = [this](QWidget*, const QString& text) {
            asked << text;
            return answer;
        };
        page->resize(1280, 760);
        page->fmap = map.get();
        page->setDb(withMap ? s->db : s->userDB);
        return page.get();
    }
    // Everything of the last open gone, the user's data too.
    void fresh()
    {
        page.reset();
        map.reset();
        finalizeSunBase();
        QFile::remove(userFolder() + "user.db");
    }
    // The seeded table has the first four columns only; these tests set the others too.
    void widen()
    {
        TliteRead lr(s->userDB, "locations");
        for (const char* column : {"hjustify", "vjustify", "single line", "symbol", "text"})
            ASSERT_GE(lr.FindOrAddCol(column, 1), 0);
    }
    void addRow(const QString& valuesSql)
    {
        ASSERT_TRUE(s->userDB->ExecSQL("INSERT INTO `locations` (`name`, `zone`, `long`, `lat`) VALUES " + valuesSql));
    }

    struct Row {
        QString name, zone;
        double lon = 0, lat = 0;
        QString h, v, single, symbol, text;
    };
    // Table "locations" in table order.
    std::vector<Row> rows()
    {
        std::vector<Row> r;
        TliteRead lr(s->userDB, "locations");
        if (lr.StartRead()) {
            while (lr.nextRow()) {
                Row x;
                x.name = lr.getnamed("name")->s();
                x.zone = lr.getnamed("zone")->s();
                x.lon = lr.getnamed("long")->d();
                x.lat = lr.getnamed("lat")->d();
                x.h = lr.getnamed("hjustify")->s();
                x.v = lr.getnamed("vjustify")->s();
                x.single = lr.getnamed("single line")->s();
                x.symbol = lr.getnamed("symbol")->s();
                x.text = lr.getnamed("text")->s();
                r.push_back(x);
            }
        }
        return r;
    }
    QStringList rowNames()
    {
        QStringList r;
        for (const Row& x : rows()) r << x.name;
        return r;
    }
    QStringList placeNames() const
    {
        QStringList r;
        for (int i = 0; i < page->loc->count(); ++i) r << page->loc->getitem(i)->name;
        return r;
    }
    // What a click does: the city chosen, then "Select".
    void pickCity(const QString& entry)
    {
        page->cityBox->setResult(entry);
        page->changeRule(page->cityBox);
        page->changeRule(page->selBut);
    }
    // A click on a row (a list the user clicks in is filled: the page shows).
    void pickPlace(int row)
    {
        page->listPlaces();
        page->locBox->setCurrentRow(row);
        page->locBox->item(row)->setSelected(true);
        page->changeRule(page->locBox);
    }
    void typeName(const QString& label)
    {
        page->nameEdit->setText(label);
        page->changeRule(page->nameEdit);
    }
    void choose(widgets::TcomboBox* box, const QString& text)
    {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
        page->changeRule(box);
    }

    QString oldBase;
    TsunBase* s = nullptr;
    std::unique_ptr<TsunMap> map;
    std::unique_ptr<TsetUpLoc> page;
    int beeps = 0;
    QStringList asked;
    int answer = widgets::idYes;
};

TEST_F(SetUpLoc, CitiesComeFromCitiesDbElseFromTheHandedDatabase)
{
    // cities.db in the resource folder, sorted without regard to case
    writeCities(install + "data/cities.db", kCities);
    open();
    EXPECT_EQ(itemsOf(page->cityBox), QStringList({"Chad  -  N'Djamena", "England  -  London", "iceland  -  Reykjavik",
                                                   "India  -  Delhi", "Japan  -  Tokyo"}));
    EXPECT_FALSE(page->selBut->enabled());
    page->cityBox->setResult("Japan  -  Tokyo");
    page->changeRule(page->cityBox);
    EXPECT_TRUE(page->selBut->enabled());
    fresh();

    // no cities.db: table "cities" of the database handed in (here the map database)
    QFile::remove(install + "data/cities.db");
    writeCities(mapFile(), {{"Peru", "Lima", -77.0, -12.0, "UTC"}});
    open(true);
    EXPECT_EQ(itemsOf(page->cityBox), QStringList({"Peru  -  Lima"}));
    fresh();

    // neither: an empty list, and "Select" never comes on
    QFile::remove(mapFile());
    open();
    EXPECT_EQ(page->cityBox->count(), 0);
    page->changeRule(page->cityBox);
    EXPECT_FALSE(page->selBut->enabled());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(SetUpLoc, ZonesAreTheMapDatabasesPlacesSortedWithZuluLast)
{
    open();
    EXPECT_EQ(itemsOf(page->zoneBox), QStringList({"Antarctica", "Apia", "Delhi", "Gibraltar", "London", "New York",
                                                   "Reykjavik", "Tokyo", "Zulu time - UTC/GMT"}));
    // each item's id is its entry of zoneList, whose id the place takes
    const auto idOf = [this](const QString& place) {
        return page->zoneIdOf(page->zoneBox->getID(page->zoneBox->findText(place)));
    };
    EXPECT_EQ(idOf("Gibraltar"), "GBR");
    EXPECT_EQ(idOf("Tokyo"), "JPN");
    EXPECT_EQ(idOf("Zulu time - UTC/GMT"), "UTC");
    EXPECT_EQ(page->zoneList.last(), "UTC=Zulu time - UTC/GMT");
}

TEST_F(SetUpLoc, WithTimezonesDbTheZonesOfferedAreTheOnesTheClockHasOffsetsFor)
{
    {
        TliteDB tz;
        ASSERT_TRUE(tz.open(install + "data/timezones.db", TliteOpen::normal));
        tz.startTable("zones");
        tz.addField("name", 1);
        tz.addField("zone", 1);
        tz.addField("place", 1);
        tz.finishTable();
        ASSERT_TRUE(tz.ExecSQL("INSERT INTO `zones` (`name`, `zone`, `place`) VALUES "
                               "('NZL', 'New Zealand Standard Time', 'Wellington'), "
                               "('AUS', 'AUS Eastern Standard Time', 'Sydney'), "
                               "('AUX', 'AUS Eastern Standard Time', 'Sydney'), "   // a place met before keeps its first id
                               "('XXX', 'UTC', ''), "                               // no place: not offered
                               "('NZL', 'New Zealand Standard Time', 'Auckland')"));
    }
    open();
    EXPECT_EQ(itemsOf(page->zoneBox), QStringList({"Auckland", "Sydney", "Wellington", "Zulu time - UTC/GMT"}));
    EXPECT_EQ(page->zoneIdOf(page->zoneBox->getID(page->zoneBox->findText("Sydney"))), "AUS");
    for (int i = 0; i < page->zoneBox->count(); ++i) {
        const QString id = page->zoneIdOf(page->zoneBox->getID(i));
        EXPECT_TRUE(s->tzdiff.strings.contains(id, Qt::CaseInsensitive)) << id.toStdString();
    }
}

TEST_F(SetUpLoc, SelectingACityAddsItsRowAndPlaceAndRedrawsTheMapAndTwiceOnlyBeeps)
{
    writeCities(install + "data/cities.db", kCities);
    open(true);
    ASSERT_EQ(page->loc, map->locations);
    ASSERT_EQ(placeNames(), QStringList({"London"}));

    pickCity("India  -  Delhi");
    const std::vector<Row> r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].name, "India|Delhi");
    EXPECT_EQ(r[1].zone, "IND");
    EXPECT_DOUBLE_EQ(r[1].lon, 77.2);
    EXPECT_DOUBLE_EQ(r[1].lat, 28.6);
    EXPECT_EQ(r[1].h, "left");
    EXPECT_EQ(r[1].v, "top");
    EXPECT_EQ(r[1].single, "no");

    EXPECT_EQ(itemsOf(page->locBox), QStringList({"London", "India|Delhi"}));
    EXPECT_EQ(page->locBox->currentRow(), 1);
    const Tlocation* delhi = page->loc->getitem(1);
    ASSERT_NE(delhi, nullptr);
    EXPECT_EQ(delhi->name, "India|Delhi");
    EXPECT_EQ(delhi->zone, "IND");
    // the map page placed it when it redrew
    EXPECT_NE(delhi->xi, 0);
    EXPECT_NE(delhi->yi, 0);
    // and the details show it
    EXPECT_EQ(page->nameEdit->text(), "Delhi");
    EXPECT_EQ(page->zoneBox->text(), "Delhi");
    EXPECT_TRUE(page->delBut->enabled());
    EXPECT_EQ(beeps, 0);

    pickCity("India  -  Delhi");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(rows().size(), 2u);
    EXPECT_EQ(page->locBox->count(), 2);
    EXPECT_EQ(page->loc->count(), 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(SetUpLoc, SelectingAPlaceShowsItsDetails)
{
    s = makeWithoutClouds();
    addRow("('Japan|Tokyo', 'JPN', 139.75, 35.5)");
    widen();
    ASSERT_TRUE(s->userDB->ExecSQL("UPDATE `locations` SET `hjustify` = 'right', `vjustify` = 'bottom', "
                                   "`single line` = 'yes', `text` = 'line 1\nline 2' WHERE `name` = 'Japan|Tokyo'"));
    open();
    for (QWidget* w : std::initializer_list<QWidget*>{page->nameEdit, page->zoneBox, page->hBox, page->homeBox})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_FALSE(page->delBut->enabled());

    pickPlace(1);
    EXPECT_TRUE(page->nameEdit->enabled());
    EXPECT_TRUE(page->delBut->enabled());
    EXPECT_EQ(page->nameEdit->text(), "Tokyo");
    EXPECT_DOUBLE_EQ(page->longPick->angle(), 139.75);
    EXPECT_DOUBLE_EQ(page->latPick->angle(), 35.5);
    EXPECT_TRUE(page->latPick->NorthSouth());
    EXPECT_EQ(page->longPick->format(), 201);
    EXPECT_EQ(page->zoneBox->text(), "Tokyo");
    EXPECT_EQ(page->hBox->selId(), locRight);
    EXPECT_EQ(page->vBox->selId(), locBottom);
    EXPECT_TRUE(page->singleBox->checked());
    EXPECT_TRUE(page->singleBox->enabled());
    EXPECT_FALSE(page->memoBox->isEnabled());   // a single-line label has no note
    EXPECT_EQ(page->memoBox->toPlainText(), "line 1\nline 2");
    EXPECT_FALSE(page->homeBox->checked());
    // filling the details saved nothing
    EXPECT_EQ(rows()[1].h, "right");

    // A name without "|" shows whole, in the name field too; with dates on the labels the
    // single-line box is off.
    s->ini->writeIni("show location date", "yes");
    page->setDb(s->userDB);
    pickPlace(0);
    EXPECT_EQ(page->nameEdit->text(), "London");
    EXPECT_FALSE(page->singleBox->enabled());
}

TEST_F(SetUpLoc, EditingTheLabelRenamesItsRowAndKeepsItsPosition)
{
    writeCities(install + "data/cities.db", kCities);
    open();
    pickCity("Japan  -  Tokyo");
    pickPlace(0);
    typeName("Home town");
    EXPECT_EQ(rowNames(), QStringList({"London|Home town", "Japan|Tokyo"}));
    EXPECT_EQ(itemsOf(page->locBox), QStringList({"London|Home town", "Japan|Tokyo"}));
    EXPECT_EQ(placeNames(), QStringList({"London|Home town", "Japan|Tokyo"}));
    const Row r = rows()[0];
    EXPECT_DOUBLE_EQ(r.lon, -0.1);
    EXPECT_DOUBLE_EQ(r.lat, 51.5);
    EXPECT_EQ(r.zone, "GBR");

    // the other details go to the same row
    choose(page->zoneBox, "Reykjavik");
    choose(page->hBox, page->hBox->itemText(page->hBox->findData(locCentre)));
    choose(page->vBox, page->vBox->itemText(page->vBox->findData(locBottom)));
    page->longPick->setAngle(-21.5);
    page->changeRule(page->longPick);
    page->memoBox->setPlainText("by the sea");
    const Row e = rows()[0];
    EXPECT_EQ(e.name, "Reykjavik|Home town");
    EXPECT_EQ(e.zone, "ISL");
    EXPECT_EQ(e.h, "centre");
    EXPECT_EQ(e.v, "bottom");
    EXPECT_DOUBLE_EQ(e.lon, -21.5);
    EXPECT_EQ(e.text, "by the sea");
    const Tlocation* p = page->loc->getitem(0);
    EXPECT_EQ(p->zone, "ISL");
    EXPECT_EQ(p->hjustify, locCentre);
    EXPECT_EQ(p->vjustify, locBottom);
    EXPECT_EQ(p->text, "by the sea");
    EXPECT_EQ(rows()[1].name, "Japan|Tokyo");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(SetUpLoc, NewTwiceGivesTwoPlacesOfOneNameAndEachKeepsItsOwnRow)
{
    open();
    page->changeRule(page->newBut);
    page->changeRule(page->newBut);
    EXPECT_EQ(rowNames(), QStringList({"London", "London|New", "London|New"}));
    EXPECT_EQ(placeNames(), QStringList({"London", "London|New", "London|New"}));
    const Row n = rows()[2];
    EXPECT_EQ(n.zone, "GBR");
    EXPECT_EQ(n.lon, 0);
    EXPECT_EQ(n.lat, 0);
    EXPECT_EQ(page->locBox->currentRow(), 2);
    EXPECT_EQ(page->nameEdit->text(), "New");

    // An edit of the second changes its own row only: the first keeps its name and position.
    page->latPick->setAngle(10);
    page->changeRule(page->latPick);
    typeName("Second");
    const std::vector<Row> r = rows();
    EXPECT_EQ(r[1].name, "London|New");
    EXPECT_EQ(r[1].lat, 0);
    EXPECT_EQ(r[2].name, "London|Second");
    EXPECT_EQ(r[2].lat, 10);
    EXPECT_EQ(placeNames(), QStringList({"London", "London|New", "London|Second"}));

    // and the first, chosen in the list, shows its own details
    pickPlace(1);
    EXPECT_EQ(page->latPick->angle(), 0);
}

TEST_F(SetUpLoc, RemoveTakesThePlaceItsRowAndTheSelection)
{
    writeCities(install + "data/cities.db", kCities);
    open(true);
    pickCity("Japan  -  Tokyo");
    page->changeRule(page->newBut);
    page->changeRule(page->newBut);
    pickPlace(1);
    page->changeRule(page->delBut);
    EXPECT_EQ(rowNames(), QStringList({"London", "London|New", "London|New"}));
    EXPECT_EQ(itemsOf(page->locBox), QStringList({"London", "London|New", "London|New"}));
    EXPECT_EQ(placeNames(), QStringList({"London", "London|New", "London|New"}));
    EXPECT_EQ(page->locBox->currentRow(), -1);
    EXPECT_FALSE(page->delBut->enabled());
    EXPECT_FALSE(page->nameEdit->enabled());
    EXPECT_FALSE(page->zoneBox->isEnabled());
    // and the details no longer show the place removed
    EXPECT_EQ(page->nameEdit->text(), "");
    EXPECT_EQ(page->zoneBox->currentIndex(), -1);
    EXPECT_EQ(page->hBox->currentIndex(), -1);
    EXPECT_EQ(page->latPick->angle(), 0);
    EXPECT_EQ(page->memoBox->toPlainText(), "");
    EXPECT_FALSE(page->homeBox->checked());
    EXPECT_EQ(rowNames(), QStringList({"London", "London|New", "London|New"})) << "clearing the details saved nothing";

    // of two places with one name, only the one removed goes
    pickPlace(2);
    page->changeRule(page->delBut);
    EXPECT_EQ(rowNames(), QStringList({"London", "London|New"}));
    EXPECT_EQ(placeNames(), QStringList({"London", "London|New"}));
    // nothing selected: nothing to remove
    page->changeRule(page->delBut);
    EXPECT_EQ(rowNames().size(), 2);
}

TEST_F(SetUpLoc, TheHomeBoxSetsAndClearsTheHome)
{
    writeCities(install + "data/cities.db", kCities);
    open();
    pickCity("Japan  -  Tokyo");
    s->locationChanged = false;

    page->homeBox->setChecked(true);
    page->changeRule(page->homeBox);
    EXPECT_EQ(s->ini->readIni("home", "?"), "Japan|Tokyo");
    EXPECT_EQ(s->homePlace, "Japan|Tokyo");
    EXPECT_EQ(s->homeTZid(), "JPN");
    EXPECT_TRUE(s->locationChanged);

    // selecting the place again shows it as home
    pickPlace(0);
    EXPECT_FALSE(page->homeBox->checked());
    pickPlace(1);
    EXPECT_TRUE(page->homeBox->checked());

    s->locationChanged = false;
    page->homeBox->setChecked(false);
    page->changeRule(page->homeBox);
    EXPECT_EQ(s->ini->readIni("home", "?"), "");
    EXPECT_EQ(s->homePlace, "");
    EXPECT_DOUBLE_EQ(s->homeLat(), 51);
    EXPECT_TRUE(s->locationChanged);
}

TEST_F(SetUpLoc, ImportKeepsOrDropsTheExistingPlacesAndCancelDoesNothing)
{
    writeCities(install + "data/cities.db", kCities);
    const QString file = root + "places.txt";
    Tos::WriteTextFile(file, "[location 1]\nname=India|Delhi\nzone=IND\nlong=80\nlat=28.6\n\n"
                             "[location 2]\nname=Japan|Tokyo\nzone=JPN\nlong=139.7\nlat=35.7\nsymbol=red star\n\n");
    struct Case {
        int answer;
        QStringList names;
        double delhiLon;
    };
    const Case cases[] = {
        {widgets::idYes, {"London", "India|Delhi", "Japan|Tokyo"}, 80},   // same name updated, others added
        {widgets::idNo, {"India|Delhi", "Japan|Tokyo"}, 80},              // the table replaced
        {widgets::idCancel, {"London", "India|Delhi"}, 77.2},             // nothing
        {0, {"London", "India|Delhi"}, 77.2},                             // no answer at all: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        open();
        pickCity("India  -  Delhi");
        asked.clear();
        answer = c.answer;
        page->importFrom(file);
        EXPECT_EQ(asked, QStringList({"Keep existing locations"}));
        EXPECT_EQ(rowNames(), c.names);
        EXPECT_EQ(itemsOf(page->locBox), c.names);
        EXPECT_EQ(placeNames(), c.names);
        EXPECT_DOUBLE_EQ(rows()[c.names.indexOf("India|Delhi")].lon, c.delhiLon);
        fresh();
    }
}

TEST_F(SetUpLoc, ExportWritesThePlacesFileAnImportReadsBack)
{
    writeCities(install + "data/cities.db", kCities);
    open();
    pickCity("Chad  -  N'Djamena");
    // an edit names the place after its zone entry
    choose(page->hBox, page->hBox->itemText(page->hBox->findData(locRight)));
    const QString file = root + "out.txt";
    page->exportTo(file);
    const QStringList lines = Tos::ReadTextFile(file).split(QRegularExpression("\r?\n"));
    for (const char* line : {"name=London", "name=Zulu time - UTC/GMT|N'Djamena", "zone=UTC", "hjustify=right"})
        EXPECT_TRUE(lines.contains(line)) << line << " in\n" << lines.join("\n").toStdString();

    // drop them all, then read the file back
    pickPlace(0);
    page->changeRule(page->delBut);
    pickPlace(0);
    page->changeRule(page->delBut);
    ASSERT_TRUE(rowNames().isEmpty());
    answer = widgets::idNo;
    page->importFrom(file);
    EXPECT_EQ(rowNames(), QStringList({"London", "Zulu time - UTC/GMT|N'Djamena"}));
    EXPECT_EQ(rows()[1].h, "right");
    EXPECT_DOUBLE_EQ(rows()[1].lon, 15.0);
    EXPECT_EQ(itemsOf(page->locBox), rowNames());
}

TEST_F(SetUpLoc, SymbolsOfferFilesInTheFolderAndTheShapesAndAnUnknownNameStaysStored)
{
    QDir().mkpath(install + "data/symbols");
    QImage flag(8, 8, QImage::Format_RGB32);
    flag.fill(Qt::red);
    ASSERT_TRUE(flag.save(install + "data/symbols/flag.png"));
    ASSERT_TRUE(flag.save(install + "data/symbols/a..b.png"));   // looks like a way out: not offered
    s = makeWithoutClouds();
    addRow("('Far|Away', 'GBR', 5, 5)");
    widen();
    ASSERT_TRUE(s->userDB->ExecSQL("UPDATE `locations` SET `symbol` = 'file ../../secret.png' WHERE `name` = 'Far|Away'"));
    open();

    QStringList expected = {"none", "file flag.png"};
    for (const char* shape : {"star", "triangle", "square", "diamond"})
        for (const char* colour : {"red", "yellow", "blue", "green", "gray"})
            expected << QString("%1 %2").arg(colour, shape);
    EXPECT_EQ(itemsOf(page->symbolBox), expected);
    EXPECT_FALSE(page->symbolBox->isHidden());
    EXPECT_FALSE(page->memoBox->isHidden());

    // The face of the box paints the symbol chosen: a red dot for "none", a blue diamond.
    const auto faceCentre = [this] {
        const QImage face = page->symbolBox->grab().toImage();
        const int V = page->symbolBox->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, page->symbolBox);
        return face.pixel((face.width() - V - 4) / 2 + 1, face.height() / 2);
    };
    pickPlace(1);
    EXPECT_EQ(page->symbolBox->currentIndex(), -1);
    EXPECT_EQ(faceCentre(), qRgb(255, 0, 0));
    typeName("Still away");
    EXPECT_EQ(rows()[1].symbol, "file ../../secret.png");
    EXPECT_EQ(page->loc->getitem(1)->symbolname, "file ../../secret.png");

    choose(page->symbolBox, "blue diamond");
    EXPECT_EQ(rows()[1].symbol, "blue diamond");
    EXPECT_EQ(page->loc->getitem(1)->symbolname, "blue diamond");
    pickPlace(0);
    pickPlace(1);
    EXPECT_EQ(page->symbolBox->text(), "blue diamond");
    EXPECT_EQ(faceCentre(), qRgb(0, 0, 255));
}

TEST_F(SetUpLoc, AZoneTheListLacksShowsNoChoiceAndAnEditKeepsIt)
{
    s = makeWithoutClouds();
    addRow("('Camp|Base', 'XYZ', 10, -80)");
    open();
    // London, a zone of the list, given another as the user picks it
    pickPlace(0);
    const int picked = page->zoneBox->findText("Reykjavik");
    page->zoneBox->setCurrentIndex(picked);
    Q_EMIT page->zoneBox->activated(picked);
    ASSERT_EQ(rows()[0].zone, "ISL");

    pickPlace(1);
    EXPECT_EQ(page->zoneBox->currentIndex(), -1);
    // and the face shows no zone, not the one picked before
    const QImage face = page->zoneBox->grab().toImage();
    int dark = 0;
    for (int y = 2; y < face.height() - 2; ++y)
        for (int x = 2; x < face.width() / 2; ++x)
            dark += qGray(face.pixel(x, y)) < 128;
    EXPECT_EQ(dark, 0);
    typeName("North base");
    EXPECT_EQ(rows()[1].name, "Camp|North base");
    EXPECT_EQ(rows()[1].zone, "XYZ");
    EXPECT_EQ(page->loc->getitem(1)->zone, "XYZ");
}

TEST_F(SetUpLoc, NamesWithQuotesAreWrittenFoundAndRemoved)
{
    writeCities(install + "data/cities.db", kCities);
    open();
    pickCity("Chad  -  N'Djamena");
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[1].name, "Chad|N'Djamena");
    EXPECT_DOUBLE_EQ(rows()[1].lon, 15.0);   // the city was found by its quoted name
    EXPECT_EQ(rows()[1].zone, "UTC");
    typeName("O'Hara's \"camp\"");
    EXPECT_EQ(rows()[1].name, "Zulu time - UTC/GMT|O'Hara's \"camp\"");
    page->changeRule(page->delBut);
    EXPECT_EQ(rowNames(), QStringList({"London"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(SetUpLoc, ControlsStayOnThePageAndApartAtTheSetUpSizes)
{
    QDir().mkpath(install + "data/symbols");
    writeCities(install + "data/cities.db", kCities);
    open();
    pickCity("India  -  Delhi");
    page->show();   // a hidden page is laid out when it shows
    // a 1920 x 1080 and a 1280 x 800 window less the two tab rows above the page
    for (const QSize size : {QSize(1920, 1040), QSize(1280, 760)}) {
        SCOPED_TRACE(size.width());
        page->resize(size);
        ASSERT_EQ(page->locBox->height(), size.height() - 385);   // room for the symbol and the note below
        QList<QWidget*> shown;
        for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isHidden()) shown << w;
        EXPECT_EQ(shown.size(), 17);
        for (int i = 0; i < shown.size(); ++i) {
            const QRect g = shown[i]->geometry();
            EXPECT_TRUE(page->rect().contains(g)) << shown[i]->metaObject()->className();
            EXPECT_GT(g.height(), 0);
            for (int j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(g.intersects(shown[j]->geometry()))
                    << shown[i]->metaObject()->className() << " and " << shown[j]->metaObject()->className();
        }
        const QByteArray shots = qgetenv("TOLVERN_SHOTS");
        if (!shots.isEmpty())
            page->grab().save(QString::fromLocal8Bit(shots) + QString("/sloc-%1.png").arg(size.width()));
    }
}

TEST_F(SetUpLoc, RenamingTheHomeTakesTheHomeAndItsSettingAlongAndANextStartFindsIt)
{
    open();
    pickPlace(0);
    page->homeBox->setChecked(true);
    page->changeRule(page->homeBox);
    ASSERT_EQ(s->ini->readIni("home", "?"), "London");

    s->locationChanged = false;
    typeName("Home town");
    EXPECT_EQ(s->homePlace, "London|Home town");
    EXPECT_EQ(s->ini->readIni("home", "?"), "London|Home town");
    EXPECT_TRUE(s->locationChanged);
    EXPECT_TRUE(page->homeBox->checked());
    // a move of the home moves the clock's home with it
    page->latPick->setAngle(48.5);
    page->changeRule(page->latPick);
    EXPECT_DOUBLE_EQ(s->homeLat(), 48.5);

    // the next start reads the list and the setting again: the home is still there
    page->setDb(s->userDB);
    EXPECT_EQ(page->loc->home(), "London|Home town");
    EXPECT_DOUBLE_EQ(s->homeLat(), 48.5);

    // renaming another place leaves the home alone
    page->changeRule(page->newBut);
    typeName("Elsewhere");
    EXPECT_EQ(s->ini->readIni("home", "?"), "London|Home town");
    EXPECT_EQ(s->homePlace, "London|Home town");
}

TEST_F(SetUpLoc, EditsAndRemovalsReachTheRowOfThePlaceWhenRowsTheListSkipsShareItsName)
{
    s = makeWithoutClouds();
    // a row off the globe stays in the table but not in the list, before two of the same name
    addRow("('Camp|Base', 'GBR', 500, 0), ('Camp|Base', 'GBR', 1, 1), ('Camp|Base', 'GBR', 2, 2)");
    open();
    ASSERT_EQ(placeNames(), QStringList({"London", "Camp|Base", "Camp|Base"}));

    pickPlace(2);   // the place at 2 E
    ASSERT_EQ(page->longPick->angle(), 2);
    typeName("Second");
    std::vector<Row> r = rows();
    EXPECT_EQ(r[1].name, "Camp|Base");
    EXPECT_EQ(r[1].lon, 500);
    EXPECT_EQ(r[2].name, "Camp|Base");
    EXPECT_EQ(r[2].lon, 1);
    EXPECT_EQ(r[3].name, "London|Second");   // named after its zone's place as an edit does
    EXPECT_EQ(r[3].lon, 2);

    pickPlace(1);   // the place at 1 E
    page->changeRule(page->delBut);
    r = rows();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].lon, 500);
    EXPECT_EQ(r[2].name, "London|Second");
    EXPECT_EQ(placeNames(), QStringList({"London", "London|Second"}));

    // a place added now has its own row too
    page->changeRule(page->newBut);
    page->changeRule(page->newBut);
    typeName("Last");
    EXPECT_EQ(rowNames(), QStringList({"London", "Camp|Base", "London|Second", "London|New", "London|Last"}));
}

// A click on the empty part of the places' list (or Ctrl with a click on the place) leaves no
// place selected: the details then show none and take no edit, which would belong to no place. A
// row clicked again is the one its edits reach.
TEST_F(SetUpLoc, AClickThatLeavesNoPlaceSelectedLeavesTheDetailsEmptyAndShut)
{
    writeCities(install + "data/cities.db", kCities);
    open();
    pickCity("Japan  -  Tokyo");
    page->show();
    QApplication::setActiveWindow(page.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    QWidget* rowsArea = page->locBox->viewport();
    const auto rowSpot = [&](int row) { return page->locBox->visualItemRect(page->locBox->item(row)).center(); };
    const QPoint below(rowsArea->width() / 2, rowsArea->height() - 4);
    ASSERT_LT(page->locBox->visualItemRect(page->locBox->item(1)).bottom(), below.y());
    QWidget* details[] = {page->nameEdit, page->longPick, page->latPick, page->zoneBox, page->hBox,
                          page->vBox, page->singleBox, page->homeBox, page->symbolBox, page->memoBox};
    struct Click {
        const char* what;
        Qt::KeyboardModifiers keys;
        QPoint at;
    };
    const Click clicks[] = {{"below the rows", {}, below}, {"Ctrl on the place", Qt::ControlModifier, rowSpot(1)}};
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.what);
        QTest::mouseClick(rowsArea, Qt::LeftButton, {}, rowSpot(1));
        ASSERT_EQ(page->nameEdit->text().toStdString(), "Tokyo");
        ASSERT_TRUE(page->nameEdit->enabled());
        QTest::mouseClick(rowsArea, Qt::LeftButton, c.keys, c.at);
        EXPECT_TRUE(page->locBox->selectedItems().isEmpty());
        for (QWidget* w : details)
            EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
        EXPECT_FALSE(page->delBut->enabled());
        EXPECT_EQ(page->nameEdit->text().toStdString(), "");
        EXPECT_DOUBLE_EQ(page->longPick->angle(), 0);
        EXPECT_EQ(page->zoneBox->currentIndex(), -1);
        // keys typed at the name field change nothing
        QTest::keyClicks(page->nameEdit->edit, "Mine");
        QTest::keyClick(page->nameEdit->edit, Qt::Key_Tab);
        EXPECT_EQ(page->nameEdit->text().toStdString(), "");
        EXPECT_EQ(itemsOf(page->locBox), QStringList({"London", "Japan|Tokyo"}));
        EXPECT_EQ(placeNames(), QStringList({"London", "Japan|Tokyo"}));
    }

    // the place clicked again: its details, and a name typed there reaches its row
    QTest::mouseClick(rowsArea, Qt::LeftButton, {}, rowSpot(1));
    ASSERT_TRUE(page->nameEdit->enabled());
    page->nameEdit->edit->setFocus(Qt::MouseFocusReason);
    page->nameEdit->edit->selectAll();
    QTest::keyClicks(page->nameEdit->edit, "Mine");
    QTest::keyClick(page->nameEdit->edit, Qt::Key_Tab);
    EXPECT_EQ(rowNames(), QStringList({"London", "Tokyo|Mine"}));
    EXPECT_EQ(itemsOf(page->locBox), QStringList({"London", "Tokyo|Mine"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(SetUpLoc, AFailedInsertAddsNoPlaceAndSaysSo)
{
    writeCities(install + "data/cities.db", kCities);
    open();
    widen();
    // a trigger that raises stands in for a database that is locked or full
    ASSERT_TRUE(s->userDB->ExecSQL(
        "CREATE TRIGGER refuse BEFORE INSERT ON `locations` BEGIN SELECT RAISE(ABORT, 'busy'); END"));
    page->changeRule(page->newBut);
    pickCity("India  -  Delhi");
    EXPECT_EQ(placeNames(), QStringList({"London"}));
    EXPECT_EQ(itemsOf(page->locBox), QStringList({"London"}));
    EXPECT_EQ(page->locBox->currentRow(), -1);
    EXPECT_FALSE(page->nameEdit->enabled());
    // each failure is said once, in the page's words with the database's reason
    EXPECT_EQ(messages, QStringList({"The locations could not be saved: busy", "The locations could not be saved: busy"}))
        << messages.join("\n").toStdString();

    // nothing is selected, so the keys typed and "Remove" reach no row: London is as it was
    typeName("Mine");
    page->changeRule(page->delBut);
    const std::vector<Row> r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].name, "London");
    EXPECT_DOUBLE_EQ(r[0].lat, 51.5);
}

TEST_F(SetUpLoc, AnEditOrRemovalOfARowAnotherWindowChangedTellsAndReadsTheListAgain)
{
    s = makeWithoutClouds();
    addRow("('A|Gone', 'GBR', 1, 1)");
    open();
    ASSERT_EQ(placeNames(), QStringList({"London", "A|Gone"}));
    pickPlace(1);

    // Another window on the same file removes the place and adds one: SQLite gives it the
    // removed row's id.
    TliteDB other;
    ASSERT_TRUE(other.open(userFolder() + "user.db", TliteOpen::normal));
    ASSERT_TRUE(other.ExecSQL("DELETE FROM `locations` WHERE `name` = 'A|Gone'"));
    ASSERT_TRUE(other.ExecSQL("INSERT INTO `locations` (`name`, `zone`, `long`, `lat`) VALUES ('B|Theirs', 'GBR', 5, 5)"));
    ASSERT_EQ(other.getRowID("locations", "`name` = 'B|Theirs'"), page->loc->getitem(1)->rowid);

    // this window's edit of the place it still shows leaves the other's place alone
    typeName("Mine");
    std::vector<Row> r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].name, "B|Theirs");
    EXPECT_DOUBLE_EQ(r[1].lat, 5);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("another window")) << messages[0].toStdString();
    // and the list is the table's now, nothing selected
    EXPECT_EQ(placeNames(), QStringList({"London", "B|Theirs"}));
    EXPECT_EQ(itemsOf(page->locBox), QStringList({"London", "B|Theirs"}));
    EXPECT_EQ(page->locBox->currentRow(), -1);
    EXPECT_FALSE(page->nameEdit->enabled());

    // a place the other window edited is not removed either
    pickPlace(1);
    ASSERT_TRUE(other.ExecSQL("UPDATE `locations` SET `lat` = 7 WHERE `name` = 'B|Theirs'"));
    page->changeRule(page->delBut);
    r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_DOUBLE_EQ(r[1].lat, 7);
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(itemsOf(page->locBox), QStringList({"London", "B|Theirs"}));
    EXPECT_DOUBLE_EQ(page->loc->getitem(1)->lat, 7);

    // read again, the place is this window's to edit and remove: one edit after another
    pickPlace(1);
    page->latPick->setAngle(8);
    page->changeRule(page->latPick);
    typeName("Mine");
    EXPECT_EQ(rowNames(), QStringList({"London", "London|Mine"}));
    EXPECT_DOUBLE_EQ(rows()[1].lat, 8);
    page->changeRule(page->delBut);
    EXPECT_EQ(rowNames(), QStringList({"London"}));
    EXPECT_EQ(messages.size(), 2) << messages.join("\n").toStdString();
}

TEST_F(SetUpLoc, AKeepingImportLeavesARowAnotherWindowChangedAndAddsItsPlaceAsNew)
{
    s = makeWithoutClouds();
    addRow("('A|Gone', 'GBR', 1, 1)");
    open();
    page->listPlaces();
    ASSERT_EQ(placeNames(), QStringList({"London", "A|Gone"}));

    // another window removes the place and adds its own, which takes the removed row's id
    TliteDB other;
    ASSERT_TRUE(other.open(userFolder() + "user.db", TliteOpen::normal));
    ASSERT_TRUE(other.ExecSQL("DELETE FROM `locations` WHERE `name` = 'A|Gone'"));
    ASSERT_TRUE(other.ExecSQL("INSERT INTO `locations` (`name`, `zone`, `long`, `lat`, `text`) "
                              "VALUES ('B|Theirs', 'JPN', 5, 5, 'their note')"));
    ASSERT_EQ(other.getRowID("locations", "`name` = 'B|Theirs'"), page->loc->getitem(1)->rowid);

    const QString file = root + "places.txt";
    ASSERT_TRUE(Tos::WriteTextFile(file, "[location 1]\nname=A|Gone\nzone=GBR\nlong=20\nlat=30\n\n"));
    answer = widgets::idYes;
    page->importFrom(file);
    const std::vector<Row> r = rows();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].name, "B|Theirs");
    EXPECT_EQ(r[1].zone, "JPN");
    EXPECT_DOUBLE_EQ(r[1].lon, 5);
    EXPECT_DOUBLE_EQ(r[1].lat, 5);
    EXPECT_EQ(r[1].text, "their note");
    EXPECT_EQ(r[2].name, "A|Gone");
    EXPECT_DOUBLE_EQ(r[2].lon, 20);
    EXPECT_DOUBLE_EQ(r[2].lat, 30);
    EXPECT_EQ(placeNames(), QStringList({"London", "B|Theirs", "A|Gone"}));
    EXPECT_EQ(itemsOf(page->locBox), placeNames());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

// Another window makes Tokyo home after this one read London as home: a remove or rename of
// London here, or a click of the home box, leaves that window's home as it is, says so, and reads
// the list and the home again, which this window may then change.
TEST_F(SetUpLoc, AHomeAnotherWindowChoseStaysAndTheListIsReadAgain)
{
    writeCities(install + "data/cities.db", kCities);
    struct Case {
        const char* what;
        std::function<void()> act;
        QStringList names;   // the table afterwards: the row's own change is made
    };
    const Case cases[] = {
        {"remove", [&] { pickPlace(0); page->changeRule(page->delBut); }, {"Japan|Tokyo", "India|Delhi"}},
        {"rename", [&] { pickPlace(0); typeName("Mine"); }, {"London|Mine", "Japan|Tokyo", "India|Delhi"}},
        {"unhome", [&] { pickPlace(0); page->homeBox->setChecked(false); page->changeRule(page->homeBox); },
         {"London", "Japan|Tokyo", "India|Delhi"}},
        {"home", [&] { pickPlace(2); page->homeBox->setChecked(true); page->changeRule(page->homeBox); },
         {"London", "Japan|Tokyo", "India|Delhi"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        pickCity("Japan  -  Tokyo");
        pickCity("India  -  Delhi");
        pickPlace(0);
        page->homeBox->setChecked(true);
        page->changeRule(page->homeBox);
        ASSERT_EQ(s->ini->readIni("home", "?"), "London");
        {
            TliteDB other;
            ASSERT_TRUE(other.open(userFolder() + "user.db", TliteOpen::normal));
            TliteIni(&other, s->ini->tableName()).writeIni("home", "Japan|Tokyo");
        }
        messages.clear();
        c.act();
        EXPECT_EQ(s->ini->readIni("home", "?"), "Japan|Tokyo");
        EXPECT_EQ(rowNames(), c.names);
        ASSERT_EQ(messages.size(), 1) << messages.join("\n").toStdString();
        EXPECT_TRUE(messages[0].contains("another window")) << messages[0].toStdString();
        EXPECT_EQ(placeNames(), c.names);
        EXPECT_EQ(itemsOf(page->locBox), c.names);
        EXPECT_EQ(page->locBox->currentRow(), -1);
        EXPECT_EQ(s->homePlace, "Japan|Tokyo");

        // the home read again is this window's to change
        pickPlace(c.names.indexOf("Japan|Tokyo"));
        EXPECT_TRUE(page->homeBox->checked());
        page->homeBox->setChecked(false);
        page->changeRule(page->homeBox);
        EXPECT_EQ(s->ini->readIni("home", "?"), "");
        EXPECT_EQ(s->homePlace, "");
        EXPECT_EQ(messages.size(), 1) << messages.join("\n").toStdString();
        fresh();
    }
}

// In the main window a click on a place of the map page makes it home too: that home is this
// window's own, and the places page changes it without a word.
TEST_F(SetUpLoc, AHomeTheMapPageChoseIsThisWindowsToChange)
{
    writeCities(install + "data/cities.db", kCities);
    open(true);
    pickCity("Japan  -  Tokyo");
    QCoreApplication::processEvents();
    const Tlocation* tokyo = map->locations->getitem(1);
    ASSERT_EQ(tokyo->name, "Japan|Tokyo");
    const QPointF spot(tokyo->xi, tokyo->yi);
    for (const QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonRelease}) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, spot, map->PaintBox1->mapToGlobal(spot), button, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(map->PaintBox1, &e);
    }
    ASSERT_EQ(s->ini->readIni("home", "?"), "Japan|Tokyo");

    pickPlace(1);
    EXPECT_TRUE(page->homeBox->checked());
    page->homeBox->setChecked(false);
    page->changeRule(page->homeBox);
    EXPECT_EQ(s->ini->readIni("home", "?"), "");
    EXPECT_EQ(s->homePlace, "");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

// Another program holds the database for writing, or holds a read open (then the page's commit is
// refused): each write of the page waits only a moment, says so once in plain words, and leaves
// the list as the database holds it; the connection's own waits and reports are as before
// afterwards.
TEST_F(SetUpLoc, AWriteAnotherProgramHoldsUpIsSaidOnceAndTheListShowsTheDatabase)
{
    writeCities(install + "data/cities.db", kCities);
    const QString file = root + "places.txt";
    ASSERT_TRUE(Tos::WriteTextFile(file, "[location 1]\nname=Japan|Tokyo\nzone=JPN\nlong=100\nlat=10\n\n"
                                         "[location 2]\nname=India|Delhi\nzone=IND\nlong=77.2\nlat=28.6\n\n"));
    open();
    pickCity("Japan  -  Tokyo");
    pickPlace(0);
    page->homeBox->setChecked(true);
    page->changeRule(page->homeBox);
    ASSERT_EQ(s->ini->readIni("home", "?"), "London");
    const std::vector<Row> before = rows();
    const QStringList names = {"London", "Japan|Tokyo"};
    ASSERT_EQ(placeNames(), names);
    const int timeout = s->userDB->busyTimeout(), tries = s->userDB->busyTries();

    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"new", [&] { page->changeRule(page->newBut); }},
        {"select", [&] { pickCity("India  -  Delhi"); }},
        {"rename", [&] { pickPlace(1); typeName("Mine"); }},
        {"edit", [&] { pickPlace(1); page->latPick->setAngle(10); page->changeRule(page->latPick); }},
        {"home", [&] { pickPlace(1); page->homeBox->setChecked(true); page->changeRule(page->homeBox); }},
        {"unhome", [&] { pickPlace(0); page->homeBox->setChecked(false); page->changeRule(page->homeBox); }},
        {"remove", [&] { pickPlace(1); page->changeRule(page->delBut); }},
        {"remove home", [&] { pickPlace(0); page->changeRule(page->delBut); }},
        {"import keeping", [&] { answer = widgets::idYes; page->importFrom(file); }},
        {"import replacing", [&] { answer = widgets::idNo; page->importFrom(file); }},
    };
    TliteDB other;
    ASSERT_TRUE(other.open(userFolder() + "user.db", TliteOpen::normal));
    struct Hold {
        const char* what;
        std::function<void()> start, end;
    };
    const Hold holds[] = {
        {"writing", [&] { EXPECT_TRUE(other.beginUpdate()); }, [&] { other.endUpdate(); }},
        {"reading", [&] {
             other.RawExecSQL("BEGIN");
             EXPECT_EQ(other.getstr("SELECT count(*) FROM `locations`"), "2");
         }, [&] { other.RawExecSQL("ROLLBACK"); }},
    };
    for (const Hold& h : holds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(h.what) + ": " + c.what);
            messages.clear();
            h.start();
            QElapsedTimer clock;
            clock.start();
            c.act();
            const qint64 took = clock.elapsed();
            h.end();
            ASSERT_EQ(messages.size(), 1) << messages.join("\n").toStdString();
            EXPECT_EQ(messages[0], "The locations could not be saved: another program is using them; try again");
            // not the storage layer's own wait of three times 5 s (a loose bound: a slow checked
            // build must not trip it)
            EXPECT_LT(took, 10000);
            EXPECT_EQ(rowNames(), names);
            EXPECT_DOUBLE_EQ(rows()[1].lat, before[1].lat);
            EXPECT_EQ(placeNames(), names);
            EXPECT_EQ(itemsOf(page->locBox), names);
            EXPECT_DOUBLE_EQ(page->loc->getitem(1)->lat, before[1].lat);
            EXPECT_EQ(page->locBox->currentRow(), -1);
            EXPECT_EQ(s->ini->readIni("home", "?"), "London");
            EXPECT_EQ(s->homePlace, "London");
            EXPECT_EQ(s->userDB->busyTimeout(), timeout);
            EXPECT_EQ(s->userDB->busyTries(), tries);
        }
    }

    // with the other program done, the same writes go through
    messages.clear();
    pickPlace(1);
    typeName("Mine");
    page->changeRule(page->newBut);
    ASSERT_EQ(rowNames().size(), 3);
    EXPECT_TRUE(rowNames()[1].endsWith("|Mine")) << rowNames()[1].toStdString();
    EXPECT_EQ(placeNames(), rowNames());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    // and the connection's own failures are the storage layer's to report again
    ASSERT_FALSE(s->userDB->ExecSQL("UPDATE `no such table` SET `a` = 1"));
    EXPECT_EQ(messages.size(), 1);
}

// Another program holds the file past the page's wait, to reading as well: a place added, renamed
// or removed is refused and said (not as a change in another window), and the list, the map's
// places and the home stay as they were, since the list could not be read again. Once the other
// program has let go, the next place added is stored.
TEST_F(SetUpLoc, AChangeWhileAnotherProgramHoldsTheFileIsRefusedAndTheListKept)
{
    writeCities(install + "data/cities.db", kCities);
    open(true);
    pickCity("Japan  -  Tokyo");
    pickPlace(1);
    page->homeBox->setChecked(true);
    page->changeRule(page->homeBox);
    ASSERT_EQ(s->homePlace, "Japan|Tokyo");
    page->show();
    QApplication::setActiveWindow(page.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    // as in the program, the map page is left while the set-up shows (it would wait on its masks)
    map->Leave();
    const auto click = [](QWidget* w, QPoint at = {}) {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at.isNull() ? w->rect().center() : at);
    };
    const auto clickTokyo = [&] {
        click(page->locBox->viewport(), page->locBox->visualItemRect(page->locBox->item(1)).center());
    };
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"new", [&] { click(page->newBut); }},
        {"rename", [&] {
             clickTokyo();
             page->nameEdit->edit->setFocus(Qt::MouseFocusReason);
             QTest::keyClick(page->nameEdit->edit, Qt::Key_M);
         }},
        {"remove", [&] { clickTokyo(); click(page->delBut); }},
    };
    const QStringList names = {"London", "Japan|Tokyo"};
    TliteDB other;
    ASSERT_TRUE(other.open(userFolder() + "user.db", TliteOpen::normal));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        other.RawExecSQL("BEGIN EXCLUSIVE");
        // the other program lets go as the page says its piece
        const TmessageHook previous = setMessageHook([&](TmessageKind, const QString& text) {
            messages << text;
            other.RawExecSQL("COMMIT");
            return false;
        });
        c.act();
        setMessageHook(previous);
        EXPECT_EQ(messages, QStringList({"The locations could not be saved: another program is using them; try again"}));
        EXPECT_EQ(rowNames(), names);
        EXPECT_EQ(placeNames(), names);
        EXPECT_EQ(itemsOf(page->locBox), names);
        EXPECT_EQ(s->homePlace, "Japan|Tokyo");
        EXPECT_DOUBLE_EQ(s->homeLong(), 139.7);
    }

    messages.clear();
    click(page->newBut);
    EXPECT_EQ(rowNames(), QStringList({"London", "Japan|Tokyo", "London|New"}));
    EXPECT_EQ(placeNames(), rowNames());
    EXPECT_EQ(itemsOf(page->locBox), rowNames());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

// The page made again while another program holds the file cannot read the places: it keeps the
// map's (or its own list stays empty) and makes no table. A change made once the other program has
// let go reads the table again and is stored: a place added joins the places the table holds. One
// made while the file is still held is refused and said, and the list stays.
TEST_F(SetUpLoc, APageThatCouldNotReadThePlacesReadsThemAgainBeforeAChange)
{
    const auto click = [](QWidget* w, QPoint at = {}) {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at.isNull() ? w->rect().center() : at);
    };
    const auto clickLondon = [&] {
        click(page->locBox->viewport(), page->locBox->visualItemRect(page->locBox->item(0)).center());
    };
    struct Case {
        const char* what;
        bool withMap;
        std::function<void()> act;
        QStringList stored;
    };
    const Case cases[] = {
        {"new", true, [&] { click(page->newBut); }, {"London", "London|New"}},
        {"new on the page's own list", false, [&] { click(page->newBut); }, {"London", "London|New"}},
        {"rename", true, [&] {
             clickLondon();
             click(page->nameEdit->edit);
             QTest::keyClick(page->nameEdit->edit, Qt::Key_End);
             QTest::keyClick(page->nameEdit->edit, Qt::Key_M);
         }, {"London|Londonm"}},
        {"remove", true, [&] { clickLondon(); click(page->delBut); }, {}},
    };
    const QString refused = "The locations could not be saved: another program is using them; try again";
    for (bool stillHeld : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (stillHeld ? ", the file still held" : ", the file let go"));
            messages.clear();
            open(c.withMap);
            page->show();
            QApplication::setActiveWindow(page.get());
            ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
            if (map)
                map->Leave();
            const QStringList names = {"London"};
            ASSERT_EQ(placeNames(), names);

            TliteDB other;
            ASSERT_TRUE(other.open(userFolder() + "user.db", TliteOpen::normal));
            other.RawExecSQL("BEGIN EXCLUSIVE");
            // sqlite3_busy_handler: each statement held up gives up at once, counted
            int heldUp = 0;
            sqlBase->SQLite3_BusyHandler(s->userDB->db(), [](void* n, int) { return ++*static_cast<int*>(n), 0; }, &heldUp);
            page->setDb(c.withMap ? s->db : s->userDB);
            EXPECT_GT(heldUp, 0) << "the reads were held up";
            const QStringList kept = c.withMap ? names : QStringList();
            EXPECT_EQ(placeNames(), kept);
            EXPECT_EQ(itemsOf(page->locBox), kept);
            EXPECT_TRUE(messages.isEmpty()) << "nothing was tried that the lock refused: " << messages.join("\n").toStdString();
            s->userDB->setBusyWait(s->userDB->busyTimeout(), s->userDB->busyTries());
            if (!stillHeld)
                other.RawExecSQL("COMMIT");

            c.act();
            if (stillHeld) {
                other.RawExecSQL("COMMIT");
                EXPECT_EQ(messages.join("\n").toStdString(), refused.toStdString());
                EXPECT_EQ(rowNames(), names);
                EXPECT_EQ(placeNames(), kept);
                EXPECT_EQ(itemsOf(page->locBox), kept);
            } else {
                EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
                const std::string stored = c.stored.join(", ").toStdString();
                EXPECT_EQ(rowNames().join(", ").toStdString(), stored);
                EXPECT_EQ(placeNames().join(", ").toStdString(), stored);
                EXPECT_EQ(itemsOf(page->locBox).join(", ").toStdString(), stored);
            }
            fresh();
        }
    }
}

// The user data folder takes no writes (read-only, or a full disk): the page's refused writes are
// said as the settings say theirs, each one in plain words without SQL, each one logged, and the
// list stays as the database holds it.
TEST_F(SetUpLoc, WritesTheUsersFileRefusesAreSaidEachInPlainWords)
{
    writeCities(install + "data/cities.db", kCities);
    const QString big(64 * 1024, QLatin1Char('x'));   // more than a full disk's last page takes
    const QString file = root + "places.txt", bigFile = root + "big places.txt";
    ASSERT_TRUE(Tos::WriteTextFile(file, "[location 1]\nname=India|Delhi\nzone=IND\nlong=77.2\nlat=28.6\n"));
    ASSERT_TRUE(Tos::WriteTextFile(bigFile, "[location 1]\nname=Japan|Tokyo\nzone=JPN\nlong=139.7\nlat=35.7\ntext="
                                                + big + "\n"));
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case everyWrite[] = {
        {"new", [&] { page->changeRule(page->newBut); }},
        {"select", [&] { pickCity("India  -  Delhi"); }},
        {"rename", [&] { pickPlace(1); typeName("Mine"); }},
        {"edit", [&] { pickPlace(1); page->latPick->setAngle(10); page->changeRule(page->latPick); }},
        {"note", [&] { pickPlace(1); page->memoBox->setPlainText(big); }},
        {"home", [&] { pickPlace(1); page->homeBox->setChecked(true); page->changeRule(page->homeBox); }},
        {"remove", [&] { pickPlace(1); page->changeRule(page->delBut); }},
        {"import", [&] { answer = widgets::idYes; page->importFrom(file); }},
    };
    // a full disk refuses only what needs another page
    const Case bigWrites[] = {
        {"note", [&] { pickPlace(1); page->memoBox->setPlainText(big); }},
        {"import", [&] { answer = widgets::idYes; page->importFrom(bigFile); }},
    };
    // query_only refuses as a read-only file does (for the superuser too); a page limit of the
    // pages there are, as a full disk
    struct Refusal {
        const char* sql;
        const char* reason;
        std::vector<Case> cases;
    };
    const Refusal refusals[] = {
        {"PRAGMA query_only = 1", "the file or its folder is read-only.", {std::begin(everyWrite), std::end(everyWrite)}},
        {"PRAGMA max_page_count = PAGES", "the disk is full.", {std::begin(bigWrites), std::end(bigWrites)}},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.reason);
        open();
        pickCity("Japan  -  Tokyo");
        const QStringList names = {"London", "Japan|Tokyo"};
        ASSERT_EQ(rowNames(), names);
        const QString home = s->ini->readIni("home", "?");
        messages.clear();
        s->userDB->RawExecSQL(QString(r.sql).replace("PAGES", s->userDB->getstr("PRAGMA page_count")));
        ClockLog log("a write failed");
        for (const Case& c : r.cases) {
            SCOPED_TRACE(c.what);
            const qsizetype before = messages.size();
            c.act();
            EXPECT_EQ(messages.size(), before + 1) << messages.join("\n").toStdString();
            EXPECT_EQ(rowNames(), names);
            EXPECT_EQ(placeNames(), names);
            EXPECT_EQ(itemsOf(page->locBox), names);
            EXPECT_EQ(page->loc->getitem(1)->text, "");
            EXPECT_EQ(s->ini->readIni("home", "?"), home);
        }
        const QString said = "Changes could not be saved to \"" + s->userDB->database() + "\": " + r.reason;
        for (const QString& m : messages)
            EXPECT_EQ(m.toStdString(), said.toStdString());
        EXPECT_GE(log.count(), int(r.cases.size())) << log.lines.join("\n").toStdString();
        // a setting refused next is said too
        const QByteArray blob = big.toLatin1();
        const qsizetype before = messages.size();
        EXPECT_FALSE(s->ini->writeIniBlob("picture", &blob));
        EXPECT_EQ(messages.size(), before + 1);
        fresh();
    }
}

// The name field reports being entered, and each key let go, as a change. Entered and left without
// a change (by a click or by Tab), or with keys that change nothing, it writes nothing: the row
// keeps its name, and a file that takes no writes says nothing and leaves the details open. A
// letter typed is an edit, stored or refused and said.
TEST_F(SetUpLoc, ANameFieldLeftUnchangedWritesNothing)
{
    writeCities(install + "data/cities.db", kCities);
    const auto click = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); };
    widgets::Tedit* field = nullptr;
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a click in and one out", [&] { click(field); click(page->memoBox->viewport()); }},
        {"keys that move the caret", [&] {
             click(field);
             for (Qt::Key k : {Qt::Key_End, Qt::Key_Home, Qt::Key_Right, Qt::Key_Left})
                 QTest::keyClick(field, k);
             QTest::keyClick(field, Qt::Key_End, Qt::ShiftModifier);
             click(page->memoBox->viewport());
         }},
        {"Tab in and out", [&] {
             page->locBox->setFocus(Qt::TabFocusReason);
             for (int n = 0; n < 12 && !field->hasFocus(); ++n)
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
             ASSERT_TRUE(field->hasFocus());
             QTest::keyClick(field, Qt::Key_Tab);
             ASSERT_FALSE(field->hasFocus());
         }},
    };
    for (bool refusing : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (refusing ? ", the file taking no writes" : ""));
            messages.clear();
            open();
            pickCity("Japan  -  Tokyo");
            page->show();
            QApplication::setActiveWindow(page.get());
            ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
            field = page->nameEdit->edit;
            QTest::mouseClick(page->locBox->viewport(), Qt::LeftButton, Qt::NoModifier,
                              page->locBox->visualItemRect(page->locBox->item(1)).center());
            ASSERT_EQ(field->text(), "Tokyo");
            const std::string names = "London, Japan|Tokyo";
            ASSERT_EQ(rowNames().join(", ").toStdString(), names);
            if (refusing)
                s->userDB->RawExecSQL("PRAGMA query_only = 1");
            const QString changes = s->userDB->getstr("SELECT total_changes()");
            ClockLog log("a write failed");

            c.act();
            EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
            EXPECT_EQ(log.count(), 0) << log.lines.join("\n").toStdString();
            EXPECT_EQ(s->userDB->getstr("SELECT total_changes()").toStdString(), changes.toStdString());
            EXPECT_EQ(rowNames().join(", ").toStdString(), names);
            EXPECT_EQ(itemsOf(page->locBox).join(", ").toStdString(), names);
            EXPECT_EQ(page->locBox->currentRow(), 1) << "the place stays chosen";
            EXPECT_TRUE(page->nameEdit->enabled()) << "the details stay open";
            EXPECT_EQ(field->text().toStdString(), "Tokyo");

            // a letter typed is an edit
            click(field);
            QTest::keyClick(field, Qt::Key_End);
            QTest::keyClick(field, Qt::Key_X);
            if (refusing) {
                EXPECT_EQ(messages.size(), 1) << messages.join("\n").toStdString();
                EXPECT_EQ(rowNames().join(", ").toStdString(), names);
            } else {
                EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
                EXPECT_EQ(rowNames().value(1).section('|', 1).toStdString(), "Tokyox");
            }
            fresh();
        }
    }
}

// A place whose name has no place part ("country|place"), as a places file may hold it: the name
// field shows it whole, and an edit of anything else keeps it as it is, whatever its zone.
TEST_F(SetUpLoc, ANameWithoutAPlacePartShowsWholeAndAnEditOfAnythingElseKeepsIt)
{
    struct Edit {
        const char* what;
        std::function<void()> act;
    };
    const Edit edits[] = {
        {"justification", [&] { choose(page->hBox, page->hBox->itemText(page->hBox->findData(locRight))); }},
        {"height", [&] { choose(page->vBox, page->vBox->itemText(page->vBox->findData(locBottom))); }},
        {"zone", [&] { choose(page->zoneBox, "Reykjavik"); }},
        {"position", [&] { page->longPick->setAngle(3); page->changeRule(page->longPick); }},
        {"note", [&] { page->memoBox->setPlainText("by the river"); }},
        {"single line", [&] { page->singleBox->setChecked(true); page->changeRule(page->singleBox); }},
    };
    const QString file = root + "places.txt";
    for (const char* zone : {"GBR", "Europe/Paris"}) {
        ASSERT_TRUE(Tos::WriteTextFile(file, QString("[location 1]\nname=Testplace A\nzone=%1\nlong=2.35\nlat=48.85\n").arg(zone)));
        for (const Edit& e : edits) {
            SCOPED_TRACE(std::string(zone) + ": " + e.what);
            open();
            answer = widgets::idYes;
            page->importFrom(file);
            ASSERT_EQ(placeNames(), QStringList({"London", "Testplace A"}));
            pickPlace(1);
            EXPECT_EQ(page->nameEdit->text().toStdString(), "Testplace A");
            e.act();
            EXPECT_EQ(rows()[1].name.toStdString(), "Testplace A");
            EXPECT_EQ(placeNames().join(", ").toStdString(), "London, Testplace A");
            EXPECT_EQ(itemsOf(page->locBox).join(", ").toStdString(), "London, Testplace A");
            pickPlace(0);
            pickPlace(1);
            EXPECT_EQ(page->nameEdit->text().toStdString(), "Testplace A");
            fresh();
        }
    }
    // a name the user types is the place's, its place part the zone's as for every name
    open();
    page->importFrom(file);
    pickPlace(1);
    choose(page->zoneBox, "Tokyo");
    typeName("Testplace B");
    EXPECT_EQ(rows()[1].name.toStdString(), "Tokyo|Testplace B");
}

// A places file may come from a newer data set: places of zones the clock has no offset for are
// imported as they are, and one message after the import names each such zone once. Zones known
// in any letter case, an empty zone (the zone map's), places not imported, and the places kept
// from before are not named.
TEST_F(SetUpLoc, AnImportNamesOnceTheZonesTheClockDoesNotKnow)
{
    const char* unknown = "[location 1]\nname=France|Paris\nzone=Europe/Paris\nlong=2.35\nlat=48.85\n\n"
                          "[location 2]\nname=Japan|Tokyo\nzone=Asia/Tokyo\nlong=139.7\nlat=35.7\n\n"
                          "[location 3]\nname=France|Lyon\nzone=Europe/Paris\nlong=4.8\nlat=45.8\n\n"
                          "[location 4]\nname=India|Delhi\nzone=IND\nlong=77.2\nlat=28.6\n";
    const QString said = "Unknown time zones: Europe/Paris, Asia/Tokyo. Those places show UTC until a zone is chosen for them.";
    struct Case {
        const char* what;
        const char* places;
        int answer;
        QString said;
    };
    const Case cases[] = {
        {"keeping", unknown, widgets::idYes, said},
        {"replacing", unknown, widgets::idNo, said},
        {"known", "[location 1]\nname=A|One\nzone=jpn\nlong=1\nlat=1\n\n[location 2]\nname=A|Two\nzone=UTC\nlong=2\nlat=2\n\n"
                  "[location 3]\nname=A|Three\nlong=3\nlat=3\n\n[location 4]\nname=A|Four\nzone=\nlong=4\nlat=4\n",
         widgets::idYes, ""},
        {"off the globe", "[location 1]\nname=Far|Off\nzone=Mars/Base\nlong=500\nlat=0\n\n"
                          "[location 2]\nname=A|One\nzone=GBR\nlong=1\nlat=1\n",
         widgets::idYes, ""},
        {"one", "[location 1]\nname=Testplace A\nzone=Europe/Paris\nlong=2.35\nlat=48.85\n", widgets::idYes,
         "Unknown time zones: Europe/Paris. Those places show UTC until a zone is chosen for them."},
    };
    const QString file = root + "places.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Tos::WriteTextFile(file, c.places));
        s = makeWithoutClouds();
        addRow("('Camp|Base', 'XYZ', 10, -80)");
        open();
        messages.clear();
        answer = c.answer;
        page->importFrom(file);
        EXPECT_EQ(messages.join("\n").toStdString(), c.said.toStdString());
        // imported as they are
        if (c.places == unknown) {
            QStringList zones;
            for (const Row& r : rows()) zones << r.zone;
            EXPECT_EQ(zones.mid(zones.size() - 4), QStringList({"Europe/Paris", "Asia/Tokyo", "Europe/Paris", "IND"}));
            EXPECT_EQ(placeNames(), rowNames());
        }
        fresh();
    }

    // an import the file refuses names no zone: its places are not there
    s = makeWithoutClouds();
    open();
    ASSERT_TRUE(Tos::WriteTextFile(file, unknown));
    s->userDB->RawExecSQL("PRAGMA query_only = 1");
    messages.clear();
    answer = widgets::idYes;
    page->importFrom(file);
    EXPECT_EQ(messages.join("\n").toStdString(),
              ("Changes could not be saved to \"" + s->userDB->database() + "\": the file or its folder is read-only.").toStdString());
    EXPECT_EQ(placeNames(), QStringList({"London"}));
}

// The home removed: the clock's home follows at once, as after the home box (no place of its
// name left: no home; another of its name: that one).
TEST_F(SetUpLoc, RemovingTheHomeMovesTheClocksHomeAtOnce)
{
    writeCities(install + "data/cities.db", kCities);
    open();
    pickCity("Japan  -  Tokyo");
    pickCity("India  -  Delhi");
    ASSERT_TRUE(s->userDB->ExecSQL("INSERT INTO `locations` (`name`, `zone`, `long`, `lat`) VALUES ('India|Delhi', 'IND', 78, 29)"));
    page->setDb(s->userDB);
    page->listPlaces();
    ASSERT_EQ(placeNames(), QStringList({"London", "Japan|Tokyo", "India|Delhi", "India|Delhi"}));

    pickPlace(1);
    page->homeBox->setChecked(true);
    page->changeRule(page->homeBox);
    ASSERT_EQ(s->homePlace, "Japan|Tokyo");
    s->locationChanged = false;
    pickPlace(1);
    page->changeRule(page->delBut);
    EXPECT_EQ(s->homePlace, "");
    EXPECT_DOUBLE_EQ(s->homeLong(), 0);
    EXPECT_DOUBLE_EQ(s->homeLat(), 51);
    EXPECT_EQ(s->homeTZid(), "GBR");
    EXPECT_DOUBLE_EQ(s->ob->lat(), 51);
    EXPECT_EQ(s->ini->readIni("home", "?"), "");
    EXPECT_TRUE(s->locationChanged);

    // of two places of the home's name, the one left is the home
    pickPlace(1);
    page->homeBox->setChecked(true);
    page->changeRule(page->homeBox);
    ASSERT_DOUBLE_EQ(s->homeLong(), 77.2);
    s->locationChanged = false;
    pickPlace(1);
    page->changeRule(page->delBut);
    EXPECT_EQ(s->homePlace, "India|Delhi");
    EXPECT_DOUBLE_EQ(s->homeLong(), 78);
    EXPECT_DOUBLE_EQ(s->ob->lat(), 29);
    EXPECT_EQ(s->ini->readIni("home", "?"), "India|Delhi");
    EXPECT_TRUE(s->locationChanged);

    // a place that is not the home leaves it where it is
    s->locationChanged = false;
    pickPlace(0);
    page->changeRule(page->delBut);
    EXPECT_EQ(s->homePlace, "India|Delhi");
    EXPECT_FALSE(s->locationChanged);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(SetUpLoc, RowIdsPast32BitsReachTheirOwnRows)
{
    s = makeWithoutClouds();
    // 2^32 + 2 would read as 2, the id of another place
    const qint64 big = (qint64(1) << 32) + 2;
    ASSERT_TRUE(s->userDB->ExecSQL(QString("INSERT INTO `locations` (ROWID, `name`, `zone`, `long`, `lat`) VALUES "
                                           "(2, 'A|Two', 'GBR', 2, 2), (%1, 'B|Big', 'GBR', 3, 3)").arg(big)));
    open();
    ASSERT_EQ(placeNames(), QStringList({"London", "A|Two", "B|Big"}));
    EXPECT_EQ(page->loc->getitem(2)->rowid, big);

    pickPlace(2);
    EXPECT_DOUBLE_EQ(page->longPick->angle(), 3);
    typeName("Renamed");
    EXPECT_EQ(rowNames(), QStringList({"London", "A|Two", "London|Renamed"}));
    EXPECT_DOUBLE_EQ(rows()[1].lon, 2);

    // a new place's row comes after it, and is the one its edits reach
    page->changeRule(page->newBut);
    ASSERT_NE(page->loc->getitem(3), nullptr);
    EXPECT_EQ(page->loc->getitem(3)->rowid, big + 1);
    typeName("Newest");
    EXPECT_EQ(rowNames(), QStringList({"London", "A|Two", "London|Renamed", "London|Newest"}));

    pickPlace(2);
    page->changeRule(page->delBut);
    EXPECT_EQ(rowNames(), QStringList({"London", "A|Two", "London|Newest"}));
    EXPECT_EQ(placeNames(), QStringList({"London", "A|Two", "London|Newest"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(SetUpLoc, AfterNewTheNameTypedIsTheNewPlaces)
{
    open();
    page->show();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    page->newBut->setFocus();
    page->changeRule(page->newBut);
    ASSERT_EQ(QApplication::focusWidget(), page->nameEdit->edit);
    QTest::keyClicks(QApplication::focusWidget(), "Paris");
    EXPECT_EQ(rowNames(), QStringList({"London", "London|Paris"}));
    EXPECT_EQ(itemsOf(page->locBox), QStringList({"London", "London|Paris"}));
}

TEST_F(SetUpLoc, ThePlacesListIsFilledWhenThePageFirstShows)
{
    s = makeWithoutClouds();
    addRow("('A|One', 'GBR', 1, 1), ('A|Two', 'GBR', 2, 2)");
    open();
    // made at start with the hidden set-up: the places are read, the list waits
    EXPECT_EQ(page->loc->count(), 3);
    EXPECT_EQ(page->locBox->count(), 0);
    page->show();
    EXPECT_EQ(itemsOf(page->locBox), QStringList({"London", "A|One", "A|Two"}));
    // an import on the shown page fills it again at once
    const QString file = root + "places.txt";
    ASSERT_TRUE(Tos::WriteTextFile(file, "[location 1]\nname=B|Three\nzone=GBR\nlong=3\nlat=3\n"));
    answer = widgets::idYes;
    page->importFrom(file);
    EXPECT_EQ(itemsOf(page->locBox), QStringList({"London", "A|One", "A|Two", "B|Three"}));
}

TEST_F(SetUpLoc, ExportSaysWhenTheFileCannotBeWrittenAndPutsARelativeNameInTheDocumentsFolder)
{
    open();
    const QString bad = root + "no such folder/places.txt";
    EXPECT_FALSE(page->exportTo(bad));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(bad)) << messages[0].toStdString();

    // a name without a folder: the documents folder, else the home folder; never the working one
    const QByteArray oldHome = qgetenv("HOME");
    const QString before = QDir::currentPath();
    const QString home = root + "home";
    QDir().mkpath(home);
    qputenv("HOME", QFile::encodeName(home));
    ASSERT_TRUE(QDir::setCurrent(root));
    EXPECT_TRUE(page->exportTo("mine.txt"));
    EXPECT_TRUE(QFile::exists(home + "/mine.txt"));
    QDir().mkpath(home + "/Documents");
    EXPECT_TRUE(page->exportTo("mine.txt"));
    EXPECT_TRUE(QFile::exists(home + "/Documents/mine.txt"));
    // a typed absolute path as it stands
    EXPECT_TRUE(page->exportTo(root + "install/abs.txt"));
    EXPECT_TRUE(QFile::exists(root + "install/abs.txt"));
    QDir::setCurrent(before);
    qputenv("HOME", oldHome);
    EXPECT_FALSE(QFile::exists(root + "mine.txt"));
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(SetUpLoc, CitiesAreInTheUsersOrderOfLetters)
{
    writeCities(install + "data/cities.db", {{"Algeria", "Boumerdas", 3.5, 36.8, "UTC"},
                                             {"Algeria", "B\u00e9char", -2.2, 31.6, "UTC"},
                                             {"algeria", "Adrar", -0.3, 27.9, "UTC"},
                                             {"\u00d6land", "Borgholm", 16.6, 56.9, "UTC"},
                                             {"Zambia", "Lusaka", 28.3, -15.4, "UTC"}});
    const QString adrar = "algeria  -  Adrar", bechar = "Algeria  -  B\u00e9char", boumerdas = "Algeria  -  Boumerdas",
                  oland = "\u00d6land  -  Borgholm", zambia = "Zambia  -  Lusaka";
    struct Case {
        QLocale locale;
        QStringList order;
    };
    const QLocale old;
    for (const Case& c : {Case{QLocale::c(), {adrar, bechar, boumerdas, oland, zambia}},   // no order of its own
                          Case{QLocale(QLocale::German), {adrar, bechar, boumerdas, oland, zambia}},
                          Case{QLocale(QLocale::Swedish), {adrar, bechar, boumerdas, zambia, oland}}}) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        open();
        EXPECT_EQ(itemsOf(page->cityBox), c.order);
        fresh();
    }
    QLocale::setDefault(old);
}

// The manual's word on the home: the symbol's small square makes a place home, not its label.
TEST(PlacesManual, TheSymbolNotTheLabelMakesAPlaceHome)
{
    QFile f(QStringLiteral(TOLVERN_SOURCE_DIR "/clock/manual/places.htm"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(f.readAll()).simplified();
    EXPECT_FALSE(page.contains("click on a place's label", Qt::CaseInsensitive));
    EXPECT_TRUE(page.contains("click on a place's symbol does the same", Qt::CaseInsensitive));
}

// Remove from the keys leaves the focus on the places' list, marked, where the next Down chooses
// the first place; it does not jump to the cities.
TEST_F(SetUpLoc, AfterRemoveByTheKeysTheFocusStaysOnThePlaces)
{
    writeCities(install + "data/cities.db", kCities);
    open(true);
    page->show();
    QApplication::setActiveWindow(page.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    pickCity("Japan  -  Tokyo");
    page->changeRule(page->newBut);
    pickPlace(1);
    const int before = page->locBox->count();
    page->delBut->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page->delBut, Qt::Key_Space);
    EXPECT_EQ(page->locBox->count(), before - 1) << "the place went";
    EXPECT_EQ(QApplication::focusWidget(), page->locBox);
    EXPECT_TRUE(widgets::showsFocusFrame(page->locBox));
    QTest::keyClick(page->locBox, Qt::Key_Down);
    EXPECT_EQ(page->locBox->currentRow(), 0);
    EXPECT_TRUE(page->delBut->enabled()) << "the first place is chosen, its details shown";
}

// A start while another program holds the user's file: the page has no places of the file, and a
// place added is refused aloud, not shown as kept. Once the lock has gone, the next place added is
// refused too, and the program starts again to take up the file; nothing is written meanwhile.
TEST_F(SetUpLoc, APlaceAddedInARunStartedUnderAnotherProgramsLockIsRefusedUntilTheProgramStartsAgain)
{
    const QString user = userFolder() + "user.db";
    make();
    finalizeSunBase();
    int restarts = 0;
    {
        HeldFiles held({user});
        open(true);
        s->onHeldFileFree = [&restarts](const QString&) { return ++restarts > 0; };
        page->show();
        QApplication::setActiveWindow(page.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
        const auto clickNew = [this] {
            QTest::mouseClick(page->newBut, Qt::LeftButton, Qt::NoModifier, page->newBut->rect().center());
        };
        const QStringList shown = placeNames();
        messages.clear();
        clickNew();
        EXPECT_EQ(messages.join("\n").toStdString(), "The locations could not be saved: another program is using them; try again");
        EXPECT_EQ(placeNames().join(", ").toStdString(), shown.join(", ").toStdString());
        EXPECT_EQ(itemsOf(page->locBox).join(", ").toStdString(), shown.join(", ").toStdString());

        held.letGo();
        messages.clear();
        clickNew();
        QCoreApplication::processEvents();
        EXPECT_EQ(restarts, 1);
        EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
        EXPECT_EQ(placeNames().join(", ").toStdString(), shown.join(", ").toStdString());
        EXPECT_EQ(itemsOf(page->locBox).join(", ").toStdString(), shown.join(", ").toStdString());
    }
    TliteDB stored;
    ASSERT_TRUE(stored.open(user, TliteOpen::readOnly));
    QStringList names;
    stored.getColumnValues("locations", "name", QString(), names);
    EXPECT_EQ(names.join(", ").toStdString(), "London");
}
