/*
 * Gives the places tests a host whose every answer comes from a plain field, a capture of logged
 * warnings and notes, and a fixture over a user database in a temporary folder. A test sets fields
 * on the host and then calls the code under test. The fixture's SetUp links its settings table to
 * the host, fills the zone table and installs a hook that keeps each message text. TearDown drops
 * the settings before putting the old hook back.
 */
#pragma once
// A clock state for the places tests: settings in a temporary user database, zone offsets from a
// table, a fixed UTC time, and the home position with its observer.
#include "i_Sun.h"
#include "i_base.h"
#include "i_message.h"
#include "i_sqlite.h"
#include "s_locations.h"

#include <QDate>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class FakeClock : public TlocationsHost {
public:
    TliteIni* ini = nullptr;
    QHash<QString, int> offsets;                 // zone id -> minutes east of UTC
    // A whole count of days from the 1899-12-30 epoch plus 0.375 of a day, which is nine hours.
    TDateTime gmt = QDate(1899, 12, 30).daysTo(QDate(2023, 1, 2)) + 0.375;   // Monday 09:00 UTC
    QString homePlace;
    double homeLong = 0, homeLat = 52;
    QString homeTZid = QStringLiteral("GBR");
    int homeTZdiff = 0;
    Tobserver ob;
    bool use24 = false, symbols = true;
    int fontPercent = 100;
    int pointLookups = 0;

    TliteIni* placeSettings() override { return ini; }
    TDateTime placeTimeInZone(const QString& id) override
    {
        // Offsets are in minutes, so dividing by 1440 gives a fraction of a day: JPN's 540 adds
        // 0.375, which makes 18:00. A zone missing from the table keeps the GMT value unchanged.
        return offsets.contains(id) ? gmt + offsets.value(id) / 1440.0 : gmt;
    }
    QString placeZoneAt(double lon, double lat) override
    {
        // Counted so a test can check how many point lookups were made.
        ++pointLookups;
        return QString();   // no zone at any point: UTC's time
    }
    void placePixel(int width, double maxLat, double lon, double lat, int& xi, int& yi) override
    {
        // Width/360 pixels per degree on both axes. With width 720, longitude 0 gives xi 360, and
        // latitude 52 under a maxLat of 90 gives yi 76. The loops wrap xi back into 0..width.
        xi = roundEven(width * (lon + 180) / 360);
        while (xi < 0)
            xi += width;
        while (xi > width)
            xi -= width;
        yi = roundEven(width * (maxLat - lat) / 360);
    }
    void setHomePosition(const QString& place, double lon, double lat, const QString& id) override
    {
        homePlace = place;
        homeTZid = id;
        // An id missing from the table counts as offset 0.
        homeTZdiff = offsets.value(id, 0);
        homeLong = lon;
        homeLat = lat;
        ob.setLon(lon);
        ob.setLat(lat);
    }
    QString homePlaceName() override { return homePlace; }
    double homeLongitude() override { return homeLong; }
    int homeZoneOffset() override { return homeTZdiff; }
    Tobserver* homeObserver() override { return &ob; }
    bool timesIn24Hours() override { return use24; }
    bool symbolFilesEnabled() override { return symbols; }
    int mapFontPercent() override { return fontPercent; }
    void setMapFontPercent(int p) override { fontPercent = p; }
};

// Collects the warnings and notes logged while it lives.
class LogCapture {
public:
    LogCapture()
    {
        // lines() is one static list shared by every capture, so each new capture starts it empty.
        lines().clear();
        previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() { qInstallMessageHandler(previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    // The lines holding every one of the texts.
    static QStringList with(std::initializer_list<const char*> texts)
    {
        QStringList r;
        for (const QString& l : lines()) {
            bool all = true;
            // With an empty list of texts, every line matches.
            for (const char* t : texts)
                all = all && l.contains(QString::fromUtf8(t));
            if (all)
                r << l;
        }
        return r;
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& msg)
    {
        // Other message types are dropped, and the previous handler is not called.
        if (type == QtWarningMsg || type == QtInfoMsg)
            lines() << msg;
    }
    QtMessageHandler previous = nullptr;
};

// A user database with its settings table, and the service object the places draw with.
class PlacesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Made only when none exists yet, and kept for later tests.
        if (!os)
            os = new Tos();
        oldHook = setMessageHook([this](TmessageKind, const QString& text) {
            messages << text;
            return false;
        });
        // A failed open ends SetUp here, and the test body is skipped.
        ASSERT_TRUE(db.open(dir.filePath(QStringLiteral("user.db")), TliteOpen::normal));
        ini = std::make_unique<TliteIni>(&db, QStringLiteral("ini"));
        clock.ini = ini.get();
        clock.offsets = {{QStringLiteral("GBR"), 0}, {QStringLiteral("JPN"), 540}, {QStringLiteral("IND"), 330},
                         {QStringLiteral("NZL"), 780}, {QStringLiteral("USA-E"), -300}};
    }
    void TearDown() override
    {
        // The settings object holds a pointer to db, so it goes first. The members then end in
        // reverse order: db before the temporary folder.
        ini.reset();
        setMessageHook(oldHook);
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    void set(const char* key, const QString& value) { ini->writeIni(QLatin1String(key), value); }

    QTemporaryDir dir;
    TliteDB db;
    std::unique_ptr<TliteIni> ini;
    FakeClock clock;
    QStringList messages;
    TmessageHook oldHook;
};
