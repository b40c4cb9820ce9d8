// The wallpaper program as a user runs it: started on a private X server from a copy of the
// installation (the program and its data), found and stopped through its socket, ended by
// signals, and its background read back from the root window.
#include "VantrelLink.h"
#include "eventwait.h"
#include "bmpcodec.h"
#include "i_Sun.h"
#include "i_base.h"
#include "i_sqlite.h"
#include "instancelock.h"
#include "s_locations.h"
#include "x11saver.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include "foreignroot.h"   // last: Xlib defines words Qt uses
#include "programfixture.h"

namespace {

// Waits on the program are generous: a checked build on a busy machine starts it, and checks its
// memory at exit, many times slower than a plain run; a passing test waits no longer for it.
constexpr int slowWaitMs = 60000;

const QString mapFile = QStringLiteral("Brivane75-1920.db");

class VantrelProgram : public ProgramFixture {
protected:
    VantrelProgram() : ProgramFixture({"vantrel", {mapFile, "timezones.db"}, false, slowWaitMs}) {}

    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The test's own look-ups of the program's socket and lock go to this test's folder.
        setenv("XDG_RUNTIME_DIR", QFile::encodeName(work.filePath("runtime")).constData(), 1);
    }
    QSize screenSize() const override { return QSize(640, 400); }

    QString userFolder() const { return work.filePath("data/Tolvern/Brivane 7/"); }
    struct Place {
        QString name;
        double lon, lat;
    };
    // The user's places (in zone "UTC") and settings, as the clock program leaves them.
    void writeUserData(const std::vector<Place>& places, const std::vector<std::pair<QString, QString>>& settings)
    {
        ASSERT_TRUE(QDir().mkpath(userFolder()));
        TliteDB db;
        ASSERT_TRUE(db.open(userFolder() + "user.db", TliteOpen::normal));
        ASSERT_TRUE(Tlocations::makeTable(&db));
        TliteRead table(&db, "locations");
        table.deleteAll();
        for (const Place& p : places) {
            table.clearvalues();
            table.getnamed("name")->setS(p.name);
            table.getnamed("zone")->setS("UTC");
            table.getnamed("long")->setD(p.lon);
            table.getnamed("lat")->setD(p.lat);
            table.insertNew();
        }
        TliteIni ini(&db, "ini");
        for (const auto& [key, value] : settings)
            ini.writeIni(key, value);
    }

    // The wallpaper files the program has written and not deleted.
    QStringList wallpaperFiles() const
    {
        QStringList files;
        const QString dir = work.filePath("tmp/Tolvern-%1/vantrel/").arg(::geteuid());
        for (const QString& f : QDir(dir).entryList({"*.bmp"}, QDir::Files))
            files << dir + f;
        return files;
    }

    // Starts the program; its error output is kept for reading when keepErrors, else passed on.
    QProcess* start(const QStringList& args = {}, bool keepErrors = false, const QString& display = QString())
    {
        return launch(args, environment(display.isNull() ? xvfb->display() : display),
                      keepErrors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    }

    // Waits until a program answers on the stop socket.
    static bool waitRunning(QProcess* p, int ms = slowWaitMs)
    {
        QDeadlineTimer t(ms);
        while (!t.hasExpired()) {
            if (vantrelRunning(200))
                return true;
            if (p->state() == QProcess::NotRunning)
                return false;
            QThread::msleep(50);
        }
        return false;
    }

    // Waits until the root names a background other than `before`.
    bool waitBackground(unsigned long before, int ms = slowWaitMs)
    {
        QDeadlineTimer t(ms);
        while (!t.hasExpired()) {
            const unsigned long now = rootProperty("_XROOTPMAP_ID");
            if (now != 0 && now != before)
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    // Waits until a window of the program shows on the display (a message window).
    bool waitWindow(QProcess* p, int ms = slowWaitMs)
    {
        QDeadlineTimer t(ms);
        while (!t.hasExpired()) {
            if (p->state() == QProcess::NotRunning)
                return false;
            if (shownTopLevels() > 0)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    unsigned long setForeignWallpaper(QRgb colour) { return ::setForeignWallpaper(*x, colour); }

    unsigned long rootProperty(const char* name)
    {
        Display* d = x->handle();
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        unsigned long value = 0;
        if (XGetWindowProperty(d, x->root(), x->atom(name), 0, 1, False, AnyPropertyType, &type, &format,
                               &n, &after, &data) == Success && data) {
            if (format == 32 && n == 1)
                value = *reinterpret_cast<unsigned long*>(data);
            XFree(data);
        }
        return value;
    }

    // Whether the root's background was named (_XROOTPMAP_ID written) within ms, as the test's
    // connection sees it after selecting PropertyChangeMask on the root.
    bool backgroundNamed(int ms)
    {
        Display* d = x->handle();
        const Atom name = x->atom("_XROOTPMAP_ID");
        QDeadlineTimer t(ms);
        do {
            XEvent ev;
            while (XCheckTypedWindowEvent(d, x->root(), PropertyNotify, &ev))
                if (ev.xproperty.atom == name)
                    return true;
            QThread::msleep(50);
        } while (!t.hasExpired());
        return false;
    }

    QImage grabRoot() { return x->getImage(x->root(), x->root(), QRect(QPoint(0, 0), x->rootSize())); }

    // Starts the program and returns the background it sets; null when it set none.
    QImage runAndGrab(const QStringList& args = {})
    {
        const unsigned long before = rootProperty("_XROOTPMAP_ID");
        QProcess* p = start(args);
        if (!waitRunning(p) || !waitBackground(before))
            return QImage();
        const QImage root = grabRoot();
        EXPECT_TRUE(stopVantrel(slowWaitMs));
        EXPECT_TRUE(finishes(p));
        return root;
    }
};

class VantrelFullHd : public VantrelProgram {
protected:
    QSize screenSize() const override { return QSize(1920, 1080); }
};

class VantrelWide : public VantrelProgram {
protected:
    QSize screenSize() const override { return QSize(2560, 1440); }
};

// Rows of an image that are one colour from x0 to x1 (exclusive).
bool uniformRow(const QImage& img, int y, int x0, int x1)
{
    const QRgb c = img.pixel(x0, y);
    for (int x = x0 + 1; x < x1; ++x)
        if (img.pixel(x, y) != c)
            return false;
    return true;
}

// The rows above and below the map (one colour each) and the first and last row of the map.
void mapRows(const QImage& root, int& first, int& last)
{
    const int w = root.width() / 2;   // the left half: the credit line is at the right
    first = 0;
    while (first < root.height() && uniformRow(root, first, 0, w))
        ++first;
    last = root.height() - 1;
    while (last >= 0 && uniformRow(root, last, 0, w))
        --last;
}

bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Degrees of arc between two points on the sphere.
double arc(double lon1, double lat1, double lon2, double lat2)
{
    const double r = M_PI / 180;
    const double c = std::sin(lat1 * r) * std::sin(lat2 * r)
        + std::cos(lat1 * r) * std::cos(lat2 * r) * std::cos((lon1 - lon2) * r);
    return std::acos(std::clamp(c, -1.0, 1.0)) / r;
}

} // namespace

TEST_F(VantrelProgram, StopRequestEndsItAndPutsTheBackgroundBack)
{
    EXPECT_FALSE(stopVantrel(500)) << "nothing runs yet";
    const unsigned long before = setForeignWallpaper(qRgb(30, 120, 60));
    QProcess* p = start();
    ASSERT_TRUE(waitRunning(p));
    if (haveData) {
        ASSERT_TRUE(waitBackground(before)) << "no background set";
        const QImage root = grabRoot();
        EXPECT_NE(root.pixel(5, 5), qRgb(30, 120, 60));
        // The same picture as a bitmap file for other tools.
        const QStringList files = wallpaperFiles();
        ASSERT_EQ(files.size(), 1);
        QImage file;
        ASSERT_TRUE(readBmpFile(files.first(), file));
        EXPECT_EQ(file.size(), QSize(640, 400));
        EXPECT_EQ(file.pixel(320, 200), root.pixel(320, 200));
    }

    EXPECT_TRUE(stopVantrel(slowWaitMs));
    // The answer comes after the close-down: the name is free at once.
    EXPECT_FALSE(vantrelRunning(200));
    ASSERT_TRUE(finishes(p));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_EQ(rootProperty("_XROOTPMAP_ID"), before);
    EXPECT_EQ(rootProperty("ESETROOT_PMAP_ID"), before);
    const QImage root = grabRoot();
    ASSERT_FALSE(root.isNull());
    EXPECT_EQ(root.pixel(5, 5), qRgb(30, 120, 60));
    EXPECT_EQ(root.pixel(root.width() - 5, root.height() - 5), qRgb(30, 120, 60));
    // The wallpaper file went with it.
    EXPECT_TRUE(wallpaperFiles().isEmpty());
}

// Without a notification area (none runs on the test's display) no icon can show: one line on
// stderr says so, and the wallpaper is made all the same.
TEST_F(VantrelProgram, NoNotificationAreaIsOneLineAndTheWallpaperGoesOn)
{
    const unsigned long before = setForeignWallpaper(qRgb(30, 120, 60));
    QProcess* p = start({}, true);
    ASSERT_TRUE(waitRunning(p));
    if (haveData) {
        EXPECT_TRUE(waitBackground(before)) << "no background set";
    }
    EXPECT_TRUE(stopVantrel(slowWaitMs));
    ASSERT_TRUE(finishes(p));
    EXPECT_EQ(p->exitCode(), 0);
    const QStringList lines = QString::fromLocal8Bit(p->readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter("notification area").size(), 1) << lines.join('\n').toStdString();
}

TEST_F(VantrelProgram, TerminationSignalsPutTheBackgroundBack)
{
    for (const int sig : {SIGTERM, SIGINT}) {
        const unsigned long before = setForeignWallpaper(qRgb(200, 10, 90));
        QProcess* p = start({"Quorvel"});
        ASSERT_TRUE(waitRunning(p));
        if (haveData) {
            EXPECT_TRUE(waitBackground(before)) << sig;
        }
        ::kill(pid_t(p->processId()), sig);
        ASSERT_TRUE(finishes(p)) << sig;
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << sig;
        EXPECT_FALSE(vantrelRunning(200));
        EXPECT_EQ(rootProperty("_XROOTPMAP_ID"), before) << sig;
        EXPECT_EQ(grabRoot().pixel(5, 5), qRgb(200, 10, 90)) << sig;
    }
}

// A termination signal while another program holds the user's file ends the program without
// waiting the lock out, the background put back: the backup's refresh is skipped and logged,
// naming the backup, which is left as it was. The other program keeps the lock for half a
// minute, which the old waits (a quarter of a minute for each statement) outlasted.
TEST_F(VantrelProgram, TerminationUnderAnotherProgramsLockDoesNotWaitItOut)
{
    writeUserData({{"Home", -1, 52}}, {{"end steps", "done"}});
    const QString backupFile = userFolder() + "Tolvern Brivane 7 backup.db";
    {
        TliteDB backup;
        ASSERT_TRUE(backup.open(backupFile, TliteOpen::normal));
        TliteIni(&backup, "ini").writeIni("end steps", "not yet");
    }
    const unsigned long before = setForeignWallpaper(qRgb(200, 10, 90));
    QProcess* p = start({}, true);
    ASSERT_TRUE(waitRunning(p));
    if (haveData) {
        EXPECT_TRUE(waitBackground(before));
    }
    bool endedHeld = false;
    {
        TliteDB other;
        ASSERT_TRUE(other.open(userFolder() + "user.db", TliteOpen::normal));
        other.RawExecSQL("BEGIN EXCLUSIVE");
        ::kill(pid_t(p->processId()), SIGTERM);
        endedHeld = p->waitForFinished(30000);
        other.RawExecSQL("ROLLBACK");
    }
    ASSERT_TRUE(finishes(p));
    EXPECT_TRUE(endedHeld) << "the end waited until the lock was let go";
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(rootProperty("_XROOTPMAP_ID"), before);
    const QString err = QString::fromLocal8Bit(p->readAllStandardError());
    EXPECT_TRUE(err.contains("The backup " + backupFile + " was not refreshed: database is locked")) << err.toStdString();
    TliteDB backup;
    ASSERT_TRUE(backup.open(backupFile, TliteOpen::readOnly));
    EXPECT_EQ(TliteIni(&backup, "ini").readIni("end steps", QString()).toStdString(), "not yet");
}

TEST_F(VantrelProgram, SecondCopyEndsAtOnceAndLeavesTheFirstRunning)
{
    QProcess* first = start();
    ASSERT_TRUE(waitRunning(first));
    QProcess* second = start({}, true);
    ASSERT_TRUE(finishes(second));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(second->readAllStandardError().contains("already running"));
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(vantrelRunning());
    EXPECT_TRUE(stopVantrel(slowWaitMs));
    EXPECT_TRUE(finishes(first));
}

// Day where the sun is up, night on the far side: in the day half the background is the day
// image itself; in the night half it is not.
TEST_F(VantrelFullHd, DayAndNightWhereTheSunIs)
{
    if (!haveData)
        GTEST_SKIP() << "no map data";
    QImage day;
    {
        TliteDB db;
        ASSERT_TRUE(db.open(work.filePath("install/data/" + mapFile), TliteOpen::readOnly));
        QByteArray blob;
        ASSERT_TRUE(db.getColumnBlob("map", "blob", blob, "`key` = '4 day'"));
        ASSERT_TRUE(readBmp(blob, day));
    }
    ASSERT_EQ(day.size(), QSize(1920, 960));

    const QImage root = runAndGrab();
    ASSERT_FALSE(root.isNull());
    ASSERT_EQ(root.size(), QSize(1920, 1080));

    // The sub-solar point now, as the astronomy routines give it.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!os)
        os = new Tos();   // the astronomy routines use its date service
    Tobserver ob;
    ob.setLon(0);
    ob.setLat(0);
    ob.setYear(now.date().year());
    ob.setMonth(now.date().month());
    ob.setDay(now.date().day());
    ob.setGmt(now.time().hour() + now.time().minute() / 60.0 + now.time().second() / 3600.0);
    Tsun sun(&ob);
    sun.sun();
    double sunLon = std::fmod(-sun.sunHourA * 180 / M_PI, 360.0);
    if (sunLon < -180)
        sunLon += 360;
    if (sunLon > 180)
        sunLon -= 360;
    const double sunLat = sun.SunDec * 180 / M_PI;

    const int dy = 60;
    int dayPoints = 0, dayKept = 0, nightPoints = 0, nightKept = 0;
    for (int y = 20; y < 940; y += 23)
        for (int x = 10; x < 1920; x += 31) {
            // Away from the grid lines, the marks and the mini clocks' row.
            if (x % 80 < 3 || x % 80 > 77 || y % 80 < 3 || y % 80 > 77)
                continue;
            if (std::abs(y - 355) < 3 || std::abs(y - 605) < 3 || std::abs(y - 125) < 3 || std::abs(y - 835) < 3)
                continue;
            const double lon = x * 360.0 / 1920 - 180, lat = 90 - y * 180.0 / 960;
            const double d = arc(lon, lat, sunLon, sunLat);
            if (d < 8)
                continue;   // the sun's mark
            const bool kept = near(root.pixel(x, y + dy), day.pixel(x, y), 3);
            if (d < 70) {
                ++dayPoints;
                dayKept += kept;
            } else if (d > 110) {
                ++nightPoints;
                nightKept += kept;
            }
        }
    ASSERT_GT(dayPoints, 100);
    ASSERT_GT(nightPoints, 100);
    EXPECT_GT(dayKept, dayPoints * 9 / 10) << "sun at " << sunLon << ", " << sunLat;
    EXPECT_LT(nightKept, nightPoints * 3 / 10) << "sun at " << sunLon << ", " << sunLat;
}

// The map fills the width, half as high, in the middle of the screen; the bands above and below
// are one colour each; the credit line stands at the bottom right.
TEST_F(VantrelFullHd, MapAtSixtyPixelsAndTheCreditLine)
{
    if (!haveData)
        GTEST_SKIP() << "no map data";
    const QImage root = runAndGrab();
    ASSERT_FALSE(root.isNull());
    int first = 0, last = 0;
    mapRows(root, first, last);
    EXPECT_EQ(first, 60);
    EXPECT_EQ(last, 60 + 960 - 1);
    // Below the map, the right end of the band holds the credit line's letters.
    bool letters = false;
    for (int y = 1020; y < 1080 && !letters; ++y)
        letters = !uniformRow(root, y, 1500, 1920);
    EXPECT_TRUE(letters);
    EXPECT_TRUE(uniformRow(root, 1020, 0, 1920)) << "nothing else in the band";
}

TEST_F(VantrelWide, MapFittedAtEightyPixels)
{
    if (!haveData)
        GTEST_SKIP() << "no map data";
    const QImage root = runAndGrab({"Quorvel"});
    ASSERT_FALSE(root.isNull());
    ASSERT_EQ(root.size(), QSize(2560, 1440));
    int first = 0, last = 0;
    mapRows(root, first, last);
    EXPECT_EQ(first, 80);
    EXPECT_EQ(last, 80 + 1280 - 1);
}

// While a screen saver runs nothing is drawn, not even at the turn of the minute; the first tick
// after it ends draws at once, whatever the second. Each drawing names the background anew.
TEST_F(VantrelProgram, NothingDrawnWhileTheScreenSaverRuns)
{
    if (!haveData)
        GTEST_SKIP() << "no map data";
    QProcess* p = start();
    ASSERT_TRUE(waitRunning(p));
    ASSERT_TRUE(waitBackground(0));
    // Our own saver runs: it holds its lock.
    ASSERT_EQ(InstanceLock::tryLock(X11Saver::ownLockName), InstanceLock::Result::acquired);
    QThread::msleep(1500);   // a tick or two to see it
    XSelectInput(x->handle(), x->root(), PropertyChangeMask);
    XSync(x->handle(), False);
    // Past the next second 0 that came well after the lock was taken (the saver is looked for
    // only at seconds with work, and second 0 is one), and a little into the new minute.
    const QDateTime locked = QDateTime::currentDateTimeUtc().addMSecs(-1500);
    QDateTime t = QDateTime::currentDateTimeUtc();
    while (t.time().second() != 2 || locked.msecsTo(t) < 3500) {
        QThread::msleep(250);
        t = QDateTime::currentDateTimeUtc();
    }
    EXPECT_FALSE(backgroundNamed(0)) << "drawn while the saver ran";
    InstanceLock::release(X11Saver::ownLockName);
    const QDateTime released = QDateTime::currentDateTimeUtc();
    // Long before the next second 0, which is some 58 s away (a few ticks on an idle machine).
    EXPECT_TRUE(backgroundNamed(40000)) << "nothing drawn after the saver ended";
    EXPECT_LT(released.secsTo(QDateTime::currentDateTimeUtc()), 45);
    EXPECT_TRUE(stopVantrel(slowWaitMs));
    EXPECT_TRUE(finishes(p));
}

// Places are drawn where they are, with their labels; with "centre on home" the map and the
// places move so that home is in the middle, and what goes off one side comes in at the other.
TEST_F(VantrelFullHd, PlacesAndCentringOnHome)
{
    if (!haveData)
        GTEST_SKIP() << "no map data";
    const std::vector<Place> places = {{"Midatlantic", -30, 0}, {"Eastsea", 90, 0}};
    writeUserData(places, {{"home", "Eastsea"}, {"centre on home", "no"}});
    const QImage plain = runAndGrab();
    ASSERT_FALSE(plain.isNull());
    writeUserData(places, {{"home", "Eastsea"}, {"centre on home", "yes"}});
    const QImage centred = runAndGrab();
    ASSERT_FALSE(centred.isNull());

    const auto has = [](const QImage& img, QRect area, auto test) {
        int n = 0;
        area &= img.rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += test(img.pixel(x, y)) ? 1 : 0;
        return n;
    };
    const auto labelBack = [](QRgb c) { return c == qRgb(255, 255, 255) || c == qRgb(255, 255, 220); };
    const auto red = [](QRgb c) { return c == qRgb(255, 0, 0); };
    const auto yellow = [](QRgb c) { return c == qRgb(255, 255, 0); };

    // 30 W 0 N is pixel (800, 480) of the map, 60 rows down on the screen: a red dot with a label
    // above it to the right. Home, at 90 E, has the yellow centre.
    EXPECT_GT(has(plain, QRect(797, 537, 7, 7), red), 0);
    EXPECT_GT(has(plain, QRect(800, 470, 120, 65), labelBack), 200);
    EXPECT_GT(has(plain, QRect(1437, 537, 7, 7), yellow), 0);
    // Centred: home in the middle, the other place a quarter of the width further left.
    EXPECT_GT(has(centred, QRect(957, 537, 7, 7), yellow), 0);
    EXPECT_GT(has(centred, QRect(317, 537, 7, 7), red), 0);
    EXPECT_GT(has(centred, QRect(320, 470, 120, 65), labelBack), 200);
    EXPECT_EQ(has(centred, QRect(800, 470, 120, 65), labelBack), 0);

    // The whole map moved a quarter of its width to the left and wrapped round.
    int same = 0, shifted = 0, n = 0;
    for (int y = 70; y < 1010; y += 17)
        for (int x = 0; x < 1920; x += 13) {
            ++n;
            same += near(centred.pixel(x, y), plain.pixel(x, y), 3);
            shifted += near(centred.pixel(x, y), plain.pixel((x + 480) % 1920, y), 3);
        }
    EXPECT_GT(shifted, n * 95 / 100);
    EXPECT_LT(same, n / 2);
}

// Without its map data the program says which folder it looked in and which file is missing,
// in a message window and on stderr, and ends with a failure status; a stop request or a
// signal ends it while the message window is still up.
TEST_F(VantrelProgram, MissingDataIsNamedAndEndsTheProgram)
{
    struct Case {
        const char* what;
        bool removeFolder;
        bool bySignal;
    };
    for (const Case c : {Case{"no map file", false, false}, Case{"no data folder", true, true}}) {
        SCOPED_TRACE(c.what);
        QDir data(work.filePath("install/data"));
        if (c.removeFolder)
            ASSERT_TRUE(data.removeRecursively());
        else
            data.remove(mapFile);
        const unsigned long before = setForeignWallpaper(qRgb(10, 20, 30));
        QProcess* p = start({}, true);
        ASSERT_TRUE(waitWindow(p)) << "no message window";
        // Answering the stop request while the message window is open.
        if (c.bySignal) {
            ASSERT_TRUE(waitRunning(p));
            ::kill(pid_t(p->processId()), SIGTERM);
        } else {
            EXPECT_TRUE(stopVantrel(slowWaitMs));
        }
        ASSERT_TRUE(finishes(p));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_NE(p->exitCode(), 0);
        const QString err = QString::fromLocal8Bit(p->readAllStandardError());
        EXPECT_TRUE(err.contains(work.filePath("install/data/"))) << err.toStdString();
        if (!c.removeFolder) {
            EXPECT_TRUE(err.contains(mapFile)) << err.toStdString();
        }
        EXPECT_EQ(rootProperty("_XROOTPMAP_ID"), before);
        EXPECT_FALSE(vantrelRunning(200));
    }
}

// Without a display: one line and status 1, not the toolkit's abort.
TEST_F(VantrelProgram, NoDisplayIsOneLineAndStatusOne)
{
    for (const QString& display : {QString(""), QString(":987")}) {
        QProcess* p = start({}, true, display);
        ASSERT_TRUE(finishes(p));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << display.toStdString();
        EXPECT_EQ(p->exitCode(), 1) << display.toStdString();
        const QString err = QString::fromLocal8Bit(p->readAllStandardError()).trimmed();
        EXPECT_TRUE(err.contains("display")) << err.toStdString();
        EXPECT_FALSE(err.contains('\n')) << err.toStdString();
    }
}

// A damaged or wrong per-user database: moved aside beside itself (never lost), a fresh one
// made, the user told once on stderr, and the wallpaper drawn and stoppable as ever.
TEST_F(VantrelProgram, DamagedUserDatabaseIsMovedAsideAndTheWallpaperRuns)
{
    if (!haveData)
        GTEST_SKIP() << "no map data";
    const QString userDb = userFolder() + "user.db";
    // A real database of a few pages, for the truncated case.
    const auto bigDatabase = [&] {
        writeUserData({{"Somewhere", 10, 10}}, {});
        TliteDB db;
        if (!db.open(userDb, TliteOpen::normal))
            return QByteArray();
        TliteIni ini(&db, "ini");
        for (int i = 0; i < 300; ++i)
            ini.writeIni(QString("key %1").arg(i), QString(200, QChar('a' + i % 26)));
        db.close();
        QFile f(userDb);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    struct Case {
        const char* what;
        std::function<bool()> make;
    };
    const std::vector<Case> cases = {
        {"random bytes", [&] {
             QFile f(userDb);
             QByteArray junk(8192, 0);
             for (int i = 0; i < junk.size(); ++i)
                 junk[i] = char((i * 7919 + 13) % 251);
             return f.open(QIODevice::WriteOnly) && f.write(junk) == junk.size();
         }},
        {"a directory", [&] { return QDir().mkpath(userDb + "/inside"); }},
        {"a truncated database", [&] {
             const QByteArray whole = bigDatabase();
             QFile f(userDb);
             return whole.size() > 16384 && f.open(QIODevice::WriteOnly) && f.write(whole.left(whole.size() / 2)) > 0;
         }},
        {"settings without their value column", [&] {
             TliteDB db;
             return db.open(userDb, TliteOpen::normal) && db.ExecSQL("CREATE TABLE `ini` (`key` TEXT, `blob` BLOB)");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(userFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(userFolder()));
        ASSERT_TRUE(c.make());
        QFile original(userDb);
        const QByteArray before = original.open(QIODevice::ReadOnly) ? original.readAll() : QByteArray();
        original.close();

        const unsigned long background = rootProperty("_XROOTPMAP_ID");
        QProcess* p = start({}, true);
        ASSERT_TRUE(waitRunning(p));
        EXPECT_TRUE(waitBackground(background)) << "no wallpaper";
        EXPECT_EQ(shownTopLevels(), 0) << "a message window in the background program";
        EXPECT_TRUE(stopVantrel(slowWaitMs));
        ASSERT_TRUE(finishes(p));
        EXPECT_EQ(p->exitCode(), 0);
        const QString err = QString::fromLocal8Bit(p->readAllStandardError());

        // Moved aside, whole; named in the one notice.
        const QStringList aside = QDir(userFolder()).entryList({"user.db.damaged-*"}, QDir::AllEntries);
        ASSERT_EQ(aside.size(), 1) << err.toStdString();
        int told = 0;
        for (const QString& line : err.split('\n'))
            told += line.startsWith("Brivane Desktop: ") && line.contains(aside.first());
        EXPECT_EQ(told, 1) << err.toStdString();
        EXPECT_FALSE(err.contains("Error raised")) << err.toStdString();
        if (!before.isEmpty()) {
            QFile moved(userFolder() + aside.first());
            ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
            EXPECT_EQ(moved.readAll(), before);
        } else {
            EXPECT_TRUE(QFileInfo::exists(userFolder() + aside.first() + "/inside"));
        }
        // The fresh database holds the settings table as the program uses it.
        TliteDB fresh;
        ASSERT_TRUE(fresh.open(userDb, TliteOpen::readOnly));
        EXPECT_TRUE(fresh.columnExists("ini", "value"));
    }
}

// Started while another program holds the user's file, the program runs on its defaults and,
// once the lock goes, starts again by itself. The new copy is started before this one lets go of
// the background and the stop socket, and waits for them: it keeps the background from before
// both as the one to put back. One that cannot be started leaves this copy running, which says
// so. The user's file is left as it was.
TEST_F(VantrelProgram, AStartUnderAnotherProgramsLockStartsAgainOnceTheLockGoes)
{
    if (!haveData)
        GTEST_SKIP() << "no map data";
    const QString userDb = userFolder() + "user.db";
    writeUserData({{"Somewhere", 10, 10}}, {{"use miles", "yes"}});
    for (const bool startable : {true, false}) {
        SCOPED_TRACE(startable ? "the new copy starts" : "the new copy cannot be started");
        const unsigned long before = setForeignWallpaper(qRgb(30, 120, 60));
        TliteDB other;
        ASSERT_TRUE(other.open(userDb, TliteOpen::normal));
        other.RawExecSQL("BEGIN EXCLUSIVE");
        // Its error output to a file, which the new copy goes on writing to once this one has ended.
        const QString errFile = work.filePath(startable ? "err-restarted.txt" : "err-kept.txt");
        auto& p = processes.emplace_back(std::make_unique<QProcess>());
        p->setProcessEnvironment(environment(xvfb->display()));
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardErrorFile(errFile);
        p->start(program(), {});
        ASSERT_TRUE(p->waitForStarted(slowWaitMs));
        QString err;
        const auto said = [&](const char* text) {
            QFile f(errFile);
            err = f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
            return err.contains(text);
        };
        ASSERT_TRUE(waitFor([&] { return said("is in use by another program") || p->state() == QProcess::NotRunning; },
                            slowWaitMs));
        ASSERT_TRUE(waitBackground(before)) << "no background set";
        if (!startable)
            ASSERT_TRUE(QFile::remove(program()));
        other.RawExecSQL("ROLLBACK");
        if (startable) {
            ASSERT_TRUE(finishes(p.get())) << "not started again";
            EXPECT_EQ(p->exitCode(), 0);
            EXPECT_TRUE(said("is free again. The program starts again to take up what it holds.")) << err.toStdString();
            EXPECT_TRUE(pollUntil([] { return vantrelRunning(200); }, slowWaitMs)) << "no new copy";
            EXPECT_TRUE(waitBackground(before)) << "no background from the new copy";
        } else {
            EXPECT_TRUE(waitFor([&] { return said("could not be started again") || p->state() == QProcess::NotRunning; },
                                slowWaitMs))
                << err.toStdString();
            EXPECT_EQ(p->state(), QProcess::Running);
            EXPECT_TRUE(vantrelRunning());
        }
        EXPECT_TRUE(stopVantrel(slowWaitMs));
        EXPECT_TRUE(finishes(p.get()));
        EXPECT_EQ(rootProperty("_XROOTPMAP_ID"), before) << "the background before was not put back";
        EXPECT_EQ(grabRoot().pixel(5, 5), qRgb(30, 120, 60));
    }
    TliteDB stored;
    ASSERT_TRUE(stored.open(userDb, TliteOpen::readOnly));
    EXPECT_EQ(TliteIni(&stored, "ini").readIni("use miles", ""), "yes");
    QStringList names;
    stored.getColumnValues("locations", "name", QString(), names);
    EXPECT_EQ(names, QStringList{"Somewhere"});
}

// A copy a restart started (told so in its environment) waits a few seconds for the copy it
// replaces to let go of the stop socket, and then runs; one whose old copy keeps it ends as any
// second copy does, after that wait. A plain second copy still ends at once (see above).
TEST_F(VantrelProgram, ACopyARestartStartedWaitsForTheOneItReplaces)
{
    for (const bool letsGo : {true, false}) {
        SCOPED_TRACE(letsGo ? "the old copy ends" : "the old copy keeps running");
        QProcess* first = start();
        ASSERT_TRUE(waitRunning(first));
        QProcessEnvironment e = environment(xvfb->display());
        e.insert("TOLVERN_VANTREL_REPLACES", QString::number(first->processId()));
        e.insert("QT_LOGGING_RULES", "tolvern.desktop.info=true");
        QProcess* second = launch({}, e, QProcess::SeparateChannels);
        QString err;
        ASSERT_TRUE(waitFor(
            [&] {
                err += QString::fromLocal8Bit(second->readAllStandardError());
                return err.contains("waiting for the copy it replaces") || second->state() == QProcess::NotRunning;
            },
            slowWaitMs));
        EXPECT_EQ(second->state(), QProcess::Running) << err.toStdString();
        if (letsGo) {
            EXPECT_TRUE(stopVantrel(slowWaitMs));
            EXPECT_TRUE(finishes(first));
            EXPECT_TRUE(pollUntil([] { return vantrelRunning(200); }, slowWaitMs)) << "the new copy does not run";
            EXPECT_EQ(second->state(), QProcess::Running);
            EXPECT_TRUE(stopVantrel(slowWaitMs));
            ASSERT_TRUE(finishes(second));
        } else {
            ASSERT_TRUE(finishes(second));
            err += QString::fromLocal8Bit(second->readAllStandardError());
            EXPECT_TRUE(err.contains("already running")) << err.toStdString();
            EXPECT_EQ(first->state(), QProcess::Running);
            EXPECT_TRUE(stopVantrel(slowWaitMs));
            EXPECT_TRUE(finishes(first));
        }
        EXPECT_EQ(second->exitCode(), 0);
    }
}
