// The clock state: first run and settings, zones and local times, the per-second schedule, the
// backup, and the shipped database's cache of the zone bitmap.
#include "test_base_support.h"
#include "s_locations.h"
#include "held_files.h"
#include "immutable.h"
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using namespace clocktest;

namespace {

int offsetNow(const QString& windowsZone)
{
    const TDateTime now = dateMan->GMT();
    return roundEven((dateMan->localtimeFromName(windowsZone, now) - now) * 1440);
}

int listed(const TsunBase& s, const QString& id)
{
    const int i = s.tzdiff.strings.indexOf(id);
    return i < 0 ? -99999 : s.tzdiff.ids[i];
}

QStringList keysOf(TliteDB& db, const QString& table)
{
    QStringList keys;
    db.getColumnValues(table, "key", QString(), keys);
    return keys;
}

} // namespace

TEST_F(ClockTest, FirstRunSeedsTheUserDatabaseOnce)
{
    TsunBase* s = make();
    ASSERT_TRUE(QFile::exists(userFolder() + "user.db"));
    EXPECT_EQ(s->userDB->GetRowCount("locations", QString()), 1);
    // only the rows with a value, and without the pictures
    EXPECT_EQ(keysOf(*s->userDB, "ini"), QStringList{"cloud url"});
    EXPECT_EQ(s->ini->readIni("cloud url", ""), "http://127.0.0.1:9/clouds/clouds_2048.jpg");
    EXPECT_TRUE(s->userDB->isColumnNull("ini", "blob", "`key` = 'cloud url'"));

    s->ini->writeIni("cloud url", "mine");
    s->userDB->Delete("locations", QString());
    s = make();
    EXPECT_EQ(s->ini->readIni("cloud url", ""), "mine");
    EXPECT_EQ(s->userDB->GetRowCount("locations", QString()), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(ClockTest, FirstRunWithoutSeedTables)
{
    writeMapDatabase(mapFile(), 720);
    {
        TliteDB db;
        ASSERT_TRUE(db.open(mapFile(), TliteOpen::normal));
        db.deleteTable("locations");
        db.deleteTable("ini");
    }
    TsunBase* s = make();
    ASSERT_TRUE(s->userDB->tableExists("locations"));
    for (const char* c : {"name", "zone", "long", "lat", "hjustify", "vjustify", "single line", "url", "symbol", "text"})
        EXPECT_TRUE(s->userDB->columnExists("locations", c)) << c;
    EXPECT_TRUE(s->userDB->tableExists("ini"));
    EXPECT_TRUE(s->userDB->tableExists("maps"));
}

TEST_F(ClockTest, SettingsAndTheirTwoReadingsOfYesAndNo)
{
    TsunBase* s = make();
    EXPECT_TRUE(s->showLatLong);
    EXPECT_FALSE(s->wantclouds);
    EXPECT_TRUE(s->showSunAndMoon);
    EXPECT_EQ(s->LLintensity, 22);
    EXPECT_EQ(s->TZopacity, 0);
    EXPECT_EQ(s->skyOption, -1);
    EXPECT_EQ(s->rotateInterval, 1);
    EXPECT_EQ(s->nightBackgroundIntensity, 100);

    const std::pair<const char*, const char*> values[] = {
        {"show grid lines", "maybe"}, {"show clouds", "maybe"}, {"show sun and moon", "no"},
        {"use 24 hour format", "yes"}, {"wall display", "Yes"},  {"rotate interval", "0"},
        {"grid line intensity", "35"}, {"time zone intensity", "abc"}, {"sky orientation", "270"},
        {"saver option", "3"},          {"locations on year clock", "no"}};
    for (const auto& [k, v] : values) s->ini->writeIni(k, v);
    s = make();
    EXPECT_TRUE(s->showLatLong);      // on unless exactly "no"
    EXPECT_FALSE(s->wantclouds);      // on only when exactly "yes"
    EXPECT_FALSE(s->showSunAndMoon);
    EXPECT_TRUE(s->use24);
    EXPECT_FALSE(s->isWall());
    EXPECT_EQ(s->rotateInterval, 1);
    EXPECT_EQ(s->LLintensity, 35);
    EXPECT_EQ(s->TZopacity, 0);
    EXPECT_EQ(s->skyOption, 270);
    EXPECT_EQ(s->saverChoice, 3);
    EXPECT_FALSE(s->locationsOnClock);
}

TEST_F(ClockTest, ZoneOffsetsAndTheHomeZone)
{
    TsunBase* s = make();
    EXPECT_EQ(s->tzdiff.strings, (QStringList{"GBR", "IND", "USE", "ANT", "SAM", "ISL", "JPN", "UTC"}));
    EXPECT_EQ(listed(*s, "GBR"), offsetNow("GMT Standard Time"));   // the first row of an id counts
    EXPECT_EQ(listed(*s, "IND"), 330);
    EXPECT_EQ(listed(*s, "JPN"), 540);
    EXPECT_EQ(listed(*s, "ISL"), 0);
    EXPECT_EQ(listed(*s, "USE"), offsetNow("Eastern Standard Time"));
    EXPECT_EQ(listed(*s, "UTC"), 0);

    EXPECT_EQ(s->homeTZid(), "GBR");
    s->setHomeTZid("UTC");
    EXPECT_EQ(s->homeTZname, "UTC- Zulu Time");
    EXPECT_EQ(s->homeTZdiff(), 0);
    s->setHomeTZid("GBR");
    EXPECT_EQ(s->homeTZname, "W. Europe Standard Time");   // the last row of the id
    EXPECT_EQ(s->homeTZdiff(), offsetNow("GMT Standard Time"));
    s->setHomeTZid("IND");
    EXPECT_EQ(s->homeTZname, "India Standard Time");
    EXPECT_EQ(s->homeTZdiff(), 330);
    EXPECT_DOUBLE_EQ(s->homeTZdiffDT(), 330 / 1440.0);

    // an id the list does not know: the computer's own offset, for the observer and the pages alike
    s->setHomeTZid("XYZ");
    EXPECT_EQ(s->homeTZname, "India Standard Time");
    const int machine = roundEven((dateMan->LocalTime() - dateMan->GMT()) * 1440);
    EXPECT_EQ(s->homeTZdiff(), machine);
    s->setGmt(dateMan->gmtSystemTime());
    EXPECT_DOUBLE_EQ(s->ob->timeZone(), machine / 60.0);
}

TEST_F(ClockTest, LocalTimeInZonesAndAtPoints)
{
    TsunBase* s = make();
    s->setGmt(at(2024, 6, 21, 12, 0, 3));
    const TDateTime t = s->GMTdt();
    EXPECT_DOUBLE_EQ(s->LocalTime("IND"), t + 330 / 1440.0);
    EXPECT_DOUBLE_EQ(s->LocalTime("ind"), t + 330 / 1440.0);
    EXPECT_DOUBLE_EQ(s->LocalTime("XYZ"), t);

    struct Case { double lon, lat; const char* place; int minutes; };
    const Case cases[] = {
        {-0.1, 51.5, "London", listed(*s, "GBR")},
        {77, 28, "Delhi", 330},
        {70, 22, "Tokyo", 540},          // the later row is drawn over the earlier
        {-74, 40.7, "New York", listed(*s, "USE")},
        {0, 0, "", 0},                   // no zone: UTC
        {180, -45, "Apia", listed(*s, "SAM")},   // 180 E is the left edge again
        {-180, -45, "Apia", listed(*s, "SAM")},
        {30, -90, "Antarctica", 0},      // the pole is the last row
    };
    for (const Case& k : cases) {
        const TDateTime local = s->LocalTime(k.lon, k.lat);
        EXPECT_EQ(s->place(), QString(k.place)) << k.lon << " " << k.lat;
        EXPECT_EQ(roundEven((local - t) * 1440), k.minutes) << k.place;
    }
}

TEST_F(ClockTest, ScheduleOfTheSecond)
{
    TsunBase* s = make();
    EXPECT_FALSE(s->initialized);
    s->setGmt(at(2024, 6, 21, 12, 0, 10));   // the first write does everything at once
    EXPECT_TRUE(s->initialized);
    EXPECT_EQ(s->fmonth, 6);
    EXPECT_NEAR(s->sunLat(), 23.44, 0.05);
    EXPECT_NEAR(std::remainder(s->sunLong(), 360), 0, 1);

    s->setGmt(at(2024, 12, 21, 12, 0, 10));
    EXPECT_NEAR(s->sun->SunDec * 180 / M_PI, 23.44, 0.05);   // not recomputed at second 10
    s->setGmt(at(2024, 12, 21, 12, 0, 13));
    EXPECT_NEAR(s->sun->SunDec * 180 / M_PI, -23.44, 0.05);  // sun and moon at seconds 3, 8, 13 ...
    EXPECT_NEAR(s->sunLat(), 23.44, 0.05);                   // masks and month only at 33
    EXPECT_EQ(s->fmonth, 6);
    s->setGmt(at(2024, 12, 21, 12, 0, 33));
    EXPECT_NEAR(s->sunLat(), -23.44, 0.05);
    EXPECT_EQ(s->fmonth, 12);

    s->setFixedTime(dateMan->EncodeDateTime(2024, 3, 20, 12, 0, 7));
    EXPECT_TRUE(s->initialized);
    EXPECT_NEAR(s->sunLat(), 0, 0.3);
    EXPECT_EQ(s->fmonth, 3);
}

TEST_F(ClockTest, SubLunarPointDoesNotDependOnTheHome)
{
    TsunBase* s = make();
    const TDateTime moment = dateMan->EncodeDateTime(2024, 2, 10, 6, 0, 0);
    s->setHomeLat(60);
    s->setHomeLong(100);
    s->setFixedTime(moment);
    const double lat1 = s->moonLat(), lon1 = s->moonLong();
    EXPECT_DOUBLE_EQ(lat1, s->sun->MoonGeoDec * 180 / M_PI);
    EXPECT_GT(std::fabs(s->sun->MoonDec - s->sun->MoonGeoDec) * 180 / M_PI, 0.1);   // parallax of a far-north home
    s->setHomeLat(-40);
    s->setHomeLong(-70);
    s->setFixedTime(moment);
    EXPECT_NEAR(s->moonLat(), lat1, 1e-9);
    EXPECT_NEAR(std::remainder(s->moonLong() - lon1, 360), 0, 1e-6);
}

TEST_F(ClockTest, ZoneOffsetsAreReadAtTheFirstTickOfEachMinute)
{
    TsunBase* s = make();
    s->setGmt(at(2024, 6, 21, 12, 21, 3));
    s->tzdiff.clear();
    s->setGmt(at(2024, 6, 21, 12, 21, 43));
    s->setGmt(at(2024, 6, 21, 12, 21, 59));
    EXPECT_EQ(s->tzdiff.count(), 0);
    s->setGmt(at(2024, 6, 21, 12, 22, 0));
    EXPECT_EQ(s->tzdiff.count(), 8);
    s->tzdiff.clear();
    s->setGmt(at(2024, 6, 21, 12, 22, 30));   // once a minute
    EXPECT_EQ(s->tzdiff.count(), 0);
    s->setGmt(at(2024, 6, 21, 12, 24, 17));   // missed seconds are caught up
    EXPECT_EQ(s->tzdiff.count(), 8);
}

// A change of daylight saving reaches the home offset, the observer's zone (which the time strip
// and the analogue clock read) and every zone's local time in the second it happens: London
// leaves summer time at 01:00 UTC on 25 October 2026 and starts it at 01:00 UTC on 28 March 2027;
// New York starts at 07:00 UTC on 14 March 2027, 2:00 local becoming 3:00.
TEST_F(ClockTest, DaylightSavingChangesShowInTheirSecond)
{
    TsunBase* s = make();
    s->setHomeTZid("GBR");
    struct Step {
        SYSTEMTIME t;
        int home;                      // home's offset, minutes
        int newYork;                   // New York's local time, minutes after midnight
    };
    const Step steps[] = {
        {at(2026, 10, 25, 0, 59, 30), 60, 20 * 60 + 59},
        {at(2026, 10, 25, 0, 59, 59), 60, 20 * 60 + 59},
        {at(2026, 10, 25, 1, 0, 0), 0, 21 * 60},
        {at(2026, 10, 25, 1, 0, 42), 0, 21 * 60},
        {at(2027, 3, 14, 6, 59, 10), 0, 60 + 59},
        {at(2027, 3, 14, 6, 59, 59), 0, 60 + 59},
        {at(2027, 3, 14, 7, 0, 0), 0, 3 * 60},
        {at(2027, 3, 14, 7, 0, 59), 0, 3 * 60},
        {at(2027, 3, 28, 0, 59, 0), 0, 20 * 60 + 59},
        {at(2027, 3, 28, 0, 59, 59), 0, 20 * 60 + 59},
        {at(2027, 3, 28, 1, 0, 0), 60, 21 * 60},
        {at(2027, 3, 28, 1, 0, 31), 60, 21 * 60},
    };
    for (const Step& k : steps) {
        s->setGmt(k.t);
        const QString when = QString::number(k.t.wMonth) + "/" + QString::number(k.t.wDay) + " " +
                             QString::number(k.t.wHour) + ":" + QString::number(k.t.wMinute) + ":" +
                             QString::number(k.t.wSecond);
        EXPECT_EQ(s->homeTZdiff(), k.home) << when.toStdString();
        EXPECT_DOUBLE_EQ(s->ob->timeZone(), k.home / 60.0) << when.toStdString();
        int y, mo, d, h, mi, sec;
        // a place in New York, by its zone and by its position
        dateMan->DecodeDateTime(s->LocalTime("USE"), y, mo, d, h, mi, sec);
        EXPECT_EQ(h * 60 + mi, k.newYork) << when.toStdString();
        dateMan->DecodeDateTime(s->LocalTime(-74, 40.7), y, mo, d, h, mi, sec);
        EXPECT_EQ(h * 60 + mi, k.newYork) << when.toStdString();
    }
}

// The zone tint's picture (a map's size) is held only while the tint is on: switched off in the
// set-up, the next map lets it go, and the hourly redraw of the tint at minute 20 makes none.
TEST_F(ClockTest, ZoneTintSwitchedOffLetsItsPictureGo)
{
    TsunBase* s = make();
    s->setGmt(at(2024, 6, 21, 12, 19, 3));
    s->TZopacity = 30;
    s->finished();
    ASSERT_FALSE(s->tzBm.isNull());

    s->TZopacity = 0;      // as the set-up switches it off: the next map is made afresh
    s->preparedStep = 0;
    s->finished();
    EXPECT_TRUE(s->tzBm.isNull());
    s->setGmt(at(2024, 6, 21, 12, 20, 43));
    EXPECT_TRUE(s->tzBm.isNull());
    EXPECT_TRUE(s->letGoFinished()) << "an untinted map goes once its page is drawn";
}

TEST_F(ClockTest, BackupOnlyWhenItsFileExists)
{
    productName = "Quorvel";
    TsunBase* s = make();
    s->ini->writeIni("language", "Deutsch");
    finalizeSunBase();
    const QString backup = userFolder() + "Tolvern Brivane 7 backup.db";
    EXPECT_FALSE(QFile::exists(backup));

    { TliteDB created; ASSERT_TRUE(created.open(backup, TliteOpen::normal)); }
    make();
    finalizeSunBase();
    {
        TliteDB db;
        ASSERT_TRUE(db.open(backup, TliteOpen::readOnly));
        EXPECT_EQ(db.GetRowCount("locations", QString()), 1);
        EXPECT_EQ(db.getColumnValue("ini", "value", "`key` = 'language'"), "Deutsch");
        EXPECT_EQ(db.getColumnValue("ini", "value", "`key` = 'cloud url'"), "http://127.0.0.1:9/clouds/clouds_2048.jpg");
        EXPECT_TRUE(db.isColumnNull("ini", "blob", "`key` = 'cloud url'"));
    }

    // not as the screen saver
    isSaver = true;
    s = make();
    s->ini->writeIni("language", "Français");
    finalizeSunBase();
    {
        TliteDB db;
        ASSERT_TRUE(db.open(backup, TliteOpen::readOnly));
        EXPECT_EQ(db.getColumnValue("ini", "value", "`key` = 'language'"), "Deutsch");
    }

    // the program file's name, which a session started with a switch runs under, is the clock's
    isSaver = false;
    productName = "quorvel";
    s = make();
    s->ini->writeIni("language", "Dansk");
    finalizeSunBase();
    {
        TliteDB db;
        ASSERT_TRUE(db.open(backup, TliteOpen::readOnly));
        EXPECT_EQ(db.getColumnValue("ini", "value", "`key` = 'language'"), "Dansk");
    }
    EXPECT_FALSE(QFile::exists(userFolder() + "quorvel backup.db"));

    // a product name that would leave the per-user folder names no file
    productName = "../escaped";
    const QString outside = root + "user/Tolvern/escaped backup.db";
    { TliteDB created; ASSERT_TRUE(created.open(outside, TliteOpen::normal)); }
    make();
    finalizeSunBase();
    TliteDB db;
    ASSERT_TRUE(db.open(outside, TliteOpen::readOnly));
    EXPECT_FALSE(db.tableExists("locations"));
}

namespace {

void cutTo(const QString& file, qint64 size, const QByteArray& head)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(size));
    if (!head.isEmpty()) {
        ASSERT_EQ(f.write(head), head.size());
    }
}

QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(not read)");
}

// The ways a user file comes to be made afresh.
const std::vector<std::pair<const char*, std::function<void(const QString&)>>> freshUserFiles = {
    {"cut short", [](const QString& f) { cutTo(f, 4096, QByteArray()); }},
    {"a header of garbage", [](const QString& f) { cutTo(f, QFileInfo(f).size(), QByteArray(100, 'x')); }},
    {"empty", [](const QString& f) { cutTo(f, 0, QByteArray()); }},
    {"missing", [](const QString& f) { ASSERT_TRUE(QFile::remove(f)); }},
    {"a folder in its place",
     [](const QString& f) {
         ASSERT_TRUE(QFile::remove(f));
         ASSERT_TRUE(QDir().mkpath(f));
     }},
};

// A database's "cloud url" and places, as "value; name, name".
std::string settingAndPlaces(const QString& file)
{
    TliteDB db;
    if (!db.open(file, TliteOpen::readOnly)) return "not opened";
    QStringList names;
    db.getColumnValues("locations", "name", QString(), names);
    return (db.getColumnValue("ini", "value", "`key` = 'cloud url'") + "; " + names.join(", ")).toStdString();
}

std::string settingAndPlaces(TsunBase* s)
{
    return settingAndPlaces(s->userDB->database());
}

// The clock's backup: the programs refresh it at exit when it exists.
class ClockBackupTest : public ClockTest {
protected:
    void SetUp() override
    {
        ClockTest::SetUp();
        productName = "Quorvel";
    }
    QString backup() const { return userFolder() + "Tolvern Brivane 7 backup.db"; }
    QString user() const { return userFolder() + "user.db"; }

    // The user's own setting and place in a fresh folder, and a backup of them made by a run.
    void backUpTheUsersOwn()
    {
        finalizeSunBase();
        QDir(root + "user").removeRecursively();
        TsunBase* s = make();
        s->ini->writeIni("cloud url", "mine");
        ASSERT_TRUE(s->userDB->ExecSQL("INSERT INTO `locations` (`name`, `zone`, `long`, `lat`) "
                                       "VALUES ('Home', 'GBR', -1, 52)"));
        finalizeSunBase();
        { TliteDB created; ASSERT_TRUE(created.open(backup(), TliteOpen::normal)); }
        make();
        finalizeSunBase();
        ASSERT_EQ(settingAndPlaces(backup()), "mine; London, Home");
        messages.clear();
    }
};

} // namespace

// A user file made afresh (none, empty, or one set aside) takes the settings and places of the
// user's backup in place of the shipped ones and says so, naming it; the runs on that file keep
// the backup the user's, and refresh it.
TEST_F(ClockBackupTest, AFreshUserFileTakesTheBackupsSettingsAndPlaces)
{
    for (const auto& [what, spoil] : freshUserFiles) {
        SCOPED_TRACE(what);
        ASSERT_NO_FATAL_FAILURE(backUpTheUsersOwn());
        ASSERT_NO_FATAL_FAILURE(spoil(user()));
        TsunBase* s = make();
        EXPECT_EQ(settingAndPlaces(s), "mine; London, Home");
        EXPECT_EQ(messages.size(), 1) << messages.join("\n---\n").toStdString();
        EXPECT_TRUE(messages.value(0).endsWith(": your settings and places were taken from the backup \"" + backup() + "\"."))
            << messages.value(0).toStdString();
        s->ini->writeIni("use miles", "yes");
        finalizeSunBase();

        messages.clear();
        s = make();
        EXPECT_TRUE(s->useMiles);
        EXPECT_TRUE(messages.isEmpty()) << messages.join("\n---\n").toStdString();
        finalizeSunBase();
        EXPECT_EQ(settingAndPlaces(backup()), "mine; London, Home");
        TliteDB db;
        ASSERT_TRUE(db.open(backup(), TliteOpen::readOnly));
        EXPECT_EQ(db.getColumnValue("ini", "value", "`key` = 'use miles'"), "yes");
    }
}

// The clock and the wallpaper program start together: the second opens the user file while the
// first makes it afresh. Both run on the file the backup filled, and leave the backup the user's.
TEST_F(ClockBackupTest, TwoProgramsStartingAtOnceBothRunOnTheFileTheBackupFilled)
{
    struct Unhook {
        ~Unhook() { openCheckedJudged = nullptr; }
    } unhook;
    for (const auto& [what, spoil] : freshUserFiles) {
        SCOPED_TRACE(what);
        ASSERT_NO_FATAL_FAILURE(backUpTheUsersOwn());
        ASSERT_NO_FATAL_FAILURE(spoil(user()));
        // The first program starts, wholly, between the second's look at the file and its making one.
        TsunBase* first = nullptr;
        bool started = false;
        openCheckedJudged = [&](const QString& file) {
            if (file == user() && !std::exchange(started, true)) first = new TsunBase;
        };
        TsunBase* second = make();
        openCheckedJudged = nullptr;
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(settingAndPlaces(first), "mine; London, Home");
        EXPECT_EQ(settingAndPlaces(second), "mine; London, Home");
        EXPECT_EQ(second->userDB->GetRowCount("locations", QString()), 2);
        EXPECT_FALSE(messages.isEmpty());
        for (const QString& said : messages)
            EXPECT_TRUE(said.endsWith(": your settings and places were taken from the backup \"" + backup() + "\"."))
                << said.toStdString();
        delete second;
        finalizeSunBase();
        EXPECT_EQ(settingAndPlaces(backup()), "mine; London, Home");
    }
}

// A backup that cannot be read is left as it is, byte for byte: by the run that made the user
// file afresh without it and by every later run on that file, each of which says so with the way
// back that keeps the places the backup holds: the user's file moved away once the backup can be
// read. Emptying the backup asks for backups again instead.
TEST_F(ClockBackupTest, ABackupThatCannotBeReadIsNeverWrittenOver)
{
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"not a database",
         [](const QString& f) {
             QFile out(f);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             out.write(QByteArray(3000, 'x'));
         },
         "it is not a database"},
        {"settings without their values",
         [](const QString& f) {
             TliteDB db;
             ASSERT_TRUE(db.open(f, TliteOpen::normal));
             ASSERT_TRUE(db.ExecSQL("CREATE TABLE `ini` (`key` TEXT)"));
             ASSERT_TRUE(db.ExecSQL("INSERT INTO `ini` VALUES ('cloud url')"));
         },
         "the table \"ini\" has no column \"value\""},
    };
    for (const Case& c : cases) {
        for (const bool emptied : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (emptied ? ", emptied" : ", the user's file moved away"));
            ASSERT_NO_FATAL_FAILURE(backUpTheUsersOwn());
            const QByteArray readable = bytesOf(backup());
            finalizeSunBase();
            QDir(root + "user").removeRecursively();
            ASSERT_TRUE(QDir().mkpath(userFolder()));
            ASSERT_NO_FATAL_FAILURE(c.make(backup()));
            const QByteArray kept = bytesOf(backup());
            messages.clear();

            const QString wayBack = "close Brivane and Brivane Desktop and move \"" + user()
                + "\" away: the next start takes its settings and places.";
            TsunBase* s = make();
            EXPECT_EQ(messages.join("\n---\n").toStdString(),
                      ("The database \"" + user() + "\" was made afresh: your settings start from their defaults, as the "
                       "backup \"" + backup() + "\" could not be read (" + c.reason
                       + "); it is left as it is and not refreshed. Once it can be read, " + wayBack)
                          .toStdString());
            EXPECT_EQ(settingAndPlaces(s), "http://127.0.0.1:9/clouds/clouds_2048.jpg; London");   // the shipped ones
            s->ini->writeIni("use miles", "yes");
            finalizeSunBase();
            EXPECT_EQ(bytesOf(backup()), kept);
            const std::string keptNotice = ("The backup \"" + backup() + "\" is not refreshed: the settings in \"" + user()
                                            + "\" were made while it could not be taken. To have it taken, " + wayBack)
                                               .toStdString();
            messages.clear();
            make();
            finalizeSunBase();
            EXPECT_EQ(bytesOf(backup()), kept) << "a later run";
            EXPECT_EQ(messages.join("\n---\n").toStdString(), keptNotice);

            if (!emptied) {
                // readable again: still not written over, until the user's file is moved away
                {
                    QFile f(backup());
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                    ASSERT_EQ(f.write(readable), readable.size());
                }
                messages.clear();
                make();
                finalizeSunBase();
                EXPECT_EQ(messages.join("\n---\n").toStdString(), keptNotice);
                EXPECT_EQ(bytesOf(backup()), readable);
                ASSERT_TRUE(QFile::rename(user(), user() + ".moved"));
                messages.clear();
                s = make();
                EXPECT_EQ(messages.join("\n---\n").toStdString(),
                          ("The database \"" + user() + "\" was made afresh: your settings and places were taken from "
                           "the backup \"" + backup() + "\".")
                              .toStdString());
                EXPECT_EQ(settingAndPlaces(s), "mine; London, Home");
                finalizeSunBase();
                EXPECT_EQ(settingAndPlaces(backup()), "mine; London, Home");
                continue;
            }

            // emptied by the user: backed up again, and from then on
            ASSERT_NO_FATAL_FAILURE(cutTo(backup(), 0, QByteArray()));
            messages.clear();
            make();
            finalizeSunBase();
            EXPECT_TRUE(messages.isEmpty()) << messages.join("\n---\n").toStdString();
            s = make();
            s->ini->writeIni("cloud url", "mine");
            finalizeSunBase();
            EXPECT_EQ(settingAndPlaces(backup()), "mine; London");
            TliteDB db;
            ASSERT_TRUE(db.open(backup(), TliteOpen::readOnly));
            EXPECT_EQ(db.getColumnValue("ini", "value", "`key` = 'use miles'"), "yes");
            TliteDB own;
            ASSERT_TRUE(own.open(user(), TliteOpen::readOnly));
            EXPECT_EQ(keysOf(db, "ini"), keysOf(own, "ini"));
        }
    }
}

// A refusal met in refreshing the backup at exit is the backup's: logged, naming it, never shown
// in a window that would hold the exit. A backup that cannot be read is left byte for byte.
TEST_F(ClockBackupTest, ARefusalAtExitIsLoggedNamingTheBackupAndNeverShown)
{
    const std::vector<std::pair<const char*, std::function<bool(const QString&)>>> cases = {
        {"not a database",
         [](const QString& f) {
             cutTo(f, 3000, QByteArray(3000, 'x'));
             return true;
         }},
        {"read-only", [](const QString& f) { return setImmutable(f, true); }},
    };
    for (const auto& [what, spoil] : cases) {
        SCOPED_TRACE(what);
        ASSERT_NO_FATAL_FAILURE(backUpTheUsersOwn());
        TsunBase* s = make();
        s->ini->writeIni("use miles", "yes");
        if (!spoil(backup())) {
            std::printf("%s: no immutable files here; not tried\n", what);
            continue;
        }
        const QByteArray kept = bytesOf(backup());
        {
            ClockLog log(backup());
            finalizeSunBase();
            EXPECT_GE(log.count(), 1);
        }
        EXPECT_TRUE(messages.isEmpty()) << messages.join("\n---\n").toStdString();
        EXPECT_EQ(bytesOf(backup()), kept);
        setImmutable(backup(), false);
    }
}

TEST_F(ClockTest, SkyOrientationNamesAndPageTextColour)
{
    const std::pair<int, const char*> names[] = {
        {0, "North"}, {360, "North"}, {45, "North-east"}, {90, "East"}, {135, "South-east"}, {180, "South"},
        {225, "South-west"}, {270, "West"}, {315, "North-west"}, {-2, "Centred on the moon"},
        {-1, "Centred on the sun"}, {400, "40\u00B0"}, {-30, "330\u00B0"}, {10, "10\u00B0"}};
    for (const auto& [option, text] : names) EXPECT_EQ(TsunBase::SkyOptionName(option), QString::fromUtf8(text)) << option;
    TsunBase* s = make();
    EXPECT_EQ(s->backFontcolour(), clWhite);
    s->backcolour = RGB(128, 128, 128);
    EXPECT_EQ(s->backFontcolour(), clBlack);
    s->backcolour = RGB(255, 127, 0);
    EXPECT_EQ(s->backFontcolour(), clWhite);
}

TEST_F(ClockTest, ZoneBitmapCachedInAWritableMapDatabase)
{
    TsunBase* s = make();
    s->setGmt(at(2024, 6, 21, 12, 0, 3));
    // not made for the start (the first map does not need it) but at its first use
    EXPECT_FALSE(keysOf(*s->db, "map").contains("zones"));
    EXPECT_TRUE(s->hitbm.isNull());
    s->LocalTime(0, 51);
    {
        const QStringList keys = keysOf(*s->db, "map");
        EXPECT_TRUE(keys.contains("zones"));
        EXPECT_TRUE(keys.contains("zones source"));
    }
    // the cache is what the next run uses ...
    const QByteArray blank = writeBmp(uniform(720, 360, clBlack));
    ASSERT_TRUE(s->db->setColumnBlob("map", "blob", "`key` = 'zones'", &blank));
    s = make();
    s->LocalTime(-0.1, 51.5);
    EXPECT_EQ(s->place(), "");
    // ... until the zones it was drawn from change
    const QByteArray moved = square(10, 49, 22, 61);
    ASSERT_TRUE(s->db->setColumnBlob("zones", "xy", "ROWID = 1", &moved));
    s = make();
    s->LocalTime(15, 55);
    EXPECT_EQ(s->place(), "London");
    s->LocalTime(-0.1, 51.5);
    EXPECT_EQ(s->place(), "");
}

TEST_F(ClockTest, ReadOnlyMapDatabaseIsNotWritten)
{
    writeMapDatabase(mapFile(), 720);
    const QString data = install + "data";
    const bool root = geteuid() == 0;
    if (root) {
        // File permissions do not bind the superuser; the immutable flag does.
        if (!setImmutable(mapFile(), true)) GTEST_SKIP() << "no immutable files here";
    } else {
        QFile::setPermissions(mapFile(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    TsunBase* s = make();
    s->setGmt(at(2024, 6, 21, 12, 0, 3));
    s->LocalTime(77, 28);
    EXPECT_EQ(s->place(), "Delhi");   // the bitmap is made for the run
    EXPECT_FALSE(keysOf(*s->db, "map").contains("zones"));
    EXPECT_FALSE(s->finished().isNull());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    finalizeSunBase();
    if (root) {
        setImmutable(mapFile(), false);
    } else {
        QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(mapFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// A user database that takes no writes, as in a read-only or full folder (query_only refuses as
// a read-only file does, and binds the superuser too). The day and night masks are a cache:
// each build makes its mask without a word, the refusal is logged once and not tried again at
// every build. A setting is the user's own: each refused write of one is said, in plain words.
TEST_F(ClockTest, AUserFolderThatTakesNoWritesKeepsNoMasksQuietlyAndSaysEachSetting)
{
    TsunBase* s = make();
    s->setGmt(at(2024, 6, 21, 12, 0, 3));
    ASSERT_FALSE(s->finished().isNull());
    ASSERT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    const QStringList kept = keysOf(*s->userDB, "maps");
    s->userDB->RawExecSQL("PRAGMA query_only = 1");
    ClockLog log("masks are not kept");
    QImage mask;
    for (double d : {-11.5, 3.0}) {
        TsunBaseAccess::terminatorMask(*s, mask, d);
        EXPECT_EQ(mask.size(), QSize(720, 360)) << d;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(log.count(), 1) << log.lines.join("\n").toStdString();
    // not tried at the next build, though the database would now take it
    s->userDB->RawExecSQL("PRAGMA query_only = 0");
    TsunBaseAccess::terminatorMask(*s, mask, 7.5);
    EXPECT_EQ(keysOf(*s->userDB, "maps").join(", ").toStdString(), kept.join(", ").toStdString());
    s->userDB->RawExecSQL("PRAGMA query_only = 1");

    EXPECT_FALSE(s->ini->writeIni("use miles", "yes"));
    EXPECT_FALSE(s->ini->writeIni("use 24 hour format", "yes"));
    const QString said =
        "Changes could not be saved to \"" + s->userDB->database() + "\": the file or its folder is read-only.";
    EXPECT_EQ(messages.join("\n").toStdString(), (said + "\n" + said).toStdString());
    EXPECT_EQ(log.count(), 1);
}

struct sqlite3_api_routines;

namespace {

// A file system that takes nothing more: every connection to a file named "user.db" gets, as it
// opens, a statement that makes it refuse what a full disk (or a read-only file) refuses.
class RefusingUserFiles {
    using FileName = const char* (*)(sqlite3*, const char*);

public:
    explicit RefusingUserFiles(const char* pragma)
    {
        if (!sqlBase) {
            TliteDB binding;   // the library is bound by the first connection
        }
        statement() = pragma;
        autoExtension = reinterpret_cast<decltype(autoExtension)>(dlsym(sqlBase->h, "sqlite3_auto_extension"));
        cancel = reinterpret_cast<decltype(cancel)>(dlsym(sqlBase->h, "sqlite3_cancel_auto_extension"));
        fileName() = reinterpret_cast<FileName>(dlsym(sqlBase->h, "sqlite3_db_filename"));
        EXPECT_TRUE(autoExtension && cancel && fileName());
        if (autoExtension) autoExtension(reinterpret_cast<void (*)()>(&entry));
    }
    ~RefusingUserFiles()
    {
        if (cancel) cancel(reinterpret_cast<void (*)()>(&entry));
    }
    RefusingUserFiles(const RefusingUserFiles&) = delete;
    RefusingUserFiles& operator=(const RefusingUserFiles&) = delete;

private:
    static int entry(sqlite3* db, char**, const sqlite3_api_routines*)
    {
        const char* name = fileName()(db, "main");
        if (name && QString::fromUtf8(name).endsWith("/user.db"))
            sqlBase->SQLite3_Exec(db, statement().constData(), nullptr, nullptr, nullptr);
        return 0;
    }
    static QByteArray& statement()
    {
        static QByteArray s;
        return s;
    }
    static FileName& fileName()
    {
        static FileName f = nullptr;
        return f;
    }
    int (*autoExtension)(void (*)()) = nullptr;
    int (*cancel)(void (*)()) = nullptr;
};

// The other program holding the write lock of a file while it makes a table: this connection's
// wait for that lock is where the other commits, after this one looked for the table.
struct CommitWhenWaitedFor {
    TliteDB* other;
    int waits = 0;
    static int handler(void* self, int)
    {
        auto* c = static_cast<CommitWhenWaitedFor*>(self);
        if (++c->waits > 1) return 0;
        c->other->endUpdate();
        return 1;
    }
};

} // namespace

// A first start with the per-user folder on a full disk: the user's file is made but takes no
// table. That is said once; the program runs on its defaults and asks nothing more of the file.
TEST_F(ClockTest, AUserFileThatCannotBeMadeIsSaidOnceAndTheDefaultsRunOn)
{
    const std::vector<std::pair<const char*, const char*>> refusals = {
        {"PRAGMA max_page_count = 1", "(database or disk is full)"},
        {"PRAGMA query_only = 1", "(attempt to write a readonly database)"},
    };
    for (const auto& [pragma, reason] : refusals) {
        SCOPED_TRACE(pragma);
        finalizeSunBase();
        QDir(root + "user").removeRecursively();
        messages.clear();
        productName = "Quorvel";
        const QString backup = userFolder() + "Tolvern Brivane 7 backup.db";
        QDir().mkpath(userFolder());
        {
            TliteDB kept;
            ASSERT_TRUE(kept.open(backup, TliteOpen::normal));
            TliteIni(&kept, "ini").writeIni("language", "Deutsch");
        }
        RefusingUserFiles refusing(pragma);
        TsunBase* s = make();
        ASSERT_TRUE(QFile::exists(userFolder() + "user.db"));
        ASSERT_EQ(messages.size(), 1) << messages.join("\n---\n").toStdString();
        EXPECT_TRUE(messages[0].startsWith("Your settings cannot be kept: the file \"" + userFolder() + "user.db\""))
            << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(reason)) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].endsWith("The program goes on with its defaults.")) << messages[0].toStdString();

        // the shipped settings and places, a minute of the clock with its masks, a setting changed
        EXPECT_EQ(s->ini->readIni("cloud url", ""), "http://127.0.0.1:9/clouds/clouds_2048.jpg");
        EXPECT_EQ(s->userDB->GetRowCount("locations", QString()), 1);
        s->setGmt(at(2024, 6, 21, 12, 0, 33));
        s->setGmt(at(2024, 6, 21, 12, 1, 33));
        ASSERT_FALSE(s->finished().isNull());
        EXPECT_TRUE(s->ini->writeIni("use miles", "yes"));
        EXPECT_EQ(s->ini->readIni("use miles", ""), "yes");
        EXPECT_EQ(messages.size(), 1) << messages.join("\n---\n").toStdString();

        // the user's backup is not overwritten with the defaults
        finalizeSunBase();
        TliteDB kept;
        ASSERT_TRUE(kept.open(backup, TliteOpen::readOnly));
        EXPECT_EQ(kept.getColumnValue("ini", "value", "`key` = 'language'"), "Deutsch");
        EXPECT_FALSE(kept.tableExists("locations"));
    }
}

// A user file that lacks only the day and night mask cache (a backup copied back as user.db)
// in a folder that takes no table more (read-only, full): the user's settings and places are
// read from it, nothing is said, and the masks are kept in memory for the run.
TEST_F(ClockTest, AUserFileWithoutItsMaskTableIsReadAndTheMasksAreKeptInMemory)
{
    for (const char* pragma : {"PRAGMA max_page_count = 1", "PRAGMA query_only = 1"}) {
        SCOPED_TRACE(pragma);
        finalizeSunBase();
        QDir(root + "user").removeRecursively();
        TsunBase* s = make();
        s->ini->writeIni("use miles", "yes");
        ASSERT_TRUE(s->userDB->ExecSQL("INSERT INTO `locations` (`name`, `zone`, `long`, `lat`) "
                                       "VALUES ('Home', 'GBR', -1, 52)"));
        ASSERT_TRUE(s->userDB->deleteTable("maps"));
        s->userDB->vacuum();   // no free page left for the table
        finalizeSunBase();
        messages.clear();

        RefusingUserFiles refusing(pragma);
        ClockLog log("masks are kept in memory");
        s = make();
        EXPECT_TRUE(messages.isEmpty()) << messages.join("\n---\n").toStdString();
        EXPECT_EQ(log.count(), 1);
        EXPECT_EQ(s->userDB->database().toStdString(), (userFolder() + "user.db").toStdString());
        EXPECT_TRUE(s->useMiles);
        EXPECT_EQ(s->userDB->GetRowCount("locations", QString()), 2);
        s->setGmt(at(2024, 6, 21, 12, 0, 33));
        ASSERT_FALSE(s->finished().isNull());
        EXPECT_FALSE(s->userDB->tableExists("maps"));
        EXPECT_FALSE(keysOf(*s->shadowIni->db, "maps").isEmpty());
        EXPECT_TRUE(messages.isEmpty()) << messages.join("\n---\n").toStdString();
    }
}

// Both programs starting at once on an empty per-user folder: the other makes a table of the
// user's file between this one's look for it and its making of it. It is taken as the other
// made it: no message, its rows neither lost nor doubled.
TEST_F(ClockTest, AUserTableTheOtherProgramMakesMeanwhileIsTakenAsMade)
{
    const std::vector<std::pair<QString, std::function<void(TliteDB&)>>> tables = {
        {"ini", [](TliteDB& db) { TliteIni ini(&db, "ini"); }},
        {"maps", [](TliteDB& db) { TliteIni masks(&db, "maps"); }},
        {"locations", [](TliteDB& db) { EXPECT_TRUE(Tlocations::makeTable(&db)); }},
    };
    for (const auto& [table, make] : tables) {
        SCOPED_TRACE(table.toStdString());
        const QString file = root + table + ".db";
        messages.clear();
        TliteDB other, mine;
        ASSERT_TRUE(other.open(file, TliteOpen::normal));
        ASSERT_TRUE(mine.open(file, TliteOpen::normal));
        ASSERT_TRUE(other.beginUpdate());
        make(other);
        ASSERT_TRUE(other.ExecSQL("INSERT INTO `" + table + "` (`" + (table == "locations" ? "name" : "key") +
                                  "`) VALUES ('the other''s')"));
        CommitWhenWaitedFor commit{&other};
        sqlBase->SQLite3_BusyHandler(mine.db(), &CommitWhenWaitedFor::handler, &commit);
        make(mine);
        EXPECT_EQ(commit.waits, 1);
        EXPECT_FALSE(other.inTransaction());
        EXPECT_TRUE(messages.isEmpty()) << messages.join("\n---\n").toStdString();
        EXPECT_EQ(mine.GetRowCount(table, QString()), 1);
    }
}

namespace {

// Kills the process at a statement of the start on "user.db": the statement `at`, counted from
// the first that attaches a file (the restore from the backup begins with it). Through SQLite's
// own trace of the statements each connection to that file starts, set as it opens.
class KillAtStatement {
    using Trace = int (*)(sqlite3*, unsigned, int (*)(unsigned, void*, void*, void*), void*);
    using FileName = const char* (*)(sqlite3*, const char*);

public:
    explicit KillAtStatement(int at)
    {
        if (!sqlBase) {
            TliteDB binding;   // the library is bound by the first connection
        }
        killAt() = at;
        trace() = reinterpret_cast<Trace>(dlsym(sqlBase->h, "sqlite3_trace_v2"));
        fileName() = reinterpret_cast<FileName>(dlsym(sqlBase->h, "sqlite3_db_filename"));
        auto autoExtension = reinterpret_cast<int (*)(void (*)())>(dlsym(sqlBase->h, "sqlite3_auto_extension"));
        if (!trace() || !fileName() || !autoExtension) _exit(3);
        autoExtension(reinterpret_cast<void (*)()>(&entry));
    }

private:
    static int entry(sqlite3* db, char**, const sqlite3_api_routines*)
    {
        const char* name = fileName()(db, "main");
        if (name && QString::fromUtf8(name).endsWith("/user.db")) trace()(db, 1, &step, nullptr);
        return 0;
    }
    static int step(unsigned, void*, void*, void* sql)
    {
        static int counted = -1;
        if (counted < 0 && qstrncmp(static_cast<const char*>(sql), "ATTACH", 6) == 0) counted = 0;
        if (counted >= 0 && ++counted == killAt()) ::raise(SIGKILL);
        return 0;
    }
    static int& killAt()
    {
        static int at = 0;
        return at;
    }
    static Trace& trace()
    {
        static Trace t = nullptr;
        return t;
    }
    static FileName& fileName()
    {
        static FileName f = nullptr;
        return f;
    }
};

// What a file holds of the settings and places: "as made" (neither table), else as
// settingAndPlaces. Read as the next start reads it: an open that takes a transaction left by a
// killed program back.
std::string heldAfterAKill(const QString& file)
{
    TliteDB db;
    if (!db.open(file, TliteOpen::normal)) return "not opened";
    if (!db.tableExists("ini") && !db.tableExists("locations")) return "as made";
    db.close();
    return settingAndPlaces(file);
}

} // namespace

// The restore from the backup is one transaction: the program killed at any statement of it
// leaves the fresh file as it was made or with the whole backup, and the next start takes the
// whole backup.
TEST_F(ClockBackupTest, ARestoreKilledAtAnyStatementLeavesTheFileAsMadeOrWithTheWholeBackup)
{
    ASSERT_NO_FATAL_FAILURE(backUpTheUsersOwn());
    bool whole = false;
    for (int at = 1; at < 400 && !whole; ++at) {
        SCOPED_TRACE(at);
        finalizeSunBase();
        for (const char* side : {"", "-journal"}) QFile::remove(user() + side);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KillAtStatement kill(at);
            new TsunBase;
            _exit(0);
        }
        int status = 0;
        for (int waited = 0; ::waitpid(child, &status, WNOHANG) == 0; ++waited) {
            if (waited == 1200) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                FAIL() << "the start did not end";
            }
            QThread::msleep(50);
        }
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the start ended by itself: " << status;
        const std::string held = heldAfterAKill(user());
        EXPECT_TRUE(held == "as made" || held == "mine; London, Home") << held;
        whole = held == "mine; London, Home";
        messages.clear();
        TsunBase* s = make();
        EXPECT_EQ(settingAndPlaces(s), "mine; London, Home");
        finalizeSunBase();
        EXPECT_EQ(settingAndPlaces(backup()), "mine; London, Home");
    }
    EXPECT_TRUE(whole) << "no kill came after the restore";
}

// A places table the run made (the user's file had none, as a restore cut short before left it)
// holds none of the user's places: the backup keeps its own at the exit, and takes the settings.
TEST_F(ClockBackupTest, APlacesTableTheRunMadeNeverReplacesTheBackupsPlaces)
{
    ASSERT_NO_FATAL_FAILURE(backUpTheUsersOwn());
    {
        TliteDB db;
        ASSERT_TRUE(db.open(user(), TliteOpen::normal));
        ASSERT_TRUE(db.deleteTable("locations"));
    }
    TsunBase* s = make();
    EXPECT_EQ(settingAndPlaces(s), "mine; London");   // the shipped place
    s->ini->writeIni("use miles", "yes");
    finalizeSunBase();
    EXPECT_EQ(settingAndPlaces(backup()), "mine; London, Home");
    TliteDB db;
    ASSERT_TRUE(db.open(backup(), TliteOpen::readOnly));
    EXPECT_EQ(db.getColumnValue("ini", "value", "`key` = 'use miles'"), "yes");
}

// A backup from another version: only the columns the program makes are taken (its own NOT
// NULL column would refuse every place added), and neither a place without a name nor a
// setting without a key.
TEST_F(ClockBackupTest, OnlyTheColumnsAndRowsTheProgramKnowsAreTakenFromABackup)
{
    ASSERT_NO_FATAL_FAILURE(backUpTheUsersOwn());
    {
        TliteDB db;
        ASSERT_TRUE(db.open(backup(), TliteOpen::normal));
        ASSERT_EQ(db.columnNames("locations"), (QStringList{"name", "zone", "long", "lat"}));
        ASSERT_TRUE(db.ExecSQL("CREATE TABLE `next` (`name` TEXT, `zone` TEXT, `long` DOUBLE, `lat` DOUBLE, "
                               "`future` TEXT NOT NULL)"));
        ASSERT_TRUE(db.ExecSQL("INSERT INTO `next` SELECT *, 'f' FROM `locations`"));
        ASSERT_TRUE(db.deleteTable("locations"));
        ASSERT_TRUE(db.renameTable("next", "locations"));
        ASSERT_TRUE(db.ExecSQL("ALTER TABLE `ini` ADD `future` TEXT NOT NULL DEFAULT 'f'"));
        ASSERT_TRUE(db.ExecSQL("INSERT INTO `locations` (`name`, `zone`, `long`, `lat`, `future`) VALUES (NULL, NULL, NULL, NULL, 'f')"));
        ASSERT_TRUE(db.ExecSQL("INSERT INTO `locations` (`name`, `future`) VALUES ('', 'f')"));
        ASSERT_TRUE(db.ExecSQL("INSERT INTO `ini` (`key`, `value`, `future`) VALUES (NULL, 'no key', 'f'), ('', 'empty key', 'f')"));
    }
    ASSERT_TRUE(QFile::remove(user()));
    TsunBase* s = make();
    EXPECT_EQ(settingAndPlaces(s), "mine; London, Home");
    EXPECT_EQ(s->userDB->GetRowCount("locations", QString()), 2);
    EXPECT_EQ(s->userDB->GetRowCount("ini", "`value` IN ('no key', 'empty key')"), 0);
    EXPECT_FALSE(s->userDB->columnExists("locations", "future"));
    EXPECT_FALSE(s->userDB->columnExists("ini", "future"));
    messages.clear();
    EXPECT_TRUE(s->userDB->ExecSQL("INSERT INTO `locations` (`name`, `zone`, `long`, `lat`) VALUES ('Added', 'GBR', 0, 51)"));
    EXPECT_TRUE(s->ini->writeIni("new setting", "yes"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n---\n").toStdString();
}

// What keeps the backup out for a while (another program's lock, a full disk) is said as such;
// a later start takes the backup while the settings and places are as the start made them, and
// keeps it from refreshes once they were changed. Until it is taken, no exit writes it.
TEST_F(ClockBackupTest, APassingFailureIsSaidAsSuchAndTheBackupTakenByALaterStart)
{
    struct Case {
        const char* what;
        std::function<std::shared_ptr<void>(const QString& backup)> failing;
        const char* reason;
    };
    const Case cases[] = {
        {"another program's lock on the backup",
         [](const QString& backup) { return std::make_shared<HeldFiles>(QStringList{backup}); },
         "The database file is locked"},
        {"a full disk",
         [](const QString&) { return std::make_shared<RefusingUserFiles>("PRAGMA max_page_count = 24"); },
         "database or disk is full"},
    };
    const std::string shipped = "http://127.0.0.1:9/clouds/clouds_2048.jpg; London";
    for (const Case& c : cases) {
        for (const bool changed : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (changed ? ", changed" : ""));
            ASSERT_NO_FATAL_FAILURE(backUpTheUsersOwn());
            {
                // a setting the full disk has no room for
                TliteDB db;
                ASSERT_TRUE(db.open(backup(), TliteOpen::normal));
                ASSERT_TRUE(TliteIni(&db, "ini").writeIni("notes", QString(200000, 'x')));
            }
            const QByteArray kept = bytesOf(backup());
            ASSERT_TRUE(QFile::remove(user()));
            {
                const auto failing = c.failing(backup());
                TsunBase* s = make();
                EXPECT_EQ(messages.join("\n---\n").toStdString(),
                          ("The database \"" + user() + "\" was made afresh: your settings start from their defaults "
                           "for now, as the backup \"" + backup() + "\" could not be taken (" + c.reason
                           + "); the next start tries again, while the settings and places are left as they are.")
                              .toStdString());
                EXPECT_EQ(settingAndPlaces(s), shipped);
                finalizeSunBase();
                EXPECT_EQ(bytesOf(backup()), kept);

                // still there at the next start
                messages.clear();
                make();
                EXPECT_EQ(messages.join("\n---\n").toStdString(),
                          ("The backup \"" + backup() + "\" could not be taken yet (" + c.reason
                           + "): your settings stay at their defaults, and the backup is not refreshed with them. The next "
                             "start tries again, while the settings and places are left as they are.")
                              .toStdString());
                if (changed) sunBase->ini->writeIni("use miles", "yes");
                finalizeSunBase();
                EXPECT_EQ(bytesOf(backup()), kept);
            }
            messages.clear();
            TsunBase* s = make();
            if (changed) {
                EXPECT_EQ(messages.join("\n---\n").toStdString(),
                          ("The backup \"" + backup() + "\" is not refreshed: the settings in \"" + user()
                           + "\" were made while it could not be taken. To have it taken, close Brivane and Brivane "
                             "Desktop and move \"" + user() + "\" away: the next start takes its settings and places.")
                              .toStdString());
                EXPECT_EQ(settingAndPlaces(s), shipped);
                EXPECT_TRUE(s->useMiles);
                finalizeSunBase();
                EXPECT_EQ(bytesOf(backup()), kept);
                continue;
            }
            EXPECT_EQ(messages.join("\n---\n").toStdString(),
                      ("The database \"" + user() + "\" took your settings and places from the backup \"" + backup()
                       + "\", which an earlier start could not take.")
                          .toStdString());
            EXPECT_EQ(settingAndPlaces(s), "mine; London, Home");
            s->ini->writeIni("use miles", "yes");
            finalizeSunBase();
            messages.clear();
            make();
            EXPECT_TRUE(messages.isEmpty()) << messages.join("\n---\n").toStdString();
            finalizeSunBase();
            EXPECT_EQ(settingAndPlaces(backup()), "mine; London, Home");
            TliteDB db;
            ASSERT_TRUE(db.open(backup(), TliteOpen::readOnly));
            EXPECT_EQ(db.getColumnValue("ini", "value", "`key` = 'use miles'"), "yes");
            EXPECT_EQ(db.GetRowCount("ini", "`key` LIKE 'backup%' OR `key` LIKE 'notice%'"), 0) << "the programs' own records";
        }
    }
}

// Vantrel, in the background, makes the user's file afresh (it starts first at a login): what
// it said of it in its notification is said once more, once, at the clock window's next start
// (not by the screen saver's).
TEST_F(ClockBackupTest, AFreshFileMadeInTheBackgroundIsSaidAtTheClockWindowsNextStart)
{
    struct Foreground {
        ~Foreground() { setBackgroundReports(false); }
    } foreground;
    const std::vector<std::pair<const char*, std::function<void()>>> backups = {
        {"taken", [] {}},
        {"not a database", [this] { cutTo(backup(), 3000, QByteArray(3000, 'x')); }},
    };
    for (const auto& [what, spoil] : backups) {
        SCOPED_TRACE(what);
        ASSERT_NO_FATAL_FAILURE(backUpTheUsersOwn());
        ASSERT_NO_FATAL_FAILURE(spoil());
        ASSERT_TRUE(QFile::remove(user()));
        setBackgroundReports(true);
        const QString said = make()->userDataNotice;
        EXPECT_TRUE(said.startsWith("The database \"" + user() + "\" was made afresh: ")) << said.toStdString();
        finalizeSunBase();
        setBackgroundReports(false);
        isSaver = true;
        make();
        finalizeSunBase();
        isSaver = false;
        EXPECT_TRUE(messages.isEmpty()) << messages.join("\n---\n").toStdString();

        make();
        EXPECT_EQ(messages.join("\n---\n").toStdString(), said.toStdString());
        finalizeSunBase();
        messages.clear();
        make();
        finalizeSunBase();
        if (std::string(what) == "taken") EXPECT_TRUE(messages.isEmpty()) << messages.join("\n---\n").toStdString();
        else EXPECT_EQ(messages.size(), 1) << "the backup kept from refreshes, said at each start";
    }
}

// A backup that is a folder, or the user's file itself under another name (a link to it): said
// at each start, never read nor written (an exit does not wait for the file it holds itself).
TEST_F(ClockBackupTest, ABackupThatIsAFolderOrTheUsersFileItselfIsSaidAndNeverWritten)
{
    struct Case {
        const char* what;
        std::function<bool(const QString& backup, const QString& user)> make;
        QString reason;
    };
    const Case cases[] = {
        {"a folder", [](const QString& b, const QString&) { return QDir().mkpath(b); }, "it is a folder"},
        {"a link to the user's file", [](const QString& b, const QString& u) { return QFile::link(u, b); },
         "it is the settings file \"" + user() + "\" itself"},
        {"the user's file by another name",
         [](const QString& b, const QString& u) { return ::link(QFile::encodeName(u), QFile::encodeName(b)) == 0; },
         "it is the settings file \"" + user() + "\" itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(backUpTheUsersOwn());
        ASSERT_TRUE(QFile::remove(backup()));
        ASSERT_TRUE(c.make(backup(), user()));
        const QString said = "The backup \"" + backup() + "\" is neither read nor refreshed: " + c.reason
            + ". Put a file of its own in its place (an empty one will do) to have backups.";
        for (int start = 0; start < 2; ++start) {
            messages.clear();
            TsunBase* s = make();
            EXPECT_EQ(messages.join("\n---\n").toStdString(), said.toStdString());
            s->ini->writeIni("use miles", start ? "no" : "yes");
            QElapsedTimer exit;
            exit.start();
            finalizeSunBase();
            EXPECT_LT(exit.elapsed(), 10000) << "the exit waited for the file";
            EXPECT_EQ(messages.size(), 1) << messages.join("\n---\n").toStdString();
            EXPECT_EQ(settingAndPlaces(user()), "mine; London, Home");
        }
        TliteDB db;
        ASSERT_TRUE(db.open(user(), TliteOpen::readOnly));
        EXPECT_EQ(db.getColumnValue("ini", "value", "`key` = 'use miles'"), "no");
        db.close();
        if (QFileInfo(backup()).isDir()) {
            // the user's file made afresh beside it: the folder is not taken either
            ASSERT_TRUE(QFile::remove(user()));
            messages.clear();
            make();
            EXPECT_EQ(messages.join("\n---\n").toStdString(), said.toStdString());
            ASSERT_TRUE(QDir(backup()).removeRecursively());
        } else {
            ASSERT_TRUE(QFile::remove(backup()));
        }
    }
}

// A damaged translations file is kept aside whole; the notice says that the user's languages
// and translations are in the file kept.
TEST_F(ClockTest, ADamagedWordsFilesNoticeSaysTheTranslationsAreInTheFileKept)
{
    make();
    finalizeSunBase();
    cutTo(userFolder() + "words.db", 4096, QByteArray(4096, 'x'));
    messages.clear();
    make();
    const QStringList aside = QDir(userFolder()).entryList({"words.db.damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(messages.join("\n---\n").toStdString(),
              ("The translations file \"" + userFolder() + "words.db\" could not be used (it is not a database). It was "
               "kept as \"" + userFolder() + aside.first() + "\", with your languages and translations in it, and a new "
               "one without them was made in its place.")
                  .toStdString());
}
