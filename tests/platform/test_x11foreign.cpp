#include "x11foreign.h"
#include "xvfb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <X11/Xlib.h>

namespace {

// A private X server; `owner` plays the program that owns the preview window.
class ForeignWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        xvfb = std::make_unique<XvfbServer>(320, 200, 24);
        if (!xvfb->started())
            GTEST_SKIP() << "Xvfb could not start";
        owner = std::make_unique<X11Display>(xvfb->display());
        ASSERT_TRUE(owner->isOpen());
    }
    void TearDown() override
    {
        owner.reset();
        xvfb.reset();
    }

    unsigned long makeWindow(int w, int h, bool map, bool inputOnly = false)
    {
        Display* d = owner->handle();
        XSetWindowAttributes a{};
        a.background_pixel = BlackPixel(d, DefaultScreen(d));
        const Window win = inputOnly
            ? XCreateWindow(d, owner->root(), 10, 10, unsigned(w), unsigned(h), 0, 0, InputOnly, CopyFromParent, 0, &a)
            : XCreateWindow(d, owner->root(), 10, 10, unsigned(w), unsigned(h), 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWBackPixel, &a);
        if (map)
            XMapWindow(d, win);
        XSync(d, False);
        return win;
    }

    // Serves the main loop until `done` holds (or a generous safety limit passes).
    static bool pumpUntil(const std::function<bool()>& done)
    {
        QDeadlineTimer limit(10000);
        while (!done() && !limit.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    std::unique_ptr<XvfbServer> xvfb;
    std::unique_ptr<X11Display> owner;
};

QImage pattern(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb((x * 5) % 256, (y * 7) % 256, (x * y) % 256));
    return img;
}

} // namespace

TEST(ForeignWindowId, Parsing)
{
    struct Case { const char* text; bool ok; unsigned long id; } cases[] = {
        {"1234", true, 1234}, {" 5678 ", true, 5678}, {"0x1a", true, 26}, {"0X1A", true, 26},
        {"536870911", true, 0x1FFFFFFF}, {"0x1fffffff", true, 0x1FFFFFFF},
        {"", false, 0}, {"0", false, 0}, {"0x0", false, 0}, {"-5", false, 0}, {"+5", false, 0},
        {"12abc", false, 0}, {"0x", false, 0}, {"0x-1", false, 0}, {"0x+1", false, 0}, {"abc", false, 0},
        {"536870912", false, 0}, {"99999999999999999999999", false, 0}, {"1 2", false, 0},
    };
    for (const Case& c : cases) {
        unsigned long id = 77;
        EXPECT_EQ(X11ForeignWindow::parseWindowId(QString::fromLatin1(c.text), &id), c.ok) << c.text;
        EXPECT_EQ(id, c.ok ? c.id : 77ul) << c.text;
    }
}

TEST_F(ForeignWindowTest, DrawsIntoTheWindowAndFollowsIt)
{
    const unsigned long win = makeWindow(200, 150, true);
    X11ForeignWindow fw;
    int exposes = 0, gones = 0;
    QSize resized;
    fw.onExpose = [&] { ++exposes; };
    fw.onResize = [&](QSize s) { resized = s; };
    fw.onGone = [&] { ++gones; };
    ASSERT_TRUE(fw.open(win, xvfb->display()));
    EXPECT_EQ(fw.window(), win);
    EXPECT_EQ(fw.size(), QSize(200, 150));
    EXPECT_TRUE(fw.isViewable());

    const QImage img = pattern(fw.size());
    ASSERT_TRUE(fw.draw(img));
    EXPECT_EQ(owner->getImage(win, win, QRect(0, 0, 200, 150)), img);

    // The owner's server asks for a repaint.
    XClearArea(owner->handle(), win, 0, 0, 0, 0, True);
    XFlush(owner->handle());
    EXPECT_TRUE(pumpUntil([&] { return exposes > 0; }));

    XResizeWindow(owner->handle(), win, 120, 80);
    XFlush(owner->handle());
    EXPECT_TRUE(pumpUntil([&] { return resized.isValid(); }));
    EXPECT_EQ(resized, QSize(120, 80));
    EXPECT_EQ(fw.size(), QSize(120, 80));

    // Hidden: the preview ends; the window still exists.
    XUnmapWindow(owner->handle(), win);
    XFlush(owner->handle());
    EXPECT_TRUE(pumpUntil([&] { return gones > 0; }));
    EXPECT_TRUE(fw.isGone());
    EXPECT_FALSE(fw.isDestroyed());
    EXPECT_FALSE(fw.isViewable());
    EXPECT_FALSE(fw.draw(img));

    // Destroyed afterwards: noticed, but the end is reported once.
    XDestroyWindow(owner->handle(), win);
    XFlush(owner->handle());
    EXPECT_TRUE(pumpUntil([&] { return fw.isDestroyed(); }));
    EXPECT_EQ(gones, 1);
}

// A window of ours inside the foreign one is kept at its size: at once, and after each resize
// of the foreign window, whatever size it was made at.
TEST_F(ForeignWindowTest, FillingChildFollowsTheWindowsSize)
{
    const unsigned long win = makeWindow(200, 150, true);
    X11Display ours(xvfb->display());
    ASSERT_TRUE(ours.isOpen());
    const Window child = XCreateSimpleWindow(ours.handle(), win, 5, 5, 64, 48, 0, 0, 0);
    XMapWindow(ours.handle(), child);
    XSync(ours.handle(), False);
    const auto childGeometry = [&] {
        XWindowAttributes a{};
        XGetWindowAttributes(ours.handle(), child, &a);
        return QRect(a.x, a.y, a.width, a.height);
    };

    X11ForeignWindow fw;
    QSize resized;
    fw.onResize = [&](QSize s) { resized = s; };
    ASSERT_TRUE(fw.open(win, xvfb->display()));
    fw.setFilling(child);
    EXPECT_EQ(childGeometry(), QRect(0, 0, 200, 150));
    for (const QSize size : {QSize(120, 80), QSize(300, 190)}) {
        XResizeWindow(owner->handle(), win, unsigned(size.width()), unsigned(size.height()));
        XFlush(owner->handle());
        EXPECT_TRUE(pumpUntil([&] { return resized == size; }));
        EXPECT_EQ(childGeometry(), QRect(QPoint(0, 0), size));
    }
    // A child that went is no harm.
    XDestroyWindow(ours.handle(), child);
    XSync(ours.handle(), False);
    XResizeWindow(owner->handle(), win, 100, 100);
    XFlush(owner->handle());
    EXPECT_TRUE(pumpUntil([&] { return resized == QSize(100, 100); }));
}

TEST_F(ForeignWindowTest, DestructionEndsThePreview)
{
    struct Case { const char* what; bool mapped; } cases[] = {{"shown", true}, {"never shown", false}};
    for (const Case& c : cases) {
        const unsigned long win = makeWindow(64, 48, c.mapped);
        auto fw = std::make_unique<X11ForeignWindow>();
        bool gone = false;
        // The preview's owner lets go of it from inside the notice.
        fw->onGone = [&] {
            gone = true;
            EXPECT_TRUE(fw->isGone());
            fw.reset();
        };
        ASSERT_TRUE(fw->open(win, xvfb->display())) << c.what;
        EXPECT_EQ(fw->isViewable(), c.mapped) << c.what;
        XDestroyWindow(owner->handle(), win);
        XFlush(owner->handle());
        EXPECT_TRUE(pumpUntil([&] { return gone; })) << c.what;
        EXPECT_FALSE(fw) << c.what;
    }
}

TEST_F(ForeignWindowTest, BadWindowIsRefusedWithoutHarm)
{
    Display* d = owner->handle();
    const Pixmap pm = XCreatePixmap(d, owner->root(), 8, 8, unsigned(owner->rootDepth()));
    const unsigned long inputOnly = makeWindow(20, 20, true, true);
    const unsigned long destroyed = makeWindow(20, 20, true);
    XDestroyWindow(d, destroyed);
    XSync(d, False);

    X11ForeignWindow fw;
    EXPECT_FALSE(fw.open(0x1234567, xvfb->display()));   // no such window
    EXPECT_FALSE(fw.open(destroyed, xvfb->display()));
    EXPECT_FALSE(fw.open(pm, xvfb->display()));          // a pixmap, not a window
    EXPECT_FALSE(fw.open(inputOnly, xvfb->display()));   // nothing to draw on
    EXPECT_FALSE(fw.open(0, xvfb->display()));
    EXPECT_FALSE(fw.open(owner->root(), QStringLiteral(":999999")));
    EXPECT_FALSE(fw.isOpen());
    EXPECT_FALSE(fw.draw(pattern(QSize(4, 4))));

    // Errors on our connections outside any trap are swallowed too.
    X11Display mine(xvfb->display());
    XMapWindow(mine.handle(), 0x1234567);
    XSync(mine.handle(), False);
    EXPECT_FALSE(mine.drawableInfo(0x1234567));
    EXPECT_TRUE(mine.drawableInfo(pm));

    // And the connection still works.
    const unsigned long win = makeWindow(30, 30, true);
    EXPECT_TRUE(fw.open(win, xvfb->display()));
    EXPECT_TRUE(fw.draw(pattern(QSize(30, 30))));
}
