// The tab strip: selection by mouse and from the drop-down list with its events in order,
// suppressed redraws, groups, menu tabs, scrolling, limited-width pages and failing handlers.
#include "i_Edit_hint.h"
#include "i_Tabs.h"
#include "test_base_support.h"

#include "i_message.h"

#include <QCursor>
#include <QPointer>
#include <QTest>
#include <memory>
#include <stdexcept>

using namespace widgets;
using wtest::shot;

namespace {

struct TabsTest : wtest::ToolkitTest {
    void SetUp() override
    {
        ToolkitTest::SetUp();
        host = std::make_unique<QWidget>();
        host->resize(600, 300);
        strip = new Ttabs(host.get());
        // The bounds are inclusive, so 0..599 gives a strip 600 pixels wide
        // (LookUpsDeletionAndTheBounds checks 0..400 giving 401).
        strip->SetBounds(0, 0, 599, 300);
        strip->onTab = [this](Ttab* t) { log << "tab " + name(t); };
        strip->onPageShown = [this](Ttab* t) { log << "shown " + name(t); };
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    void TearDown() override
    {
        host.reset();
        pages.clear();
        ToolkitTest::TearDown();
    }
    // The caption is looked up through the tab's index, so it reflects the strip as it is when a
    // handler runs.
    QString name(const Ttab* t) const { return strip->getname(t->index); }
    // A page owned by the test (the strip never frees pages).
    QWidget* newPage()
    {
        pages.push_back(std::make_unique<QWidget>());
        return pages.back().get();
    }
    // A tab whose handlers write to the log.
    Ttab* addLogged(const QString& caption, bool withPage = true)
    {
        Ttab* t = strip->add(caption);
        t->onLeave = [this](Ttab* x) { log << "leave " + name(x); };
        t->onResize = [this](Ttab* x) { log << "resize " + name(x); };
        // Logs " (wrong page)" when the page handed to onPreDisplay is not the one the tab holds
        // at that moment.
        t->onPreDisplay = [this, t](QObject* page) {
            log << QStringLiteral("predisplay ") + name(t) + (page == t->page() ? "" : " (wrong page)");
        };
        if (withPage)
            t->setPage(newPage());
        return t;
    }
    void click(Ttab* t, Qt::MouseButton b = Qt::LeftButton)
    {
        // tabbox is in strip coordinates, so its centre can be clicked on the strip directly.
        QTest::mouseClick(strip, b, Qt::NoModifier, t->tabbox.center());
    }

    std::unique_ptr<QWidget> host;
    std::vector<std::unique_ptr<QWidget>> pages;
    Ttabs* strip = nullptr;
    QStringList log;
};

TEST_F(TabsTest, TheFirstTabIsSelectedAndAClickRunsTheSelectionInOrder)
{
    Ttab* map = addLogged(QStringLiteral("Map"));
    // The first tab added is selected at once and runs onTab; later tabs leave the selection
    // alone.
    EXPECT_EQ(strip->selected(), map);
    EXPECT_TRUE(log.contains(QStringLiteral("tab Map")));
    Ttab* sky = addLogged(QStringLiteral("Sky"), false);
    EXPECT_EQ(strip->selected(), map) << "a further tab leaves the selection";
    // The page is made when the tab is first selected; the page made is the one shown.
    QWidget* made = nullptr;
    sky->onNeedPage = [&](Ttab* t) {
        log << "needpage " + name(t);
        made = newPage();
        t->setPage(made);
    };
    log.clear();
    click(sky);
    // The page is made first, then the old tab is left, then the new page is prepared, the
    // selection reported, the page resized and finally shown.
    const QStringList expected = {"needpage Sky", "leave Map",   "predisplay Sky",
                                  "tab Sky",      "resize Sky",  "shown Sky"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(strip->selected(), sky);
    EXPECT_EQ(strip->previouslySelected(), map);
    EXPECT_TRUE(sky->selected);
    EXPECT_FALSE(map->selected);
    ASSERT_EQ(sky->page(), made);
    EXPECT_TRUE(made->isVisible());
    EXPECT_FALSE(map->page()->isVisible());
    // The page made is moved into the strip and placed just below the tab row.
    EXPECT_EQ(made->parentWidget(), strip);
    EXPECT_EQ(made->y(), strip->tabHeight);

    // The right button selects nothing.
    log.clear();
    click(map, Qt::RightButton);
    EXPECT_EQ(strip->selected(), sky);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(TabsTest, TheDropDownListsEveryTabAndPicksAsTheListDoes)
{
    strip->withDropDown = true;
    addLogged(QStringLiteral("Map"));
    Ttab* plus = addLogged(QString());
    plus->hoverCaption = QStringLiteral("New page");
    Ttab* sky = addLogged(QStringLiteral("Sky"));
    strip->redrawtabs();

    QVector<TtabMenuItem> offered;
    QRect under;
    int answer = -1;
    // The menu runner is replaced: it records the items and the box it was given and returns
    // answer, where -1 stands for a dismissed list.
    strip->menuRunner = [&](const QVector<TtabMenuItem>& items, const QRect& box) {
        offered = items;
        under = box;
        return answer;
    };
    bool fromMenuWhileSelecting = false;
    // onTab is replaced so that it reads openedFromMenu while the selection is in progress.
    strip->onTab = [&](Ttab* t) { fromMenuWhileSelecting = t->openedFromMenu; };

    // Right button: the list opens below the click; dismissed, nothing changes.
    QTest::mouseClick(strip, Qt::RightButton, Qt::NoModifier, QPoint(200, 5));
    ASSERT_EQ(offered.size(), 3);
    EXPECT_EQ(offered[1].caption, QStringLiteral("New page")) << "a tab without a name is listed by its hint";
    EXPECT_TRUE(offered[1].green);
    EXPECT_FALSE(offered[2].green);
    // Here each tab's id matches its index, so answering 2 below picks Sky.
    EXPECT_EQ(offered[2].id, 2);
    // The list's box starts at the strip's top in global coordinates and is one tab row high.
    EXPECT_EQ(under.top(), strip->mapToGlobal(QPoint(0, 0)).y());
    EXPECT_EQ(under.height(), strip->tabHeight);
    EXPECT_EQ(strip->selected()->index, 0);

    // The left button on the drop-down box; the item picked is selected, marked as picked from the
    // list while its selection runs, and the mouse moves onto its tab.
    ASSERT_FALSE(strip->dropBox.isEmpty());
    answer = 2;
    QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, strip->dropBox.center());
    EXPECT_EQ(strip->selected(), sky);
    EXPECT_TRUE(fromMenuWhileSelecting);
    // The openedFromMenu flag holds only while the selection runs and is cleared once it ends.
    EXPECT_FALSE(sky->openedFromMenu);
    EXPECT_EQ(strip->mapFromGlobal(QCursor::pos()), sky->tabbox.center());
}

TEST_F(TabsTest, SuppressedRedrawsCollectTabsAndClearingSelectsOnce)
{
    strip->setSupressRedraw(true);
    Ttab* a = addLogged(QStringLiteral("General"));
    addLogged(QStringLiteral("Map"));
    // While redraws are suppressed, adding tabs runs no handlers and leaves the selected page
    // hidden; lifting the suppression runs onTab exactly once and shows the page.
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(strip->selected(), a);
    EXPECT_FALSE(a->page()->isVisible());
    strip->setSupressRedraw(false);
    EXPECT_EQ(log.count(QStringLiteral("tab General")), 1);
    EXPECT_TRUE(a->page()->isVisible());
}

TEST_F(TabsTest, GroupsShowOnlyTheirSelectedMemberAndMenuTabsKeepThePage)
{
    Ttab* home = addLogged(QStringLiteral("Home"));
    Ttab* day = addLogged(QStringLiteral("Day"));
    Ttab* night = addLogged(QStringLiteral("Night"));
    // Day and Night share group 1: selecting one takes the other out of the row, and selecting a
    // tab outside the group leaves the group as it was.
    day->group = night->group = 1;
    strip->setSelected(day);
    EXPECT_TRUE(day->enabled);
    EXPECT_FALSE(night->enabled) << "the other member leaves the row";
    strip->setSelected(home);
    EXPECT_TRUE(day->enabled);
    EXPECT_FALSE(night->enabled) << "a tab outside the group leaves the group as it is";

    Ttab* menu = addLogged(QStringLiteral("More"), false);
    menu->isMenu = true;
    log.clear();
    strip->setSelected(menu);
    // A menu tab runs only the leave and onTab steps; there is no page, resize or shown step, so
    // the page that was showing stays visible.
    EXPECT_EQ(log, QStringList({"leave Home", "tab More"}));
    EXPECT_TRUE(menu->selected);
    EXPECT_FALSE(home->selected);
    EXPECT_TRUE(home->page()->isVisible()) << "the page shown stays";
}

TEST_F(TabsTest, ADisabledSelectedTabGivesWayToTheFirstEnabledOne)
{
    Ttab* a = addLogged(QStringLiteral("One"));
    Ttab* b = addLogged(QStringLiteral("Two"));
    Ttab* c = addLogged(QStringLiteral("Three"));
    strip->setSelected(c);
    a->enabled = false;
    c->enabled = false;
    strip->redrawtabs();
    // The selected tab and the first tab are disabled, so the redraw moves the selection to the
    // first tab still enabled.
    EXPECT_EQ(strip->selected(), b);
}

TEST_F(TabsTest, ScrollButtonsAppearWhenTabsDoNotFitAndSelectionScrollsIntoView)
{
    // With a help topic, a help box one tabHeight wide sits at the right end, and the two scroll
    // buttons, each round(0.7 * tabHeight) wide, go to its left; if tabHeight were 20 they would
    // start at width - 34 and width - 48.
    strip->helptopic = QStringLiteral("tabs");
    for (int i = 0; i < 14; ++i)
        addLogged(QStringLiteral("Page number %1").arg(i));
    strip->redraw();
    ASSERT_GT(strip->extent(), strip->width());
    ASSERT_TRUE(strip->leftBut->isVisible());
    ASSERT_TRUE(strip->rightBut->isVisible());
    const int a = qRound(0.7 * strip->tabHeight);
    EXPECT_EQ(strip->rightBut->x(), strip->width() - a - strip->tabHeight) << "left of the help box";
    EXPECT_EQ(strip->leftBut->x(), strip->width() - 2 * a - strip->tabHeight);
    EXPECT_FALSE(strip->leftBut->enabled());
    EXPECT_TRUE(strip->rightBut->enabled());

    Ttab* last = strip->gettab(13);
    // Selecting the last tab scrolls the row until that tab ends left of the scroll buttons, which
    // also enables the left button.
    strip->setSelected(last);
    EXPECT_GT(strip->firstTab, 0);
    EXPECT_LE(last->tabbox.x() + last->tabbox.width(), strip->leftBut->x());
    EXPECT_TRUE(strip->leftBut->enabled());

    // The buttons step over disabled tabs.
    strip->firstTab = 0;
    strip->gettab(1)->enabled = false;
    strip->redrawtabs();
    // With tab 1 disabled, one step to the right goes from 0 straight to 2, and one step to the
    // left goes back to 0.
    QTest::mouseClick(strip->rightBut, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ(strip->firstTab, 2);
    QTest::mouseClick(strip->leftBut, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ(strip->firstTab, 0);
}

TEST_F(TabsTest, ATabWiderThanTheStripStopsTheScrolling)
{
    addLogged(QStringLiteral("A"));
    Ttab* wide = addLogged(QString(120, QLatin1Char('W')));
    strip->setSelected(wide);
    // A tab wider than the strip never scrolls past its own start and stays selected.
    EXPECT_LE(strip->firstTab, wide->index);
    EXPECT_EQ(strip->selected(), wide);
}

TEST_F(TabsTest, LookUpsDeletionAndTheBounds)
{
    Ttab* a = addLogged(QStringLiteral("A"));
    Ttab* b = addLogged(QStringLiteral("B"));
    addLogged(QStringLiteral("C"));
    b->id = 42;
    EXPECT_EQ(strip->IndexOfID(42), 1);
    EXPECT_EQ(strip->IndexOfID(7), -1);
    Ttabs other(host.get());
    Ttab* foreign = other.add(QStringLiteral("X"));
    // A tab that belongs to a different strip is not found, giving -1.
    EXPECT_EQ(strip->indexOf(foreign), -1);
    EXPECT_EQ(strip->indexOf(b), 1);

    strip->SetBounds(0, 0, 400, 200);
    EXPECT_EQ(strip->width(), 401);

    // Deleting the selected first tab selects the one after it; the page is not freed.
    QPointer<QWidget> pageA = a->page();
    strip->Delete(0);
    ASSERT_TRUE(pageA);
    EXPECT_EQ(pageA->parentWidget(), nullptr);
    EXPECT_FALSE(pageA->isVisible());
    EXPECT_EQ(strip->getname(strip->selected()->index), QStringLiteral("B"));
    EXPECT_EQ(b->index, 0);
    // After the first deletion, index 1 is "C"; deleting it while it is selected falls back to the
    // tab before it.
    strip->setSelected(strip->gettab(1));
    strip->Delete(1);
    EXPECT_EQ(strip->selected(), b) << "the tab before the deleted one";
    strip->Delete(0);
    // Deleting the last tab leaves no selection and a count of 0.
    EXPECT_EQ(strip->selected(), nullptr);
    EXPECT_EQ(strip->count(), 0);
}

TEST_F(TabsTest, FailingHandlersAreHandledAsTheirStepSays)
{
    QStringList messages;
    // The hook collects every message text and returns false; the hook it replaces is put back at
    // the end.
    const TmessageHook saved = setMessageHook([&](TmessageKind, const QString& text) {
        messages << text;
        return false;
    });
    Ttab* a = addLogged(QStringLiteral("A"));
    Ttab* b = addLogged(QStringLiteral("B"), false);
    b->onNeedPage = [](Ttab*) { throw std::runtime_error("no page"); };
    strip->setSelected(b);
    // A throwing onNeedPage quietly abandons the selection: the old tab stays selected and no
    // message is shown.
    EXPECT_EQ(strip->selected(), a) << "a page that cannot be made abandons the selection";
    EXPECT_TRUE(messages.isEmpty());

    b->onNeedPage = nullptr;
    b->setPage(newPage());
    a->onLeave = [](Ttab*) { throw std::runtime_error("leave"); };
    strip->onTab = [](Ttab*) { throw std::runtime_error("tab"); };
    // Both onLeave and onTab throw, yet the selection completes and the hook receives exactly one
    // message, whose text and the step marker are checked as they stand.
    strip->setSelected(b);
    EXPECT_EQ(strip->selected(), b);
    EXPECT_EQ(messages, QStringList({QStringLiteral("bb")}));
    EXPECT_TRUE(b->page()->isVisible()) << "onTab failing ends nothing";
    EXPECT_EQ(strip->stepMarker(), QStringLiteral("f"));

    b->onResize = [](Ttab*) { throw std::runtime_error("resize"); };
    // Going back to A and then to B with a throwing onResize gives a message that names the step
    // in which it failed.
    strip->setSelected(a);
    strip->setSelected(b);
    EXPECT_EQ(messages.last(), QStringLiteral("tabs setsel 2: e"));
    setMessageHook(saved);
}

TEST_F(TabsTest, HoverTintsTheTabAndShowsItsHint)
{
    addLogged(QStringLiteral("Map"));
    Ttab* sky = addLogged(QStringLiteral("Sky"));
    sky->hoverCaption = QStringLiteral("The sky tonight");
    const QImage before = shot(strip);
    QTest::mouseMove(strip, sky->tabbox.center());
    ASSERT_EQ(strip->hitTab(), sky);
    ASSERT_TRUE(strip->hintBox());
    EXPECT_TRUE(strip->hintBox()->isVisible());
    EXPECT_EQ(strip->hintBox()->caption, QStringLiteral("The sky tonight"));
    const QImage after = shot(strip);
    const QPoint inside = sky->tabbox.topLeft() + QPoint(4, 8);
    EXPECT_NE(after.pixel(inside), before.pixel(inside)) << "the hovered tab is tinted";
    // The tint is drawn over a copy when painted; the row image kept by the strip is unchanged at
    // that point.
    EXPECT_EQ(strip->tabRow().pixel(inside), before.pixel(inside)) << "the tint is laid over a copy";
    QEvent leave(QEvent::Leave);
    // A Leave event clears the hovered tab and hides the hint.
    QCoreApplication::sendEvent(strip, &leave);
    EXPECT_EQ(strip->hitTab(), nullptr);
    EXPECT_FALSE(strip->hintBox()->isVisible());
}

TEST_F(TabsTest, ALimitedPageIsCentredUnderItsTabWithHatchedSides)
{
    addLogged(QStringLiteral("Wide"));
    addLogged(QStringLiteral("Wider still"));
    addLogged(QStringLiteral("The widest of all"));
    Ttab* narrow = addLogged(QStringLiteral("Narrow"));
    narrow->maxwidth = 200;
    strip->setSelected(narrow);
    strip->redraw();
    // The page is limited to 200 pixels, placed right below the tabs and centred under its tab to
    // within one pixel.
    const QRect g = narrow->page()->geometry();
    EXPECT_EQ(g.width(), 200);
    EXPECT_EQ(g.y(), strip->tabHeight);
    EXPECT_NEAR(g.center().x(), narrow->tabbox.center().x(), 1);
    const QImage img = shot(strip);
    // On both sides of the page, more than 20 pixels within 2 of 0xFFF5EB show the hatching; the 2
    // pixels next to the page are left out of the count.
    EXPECT_GT(wtest::count(img, strip->leftRect.adjusted(0, 0, -2, 0), 0xFFF5EB, 2), 20);
    EXPECT_GT(wtest::count(img, strip->rightRect.adjusted(2, 0, 0, 0), 0xFFF5EB, 2), 20);

    // -1 forces the full width whatever the strip's limit.
    strip->maxWidth = 150;
    narrow->maxwidth = -1;
    strip->redraw();
    // The page then takes the strip's width less 2 pixels, ignoring the strip's 150 limit.
    EXPECT_EQ(narrow->page()->width(), strip->width() - 2);
}

TEST_F(TabsTest, SubStripsAndHelpDomainsFollowTheirChain)
{
    Ttab* opt = addLogged(QStringLiteral("Options"));
    opt->setWithSubTabs(true);
    ASSERT_TRUE(opt->subTabs());
    Ttabs* sub = opt->subTabs();
    Ttab* gen = sub->add(QStringLiteral("General"));
    EXPECT_EQ(sub->centreTab(), opt);
    // The sub-strip sits one row below the main tabs, inset 1 pixel on each side, and the page
    // moves down a further row below it.
    EXPECT_EQ(sub->geometry(), QRect(1, strip->tabHeight, strip->width() - 2, strip->tabHeight));
    EXPECT_TRUE(sub->isVisible());
    EXPECT_EQ(opt->page()->y(), 2 * strip->tabHeight) << "the page goes below the sub-row";
    EXPECT_TRUE(gen->current());
    strip->setSelected(addLogged(QStringLiteral("Other")));
    // Selecting another main tab turns the sub-tab off and hides the sub-strip.
    EXPECT_FALSE(gen->current());
    EXPECT_FALSE(sub->isVisible());

    // A strip on a tab's page joins its domain to the one above it.
    strip->setHelpdomain(QStringLiteral("setup"));
    Ttabs inner(opt->page());
    inner.setHelpdomain(QStringLiteral("map"));
    // A strip on a tab's page joins its own domain to the one above it with a dot, and a help
    // button on a page inside it adds its topic to the end of that chain.
    EXPECT_EQ(inner.helpdomain(), QStringLiteral("setup.map"));
    QWidget* innerPage = newPage();
    inner.add(QStringLiteral("Colours"))->setPage(innerPage);
    auto* help = new ThelpButton(innerPage);
    help->setTopic(QStringLiteral("colours"));
    EXPECT_EQ(help->helpTopic(), QStringLiteral("setup.map.colours"));
}

TEST_F(TabsTest, MenuTabsGetTheirButtonAndRescalingMeasuresTheRowAgain)
{
    Ttab* t = addLogged(QStringLiteral("Styles"));
    int menus = 0;
    t->onMenu = [&](Ttab*) { ++menus; };
    strip->redrawtabs();
    ASSERT_NE(t->menuBut, nullptr);
    // The first redraw creates the menu button and calls onMenu once; a second redraw does not
    // call it again, so the count only reaches 2 through the click.
    EXPECT_EQ(menus, 1) << "the first redraw makes the button and calls onMenu once";
    EXPECT_TRUE(t->tabbox.contains(t->iconRect));
    strip->redrawtabs();
    QTest::mouseClick(t->menuBut, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(menus, 2);

    wtest::services(1.6);
    QEvent rescale(static_cast<QEvent::Type>(rescaleEventType));
    // After switching to 1.6 the rescale event makes the strip measure again: the tab height
    // becomes os->gp(20), the row image is redrawn at that height and the page moves down to
    // match.
    QCoreApplication::sendEvent(strip, &rescale);
    EXPECT_EQ(strip->tabHeight, os->gp(20));
    EXPECT_EQ(strip->tabRow().height(), strip->tabHeight);
    EXPECT_EQ(t->page()->y(), strip->tabHeight);
}

} // namespace
