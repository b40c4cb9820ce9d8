// The toolkit from the keyboard: Tab and Shift+Tab in reading order, the focus frame, Space and
// Enter on buttons and check boxes, arrows in option boxes and tab strips, the keys that switch
// tabs from inside a page, and the grid's current cell with its editor.
#include "i_Edit.h"
#include "i_Grid.h"
#include "i_Tabs.h"
#include "test_base_support.h"
#include "test_fields_support.h"
#include "test_grid_support.h"

#include <QApplication>
#include <QTest>
#include <memory>
#include <vector>

using namespace widgets;

namespace {

// Blue pixels of the focus frame along the control's left edge.
int frameInk(QWidget* w)
{
    const QImage img = wtest::shot(w);
    return wtest::count(img, QRect(0, 0, 2, img.height()), clBlue, 40);
}

QWidget* focused() { return QApplication::focusWidget(); }

// Presses Tab (or Shift+Tab) on the focused control and returns where the focus went.
QWidget* tab(bool forward = true)
{
    QWidget* from = focused();
    if (!from)
        return nullptr;
    QTest::keyClick(from, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
    return focused();
}

} // namespace

TEST(Keyboard, TabWalksAPageInReadingOrderSkippingHiddenDisabledAndInnerParts)
{
    fieldstest::Window win(500, 300);
    auto* strip = new Ttabs(&win.w);
    strip->SetBounds(0, 0, 499, 300);
    strip->add(QStringLiteral("Page"));
    auto* page = new QWidget;
    strip->gettab(0)->setPage(page);
    // Made in an order unlike the page's lines: the walk follows the lines, left to right.
    auto* combo = new TcomboBox(page);
    combo->setGeometry(200, 60, 120, 20);
    auto* box = new TcheckBox(page);
    box->move(10, 62);
    auto* button = new Tbutton(page);
    button->setCaption(QStringLiteral("Go"));
    button->setGeometry(10, 10, 60, 20);
    auto* edit = new Tedit(page);
    edit->setGeometry(200, 12, 100, 20);
    auto* panel = new QWidget(page);   // a container: its controls take its place
    panel->setGeometry(0, 100, 400, 60);
    auto* inner = new Tedit(panel);
    inner->setGeometry(10, 5, 80, 20);
    auto* options = new ToptionBox(panel);
    options->add(QStringLiteral("one"));
    options->move(200, 5);
    auto* hidden = new Tbutton(page);
    hidden->setGeometry(100, 10, 40, 20);
    hidden->hide();
    auto* disabled = new Tbutton(page);
    disabled->setGeometry(120, 62, 40, 20);
    disabled->setEnabled(false);
    edit->show();
    panel->show();
    QCoreApplication::processEvents();

    const QList<QWidget*> expected{strip, button, edit, box, combo, inner, options};
    EXPECT_EQ(readingOrder(&win.w), expected);

    strip->setFocus(Qt::TabFocusReason);
    QList<QWidget*> forward{focused()};
    for (int i = 0; i < expected.size(); ++i)
        forward << tab();
    EXPECT_EQ(forward, expected + QList<QWidget*>{strip}) << "Tab walks the lines and wraps round";
    QList<QWidget*> back{focused()};
    for (int i = 0; i < expected.size(); ++i)
        back << tab(false);
    QList<QWidget*> reversed(expected.rbegin(), expected.rend());
    EXPECT_EQ(back, QList<QWidget*>{strip} + reversed) << "Shift+Tab walks them backwards";
}

TEST(Keyboard, SpaceAndEnterPressAButtonAndToggleACheckBoxWithTheFrameShown)
{
    fieldstest::Window win(300, 200);
    auto* button = new Tbutton(&win.w);
    button->setCaption(QStringLiteral("Apply"));
    button->setGeometry(10, 10, 80, 22);
    auto* toggle = new Tbutton(&win.w);
    toggle->isStateBut = true;
    toggle->setGeometry(10, 40, 80, 22);
    auto* box = new TcheckBox(&win.w);
    box->setCaption(QStringLiteral("Show seconds"));
    box->move(10, 80);
    int clicks = 0, toggles = 0, boxClicks = 0;
    button->onClick = [&](QObject*) { ++clicks; };
    toggle->onClick = [&](QObject*) { ++toggles; };
    box->onClick = [&](QObject*) { ++boxClicks; };
    QCoreApplication::processEvents();

    for (QWidget* w : std::initializer_list<QWidget*>{button, box}) {
        EXPECT_EQ(frameInk(w), 0) << "no frame without the focus";
        w->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(w->hasFocus());
        EXPECT_GT(frameInk(w), w->height()) << "the focus frame shows";
    }

    const Qt::Key keys[] = {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter};
    for (Qt::Key k : keys) {
        SCOPED_TRACE(k);
        const int before = clicks;
        QTest::keyClick(button, k);
        EXPECT_EQ(clicks, before + 1);
        const bool checked = box->checked();
        QTest::keyClick(box, k);
        EXPECT_NE(box->checked(), checked);
        const int state = toggle->state();
        QTest::keyClick(toggle, k);
        EXPECT_NE(toggle->state(), state) << "a toggle button changes its state";
    }
    EXPECT_EQ(boxClicks, 3);
    EXPECT_EQ(toggles, 3);
    QTest::keyClick(button, Qt::Key_A);
    EXPECT_EQ(clicks, 3) << "other keys do nothing";
}

TEST(Keyboard, ArrowsMoveTheChoiceOfAnOptionBox)
{
    fieldstest::Window win(300, 200);
    auto* options = new ToptionBox(&win.w);
    for (const char* s : {"sun", "moon", "stars"})
        options->add(QString::fromLatin1(s));
    QList<int> clicked;
    options->onClick = [&](QObject*) { clicked << options->itemIndex(); };
    options->setFocus(Qt::TabFocusReason);
    struct Case {
        Qt::Key key;
        int index;
    };
    const Case cases[] = {{Qt::Key_Down, 0}, {Qt::Key_Down, 1}, {Qt::Key_Right, 2}, {Qt::Key_Down, 2},
                          {Qt::Key_Up, 1},   {Qt::Key_Left, 0}, {Qt::Key_Up, 0}};
    for (const Case& c : cases) {
        QTest::keyClick(options, c.key);
        EXPECT_EQ(options->itemIndex(), c.index) << c.key;
    }
    EXPECT_EQ(clicked, (QList<int>{0, 1, 2, 1, 0})) << "a move is a choice; none at the ends";
}

TEST(Keyboard, TabStripsSwitchByArrowsAndByControlKeysFromInsideTheirPages)
{
    // A strip does not own its pages: the test keeps them past the strip.
    std::vector<std::unique_ptr<QWidget>> pages;
    fieldstest::Window win(500, 300);
    auto* strip = new Ttabs(&win.w);
    strip->SetBounds(0, 0, 499, 300);
    QList<Tedit*> edits;
    for (const char* name : {"General", "Map", "Hidden", "Sky"}) {
        Ttab* t = strip->add(QString::fromLatin1(name));
        pages.push_back(std::make_unique<QWidget>());
        auto* e = new Tedit(pages.back().get());
        e->setGeometry(10, 10, 100, 20);
        edits << e;
        t->setPage(pages.back().get());
    }
    strip->gettab(2)->enabled = false;   // not in the row: passed over
    strip->redraw();
    auto sel = [&] { return strip->getname(strip->selected()->index); };

    strip->setFocus(Qt::TabFocusReason);
    EXPECT_GT(wtest::count(wtest::shot(strip), strip->selected()->tabbox, clBlue, 40), 0)
        << "the focused strip frames its selected tab";
    QTest::keyClick(strip, Qt::Key_Right);
    EXPECT_EQ(sel(), QStringLiteral("Map"));
    QTest::keyClick(strip, Qt::Key_Right);
    EXPECT_EQ(sel(), QStringLiteral("Sky"));
    QTest::keyClick(strip, Qt::Key_Right);
    EXPECT_EQ(sel(), QStringLiteral("Sky")) << "the arrows stop at the ends";
    QTest::keyClick(strip, Qt::Key_Left);
    EXPECT_EQ(sel(), QStringLiteral("Map"));

    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* tab;
    };
    const Case cases[] = {{Qt::Key_Tab, Qt::ControlModifier, "Sky"},
                          {Qt::Key_Tab, Qt::ControlModifier, "General"},
                          {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "Sky"},
                          {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, "Map"},
                          {Qt::Key_PageDown, Qt::ControlModifier, "Sky"},
                          {Qt::Key_PageUp, Qt::ControlModifier, "Map"},
                          {Qt::Key_PageUp, Qt::ControlModifier, "General"}};
    for (const Case& c : cases) {
        Tedit* e = edits[strip->selected()->index];
        e->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(e->hasFocus());
        QTest::keyClick(e, c.key, c.mods);
        EXPECT_EQ(sel(), QString::fromLatin1(c.tab)) << c.key << " " << c.mods;
    }
}

TEST(Keyboard, TheGridsKeysMoveTheCurrentCellAndEditIt)
{
    std::vector<QStringList> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back({QStringLiteral("n%1").arg(i), QString::number(i)});
    gridtest::GridWindow w({{"name", 1}, {"size", 2}}, rows);
    Tgrid* g = w.grid;
    g->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(g->hasFocus());
    const int page = g->visibleRowCount();
    ASSERT_LT(page, 39);
    struct Case {
        Qt::Key key;
        int col, row;
    };
    const Case cases[] = {{Qt::Key_Down, 0, 1},  {Qt::Key_Right, 1, 1},        {Qt::Key_Right, 1, 1},
                          {Qt::Key_Up, 1, 0},    {Qt::Key_Up, 1, 0},           {Qt::Key_PageDown, 1, page},
                          {Qt::Key_End, 1, 39},  {Qt::Key_PageUp, 1, 39 - page}, {Qt::Key_Home, 1, 0},
                          {Qt::Key_Left, 0, 0}};
    for (const Case& c : cases) {
        QTest::keyClick(g, c.key);
        EXPECT_EQ(g->currentCol(), c.col) << c.key;
        EXPECT_EQ(g->currentRow(), c.row) << c.key;
        if (c.key == Qt::Key_End)
            EXPECT_GT(g->topRow(), 1) << "the current cell is scrolled into view";
    }

    // F2 edits, Esc cancels: nothing is handed on and the keys come back to the grid.
    QTest::keyClick(g, Qt::Key_Down);
    QTest::keyClick(g, Qt::Key_F2);
    Tedit* ed = g->inPlaceEditor();
    ASSERT_TRUE(ed->isVisible());
    EXPECT_TRUE(ed->hasFocus());
    EXPECT_EQ(ed->text(), QStringLiteral("n1"));
    QTest::keyClicks(ed, QStringLiteral("x"));
    QTest::keyClick(ed, Qt::Key_Escape);
    EXPECT_FALSE(ed->isVisible());
    EXPECT_TRUE(g->hasFocus());
    EXPECT_EQ(w.owner.commits, 0);

    // Enter edits, Enter in the editor commits and gives the keys back.
    QTest::keyClick(g, Qt::Key_Return);
    ASSERT_TRUE(ed->isVisible());
    ed->selectAll();
    QTest::keyClicks(ed, QStringLiteral("renamed"));
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_EQ(w.owner.commits, 1);
    EXPECT_EQ(w.owner.value(0, 1), QStringLiteral("renamed"));
    EXPECT_TRUE(g->hasFocus());
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(g->currentRow(), 2);
}

namespace {

// A strip whose first tab holds a page with a strip of its own, and a second plain page: the
// set-up's shape. Each inner page has a check box and an edit; the second outer page a button.
struct NestedStrips {
    std::vector<std::unique_ptr<QWidget>> pages;   // a strip does not own its pages
    fieldstest::Window win{500, 320};
    Ttabs* outer = new Ttabs(&win.w);
    TtabPage* options = nullptr;
    Ttabs* inner = nullptr;
    QList<TcheckBox*> boxes;
    QList<Tedit*> edits;
    Tbutton* other = nullptr;

    NestedStrips()
    {
        outer->SetBounds(0, 0, 499, 320);
        pages.push_back(std::make_unique<TtabPage>(nullptr));
        options = static_cast<TtabPage*>(pages.back().get());
        outer->add(QStringLiteral("Options"))->setPage(options);
        inner = options->tabs();
        for (const char* name : {"General", "Map", "Sky"}) {
            pages.push_back(std::make_unique<QWidget>());
            QWidget* p = pages.back().get();
            auto* box = new TcheckBox(p);
            box->setCaption(QStringLiteral("Use 24 hour time format"));
            box->move(10, 10);
            auto* e = new Tedit(p);
            e->setGeometry(10, 40, 100, 20);
            boxes << box;
            edits << e;
            inner->add(QString::fromLatin1(name))->setPage(p);
        }
        pages.push_back(std::make_unique<QWidget>());
        other = new Tbutton(pages.back().get());
        other->setCaption(QStringLiteral("Import"));
        other->setGeometry(10, 10, 80, 20);
        outer->add(QStringLiteral("Locations"))->setPage(pages.back().get());
        options->doResize();
        QCoreApplication::processEvents();
    }
    QString innerName() const { return inner->getname(inner->selected()->index); }
};

} // namespace

TEST(Keyboard, ArrowsOnAControlOfAPageLeaveTheTabsAlone)
{
    NestedStrips s;
    TcheckBox* box = s.boxes[0];
    box->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(box->hasFocus());
    for (Qt::Key k : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Right}) {
        QTest::keyClick(box, k);
        EXPECT_EQ(s.innerName(), QStringLiteral("General")) << k;
        EXPECT_EQ(s.outer->selected()->index, 0) << k;
        EXPECT_EQ(focused(), box) << "the focus stays on the box";
    }
    // On the strip itself the arrows still switch.
    s.inner->setFocus(Qt::TabFocusReason);
    QTest::keyClick(s.inner, Qt::Key_Right);
    EXPECT_EQ(s.innerName(), QStringLiteral("Map"));
    EXPECT_EQ(focused(), s.inner);
}

TEST(Keyboard, ControlTabMovesTheInnermostStripAndTheFocusIntoItsPage)
{
    NestedStrips s;
    s.edits[0]->setFocus(Qt::TabFocusReason);
    // From a control of a page: the inner strip moves and the focus goes to the first control of
    // the page shown, time after time; the outer strip stays.
    const char* expected[] = {"Map", "Sky", "General", "Map"};
    for (const char* name : expected) {
        QWidget* from = focused();
        ASSERT_NE(from, nullptr);
        QTest::keyClick(from, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(s.innerName(), QString::fromLatin1(name));
        EXPECT_EQ(s.outer->selected()->index, 0) << "still on the options";
        EXPECT_EQ(focused(), s.boxes[s.inner->selected()->index]) << "the focus is in the page shown";
    }
    QTest::keyClick(focused(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(s.innerName(), QStringLiteral("General"));
    EXPECT_EQ(focused(), s.boxes[0]);

    // From the inner strip itself: it moves and keeps the focus.
    s.inner->setFocus(Qt::TabFocusReason);
    QTest::keyClick(s.inner, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(s.innerName(), QStringLiteral("Map"));
    EXPECT_EQ(focused(), s.inner);

    // From the outer strip: the outer one moves; its page's control takes the focus only when the
    // focus was inside the page that went.
    s.outer->setFocus(Qt::TabFocusReason);
    QTest::keyClick(s.outer, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(s.outer->selected()->index, 1);
    EXPECT_EQ(focused(), s.outer);
    s.outer->setSelected(s.outer->gettab(0));
    s.boxes[1]->setFocus(Qt::TabFocusReason);
    s.outer->setSelected(s.outer->gettab(1));
    EXPECT_EQ(focused(), s.other) << "a page hidden with the focus hands it to the page shown";
}

TEST(Keyboard, TheFocusedStripIsMarkedVisibly)
{
    NestedStrips s;
    Ttabs* strip = s.inner;
    strip->setFocus(Qt::MouseFocusReason);   // focused, without the keyboard's mark
    const QImage plain = wtest::shot(strip);
    strip->clearFocus();
    strip->setFocus(Qt::TabFocusReason);
    const QImage marked = wtest::shot(strip);
    ASSERT_EQ(plain.size(), marked.size());
    const QRect box = strip->selected()->tabbox;
    int differ = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const QColor a(plain.pixel(x, y)), b(marked.pixel(x, y));
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 40)
                ++differ;
        }
    EXPECT_GT(differ, box.width() * box.height() / 3) << "the mark covers much of the selected tab";
    strip->clearFocus();
    const QImage after = wtest::shot(strip);
    EXPECT_EQ(after, plain) << "the mark goes with the focus";
}

// A control the program gives the focus before its window is active (the page strip as the
// window opens) shows the mark once the window is: nothing but a click hides it.
TEST(Keyboard, AControlFocusedBeforeItsWindowOpensShowsTheMark)
{
    QWidget top;
    top.resize(300, 200);
    auto* strip = new Ttabs(&top);
    strip->SetBounds(0, 0, 299, 200);
    strip->add(QStringLiteral("Map"));
    strip->add(QStringLiteral("Clock"));
    auto* button = new Tbutton(&top);
    button->setCaption(QStringLiteral("Go"));
    button->setGeometry(10, 100, 60, 22);
    strip->setFocus();   // before the window shows, as at the start
    top.show();
    QApplication::setActiveWindow(&top);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
    ASSERT_TRUE(QTest::qWaitFor([strip] { return strip->hasFocus(); }, 2000));
    EXPECT_TRUE(showsFocusFrame(strip));
    const QImage marked = wtest::shot(strip);
    button->setFocus(Qt::TabFocusReason);
    const QImage plain = wtest::shot(strip);
    EXPECT_NE(marked, plain) << "the strip shows its mark";
    // a click's focus shows none, the window active again or not
    strip->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(showsFocusFrame(strip));
}

// When a pop-up closes the focus goes back to the strip, but the window manager may not have made
// the window active again when the next key comes: the arrow still moves the strip, at once.
TEST(Keyboard, TheStripsArrowsActWhileItsWindowIsNotYetActiveAgain)
{
    fieldstest::Window win(300, 200);
    auto* strip = new Ttabs(&win.w);
    strip->SetBounds(0, 0, 299, 200);
    for (const char* name : {"Map", "Clock", "Sky"})
        strip->add(QString::fromLatin1(name));
    auto* button = new Tbutton(strip);
    button->setGeometry(10, 100, 60, 22);
    strip->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(strip->hasFocus());
    QApplication::setActiveWindow(nullptr);   // the pop-up's window gone, the window not yet active
    ASSERT_EQ(win.w.focusWidget(), strip);
    QTest::keyClick(strip, Qt::Key_Right);
    EXPECT_EQ(strip->selected()->index, 1);
    QTest::keyClick(strip, Qt::Key_Right);
    EXPECT_EQ(strip->selected()->index, 2);
    // An arrow a control of the page left unused still leaves the strip alone.
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Left);
    EXPECT_EQ(strip->selected()->index, 2);
}
