// The places list: loading from the user database, the home place, and the places file.
#include "test_locations_host.h"

#include <QFile>
#include <QTextStream>

namespace {

// One row for the old-style table, each text kept exactly as it is stored. The fields h and v go
// to the "hjustify" and "vjustify" columns and single goes to "single line", so a test can seed
// words that the loader must map, and also words it does not know.
struct Row {
    const char* name;
    const char* zone;
    double lon, lat;
    const char* h;
    const char* v;
    const char* single;
};

// Table "locations" as an older program made it: without the columns "symbol" and "text".
void makeOldTable(TliteDB& db, std::initializer_list<Row> rows)
{
    // Six text columns get type 1 and the two coordinates get type 6. An ASSERT inside a void
    // helper only returns from the helper, so a failed finishTable still lets the calling test run
    // on to its own checks.
    db.startTable(QStringLiteral("locations"));
    for (const char* c : {"name", "zone", "hjustify", "vjustify", "single line", "url"})
        db.addField(QString::fromUtf8(c), 1);
    db.addField(QStringLiteral("long"), 6);
    db.addField(QStringLiteral("lat"), 6);
    ASSERT_GE(db.finishTable(), 0);
    // Each pass fills the named fields of one read buffer, and insertNew stores them as a new row.
    // Rows therefore go in the order of the initializer list, and "url" is never set.
    TliteRead lr(&db, QStringLiteral("locations"));
    for (const Row& r : rows) {
        lr.getnamed(QStringLiteral("name"))->setS(QString::fromUtf8(r.name));
        lr.getnamed(QStringLiteral("zone"))->setS(QString::fromUtf8(r.zone));
        lr.getnamed(QStringLiteral("long"))->setD(r.lon);
        lr.getnamed(QStringLiteral("lat"))->setD(r.lat);
        lr.getnamed(QStringLiteral("hjustify"))->setS(QString::fromUtf8(r.h));
        lr.getnamed(QStringLiteral("vjustify"))->setS(QString::fromUtf8(r.v));
        lr.getnamed(QStringLiteral("single line"))->setS(QString::fromUtf8(r.single));
        lr.insertNew();
    }
}

// Opening WriteOnly replaces any earlier content. The text goes out as UTF-8 bytes unchanged, so a
// test controls details such as "\r\n" line endings. The file closes when f leaves scope.
void writeFile(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// Gives an empty string when the file cannot be opened, so a missing file and an empty file look
// the same to the caller.
QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Collects the names in list order. getitem is only asked for indexes below count(), where it
// returns a place.
QStringList names(const Tlocations& loc)
{
    QStringList r;
    for (int i = 0; i < loc.count(); ++i)
        r << loc.getitem(i)->name;
    return r;
}

// Names with non-ASCII letters, quotes and an apostrophe. They must come back unchanged through
// the table, SQL quoting and the places file.
const QString tokyo = QString::fromUtf8("JPN|Tōkyō 東京");
const QString pub = QString::fromUtf8("IND|O'Hara's \"Pub\" — Zürich ☀");

}  // namespace

// Gives this file's tests their own suite name over the shared fixture, whose db, clock, set(),
// path() and messages the tests below use.
class PlacesData : public PlacesFixture {};

TEST_F(PlacesData, LoadReadsTheTableAddsMissingColumnsAndSetsTheHome)
{
    // The fourth row has an empty zone, the unknown words "middle" and "upper", and "Yes" with a
    // capital. It shows what the loader does with values it does not recognise: they come out as
    // codes 0 and 0 and as false.
    makeOldTable(db, {{"GBR|London", "GBR", -0.1275, 51.5072, "left", "top", "no"},
                      {"JPN|Tōkyō 東京", "JPN", 139.6917, 35.6895, "right", "bottom", "yes"},
                      {"IND|O'Hara's \"Pub\" — Zürich ☀", "IND", 77.2, 28.6, "centre", "centre", "no"},
                      {"X|odd", "", 10, -10, "middle", "upper", "Yes"}});
    set("home", tokyo);
    set("show location date", QStringLiteral("yes"));
    set("centre align labels", QStringLiteral("Yes"));
    set("map font percent", QStringLiteral("80"));

    Tlocations loc(&clock);
    // This first load both adds the two missing columns and reads all four rows, as the checks
    // right after it show.
    loc.load(&db);
    EXPECT_EQ(loc.fdb, &db);
    EXPECT_TRUE(db.columnExists(QStringLiteral("locations"), QStringLiteral("symbol")));
    EXPECT_TRUE(db.columnExists(QStringLiteral("locations"), QStringLiteral("text")));
    ASSERT_EQ(names(loc), QStringList({QStringLiteral("GBR|London"), tokyo, pub, QStringLiteral("X|odd")}));

    struct Want {
        int h, v;
        bool single;
    };
    // Expected codes for each row: left and top give 0, right gives 2, bottom gives 8 and centre
    // gives 6 on both axes. An exact "yes" sets single line, but the capitalised "Yes" of the last
    // row does not.
    const Want want[] = {{0, 0, false}, {2, 8, true}, {6, 6, false}, {0, 0, false}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loc.getitem(i)->hjustify, want[i].h);
        EXPECT_EQ(loc.getitem(i)->vjustify, want[i].v);
        EXPECT_EQ(loc.getitem(i)->singleline, want[i].single);
    }
    EXPECT_DOUBLE_EQ(loc.getitem(1)->lon, 139.6917);
    EXPECT_EQ(loc.getitem(2)->zone, QStringLiteral("IND"));
    EXPECT_TRUE(loc.showdate);
    EXPECT_FALSE(loc.centreAligned);   // only an exact "yes" turns it on
    // A map font percent of 80 comes back as 100, while the 150 set further down is kept as it is.
    EXPECT_EQ(clock.fontPercent, 100);

    // the home place moves the clock's home, zone and observer
    EXPECT_EQ(loc.home(), tokyo);
    EXPECT_EQ(clock.homePlace, tokyo);
    EXPECT_EQ(clock.homeTZid, QStringLiteral("JPN"));
    EXPECT_DOUBLE_EQ(clock.homeLong, 139.6917);
    EXPECT_DOUBLE_EQ(clock.homeLat, 35.6895);
    EXPECT_DOUBLE_EQ(clock.ob.lon(), 139.6917);
    EXPECT_DOUBLE_EQ(clock.ob.lat(), 35.6895);
    // The observer's zone is in hours, so JPN gives 9.0 here.
    EXPECT_DOUBLE_EQ(clock.ob.timeZone(), 9.0);

    // the symbol and text columns are read once they exist; a larger font percent stays
    db.setColumnValue(QStringLiteral("locations"), QStringLiteral("symbol"), QStringLiteral("`name` = 'GBR|London'"),
                      QStringLiteral("red star"));
    // The third argument is an SQL condition that picks the row to change. The second load() then
    // reads the list again and now picks up the values of the two columns it added.
    db.setColumnValue(QStringLiteral("locations"), QStringLiteral("text"), QStringLiteral("`name` = 'GBR|London'"),
                      QStringLiteral("one\ntwo"));
    set("map font percent", QStringLiteral("150"));
    loc.load(&db);
    EXPECT_EQ(loc.getitem(0)->symbolname, QStringLiteral("red star"));
    EXPECT_EQ(loc.getitem(0)->text, QStringLiteral("one\ntwo"));
    EXPECT_EQ(clock.fontPercent, 150);
    // The joined messages are printed only if the check fails, so that a failure shows what was
    // reported.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(PlacesData, LoadWithoutTableOrSettingsGivesAnEmptyListAndTheDefaultHome)
{
    Tlocations loc(&clock);
    // A place added before load() must be gone afterwards: load replaces the list and does not
    // append to it, even when there is no table to read.
    loc.add(QStringLiteral("stale"), 1, 1);
    loc.load(&db);
    EXPECT_EQ(loc.count(), 0);
    EXPECT_FALSE(loc.showdate);
    // With no "home" setting, the home becomes an empty name with zone "GBR" and latitude 51.
    // These are the same fallbacks setHome uses for an unknown name in a later test.
    EXPECT_EQ(clock.homePlace, QString());
    EXPECT_EQ(clock.homeTZid, QStringLiteral("GBR"));
    EXPECT_DOUBLE_EQ(clock.homeLat, 51);

    // makeTable is static and takes the database. It creates the full column set, including the
    // two columns that makeOldTable leaves out.
    ASSERT_TRUE(Tlocations::makeTable(&db));
    for (const char* c : {"name", "zone", "long", "lat", "hjustify", "vjustify", "single line", "url", "symbol", "text"})
        EXPECT_TRUE(db.columnExists(QStringLiteral("locations"), QString::fromUtf8(c))) << c;
}

// Another program holds the file past the wait: a look or a read that was not answered is no
// missing or empty table. Nothing is made, and the list and the home stay as they were; once the
// file is let go the table is read in full.
TEST_F(PlacesData, ATableAnotherProgramHoldsIsNeitherMadeNorReadAsEmpty)
{
    ASSERT_TRUE(Tlocations::makeTable(&db));
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO `locations` (`name`, `zone`, `long`, `lat`) VALUES "
                                          "('GBR|London', 'GBR', -0.1275, 51.5072), ('NZL|Auckland', 'NZL', 174.76, -36.85)")));
    set("home", QStringLiteral("NZL|Auckland"));
    const QStringList both = {QStringLiteral("GBR|London"), QStringLiteral("NZL|Auckland")};
    Tlocations loc(&clock);
    loc.load(&db);
    ASSERT_EQ(names(loc), both);
    ASSERT_DOUBLE_EQ(clock.homeLong, 174.76);

    // A second connection to the same file takes an exclusive lock, so every statement run through
    // db now meets a busy database.
    TliteDB other;
    ASSERT_TRUE(other.open(path("user.db"), TliteOpen::normal));
    other.RawExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
    // sqlite3_busy_handler: each statement held up gives up at once, counted
    int heldUp = 0;
    // The lambda uses the comma operator to count the call and return 0. For SQLite, 0 means stop
    // waiting and fail the statement as busy, so heldUp proves that the lock was really hit.
    sqlBase->SQLite3_BusyHandler(db.db(), [](void* n, int) { return ++*static_cast<int*>(n), 0; }, &heldUp);
    // makeTable must report failure here. It must not take the unanswered check for a missing
    // table and go on to create one.
    EXPECT_FALSE(Tlocations::makeTable(&db));
    // load runs against the lock. The checks below compare against the list and home that the
    // first load produced.
    loc.load(&db);
    EXPECT_GT(heldUp, 0) << "the reads were held up";
    EXPECT_EQ(names(loc), both);
    EXPECT_EQ(clock.homePlace, QStringLiteral("NZL|Auckland"));
    EXPECT_DOUBLE_EQ(clock.homeLong, 174.76);
    EXPECT_TRUE(messages.isEmpty()) << "nothing was tried that the lock refused: " << messages.join('\n').toStdString();
    // After COMMIT the other connection no longer holds the lock, and db's busy wait is set again
    // from its own timeout and tries.
    other.RawExecSQL(QStringLiteral("COMMIT"));
    db.setBusyWait(db.busyTimeout(), db.busyTries());

    EXPECT_TRUE(Tlocations::makeTable(&db));
    loc.load(&db);
    EXPECT_EQ(names(loc), both);
    // Exactly two rows remain, so calling makeTable on the existing table neither duplicated nor
    // dropped rows.
    EXPECT_EQ(db.GetRowCount(QStringLiteral("locations"), QString()), 2);
    EXPECT_DOUBLE_EQ(clock.homeLong, 174.76);
}

TEST_F(PlacesData, HomeNamesAPlaceOrFallsBackToZeroEastFiftyOneNorth)
{
    Tlocations loc(&clock);
    // add returns the index of the new place. The zone is then set directly on the item, because
    // add takes only a name and a position.
    const int i = loc.add(QStringLiteral("NZL|Auckland"), 174.76, -36.85);
    loc.getitem(i)->zone = QStringLiteral("NZL");
    loc.add(QStringLiteral("USA-E|New York"), -74.0, 40.7);

    loc.setHome(QStringLiteral("NZL|Auckland"));
    EXPECT_EQ(loc.home(), QStringLiteral("NZL|Auckland"));
    EXPECT_DOUBLE_EQ(clock.homeLong, 174.76);
    EXPECT_EQ(clock.homeTZid, QStringLiteral("NZL"));
    EXPECT_DOUBLE_EQ(clock.ob.timeZone(), 13.0);

    loc.setHome(QStringLiteral("nzl|auckland"));   // names compare exactly
    EXPECT_EQ(clock.homePlace, QString());
    // An unknown name clears the home name and falls back to longitude 0, latitude 51 and zone GBR
    // with offset 0. Both the clock's fields and its observer follow.
    EXPECT_DOUBLE_EQ(clock.homeLong, 0);
    EXPECT_DOUBLE_EQ(clock.homeLat, 51);
    EXPECT_DOUBLE_EQ(clock.ob.lat(), 51);
    EXPECT_EQ(clock.homeTZid, QStringLiteral("GBR"));
    EXPECT_DOUBLE_EQ(clock.ob.timeZone(), 0.0);

    // reading the home after its place was deleted resets it
    loc.setHome(QStringLiteral("NZL|Auckland"));
    // Delete does not touch the clock's home. homePlace still names the deleted place until home()
    // is read, and home() then applies the fallback, so this check has to come before the call to
    // home().
    loc.Delete(QStringLiteral("NZL|Auckland"));
    EXPECT_EQ(loc.count(), 1);
    EXPECT_EQ(clock.homePlace, QStringLiteral("NZL|Auckland"));
    EXPECT_EQ(loc.home(), QString());
    EXPECT_EQ(clock.homePlace, QString());
    EXPECT_DOUBLE_EQ(clock.homeLat, 51);
    EXPECT_DOUBLE_EQ(clock.ob.timeZone(), 0.0);
}

TEST_F(PlacesData, ListFindsDeletesAndHitsByExactNamesAndPositions)
{
    Tlocations loc(&clock);
    EXPECT_EQ(loc.add(QStringLiteral("A"), 10, 20), 0);
    EXPECT_EQ(loc.add(QStringLiteral("B"), -10, -20), 1);
    // add accepts a duplicate name and appends it. find returns the first match and compares
    // case-sensitively, so "a" is not found.
    EXPECT_EQ(loc.add(QStringLiteral("A"), 30, 40), 2);
    EXPECT_EQ(loc.find(QStringLiteral("A")), 0);
    EXPECT_EQ(loc.find(QStringLiteral("a")), -1);
    // Delete removes only the first "A". The later one, with lon 30, moves to index 1.
    loc.Delete(QStringLiteral("A"));
    ASSERT_EQ(names(loc), QStringList({QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_DOUBLE_EQ(loc.getitem(1)->lon, 30);
    // getitem returns nullptr for an index past the end and for a negative one.
    EXPECT_EQ(loc.getitem(2), nullptr);
    EXPECT_EQ(loc.getitem(-1), nullptr);
    // hit(lon, lat, r): B at (-10, -20) is 0.5 off in each coordinate and is hit. The second A at
    // (30, 40) is 0.6 off in longitude and is not.
    EXPECT_EQ(loc.hit(-10.5, -19.5, 0.5), 0);
    EXPECT_EQ(loc.hit(29.4, 40, 0.5), -1);
    loc.clear();
    EXPECT_EQ(loc.count(), 0);

    // a list may own the clock state's link
    struct Link : FakeClock {
        bool* gone;
        explicit Link(bool* g) : gone(g) {}
        ~Link() override { *gone = true; }
    };
    bool gone = false;
    // This constructor takes the clock by unique_ptr, which gives the list ownership. setHome
    // makes the list use the owned clock before the list is destroyed.
    auto owned = std::make_unique<Tlocations>(std::make_unique<Link>(&gone));
    owned->add(QStringLiteral("A"), 0, 0);
    owned->setHome(QStringLiteral("A"));
    owned.reset();
    EXPECT_TRUE(gone);
}

TEST_F(PlacesData, PlacesFileRoundTripKeepsNamesZonesPositionsSymbolsNotesAndJustification)
{
    ASSERT_TRUE(Tlocations::makeTable(&db));
    Tlocations loc(&clock);
    loc.load(&db);
    struct P {
        QString name, zone, symbol, text;
        double lon, lat;
        int h, v;
        bool single;
    };
    // The fourth name carries SQL syntax and quotes and must round-trip as plain text. Its
    // longitude -180 and latitude -90 are the edges of the globe.
    const std::vector<P> places = {
        {QStringLiteral("GBR|London"), QStringLiteral("GBR"), QString(), QString(), -0.127758, 51.507351, 0, 0, false},
        {pub, QStringLiteral("IND"), QStringLiteral("red star"), QStringLiteral("first line\nsecond = line"), 77.20901,
         28.61393, 2, 8, false},
        {tokyo, QStringLiteral("JPN"), QStringLiteral("file logo.png"), QString(), 139.6917, 35.6895, 6, 6, true},
        {QStringLiteral("x'); DROP TABLE locations; --"), QString(), QStringLiteral("none"), QStringLiteral("n"), -180,
         -90, 0, 8, false},
    };
    for (const P& p : places) {
        Tlocation* l = loc.getitem(loc.add(p.name, p.lon, p.lat));
        l->zone = p.zone;
        l->symbolname = p.symbol;
        l->text = p.text;
        l->hjustify = p.h;
        l->vjustify = p.v;
        l->singleline = p.single;
    }
    const QString file = path("places.txt");
    ASSERT_TRUE(loc.SaveToFile(file));
    const QString text = readFile(file);
    // There is one "[location N]" section per place, numbered from 1, with a blank line after
    // each. Coordinates get four decimals: -0.127758 is written as -0.1278 and 51.507351 as
    // 51.5074. An empty symbol writes no line.
    EXPECT_TRUE(text.startsWith(QStringLiteral("[location 1]\nname=GBR|London\nzone=GBR\nlong=-0.1278\nlat=51.5074\n\n"
                                               "[location 2]\n")))
        << text.toStdString();
    // A note goes on one line with "|" for each line break, and an "=" inside the value stays as
    // it is. Justification is written as words, so 8 becomes bottom and 2 becomes right.
    EXPECT_TRUE(text.contains(QStringLiteral("text=first line|second = line\nvjustify=bottom\nhjustify=right\n")));
    // A singleline of true writes "single line=yes", and code 6 is written as centre for both
    // axes.
    EXPECT_TRUE(text.contains(QStringLiteral("single line=yes\nvjustify=centre\nhjustify=centre\n")));
    // Only the three places with a non-empty symbol get a "symbol=" line.
    EXPECT_EQ(text.count(QStringLiteral("symbol=")), 3);
    // The last place has vjustify 8, so the file ends with its "bottom" line and the closing blank
    // line.
    EXPECT_TRUE(text.endsWith(QStringLiteral("vjustify=bottom\n\n")));

    // into another user database, replacing what it had
    TliteDB other;
    ASSERT_TRUE(other.open(path("other.db"), TliteOpen::normal));
    ASSERT_TRUE(Tlocations::makeTable(&other));
    Tlocations back(&clock);
    back.load(&other);
    back.add(QStringLiteral("dropped"), 0, 0);
    // With false the import replaces the list. "dropped", added after load(), is gone, and the
    // count equals the number of places written.
    back.loadfromfile(file, false);
    ASSERT_EQ(back.count(), int(places.size()));
    for (int i = 0; i < back.count(); ++i) {
        SCOPED_TRACE(i);
        const Tlocation& l = *back.getitem(i);
        const P& p = places[i];
        EXPECT_EQ(l.name, p.name);
        EXPECT_EQ(l.zone, p.zone);
        EXPECT_NEAR(l.lon, p.lon, 0.00005);
        EXPECT_NEAR(l.lat, p.lat, 0.00005);
        // Positions come back as exactly round(p * 10000) / 10000, so 77.20901 reads back as
        // 77.2090.
        EXPECT_DOUBLE_EQ(l.lon, std::round(p.lon * 10000) / 10000);
        EXPECT_EQ(l.symbolname, p.symbol);
        EXPECT_EQ(l.text, p.text);
        EXPECT_EQ(l.hjustify, p.h);
        EXPECT_EQ(l.vjustify, p.v);
        EXPECT_EQ(l.singleline, p.single);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // an empty list writes no file
    Tlocations none(&clock);
    // SaveToFile still reports success for an empty list, even though no file is made.
    EXPECT_TRUE(none.SaveToFile(path("none.txt")));
    EXPECT_FALSE(QFile::exists(path("none.txt")));

    // a file that cannot be written is reported, not passed over
    LogCapture log;
    // The path goes through a folder that does not exist. SaveToFile returns false, and one
    // captured log entry is expected to carry both the path and the words of the failure.
    EXPECT_FALSE(loc.SaveToFile(path("no folder/places.txt")));
    EXPECT_EQ(LogCapture::with({"no folder/places.txt", "could not be written"}).size(), 1);
}

TEST_F(PlacesData, ImportUpdatesOrReplacesAndTakesDefaultsForMissingValues)
{
    makeOldTable(db, {{"A", "JPN", 1, 1, "right", "bottom", "yes"}, {"O'Brien's", "IND", 2, 2, "left", "top", "no"}});
    Tlocations loc(&clock);
    loc.load(&db);

    const QString file = path("in.txt");
    // The reader must cope with a ";" comment line, CRLF endings, a section name other than
    // "location N", spaces around "=", a comma as the decimal mark, the key "Name" with a capital,
    // and a repeated "symbol" key.
    writeFile(file, QStringLiteral("; a comment line\r\n[whatever]\r\nname=O'Brien's\r\nlong = 20,5\r\nzone=NZL\r\n\r\n"
                                   "[location 9]\r\nName=C\r\nlat=-30.25\r\nsymbol=blue diamond\r\nsymbol=second\r\n"));
    // With keeping set to true, the place that has the same name is updated where it stands, and a
    // new name is appended at the end.
    loc.loadfromfile(file, true);
    ASSERT_EQ(names(loc), QStringList({QStringLiteral("A"), QStringLiteral("O'Brien's"), QStringLiteral("C")}));
    const Tlocation& a = *loc.getitem(0);
    // A is not in the file, so it keeps the right justification, code 2, that it loaded with.
    EXPECT_EQ(a.hjustify, 2);   // untouched
    const Tlocation& b = *loc.getitem(1);
    EXPECT_DOUBLE_EQ(b.lon, 20.5);
    // A key missing from a section takes its default even when an existing place is updated, so
    // O'Brien's loaded latitude of 2 becomes 0.
    EXPECT_DOUBLE_EQ(b.lat, 0);
    EXPECT_EQ(b.zone, QStringLiteral("NZL"));
    const Tlocation& c = *loc.getitem(2);
    EXPECT_DOUBLE_EQ(c.lat, -30.25);
    // A new place with no zone, justification or single-line key gets zone GBR, codes 0 and single
    // line off. Of the two symbol lines, the first one wins.
    EXPECT_EQ(c.zone, QStringLiteral("GBR"));
    EXPECT_EQ(c.symbolname, QStringLiteral("blue diamond"));
    EXPECT_EQ(c.hjustify, 0);
    EXPECT_EQ(c.vjustify, 0);
    EXPECT_FALSE(c.singleline);

    // without keeping, the table holds only the file's places
    loc.loadfromfile(file, false);
    // Replacing also rewrites the table. A fresh read finds two rows, so A was deleted from the
    // database as well as from the list.
    EXPECT_EQ(names(loc), QStringList({QStringLiteral("O'Brien's"), QStringLiteral("C")}));
    TliteRead lr(&db, QStringLiteral("locations"));
    EXPECT_EQ(lr.count(), 2);

    // a file without sections changes nothing
    writeFile(file, QStringLiteral("name=Z\nlong=5\n"));
    // Lines before any section header are ignored, so this file holds no place at all. Like the
    // missing file on the next line, it leaves the list and the table as they were, and neither
    // call adds to messages.
    loc.loadfromfile(file, false);
    loc.loadfromfile(path("missing.txt"), false);
    EXPECT_EQ(names(loc), QStringList({QStringLiteral("O'Brien's"), QStringLiteral("C")}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(PlacesData, AKeepingImportUpdatesTheRowsTheListShowsAndLeavesTheRowsItSkips)
{
    makeOldTable(db, {{"Dup", "GBR", 500, 0, "left", "top", "no"},      // off the globe: not in the list
                      {"Dup", "GBR", 1, 1, "left", "top", "no"},
                      {"Hidden", "GBR", 0, 95, "left", "top", "no"}});  // off the globe too
    Tlocations loc(&clock);
    {
        LogCapture log;
        // The capture covers only this load, which is expected to report the two rows it leaves
        // out.
        loc.load(&db);
    }
    ASSERT_EQ(names(loc), QStringList({QStringLiteral("Dup")}));

    const QString file = path("in.txt");
    // Both names already have rows in the table. Only the second Dup is in the list, and Hidden
    // exists only in a skipped row.
    writeFile(file, QStringLiteral("[location 1]\nname=Dup\nlong=2\nlat=2\n\n[location 2]\nname=Hidden\nlong=3\nlat=3\n"));
    {
        LogCapture log;
        // A keeping import matches names against the list, not the table. Dup updates the row the
        // list shows, and Hidden becomes a new row because its only row was skipped.
        loc.loadfromfile(file, true);
    }
    // the place shown took the file's values; the name shown only in the file is a new place
    EXPECT_EQ(names(loc), QStringList({QStringLiteral("Dup"), QStringLiteral("Hidden")}));
    EXPECT_DOUBLE_EQ(loc.getitem(0)->lon, 2);
    EXPECT_DOUBLE_EQ(loc.getitem(1)->lon, 3);
    // and the rows the list skips are as they were
    QStringList rows;
    TliteRead lr(&db, QStringLiteral("locations"));
    // Reading in ROWID order gives the insert order. The skipped rows still hold 500 and 95, and
    // the new Hidden row comes last.
    ASSERT_TRUE(lr.StartRead(QString(), QStringLiteral("ROWID")));
    while (lr.nextRow())
        rows << lr.getnamed(QStringLiteral("name"))->s() + QLatin1Char(' ') + lr.getnamed(QStringLiteral("long"))->s()
                    + QLatin1Char(' ') + lr.getnamed(QStringLiteral("lat"))->s();
    EXPECT_EQ(rows, QStringList({QStringLiteral("Dup 500 0"), QStringLiteral("Dup 2 2"), QStringLiteral("Hidden 0 95"),
                                 QStringLiteral("Hidden 3 3")}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(PlacesData, PositionsOffTheGlobeAreRefusedAtImportAndAtLoadNamingTheirPlace)
{
    makeOldTable(db, {{"Kept", "GBR", 10, 10, "left", "top", "no"}});
    Tlocations loc(&clock);
    loc.load(&db);
    const QString file = path("in.txt");
    writeFile(file, QStringLiteral("[location 1]\nname=Far\nlong=1e300\nlat=0\n\n"
                                   "[location 2]\nname=Edge\nlong=-180\nlat=90\n\n"
                                   "[location 3]\nname=South\nlong=0\nlat=-90.5\n\n"
                                   "[location 4]\nname=Huge\nlong=1e400\n\n"
                                   "[location 5]\nname=Inf\nlat=inf\n\n"
                                   "[location 6]\nname=NaN\nlong=nan\n\n"
                                   "[location 7]\nname=Wrap\nlong=180.0001\n\n"
                                   "[location 8]\nname=Words\nlong=east\nlat=north\n\n"));
    {
        LogCapture log;
        loc.loadfromfile(file, true);
        // Each refused section is named by its 1-based number and its name. 1e300 prints as
        // 1e+300, 1e400 overflows to inf when read, and 180.0001 is refused although the message
        // shows 180. Edge and Words are accepted, so six of the eight sections log a line.
        EXPECT_EQ(LogCapture::with({"in.txt", "section 1 (\"Far\")", "longitude 1e+300 is outside -180..180"}).size(), 1)
            << LogCapture::lines().join('\n').toStdString();
        EXPECT_EQ(LogCapture::with({"section 3 (\"South\")", "latitude -90.5 is outside -90..90"}).size(), 1);
        EXPECT_EQ(LogCapture::with({"section 4 (\"Huge\")", "longitude inf"}).size(), 1);
        EXPECT_EQ(LogCapture::with({"section 5 (\"Inf\")", "latitude inf"}).size(), 1);
        EXPECT_EQ(LogCapture::with({"section 6 (\"NaN\")", "longitude nan"}).size(), 1);
        EXPECT_EQ(LogCapture::with({"section 7 (\"Wrap\")", "longitude 180"}).size(), 1);
        EXPECT_EQ(LogCapture::lines().size(), 6);
    }
    // the edges of the globe are on it; a value that is no number takes the default 0
    EXPECT_EQ(names(loc), QStringList({QStringLiteral("Kept"), QStringLiteral("Edge"), QStringLiteral("Words")}));
    EXPECT_DOUBLE_EQ(loc.getitem(1)->lon, -180);
    EXPECT_DOUBLE_EQ(loc.getitem(1)->lat, 90);
    // Words had "east" and "north", which are not numbers, so both became 0.
    EXPECT_DOUBLE_EQ(loc.getitem(2)->lon, 0);

    // a file whose every place is refused changes nothing, even when it would replace the list
    writeFile(file, QStringLiteral("[a]\nname=Far\nlong=1e300\n"));
    {
        LogCapture log;
        // Every section here is refused, so the replacing import leaves the list untouched, and
        // its single log line is the one for Far.
        loc.loadfromfile(file, false);
        EXPECT_EQ(LogCapture::lines().size(), 1);
    }
    EXPECT_EQ(names(loc), QStringList({QStringLiteral("Kept"), QStringLiteral("Edge"), QStringLiteral("Words")}));

    // rows that reached the table some other way are left out at load, and stay in the table
    const QString rows = QStringLiteral("INSERT INTO \"locations\" (\"name\", \"long\", \"lat\") VALUES ");
    // These rows go in directly, past the import's checks. They get rowids 4, 5 and 6, after the
    // three places kept so far.
    ASSERT_TRUE(db.ExecSQL(rows + QStringLiteral("('Bad east', 1e300, 0)")));
    ASSERT_TRUE(db.ExecSQL(rows + QStringLiteral("('Bad north', 0, 91)")));
    ASSERT_TRUE(db.ExecSQL(rows + QStringLiteral("('After', 5, 5)")));
    {
        LogCapture log;
        loc.load(&db);
        // The load names the table and the row, here row 4 ("Bad east") of the table, and shows
        // the value as it was read.
        EXPECT_EQ(LogCapture::with({"\"locations\"", "row 4 (\"Bad east\")", "longitude 1e+300"}).size(), 1)
            << LogCapture::lines().join('\n').toStdString();
        EXPECT_EQ(LogCapture::with({"row 5 (\"Bad north\")", "latitude 91"}).size(), 1);
    }
    EXPECT_EQ(names(loc), QStringList({QStringLiteral("Kept"), QStringLiteral("Edge"), QStringLiteral("Words"),
                                       QStringLiteral("After")}));
    // each place keeps its own row, past the rows left out
    std::vector<qint64> rowids;
    for (int i = 0; i < loc.count(); ++i)
        rowids.push_back(loc.getitem(i)->rowid);
    // Each place keeps its own rowid. After keeps 6 although it is the fourth place, so a rowid is
    // not a list index.
    EXPECT_EQ(rowids, std::vector<qint64>({1, 2, 3, 6}));
    TliteRead lr(&db, QStringLiteral("locations"));
    // The two refused rows are still in the table, which makes six rows in all.
    EXPECT_EQ(lr.count(), 6);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(PlacesData, APlacesFileBeyondTheSizeLimitIsNotRead)
{
    makeOldTable(db, {{"Kept", "GBR", 10, 10, "left", "top", "no"}});
    Tlocations loc(&clock);
    loc.load(&db);
    const QString file = path("big.txt");
    // The header is 40 bytes. With the 4 MiB note and the newline, the file is 4194345 bytes,
    // which is over the limit.
    QByteArray text = "[location 1]\nname=New\nlong=1\nlat=1\ntext=";
    text += QByteArray(4 * 1024 * 1024, 'x');
    text += "\n";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    {
        LogCapture log;
        loc.loadfromfile(file, false);
        EXPECT_EQ(LogCapture::with({"big.txt", "larger than 4 MB"}).size(), 1)
            << LogCapture::lines().join('\n').toStdString();
    }
    // The refused file leaves the list as it was, even though false asked for the list to be
    // replaced.
    EXPECT_EQ(names(loc), QStringList({QStringLiteral("Kept")}));

    // just within the limit it is read
    text.chop(text.size() - 4 * 1024 * 1024 + 1);
    text += "\n";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    loc.loadfromfile(file, false);
    EXPECT_EQ(names(loc), QStringList({QStringLiteral("New")}));
}

TEST_F(PlacesData, NotesKeepTheirBarsAndBackslashesThroughTheFileAndOlderFilesReadAsBefore)
{
    ASSERT_TRUE(Tlocations::makeTable(&db));
    Tlocations loc(&clock);
    loc.load(&db);
    const QStringList notes = {
        QStringLiteral("a|b"),           QStringLiteral("line\nwith | bar"), QStringLiteral("C:\\temp\\x"),
        QStringLiteral("end\\"),         QStringLiteral("back\\\nslash"),     QStringLiteral("two\\\\|\\|"),
        QStringLiteral("crlf\r\nnext"),  QStringLiteral("|"),
    };
    for (int i = 0; i < notes.size(); ++i)
        loc.getitem(loc.add(QStringLiteral("P%1").arg(i), i, i))->text = notes[i];
    const QString file = path("notes.txt");
    loc.SaveToFile(file);
    const QString text = readFile(file);
    // notes without a bar or a backslash before one are written as they always were
    EXPECT_TRUE(text.contains(QStringLiteral("text=C:\\temp\\x\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("text=end\\\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("text=crlf|next\n")));
    // A bar inside a note is written as backslash-bar so that it is not read as a line break.
    // "C:\temp\x" and "end\", which have no bar after a backslash, are written unchanged, and a
    // CRLF becomes one plain bar.
    EXPECT_TRUE(text.contains(QStringLiteral("text=a\\|b\n")));

    loc.loadfromfile(file, false);
    ASSERT_EQ(loc.count(), notes.size());
    // Read back, each note equals the original with CRLF turned into LF, since the file has only
    // one kind of line break.
    for (int i = 0; i < notes.size(); ++i)
        EXPECT_EQ(loc.getitem(i)->text, QString(notes[i]).replace(QStringLiteral("\r\n"), QStringLiteral("\n")))
            << notes[i].toStdString();

    // a file written before notes were escaped: every bar is a line break, backslashes stay
    writeFile(file, QStringLiteral("[location 1]\nname=Old\ntext=one|two|C:\\dir\\x|\n"));
    loc.loadfromfile(file, false);
    ASSERT_EQ(loc.count(), 1);
    // The trailing bar of the old line gives the trailing newline.
    EXPECT_EQ(loc.getitem(0)->text, QStringLiteral("one\ntwo\nC:\\dir\\x\n"));
}
