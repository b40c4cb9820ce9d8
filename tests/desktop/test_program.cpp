// The wallpaper program as a user runs it: started on a private X server, found and stopped
// through its socket, ended by signals.
#include "VantrelLink.h"
#include "x11foreign.h"
#include "xvfb.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

const QString program = QStringLiteral(TOLVERN_BINARY_DIR "/vantrel");

class VantrelProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists(program))
            GTEST_SKIP() << "no vantrel program";
        // Sockets and locks of this test alone: tests run side by side.
        ASSERT_TRUE(runtime.isValid());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()).constData(), 1);
        xvfb = std::make_unique<XvfbServer>(screenSize().width(), screenSize().height());
        if (!xvfb->started())
            GTEST_SKIP() << "Xvfb could not start";
        other = std::make_unique<X11Display>(xvfb->display());
        ASSERT_TRUE(other->isOpen());
    }
    void TearDown() override
    {
        for (auto& p : processes)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        processes.clear();
        other.reset();
        xvfb.reset();
    }
    virtual QSize screenSize() const { return QSize(640, 400); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", xvfb->display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        return env;
    }

    QProcess* start(const QStringList& args = {})
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environment());
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start(program, args);
        EXPECT_TRUE(p->waitForStarted(5000));
        processes.push_back(std::move(p));
        return processes.back().get();
    }

    // Waits until a program answers on the stop socket.
    static bool waitRunning(QProcess* p, int ms = 15000)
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

    // A background the way other root setters leave one.
    unsigned long setForeignWallpaper(QRgb colour)
    {
        Display* d = other->handle();
        const Window root = other->root();
        const QSize s = other->rootSize();
        const Pixmap pm = XCreatePixmap(d, root, unsigned(s.width()), unsigned(s.height()), unsigned(other->rootDepth()));
        QImage img(s, QImage::Format_RGB32);
        img.fill(colour);
        EXPECT_TRUE(other->putImage(pm, root, img));
        XSetWindowBackgroundPixmap(d, root, pm);
        XClearWindow(d, root);
        unsigned long id = pm;
        for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
            XChangeProperty(d, root, other->atom(name), XA_PIXMAP, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&id), 1);
        XSync(d, False);
        return pm;
    }

    unsigned long rootProperty(const char* name)
    {
        Display* d = other->handle();
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        unsigned long value = 0;
        if (XGetWindowProperty(d, other->root(), other->atom(name), 0, 1, False, AnyPropertyType, &type, &format,
                               &n, &after, &data) == Success && data) {
            if (format == 32 && n == 1)
                value = *reinterpret_cast<unsigned long*>(data);
            XFree(data);
        }
        return value;
    }

    QImage grabRoot() { return other->getImage(other->root(), other->root(), QRect(QPoint(0, 0), other->rootSize())); }

    static bool finishes(QProcess* p, int ms = 10000)
    {
        return p->state() == QProcess::NotRunning || p->waitForFinished(ms);
    }

    QTemporaryDir runtime;
    std::unique_ptr<XvfbServer> xvfb;
    std::unique_ptr<X11Display> other;
    std::vector<std::unique_ptr<QProcess>> processes;
};

} // namespace

TEST_F(VantrelProgram, StopRequestEndsItAndPutsTheBackgroundBack)
{
    EXPECT_FALSE(stopVantrel(500)) << "nothing runs yet";
    const unsigned long before = setForeignWallpaper(qRgb(30, 120, 60));
    QProcess* p = start();
    ASSERT_TRUE(waitRunning(p));

    EXPECT_TRUE(stopVantrel());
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
}

TEST_F(VantrelProgram, TerminationSignalsPutTheBackgroundBack)
{
    for (const int sig : {SIGTERM, SIGINT}) {
        const unsigned long before = setForeignWallpaper(qRgb(200, 10, 90));
        QProcess* p = start({"Quorvel"});
        ASSERT_TRUE(waitRunning(p));
        ::kill(pid_t(p->processId()), sig);
        ASSERT_TRUE(finishes(p)) << sig;
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << sig;
        EXPECT_FALSE(vantrelRunning(200));
        EXPECT_EQ(rootProperty("_XROOTPMAP_ID"), before) << sig;
        EXPECT_EQ(grabRoot().pixel(5, 5), qRgb(200, 10, 90)) << sig;
    }
}

TEST_F(VantrelProgram, SecondCopyEndsAtOnceAndLeavesTheFirstRunning)
{
    QProcess* first = start();
    ASSERT_TRUE(waitRunning(first));
    QProcess* second = start();
    ASSERT_TRUE(finishes(second));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(vantrelRunning());
    EXPECT_TRUE(stopVantrel());
    EXPECT_TRUE(finishes(first));
}
