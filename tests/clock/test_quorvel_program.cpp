// The clock program as a user runs it, on a private X server from a copy of the installation:
// its normal window at two screen sizes, the screen saver ended by a key or a move, the preview
// and the daemon-run saver drawing into a window the test made, the configuration window, a
// switch that starts nothing, and the end a termination signal brings with a message window open.
#include "eventwait.h"
#include "immutable.h"
#include "testwm.h"
#include "i_sqlite.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include "programfixture.h"   // with the X headers: Xlib defines words Qt uses

namespace {

// Generous: a checked build on a busy machine starts the program, and checks its memory at
// exit, many times slower than a plain run; a passing test waits no longer than it must.
constexpr int slowWaitMs = 90000;

bool waitUntil(const std::function<bool()>& done, int ms = slowWaitMs)
{
    return pollUntil(done, ms);
}

class QuorvelProgram : public ProgramFixture {
protected:
    QuorvelProgram()
        : ProgramFixture({"quorvel", {"Brivane75-1920.db", "timezones.db", "preview.bmp"}, true, slowWaitMs})
    {
    }
    QSize screenSize() const override { return QSize(1280, 1024); }

    QString userDb() const { return work.filePath("data/Tolvern/Brivane 7/user.db"); }
    QString backupDb() const { return work.filePath("data/Tolvern/Brivane 7/Tolvern Brivane 7 backup.db"); }

    void writeSettings(const std::vector<std::pair<QString, QString>>& settings)
    {
        ASSERT_TRUE(QDir().mkpath(work.filePath("data/Tolvern/Brivane 7")));
        TliteDB db;
        ASSERT_TRUE(db.open(userDb(), TliteOpen::normal));
        TliteIni ini(&db, "ini");
        for (const auto& [key, value] : settings)
            ini.writeIni(key, value);
    }
    QString readSetting(const QString& key, const QString& file = QString())
    {
        TliteDB db;
        if (!db.open(file.isEmpty() ? userDb() : file, TliteOpen::readOnly))
            return QString();
        TliteIni ini(&db, "ini");
        return ini.readIni(key, QString());
    }

    // Starts the program; its error output is kept for reading when keepErrors, else passed on.
    QProcess* start(const QStringList& args, const std::vector<std::pair<QString, QString>>& env = {},
                    bool keepErrors = false)
    {
        QProcessEnvironment e = environment(xvfb->display());
        e.remove("XSCREENSAVER_WINDOW");
        for (const auto& [k, v] : env)
            e.insert(k, v);
        return launch(args, e, keepErrors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    }
    // Ends the program as the system would, and expects it to end cleanly.
    void terminate(QProcess* p)
    {
        ::kill(pid_t(p->processId()), SIGTERM);
        ASSERT_TRUE(finishes(p));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }

    // A shown top-level window with this name; 0 when none.
    unsigned long shownWindow(const char* name)
    {
        Display* d = x->handle();
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        unsigned long found = 0;
        if (!XQueryTree(d, x->root(), &root, &parent, &children, &n))
            return 0;
        for (unsigned int i = 0; i < n && !found; ++i) {
            XWindowAttributes a;
            char* title = nullptr;
            if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
                XFetchName(d, children[i], &title) && title) {
                if (QByteArray(title) == name)
                    found = children[i];
                XFree(title);
            }
        }
        if (children)
            XFree(children);
        return found;
    }
    unsigned long waitWindow(QProcess* p, const char* name)
    {
        unsigned long w = 0;
        waitUntil([&] { return (w = shownWindow(name)) != 0 || p->state() == QProcess::NotRunning; });
        return w;
    }
    QRect geometryOf(unsigned long w)
    {
        XWindowAttributes a;
        if (!XGetWindowAttributes(x->handle(), w, &a))
            return QRect();
        return QRect(a.x, a.y, a.width, a.height);
    }
    void sendKey(unsigned long w, KeySym sym)
    {
        Display* d = x->handle();
        XKeyEvent k{};
        k.display = d;
        k.window = w;
        k.root = x->root();
        k.time = CurrentTime;
        k.same_screen = True;
        k.keycode = XKeysymToKeycode(d, sym);
        for (const int type : {KeyPress, KeyRelease}) {
            k.type = type;
            XSendEvent(d, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*>(&k));
        }
        XSync(d, False);
    }
    void movePointer(int px, int py)
    {
        XWarpPointer(x->handle(), 0, x->root(), 0, 0, 0, 0, px, py);
        XSync(x->handle(), False);
    }

    QImage grab(unsigned long w, QSize size) { return x->getImage(w, w, QRect(QPoint(0, 0), size)); }
    // Distinct colours in a grid of samples over the area: a drawn page has many, a blank one one.
    static int colours(const QImage& img, QRect area)
    {
        QSet<QRgb> seen;
        area &= img.rect();
        for (int yy = area.top(); yy <= area.bottom(); yy += 7)
            for (int xx = area.left(); xx <= area.right(); xx += 7)
                seen.insert(img.pixel(xx, yy));
        return seen.size();
    }

    unsigned long makeWindow(int w, int h)
    {
        Display* d = x->handle();
        XSetWindowAttributes a{};
        a.background_pixel = 0x808080;
        const Window win = XCreateWindow(d, x->root(), 0, 0, unsigned(w), unsigned(h), 0, CopyFromParent,
                                         InputOutput, CopyFromParent, CWBackPixel, &a);
        XMapWindow(d, win);
        XSync(d, False);
        return win;
    }
    // The children of a window that are shown.
    int shownChildren(unsigned long w, QSize* size = nullptr)
    {
        Display* d = x->handle();
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        int shown = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &n))
            return 0;
        for (unsigned int i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) {
                ++shown;
                if (size)
                    *size = QSize(a.width, a.height);
            }
        }
        if (children)
            XFree(children);
        return shown;
    }
};

class QuorvelFullHd : public QuorvelProgram {
protected:
    QSize screenSize() const override { return QSize(1920, 1080); }
};

// The same with a window manager on the display: top-level windows are framed, and their sizes
// and places are the manager's to carry out.
class QuorvelManagedFullHd : public QuorvelFullHd {
protected:
    void SetUp() override
    {
        QuorvelFullHd::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        wm = std::make_unique<TestWindowManager>(xvfb->display());
        ASSERT_TRUE(wm->running());
    }
    void TearDown() override
    {
        QuorvelFullHd::TearDown();
        wm.reset();
    }
    // Asks for a new size of a window, as its program would; the manager carries it out.
    void resizeWindow(unsigned long w, int width, int height)
    {
        XResizeWindow(x->handle(), w, unsigned(width), unsigned(height));
        XSync(x->handle(), False);
        ASSERT_TRUE(waitUntil([&] { return geometryOf(w).size() == QSize(width, height); }, 20000));
    }
    std::unique_ptr<TestWindowManager> wm;
};

} // namespace

// Normal mode: a window over the whole screen (there is no panel) showing the map page under
// its tab; a termination signal ends it cleanly.
TEST_F(QuorvelProgram, NormalModeShowsTheMapAndEndsCleanly)
{
    QProcess* p = start({});
    const unsigned long w = waitWindow(p, "Tolvern Brivane");
    ASSERT_NE(w, 0u);
    EXPECT_EQ(geometryOf(w).size(), screenSize());
    // The map: many colours in the upper half once the first map is drawn.
    EXPECT_TRUE(waitUntil([&] { return colours(grab(w, screenSize()), QRect(0, 60, 1280, 400)) > 20; }));
    terminate(p);
}

TEST_F(QuorvelFullHd, NormalModeShowsTheMapAndEndsCleanly)
{
    QProcess* p = start({});
    const unsigned long w = waitWindow(p, "Tolvern Brivane");
    ASSERT_NE(w, 0u);
    EXPECT_EQ(geometryOf(w).size(), screenSize());
    EXPECT_TRUE(waitUntil([&] { return colours(grab(w, screenSize()), QRect(0, 60, 1920, 600)) > 20; }));
    terminate(p);
}

// The screen saver on its own: a key steps the display without "quit on move"; with it a key
// ends the saver, and so does a move of more than 4 pixels.
TEST_F(QuorvelProgram, SaverStepsOnAKeyOrEndsOnAKeyOrAMove)
{
    writeSettings({{"quit on move", "no"}, {"saver option", "0"}});
    {
        QProcess* p = start({"/s"});
        const unsigned long w = waitWindow(p, "Tolvern Brivane");
        ASSERT_NE(w, 0u);
        EXPECT_EQ(geometryOf(w), QRect(QPoint(0, 0), screenSize()));
        sendKey(w, XK_a);
        EXPECT_TRUE(waitUntil([&] { return readSetting("saver option") == "1"; }));
        EXPECT_EQ(p->state(), QProcess::Running);
        terminate(p);
    }
    writeSettings({{"quit on move", "yes"}});
    {
        QProcess* p = start({"/s"});
        const unsigned long w = waitWindow(p, "Tolvern Brivane");
        ASSERT_NE(w, 0u);
        sendKey(w, XK_b);
        ASSERT_TRUE(finishes(p));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }
    {
        QProcess* p = start({"/s"});
        const unsigned long w = waitWindow(p, "Tolvern Brivane");
        ASSERT_NE(w, 0u);
        // Over the map, then along it: each step is more than 4 pixels.
        QDeadlineTimer limit(slowWaitMs);
        for (int px = 300; p->state() != QProcess::NotRunning && !limit.hasExpired(); px = 620 - px) {
            movePointer(px, 300);
            p->waitForFinished(100);
        }
        ASSERT_TRUE(finishes(p));
        EXPECT_EQ(p->exitCode(), 0);
    }
}

// The preview, and the saver as a daemon runs it, draw into a window the test made and end when
// that window goes; the saver's window is a child of it, of its size.
TEST_F(QuorvelProgram, PreviewAndDaemonSaverDrawIntoTheGivenWindow)
{
    {
        const unsigned long win = makeWindow(400, 300);
        QProcess* p = start({"/p", QString::number(win)});
        EXPECT_TRUE(waitUntil([&] {
            const QImage img = grab(win, QSize(400, 300));
            return !img.isNull() && img.pixel(5, 5) != qRgb(128, 128, 128);
        })) << "no preview drawn";
        XDestroyWindow(x->handle(), win);
        XSync(x->handle(), False);
        ASSERT_TRUE(finishes(p));
        EXPECT_EQ(p->exitCode(), 0);
    }
    struct Case {
        const char* what;
        bool byEnvironment;
    };
    for (const Case c : {Case{"-window-id", false}, Case{"-root with XSCREENSAVER_WINDOW", true}}) {
        SCOPED_TRACE(c.what);
        const unsigned long win = makeWindow(640, 400);
        const QString id = QStringLiteral("0x%1").arg(win, 0, 16);
        QProcess* p = c.byEnvironment ? start({"-root"}, {{"XSCREENSAVER_WINDOW", id}})
                                      : start({"-window-id", id});
        QSize size;
        EXPECT_TRUE(waitUntil([&] { return shownChildren(win, &size) > 0 || p->state() == QProcess::NotRunning; }));
        EXPECT_EQ(size, QSize(640, 400));
        EXPECT_EQ(shownWindow("Tolvern Brivane"), 0u) << "no window of its own";
        EXPECT_TRUE(waitUntil([&] { return colours(grab(win, QSize(640, 400)), QRect(0, 20, 640, 200)) > 20; }))
            << "no map drawn";
        XDestroyWindow(x->handle(), win);
        XSync(x->handle(), False);
        ASSERT_TRUE(finishes(p));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }
}

TEST_F(QuorvelProgram, ConfigurationWindowAlone)
{
    QProcess* p = start({"/c"});
    const unsigned long w = waitWindow(p, "Brivane configuration");
    ASSERT_NE(w, 0u);
    // The design width, and at least the design height: the set-up tabs' natural height.
    EXPECT_EQ(geometryOf(w).size().width(), 792);
    EXPECT_GE(geometryOf(w).size().height(), 672);
    terminate(p);
}

TEST_F(QuorvelProgram, UnknownSwitchStartsNothing)
{
    for (const QStringList& args : {QStringList{"/x"}, QStringList{"a:b"}}) {
        QProcess* p = start(args);
        ASSERT_TRUE(finishes(p));
        EXPECT_EQ(p->exitCode(), 0);
        EXPECT_EQ(shownTopLevels(), 0);
    }
}

// Without its data the program names the folder and the missing map file on stderr and, in a
// window of its own, in a message window, and ends with status 1 once that is closed; the
// screen saver says it on stderr only.
TEST_F(QuorvelProgram, MissingDataIsNamedAndEndsWithStatusOne)
{
    struct Case {
        const char* what;
        bool removeFolder;
        QStringList args;
        bool window;
    };
    for (const Case& c : {Case{"no map file", false, {}, true}, Case{"no map file, saver", false, {"/s"}, false},
                          Case{"no data folder", true, {}, true}}) {
        SCOPED_TRACE(c.what);
        QDir data(work.filePath("install/data"));
        if (c.removeFolder)
            ASSERT_TRUE(data.removeRecursively());
        else
            data.remove("Brivane75-1920.db");
        QProcess* p = start(c.args, {}, true);
        if (c.window) {
            unsigned long w = 0;
            ASSERT_TRUE(waitUntil([&] {
                Display* d = x->handle();
                Window root = 0, parent = 0, *children = nullptr;
                unsigned int n = 0;
                if (XQueryTree(d, x->root(), &root, &parent, &children, &n))
                    for (unsigned int i = 0; i < n && !w; ++i) {
                        XWindowAttributes a;
                        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.width > 20)
                            w = children[i];
                    }
                if (children)
                    XFree(children);
                return w != 0 || p->state() == QProcess::NotRunning;
            }));
            ASSERT_NE(w, 0u) << "no message window";
            EXPECT_EQ(shownWindow("Tolvern Brivane"), 0u) << "no clock window";
            sendKey(w, XK_Escape);   // any key answers the message window
        }
        ASSERT_TRUE(finishes(p));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 1);
        const QString err = QString::fromLocal8Bit(p->readAllStandardError());
        EXPECT_TRUE(err.contains(work.filePath("install/data/"))) << err.toStdString();
        EXPECT_TRUE(err.contains("Brivane75-1920.db")) << err.toStdString();
    }
}

// A termination signal (a logout, a shutdown, a saver daemon) ends the program in every mode
// while a message window waits for an answer, with the exit's steps done: the backup beside the
// user's file is refreshed from it (the saver leaves it alone).
TEST_F(QuorvelProgram, TerminationEndsItWhileAMessageWindowIsOpen)
{
    struct Case {
        const char* what;
        QStringList args;
        const char* window;          // the program's window
        std::vector<KeySym> keys;    // typed into it on a read-only file: a store refused in the
                                     // run; none: a damaged translations file's notice at the start
        bool refreshes;              // the backup is refreshed at the exit
    };
    // The wall display by the settings: named on the command line it is stored at the start. In
    // the configuration window the fourth field is the 24-hour clock's box.
    const Case cases[] = {
        {"a notice at the start, window", {}, "Tolvern Brivane", {}, true},
        {"a notice at the start, saver", {"/s"}, "Tolvern Brivane", {}, false},
        {"a notice at the start, configuration", {"/c"}, "Brivane configuration", {}, true},
        {"a refused store, wall display", {}, "Tolvern Brivane", {XK_a}, true},
        {"a refused store, configuration", {"/c"}, "Brivane configuration", {XK_Tab, XK_Tab, XK_Tab, XK_Tab, XK_space},
         true},
    };
    const bool root = geteuid() == 0;
    // File permissions do not bind the superuser; the immutable flag does.
    const auto setWritable = [&](bool on) {
        return root ? setImmutable(userDb(), !on)
                    : QFile::setPermissions(userDb(), on ? QFile::ReadOwner | QFile::WriteOwner : QFile::ReadOwner);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool refused = !c.keys.empty();
        ASSERT_TRUE(QDir(work.filePath("data/Tolvern")).removeRecursively());
        writeSettings({{"quit on move", "no"}, {"wall display", refused ? "yes" : "no"}, {"end steps", "done"}});
        if (refused) {
            // A run first, which makes the user's file whole: a read-only one could not be.
            QProcess* first = start(c.args);
            ASSERT_NE(waitWindow(first, c.window), 0u);
            terminate(first);
        }
        {
            TliteDB backup;
            ASSERT_TRUE(backup.open(backupDb(), TliteOpen::normal));
            TliteIni(&backup, "ini").writeIni("end steps", "not yet");
        }
        if (refused) {
            // The last cases: the others have run.
            if (!setWritable(false))
                GTEST_SKIP() << "the user's file cannot be made read-only here";
        } else {
            QFile words(work.filePath("data/Tolvern/Brivane 7/words.db"));
            ASSERT_TRUE(words.open(QIODevice::WriteOnly));
            ASSERT_EQ(words.write(QByteArray(4096, 'x')), 4096);
        }
        QProcess* p = start(c.args, {}, true);
        unsigned long message = 0;
        if (refused) {
            unsigned long w = 0;
            waitUntil([&] {
                return (message = shownWindow("Tolvern")) != 0 || (w = shownWindow(c.window)) != 0 ||
                       p->state() == QProcess::NotRunning;
            });
            EXPECT_EQ(message, 0u) << "a message at the start";
            if (w) {
                // No window manager here gives the window the keyboard.
                XSetInputFocus(x->handle(), w, RevertToParent, CurrentTime);
                for (const KeySym key : c.keys)
                    sendKey(w, key);
            }
        }
        message = waitWindow(p, "Tolvern");
        ::kill(pid_t(p->processId()), SIGTERM);
        const bool ended = finishes(p);
        if (refused)
            setWritable(true);
        ASSERT_NE(message, 0u) << "no message window";
        ASSERT_TRUE(ended);
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
        EXPECT_EQ(readSetting("end steps", backupDb()), c.refreshes ? "done" : "not yet")
            << p->readAllStandardError().toStdString();
    }
}

// A refusal met on the way out after a termination signal (a backup that is no database) opens
// no window that would hold the exit: it goes to stderr, naming the file, which is left as it is.
// So also when the signal comes while the start's notice (a damaged translations file) waits for
// an answer: the exit's steps are done all the same, not cut short by the signal.
TEST_F(QuorvelProgram, TerminationIsNotHeldByARefusalOnTheWayOut)
{
    struct Case {
        const char* what;
        QStringList args;
        const char* window;   // shown when the signal is sent
        bool notice;          // the start's notice, over a damaged translations file
    };
    const Case cases[] = {
        {"window", {"/a", "map"}, "Tolvern Brivane", false},
        {"configuration", {"/c"}, "Brivane configuration", false},
        {"window, at the start's notice", {"/a", "map"}, "Tolvern", true},
        {"configuration, at the start's notice", {"/c"}, "Tolvern", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeSettings({{"quit on move", "no"}});
        const QByteArray junk(8192, 'x');
        {
            QFile backup(backupDb());
            ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
            ASSERT_EQ(backup.write(junk), junk.size());
        }
        if (c.notice) {
            QFile words(work.filePath("data/Tolvern/Brivane 7/words.db"));
            ASSERT_TRUE(words.open(QIODevice::WriteOnly));
            ASSERT_EQ(words.write(QByteArray(4096, 'x')), 4096);
        }
        QProcess* p = start(c.args, {}, true);
        ASSERT_NE(waitWindow(p, c.window), 0u);
        ::kill(pid_t(p->processId()), SIGTERM);
        ASSERT_TRUE(finishes(p));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
        const QString err = QString::fromLocal8Bit(p->readAllStandardError());
        EXPECT_TRUE(err.contains("Tolvern Brivane 7 backup.db")) << err.toStdString();
        QFile backup(backupDb());
        ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
        EXPECT_EQ(backup.readAll(), junk);
    }
}

// A termination signal while another program holds the user's file ends the program without
// waiting the lock out: the backup's refresh is skipped and logged, naming the backup, which is
// left as it was. The other program keeps the lock for half a minute, which the old waits (a
// quarter of a minute for each statement) outlasted.
TEST_F(QuorvelProgram, TerminationUnderAnotherProgramsLockDoesNotWaitItOut)
{
    const std::pair<QStringList, const char*> cases[] = {{{}, "Tolvern Brivane"},
                                                         {{"/c"}, "Brivane configuration"}};
    for (const auto& [args, window] : cases) {
        SCOPED_TRACE(window);
        writeSettings({{"quit on move", "no"}, {"end steps", "done"}});
        {
            TliteDB backup;
            ASSERT_TRUE(backup.open(backupDb(), TliteOpen::normal));
            TliteIni(&backup, "ini").writeIni("end steps", "not yet");
        }
        QProcess* p = start(args, {}, true);
        ASSERT_NE(waitWindow(p, window), 0u);
        bool endedHeld = false;
        {
            TliteDB other;
            ASSERT_TRUE(other.open(userDb(), TliteOpen::normal));
            other.RawExecSQL("BEGIN EXCLUSIVE");
            ::kill(pid_t(p->processId()), SIGTERM);
            endedHeld = p->waitForFinished(30000);
            other.RawExecSQL("ROLLBACK");
        }
        ASSERT_TRUE(finishes(p));
        EXPECT_TRUE(endedHeld) << "the end waited until the lock was let go";
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
        const QString err = QString::fromLocal8Bit(p->readAllStandardError());
        EXPECT_TRUE(err.contains("The backup " + backupDb() + " was not refreshed: database is locked"))
            << err.toStdString();
        EXPECT_EQ(readSetting("end steps", backupDb()).toStdString(), "not yet");
    }
}

// Run by a saver daemon in an ordinary window of a managed desktop, one that was mapped and
// resized before it was handed over: the saver's window fills it at once, and follows every
// later resize, with the map drawn over the whole of it.
TEST_F(QuorvelManagedFullHd, DaemonSaverFillsItsHostAndFollowsItsSize)
{
    struct Case {
        const char* what;
        bool byEnvironment;
    };
    for (const Case c : {Case{"-window-id", false}, Case{"-root with XSCREENSAVER_WINDOW", true}}) {
        SCOPED_TRACE(c.what);
        const unsigned long win = makeWindow(640, 480);
        ASSERT_TRUE(waitUntil(
            [&] {
                XWindowAttributes a;
                return XGetWindowAttributes(x->handle(), win, &a) && a.map_state == IsViewable;
            },
            20000))
            << "the manager did not show the window";
        resizeWindow(win, 1500, 900);
        const QString id = QStringLiteral("0x%1").arg(win, 0, 16);
        QProcess* p = c.byEnvironment ? start({"-root"}, {{"XSCREENSAVER_WINDOW", id}})
                                      : start({"-window-id", id});
        QSize size;
        EXPECT_TRUE(waitUntil([&] {
            return (shownChildren(win, &size) > 0 && size == QSize(1500, 900)) || p->state() == QProcess::NotRunning;
        })) << size.width() << "x" << size.height();
        // The map reaches the host's far corner region, not a corner of it only.
        EXPECT_TRUE(waitUntil([&] { return colours(grab(win, QSize(1500, 900)), QRect(900, 40, 600, 300)) > 20; }))
            << "no map drawn at the right";

        resizeWindow(win, 1100, 700);
        EXPECT_TRUE(waitUntil([&] {
            return (shownChildren(win, &size) > 0 && size == QSize(1100, 700)) || p->state() == QProcess::NotRunning;
        })) << size.width() << "x" << size.height();
        resizeWindow(win, 1800, 1000);
        EXPECT_TRUE(waitUntil([&] {
            return (shownChildren(win, &size) > 0 && size == QSize(1800, 1000)) || p->state() == QProcess::NotRunning;
        })) << size.width() << "x" << size.height();
        EXPECT_TRUE(waitUntil([&] { return colours(grab(win, QSize(1800, 1000)), QRect(1200, 40, 600, 300)) > 20; }))
            << "no map drawn at the right after the resize";
        XDestroyWindow(x->handle(), win);
        XSync(x->handle(), False);
        ASSERT_TRUE(finishes(p));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }
}
