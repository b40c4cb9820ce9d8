// The sky page on the small fixture: the five-second redraw, the orientation selector with its
// setting, the mouse rules of the screen-saver and wall displays; and the page at full HD on the
// generated data (saved to /tmp for a look).
#include "shots.h"
#include "test_base_support.h"
#include "i_Edit_lists.h"
#include "s_sky.h"
#include "s_skyview.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QScreen>
#include <memory>

using namespace clocktest;

namespace {

constexpr QRgb kMarker = 0xFFFF00FF;

void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint at)
{
    const QPointF local(at);
    QMouseEvent e(type, local, w->mapToGlobal(local), button, type == QEvent::MouseMove ? Qt::NoButton : button,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void settle()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// What the window shows, from its own buffer.
QImage shownOn(QWidget* window)
{
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// A sky drawn for the first time at the page's view and size, at the state's moment.
QImage freshPicture(const TskyView* view)
{
    Tsky fresh;
    fresh.setView(view->sky->centreLong, view->sky->centreLat);
    QImage picture;
    fresh.Draw(picture, view->width(), view->height());
    return picture.convertToFormat(QImage::Format_RGB32);
}

class SkyViewTest : public ClockTest {
protected:
    // A sky page filling a shown window that stands for the main form, on a winter night at home.
    TskyView* page(QSize size = QSize(320, 200))
    {
        TsunBase* s = make();
        s->setHomeTZid("UTC");
        s->setGmt(ClockTest::at(2024, 1, 15, 22, 0, 3));
        s->sun->sun();
        main = std::make_unique<QWidget>();
        main->resize(size);
        auto* view = new TskyView(main.get());
        view->setGeometry(QRect(QPoint(0, 0), size));
        main->show();
        settle();
        return view;
    }

    void TearDown() override
    {
        main.reset();
        isSaver = false;
        ClockTest::TearDown();
    }

    std::unique_ptr<QWidget> main;
};

} // namespace

// The picture is drawn on the seconds divisible by five only, into the one buffer the page keeps
// from picture to picture (a fresh buffer each time costs the kernel a screenful of new pages).
TEST_F(SkyViewTest, RedrawsOnlyOnSecondsDivisibleByFiveIntoTheKeptPicture)
{
    TskyView* view = page();
    ASSERT_EQ(view->bm.size(), QSize(320, 200)) << "drawn at the first resize and kept once shown";
    const uchar* buffer = view->bm.constBits();
    for (int second = 0; second < 60; ++second) {
        view->bm.fill(kMarker);
        view->dosecondAt(second);
        settle();
        ASSERT_EQ(view->bm.size(), QSize(320, 200)) << second;
        EXPECT_EQ(view->bm.pixel(0, 0) != kMarker, second % 5 == 0) << second;
        EXPECT_EQ(view->bm.constBits(), buffer) << second;
    }
}

// Whatever asks for a repaint between the five-second steps (a part of the page uncovered), the
// page shows the picture of the last step whole; a new size, or the page shown again after
// another page (it holds no picture while hidden), draws a picture, the one a first drawing
// gives at that moment.
TEST_F(SkyViewTest, ARepaintShowsTheKeptPicture)
{
    TskyView* view = page(QSize(320, 200));
    QImage expected = freshPicture(view);   // what the page shows: the picture of the last step
    ASSERT_EQ(shownOn(main.get()), expected) << "the first picture";
    struct Step {
        int minute, second;
        double bearing;
        QSize size;
        enum { fiveSeconds, partRepaint, hideAndShow } how;
        const char* why;
    } steps[] = {
        {0, 5, -1, QSize(320, 200), Step::fiveSeconds, "five seconds on"},
        {1, 7, -1, QSize(320, 200), Step::partRepaint, "a minute on, a corner uncovered"},
        {2, 9, -1, QSize(320, 200), Step::hideAndShow, "the page shown again"},
        {2, 11, 90, QSize(256, 160), Step::partRepaint, "another view and size"},
        {3, 0, 200, QSize(256, 160), Step::fiveSeconds, "another view, on the minute"},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.why);
        sunBase->setGmt(ClockTest::at(2024, 1, 15, 22, st.minute, st.second));
        sunBase->sun->sun();
        if (st.bearing >= 0) view->sky->setView(st.bearing, 40);
        const bool drawn = st.how != Step::partRepaint || st.size != view->size();
        if (st.size != view->size()) {
            main->resize(st.size);
            view->resize(st.size);
            settle();
        }
        if (drawn) expected = freshPicture(view);
        switch (st.how) {
        case Step::fiveSeconds: view->dosecondAt(st.second); break;
        case Step::partRepaint: view->update(QRect(view->width() - 60, view->height() - 20, 60, 20)); break;
        case Step::hideAndShow:
            view->hide();
            settle();
            EXPECT_TRUE(view->bm.isNull()) << "no picture held while another page shows";
            view->show();
            break;
        }
        settle();
        EXPECT_EQ(shownOn(main.get()), expected);
        EXPECT_EQ(view->bm.convertToFormat(QImage::Format_RGB32), expected) << "kept once shown";
    }
}

// The main window lays a tab's page out as it shows (more than once), then sets its view and
// redraws it: a new size draws no sky before the page is painted, so only that last one is drawn.
TEST_F(SkyViewTest, ANewSizeIsDrawnWhenPainted)
{
    TskyView* view = page(QSize(320, 200));
    main->resize(400, 260);
    view->resize(400, 260);
    EXPECT_TRUE(view->bm.isNull()) << "a sky drawn at the new size before the paint";
    view->sky->setView(90, 40);
    view->redraw();
    ASSERT_EQ(view->bm.size(), QSize(400, 260));
    settle();
    EXPECT_EQ(shownOn(main.get()), freshPicture(view));
}

TEST_F(SkyViewTest, SelectorOffersTheTenOrientationsAndWritesTheChoice)
{
    TskyView* view = page(QSize(400, 300));
    TsunBase* s = sunBase;
    widgets::TcomboBox* box = view->skyBox;
    EXPECT_FALSE(box->isVisible()) << "hidden until the bearing line is clicked";

    const int ids[] = {-1, -2, 0, 45, 90, 135, 180, 225, 270, 315};
    ASSERT_EQ(box->count(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(box->getID(i), ids[i]);
        EXPECT_EQ(box->itemText(i), TsunBase::SkyOptionName(ids[i]));
    }
    EXPECT_EQ(box->maxVisibleItems(), 10);
    // In the bottom right corner, where the renderer writes the bearing line.
    EXPECT_EQ(view->sky->sunMoonBox, box->geometry());
    EXPECT_EQ(box->geometry().right() + 1, 400 - os->gp(4));
    EXPECT_EQ(box->geometry().bottom() + 1, 300);
    EXPECT_EQ(box->currentIndex(), 0) << "the default: centred on the sun";

    // The stored choice is selected at the next resize; a bearing not on the list selects none.
    for (auto [stored, index] : {std::pair{135, 5}, std::pair{30, -1}, std::pair{-2, 1}}) {
        s->skyOption = stored;
        view->resize(401, 300);
        view->resize(400, 300);
        EXPECT_EQ(box->currentIndex(), index) << stored;
    }
    EXPECT_EQ(box->count(), 10) << "filled once";

    // A choice: remembered, written, the view turned that way (40 degrees up) and redrawn.
    struct Choice {
        int index, id;
        double bearing;
    } choices[] = {{6, 180, 180}, {0, -1, s->sun->sunBearing()}, {1, -2, s->sun->MoonBearing()}, {9, 315, 315}};
    for (const Choice& c : choices) {
        box->show();
        box->setCurrentIndex(c.index);
        view->bm.fill(kMarker);
        box->onClick(box);
        EXPECT_EQ(s->skyOption, c.id);
        EXPECT_EQ(s->ini->readIniI("sky orientation", 999), c.id);
        EXPECT_DOUBLE_EQ(view->sky->centreLong, c.bearing) << c.id;
        EXPECT_DOUBLE_EQ(view->sky->centreLat, 40);
        EXPECT_FALSE(box->isVisible());
        EXPECT_NE(view->bm.pixel(0, 0), kMarker);
    }

    // Another sender is not the selector: nothing changes.
    box->setCurrentIndex(4);
    box->onClick(nullptr);
    EXPECT_EQ(s->skyOption, 315);
}

// Clicks and moves in each mode: left closes and another button shows the set-up in saver and
// wall modes only; the bearing line opens the selector in every mode; with "quit on move" a
// horizontal move of more than 4 pixels closes, the first move only records where the mouse is.
TEST_F(SkyViewTest, SaverAndWallMouseRules)
{
    enum Mode { normal, saver, wall };
    struct Case {
        Mode mode;
        bool quitOnMove;
        std::vector<QPoint> moves;
        bool closedByMoves;
        const char* why;
    };
    const Case cases[] = {
        {normal, true, {{100, 50}, {200, 50}}, false, "a normal window never closes"},
        {saver, true, {{100, 50}, {104, 50}, {108, 90}, {104, 10}}, false, "4 pixels and vertical moves: open"},
        {saver, true, {{100, 50}, {105, 50}}, true, "5 pixels close"},
        {wall, true, {{100, 50}, {95, 50}}, true, "the same in the wall display, either way"},
        {saver, false, {{100, 50}, {200, 50}}, false, "quit on move off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TskyView* view = page();
        isSaver = c.mode == saver;
        sunBase->setIsWall(c.mode == wall);
        sunBase->quitOnMove = c.quitOnMove;
        QWidget setup(main.get());
        setup.hide();
        view->setupwin = &setup;

        for (QPoint p : c.moves) mouse(view, QEvent::MouseMove, Qt::NoButton, p);
        settle();
        EXPECT_EQ(!main->isVisible(), c.closedByMoves);
        if (c.closedByMoves) continue;

        // The bearing line opens the selector whatever the mode, and closes nothing.
        mouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, view->sky->sunMoonBox.center());
        settle();
        EXPECT_TRUE(view->skyBox->isVisible());
        EXPECT_TRUE(main->isVisible());
        view->skyBox->hidePopup();
        view->skyBox->hide();

        mouse(view, QEvent::MouseButtonRelease, Qt::RightButton, {20, 20});
        settle();
        EXPECT_EQ(setup.isVisible(), c.mode != normal);
        EXPECT_TRUE(main->isVisible());
        mouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, {20, 20});
        settle();
        EXPECT_EQ(main->isVisible(), c.mode == normal);
        view->setupwin = nullptr;
    }
}

TEST_F(SkyViewTest, HandCursorOverTheBearingLineOnly)
{
    TskyView* view = page();
    mouse(view, QEvent::MouseMove, Qt::NoButton, view->sky->sunMoonBox.center());
    EXPECT_EQ(view->cursor().shape(), Qt::PointingHandCursor);
    mouse(view, QEvent::MouseMove, Qt::NoButton, {10, 10});
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
}

// The page at full HD on the generated data, night and day, saved for a look; skipped where the
// data were not built.
TEST_F(SkyViewTest, FullHdPageOnTheGeneratedData)
{
    const QString built = QStringLiteral(TOLVERN_BINARY_DIR "/data/");
    if (!QFile::exists(built + "Brivane75-1920.db")) GTEST_SKIP() << "no generated data";
    for (const char* name : {"Brivane75-1920.db", "timezones.db"})
        ASSERT_TRUE(QFile::copy(built + name, install + "data/" + name));
    struct Moment {
        int month, day, hour;
        const char* file;
    } moments[] = {{1, 24, 22, "skyview-night.png"}, {6, 21, 12, "skyview-day.png"}};
    for (const Moment& m : moments) {
        TskyView* view = page(QSize(1920, 1080));
        sunBase->setGmt(ClockTest::at(2024, m.month, m.day, m.hour, 0, 3));
        view->sky->setView(m.month == 1 ? 180 : sunBase->sun->sunBearing(), 40);
        view->redraw();
        const QImage picture = view->bm;
        const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        saveShot(shown, m.file);
        ASSERT_EQ(shown.size(), QSize(1920, 1080));
        EXPECT_EQ(shown, picture.convertToFormat(QImage::Format_RGB32)) << "the page shows its picture";
        if (m.month == 1) {
            // Stars: white squares of 4 pixels in the sky above the horizon.
            int white = 0;
            for (int y = 0; y < 500; ++y)
                for (int x = 0; x < 1920; ++x)
                    if (shown.pixel(x, y) == 0xFFFFFFFF) ++white;
            EXPECT_GT(white, 400);
        }
    }
}
