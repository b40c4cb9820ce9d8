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
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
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
        + QStringLiteral("\", and a new one was made in its place.");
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

// Set in a settings file made afresh while the backup beside it could not be read: the file's
// settings are not the user's, and the backup is not written over with them.
const QString backupUnread = QStringLiteral("backup not restored");

// The user's backup beside the settings, named by the product; empty when the name gives none.
QString backupFile()
{
    if (productName.isEmpty()) return QString();
    const QString name = shownProductName(productName);
    // The name comes from the command line: it may only name a file in the per-user folder.
    if (!validProductName(name)) return QString();
    return os->appDataDir() + name + QStringLiteral(" backup.db");
}

// Copies tables of another file into a settings file made afresh: of the settings, the rows
// with a value (without pictures, nor the backup's mark); others whole. What failed, empty when
// all was taken; a failure takes nothing.
QString copyTables(TliteDB& user, const QString& file, const QStringList& tables)
{
    QString failure;
    auto shown = std::exchange(user.onError, [&failure](TliteDB* d) {
        if (failure.isEmpty()) failure = sqliteMessage(d);
    });
    bool ok = true;
    for (const QString& table : tables) {
        if (table == settingsColumns.name) {
            ok = user.ImportTable(table, file, table,
                                  QStringLiteral("`value` IS NOT NULL AND `value` <> '' AND `key` <> ")
                                      + TsqlBase::q(backupUnread))
                && (user.columnExists(table, QStringLiteral("blob"))
                        ? user.ExecSQL(QStringLiteral("UPDATE `ini` SET `blob` = NULL"))
                        : user.addField(table, QStringLiteral("blob"), 15, QString()));
        } else {
            ok = user.ImportTable(table, file, table);
        }
        if (!ok) break;
    }
    if (!ok) {
        for (const QString& table : tables) user.deleteTable(table);
        if (failure.isEmpty()) failure = QStringLiteral("its tables could not be copied");
    }
    user.onError = std::move(shown);
    return failure;
}

// Fills a settings file made afresh (or the one another program made in the same moment) from
// the user's backup, in place of the shipped defaults; what the file then means to the user,
// empty for the defaults. A backup that cannot be read is marked in the file, so that no run on
// it writes the backup over; the file then takes the shipped settings.
QString takeBackup(TliteDB& user, const QString& shipped)
{
    const QString file = backupFile();
    if (file.isEmpty() || !QFileInfo(file).isFile()) return QString();
    QString problem;
    QStringList held;
    {
        TliteDB backup;
        backup.open(file, TliteOpen::readOnly);
        problem = checkDatabase(backup, {settingsColumns, placesColumns});
        for (const TliteExpectedTable* t : {&settingsColumns, &placesColumns})
            if (problem.isEmpty() && backup.tables().contains(t->name, Qt::CaseInsensitive)) held << t->name;
    }
    if (problem.isEmpty() && held.isEmpty()) return QString();   // nothing in it yet
    const bool empty = user.tables().isEmpty();
    if (problem.isEmpty() && empty) problem = copyTables(user, file, held);
    if (problem.isEmpty()) {
        const QString what = held.size() == 2                 ? QStringLiteral("settings and places")
                             : held.front() == placesColumns.name ? QStringLiteral("places")
                                                                : QStringLiteral("settings");
        return QStringLiteral("your ") + what + QStringLiteral(" were taken from the backup \"") + file
            + QLatin1Char('"');
    }
    qCWarning(lcClock).noquote() << "The backup" << file << "was not taken into" << user.database() << ":" << problem;
    if (empty) {
        // as a first run seeds them, which it does not in a file that holds settings
        copyTables(user, shipped, {settingsColumns.name});
        // A file that takes no mark takes no settings either: the program then runs on defaults
        // kept in memory, which are never backed up, and says so itself.
        bool refused = false;
        auto shown = std::exchange(user.onError, [&refused](TliteDB*) { refused = true; });
        TliteIni(&user, settingsColumns.name).writeIni(backupUnread, QStringLiteral("yes"));
        user.onError = std::move(shown);
        if (refused) return QString();
    }
    return QStringLiteral("your settings start from their defaults, as the backup \"") + file
        + QStringLiteral("\" could not be read (") + problem + QStringLiteral("); it is left as it is");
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
    const TliteCheckResult checked = openChecked(*userDB, userFile, {settingsColumns, masksColumns, placesColumns},
                                                 QStringLiteral("your settings start from their defaults"),
                                                 [this](TliteDB& fresh) { return takeBackup(fresh, fdata); });
    userDataNotice = checked.message;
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

    // A refusal met here, at exit, is the backup's: logged, naming it, never shown.
    const auto logged = [&file](TliteDB* d) {
        qCWarning(lcClock).noquote() << "The backup" << file << "was not refreshed:" << sqliteMessage(d) << "in"
                                     << d->errorStr;
    };
    struct Restore {
        TliteDB* db;
        std::function<void(TliteDB*)> shown;
        ~Restore() { db->onError = std::move(shown); }
    } restore{userDB, std::exchange(userDB->onError, logged)};

    // Settings made afresh while the backup could not be read are not the user's: the backup is
    // kept from them until it is emptied, the way to ask for backups again.
    if (ini->readIni(backupUnread, QString()) == QLatin1String("yes")) {
        if (QFileInfo(file).size() != 0) {
            qCWarning(lcClock).noquote() << "The backup" << file
                                         << "is left as it is: these settings were made afresh while it could not be read";
            return;
        }
        ini->deleteKey(backupUnread);
    }
    QString problem;
    {
        TliteDB backup;
        backup.open(file, TliteOpen::readOnly);
        problem = checkDatabase(backup, {settingsColumns, placesColumns});
    }
    if (!problem.isEmpty()) {
        qCWarning(lcClock).noquote() << "The backup" << file
                                     << QStringLiteral("is left as it is: it could not be read (%1)").arg(problem);
        return;
    }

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
            if (!value.isEmpty() && key != backupUnread && !backup.writeIni(key, value, !own)) break;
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
