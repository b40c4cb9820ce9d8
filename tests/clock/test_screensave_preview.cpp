// The screen-saver preview drawn into a window of another program, under a private X server.
#include "i_screensave.h"
#include "bmpcodec.h"
#include "x11foreign.h"
#include "xvfb.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <X11/Xlib.h>

namespace {

// As a 24-bit pixel value this is (128, 128, 128). qGray gives 128, which lightBox does not count
// as light, so the bare window never looks like the drawn word.
constexpr unsigned long grey = 0x808080;   // the window's own background

// `owner` plays the program that owns the preview window.
class PreviewTest : public ::testing::Test {
protected:
    // A 320x240, depth-24 Xvfb is started and the test is skipped if it cannot run. saverFolder is
    // pointed at an empty temporary folder, so each test places its own preview pictures.
    void SetUp() override
    {
        xvfb = std::make_unique<XvfbServer>(320, 240, 24);
        if (!xvfb->started())
            GTEST_SKIP() << "Xvfb could not start";
        owner = std::make_unique<X11Display>(xvfb->display());
        ASSERT_TRUE(owner->isOpen());
        ASSERT_TRUE(folder.isValid());
        savedFolder = saverFolder;
        saverFolder = folder.path() + "/";
    }
    void TearDown() override
    {
        // The owner's connection is closed before its server is stopped.
        saverFolder = savedFolder;
        owner.reset();
        xvfb.reset();
    }

    // keepContent: the server keeps what is drawn when the window is resized (no exposure).
    unsigned long makeWindow(int w, int h, bool map, bool keepContent = false)
    {
        Display* d = owner->handle();
        XSetWindowAttributes a{};
        a.background_pixel = grey;
        // NorthWestGravity lets the server keep the drawing across a resize; ForgetGravity
        // discards it, so the window must be painted again.
        a.bit_gravity = keepContent ? NorthWestGravity : ForgetGravity;
        const Window win = XCreateWindow(d, owner->root(), 0, 0, unsigned(w), unsigned(h), 0, CopyFromParent,
                                         InputOutput, CopyFromParent, CWBackPixel | CWBitGravity, &a);
        if (map)
            XMapWindow(d, win);
        // The window must exist on the server before previewLoop is handed its id.
        XSync(d, False);
        return win;
    }
    // Reads the window's pixels from its top-left corner through the owner's connection.
    QImage contentOf(unsigned long win, QSize size) { return owner->getImage(win, win, QRect(QPoint(0, 0), size)); }
    void sync() { XSync(owner->handle(), False); }

    // Steps the owner takes while the preview runs, each polled until it holds. When one
    // never does, the window is destroyed so that the preview ends and the test can fail.
    struct Step {
        const char* what;
        std::function<bool()> done;
    };
    // Every 10 ms the timer advances past each step whose check holds, so several steps can pass
    // in one tick. The steps can only advance while previewLoop runs, so this relies on it
    // dispatching the timer.
    void runPreview(unsigned long win, std::vector<Step> steps)
    {
        size_t next = 0;
        // A limit of 15 s shared by all steps.
        QDeadlineTimer limit(15000);
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            while (next < steps.size() && steps[next].done())
                ++next;
            // On expiry, the failure is recorded, the remaining steps are skipped, and the window
            // is destroyed so previewLoop returns.
            if (next < steps.size() && limit.hasExpired()) {
                ADD_FAILURE() << "never happened: " << steps[next].what;
                next = steps.size();
                XDestroyWindow(owner->handle(), win);
                sync();
            }
        });
        timer.start(10);
        // previewLoop should return true for a window it ran in to its end.
        EXPECT_TRUE(previewLoop(win, xvfb->display()));
        // If fewer steps passed, the preview quit before the owner finished.
        EXPECT_EQ(next, steps.size()) << "the preview ended early";
    }

    std::unique_ptr<XvfbServer> xvfb;
    std::unique_ptr<X11Display> owner;
    QTemporaryDir folder;
    QString savedFolder;
};

bool near(QRgb p, QRgb want)
{
    // Each channel may differ by up to 23.
    return qAbs(qRed(p) - qRed(want)) < 24 && qAbs(qGreen(p) - qGreen(want)) < 24 && qAbs(qBlue(p) - qBlue(want)) < 24;
}

// The box of the light pixels of an image.
QRect lightBox(const QImage& img)
{
    // Stays an invalid QRect when no pixel has qGray above 128, so isValid() tells whether
    // anything light was drawn.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) > 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST_F(PreviewTest, WordOnBlackRepaintedOnExposureUntilDestroyed)
{
    // A picture that cannot be read counts as none.
    ASSERT_TRUE(QDir().mkpath(saverFolder + "data"));
    QFile broken(saverFolder + "data/preview.bmp");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Starts with the "BM" bitmap signature but holds no valid bitmap, so the preview must fall
    // back to drawing the word.
    broken.write("BM\x10\0\0\0 not a bitmap");
    broken.close();
    const QSize size(200, 150);
    const unsigned long win = makeWindow(size.width(), size.height(), true);
    QImage first;
    runPreview(win, {
        {"the word is drawn", [&] {
             first = contentOf(win, size);
             // Both a black corner and at least one light pixel mean the word has been painted.
             return near(first.pixel(0, 0), qRgb(0, 0, 0)) && lightBox(first).isValid();
         }},
        {"the owner clears the window", [&] {
             // The final True asks for an Expose event, so the preview must repaint the
             // grey-cleared window.
             XClearArea(owner->handle(), win, 0, 0, 0, 0, True);
             sync();
             return true;
         }},
        {"it is painted again", [&] { return contentOf(win, size) == first; }},
        {"the owner destroys it", [&] {
             XDestroyWindow(owner->handle(), win);
             sync();
             return true;
         }},
    });
    // White on black, centred across the window, its top at a third of the height.
    const QRect word = lightBox(first);
    // For 200x150: the centre must be within 3 of 100, the top at least 50 and the bottom at most
    // 66.
    EXPECT_NEAR(word.center().x(), size.width() / 2, 3);
    EXPECT_GE(word.top(), size.height() / 3);
    EXPECT_LE(word.bottom(), size.height() / 3 + 16);
    EXPECT_GT(word.width(), 20);
}

TEST_F(PreviewTest, PictureStretchedWhenShownAndAfterResizeEndsWhenHidden)
{
    // Left half red, right half blue.
    QImage pic(2, 1, QImage::Format_RGB32);
    pic.setPixel(0, 0, qRgb(255, 0, 0));
    pic.setPixel(1, 0, qRgb(0, 0, 255));
    QImage green(2, 1, QImage::Format_RGB32);
    green.fill(qRgb(0, 255, 0));
    // As the data builder ships it, in the data folder (one in the installation folder is
    // only the fall-back); then in the installation folder alone.
    struct Layout {
        const char* what;
        QString picture, other;
    };
    // The first layout also writes a green picture in the installation folder; since green must
    // never show, the data folder's picture has to win.
    for (const Layout& l : {Layout{"shipped", "data/preview.bmp", "preview.bmp"}, Layout{"fall-back", "preview.bmp", ""}}) {
        SCOPED_TRACE(l.what);
        // Cleared so the second layout does not see the first one's files.
        QDir(saverFolder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(saverFolder + "data"));
        ASSERT_TRUE(writeBmpFile(saverFolder + l.picture, pic));
        if (!l.other.isEmpty()) {
            ASSERT_TRUE(writeBmpFile(saverFolder + l.other, green));
        }

        // Created unmapped, so drawing starts only once the owner maps it.
        const unsigned long win = makeWindow(200, 100, false, true);
        runPreview(win, {
            {"the owner shows it", [&] {
                 XMapWindow(owner->handle(), win);
                 sync();
                 return true;
             }},
            {"the picture fills it", [&] {
                 const QImage img = contentOf(win, QSize(200, 100));
                 // Columns 5 and 194 of 200, on rows 0, 50 and 99: the picture fills the window's
                 // full height and width.
                 return near(img.pixel(5, 50), qRgb(255, 0, 0)) && near(img.pixel(194, 50), qRgb(0, 0, 255)) &&
                        near(img.pixel(5, 0), qRgb(255, 0, 0)) && near(img.pixel(194, 99), qRgb(0, 0, 255));
             }},
            {"the owner narrows it", [&] {
                 // From 200x100 to 100x60; the checks below show the picture is stretched again to
                 // the new size.
                 XResizeWindow(owner->handle(), win, 100, 60);
                 sync();
                 return true;
             }},
            {"the picture fills the new size", [&] {
                 const QImage img = contentOf(win, QSize(100, 60));
                 return near(img.pixel(2, 30), qRgb(255, 0, 0)) && near(img.pixel(90, 30), qRgb(0, 0, 255));
             }},
            {"the owner hides it", [&] {
                 // Unmapping should end the preview, which lets runPreview return.
                 XUnmapWindow(owner->handle(), win);
                 sync();
                 return true;
             }},
        });
    }
}

TEST_F(PreviewTest, WindowThatNeverShowsEndsWhenDestroyed)
{
    const unsigned long win = makeWindow(60, 40, false);
    int polls = 0;
    runPreview(win, {
        {"a while passes", [&] { return ++polls > 5; }},
        {"the owner destroys it", [&] {
             XDestroyWindow(owner->handle(), win);
             sync();
             return true;
         }},
    });
}

TEST_F(PreviewTest, IdThatNamesNoWindowEndsAtOnce)
{
    Display* d = owner->handle();
    // A pixmap id belongs to the server but is not a window.
    const Pixmap pm = XCreatePixmap(d, owner->root(), 8, 8, unsigned(owner->rootDepth()));
    const unsigned long gone = makeWindow(20, 20, true);
    XDestroyWindow(d, gone);
    sync();
    // Id 0, an id with nothing behind it, a destroyed window, a pixmap, and a display name that
    // cannot be opened each make previewLoop return false at once.
    EXPECT_FALSE(previewLoop(0, xvfb->display()));
    EXPECT_FALSE(previewLoop(0x1234567, xvfb->display()));
    EXPECT_FALSE(previewLoop(gone, xvfb->display()));
    EXPECT_FALSE(previewLoop(pm, xvfb->display()));
    EXPECT_FALSE(previewLoop(owner->root(), QStringLiteral(":999999")));

    // The connection the preview used is still good for the next one.
    const unsigned long win = makeWindow(30, 30, true);
    // Black at the corner shows the new preview drew, despite the failed runs before it.
    runPreview(win, {{"drawn", [&] { return near(contentOf(win, QSize(30, 30)).pixel(0, 0), qRgb(0, 0, 0)); }},
                     {"hidden", [&] {
                          XUnmapWindow(d, win);
                          sync();
                          return true;
                      }}});
}
