// The clock program's main window on the fixture data (offscreen): its modes, keys, timer,
// display rotation and restart; the seconds timer it shares with the wallpaper program; the
// mouse hint; the configuration window.
#include "quorvelconfig.h"
#include "quorvelmain.h"
#include "s_clock.h"
#include "s_setup.h"
#include "s_setup_options.h"
#include "s_setup_loc.h"
#include "s_setup_general.h"
#include "i_Edit_base.h"
#include "i_Edit_check.h"
#include "i_Edit_lists.h"
#include "i_Edit_fontpick.h"
#include "s_skyview.h"
#include "s_MouseHint.h"
#include "s_globe.h"
#include "secondclock.h"
#include "test_base_support.h"
#include "eventwait.h"
#include "held_files.h"

#include "i_Geom.h"
#include "i_Grid.h"
#include "i_Lingua.h"
#include "i_panelPrompts.h"
#include "i_session.h"
#include "i_Tabs.h"
#include "i_WebLink.h"
#include "i_screensave.h"
#include "s_Map.h"
#include "s_Map_rss.h"
#include "s_locations.h"
#include "i_sqlite.h"
#include "warninglog.h"
#include "savedenv.h"
#include "instancelock.h"
#include "x11saver.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

using namespace clocktest;

namespace {

QDateTime utc(int h, int m, int s, int day = 14)
{
    return QDateTime(QDate(2026, 5, day), QTime(h, m, s), Qt::UTC);
}

// ---- the seconds timer ----

struct SecondLog {
    std::vector<qint64> worked;
    std::vector<qint64> jumps;
    void attach(TsecondClock& c)
    {
        c.onSecond = [this](const QDateTime& t) {
            EXPECT_EQ(t.time().msec(), 0);
            worked.push_back(t.toSecsSinceEpoch());
        };
        c.onJump = [this](const QDateTime& t) { jumps.push_back(t.toSecsSinceEpoch()); };
    }
};

} // namespace

// Every second once and in order: late ticks catch up, early or repeated ticks do nothing, and
// a jump of the clock is handed over whole instead of being caught up second by second.
TEST(SecondClock, EachSecondOnceInOrderAndJumpsHandedOver)
{
    QObject owner;
    const qint64 t0 = utc(10, 0, 0).toSecsSinceEpoch();
    const auto at = [&](qint64 s, int ms = 5) { return QDateTime::fromMSecsSinceEpoch((t0 + s) * 1000 + ms, Qt::UTC); };
    struct Case {
        const char* what;
        std::vector<QDateTime> ticks;
        std::vector<qint64> worked;   // relative to t0
        std::vector<qint64> jumps;
    };
    const std::vector<Case> cases = {
        {"on time", {at(1), at(2), at(3)}, {1, 2, 3}, {}},
        {"late: the missed seconds first", {at(1), at(4, 900)}, {1, 2, 3, 4}, {}},
        {"early and repeated ticks", {at(1), at(1, 999), at(0, 990), at(2)}, {1, 2}, {}},
        {"a minute late is caught up", {at(60)}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                                  21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38,
                                                  39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56,
                                                  57, 58, 59, 60}, {}},
        {"suspended for an hour", {at(3600), at(3601)}, {3601}, {3600}},
        {"clock set back", {at(-5), at(-4)}, {-4}, {-5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TsecondClock clock(&owner);
        SecondLog log;
        log.attach(clock);
        clock.setDone(t0);
        for (const QDateTime& t : c.ticks)
            clock.advance(t);
        clock.stop();
        std::vector<qint64> worked, jumps;
        for (qint64 s : log.worked)
            worked.push_back(s - t0);
        for (qint64 s : log.jumps)
            jumps.push_back(s - t0);
        EXPECT_EQ(worked, c.worked);
        EXPECT_EQ(jumps, c.jumps);
    }
}

// Only the seconds with work are worked on and woken for; a step that stops the clock ends the
// catch-up there and leaves the timer off.
TEST(SecondClock, SecondsWithWorkAndStopping)
{
    QObject owner;
    TsecondClock clock(&owner);
    clock.hasWork = [](int s) { return s == 0 || s == 10 || s == 45; };
    SecondLog log;
    log.attach(clock);
    const qint64 t0 = utc(10, 0, 0).toSecsSinceEpoch();
    clock.setDone(t0);
    clock.advance(QDateTime::fromSecsSinceEpoch(t0 + 50, Qt::UTC));
    EXPECT_EQ(log.worked, (std::vector<qint64>{t0 + 10, t0 + 45}));
    EXPECT_TRUE(clock.isActive());

    // From 10:00:50.200 the next work is at second 0, 9.8 s on (5 ms past the boundary).
    EXPECT_EQ(clock.msToNextWork((t0 + 50) * 1000 + 200), 9805);
    EXPECT_EQ(clock.msToNextWork((t0 + 50) * 1000 + 200, true), 805);

    clock.onSecond = [&](const QDateTime& t) {
        log.worked.push_back(t.toSecsSinceEpoch());
        clock.stop();
    };
    log.worked.clear();
    clock.advance(QDateTime::fromSecsSinceEpoch(t0 + 71, Qt::UTC));
    EXPECT_EQ(log.worked, (std::vector<qint64>{t0 + 60}));
    EXPECT_FALSE(clock.isActive());
    EXPECT_EQ(clock.done(), t0 + 60);
}

TEST(SecondClock, SystemTimeOfAUtcMoment)
{
    const SYSTEMTIME st = systemTimeOf(QDateTime(QDate(2026, 3, 1), QTime(23, 59, 58, 250), Qt::UTC));
    EXPECT_EQ(st.wYear, 2026);
    EXPECT_EQ(st.wMonth, 3);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wDayOfWeek, 0);   // a Sunday
    EXPECT_EQ(st.wHour, 23);
    EXPECT_EQ(st.wMinute, 59);
    EXPECT_EQ(st.wSecond, 58);
    EXPECT_EQ(st.wMilliseconds, 250);
}

// ---- placing, rotation and the saver daemon's arguments ----

TEST(MainWindowPlace, MonitorsPanelsAndModes)
{
    const QRect a(0, 0, 1920, 1080), b(1920, 0, 1280, 1024);
    struct Case {
        const char* what;
        QList<QRect> geometries, available;
        int monitor;
        bool borderless;
        QRect bounds;
        bool fullScreen, maximised;
    };
    const std::vector<Case> cases = {
        {"one monitor: maximised", {a}, {a.adjusted(0, 0, 0, -40)}, 0, false, a.adjusted(0, 0, 0, -40), false, true},
        {"two monitors, 40-pixel panel at the bottom", {a, b}, {a, b.adjusted(0, 0, 0, -40)}, 1, false,
         QRect(1920, 0, 1280, 984), false, false},
        {"panel at the left", {a, b}, {a.adjusted(48, 0, 0, 0), b}, 0, false, QRect(48, 0, 1872, 1080), false, false},
        {"wall display on the second monitor", {a, b}, {a, b.adjusted(0, 0, 0, -40)}, 1, true, b, true, false},
        {"monitor index out of range", {a, b}, {a, b}, 5, true, a, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TwindowPlace p = mainWindowPlace(c.geometries, c.available, c.monitor, c.borderless);
        EXPECT_EQ(p.bounds, c.bounds);
        EXPECT_EQ(p.fullScreen, c.fullScreen);
        EXPECT_EQ(p.maximised, c.maximised);
        if (!p.maximised) continue;
        // un-maximised: smaller, centred in the available area, with room for a title bar above
        const QRect avail = c.available.at(c.monitor);
        EXPECT_TRUE(avail.contains(p.restore));
        EXPECT_LE(p.restore.width(), avail.width() * 3 / 4);
        EXPECT_LE(p.restore.height(), avail.height() * 3 / 4);
        EXPECT_GE(p.restore.top() - avail.top(), avail.height() / 8 - 1);
        EXPECT_NEAR(p.restore.center().x(), avail.center().x(), 1);
    }
    EXPECT_DOUBLE_EQ(mainMagnification(1080), 1.5);
    EXPECT_DOUBLE_EQ(mainMagnification(600), 1.1);
}

TEST(MainWindowRotation, SecondThirtyOfMinutesDivisibleByTheInterval)
{
    struct Case {
        QDateTime t;
        int interval;
        bool due;
    };
    const std::vector<Case> cases = {
        {utc(10, 5, 30), 5, true},   {utc(10, 10, 30), 5, true}, {utc(10, 6, 30), 5, false},
        {utc(10, 5, 29), 5, false},  {utc(10, 5, 31), 5, false}, {utc(0, 0, 30), 7, true},
        {utc(23, 59, 30), 7, false}, {utc(10, 6, 30), 0, true},   // an interval below 1 counts as 1
        {utc(1, 4, 30), 64, true},                                // minute 64 of the day
    };
    for (const Case& c : cases)
        EXPECT_EQ(rotationDue(c.t, c.interval), c.due) << c.t.toString(Qt::ISODate).toStdString() << " every "
                                                       << c.interval;
}

TEST(SaverHostArguments, RootAndWindowIdBecomeTheSaverSwitch)
{
    struct Case {
        QStringList in;
        QString env;
        QStringList out;
        bool asked;
        unsigned long window;
        unsigned long hosted;   // hostWindowForSaver
    };
    const std::vector<Case> cases = {
        {{"q", "-root"}, "0x400001", {"q", "/s"}, true, 0x400001, 0x400001},
        {{"q", "-root"}, "", {"q", "/s"}, true, 0, 0},
        {{"q", "-window-id", "0x1a00003"}, "0x400001", {"q", "/s"}, true, 0x1a00003, 0x1a00003},
        {{"q", "--window-id", "4194305"}, "", {"q", "/s"}, true, 4194305, 4194305},
        {{"q", "-window-id", "junk"}, "0x400001", {"q", "/s"}, true, 0, 0},
        {{"q", "Tolvern Brivane 7", "-root"}, "", {"q", "Tolvern Brivane 7", "/s"}, true, 0, 0},
        // Nothing of the daemon's: left alone; a plain "/s" run by the daemon still finds its window.
        {{"q", "/s"}, "0x400001", {"q", "/s"}, false, 0, 0x400001},
        {{"q", "/a", "sky"}, "", {"q", "/a", "sky"}, false, 0, 0},
        {{"-root"}, "", {"-root"}, false, 0, 0},   // the program's own name is no option
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.join(' ').toStdString());
        QStringList args = c.in;
        const TsaverHost h = takeSaverHostArguments(args, c.env);
        EXPECT_EQ(args, c.out);
        EXPECT_EQ(h.asked, c.asked);
        EXPECT_EQ(h.window, c.window);
        EXPECT_EQ(hostWindowForSaver(h, c.env), c.hosted);
    }
}

// ---- the window ----

namespace {

class MainWindowTest : public ClockTest {
protected:
    void SetUp() override
    {
        ClockTest::SetUp();
        // The windows set the services' folder and magnification: put back for later tests.
        savedBase = os->basedir();
        savedMagnification = os->fontMagnification();
        savedPage = saverPage;
        saverPage.clear();
        writeMapDatabase(mapFile(), 720);
    }
    void TearDown() override
    {
        delete MouseHint;
        form.reset();
        saverPage = savedPage;
        isSaver = false;
        finalizeGeometry();
        ClockTest::TearDown();
        os->setBasedir(savedBase);
        os->setFontMagnification(savedMagnification);
    }

    // Settings in "user.db" before the window starts.
    void settings(const std::vector<std::pair<QString, QString>>& values)
    {
        make();
        for (const auto& [key, value] : values)
            sunBase->ini->writeIni(key, value);
        finalizeSunBase();
    }
    QString setting(const QString& key)
    {
        return sunBase ? sunBase->ini->readIni(key, QStringLiteral("-")) : QString();
    }

    TsunForm* start(bool show = true)
    {
        form = std::make_unique<TsunForm>();
        MouseHint = new TMouseHint();
        if (show) {
            form->showForm();
            QCoreApplication::processEvents();
        }
        return form.get();
    }

    // Enters set-up as a user does: its tab in a window, a right click on a wall display.
    void enterSetUp(bool wall)
    {
        if (wall)
            ASSERT_TRUE(form->map->click(false));
        else
            form->tabs->setSelected(form->setupTab);
        QCoreApplication::processEvents();
        ASSERT_TRUE(form->setUp->isVisibleTo(form.get()));
    }
    // Ends the window and its clock state, for another start.
    void endRun()
    {
        form.reset();
        delete MouseHint;
        MouseHint = nullptr;
        finalizeSunBase();
    }

    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(form->windowHandle(), k, mods);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<TsunForm> form;
    QString savedPage, savedBase;
    double savedMagnification = 1;
};

} // namespace

// A page named on the command line: a wall display of it (no frame, the page fills the window,
// no tab strip), its number kept as "saver option" and "wall display" written for good.
TEST_F(MainWindowTest, PageNameMakesAWallDisplay)
{
    struct Case {
        const char* page;
        const char* stored;   // "saver option" before
        int choice;
    };
    for (const Case c : {Case{"sky", "0", 1}, Case{"clock", "0", 2}, Case{"map", "2", 0}, Case{"moon", "2", 2}}) {
        SCOPED_TRACE(c.page);
        settings({{"saver option", c.stored}, {"wall display", "no"}});
        saverPage = c.page;
        start();
        EXPECT_TRUE(sunBase->isWall());
        EXPECT_EQ(sunBase->saverChoice, c.choice);
        EXPECT_EQ(setting("saver option"), QString::number(c.choice));
        EXPECT_EQ(setting("wall display"), "yes");
        EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(form->tabs, nullptr);
        EXPECT_EQ(form->map->geometry(), form->rect());
        if (c.choice == 1) {   // the sky page fills the window over the map
            ASSERT_NE(form->skyView, nullptr);
            EXPECT_EQ(form->skyView->geometry(), form->rect());
            EXPECT_FALSE(form->skyView->isHidden());
            EXPECT_TRUE(form->map->isHidden());
        } else if (c.choice == 2) {   // the year-clock page
            ASSERT_NE(form->cp, nullptr);
            EXPECT_EQ(form->cp->geometry(), form->rect());
            EXPECT_FALSE(form->cp->isHidden());
            EXPECT_TRUE(form->map->isHidden());
        } else {
            EXPECT_FALSE(form->map->isHidden());
        }
        form.reset();
        delete MouseHint;
        finalizeSunBase();

        // The next plain start is a wall display too: the setting stays.
        saverPage.clear();
        start(false);
        EXPECT_TRUE(sunBase->isWall());
        form.reset();
        delete MouseHint;
        finalizeSunBase();
    }
}

// The sky and clock tabs make their pages on first use, the map page leaves, and the map tab
// brings it back; the clock page takes each second's step once.
TEST_F(MainWindowTest, SkyAndClockTabsShowTheirPagesInPlaceOfTheMap)
{
    start(false);
    form->showForm();
    QCoreApplication::processEvents();
    ASSERT_NE(form->clockTab, nullptr);
    EXPECT_EQ(form->cp, nullptr) << "made on first use";
    form->tabs->setSelected(form->clockTab);
    QCoreApplication::processEvents();
    ASSERT_NE(form->cp, nullptr);
    EXPECT_EQ(form->clockTab->page(), form->cp);
    EXPECT_TRUE(form->cp->isVisibleTo(form.get()));
    EXPECT_FALSE(form->map->isVisibleTo(form.get()));
    EXPECT_EQ(form->cp->locations, form->map->locations);

    ASSERT_NE(form->skyTab, nullptr);
    EXPECT_EQ(form->skyView, nullptr) << "made on first use";
    form->tabs->setSelected(form->skyTab);
    QCoreApplication::processEvents();
    ASSERT_NE(form->skyView, nullptr);
    EXPECT_EQ(form->skyTab->page(), form->skyView);
    EXPECT_TRUE(form->skyView->isVisibleTo(form.get()));
    EXPECT_FALSE(form->map->isVisibleTo(form.get()));
    EXPECT_FALSE(form->skyView->bm.isNull()) << "drawn at once";
    form->tabs->setSelected(form->mapTab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->map->isVisibleTo(form.get()));
    EXPECT_FALSE(form->skyView->isVisibleTo(form.get()));
}

// Normal mode: a framed window whose tab strip holds the map page; the timer starts with the
// first resize, stops while minimised, and restoring sets the time and redraws at once.
TEST_F(MainWindowTest, NormalWindowTimerFollowsMinimising)
{
    start(false);
    EXPECT_FALSE(form->Timer1->isActive()) << "off until the first resize";
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    form->showForm();
    QCoreApplication::processEvents();
    ASSERT_NE(form->tabs, nullptr);
    ASSERT_EQ(form->tabs->count(), 4);
    EXPECT_EQ(form->tabs->getname(0), "Map");
    EXPECT_EQ(form->tabs->getname(1), "Clock");
    EXPECT_EQ(form->tabs->getname(2), "Sky");
    EXPECT_EQ(form->tabs->getname(3), "Set-up");
    EXPECT_EQ(form->setupTab->page(), form->setUp);
    EXPECT_EQ(form->mapTab->page(), form->map);
    EXPECT_TRUE(form->map->isVisibleTo(form.get()));
    EXPECT_TRUE(form->Timer1->isActive());
    ASSERT_NE(MouseHint, nullptr);
    EXPECT_TRUE(bool(MouseHint->onKeyDown)) << "keys on the hint go to the window";

    form->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->Timer1->isActive());

    sunBase->setGmt(at(2001, 1, 1, 0, 0, 0));
    form->showNormal();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_NEAR(sunBase->GMTdt(), dateMan->SysTimeToDateTime(dateMan->gmtSystemTime()), 5.0 / 86400);
}

// Keys in screen-saver and wall modes: without "quit on move" a key steps to the next display
// (written as "saver option"), Shift alone does nothing, Tab and Shift+Tab step on key-up; with
// it any key ends the program. A normal window ignores them.
TEST_F(MainWindowTest, KeysStepOrEndTheDisplay)
{
    settings({{"quit on move", "no"}, {"saver option", "0"}});
    isSaver = true;
    start();
    ASSERT_TRUE(form->isVisible());
    struct Step {
        Qt::Key k;
        Qt::KeyboardModifiers mods;
        int choice;
    };
    for (const Step s : {Step{Qt::Key_A, {}, 1}, Step{Qt::Key_Shift, {}, 1}, Step{Qt::Key_Space, {}, 2},
                         Step{Qt::Key_5, {}, 0}, Step{Qt::Key_Tab, {}, 1}, Step{Qt::Key_Backtab, Qt::ShiftModifier, 0},
                         Step{Qt::Key_Backtab, Qt::ShiftModifier, 2}}) {
        key(s.k, s.mods);
        EXPECT_EQ(sunBase->saverChoice, s.choice) << QKeySequence(s.k).toString().toStdString();
        EXPECT_EQ(setting("saver option"), QString::number(s.choice));
    }
    EXPECT_TRUE(form->isVisible());

    // Keys reach the window while the mouse hint has the focus.
    QTest::keyClick(MouseHint, Qt::Key_B);
    EXPECT_EQ(sunBase->saverChoice, 0);

    form.reset();
    delete MouseHint;
    finalizeSunBase();
    settings({{"quit on move", "yes"}});
    start();
    key(Qt::Key_Tab);
    EXPECT_TRUE(form->isVisible()) << "Tab steps even with quit on move";
    key(Qt::Key_A);
    EXPECT_FALSE(form->isVisible());

    form.reset();
    delete MouseHint;
    finalizeSunBase();
    isSaver = false;
    settings({{"quit on move", "yes"}, {"saver option", "0"}});
    start();
    key(Qt::Key_A);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(sunBase->saverChoice, 0);
}

// Rotation ("saver option" 3) in a wall display: the display changes at second 30 of the UTC
// minutes of the day divisible by "rotate interval", the stored option stays 3, and the same
// second seen twice rotates once.
TEST_F(MainWindowTest, RotationFollowsTheIntervalAndKeepsTheOption)
{
    settings({{"saver option", "3"}, {"rotate interval", "5"}, {"wall display", "yes"}});
    start();
    ASSERT_TRUE(sunBase->rotateDisplay);
    EXPECT_EQ(sunBase->saverChoice, 0);
    form->Timer1->stop();

    form->updateTime(utc(10, 5, 30));
    EXPECT_EQ(sunBase->saverChoice, 1);
    form->updateTime(utc(10, 6, 30));
    form->updateTime(utc(10, 7, 0));
    EXPECT_EQ(sunBase->saverChoice, 1);
    form->updateTime(utc(10, 10, 30));
    EXPECT_EQ(sunBase->saverChoice, 2);
    EXPECT_EQ(setting("saver option"), "3");

    TsecondClock& clock = *form->Timer1;
    clock.setDone(utc(10, 15, 28).toSecsSinceEpoch());
    clock.advance(utc(10, 15, 30));
    clock.advance(utc(10, 15, 30).addMSecs(600));
    clock.advance(utc(10, 15, 31));
    clock.stop();
    EXPECT_EQ(sunBase->saverChoice, 0);
}

// A restart starts the program as it was started, with the original arguments each kept whole,
// once the saver's lock is given up; the clock state goes with the end of the run.
TEST_F(MainWindowTest, RestartKeepsTheOriginalArguments)
{
    QTemporaryDir runtime;
    SavedEnv env;
    env.set("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    start(false);
    const QString saverLock = QString::fromLatin1(X11Saver::ownLockName);
    ASSERT_EQ(InstanceLock::tryLock(saverLock), InstanceLock::Result::acquired);
    QString program;
    QStringList args;
    bool lockFree = false;
    form->restarter = [&](const QString& p, const QStringList& a) {
        program = p;
        args = a;
        lockFree = !InstanceLock::isLocked(saverLock);
        return true;
    };
    form->startArguments = {"/opt/brivane/quorvel.scr", "Tolvern Brivane 7", "/p", "0x1234"};
    form->restartProgram();
    EXPECT_EQ(program, "/opt/brivane/quorvel.scr");
    EXPECT_EQ(args, (QStringList{"Tolvern Brivane 7", "/p", "0x1234"}));
    EXPECT_TRUE(lockFree);
    EXPECT_FALSE(InstanceLock::isLocked(saverLock));
    EXPECT_FALSE(form->Timer1->isActive());

    // A page name is not given again: the settings the start wrote (and set-up may have
    // changed since) say the mode.
    struct Case {
        QStringList started, again;
    };
    for (const Case& c : {Case{{"./quorvel", "/a", "sky"}, {"/a"}}, Case{{"./quorvel", "-A", "map"}, {"-A"}},
                          Case{{"./quorvel", "/a"}, {"/a"}}, Case{{"./quorvel", "/s"}, {"/s"}},
                          Case{{"./quorvel", "Tolvern Brivane 7", "/a"}, {"Tolvern Brivane 7", "/a"}}}) {
        form->startArguments = c.started;
        form->restartProgram();
        EXPECT_EQ(program, QFileInfo("./quorvel").absoluteFilePath());
        EXPECT_EQ(args, c.again) << c.started.join(' ').toStdString();
    }
}

// A wall display started with a page, switched off in set-up: the restart starts a normal window.
TEST_F(MainWindowTest, WallDisplaySwitchedOffRestartsAsANormalWindow)
{
    settings({{"wall display", "no"}});
    saverPage = "sky";
    start();
    ASSERT_TRUE(sunBase->isWall());
    QStringList args;
    form->restarter = [&](const QString&, const QStringList& a) {
        args = a;
        return true;
    };
    form->startArguments = {"./quorvel", "/a", "sky"};
    enterSetUp(true);
    if (HasFatalFailure())
        return;
    TsetUpGeneral* general = form->setUp->setup->genP;
    ASSERT_TRUE(general->wallBox->checked());
    general->wallBox->setChecked(false);   // as a click does, before it tells the page
    general->wallBox->onClick(general->wallBox);
    EXPECT_TRUE(form->setUp->setup->needsRestart);
    form->setUp->returnBut->onClick(form->setUp->returnBut);
    ASSERT_FALSE(args.isEmpty()) << "no restart";

    // The restarted program: the arguments it is given, and the settings it finds.
    form.reset();
    delete MouseHint;
    MouseHint = nullptr;
    const TsaverStart again = parseSaverStart("/opt/q/quorvel", args, "Quorvel", "/opt/q/", {});
    EXPECT_EQ(again.mode, saverModeNormal);
    EXPECT_TRUE(again.page.isEmpty());
    saverPage = again.page;
    start(false);
    EXPECT_FALSE(sunBase->isWall());
    EXPECT_EQ(setting("wall display"), "no");
}

// The argv form of the restart: each argument reaches the new program as it is (no shell, no
// splitting at blanks or quotes).
TEST(Restart, ArgumentsReachTheProgramWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    if (!QFileInfo::exists("/usr/bin/touch"))
        GTEST_SKIP() << "no touch program";
    if (!os)
        os = new Tos();
    const QString odd = dir.filePath("a b \"c\" $HOME; d");
    os->ReStart("/usr/bin/touch", {odd});
    QDeadlineTimer t(20000);
    while (!QFileInfo::exists(odd) && !t.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(QFileInfo::exists(odd));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// ---- the mouse hint ----

// Three lines: the place of the zone under the point, the time and the date; the bubble is cut
// out of black (see-through), with the pointer at the top right; moving onto it hides it.
TEST_F(MainWindowTest, MouseHintLinesShapeAndHiding)
{
    make();
    sunBase->setGmt(at(2026, 5, 14, 12, 0, 0));
    sunBase->LocalTime(-0.1, 51.5);
    ASSERT_EQ(sunBase->place(), "London");

    TMouseHint hint;
    hint.setTimestr("13:05, 14 May");
    EXPECT_EQ(hint.lines(), (QStringList{"London", "13:05", "14 May"}));
    EXPECT_EQ(hint.timestr(), "13:05, 14 May");

    const QImage pic = hint.picture();
    ASSERT_FALSE(pic.isNull());
    const int w = pic.width(), h = pic.height();
    EXPECT_GT(w, 40);
    EXPECT_GT(h, 40);
    EXPECT_EQ(pic.pixel(0, 0), qRgb(0, 0, 0)) << "above the body";
    EXPECT_EQ(pic.pixel(w - 1, h - 1), qRgb(0, 0, 0)) << "right of the body";
    EXPECT_EQ(pic.pixel(w / 2, h / 2), qRgb(255, 255, 220));
    EXPECT_EQ(pic.pixel(w - 12, 8), qRgb(255, 255, 220)) << "the pointer";
    const QRegion shape = hint.mask();
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(w - 1, h - 1)));
    EXPECT_TRUE(shape.contains(QPoint(w / 2, h / 2)));
    EXPECT_TRUE(shape.contains(QPoint(w - 12, 8)));

    // Some ink on each line.
    int inkRows = 0;
    for (int y = 10; y < h - 10; ++y)
        for (int x = 2; x < w - 12; ++x)
            if (qRed(pic.pixel(x, y)) < 100) {
                ++inkRows;
                break;
            }
    EXPECT_GT(inkRows, 10);

    // Without a comma: place, the time, and an empty line.
    hint.setTimestr("13:05");
    EXPECT_EQ(hint.lines(), (QStringList{"London", "13:05", ""}));

    hint.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(hint.isVisible());
    QTest::mouseMove(&hint, QPoint(w / 2, h / 2));
    QCoreApplication::processEvents();
    EXPECT_FALSE(hint.isVisible());
}

// ---- the configuration window ----

TEST_F(MainWindowTest, ConfigurationWindowOwnsItsStateUnlessHosted)
{
    {
        TConfigForm form;
        EXPECT_EQ(form.windowTitle(), "Brivane configuration");
        ASSERT_NE(form.su, nullptr);
        EXPECT_FALSE(form.su->withreturn);
        // The design width; the height the set-up tabs need.
        EXPECT_EQ(form.size(), QSize(792, form.su->naturalheight()));
        EXPECT_EQ(form.su->geometry(), form.rect());
        ASSERT_NE(sunBase, nullptr);
        form.show();
        form.close();
        EXPECT_EQ(sunBase, nullptr) << "freed at close";
    }
    make();
    configHosted = true;
    {
        TConfigForm form;
        form.show();
        form.close();
    }
    configHosted = false;
    EXPECT_NE(sunBase, nullptr) << "a hosted window leaves it";
}

// ---- the set-up ----

// The set-up tab stops the clock's work while it shows; leaving it after a change that needs a
// restart restarts the program on the next tick (200 ms on), and without one it just leaves.
TEST_F(MainWindowTest, LeavingSetUpRestartsOnlyWhenAChangeNeedsIt)
{
    start();
    ASSERT_NE(form->setUp, nullptr);
    int restarts = 0;
    form->restarter = [&](const QString&, const QStringList&) { return ++restarts > 0; };

    form->tabs->setSelected(form->setupTab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->setUp->isVisibleTo(form.get()));
    form->tabs->setSelected(form->mapTab);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->timerTag, 0);
    EXPECT_EQ(restarts, 0);

    form->tabs->setSelected(form->setupTab);
    form->setUp->setup->needsRestart = true;
    form->tabs->setSelected(form->clockTab);
    EXPECT_EQ(form->timerTag, 99);
    EXPECT_TRUE(waitFor([&] { return restarts == 1; }, 20000)) << "no restart within the wait";
    EXPECT_EQ(form->timerTag, 0);
}

// A window started while another program holds the user's file runs on the defaults, and a box
// ticked meanwhile is refused aloud. Once the lock has gone, the first box ticked is not kept
// either: the program says so and starts again, to take up what the file holds.
TEST_F(MainWindowTest, AStartUnderAnotherProgramsLockStartsAgainAtTheFirstChangeAfterIt)
{
    settings({{"use 24 hour format", "yes"}});
    const QString user = userFolder() + "user.db";
    int restarts = 0;
    {
        HeldFiles held({user});
        start();
        form->restarter = [&](const QString&, const QStringList&) { return ++restarts > 0; };
        enterSetUp(false);
        if (HasFatalFailure())
            return;
        widgets::TcheckBox* box = form->setUp->setup->genP->Use24box;
        ASSERT_FALSE(box->checked()) << "the defaults";
        messages.clear();
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
        EXPECT_EQ(messages.join("\n---\n").toStdString(),
                  ("Changes could not be saved to \"" + user + "\": another program is using it; try again.").toStdString());
        EXPECT_FALSE(box->checked());

        held.letGo();
        messages.clear();
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
        QCoreApplication::processEvents();
        EXPECT_EQ(restarts, 1);
        EXPECT_EQ(messages.join("\n---\n").toStdString(),
                  ("The database \"" + user + "\" is free again. The program starts again to take up what it holds; "
                   "the change just made was not saved.").toStdString());
    }
    TliteDB stored;
    ASSERT_TRUE(stored.open(user, TliteOpen::readOnly));
    EXPECT_EQ(stored.getColumnValue("ini", "value", "`key` = 'use 24 hour format'"), "yes");
}

// Started while another program holds the user's file, the window, the wall display and the
// screen saver each start again by themselves once the lock has gone, with no change made (none
// is said to be lost), as they were started (the wall display's page named again: its start
// could not store it); nothing is written to the file.
TEST_F(MainWindowTest, AStartUnderAnotherProgramsLockStartsAgainOnceTheLockHasGone)
{
    struct Case {
        const char* what;
        QString page;   // a page named on the command line
        bool saver;
        QStringList started, again;
    };
    const Case cases[] = {
        {"window", "", false, {"./quorvel"}, {}},
        {"wall display", "map", false, {"./quorvel", "/a", "map"}, {"/a", "map"}},
        {"screen saver", "", true, {"./quorvel", "/s"}, {"/s"}},
    };
    const QString user = userFolder() + "user.db";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings({{"use 24 hour format", "yes"}});
        saverPage = c.page;
        isSaver = c.saver;
        QStringList args;
        int restarts = 0;
        {
            HeldFiles held({user});
            start();
            EXPECT_FALSE(sunBase->use24) << "the defaults";
            form->startArguments = c.started;
            form->restarter = [&](const QString&, const QStringList& a) {
                args = a;
                return ++restarts > 0;
            };
            held.letGo();
            messages.clear();
            EXPECT_TRUE(waitFor([&] { return restarts > 0; }, 20000)) << "not started again";
        }
        EXPECT_EQ(restarts, 1);
        EXPECT_EQ(args, c.again);
        EXPECT_EQ(messages.join("\n---\n").toStdString(),
                  ("The database \"" + user + "\" is free again. The program starts again to take up what it holds.")
                      .toStdString());
        endRun();
        TliteDB stored;
        ASSERT_TRUE(stored.open(user, TliteOpen::readOnly));
        EXPECT_EQ(stored.getColumnValue("ini", "value", "`key` = 'use 24 hour format'"), "yes");
        EXPECT_EQ(stored.getColumnValue("ini", "value", "`key` = 'wall display'"), "");
    }
}

// A restart whose new copy cannot be started keeps the running program as it was (its clock
// state, its timer, the saver's lock) and says so.
TEST_F(MainWindowTest, ARestartThatCannotStartKeepsTheRunAndSaysSo)
{
    QTemporaryDir runtime;
    SavedEnv env;
    env.set("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString saverLock = QString::fromLatin1(X11Saver::ownLockName);
    ASSERT_EQ(InstanceLock::tryLock(saverLock), InstanceLock::Result::acquired);
    isSaver = true;
    start();
    TsunBase* state = sunBase;
    ASSERT_TRUE(form->Timer1->isActive());
    form->startArguments = {tmp.path() + "/not there/quorvel", "/s"};
    messages.clear();
    form->restartProgram();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The program could not be started again (")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith("It goes on as it is; end it and start it again to take up what your files hold."))
        << messages[0].toStdString();
    EXPECT_EQ(sunBase, state);
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_TRUE(InstanceLock::isLocked(saverLock));
    InstanceLock::release(saverLock);
}

// The configuration window started while another program holds the user's file shows the
// defaults, and a box ticked meanwhile is refused aloud. Once the lock has gone the window starts
// again by itself, as it was started; when the new copy cannot be started it stays, says so, and
// the next box ticked tries again (that change lost, which is said). Nothing is written.
TEST_F(MainWindowTest, TheConfigurationWindowStartedUnderAnotherProgramsLockStartsAgainOnceItHasGone)
{
    settings({{"use 24 hour format", "yes"}});
    const QString user = userFolder() + "user.db";
    const QString free = "The database \"" + user + "\" is free again. The program starts again to take up what it holds";
    QStringList args;
    int tries = 0;
    bool starts = false;
    {
        HeldFiles held({user});
        TConfigForm config;
        config.startArguments = {"./quorvel", "Tolvern Brivane 7", "/c"};
        config.restarter = [&](const QString&, const QStringList& a) {
            args = a;
            ++tries;
            return starts;
        };
        config.show();
        QApplication::setActiveWindow(&config);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&config));
        widgets::TcheckBox* box = config.su->setup->genP->Use24box;
        ASSERT_FALSE(box->checked()) << "the defaults";
        messages.clear();
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
        EXPECT_EQ(messages.join("\n---\n").toStdString(),
                  ("Changes could not be saved to \"" + user + "\": another program is using it; try again.").toStdString());
        EXPECT_FALSE(box->checked());

        held.letGo();
        messages.clear();
        ASSERT_TRUE(waitFor([&] { return tries > 0; }, 20000)) << "not started again";
        EXPECT_EQ(args, (QStringList{"Tolvern Brivane 7", "/c"}));
        ASSERT_EQ(messages.size(), 2) << messages.join("\n---\n").toStdString();
        EXPECT_EQ(messages[0].toStdString(), (free + ".").toStdString());
        EXPECT_TRUE(messages[1].startsWith("The program could not be started again")) << messages[1].toStdString();
        EXPECT_TRUE(config.isVisible());

        starts = true;
        messages.clear();
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
        EXPECT_TRUE(waitFor([&] { return tries == 2; }, 20000));
        EXPECT_EQ(messages.join("\n---\n").toStdString(), (free + "; the change just made was not saved.").toStdString());
        EXPECT_FALSE(box->checked());
    }
    EXPECT_EQ(sunBase, nullptr) << "freed with the window";
    TliteDB stored;
    ASSERT_TRUE(stored.open(user, TliteOpen::readOnly));
    EXPECT_EQ(stored.getColumnValue("ini", "value", "`key` = 'use 24 hour format'"), "yes");
}

// Leaving set-up, in a window and in a wall display: the clock stood while set-up showed, and
// the pages come back at the present moment (the places' times on the map with them).
TEST_F(MainWindowTest, LeavingSetUpShowsThePresentMoment)
{
    const double second = 1.0 / 86400;
    for (const bool wall : {false, true}) {
        SCOPED_TRACE(wall ? "wall display" : "window");
        settings({{"wall display", wall ? "yes" : "no"}});
        start();
        enterSetUp(wall);
        if (HasFatalFailure())
            return;
        sunBase->setGmt(systemTimeOf(QDateTime::currentDateTimeUtc().addSecs(-3600)));   // opened an hour ago
        if (wall)
            form->setUp->returnBut->onClick(form->setUp->returnBut);
        else
            form->tabs->setSelected(form->mapTab);
        EXPECT_FALSE(form->map->isHidden());
        EXPECT_NEAR(sunBase->GMTdt(), dateMan->GMT(), 60 * second);
        endRun();
    }
}

// "Quit" and "Return to display" belong to the screen-saver and wall modes, "Return" only where
// there is a display to return to, neither inside the desktop program; "Return" hides the
// set-up and, when the main window listens, shows the display (or restarts when asked to).
TEST_F(MainWindowTest, SetUpButtonsFollowTheMode)
{
    make();
    struct Case {
        bool wall, withreturn, desktop;
        bool quit, back;
    };
    const std::vector<Case> cases = {
        {false, true, false, false, false},
        {false, false, false, false, false},
        {true, false, false, true, false},
        {true, true, false, true, true},
        {true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wall " << c.wall << " return " << c.withreturn << " desktop " << c.desktop);
        sunBase->setIsWall(c.wall);
        setupInDesktopProgram = c.desktop;
        TsetUpTabs su(nullptr);
        su.withreturn = c.withreturn;
        su.resize(800, 600);
        su.layoutButtons();
        EXPECT_EQ(!su.exitBut->isHidden(), c.quit);
        EXPECT_EQ(!su.returnBut->isHidden(), c.back);
        EXPECT_LE(su.exitBut->geometry().right(), 800 - os->gp(2));
        EXPECT_LE(su.returnBut->geometry().right(), su.exitBut->x());
    }
    setupInDesktopProgram = false;
    sunBase->setIsWall(false);

    TsetUpTabs su(nullptr);
    su.show();
    su.returnBut->onClick(su.returnBut);
    EXPECT_TRUE(su.isHidden()) << "without a listener it just hides";
    int shown = 0;
    su.setup->onChangeSaver = [&](QObject* sender) {
        EXPECT_EQ(sender, &su);
        ++shown;
    };
    su.show();
    su.returnBut->onClick(su.returnBut);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(su.isHidden());
}

// A wall display: a right click on the page brings the set-up over it; "Return to display"
// after a change that needs a restart restarts the program.
TEST_F(MainWindowTest, WallDisplaySetUpReturnRestartsWhenAsked)
{
    settings({{"wall display", "yes"}});
    start();
    ASSERT_TRUE(TsunForm::saverOrWall());
    int restarts = 0;
    form->restarter = [&](const QString&, const QStringList&) { return ++restarts > 0; };
    EXPECT_TRUE(form->map->click(false));
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->setUp->isVisibleTo(form.get()));
    EXPECT_EQ(form->setUp->geometry(), form->rect());
    EXPECT_FALSE(form->setUp->exitBut->isHidden());
    form->setUp->returnBut->onClick(form->setUp->returnBut);
    EXPECT_FALSE(form->setUp->isVisibleTo(form.get()));
    EXPECT_EQ(restarts, 0);

    form->map->click(false);
    form->setUp->setup->needsRestart = true;
    form->setUp->returnBut->onClick(form->setUp->returnBut);
    EXPECT_EQ(restarts, 1);
}

// The language editor and the manual are made the first time their tabs are chosen, and kept.
TEST_F(MainWindowTest, LanguageAndManualPagesMadeOnFirstUse)
{
    settings({{"language", "English"}});
    TConfigForm form;
    TsetUpTabs* su = form.su;
    ASSERT_NE(su, nullptr);
    EXPECT_EQ(su->linP, nullptr);
    EXPECT_EQ(su->bc, nullptr);
    su->tabs()->setSelected(su->linguaTab);
    ASSERT_NE(su->linP, nullptr);
    EXPECT_EQ(su->linguaTab->page(), su->linP);
    EXPECT_EQ(su->linP->Language(), "English");
    su->tabs()->setSelected(su->manualTab);
    ASSERT_NE(su->bc, nullptr);
    EXPECT_EQ(su->bc->url(), baseFolder + "the manual/introduction.htm");
    widgets::TlinguaPage* editor = su->linP;
    su->tabs()->setSelected(su->linguaTab);
    EXPECT_EQ(su->linP, editor);
    form.close();
}

// The translation editor as the clock makes it: in the main window's set-up, on the translations
// store's own cursor, over a words table of many rows. The grid holds the table's rows, whatever
// the lookups that its captions and buttons make through the store did to the store's cursor;
// on a start after the first (the page's own words recorded by then, as its first showing
// records them) every row, also after a language is added. A translation typed into one row
// lands in that row, and the next start's words follow the language.
TEST_F(MainWindowTest, TheLanguagePageShowsEveryRowOfTheWordsTable)
{
    settings({{"language", "English"}});   // the store makes the words table in the user's words file
    {
        TliteDB d;
        ASSERT_TRUE(d.open(userFolder() + "words.db", TliteOpen::normal));
        ASSERT_TRUE(d.beginUpdate());
        for (int i = 0; i < 150; ++i)
            ASSERT_TRUE(d.ExecSQL(QStringLiteral("INSERT INTO `words` (`group`, `English`) VALUES ('test', 'term %1')")
                                      .arg(i, 3, 10, QLatin1Char('0'))));
        ASSERT_TRUE(d.endUpdate());
    }
    const auto tableRows = [this] {
        TliteDB d;
        return d.open(userFolder() + "words.db", TliteOpen::readOnly) ? d.GetRowCount(QStringLiteral("words"), QString())
                                                                       : -1;
    };
    const auto languagePage = [this]() -> widgets::TlinguaPage* {
        start();
        enterSetUp(false);
        if (HasFatalFailure())
            return nullptr;
        TsetUpTabs* su = form->setUp;
        su->tabs()->setSelected(su->linguaTab);
        QCoreApplication::processEvents();
        EXPECT_NE(sunBase->lingua, nullptr);
        if (su->linP && sunBase->lingua)
            EXPECT_EQ(su->linP->table(), sunBase->lingua->lr) << "the page works on the store's table";
        return su->linP;
    };
    struct Restore {
        decltype(widgets::panelPrompts().input) input = widgets::panelPrompts().input;
        ~Restore() { widgets::panelPrompts().input = input; }
    } restore;

    // The first start.
    widgets::TlinguaPage* p = languagePage();
    ASSERT_NE(p, nullptr);
    EXPECT_GE(p->grid->rows(), 150);
    EXPECT_LE(p->grid->rows(), tableRows());
    endRun();

    // The next start.
    p = languagePage();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Language(), "English");
    EXPECT_EQ(p->grid->rows(), tableRows());

    widgets::panelPrompts().input = [](const QRect&, const QString&, const QString&, QString& value, const QStringList&) {
        value = QStringLiteral("Deutsch");
        return true;
    };
    p->addLanguage();
    QCoreApplication::processEvents();
    ASSERT_EQ(p->Language(), "Deutsch");
    ASSERT_EQ(p->grid->columnCount(), 3);
    EXPECT_EQ(p->grid->rows(), tableRows());

    // The row of test/term 042, found as the grid asks for its cells.
    widgets::Tgrid* g = p->grid;
    int row = -1;
    for (int r = 0; r < g->rows() && row < 0; ++r) {
        g->pendingrow = r;
        g->pendingColName = QStringLiteral("English");
        g->onPending(g);
        if (g->pendingString == QLatin1String("term 042"))
            row = r;
    }
    ASSERT_GE(row, 0);
    g->pendingrow = row;
    g->pendingColName = QStringLiteral("Deutsch");
    g->pendingString = QStringLiteral("Begriff 42");
    g->onChangeValue(g);
    {
        TliteDB d;
        ASSERT_TRUE(d.open(userFolder() + "words.db", TliteOpen::readOnly));
        EXPECT_EQ(d.getColumnValue(QStringLiteral("words"), QStringLiteral("Deutsch"),
                                   QStringLiteral("`group` = 'test' AND `English` = 'term 042'")),
                  QStringLiteral("Begriff 42"));
        EXPECT_EQ(d.GetRowCount(QStringLiteral("words"), QStringLiteral("`Deutsch` = 'Begriff 42'")), 1);
    }
    EXPECT_EQ(setting("language"), "Deutsch");

    // The next start's words are in the language added.
    endRun();
    make();
    EXPECT_EQ(os->wd(QStringLiteral("test"), QStringLiteral("term 042")), QStringLiteral("Begriff 42"));
    EXPECT_EQ(os->wd(QStringLiteral("test"), QStringLiteral("term 043")), QStringLiteral("term 043"));
}

// The words and their translations are the user's, in the user's file: lookups and the language
// page write nothing into the map data, which may be regenerated (its words table empty again) or
// installed read-only. Translations a map database still holds from before come over at the first
// start, once for the user: a words file made afresh later starts without them, also for a user
// whose words file the version before filled, which kept no record of it.
TEST_F(MainWindowTest, TranslationsLiveInTheUsersFileAndOutliveTheMapData)
{
    const auto shipWords = [this](const char* translation) {
        TliteDB d;
        ASSERT_TRUE(d.open(mapFile(), TliteOpen::normal));
        ASSERT_TRUE(d.ExecSQL(QStringLiteral("CREATE TABLE `words` (`group` TEXT, `English` TEXT, `Deutsch` TEXT)")));
        ASSERT_TRUE(d.ExecSQL(QStringLiteral("INSERT INTO `words` VALUES ('test', 'term 1', %1), ('test', 'term 2', NULL)")
                                  .arg(TsqlBase::q(QString::fromUtf8(translation)))));
    };
    // The map data's words table, column by column.
    const auto mapWords = [this] {
        TliteDB d;
        QStringList all;
        if (d.open(mapFile(), TliteOpen::readOnly)) {
            const QStringList columns = d.columnNames(QStringLiteral("words"));
            for (const QString& c : columns) {
                QStringList values;
                d.getColumnValues(QStringLiteral("words"), c, QString(), values);
                all << c + QStringLiteral(": ") + values.join(QStringLiteral(", "));
            }
        }
        return all.join(QStringLiteral("; ")).toStdString();
    };
    const auto word = [](const char* term) {
        return os->wd(QStringLiteral("test"), QString::fromUtf8(term)).toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(shipWords("Begriff 1"));
    settings({{"language", "Deutsch"}});
    const std::string shipped = mapWords();

    make();
    EXPECT_EQ(word("term 1"), "Begriff 1");
    EXPECT_EQ(word("term 3"), "term 3");   // met for the first time: recorded in the user's file

    // The language page works on the user's file: a language added and a word translated there.
    start();
    enterSetUp(false);
    TsetUpTabs* su = form->setUp;
    su->tabs()->setSelected(su->linguaTab);
    QCoreApplication::processEvents();
    widgets::TlinguaPage* p = su->linP;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->table()->db->database().toStdString(), (userFolder() + "words.db").toStdString());
    EXPECT_TRUE(p->writable());
    EXPECT_TRUE(p->table()->db->setColumnValue(QStringLiteral("words"), QStringLiteral("Deutsch"),
                                               QStringLiteral("`English` = 'term 2'"), QStringLiteral("Begriff 2")));
    endRun();
    EXPECT_EQ(mapWords(), shipped) << "nothing written into the map data's words";

    // The map data regenerated, its words table holding something else: the user's words stand.
    // The settings as the version before left them, without the record of the carry-over.
    make();
    ASSERT_TRUE(sunBase->ini->deleteKey("translations carried over"));
    finalizeSunBase();
    ASSERT_TRUE(QFile::remove(mapFile()));
    writeMapDatabase(mapFile(), 720);
    ASSERT_NO_FATAL_FAILURE(shipWords("Anders"));
    make();
    EXPECT_EQ(word("term 1"), "Begriff 1");
    EXPECT_EQ(word("term 2"), "Begriff 2");
    EXPECT_EQ(word("term 3"), "term 3");
    TliteDB user;
    ASSERT_TRUE(user.open(userFolder() + "words.db", TliteOpen::readOnly));
    EXPECT_EQ(user.GetRowCount(QStringLiteral("words"), QStringLiteral("`English` = 'term 3'")), 1);
    user.close();
    finalizeSunBase();

    // A words file that is no database: kept aside whole, said once, and a fresh one made.
    const QByteArray junk(4096, 'x');
    {
        QFile f(userFolder() + "words.db");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(junk), junk.size());
    }
    messages.clear();
    make();
    const QStringList aside = QDir(userFolder()).entryList({"words.db.damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(userFolder() + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), junk);
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].contains(aside.first())) << messages[0].toStdString();
    EXPECT_EQ(word("term 1"), "term 1") << "the map data's translations are not carried over again";
    EXPECT_EQ(word("term 2"), "term 2");
}

// Entering set-up with a sky orientation that is not offered: the sun, in the combo, the clock
// state and the settings.
TEST_F(MainWindowTest, EnteringSetUpPutsAnUnknownSkyOrientationRight)
{
    make();
    TsetUpTabs su(nullptr);
    sunBase->skyOption = 30;
    sunBase->ini->writeIniI("sky orientation", 30);
    su.reenter();
    EXPECT_EQ(sunBase->skyOption, -1);
    EXPECT_EQ(sunBase->ini->readIniI("sky orientation", 0), -1);
    EXPECT_EQ(su.setup->skyP->skyBox->selId(), -1);
    sunBase->skyOption = 90;
    su.reenter();
    EXPECT_EQ(su.setup->skyP->skyBox->selId(), 90);
    EXPECT_EQ(sunBase->ini->readIniI("sky orientation", 0), -1) << "a valid one is left as it is";
}

// The main window's start does not enter set-up: the sky page faces the stored orientation until
// set-up is entered, through its tab or on a wall display. Making the set-up's pages (which the
// start once did, and which showing the set-up does first) does not enter it.
TEST_F(MainWindowTest, StartKeepsTheStoredSkyOrientationUntilSetUpIsEntered)
{
    for (const bool wall : {false, true}) {
        SCOPED_TRACE(wall ? "wall display" : "window");
        settings({{"sky orientation", "30"}, {"wall display", wall ? "yes" : "no"}});
        start();
        EXPECT_EQ(sunBase->skyOption, 30);
        form->setUp->makePages();
        ASSERT_TRUE(form->setUp->pagesMade());
        QCoreApplication::processEvents();
        EXPECT_EQ(sunBase->skyOption, 30);
        EXPECT_EQ(setting("sky orientation"), "30");
        enterSetUp(wall);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(sunBase->skyOption, -1);
        EXPECT_EQ(setting("sky orientation"), "-1");
        endRun();
    }
}

// "Show date for each location" on the map options takes the single-line choice away from the
// place selected on the places page, and gives it back.
TEST_F(MainWindowTest, DateOnTheMapTakesTheSingleLineChoiceFromThePlacesPage)
{
    make();
    TConfigForm form;
    TsetUpLoc* places = form.su->locP;
    places->newPlace();
    ASSERT_TRUE(places->singleBox->isEnabled());
    TsetUpMap* mapPage = form.su->setup->mapP;
    QTest::mouseClick(mapPage->withDateBox, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    ASSERT_TRUE(mapPage->withDateBox->checked());
    EXPECT_FALSE(places->singleBox->isEnabled());
    QTest::mouseClick(mapPage->withDateBox, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    EXPECT_TRUE(places->singleBox->isEnabled());
    form.close();
}

// ---- the start ----

namespace {

// How many pictures an image went through while the event loop ran: the image is read at every
// event the application delivers, and each drawing happens while one event is handled.
class PictureCount : public QObject {
public:
    explicit PictureCount(std::function<qint64()> key) : fkey(std::move(key))
    {
        flast = fkey();
        qApp->installEventFilter(this);
    }
    ~PictureCount() override { qApp->removeEventFilter(this); }
    int count()
    {
        read();
        return fcount;
    }

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        read();
        return false;
    }

private:
    void read()
    {
        const qint64 key = fkey();
        if (key != flast && key != 0)
            ++fcount;
        flast = key;
    }
    std::function<qint64()> fkey;
    qint64 flast = 0;
    int fcount = 0;
};

// Table "cities" in the map database, the set-up's fall-back source of its city list.
void addCities(const QString& mapDatabase)
{
    TliteDB db;
    ASSERT_TRUE(db.open(mapDatabase, TliteOpen::normal));
    db.startTable("cities");
    for (const char* field : {"place", "name", "zone"})
        db.addField(field, 1);
    db.addField("long", 6);
    db.addField("lat", 6);
    db.finishTable();
    db.ExecSQL("INSERT INTO `cities` (`place`, `name`, `zone`, `long`, `lat`) VALUES "
               "('UK', 'London', 'GBR', -0.1, 51.5), ('France', 'Paris', 'ROM', 2.35, 48.86)");
}

} // namespace

// The start draws the map page once, for the window's final layout, and the globe once, as it
// is first laid out; the first second's step does not draw the globe again.
TEST_F(MainWindowTest, StartDrawsTheMapPageAndTheGlobeOnce)
{
    start(false);
    TsunMap* map = form->map;
    ASSERT_NE(map->bottomStrip, nullptr);
    TglobeDial* globe = map->bottomStrip->globe;
    ASSERT_NE(globe, nullptr);
    PictureCount pages([map] { return map->mini.cacheKey(); });
    PictureCount globes([globe] { return globe->picture().cacheKey() >> 32; });   // a new picture each time
    // A window that keeps its first size (the offscreen screen's maximised window is resized
    // again after it shows, and is drawn again for that).
    form->setGeometry(0, 0, 1000, 600);
    form->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->Timer1->isActive());
    const qint64 started = form->Timer1->done();
    ASSERT_TRUE(waitFor([&] { return form->Timer1->done() > started; }, 5000)) << "no second step";
    ASSERT_EQ(form->size(), QSize(1000, 600));
    EXPECT_TRUE(map->isVisibleTo(form.get()));
    EXPECT_EQ(globe->picture().width(), 2 * globe->width()) << "drawn for its final size";
    // The seconds that draw by their schedule: the page at 0, the globe at 43. A loaded machine
    // may step more than one second before the wait ends: each of them counts.
    bool pageSecond = false, globeSecond = false;
    for (qint64 s = started; s <= form->Timer1->done(); ++s) {
        pageSecond = pageSecond || s % 60 == 0;
        globeSecond = globeSecond || s % 60 == 43;
    }
    if (!pageSecond)
        EXPECT_EQ(pages.count(), 1);
    if (!globeSecond)
        EXPECT_EQ(globes.count(), 1);
}

// The set-up's pages, the city list and the lists of the places page are made when the set-up is
// first entered, not at the start; the start still takes the places (the map shows them) and the
// saver's choices. Entered, the set-up has its pages with the stored values, and a change is
// saved. Both ways in: the tab in a window, a right click on a wall display.
TEST_F(MainWindowTest, SetUpMadeWhenFirstEnteredBehavesAsBefore)
{
    addCities(mapFile());
    for (const bool wall : {false, true}) {
        SCOPED_TRACE(wall ? "wall display" : "window");
        settings({{"wall display", wall ? "yes" : "no"},
                  {"use 24 hour format", "yes"},
                  {"show sun and moon", "yes"},
                  {"quit on move", "yes"},
                  {"home", "London"}});
        start();
        TsetUpTabs* su = form->setUp;
        ASSERT_NE(su, nullptr);
        EXPECT_FALSE(su->pagesMade());
        EXPECT_EQ(su->locP, nullptr);
        EXPECT_EQ(su->setup->genP, nullptr);
        EXPECT_EQ(su->setup->tabs()->count(), 0);
        ASSERT_NE(form->map->locations, nullptr);
        EXPECT_EQ(form->map->locations->count(), 1) << "the places are loaded at the start";
        EXPECT_EQ(sunBase->homePlace, "London");
        EXPECT_TRUE(sunBase->quitOnMove);
        EXPECT_TRUE(sunBase->use24);

        enterSetUp(wall);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(su->pagesMade());
        ASSERT_EQ(su->setup->tabs()->count(), 5);
        EXPECT_EQ(su->setup->tabs()->getname(0), "General");
        EXPECT_EQ(su->optTab->page(), su->setup);
        EXPECT_EQ(setUpPageIn(su->locTab->page()), su->locP);
        for (QWidget* page : {static_cast<QWidget*>(su->setup->genP), static_cast<QWidget*>(su->setup->mapP),
                              static_cast<QWidget*>(su->setup->skyP), static_cast<QWidget*>(su->setup->clockP),
                              static_cast<QWidget*>(su->setup->saveP)})
            ASSERT_NE(page, nullptr);
        EXPECT_TRUE(su->setup->genP->isVisibleTo(form.get())) << "the first option page shows";
        EXPECT_EQ(su->setup->mapP->fmap, form->map);
        EXPECT_EQ(su->locP->fmap, form->map);
        EXPECT_EQ(su->locP->loc, form->map->locations);
        EXPECT_EQ(su->locP->cityBox->count(), 2);
        su->tabs()->setSelected(su->locTab);
        QCoreApplication::processEvents();
        EXPECT_EQ(su->locP->locBox->count(), 1) << "the places listed";

        // The stored values, on the controls.
        EXPECT_TRUE(su->setup->genP->Use24box->checked());
        EXPECT_TRUE(su->setup->mapP->sunMoonBox->checked());
        EXPECT_TRUE(su->setup->saveP->moveBox->checked());
        EXPECT_EQ(su->setup->genP->wallBox->checked(), wall);

        // A change, saved and taken.
        widgets::TcheckBox* sunMoon = su->setup->mapP->sunMoonBox;
        sunMoon->setChecked(false);
        sunMoon->onClick(sunMoon);
        EXPECT_EQ(setting("show sun and moon"), "no");
        EXPECT_FALSE(sunBase->showSunAndMoon);

        // Entering again makes nothing new.
        TsetUpGeneral* general = su->setup->genP;
        if (wall) {
            su->returnBut->onClick(su->returnBut);
        } else {
            form->tabs->setSelected(form->mapTab);
        }
        enterSetUp(wall);
        EXPECT_EQ(su->setup->genP, general);
        EXPECT_EQ(su->setup->tabs()->count(), 5);
        endRun();
    }
}

// The pages made when the set-up is first entered are those the configuration window makes at
// once: the same controls, reached by Tab in the same order.
TEST_F(MainWindowTest, SetUpMadeWhenEnteredHasTheControlsOfOneMadeAtOnce)
{
    start();
    enterSetUp(false);
    if (HasFatalFailure())
        return;
    TsetUpTabs* later = form->setUp;
    TsetUpTabs atOnce(nullptr);
    atOnce.setup->setDb(sunBase->db);
    atOnce.resize(later->size());
    atOnce.show();
    QCoreApplication::processEvents();
    const auto classes = [](QWidget* page) {
        QStringList names;
        for (QWidget* w : widgets::readingOrder(page))
            names << QString::fromLatin1(w->metaObject()->className());
        return names.join(QLatin1Char(' ')).toStdString();
    };
    widgets::Ttabs* laterTabs = later->setup->tabs();
    widgets::Ttabs* atOnceTabs = atOnce.setup->tabs();
    ASSERT_EQ(laterTabs->count(), atOnceTabs->count());
    for (int i = 0; i < laterTabs->count(); ++i) {
        SCOPED_TRACE(laterTabs->getname(i).toStdString());
        laterTabs->setSelected(laterTabs->gettab(i));
        atOnceTabs->setSelected(atOnceTabs->gettab(i));
        QCoreApplication::processEvents();
        const std::string want = classes(atOnceTabs->gettab(i)->page());
        EXPECT_FALSE(want.empty());
        EXPECT_EQ(classes(laterTabs->gettab(i)->page()), want);
    }
    later->tabs()->setSelected(later->locTab);
    atOnce.tabs()->setSelected(atOnce.locTab);
    QCoreApplication::processEvents();
    EXPECT_EQ(classes(later->locP), classes(atOnce.locP));
}

// A rotating wall display: the set-up entered for the first time while the rotation shows the
// sky keeps that display (the pages made then read the stored "rotate" choice again), shows
// the rotation on its saver page, and returns to the sky.
TEST_F(MainWindowTest, SetUpMadeDuringARotationKeepsTheDisplayShown)
{
    // The rotation's own step comes at second 30 of a minute its interval divides: an interval
    // of 1439 minutes keeps it from stepping in the middle of the test.
    settings({{"wall display", "yes"}, {"saver option", "3"}, {"rotate interval", "1439"}});
    start();
    ASSERT_TRUE(sunBase->rotateDisplay);
    EXPECT_EQ(sunBase->saverChoice, 0) << "the rotation starts with the map";
    form->cycleDisplay(true);
    ASSERT_EQ(sunBase->saverChoice, 1);
    EXPECT_EQ(setting("saver option"), "3") << "a rotation keeps its setting";
    enterSetUp(true);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(sunBase->saverChoice, 1);
    EXPECT_TRUE(sunBase->rotateDisplay);
    ASSERT_NE(form->setUp->setup->saveP, nullptr);
    EXPECT_EQ(form->setUp->setup->saveP->optBox->itemIndex(), 3);
    form->setUp->returnBut->onClick(form->setUp->returnBut);
    ASSERT_NE(form->skyView, nullptr);
    EXPECT_FALSE(form->skyView->isHidden());
    EXPECT_TRUE(form->map->isHidden());
}

// What the start says of the words file is what becomes of it. One held by another program
// past the wait is "in use by another program", and the program goes on with its defaults,
// however soon the other program lets go: nothing is recorded in it, and the language page is
// read-only. A damaged one is logged as replaced, with nothing said of the settings.
TEST_F(MainWindowTest, WhatTheStartSaysOfTheWordsFileIsWhatBecomesOfIt)
{
    settings({{"language", "English"}});   // the words file made
    const QString wordsFile = userFolder() + "words.db";
    const auto recorded = [&wordsFile](const char* english) {
        TliteDB d;
        return d.open(wordsFile, TliteOpen::readOnly)
                   ? d.GetRowCount(QStringLiteral("words"), QStringLiteral("`English` = ") + TsqlBase::q(QLatin1String(english)))
                   : -1;
    };
    {
        TliteDB other;
        ASSERT_TRUE(other.open(wordsFile, TliteOpen::normal));
        other.RawExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
        // The other program lets go while the start says its piece.
        const TmessageHook previous = setMessageHook([this, &other](TmessageKind, const QString& text) {
            messages << text;
            other.RawExecSQL(QStringLiteral("COMMIT"));
            return false;
        });
        messages.clear();
        make();
        setMessageHook(previous);
    }
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_EQ(messages[0].toStdString(), heldFileMessage(wordsFile).toStdString());
    EXPECT_EQ(os->wd(QStringLiteral("test"), QStringLiteral("a word met")), QStringLiteral("a word met"));
    EXPECT_EQ(recorded("a word met"), 0) << "the file is not used after all";
    ASSERT_NE(sunBase->lingua, nullptr);
    {
        widgets::TlinguaPage page;
        page.setTable(sunBase->lingua->lr);
        page.setLanguage(QStringLiteral("English"));
        EXPECT_FALSE(page.writable());
        EXPECT_FALSE(page.addBut->enabled());
    }
    finalizeSunBase();

    // A damaged words file.
    {
        QFile f(wordsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(QByteArray(4096, 'x')), 4096);
    }
    messages.clear();
    WarningLog log("tolvern.storage");
    make();
    const QStringList said = log.lines.filter(wordsFile);
    ASSERT_FALSE(said.isEmpty());
    for (const QString& line : said)
        EXPECT_FALSE(line.contains("settings")) << line.toStdString();
    EXPECT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_EQ(os->wd(QStringLiteral("test"), QStringLiteral("a word met")), QStringLiteral("a word met"));
    EXPECT_EQ(recorded("a word met"), 1);
}

// ---- the screen the window is on ----

namespace {

// Three screens side by side: a 16:9 one at the desktop's corner, where a window not yet placed
// is, the 4:3 primary beside it and a portrait one beyond. The platform makes them in the order
// of their names, the first the primary: the program's monitors 0, 1 and 2.
const char kThreeScreens[] = R"({"screens": [
    {"name": "0 square", "x": 1920, "y": 0, "width": 1024, "height": 768},
    {"name": "1 wide", "x": 0, "y": 0, "width": 1920, "height": 1080},
    {"name": "2 portrait", "x": 2944, "y": 0, "width": 768, "height": 1024}]})";

// The test again in a child run of this program, on the offscreen platform with the three screens.
void runOnThreeScreens(const QString& test)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile config(dir.filePath("screens.json"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly) && config.write(kThreeScreens) > 0);
    config.close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName());
    env.insert("TOLVERN_SCREENS_CHILD", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + test});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
}

} // namespace

// The map's band by the screen the window is on, not the primary's: a window on the wide screen
// shows the wide band (72 N to 58 S, no date strip); moved to the 4:3 or the portrait screen, the
// whole world under the date strip, drawn again at once; back, the wide band again. The saver in
// its host's window and the wall display on each monitor the same. The flag the map's stages
// read follows.
TEST_F(MainWindowTest, MapBandFollowsTheScreenTheWindowIsOn)
{
    if (!qEnvironmentVariableIsSet("TOLVERN_SCREENS_CHILD")) {
        runOnThreeScreens("MainWindowTest.MapBandFollowsTheScreenTheWindowIsOn");
        return;
    }
    ASSERT_EQ(QGuiApplication::screens().size(), 3) << "the offscreen platform did not take the screens";
    ASSERT_EQ(QGuiApplication::primaryScreen()->name().toStdString(), "0 square");
    const auto expectBand = [this](const char* screen, bool wide) {
        SCOPED_TRACE(screen);
        TsunMap* map = form->map;
        EXPECT_EQ(form->screen()->name().toStdString(), screen);
        EXPECT_EQ(map->MaxLat, wide ? 72 : 90);
        EXPECT_EQ(map->minLat, wide ? -58 : -90);
        EXPECT_EQ(map->topStrip->isVisible(), !wide);
        EXPECT_EQ(map->PaintBox1->height(), roundEven((map->MaxLat - map->minLat) / 360 * map->PaintBox1->width()));
        EXPECT_EQ(sunBase->isWide, wide);
    };

    // A window on the wide monitor, then moved (not resized) from screen to screen.
    settings({{"monitor used", "1"}});
    start();
    expectBand("1 wide", true);
    form->setGeometry(100, 100, 1000, 600);
    QCoreApplication::processEvents();
    expectBand("1 wide", true);
    const struct {
        const char* screen;
        QPoint at;
        bool wide;
    } moves[] = {{"0 square", {2000, 100}, false}, {"2 portrait", {3000, 100}, false}, {"1 wide", {100, 100}, true}};
    for (const auto& m : moves) {
        const qint64 picture = form->map->mini.cacheKey();
        form->move(m.at);
        QCoreApplication::processEvents();
        ASSERT_EQ(form->size(), QSize(1000, 600));
        expectBand(m.screen, m.wide);
        EXPECT_NE(form->map->mini.cacheKey(), picture) << m.screen << ": not drawn again";
    }
    endRun();

    // The saver in the saver host's window: another program's window, whose screen the toolkit
    // may take for another (the primary, or any).
    isSaver = true;
    const QList<QScreen*> screens = QGuiApplication::screens();
    const struct {
        const char* what;
        QRect host;
        QScreen* toolkitsScreen;
        bool wide;
    } hosts[] = {{"on the wide monitor", {100, 100, 1200, 700}, screens[0], true},
                 {"on the 4:3 monitor", {1950, 50, 1000, 600}, screens[1], false}};
    for (const auto& h : hosts) {
        SCOPED_TRACE(h.what);
        QWindow host;
        host.setGeometry(h.host);
        host.create();
        host.setScreen(h.toolkitsScreen);
        start(false);
        form->winId();
        form->windowHandle()->setParent(&host);
        form->setGeometry(QRect(QPoint(), h.host.size()));
        form->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(form->map->MaxLat, h.wide ? 72 : 90);
        EXPECT_EQ(form->map->topStrip->isVisible(), !h.wide);
        EXPECT_EQ(sunBase->isWide, h.wide);
        endRun();
    }
    isSaver = false;

    // The wall display on each monitor.
    for (const auto& [monitor, screen, wide] : {std::tuple{"0", "0 square", false}, {"1", "1 wide", true}, {"2", "2 portrait", false}}) {
        settings({{"monitor used", monitor}, {"wall display", "yes"}});
        start();
        expectBand(screen, wide);
        EXPECT_EQ(form->size(), form->screen()->size()) << screen;
        endRun();
    }
}

namespace {

// The controls a window shows by their place in the tree: class, where each stands, its font.
// (The font picker keeps the font of its first filling, and its button with it: it draws its
// rows at the interface's size of the moment.)
QStringList layoutOf(const QWidget* w, const QString& path = QString(), bool fonts = true)
{
    const QString here = path + QLatin1Char('/') + QLatin1String(w->metaObject()->className());
    fonts = fonts && !qobject_cast<const widgets::TfontPick*>(w);
    // the window itself by its size: where it stands is the test's doing
    const QRect g = path.isEmpty() ? QRect(QPoint(), w->size()) : w->geometry();
    QStringList out{QStringLiteral("%1 %2,%3 %4x%5 %6pt")
                        .arg(here)
                        .arg(g.x())
                        .arg(g.y())
                        .arg(g.width())
                        .arg(g.height())
                        .arg(fonts ? w->font().pointSizeF() : 0)};
    int i = 0;
    for (const QObject* o : w->children())
        if (const auto* c = qobject_cast<const QWidget*>(o); c && !c->isWindow() && c->isVisibleTo(w))
            out << layoutOf(c, here + QStringLiteral("[%1]").arg(i++), fonts);
    return out;
}

// The first line in which two layouts differ, or nothing.
std::string firstDifference(const QStringList& got, const QStringList& wanted)
{
    for (qsizetype i = 0; i < std::max(got.size(), wanted.size()); ++i)
        if (got.value(i) != wanted.value(i))
            return QStringLiteral("line %1 of %2:\n  got    %3\n  wanted %4")
                .arg(i)
                .arg(wanted.size())
                .arg(got.value(i), wanted.value(i))
                .toStdString();
    return {};
}

// The first pixel in which what a window shows on its screen differs from the window drawn
// afresh, or nothing.
std::string staleAt(QWidget* window)
{
    const QImage shown = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage afresh = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != afresh.size())
        return "shown " + std::to_string(shown.width()) + "x" + std::to_string(shown.height()) + ", drawn " +
               std::to_string(afresh.width()) + "x" + std::to_string(afresh.height());
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != afresh.pixel(x, y))
                return QStringLiteral("at %1,%2: shown %3, drawn %4")
                    .arg(x)
                    .arg(y)
                    .arg(shown.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                    .arg(afresh.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                    .toStdString();
    return {};
}

} // namespace

// The interface magnification by the height of the screen the window is on, not the primary's:
// a window moved to another screen shows every page as a window opened there does, the tab
// row, the map's strips and the set-up's controls alike; the map is drawn once for the move, and
// nothing of the strips as they were stays on the screen.
TEST_F(MainWindowTest, MagnificationFollowsTheScreenTheWindowIsOn)
{
    if (!qEnvironmentVariableIsSet("TOLVERN_SCREENS_CHILD")) {
        runOnThreeScreens("MainWindowTest.MagnificationFollowsTheScreenTheWindowIsOn");
        return;
    }
    ASSERT_EQ(QGuiApplication::screens().size(), 3) << "the offscreen platform did not take the screens";
    const struct {
        const char* monitor;
        const char* screen;
        QPoint at;
        double magnification;
    } screens[] = {{"0", "0 square", {2000, 100}, 1.1},
                   {"1", "1 wide", {100, 100}, 1.5},
                   {"2", "2 portrait", {3000, 100}, 1024 * 1.5 / 1080}};
    // Each page as the window shows it, chosen by a click on its tab, the set-up's option pages
    // too; the map last. (The saver page's option box, the places page's name field and the
    // language page are measured again by the toolkit's own rules, which differ from those they
    // are made by.)
    const auto pages = [this] {
        QStringList shown;
        const auto choose = [&](widgets::Ttab* t) {
            QTest::mouseClick(t->tabs(), Qt::LeftButton, Qt::NoModifier, t->tabbox.center());
            QCoreApplication::processEvents();
            EXPECT_TRUE(t->page() && t->page()->isVisibleTo(form.get())) << shown.size();
            shown << layoutOf(form.get());
        };
        choose(form->setupTab);
        TsetUp2* options = form->setUp->setup;
        for (widgets::Ttab* t : {options->mapTab, options->skyTab, options->clockTab, options->genTab})
            choose(t);
        for (widgets::Ttab* t : {form->skyTab, form->clockTab, form->mapTab})
            choose(t);
        return shown;
    };
    const auto place = [this](QPoint at) {
        form->setGeometry(QRect(at, QSize(1000, 600)));
        QCoreApplication::processEvents();
    };

    // Opened on each screen: the pages to match (made before the window takes the test's size,
    // as the moved window's were).
    std::vector<QStringList> opened;
    for (const auto& s : screens) {
        SCOPED_TRACE(s.screen);
        settings({{"monitor used", s.monitor}});
        start();
        pages();
        place(s.at);
        EXPECT_EQ(form->screen()->name().toStdString(), s.screen);
        EXPECT_DOUBLE_EQ(os->fontMagnification(), s.magnification);
        opened.push_back(pages());
        endRun();
    }

    // Opened on the 4:3 screen (on the corner's wide one until it is placed), each page made,
    // then moved from screen to screen: the shown page at once, the others when chosen. First to
    // the portrait screen, where the date strip stays and the map under it is narrower.
    settings({{"monitor used", "0"}});
    start();
    place(screens[0].at);
    pages();
    for (const int i : {2, 1, 0}) {
        SCOPED_TRACE(screens[i].screen);
        PictureCount drawn([this] { return form->map->mini.cacheKey(); });
        const qint64 from = form->Timer1->done();
        form->move(screens[i].at);
        QCoreApplication::processEvents();
        ASSERT_EQ(form->screen()->name().toStdString(), screens[i].screen);
        // the map drawn once for the other screen (and at the minute's start, when one began)
        const bool minute = from / 60 != form->Timer1->done() / 60;
        EXPECT_EQ(drawn.count(), minute ? 2 : 1);
        EXPECT_DOUBLE_EQ(os->fontMagnification(), screens[i].magnification);
        EXPECT_EQ(form->tabs->tabHeight, os->gp(20));
        EXPECT_EQ(form->map->bottomStrip->timeStrip()->height(), os->gp(24));
        const QStringList map = layoutOf(form.get());
        EXPECT_EQ(firstDifference(map, opened[i].mid(opened[i].size() - map.size())), "") << "the map page";
        // and shows it as drawn afresh: nothing of the strips as they were stays beside them
        EXPECT_EQ(staleAt(form.get()), "") << "the map page on the screen";
        EXPECT_EQ(firstDifference(pages(), opened[i]), "");
    }

    // A window on the wide screen whose band fits whole, at another magnification (as on a wide
    // screen of another height): the page and its bottom strip keep their sizes, and the strip's
    // parts, measured again, are laid out as a resize of the page lays them out.
    form->setGeometry(QRect(screens[1].at, QSize(1400, 1000)));
    QCoreApplication::processEvents();
    TsunMap* page = form->map;
    ASSERT_EQ(page->PaintBox1->width(), page->width()) << "the band does not fit whole";
    const QRect strip = page->bottomStrip->geometry();
    os->setFontMagnification(1.6);
    for (QWidget* w : std::initializer_list<QWidget*>{page->bottomStrip->timeStrip(), page->bottomStrip->rss}) {
        QEvent rescale{QEvent::Type(Tos::rescaleEvent)};
        QCoreApplication::sendEvent(w, &rescale);
    }
    page->layOutAgain();
    ASSERT_EQ(page->bottomStrip->geometry(), strip);
    const QStringList again = layoutOf(page);
    page->resize(page->width(), page->height() - 1);
    page->resize(page->width(), page->height() + 1);
    EXPECT_EQ(firstDifference(again, layoutOf(page)), "");
}

// The wall displays and the saver take the magnification of their monitor, whatever screen the
// window was taken to be on before it was placed; the saver in its host's window that of the
// screen under the host. The map's strips are measured with it.
TEST_F(MainWindowTest, MagnificationOfTheWallDisplaysAndTheSaverIsTheirScreens)
{
    if (!qEnvironmentVariableIsSet("TOLVERN_SCREENS_CHILD")) {
        runOnThreeScreens("MainWindowTest.MagnificationOfTheWallDisplaysAndTheSaverIsTheirScreens");
        return;
    }
    ASSERT_EQ(QGuiApplication::screens().size(), 3) << "the offscreen platform did not take the screens";
    const double portrait = 1024 * 1.5 / 1080;
    const auto expectSizes = [this](double magnification) {
        EXPECT_DOUBLE_EQ(os->fontMagnification(), magnification);
        EXPECT_EQ(form->map->topStrip->height(), os->gp(18));
        EXPECT_EQ(form->map->bottomStrip->timeStrip()->height(), os->gp(24));
    };
    for (const auto& [page, saver] : {std::pair{"map", false}, {"sky", false}, {"clock", false}, {"", true}})
        for (const auto& [monitor, magnification] : {std::pair{"0", 1.1}, {"1", 1.5}, {"2", portrait}}) {
            SCOPED_TRACE(std::string(saver ? "saver" : page) + " on monitor " + monitor);
            settings({{"monitor used", monitor}});
            saverPage = QString::fromLatin1(page);
            isSaver = saver;
            start();
            expectSizes(magnification);
            endRun();
        }
    saverPage.clear();

    // In a host window on the 4:3 monitor, which the toolkit takes to be on the wide one.
    isSaver = true;
    QWindow host;
    host.setGeometry(1950, 50, 1000, 600);
    host.create();
    host.setScreen(QGuiApplication::screens()[1]);
    start(false);
    form->winId();
    form->windowHandle()->setParent(&host);
    form->setGeometry(QRect(QPoint(), host.size()));
    form->show();
    QCoreApplication::processEvents();
    expectSizes(1.1);
    endRun();
    isSaver = false;
}
