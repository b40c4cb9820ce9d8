#include "s_base.h"
#include "clocklog.h"
#include "bitmap.h"
#include "i_Sun.h"
#include "i_base_run.h"
#include "i_blend.h"
#include "i_date.h"
#include "i_message.h"
#include "i_sqlite.h"
#include "i_screensave.h"
#include "i_session.h"
#include "i_trig.h"
#include "s_credit.h"
#include "s_locations.h"
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <utility>

TsunBase* sunBase = nullptr;
QString baseFolder;
QString productName;
int dataVariant = 0;
bool isSaver = false;

namespace {

constexpr double r2d = 180.0 / M_PI;
const QString perUserFolder = QStringLiteral("Brivane 7/");

const QString wordsTable = QStringLiteral("words");

// The words the programs meet, with the user's languages and translations: the user's own, in a
// file beside the settings. Not in the map data, which a rebuild regenerates and an installation
// may keep read-only; nor in the settings' file, which the places page and the other program hold
// for a while, when a word met for the first time would wait to be recorded.
QString userWordsFile()
{
    return os->appDataDir() + QStringLiteral("words.db");
}

// The words file's connection as its check left it, open or not, for the translations store
// made next: the file is opened once, so what the start says of it holds for the run.
std::unique_ptr<TliteDB> checkedWords;

// Makes the user's words file when missing, and a damaged one moved aside for a fresh one. What
// the user is to be told; empty: all well.
QString checkUserWords()
{
    const QString file = userWordsFile();
    checkedWords = std::make_unique<TliteDB>();
    TliteDB& words = *checkedWords;
    const TliteCheckResult checked =
        openChecked(words, file, {{wordsTable, {QStringLiteral("group"), QStringLiteral("English")}}}, QString());
    if (!checked.replaced)
        return checked.message;
    return QStringLiteral("The translations file \"") + file + QStringLiteral("\" could not be used (")
        + checked.problem + QStringLiteral("). It was kept as \"") + checked.movedTo
        + QStringLiteral("\", with your languages and translations in it, and a new one without them was made in its place.");
}

// What SQLite says of a connection's last failure; empty for one that is not open.
QString sqliteMessage(TliteDB* d)
{
    return d->db() ? QString::fromUtf8(sqlBase->SQLite3_ErrMsg(d->db())) : QString();
}

// Fills a new words file with the translations a map database holds from before they moved to
// the user's file, once for a user: the settings record it, so a words file made afresh later (a
// damaged one set aside) starts without them, though every rebuild of the map data keeps them. A
// words file with its table counts as carried over: the version before carried them without a
// record. A look that fails is no answer: nothing is copied or recorded on it.
void carryOverTranslations(TliteDB& words, TliteIni& settings, TliteDB& map, const QString& mapFile)
{
    const QString done = QStringLiteral("translations carried over"), yes = QStringLiteral("yes");
    // settings another program held at the start answer nothing
    if (!words.valid() || !settings.db || !settings.db->valid()) return;
    bool failed = false;
    const auto note = [&failed](TliteDB* d) {
        failed = true;
        qCWarning(lcClock).noquote() << "The translations' carry-over stopped on" << d->database() << ":"
                                     << sqliteMessage(d);
    };
    auto wordsShown = std::exchange(words.onError, note);
    auto settingsShown = std::exchange(settings.db->onError, note);
    bool there = words.tableExists(wordsTable);
    const bool recorded = !failed && settings.readIni(done, QString()) == yes;
    if (!failed && !there && !recorded && holdsTranslations(map)) {
        there = words.ImportTable(wordsTable, mapFile, wordsTable);
        if (!there)
            qCWarning(lcClock).noquote() << "The translations in" << mapFile << "could not be copied to"
                                         << words.database();
    }
    // a record the settings refuse is logged: the user asked for no write
    if (!failed && there && !recorded) settings.writeIni(done, yes);
    words.onError = std::move(wordsShown);
    settings.db->onError = std::move(settingsShown);
}

// The settings' and places' tables with the columns the clock cannot do without; the settings'
// file also holds the day and night masks.
const TliteExpectedTable settingsColumns{QStringLiteral("ini"), {QStringLiteral("key"), QStringLiteral("value")}};
const TliteExpectedTable placesColumns{
    QStringLiteral("locations"),
    {QStringLiteral("name"), QStringLiteral("zone"), QStringLiteral("long"), QStringLiteral("lat")}};
const TliteExpectedTable masksColumns{QStringLiteral("maps"), {QStringLiteral("key"), QStringLiteral("blob")}};

// The programs' own records in the settings, never backed up nor taken from a backup.
// "yes": the settings were made while the backup could not be taken; they are not the user's,
// and the backup is not written over with them.
const QString backupUnread = QStringLiteral("backup not restored");
// Beside the mark, when what kept the backup out passes (a lock, a full disk): the digest of the
// settings and places that start made. A later start takes the backup while they are unchanged.
const QString backupAgain = QStringLiteral("backup to take again");
// What a start in the background said of the settings' file, for the clock window's next start.
const QString windowNotice = QStringLiteral("notice for the clock window");
// Recorded by every start on its own (see carryOverTranslations): no change of the user's.
const QString translationsCarried = QStringLiteral("translations carried over");

QString ownRecords()
{
    return TsqlBase::q(backupUnread) + QStringLiteral(", ") + TsqlBase::q(backupAgain) + QStringLiteral(", ")
        + TsqlBase::q(windowNotice);
}

bool isOwnRecord(const QString& key)
{
    return key == backupUnread || key == backupAgain || key == windowNotice;
}

// Writes one of the programs' own records: a refusal (a read-only or full disk) is only logged,
// as nothing the user asked for was refused.
void record(TliteDB& user, const std::function<void(TliteIni& settings)>& write)
{
    auto shown = std::exchange(user.onError, [](TliteDB* d) {
        qCWarning(lcClock).noquote() << "Not recorded in" << d->database() << ":" << sqliteMessage(d);
    });
    TliteIni settings(&user, settingsColumns.name);
    write(settings);
    user.onError = std::move(shown);
}

// The user's backup beside the settings, named by the product; empty when the name gives none.
QString backupFile()
{
    if (productName.isEmpty()) return QString();
    const QString name = shownProductName(productName);
    // The name comes from the command line: it may only name a file in the per-user folder.
    if (!validProductName(name)) return QString();
    return os->appDataDir() + name + QStringLiteral(" backup.db");
}

// Why the backup's name can hold no backup: a folder, or the settings' own file under another
// name (a link to it); empty when it can.
QString backupRefusal(const QString& file, const QString& userFile)
{
    if (file.isEmpty()) return QString();
    if (QFileInfo(file).isDir()) return QStringLiteral("it is a folder");
    struct stat a {}, b {};
    if (::stat(QFile::encodeName(file).constData(), &a) == 0 && ::stat(QFile::encodeName(userFile).constData(), &b) == 0
        && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        return QStringLiteral("it is the settings file \"") + userFile + QStringLiteral("\" itself");
    return QString();
}

// What keeps the backup out that passes: another program's lock, a full disk, a failed read or
// write of the disk, memory.
bool passing(int code)
{
    switch (code & 0xff) {
    case sqlBUSY: case sqlLOCKED: case sqlFULL:
    case 7:    // out of memory
    case 10:   // a read or write of the disk failed
        return true;
    default: return false;
    }
}

// How the user takes the backup's settings and places into settings made afresh.
QString wayBack(const QString& userFile)
{
    return QStringLiteral("close Brivane and Brivane Desktop and move \"") + userFile
        + QStringLiteral("\" away: the next start takes its settings and places");
}

// Looks at the backup: what is wrong with it (empty: nothing), with SQLite's code, and which of
// the settings' and places' tables it holds.
QString checkBackup(const QString& file, QStringList& held, int& code)
{
    TliteDB backup;
    backup.open(file, TliteOpen::readOnly);
    const QString problem = checkDatabase(backup, {settingsColumns, placesColumns});
    code = !problem.isEmpty() && backup.db() ? sqlBase->SQLite3_ErrCode(backup.db()) & 0xff : backup.openError();
    held.clear();
    if (problem.isEmpty())
        for (const TliteExpectedTable* t : {&settingsColumns, &placesColumns})
            if (backup.tables().contains(t->name, Qt::CaseInsensitive)) held << t->name;
    return problem;
}

// "settings and places", "settings" or "places", as the backup holds them.
QString heldText(const QStringList& held)
{
    return held.size() == 2                         ? QStringLiteral("settings and places")
           : held.value(0) == placesColumns.name ? QStringLiteral("places")
                                                  : QStringLiteral("settings");
}

// Replaces the settings and places of a settings file with the backup's, in one transaction, in
// the tables as the program makes them: of the settings, the rows with a key and a value (not
// the programs' own records); of the places, the rows with a name. What failed, with SQLite's
// code; empty when all was taken.
QString copyTables(TliteDB& user, const QString& file, int& code)
{
    QString failure;
    code = sqlOK;
    auto shown = std::exchange(user.onError, [&failure, &code](TliteDB* d) {
        if (!failure.isEmpty()) return;
        failure = sqliteMessage(d);
        code = d->db() ? sqlBase->SQLite3_ErrCode(d->db()) & 0xff : sqlERROR;
    });
    const bool ok = user.ImportTables(
        file, {{settingsColumns.name, settingsColumns.columns,
                QStringLiteral("`key` IS NOT NULL AND `key` <> '' AND `value` IS NOT NULL AND `value` <> '' AND `key` NOT IN (")
                    + ownRecords() + QLatin1Char(')'),
                [](TliteDB& d) {
                    const TliteIni made(&d, settingsColumns.name);
                    return true;
                }},
               {placesColumns.name, QStringList(), QStringLiteral("`name` IS NOT NULL AND `name` <> ''"),
                [](TliteDB& d) { return Tlocations::makeTable(&d); }}});
    user.onError = std::move(shown);
    if (ok) return QString();
    if (failure.isEmpty()) failure = QStringLiteral("its tables could not be copied");
    return failure;
}

// A setting of the file, read without making its table; empty when there is none.
QString storedSetting(TliteDB& user, const QString& key)
{
    bool answered = false;
    if (!user.tableExists(settingsColumns.name, answered)) return QString();
    return TliteIni(&user, settingsColumns.name).readIni(key, QString());
}

// Fills a settings file made afresh (or the one another program made in the same moment) from
// the user's backup, in place of the shipped defaults; what the file then means to the user,
// empty for the defaults. A backup that cannot be taken is marked in the file, so that no run on
// it writes the backup over; the file then takes the shipped settings. again: what kept it out
// passes, and a later start tries again.
QString takeBackup(TliteDB& user, const QString& shipped, bool& again)
{
    again = false;
    const QString file = backupFile();
    // a folder, or the file itself, is said by the start
    if (file.isEmpty() || !QFileInfo(file).isFile() || !backupRefusal(file, user.database()).isEmpty()) return QString();
    QStringList held;
    int code = sqlOK;
    QString problem = checkBackup(file, held, code);
    if (problem.isEmpty() && held.isEmpty()) return QString();   // nothing in it yet
    const bool empty = user.tables().isEmpty();
    if (!empty) {
        // Made by another program in the same moment: taken, unless it could not take it either.
        bool answered = false;
        const bool marked = user.tableExists(settingsColumns.name, answered)
            && TliteIni(&user, settingsColumns.name).readIni(backupUnread, QString()) == QLatin1String("yes");
        return problem.isEmpty() && !marked
            ? QStringLiteral("your ") + heldText(held) + QStringLiteral(" were taken from the backup \"") + file + QLatin1Char('"')
            : QString();
    }
    if (problem.isEmpty()) problem = copyTables(user, file, code);
    if (problem.isEmpty())
        return QStringLiteral("your ") + heldText(held) + QStringLiteral(" were taken from the backup \"") + file
            + QLatin1Char('"');
    qCWarning(lcClock).noquote() << "The backup" << file << "was not taken into" << user.database() << ":" << problem;
    again = passing(code);
    // As a first run seeds them, which it does not in a file that holds settings; with the mark,
    // in the same transaction.
    auto shown = std::exchange(user.onError, [](TliteDB*) {});
    const auto marked = [](TliteDB& d) {
        return TliteIni(&d, settingsColumns.name).writeIni(backupUnread, QStringLiteral("yes"), false);
    };
    user.ImportTables(shipped, {{settingsColumns.name, settingsColumns.columns,
                                 QStringLiteral("`value` IS NOT NULL AND `value` <> ''"), marked}});
    // no shipped settings: the mark alone
    if (storedSetting(user, backupUnread) != QLatin1String("yes"))
        TliteIni(&user, settingsColumns.name).writeIni(backupUnread, QStringLiteral("yes"));
    user.onError = std::move(shown);
    // A file that takes no mark takes no settings either: the program then runs on defaults
    // kept in memory, which are never backed up, and says so itself.
    if (storedSetting(user, backupUnread) != QLatin1String("yes")) {
        again = false;
        return QString();
    }
    if (again)
        return QStringLiteral("your settings start from their defaults for now, as the backup \"") + file
            + QStringLiteral("\" could not be taken (") + problem
            + QStringLiteral("); the next start tries again, while the settings and places are left as they are");
    return QStringLiteral("your settings start from their defaults, as the backup \"") + file
        + QStringLiteral("\" could not be read (") + problem + QStringLiteral("); it is left as it is and not refreshed. Once it can be read, ")
        + wayBack(user.database());
}

// The settings (the programs' own records aside) and places of a file as one digest: whether
// they are still as a start made them. Empty when they could not be read.
QString contentDigest(TliteDB& user)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto add = [&user, &hash](const QString& sql) {
        sqlite3_stmt* st = user.start(sql);
        if (!st) return false;
        const int n = user.ColumnCount(st);
        while (user.getnext(st))
            for (int c = 0; c < n; ++c) {
                const QByteArray v = user.getstr(st, c).toUtf8();
                hash.addData(QByteArray::number(v.size()) + ':' + v);
            }
        const bool read = (user.lastGetNext & 0xff) == sqlDONE;
        user.finish(st);
        return read;
    };
    if (!add(QStringLiteral("SELECT `key`, `value` FROM `ini` WHERE `key` NOT IN (") + ownRecords() + QStringLiteral(", ")
             + TsqlBase::q(translationsCarried) + QStringLiteral(") ORDER BY `key`, `value`"))
        || !add(QStringLiteral("SELECT * FROM `locations` ORDER BY ROWID")))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

// A start on settings made while the backup could not be taken (the mark): takes it now when
// what kept it out passes and the settings and places are as that start made them. What the
// start says: the backup taken, still out, or kept from refreshes. tried: it was tried again.
QString retakeBackup(TliteDB& user, bool& tried)
{
    tried = false;
    const QString file = backupFile(), userFile = user.database();
    // None there, or emptied by the user: the exit backs the settings up again.
    if (storedSetting(user, backupUnread) != QLatin1String("yes") || file.isEmpty() || !QFileInfo(file).isFile()
        || QFileInfo(file).size() == 0)
        return QString();
    const QString kept = QStringLiteral("The backup \"") + file + QStringLiteral("\" is not refreshed: the settings in \"")
        + userFile + QStringLiteral("\" were made while it could not be taken. To have it taken, ") + wayBack(userFile)
        + QLatin1Char('.');
    const QString digest = storedSetting(user, backupAgain);
    if (digest.isEmpty()) return kept;
    if (digest != contentDigest(user)) {
        qCInfo(lcClock).noquote() << "The settings or places in" << userFile
                                  << "were changed since they were made: the backup is not taken again";
        record(user, [](TliteIni& settings) { settings.deleteKey(backupAgain); });
        return kept;
    }
    QStringList held;
    int code = sqlOK;
    QString problem = checkBackup(file, held, code);
    if (problem.isEmpty() && held.isEmpty()) return kept;
    tried = true;
    if (problem.isEmpty()) problem = copyTables(user, file, code);
    if (problem.isEmpty()) {
        return QStringLiteral("The database \"") + userFile + QStringLiteral("\" took your ") + heldText(held)
            + QStringLiteral(" from the backup \"") + file + QStringLiteral("\", which an earlier start could not take.");
    }
    qCWarning(lcClock).noquote() << "The backup" << file << "was again not taken into" << userFile << ":" << problem;
    if (passing(code))
        return QStringLiteral("The backup \"") + file + QStringLiteral("\" could not be taken yet (") + problem
            + QStringLiteral("): your settings stay at their defaults, and the backup is not refreshed with them. The "
                             "next start tries again, while the settings and places are left as they are.");
    record(user, [](TliteIni& settings) { settings.deleteKey(backupAgain); });
    return QStringLiteral("The backup \"") + file + QStringLiteral("\" could not be read (") + problem
        + QStringLiteral("): your settings stay at their defaults, and it is left as it is and not refreshed. Once it can be read, ")
        + wayBack(userFile) + QLatin1Char('.');
}

// The computer's own offset from UTC, in minutes.
int machineOffset()
{
    return roundEven((dateMan->LocalTime() - dateMan->GMT()) * 1440);
}

double in2pi(double a)
{
    if (!std::isfinite(a)) return 0;
    a = std::fmod(a, 2 * M_PI);
    if (a < 0) a += 2 * M_PI;
    return a;
}

} // namespace

QString mapDatabaseName(int variant, const QString& resourceFolder)
{
    switch (variant) {
    case 1: return resourceFolder + QStringLiteral("Brivane7-1920.db");
    case 3: return resourceFolder + QStringLiteral("Brivane75-1920.db");
    case 4: return resourceFolder + QStringLiteral("Brivane7-800.db");
    case 5:
        return Tos::FileExists(resourceFolder + QStringLiteral("Brivane75-1600.db"))
                   ? resourceFolder + QStringLiteral("Brivane75-1600.db")
                   : resourceFolder + QStringLiteral("Brivane7-1600.db");
    default: return resourceFolder + QStringLiteral("Brivane75-1920.db");
    }
}

int variantResolution(int variant)
{
    // The cloud layer is laid pixel for pixel over the day image, so it takes that width.
    switch (variant) {
    case 4: return 800;
    case 5: return 1600;
    default: return 1920;
    }
}

int clampMapFontPercent(int percent)
{
    return std::clamp(percent, mapFontPercentMin, mapFontPercentMax);
}

QString restartFailedNotice(const QString& why)
{
    return QStringLiteral("The program could not be started again")
        + (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')'))
        + QStringLiteral(". It goes on as it is; end it and start it again to take up what your files hold.");
}

void finalizeSunBase()
{
    TsunBase* s = sunBase;
    sunBase = nullptr;
    delete s;
}

// ---------------------------------------------------------------- construction

TsunBase::TsunBase()
{
    sunBase = this;

    if (baseFolder.isEmpty()) baseFolder = os->basedir();
    Tos::appendBackslash(baseFolder);
    os->resourcedir = baseFolder + QStringLiteral("data/");
    // A second clock state in the same run must not nest the folder again.
    if (!os->appDataDir().endsWith(perUserFolder)) os->setAppDataDir(os->appDataDir() + perUserFolder);

    db = new TliteDB;

    ffixedTime = std::floor(dateMan->LocalTime()) + 0.5;
    fgmtDt = ffixedTime;
    fgmt = dateMan->DateTimeToSysTime(ffixedTime);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        multiMonitor = QGuiApplication::screens().size() > 1;

    ob = new Tobserver;
    ob->setLon(fhomeLong);
    ob->setLat(fhomeLat);
    sun = new Tsun(ob);
    b = new Tblend;

    resolution = variantResolution(dataVariant);
    setData(mapDatabaseName(dataVariant, os->resourcedir));

    createLocations();
    fcloudfile = os->appDataDir() + QStringLiteral("clouds.bmp");

    // The first cloud check, a second from now; it goes to whichever clock state is then current.
    // The application keeps it, so one that never fired ends with the program.
    auto* firstCheck = new TDelayedEvent(1000, [](QObject* sender) {
        if (sunBase) sunBase->getcloudfile(sender);
    });
    firstCheck->setParent(QCoreApplication::instance());
}

TsunBase::~TsunBase()
{
    writeBackup();
    endCloudThread();
    freeLocations();
    freeAndNil(lingua);   // takes the translation hook off again
    tzBm = QImage();
    freeAndNil(shadowIni);
    freeAndNil(ini);
    freeAndNil(userDB);
    miniclock = miniface = minimono = minimini = QImage();
    freeAndNil(daymem);
    freeAndNil(zones);   // cursors go before their connections
    freeAndNil(maps);
    freeAndNil(tzDb);
    freeAndNil(b);
    freeAndNil(db);
    daybm = hitbm = fsunBM = fmoonBM = fmono = fup = fdayBase = fclouds = QImage();
    freeAndNil(sun);
    freeAndNil(ob);
    tzdiff.clear();
    if (sunBase == this) sunBase = nullptr;
}

// ---------------------------------------------------------------- opening the data

void TsunBase::setData(const QString& path)
{
    fdata = path;
    openData();
}

void TsunBase::openData()
{
    freeAndNil(lingua);
    freeAndNil(zones);
    freeAndNil(maps);
    freeAndNil(tzDb);
    freeAndNil(shadowIni);
    freeAndNil(ini);
    freeAndNil(userDB);

    // The shipped map database is only written (the zone bitmap cache) where the user may.
    const QFileInfo fi(fdata);
    fmapWritable = fi.isFile() && fi.isWritable() && QFileInfo(fi.absolutePath()).isWritable();
    db->open(fdata, fmapWritable ? TliteOpen::shipped : TliteOpen::readOnly);
    maps = new TliteRead(db, QStringLiteral("map"));

    const QString tzFile = os->resourcedir + QStringLiteral("timezones.db");
    if (Tos::FileExists(tzFile)) {
        tzDb = new TliteDB;
        tzDb->open(tzFile, TliteOpen::readOnly);
        zones = new TliteRead(tzDb, QStringLiteral("zones"));
    } else {
        zones = new TliteRead(db, QStringLiteral("zones"));
    }
    zones->setWithrowid(true);

    openUserData();
    carryOverTranslations(*checkedWords, *ini, *db, fdata);
    fmaskRefused = false;
    readSettings();
    symbolsEnabled = Tos::DirectoryExists(os->resourcedir + QStringLiteral("symbols/"));

    // From here on every word the pages look up is translated.
    lingua = new Tlingua(std::move(checkedWords));
    lingua->setLanguage(ini->readIni(QStringLiteral("language"), QStringLiteral("English")));
    lingua->install();

    computeZoneOffsets();
    hitbm = QImage();
    fhitbmMade = false;
}

void TsunBase::openUserData()
{
    // The tables the clock reads, with the columns it cannot do without. A file that is no
    // database, is damaged or holds one of these tables without them is moved aside and a
    // fresh one made. A fresh file (none, an empty one, or one set aside) takes the user's
    // backup when there is one; the first-run imports below fill what it did not.
    userDB = new TliteDB;
    // A file another program held at the start is taken up once it is free, found so by a look
    // every few seconds or at a write: the run is then on defaults, which that write must not join.
    const auto freed = [this](TliteDB* d) { return heldFileFree(d, true); };
    userDB->onFreed = freed;
    const QString userFile = os->appDataDir() + QStringLiteral("user.db");
    bool fresh = false, again = false;
    const TliteCheckResult checked = openChecked(*userDB, userFile, {settingsColumns, masksColumns, placesColumns},
                                                 QStringLiteral("your settings start from their defaults"),
                                                 [this, &fresh, &again](TliteDB& made) {
                                                     fresh = made.tables().isEmpty();
                                                     return takeBackup(made, fdata, again);
                                                 });
    // What became of the settings' file at this start, and the backup's state, said at each
    // start while it lasts; the screen saver, which never refreshes the backup, only logs that.
    QString aboutFile = checked.message, aboutBackup;
    if (checked.opened) {
        const QString backup = backupFile(), refusal = backupRefusal(backup, userFile);
        if (!refusal.isEmpty()) {
            fbackupRefused = true;
            aboutBackup = QStringLiteral("The backup \"") + backup + QStringLiteral("\" is neither read nor refreshed: ")
                + refusal + QStringLiteral(". Put a file of its own in its place (an empty one will do) to have backups.");
        } else if (!fresh) {
            bool tried = false;
            const QString said = retakeBackup(*userDB, tried);
            (tried ? aboutFile : aboutBackup) = said;
            if (tried) qCWarning(lcClock).noquote() << said;
        }
        if (!aboutBackup.isEmpty()) qCWarning(lcClock).noquote() << aboutBackup;
        // What a program in the background said of the file, once, at the clock window's next start.
        if (!fresh && !backgroundReports() && !isSaver) {
            const QString carried = storedSetting(*userDB, windowNotice);
            if (!carried.isEmpty()) {
                record(*userDB, [](TliteIni& settings) { settings.deleteKey(windowNotice); });
                if (aboutFile.isEmpty()) {
                    aboutFile = carried;
                    aboutBackup.clear();   // the notice says it
                }
            }
        }
        if (isSaver) aboutBackup.clear();
    }
    userDataNotice = aboutFile;
    if (!aboutBackup.isEmpty())
        userDataNotice += (userDataNotice.isEmpty() ? QString() : QStringLiteral("\n")) + aboutBackup;
    const QString wordsNotice = checkUserWords();
    checkedWords->onFreed = freed;
    fwordsDB = checkedWords.get();
    watchHeldFiles();
    if (!wordsNotice.isEmpty())
        userDataNotice += (userDataNotice.isEmpty() ? QString() : QStringLiteral("\n")) + wordsNotice;
    // A program in the foreground says it here, once; a background one shows the notice its own way.
    if (!userDataNotice.isEmpty() && !backgroundReports())
        errorMessage(userDataNotice);
    const bool shipped = db->valid();
    const QString locTable = QStringLiteral("locations"), iniTable = QStringLiteral("ini"),
                  masksTable = QStringLiteral("maps");

    // A look that fails (the file held past the wait) is no answer: no table is made on it, and
    // the file is the user's, held by another program, as if it had been held at the open.
    bool held = false;
    const auto look = [&](const QString& table) {
        bool answered = false;
        const bool found = !held && userDB->tableExists(table, answered);
        held = held || !answered;
        return found;
    };
    const auto absent = [&](const QString& table) { return !look(table) && !held; };

    const auto makeTables = [&] {
        if (absent(locTable)) {
            fplacesMade = true;
            if (!(shipped && db->tableExists(locTable) && userDB->ImportTable(locTable, fdata, locTable)))
                Tlocations::makeTable(userDB);
        }
        // The shipped settings seed the user's; the pictures stored beside them stay in the map database.
        if (absent(iniTable) && shipped && db->tableExists(iniTable) &&
            db->columnExists(iniTable, QStringLiteral("value"))) {
            if (userDB->ImportTable(iniTable, fdata, iniTable, QStringLiteral("`value` IS NOT NULL AND `value` <> ''"))) {
                if (userDB->columnExists(iniTable, QStringLiteral("blob")))
                    userDB->ExecSQL(QStringLiteral("UPDATE `ini` SET `blob` = NULL"));
                else
                    userDB->addField(iniTable, QStringLiteral("blob"), 15, QString());
            }
        }
        if (held && checked.opened)
            userDB->closeAsHeld();
        ini = new TliteIni(userDB, iniTable);
        return look(locTable) && look(iniTable);
    };
    // The masks are a cache the program keeps by itself: a file that takes no table of them
    // (read-only, full, held by another program) keeps them in memory for the run, which is only
    // logged. The user's settings and places are read from the file all the same.
    const auto keepMasks = [&] {
        bool refused = false;
        auto shown = std::exchange(userDB->onError, [&refused](TliteDB* d) {
            refused = true;
            qCWarning(lcClock).noquote() << "Not made in" << d->database() << ":"
                                         << sqliteMessage(d)
                                         << "in" << d->errorStr;
        });
        shadowIni = new TliteIni(userDB, masksTable);
        const bool there = userDB->tableExists(masksTable) && !refused;
        userDB->onError = std::move(shown);
        if (there) return;
        qCWarning(lcClock).noquote() << "The day and night masks are kept in memory for this run: their table is not in"
                                     << userDB->database();
        freeAndNil(shadowIni);
        shadowIni = new TliteIni(QStringLiteral(":memory:"), masksTable);
    };

    // What fails while the tables are made is said after: a file that takes none of them (a
    // full disk) is one message, not one per statement and then one per reading.
    struct Failure {
        int code;
        QString text, sql;
    };
    std::vector<Failure> failures;
    auto shown = std::exchange(userDB->onError, [&failures](TliteDB* d) {
        const bool open = d->db() != nullptr;
        failures.push_back({open ? sqlBase->SQLite3_ErrCode(d->db()) : sqlERROR,
                            sqliteMessage(d), d->errorStr});
        qCWarning(lcClock).noquote() << "Not made in" << d->database() << ":" << failures.back().text << "in"
                                     << d->errorStr;
    });
    const bool made = makeTables();
    userDB->onError = std::move(shown);
    if (held && checked.opened) {
        // Held after the open: said and watched as for a file held at it.
        userDB->closeAsHeld();
        watchHeldFiles();
        const QString notice = heldFileMessage(userFile);
        qCWarning(lcClock).noquote() << notice;
        keepMasks();
        userDataNotice += (userDataNotice.isEmpty() ? QString() : QStringLiteral("\n")) + notice;
        if (!backgroundReports())
            errorMessage(notice);
        return;
    }
    if (made || !checked.opened) {
        // said as the connection says them
        for (const Failure& f : failures)
            if (!userDB->sayUnsaved(f.code))
                liteDetail::deliver(false, QStringLiteral("Error raised: ") + f.text + QLatin1Char('\n') + f.sql);
        // the programs' own records, once the tables are made
        if (made && checked.opened && fresh && again) {
            const QString digest = contentDigest(*userDB);
            record(*userDB, [&digest](TliteIni& settings) { settings.writeIni(backupAgain, digest); });
        }
        if (made && checked.opened && backgroundReports() && !aboutFile.isEmpty())
            record(*userDB, [&aboutFile](TliteIni& settings) { settings.writeIni(windowNotice, aboutFile); });
        keepMasks();
        return;
    }
    // The program goes on with its defaults, kept in memory: the file is asked nothing more.
    QString notice = QStringLiteral("Your settings cannot be kept: the file \"") + userDB->database()
        + QStringLiteral("\" could not be made");
    if (!failures.empty())
        notice += QStringLiteral(" (") + failures.front().text + QLatin1Char(')');
    notice += QStringLiteral(". The program goes on with its defaults.");
    qCWarning(lcClock).noquote() << notice;
    freeAndNil(ini);
    userDB->open(QStringLiteral(":memory:"), TliteOpen::normal);
    makeTables();
    keepMasks();
    userDataNotice += (userDataNotice.isEmpty() ? QString() : QStringLiteral("\n")) + notice;
    if (!backgroundReports())
        errorMessage(notice);
}

bool TsunBase::heldFileFree(TliteDB* d, bool changeRefused)
{
    if (fheldFreeFile.isEmpty()) fheldFreeFile = d->database();
    fchangeRefused = fchangeRefused || changeRefused;
    // Not from within the write: the program may show a message and end this run (and this
    // state, which the hook is a copy from). A state freed before the call is made drops it.
    if (changeRefused)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive = std::weak_ptr<int>(falive)] {
                if (!alive.expired()) takeUpHeldFile();
            },
            Qt::QueuedConnection);
    return false;
}

void TsunBase::watchHeldFiles()
{
    const bool held = (userDB && userDB->held()) || (fwordsDB && fwordsDB->held());
    if (!held || fheldPoll || !QCoreApplication::instance()) return;
    fheldPoll = std::make_unique<QTimer>();
    QObject::connect(fheldPoll.get(), &QTimer::timeout, [this] { lookAtHeldFiles(); });
    fheldPoll->start(3000);
}

void TsunBase::lookAtHeldFiles()
{
    // Each look is one try, without waiting: the other program is never waited for here.
    for (TliteDB* d : {userDB, fwordsDB})
        if (fheldFreeFile.isEmpty() && d && d->held() && !d->stillHeld()) heldFileFree(d, false);
    takeUpHeldFile();
}

void TsunBase::takeUpHeldFile()
{
    // A program still starting has not set the hook: a later look calls it. One that could not
    // start again is called again at a change, not at each look.
    if (fheldFreeSaid || fheldFreeFile.isEmpty() || !onHeldFileFree || (fheldFreeFailed && !fchangeRefused)) return;
    fheldFreeSaid = true;
    fheldFreeFailed = false;
    if (fheldPoll) fheldPoll->stop();
    const QString notice = QStringLiteral("The database \"") + fheldFreeFile
        + QStringLiteral("\" is free again. The program starts again to take up what it holds")
        + (fchangeRefused ? QStringLiteral("; the change just made was not saved.") : QStringLiteral("."));
    qCWarning(lcClock).noquote() << notice;
    fchangeRefused = false;
    // Not started again (said by the program): the run goes on, and the next change tries again.
    const auto hook = onHeldFileFree;
    if (!hook(notice)) {
        fheldFreeSaid = false;
        fheldFreeFailed = true;
    }
}

void TsunBase::readSettings()
{
    auto onlyYes = [this](const char* key, const char* def) {
        return ini->readIni(QString::fromLatin1(key), QString::fromLatin1(def)) == QLatin1String("yes");
    };
    auto allButNo = [this](const char* key, const char* def) {
        return ini->readIni(QString::fromLatin1(key), QString::fromLatin1(def)) != QLatin1String("no");
    };
    auto number = [this](const char* key, int def) { return ini->readIniI(QString::fromLatin1(key), def); };

    use24 = onlyYes("use 24 hour format", "no");
    if (multiMonitor) MonitorUsed = number("monitor used", 0);
    os->setFontname(ini->readIni(QStringLiteral("font"), os->fontname()));
    mapFontPercent = clampMapFontPercent(number("map font percent", 100));
    fisWall = onlyYes("wall display", "no");
    justMap = onlyYes("just map", "no");
    showSunAndMoon = allButNo("show sun and moon", "yes");
    useMiles = onlyYes("use miles", "no");
    showQiblah = allButNo("show qiblah", "yes");
    showLatLong = allButNo("show grid lines", "yes");
    LLintensity = number("grid line intensity", 22);
    TZopacity = number("time zone intensity", 0);
    wantclouds = onlyYes("show clouds", "no");
    nightBackgroundIntensity = number("night sky intensity", 100);
    skyOption = number("sky orientation", -1);
    locationsOnClock = allButNo("locations on year clock", "yes");
    rotateInterval = std::max(1, number("rotate interval", 1));
    saverChoice = number("saver option", 0);
    withRSS = onlyYes("with rss", "no");
    if (withRSS) RSSurl = ini->readIni(QStringLiteral("rss url"), defaultRSSurl());
}

QString TsunBase::defaultRSSurl()
{
    return QStringLiteral("https://news.example.org/rss/newsonline_world_edition/uk_news/rss.xml");
}

// ---------------------------------------------------------------- backup

void TsunBase::writeBackup()
{
    if (isSaver || !userDB || !userDB->valid() || !ini) return;
    // Settings kept only in memory (their file could not be made) are defaults: a backup of
    // them would overwrite the user's.
    if (userDB->database() == QLatin1String(":memory:")) return;
    const QString file = backupFile();
    if (file.isEmpty() || !Tos::FileExists(file)) return;
    // a folder, or the settings' own file: said at the start
    if (fbackupRefused || !backupRefusal(file, userDB->database()).isEmpty()) {
        qCInfo(lcClock).noquote() << "The backup" << file << "is not refreshed:" << backupRefusal(file, userDB->database());
        return;
    }

    // A refusal met here, at exit, is the backup's: logged, naming it, never shown.
    bool refused = false;
    const auto logged = [&file, &refused](TliteDB* d) {
        refused = true;
        qCWarning(lcClock).noquote() << "The backup" << file << "was not refreshed:" << sqliteMessage(d) << "in"
                                     << d->errorStr;
    };
    struct Restore {
        TliteDB* db;
        std::function<void(TliteDB*)> shown;
        ~Restore() { db->onError = std::move(shown); }
    } restore{userDB, std::exchange(userDB->onError, logged)};

    // The user's file another program holds has nothing to give: the refresh is skipped after
    // one wait for it, not held up by each of its reads.
    bool answered = false;
    userDB->tableExists(QStringLiteral("ini"), answered);
    if (!answered) {
        if (!refused)
            qCWarning(lcClock).noquote() << "The backup" << file << "was not refreshed:" << sqliteMessage(userDB)
                                         << "in" << userDB->database();
        return;
    }

    // Settings made afresh while the backup could not be read are not the user's: the backup is
    // kept from them until it is emptied, the way to ask for backups again.
    if (ini->readIni(backupUnread, QString()) == QLatin1String("yes")) {
        if (QFileInfo(file).size() != 0) {
            qCWarning(lcClock).noquote() << "The backup" << file
                                         << "is left as it is: these settings were made afresh while it could not be taken";
            return;
        }
        ini->deleteKey(backupAgain);
        ini->deleteKey(backupUnread);
    }
    QStringList held;
    int code = sqlOK;
    const QString problem = checkBackup(file, held, code);
    if (!problem.isEmpty()) {
        qCWarning(lcClock).noquote() << "The backup" << file
                                     << QStringLiteral("is left as it is: it could not be read (%1)").arg(problem);
        return;
    }

    // A places table this run made (the file had none) holds no places of the user's: the
    // backup keeps its own.
    if (fplacesMade && held.contains(placesColumns.name))
        qCWarning(lcClock).noquote() << "The places in the backup" << file << "are kept: the places table of"
                                     << userDB->database() << "was made afresh in this run";
    else
        userDB->ExportTable(QStringLiteral("locations"), file, QStringLiteral("locations"));
    TliteDB backupDB;
    backupDB.onError = logged;
    if (!backupDB.open(file, TliteOpen::normal)) {
        qCWarning(lcClock).noquote() << "The backup" << file << "was not refreshed: it could not be opened";
        return;
    }
    TliteIni backup(&backupDB, QStringLiteral("ini"));
    const bool own = backupDB.beginUpdate();
    TliteRead rows(userDB, QStringLiteral("ini"));
    if (rows.StartRead()) {
        while (rows.nextRow()) {
            const QString key = rows.getnamed(QStringLiteral("key"))->s();
            const QString value = rows.getnamed(QStringLiteral("value"))->s();
            // one refusal is enough to say: the next writes would meet the same
            if (!value.isEmpty() && !isOwnRecord(key) && !backup.writeIni(key, value, !own)) break;
        }
    }
    if (own && !backupDB.endUpdate())
        qCWarning(lcClock).noquote() << "The settings were not copied to the backup" << file << ": its commit was refused";
}

// ---------------------------------------------------------------- zones and times

int TsunBase::offsetOf(const QString& id, bool& found) const
{
    for (int i = 0; i < tzdiff.count(); ++i)
        if (tzdiff.strings[i].compare(id, Qt::CaseInsensitive) == 0) {
            found = true;
            return tzdiff.ids[i];
        }
    found = false;
    return 0;
}

bool TsunBase::readZoneOffsets()
{
    TidStrings fresh;
    // the clock's own moment: a time set by hand has the offsets of its day
    const TDateTime now = fgmtDt;
    QSet<QString> seen;
    if (zones && zones->StartRead()) {
        while (zones->nextRow()) {
            const QString name = zones->getnamed(QStringLiteral("name"))->s();
            if (seen.contains(name)) continue;   // only the first row of an id counts
            seen.insert(name);
            const QString zone = zones->getnamed(QStringLiteral("zone"))->s();
            Tos::addListID(fresh, name, roundEven((dateMan->localtimeFromName(zone, now) - now) * 1440));
        }
    }
    Tos::addListID(fresh, QStringLiteral("UTC"), 0);
    const bool changed = fresh.strings != tzdiff.strings || fresh.ids != tzdiff.ids;
    tzdiff = fresh;
    return changed;
}

void TsunBase::computeZoneOffsets()
{
    readZoneOffsets();
    updateHomeOffset();
    if (TZopacity > 0) buildZoneTint();
}

void TsunBase::updateHomeOffset()
{
    // One rule for every reader of the home offset (the observer, the pages): an id the zone list
    // does not know takes the computer's own offset.
    bool found = false;
    int off = offsetOf(ftzid, found);
    if (!found) off = machineOffset();
    ftzdiff = off;
    ftzdiffDT = off / 1440.0;
}

void TsunBase::setHomeTZid(const QString& id)
{
    ftzid = id;
    if (id == QLatin1String("UTC")) {
        homeTZname = QStringLiteral("UTC- Zulu Time");
    } else if (zones && zones->StartRead(QStringLiteral("`name` = ") + TsqlBase::q(id))) {
        while (zones->nextRow()) homeTZname = zones->getnamed(QStringLiteral("zone"))->s();
    }
    updateHomeOffset();
}

void TsunBase::setHomeLong(double v)
{
    fhomeLong = v;
    ob->setLon(v);
}

void TsunBase::setHomeLat(double v)
{
    fhomeLat = v;
    ob->setLat(v);
}

TDateTime TsunBase::LocalTime(const QString& id) const
{
    bool found = false;
    const int off = offsetOf(id, found);
    return found ? fgmtDt + off / 1440.0 : fgmtDt;
}

TDateTime TsunBase::LocalTime(double lon, double lat)
{
    return LocalTime(zoneAt(lon, lat));
}

QString TsunBase::zoneAt(double lon, double lat)
{
    fplace.clear();
    const QString none = QStringLiteral("UTC");
    const QImage& hit = hitBitmap();
    const int w = hit.width(), h = hit.height();
    if (w <= 0 || h <= 0 || !zones || !std::isfinite(lon) || !std::isfinite(lat)) return none;
    // Longitude 180 is the left edge again and the south pole the last row.
    int x = roundEven(w * (lon + 180) / 360.0) % w;
    if (x < 0) x += w;
    const int y = std::clamp(roundEven(h * (90 - lat) / 180.0), 0, h - 1);
    const TColor c = pixelColour(hit, x, y);
    if (c == 0) return none;
    auto row = zoneRows.constFind(c);
    if (row == zoneRows.constEnd()) {
        if (!zones->getRow(QStringLiteral("ROWID = ") + QString::number(c - 1), false)) return none;
        row = zoneRows.insert(c, {zones->getnamed(QStringLiteral("place"))->s(), zones->getnamed(QStringLiteral("name"))->s()});
    }
    fplace = row->place;
    return row->name;
}

// ---------------------------------------------------------------- the clock

void TsunBase::setGmt(const SYSTEMTIME& t)
{
    fgmt = t;
    fgmtDt = dateMan->SysTimeToDateTime(t);

    // Zone offsets at the first tick of each minute, before anything reads them: zones change
    // their offsets on whole minutes, so a change of daylight saving shows in the second it
    // happens, the observer's zone included. The tint is redrawn when an offset changed, and
    // once an hour.
    const qint64 minute = qint64(std::floor(fgmtDt)) * 1440 + t.wHour * 60 + t.wMinute;
    if (minute != fzoneMinute) {
        fzoneMinute = minute;
        const bool changed = readZoneOffsets();
        updateHomeOffset();
        if (TZopacity > 0 && (changed || t.wMinute == 20)) buildZoneTint();
    }

    ob->setYear(t.wYear);
    ob->setMonth(t.wMonth);
    ob->setDay(t.wDay);
    ob->setGmt(t.wHour + t.wMinute / 60.0 + t.wSecond / 3600.0);
    ob->setTimeZone(ftzdiff / 60.0);

    const int sec = t.wSecond;
    if (!initialized || sec % 5 == 3) {
        sun->sun();
        sun->Moon();
        if (!initialized || sec == 33) {
            setMonth(t.wMonth);
            setSunLat(sun->SunDec * r2d);
            fsunLong = in2pi(-sun->sunHourA) * r2d + ob->lon();
            // The sub-lunar point is the same wherever the observer stands.
            setMoonLat(sun->MoonGeoDec * r2d);
            fmoonLong = in2pi(-sun->MoonGeoHourA) * r2d + ob->lon();
            initialized = true;
        }
    }
}

void TsunBase::setFixedTime(TDateTime t)
{
    ffixedTime = t;
    initialized = false;
    try {
        setGmt(dateMan->DateTimeToSysTime(t == 0 ? dateMan->GMT() : t));
    } catch (...) {
        // bad_alloc from the map stages under setGmt: the clock keeps its last map and the next
        // second's schedule tries again, so a fixed time never ends the program.
        qCInfo(lcClock) << "Setting the clock's time stopped on an error; tried again at the next step";
    }
}

// ---------------------------------------------------------------- names and colours

QString TsunBase::SkyOptionName(int option)
{
    const char* text = nullptr;
    switch (option) {
    case 0:
    case 360: text = "North"; break;
    case 45: text = "North-east"; break;
    case 90: text = "East"; break;
    case 135: text = "South-east"; break;
    case 180: text = "South"; break;
    case 225: text = "South-west"; break;
    case 270: text = "West"; break;
    case 315: text = "North-west"; break;
    case -2: text = "Centred on the moon"; break;
    case -1: text = "Centred on the sun"; break;
    default: break;
    }
    if (text) return os->wd(QStringLiteral("brivane"), QString::fromLatin1(text));
    int v = option;
    while (v < 0) v += 360;
    while (v > 360) v -= 360;
    return QString::number(v) + QChar(0x00B0);
}

TColor TsunBase::backFontcolour() const
{
    const int mean = (GetRValue(backcolour) + GetGValue(backcolour) + GetBValue(backcolour)) / 3;
    return mean >= 128 ? clBlack : clWhite;
}
