#pragma once
// Fixtures of the clock-state tests: an installation folder with a small map database (a
// uniform day and night image, a few square zones), a fresh per-user folder, and access to
// the state's private steps.
#include "bitmap.h"
#include "bmpcodec.h"
#include "i_Sun.h"
#include "i_base.h"
#include "i_date.h"
#include "i_message.h"
#include "i_sqlite.h"
#include "s_base.h"
#include <QDir>
#include <QLoggingCategory>
#include <QStringList>
#include <QThread>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

struct TsunBaseAccess {
    static void terminatorMask(TsunBase& s, QImage& m, double d) { s.terminatorMask(m, d); }
    static void buildZoneHitmap(TsunBase& s) { s.buildZoneHitmap(); }
    static void buildZoneTint(TsunBase& s) { s.buildZoneTint(); }
    static void lookAtHeldFiles(TsunBase& s) { s.lookAtHeldFiles(); }
};

namespace clocktest {

inline void ensureServices()
{
    if (!os) os = new Tos();
    if (!dateMan) dateMan = new TdateMan();
}

struct Zone {
    QString name, zone, place;
    double lon1, lat1, lon2, lat2;
};

// ROWIDs follow the order: 1 London .. 8 Tokyo (Tokyo overlaps India and is drawn over it).
inline const std::vector<Zone>& fixtureZones()
{
    static const std::vector<Zone> z = {
        {"GBR", "GMT Standard Time", "London", -10, 49, 2, 61},
        {"IND", "India Standard Time", "Delhi", 68, 8, 90, 30},
        {"USE", "Eastern Standard Time", "New York", -85, 30, -70, 45},
        {"GBR", "W. Europe Standard Time", "Gibraltar", -6, 36, -5, 37},
        {"ANT", "UTC", "Antarctica", -180, -90, 180, -60},
        {"SAM", "Samoa Standard Time", "Apia", -180, -50, -170, -40},
        {"ISL", "Greenwich Standard Time", "Reykjavik", -24, 63, -13, 67},
        {"JPN", "Tokyo Standard Time", "Tokyo", 60, 20, 75, 25},
    };
    return z;
}

inline QByteArray square(double lon1, double lat1, double lon2, double lat2)
{
    QByteArray mem;
    TsqlBase::XYtoMem({{{lon1, lat1}, {lon2, lat1}, {lon2, lat2}, {lon1, lat2}}}, mem);
    return mem;
}

inline QImage uniform(int w, int h, TColor c)
{
    QImage bm = newBitmap(w, h, 24);
    fillBitmap(bm, c);
    return bm;
}

constexpr TColor kDay = RGB(200, 180, 100);
constexpr TColor kNight = RGB(8, 8, 40);

// Writes a map database: "4 day" (or twelve months), "night", the zones, a seed "ini" and one place.
inline void writeMapDatabase(const QString& file, int width, bool twelveMonths = false)
{
    TliteDB db;
    ASSERT_TRUE(db.open(file, TliteOpen::normal));
    db.startTable("map");
    db.addField("key", 1);
    db.addField("blob", 15);
    db.finishTable();
    TliteRead map(&db, "map");
    auto addImage = [&map](const QString& key, const QImage& bm) {
        const QByteArray file = writeBmp(bm);
        map.clearvalues();
        map.getnamed("key")->setS(key);
        map.getnamed("blob")->setMem(&file);
        map.insertNew();
    };
    if (twelveMonths) {
        for (int m = 1; m <= 12; ++m) addImage(QString::number(m) + " day", uniform(width, width / 2, RGB(m * 20, 180, 100)));
    } else {
        addImage("4 day", uniform(width, width / 2, kDay));
    }
    addImage("night", uniform(width, width / 2, kNight));

    db.startTable("zones");
    db.addField("name", 1);
    db.addField("zone", 1);
    db.addField("place", 1);
    db.addField("xy", 67);
    db.finishTable();
    TliteRead zones(&db, "zones");
    for (const Zone& z : fixtureZones()) {
        const QByteArray xy = square(z.lon1, z.lat1, z.lon2, z.lat2);
        zones.clearvalues();
        zones.getnamed("name")->setS(z.name);
        zones.getnamed("zone")->setS(z.zone);
        zones.getnamed("place")->setS(z.place);
        zones.getnamed("xy")->setMem(&xy);
        zones.insertNew();
    }

    db.startTable("ini");
    db.addField("key", 1);
    db.addField("value", 1);
    db.addField("blob", 15);
    db.finishTable();
    TliteRead ini(&db, "ini");
    const QByteArray picture = writeBmp(uniform(8, 4, clWhite));
    ini.clearvalues();
    ini.getnamed("key")->setS("night sky");
    ini.getnamed("value")->setS("");
    ini.getnamed("blob")->setMem(&picture);
    ini.insertNew();
    ini.clearvalues();
    ini.getnamed("key")->setS("cloud url");
    ini.getnamed("value")->setS("http://127.0.0.1:9/clouds/clouds_2048.jpg");
    ini.getnamed("blob")->setMem(&picture);   // a value row that also carries a blob
    ini.insertNew();

    db.startTable("locations");
    db.addField("name", 1);
    db.addField("zone", 1);
    db.addField("long", 6);
    db.addField("lat", 6);
    db.finishTable();
    db.ExecSQL("INSERT INTO `locations` (`name`, `zone`, `long`, `lat`) VALUES ('London', 'GBR', -0.1, 51.5)");
}

// An installation with its data folder and a per-user folder, both fresh for each test.
// Makes a place home: its name as stored ("country|place"), its zone id and its position.
inline void setHome(TsunBase* s, const QString& place, const QString& zone, double lon, double lat)
{
    s->homePlace = place;
    s->setHomeTZid(zone);
    s->setHomeLong(lon);
    s->setHomeLat(lat);
}

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureServices();
        root = tmp.path() + "/";
        install = root + "install/";
        QDir().mkpath(install + "data");
        os->setAppDataDir(root + "user/Tolvern/");
        baseFolder = install;
        productName.clear();
        dataVariant = 0;
        isSaver = false;
        messages.clear();
        previousHook = setMessageHook([this](TmessageKind, const QString& text) {
            messages << text;
            return false;
        });
    }
    void TearDown() override
    {
        finalizeSunBase();
        // A page test that serves the event loop past the state's first cloud check starts a
        // download (to a closed port); an abandoned one still running when the test program
        // ends would meet the library teardown under it.
        for (int i = 0; i < 1000 && cloudDownloadRunning(); ++i)
            QThread::msleep(10);
        setMessageHook(previousHook);
        os->resourcedir = os->basedir();
    }

    QString mapFile() const { return install + "data/Brivane75-1920.db"; }
    QString userFolder() const { return root + "user/Tolvern/Brivane 7/"; }

    // A clock state on the fixture (made when missing) at a UTC moment.
    TsunBase* make(int width = 720)
    {
        if (!QFile::exists(mapFile())) writeMapDatabase(mapFile(), width);
        os->setAppDataDir(root + "user/Tolvern/");
        finalizeSunBase();
        return new TsunBase;
    }

    static SYSTEMTIME at(int year, int month, int day, int hour, int minute, int second)
    {
        SYSTEMTIME t;
        t.wYear = year;
        t.wMonth = month;
        t.wDay = day;
        t.wHour = hour;
        t.wMinute = minute;
        t.wSecond = second;
        return t;
    }

    QTemporaryDir tmp;
    QString root, install;
    QStringList messages;
    TmessageHook previousHook;
};

// The clock library's warnings and notes (info level on) while it lives; with `only`, just the
// lines that contain it. Messages are taken on the thread that logs them: log from one thread.
class ClockLog {
public:
    explicit ClockLog(QString only = QString()) : fonly(std::move(only))
    {
        QLoggingCategory::setFilterRules(QStringLiteral("tolvern.clock.info=true"));
        self() = this;
        previous = qInstallMessageHandler(&ClockLog::handler);
    }
    ~ClockLog()
    {
        qInstallMessageHandler(previous);
        self() = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }
    ClockLog(const ClockLog&) = delete;
    ClockLog& operator=(const ClockLog&) = delete;
    int count() const { return int(lines.size()); }
    QStringList lines;

private:
    static ClockLog*& self()
    {
        static ClockLog* s = nullptr;
        return s;
    }
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& msg)
    {
        if (self() && qstrcmp(context.category, "tolvern.clock") == 0 && msg.contains(self()->fonly))
            self()->lines << msg;
    }
    QString fonly;
    QtMessageHandler previous = nullptr;
};

} // namespace clocktest
