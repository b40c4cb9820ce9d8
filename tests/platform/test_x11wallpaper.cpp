#include "x11foreign.h"
#include "x11wallpaper.h"
#include "xvfb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include "foreignroot.h"   // last: Xlib defines words Qt uses

namespace {

// Each test gets a small private X server and a connection of its own to play the other
// programs on the desktop.
class WallpaperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        xvfb = std::make_unique<XvfbServer>(320, 200, depth());
        if (!xvfb->started())
            GTEST_SKIP() << "Xvfb could not start";
        other = std::make_unique<X11Display>(xvfb->display());
        ASSERT_TRUE(other->isOpen());
    }
    void TearDown() override
    {
        other.reset();
        xvfb.reset();
    }
    virtual int depth() const { return 24; }

    unsigned long setForeignWallpaper(QRgb colour) { return ::setForeignWallpaper(*other, colour); }

    bool exists(unsigned long pixmap) { return other->drawableInfo(pixmap); }

    std::unique_ptr<XvfbServer> xvfb;
    std::unique_ptr<X11Display> other;
};

// Every pixel different in each channel, so swapped channels or a wrong row order show.
QImage pattern(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb(x % 256, (y * 3) % 256, (x + 2 * y) % 256));
    return img;
}

QImage solid(QSize size, QRgb colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// Largest channel difference between two images of one size (255 when they do not match).
int maxDifference(const QImage& a, const QImage& b)
{
    if (a.isNull() || a.size() != b.size())
        return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int worst = 0;
    for (int j = 0; j < x.height(); ++j)
        for (int i = 0; i < x.width(); ++i) {
            const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

} // namespace

TEST_F(WallpaperTest, SetShowsImageAndNamesItsPixmap)
{
    X11Wallpaper wp(xvfb->display());
    ASSERT_TRUE(wp.isOpen());
    EXPECT_EQ(wp.rootSize(), QSize(320, 200));
    EXPECT_EQ(wp.rootDepth(), 24);
    const QImage img = pattern(wp.rootSize());
    ASSERT_TRUE(wp.set(img));
    ASSERT_NE(wp.pixmap(), 0ul);
    EXPECT_EQ(wp.rootPixmapProperty("_XROOTPMAP_ID"), wp.pixmap());
    EXPECT_EQ(wp.rootPixmapProperty("ESETROOT_PMAP_ID"), wp.pixmap());
    // The pixmap outlives the connection that made it.
    EXPECT_TRUE(exists(wp.pixmap()));
    EXPECT_EQ(maxDifference(wp.grabPixmap(wp.pixmap()), img), 0);
    EXPECT_EQ(maxDifference(wp.grabRoot(), img), 0);

    // Another size is fitted to the screen.
    ASSERT_TRUE(wp.set(solid(QSize(100, 50), qRgb(10, 200, 30))));
    EXPECT_EQ(maxDifference(wp.grabRoot(), solid(QSize(320, 200), qRgb(10, 200, 30))), 0);
}

// Each minute's picture goes into the one pixmap we made; the background we mean to put back
// is never touched.
TEST_F(WallpaperTest, UpdatesDrawIntoOurPixmapInPlace)
{
    const unsigned long foreign = setForeignWallpaper(qRgb(255, 0, 0));
    X11Wallpaper wp(xvfb->display());
    ASSERT_TRUE(wp.set(solid(wp.rootSize(), qRgb(0, 0, 255))));
    const unsigned long first = wp.pixmap();
    const QImage img = pattern(wp.rootSize());
    ASSERT_TRUE(wp.set(img));
    EXPECT_EQ(wp.pixmap(), first);
    EXPECT_EQ(maxDifference(wp.grabPixmap(first), img), 0);
    EXPECT_EQ(maxDifference(wp.grabRoot(), img), 0);
    EXPECT_EQ(wp.rootPixmapProperty("_XROOTPMAP_ID"), first);
    EXPECT_EQ(wp.rootPixmapProperty("ESETROOT_PMAP_ID"), first);
    EXPECT_TRUE(exists(foreign));   // kept: it goes back at the end
    // An image that is not 32-bit goes through the converting path.
    ASSERT_TRUE(wp.set(img.convertToFormat(QImage::Format_BGR888)));
    EXPECT_EQ(maxDifference(wp.grabRoot(), img), 0);
}

// A setter that follows the convention frees the pixmap ESETROOT_PMAP_ID names by killing its
// client. Ours is then gone: the next set takes the background back with a new pixmap, and the
// end leaves a newer setter's background alone.
TEST_F(WallpaperTest, PixmapFreedByAnotherSetter)
{
    const unsigned long foreign = setForeignWallpaper(qRgb(255, 0, 0));
    X11Wallpaper wp(xvfb->display());
    ASSERT_TRUE(wp.set(solid(wp.rootSize(), qRgb(0, 0, 255))));
    const unsigned long first = wp.pixmap();

    XKillClient(other->handle(), first);
    XSync(other->handle(), False);
    const unsigned long theirs = setForeignWallpaper(qRgb(255, 255, 0));
    EXPECT_FALSE(exists(first));

    const QImage img = pattern(wp.rootSize());
    ASSERT_TRUE(wp.set(img));
    EXPECT_NE(wp.pixmap(), 0ul);
    EXPECT_TRUE(exists(wp.pixmap()));
    EXPECT_EQ(wp.rootPixmapProperty("ESETROOT_PMAP_ID"), wp.pixmap());
    EXPECT_EQ(maxDifference(wp.grabRoot(), img), 0);
    EXPECT_TRUE(exists(theirs));

    // Replaced again, right before the end.
    const unsigned long second = wp.pixmap();
    XKillClient(other->handle(), second);
    XSync(other->handle(), False);
    const unsigned long third = setForeignWallpaper(qRgb(0, 255, 255));
    EXPECT_TRUE(wp.restore());
    EXPECT_EQ(wp.rootPixmapProperty("_XROOTPMAP_ID"), third);
    EXPECT_TRUE(exists(foreign));
}

// A setter that leaves our pixmap alive but names its own: ours is no longer drawn over (the
// names no longer vouch for it), and theirs is left alone.
TEST_F(WallpaperTest, PixmapNoLongerNamedIsNotDrawnOver)
{
    X11Wallpaper wp(xvfb->display());
    ASSERT_TRUE(wp.set(solid(wp.rootSize(), qRgb(0, 0, 255))));
    const unsigned long first = wp.pixmap();
    const unsigned long theirs = setForeignWallpaper(qRgb(255, 255, 0));
    ASSERT_TRUE(wp.set(solid(wp.rootSize(), qRgb(0, 255, 0))));
    EXPECT_NE(wp.pixmap(), first);
    EXPECT_EQ(maxDifference(wp.grabPixmap(first), solid(wp.rootSize(), qRgb(0, 0, 255))), 0);
    EXPECT_EQ(maxDifference(wp.grabRoot(), solid(wp.rootSize(), qRgb(0, 255, 0))), 0);
    EXPECT_TRUE(exists(theirs));
    EXPECT_EQ(wp.rootPixmapProperty("ESETROOT_PMAP_ID"), wp.pixmap());
}

TEST_F(WallpaperTest, RestoreBringsBackThePreviousBackground)
{
    const unsigned long foreign = setForeignWallpaper(qRgb(255, 0, 0));
    X11Wallpaper wp(xvfb->display());
    ASSERT_TRUE(wp.set(pattern(wp.rootSize())));
    ASSERT_TRUE(wp.set(solid(wp.rootSize(), qRgb(0, 255, 0))));
    const unsigned long ours = wp.pixmap();

    ASSERT_TRUE(wp.restore());
    EXPECT_FALSE(wp.isSet());
    EXPECT_EQ(wp.rootPixmapProperty("_XROOTPMAP_ID"), foreign);
    EXPECT_EQ(wp.rootPixmapProperty("ESETROOT_PMAP_ID"), foreign);
    EXPECT_EQ(maxDifference(wp.grabRoot(), solid(wp.rootSize(), qRgb(255, 0, 0))), 0);
    EXPECT_FALSE(exists(ours));
    EXPECT_TRUE(exists(foreign));
    EXPECT_TRUE(wp.restore());   // nothing more to do

    // A new round remembers afresh.
    ASSERT_TRUE(wp.set(solid(wp.rootSize(), qRgb(1, 2, 3))));
    ASSERT_TRUE(wp.restore());
    EXPECT_EQ(wp.rootPixmapProperty("_XROOTPMAP_ID"), foreign);
}

TEST_F(WallpaperTest, RestoreWithoutUsablePreviousDropsTheProperties)
{
    struct Case {
        const char* what;
        bool previous;         // a background was set before ours
        bool previousFreed;    // and went away while ours showed
    } cases[] = {{"none before", false, false}, {"previous gone", true, true}};
    for (const Case& c : cases) {
        unsigned long foreign = 0;
        if (c.previous)
            foreign = setForeignWallpaper(qRgb(255, 0, 0));
        X11Wallpaper wp(xvfb->display());
        ASSERT_TRUE(wp.set(solid(wp.rootSize(), qRgb(0, 0, 255)))) << c.what;
        const unsigned long ours = wp.pixmap();
        if (c.previousFreed) {
            XFreePixmap(other->handle(), foreign);
            XSync(other->handle(), False);
        }
        EXPECT_TRUE(wp.restore()) << c.what;
        EXPECT_EQ(wp.rootPixmapProperty("_XROOTPMAP_ID"), 0ul) << c.what;
        EXPECT_EQ(wp.rootPixmapProperty("ESETROOT_PMAP_ID"), 0ul) << c.what;
        EXPECT_FALSE(exists(ours)) << c.what;
        // Our blue is gone from the screen.
        EXPECT_NE(wp.grabRoot().pixel(5, 5), qRgb(0, 0, 255)) << c.what;
    }
}

TEST_F(WallpaperTest, NewerBackgroundOfAnotherProgramStays)
{
    X11Wallpaper wp(xvfb->display());
    ASSERT_TRUE(wp.set(solid(wp.rootSize(), qRgb(0, 0, 255))));
    const unsigned long theirs = setForeignWallpaper(qRgb(255, 255, 0));
    EXPECT_TRUE(wp.restore());
    EXPECT_EQ(wp.rootPixmapProperty("_XROOTPMAP_ID"), theirs);
    EXPECT_EQ(wp.rootPixmapProperty("ESETROOT_PMAP_ID"), theirs);
    EXPECT_EQ(maxDifference(wp.grabRoot(), solid(wp.rootSize(), qRgb(255, 255, 0))), 0);
}

TEST_F(WallpaperTest, EndingPutsThePreviousBackBack)
{
    const unsigned long foreign = setForeignWallpaper(qRgb(255, 0, 0));
    unsigned long ours = 0;
    {
        X11Wallpaper wp(xvfb->display());
        ASSERT_TRUE(wp.set(solid(wp.rootSize(), qRgb(0, 0, 255))));
        ours = wp.pixmap();
    }
    X11Wallpaper look(xvfb->display());
    EXPECT_EQ(look.rootPixmapProperty("_XROOTPMAP_ID"), foreign);
    EXPECT_FALSE(exists(ours));
}

TEST_F(WallpaperTest, WallpaperSurvivesACrash)
{
    // A process that dies without restoring leaves a valid background and valid names.
    const QString display = xvfb->display();
    const pid_t pid = ::fork();
    if (pid == 0) {
        X11Wallpaper wp(display);
        ::_exit(wp.set(solid(wp.rootSize(), qRgb(0, 128, 255))) ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    X11Wallpaper look(display);
    const unsigned long left = look.rootPixmapProperty("_XROOTPMAP_ID");
    ASSERT_NE(left, 0ul);
    EXPECT_TRUE(exists(left));
    EXPECT_EQ(maxDifference(look.grabPixmap(left), solid(look.rootSize(), qRgb(0, 128, 255))), 0);
    EXPECT_EQ(maxDifference(look.grabRoot(), solid(look.rootSize(), qRgb(0, 128, 255))), 0);
}

TEST_F(WallpaperTest, NoDisplayFailsQuietly)
{
    X11Wallpaper wp(QStringLiteral(":999999"));
    EXPECT_FALSE(wp.isOpen());
    EXPECT_FALSE(wp.set(solid(QSize(10, 10), qRgb(1, 2, 3))));
    EXPECT_TRUE(wp.restore());
    EXPECT_TRUE(wp.grabRoot().isNull());
}

class WallpaperDepth16Test : public WallpaperTest {
protected:
    int depth() const override { return 16; }
};

TEST_F(WallpaperDepth16Test, PixelsAreConvertedForTheVisual)
{
    X11Wallpaper wp(xvfb->display());
    ASSERT_EQ(wp.rootDepth(), 16);
    const QImage img = pattern(wp.rootSize());
    ASSERT_TRUE(wp.set(img));
    EXPECT_LE(maxDifference(wp.grabRoot(), img), 5);   // 5 and 6 bits per channel
    ASSERT_TRUE(wp.restore());
}

TEST(TerminationWatcher, SignalArrivesOnTheMainLoop)
{
    struct sigaction before{};
    ::sigaction(SIGTERM, nullptr, &before);
    auto watcher = std::make_unique<TerminationWatcher>();
    ASSERT_TRUE(watcher->isActive());
    EXPECT_FALSE(TerminationWatcher().isActive());   // one at a time
    int got = 0;
    watcher->onSignal = [&](int sig) {
        got = sig;
        watcher.reset();   // the program closes down from here
    };
    ::raise(SIGTERM);
    QDeadlineTimer limit(10000);
    while (got == 0 && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(got, SIGTERM);
    EXPECT_FALSE(watcher);
    struct sigaction after{};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}
