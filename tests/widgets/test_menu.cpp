// The pop-up menu: runs ended by keys, the mouse and clicks outside; sub-menus walked by keys;
// separators, headings and two-part captions; check marks toggled in place; scrolling levels.
#include "i_Edit_dialog.h"
#include "i_Edit_fields.h"
#include "i_Edit_hint.h"
#include "i_Edit_menu.h"
#include "i_Tabs.h"
#include "test_base_support.h"
#include "test_dialog_support.h"

using namespace widgets;
using namespace dialogtest;

namespace {

// File: Open, Recent > (a, b, c), separator, a heading, Close.
struct FileMenu {
    // The QRect is the box the menu opens against; the side-aligned test below shows its top
    // setting how far down the menu may reach.
    TPopMenu m{QRect(100, 80, 60, 20)};
    // Pointers to the items are kept so the cases can check results against them and aim clicks
    // with at().
    TPopMenuItem *open, *recent, *sep, *heading, *close;
    QList<int> results;
    FileMenu()
    {
        // Ids are Open 1, Recent 2, the separator 3, the heading -5 and Close 4; every choosable
        // id is positive, so a 0 in the cases means no choice.
        open = m.root->add(QStringLiteral("Open"), 1);
        recent = m.root->add(QStringLiteral("Recent"), 2);
        // The sub-level gets ids 20 to 22, so getitem(1), "file 1", is id 21.
        for (int i = 0; i < 3; ++i)
            recent->add(QStringLiteral("file %1").arg(i), 20 + i);
        // The separator test shows that the "-" caption becomes a disabled item of height 2 with
        // its caption cleared.
        sep = m.root->add(QStringLiteral("-"), 3);
        // The heading is added with a negative id; the tests below treat it as disabled, so keys
        // pass over it and clicks on it do nothing.
        heading = m.root->add(QStringLiteral("Heading"), -5);
        // This is a two-part caption: the part after the bar is drawn separately to the right,
        // which SeparatorsHeadingsAndTwoPartCaptions checks by colour.
        close = m.root->add(QStringLiteral("Close|Ctrl+W"), 4);
        // This collects the id of each choice made through the menu's own event; the mouse test
        // shows that an item with its own onResult gets the event instead.
        m.onResult = [this](QObject* s) { results << static_cast<TPopMenuItem*>(s)->id; };
    }
    // The item's centre in the menu's coordinates.
    QPoint at(const TPopMenuItem* it) const { return QPoint(it->box.center().x(), it->box.y() + it->h / 2); }
};

// A menu with no items returns false without showing anything, so no pop-up is ever registered.
TEST(TPopMenu, AnEmptyMenuReturnsAtOnce)
{
    Page page;
    TPopMenu m(QRect(10, 10, 10, 10));
    EXPECT_FALSE(m.execute());
    EXPECT_EQ(dismissMan->count(), 0);
    EXPECT_EQ(m.dialogue(), nullptr) << "nothing was shown";
}

// Walks from a closed menu: the first Down lands on Open, so in "past separator and heading" the
// three Downs go Open, Recent, then skip the separator and heading to Close (id 4).
TEST(TPopMenu, KeysWalkTheItemsAndTheSubMenus)
{
    Page page;
    struct Case {
        const char* name;
        QList<int> keys;      // on the top level; 0 marks where the sub-menu opens and the rest go there
        bool chosen;
        int id;
    } cases[] = {
        {"Down Enter", {Qt::Key_Down, Qt::Key_Return}, true, 1},
        {"past separator and heading", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, true, 4},
        {"Up stops at the first", {Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_Space}, true, 1},
        {"Right into the sub-menu", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, 0, Qt::Key_Down, Qt::Key_Return},
         true, 21},
        {"Enter into the sub-menu", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return, 0, Qt::Key_Return}, true, 20},
        {"Left back, then Up", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, 0, Qt::Key_Left}, true, 1},
        {"Esc", {Qt::Key_Down, Qt::Key_Escape}, false, 0},
        {"Tab leaves without a choice", {Qt::Key_Down, Qt::Key_Tab}, false, 0},
    };
    for (const Case& c : cases) {
        FileMenu f;
        Watchdog dog;
        int levels = 0;
        soon([&] {
            // This is the index of the 0 marker, or -1 when the keys never leave the top level.
            const int split = int(c.keys.indexOf(0));
            // The key just before the marker opens the sub-menu and is held back. For {Down, Down,
            // Right, 0, Down, Return}, split is 3, top is {Down, Down}, Right is sent last, and
            // {Down, Return} go to the sub-menu, choosing id 21.
            const QList<int> top = split < 0 ? c.keys : c.keys.mid(0, split - 1);
            for (int k : top)
                key(&f.m, k);
            // Without a sub-menu the top-level keys alone end the run.
            if (split < 0)
                return;
            soon([&, split] {
                TPopMenu* sub = f.m.subMenu();
                ASSERT_NE(sub, nullptr) << c.name;
                // Inside the sub-menu's run the parent and the sub-menu are both registered, so
                // this count should be 2.
                levels = dismissMan->count();
                // A sub-menu opened by keys starts on its first item, which is why one Down then
                // reaches "file 1".
                EXPECT_EQ(sub->overItem(), f.recent->getitem(0)) << c.name << ": the first item is under the keys";
                for (int k : c.keys.mid(split + 1))
                    key(sub, k);
                // Back on the top level when the sub-menu closed without a choice: choose there.
                QTimer::singleShot(50, &f.m, [&] {
                    if (f.m.dialogue() && f.m.dialogue()->host() && !f.m.subMenu()) {
                        key(&f.m, Qt::Key_Up);
                        key(&f.m, Qt::Key_Return);
                    }
                });
            });
            // This key is sent last because it starts the sub-menu's nested run and returns only
            // when that run ends, so the handler above must already be queued.
            key(&f.m, c.keys.at(split - 1));   // opens the sub-menu: a nested run
        });
        // execute blocks in the menu's run; the queued lambdas run inside it.
        EXPECT_EQ(f.m.execute(), c.chosen) << c.name;
        EXPECT_EQ(f.m.result() ? f.m.result()->id : 0, c.id) << c.name;
        // A choice raises onResult exactly once, and Esc or Tab raises it never.
        EXPECT_EQ(f.results, c.chosen ? QList<int>{c.id} : QList<int>{}) << c.name << ": onResult once";
        // levels is only filled in by the sub-menu cases.
        if (c.keys.contains(0))
            EXPECT_EQ(levels, 2) << c.name << ": the sub-menu runs above its parent";
        EXPECT_EQ(dismissMan->count(), 0) << c.name;
    }
}

TEST(TPopMenu, TheMouseChoosesAndAClickOutsideCloses)
{
    Page page;
    {
        FileMenu f;
        int own = 0;
        // The item's own handler takes the place of the menu's onResult for that item.
        f.close->onResult = [&](QObject*) { ++own; };
        Watchdog dog;
        soon([&] { click(&f.m, f.at(f.close)); });
        EXPECT_TRUE(f.m.execute());
        EXPECT_EQ(f.m.result(), f.close);
        EXPECT_EQ(own, 1) << "the item's own event";
        EXPECT_TRUE(f.results.isEmpty()) << "instead of the menu's";
    }
    {
        FileMenu f;
        Watchdog dog;
        soon([&] {
            // Neither click ends the run; only the click outside does, so execute returns false
            // with no result.
            click(&f.m, f.at(f.sep));       // a separator cannot be chosen
            click(&f.m, f.at(f.heading));   // nor a heading
            clickOutside(&page.w);
        });
        EXPECT_FALSE(f.m.execute());
        EXPECT_EQ(f.m.result(), nullptr);
    }
}

TEST(TPopMenu, TheMouseOpensASubMenuAndAClickOutsideClosesEveryLevel)
{
    Page page;
    struct Case {
        const char* name;
        bool pick;
    } cases[] = {{"pick in the sub-menu", true}, {"click outside", false}};
    for (const Case& c : cases) {
        FileMenu f;
        Watchdog dog;
        int levels = 0;
        soon([&] {
            // This is queued before the click at 150, because that click opens the sub-menu's
            // nested run and this must run inside it.
            soon(&f.m, [&] {
                TPopMenu* sub = f.m.subMenu();
                ASSERT_NE(sub, nullptr) << c.name;
                levels = dismissMan->count();
                if (c.pick)
                    click(sub, f.at(f.recent->getitem(1)));
                else
                    clickOutside(&page.w);
            });
            click(&f.m, f.at(f.recent));
        });
        EXPECT_EQ(f.m.execute(), c.pick) << c.name;
        EXPECT_EQ(levels, 2) << c.name;
        EXPECT_EQ(f.results, c.pick ? QList<int>{21} : QList<int>{}) << c.name;
        EXPECT_EQ(dismissMan->count(), 0) << c.name;
    }
}

TEST(TPopMenu, HintsAndSubMenusShowInTheSideWindow)
{
    Page page;
    FileMenu f;
    f.open->hint = QStringLiteral("Opens a file");
    Watchdog dog;
    bool hintShown = false, previewShown = false, hiddenOverPlain = false;
    QSize hintSize, previewSize;
    soon([&] {
        move(&f.m, f.at(f.open));
        // Only this first read checks for a side window; the later reads rely on the one made for
        // the hint.
        hintShown = f.m.sideWindow() && f.m.sideWindow()->isVisible();
        hintSize = f.m.sideWindow() ? f.m.sideWindow()->size() : QSize();
        move(&f.m, f.at(f.recent));
        // Recent has no hint but has children, so the side window previews its three items, making
        // the height three item heights.
        previewShown = f.m.sideWindow()->isVisible();
        previewSize = f.m.sideWindow()->size();
        move(&f.m, f.at(f.close));
        // Close has neither a hint nor children, so the side window is hidden.
        hiddenOverPlain = !f.m.sideWindow()->isVisible();
        key(&f.m, Qt::Key_Escape);
    });
    f.m.execute();
    EXPECT_TRUE(hintShown);
    EXPECT_EQ(hintSize.height(), uiPx(16));
    EXPECT_TRUE(previewShown);
    EXPECT_EQ(previewSize.height(), 3 * f.recent->getitem(0)->h) << "the sub-level drawn from its first item";
    EXPECT_TRUE(hiddenOverPlain);
}

TEST(TPopMenu, SeparatorsHeadingsAndTwoPartCaptions)
{
    Page page;
    FileMenu f;
    Watchdog dog;
    // The sizes are read after a run that ends at once with Esc.
    soon([&] { key(&f.m, Qt::Key_Escape); });
    f.m.execute();
    EXPECT_EQ(f.sep->h, 2);
    EXPECT_FALSE(f.sep->enabled);
    EXPECT_TRUE(f.sep->caption.isEmpty());
    EXPECT_EQ(f.heading->h, uiPx(12));
    EXPECT_FALSE(f.heading->enabled);
    // "Close|Ctrl+W": the part after the bar in blue, right of the first part.
    const QImage img = f.m.image();
    // This is the full-width strip of the Close row in the menu's image.
    const QRect item(0, f.close->box.y(), img.width(), f.close->h);
    // firstEnd is the width of "Close " plus uiPx(4). More than five pixels near 0xFF0000 must lie
    // right of it, and none left of firstEnd - 2, which leaves two pixels of slack.
    const int firstEnd = QFontMetrics(uiFont()).horizontalAdvance(QStringLiteral("Close ")) + uiPx(4);
    EXPECT_GT(wtest::count(img, QRect(firstEnd, item.y(), img.width() - firstEnd, item.height()), 0xFF0000, 90), 5);
    EXPECT_EQ(wtest::count(img, QRect(0, item.y(), firstEnd - 2, item.height()), 0xFF0000, 90), 0);
    // A sub-menu item carries the arrow strip.
    EXPECT_GT(f.recent->box.width(), QFontMetrics(uiFont()).horizontalAdvance(QStringLiteral("Recent")) + uiPx(12));
}

TEST(TPopMenu, ChecksToggleInPlaceAndKeepTheMenuOpen)
{
    Page page;
    TPopMenu m(QRect(100, 80, 60, 20));
    TPopMenuItem* a = m.root->add(QStringLiteral("Grid"), 1);
    TPopMenuItem* b = m.root->add(QStringLiteral("Labels"), 2);
    // With checks on, a click toggles the item in place instead of choosing it.
    a->setWithcheck(true);
    b->setWithcheck(true);
    b->setChecked(true);
    QList<int> toggled;
    m.onCheck = [&](QObject* s) { toggled << static_cast<TPopMenuItem*>(s)->id; };
    Watchdog dog;
    bool open = false;
    TColor aColour = 0, bColour = 0;
    soon([&] {
        click(&m, QPoint(a->box.center().x(), a->box.y() + a->h / 2));
        click(&m, QPoint(b->box.center().x(), b->box.y() + b->h / 2));
        // After both toggles the menu is still hosted, so a toggle never ends the run.
        open = m.dialogue()->host() != nullptr;
        aColour = a->fontcolour;
        bColour = b->fontcolour;
        key(&m, Qt::Key_Escape);
    });
    EXPECT_FALSE(m.execute()) << "toggling chooses nothing";
    EXPECT_TRUE(open);
    EXPECT_EQ(toggled, (QList<int>{1, 2}));
    EXPECT_TRUE(a->checked());
    EXPECT_FALSE(b->checked());
    EXPECT_EQ(aColour, TColor(0x006400)) << "checked: green";
    EXPECT_EQ(bColour, TColor(0x000064)) << "unchecked: dark red";
}

TEST(TPopMenu, ALongMenuScrollsWithItsBands)
{
    Page page;
    // Forty items opening near the top cannot all fit, so the menu scrolls between a top band and
    // a bottom band.
    TPopMenu m(QRect(100, 20, 60, 20));
    for (int i = 0; i < 40; ++i)
        m.root->add(QStringLiteral("item %1").arg(i), i + 1);
    Watchdog dog;
    int firstBottom = -1, afterBottom = -1, afterTop = -1, backTop = -1, walkedTop = -1;
    TColor topBandAtStart = 0;
    soon([&] {
        firstBottom = m.bottomIndex();
        // At the start topIndex is 0, so the top band at (2,2) is drawn in the inactive level
        // colour.
        topBandAtStart = wtest::pixel(m.image(), 2, 2);
        // A click uiPx(6) above the bottom edge hits the bottom band and scrolls down by at least
        // one item.
        click(&m, QPoint(m.width() / 2, m.height() - uiPx(6)));   // bottom band
        afterBottom = m.bottomIndex();
        afterTop = m.root->topIndex;
        // A click on the top band scrolls back exactly one item.
        click(&m, QPoint(m.width() / 2, uiPx(6)));   // top band
        backTop = m.root->topIndex;
        // 45 Downs is more than the 40 items; the selection stops on the last one (id 40) and
        // scrolls it into view.
        for (int i = 0; i < 45; ++i)
            key(&m, Qt::Key_Down);   // to the last item and no further, scrolling it into view
        walkedTop = m.root->topIndex;
        key(&m, Qt::Key_Return);
    });
    EXPECT_TRUE(m.execute());
    EXPECT_TRUE(m.root->hasscroll);
    EXPECT_LE(m.height(), m.maxheight());
    EXPECT_LT(firstBottom, 39);
    EXPECT_NEAR(int(topBandAtStart), int(os->levelcolour(3)), 0x030303) << "the top band is inactive at the start";
    EXPECT_GT(afterBottom, firstBottom) << "at least one more item shows";
    EXPECT_GT(afterTop, 0);
    EXPECT_EQ(backTop, afterTop - 1);
    EXPECT_GT(walkedTop, 0);
    EXPECT_TRUE(m.root->bottomOfList);
    EXPECT_EQ(m.result()->id, 40);
}

TEST(TPopMenu, BesideABoxTheMenuUsesTheRoomDownToTheWorkAreaBottom)
{
    Page page;
    // The work area is used when the platform gives one, otherwise the whole screen.
    const QRect area = Tos::workarea().isValid() ? Tos::workarea() : screenRect();
    TPopMenu m(QRect(100, area.bottom() - 200, 60, 20));
    m.sidealigned = true;
    for (int i = 0; i < 30; ++i)
        m.root->add(QStringLiteral("item %1").arg(i), i + 1);
    Watchdog dog;
    soon([&] { key(&m, Qt::Key_Escape); });
    m.execute();
    // With sidealigned the room runs from the box's top to the area's end. QRect's bottom() is y +
    // height - 1, so for y 0 and height 1000 the top is 799 and maxheight is 1000 - 799 = 201.
    EXPECT_EQ(m.maxheight(), area.y() + area.height() - (area.bottom() - 200));
    EXPECT_TRUE(m.root->hasscroll);
}

} // namespace

namespace {

TEST(TPopMenu, TheTabStripsDropDownListIsThePopUpMenu)
{
    Page page;
    auto* strip = new Ttabs(&page.w);
    strip->SetBounds(0, 0, 400, 200);
    strip->withDropDown = true;
    strip->add(QStringLiteral("Map"));
    // The tab without a name is listed under its hoverCaption, "New page", in green.
    Ttab* plus = strip->add(QString());
    plus->hoverCaption = QStringLiteral("New page");
    Ttab* sky = strip->add(QStringLiteral("Sky"));
    strip->redrawtabs();
    Watchdog dog;
    QStringList captions;
    TColor unnamed = 0;
    // This is queued before the right click, which opens the drop-down in a modal run that returns
    // only after the keys below.
    soon([&] {
        auto* d = dynamic_cast<TpopDialogue*>(topControl());
        auto* m = d ? dynamic_cast<TPopMenu*>(d->win()) : nullptr;
        ASSERT_NE(m, nullptr);
        for (int i = 0; i < m->root->count(); ++i)
            captions << m->root->getitem(i)->caption;
        unnamed = m->root->getitem(1)->fontcolour;
        // The first Down lands on Map, so three Downs reach Sky, and Return selects that tab.
        for (int k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return})
            key(m, k);
    });
    QTest::mouseClick(strip, Qt::RightButton, Qt::NoModifier, QPoint(200, 5));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Map"), QStringLiteral("New page"), QStringLiteral("Sky")}));
    EXPECT_EQ(unnamed, TColor(0x008000)) << "a tab without a name is listed in green";
    EXPECT_EQ(strip->selected(), sky);
}

} // namespace
