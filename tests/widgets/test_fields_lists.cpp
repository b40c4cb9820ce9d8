// Combo box, list box and option box: texts and ids, picking by mouse, keys and wheel, the
// editable and cumulative combo, the modal list pop-up, the empty-value hatch and the options.
#include "test_base_support.h"
#include "test_fields_support.h"
#include "i_Edit_fields.h"
#include "i_Edit_lists.h"
#include "i_dismiss.h"
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTimer>

using namespace fieldstest;
using widgets::TcomboBox;
using widgets::TListBox;
using widgets::ToptionBox;

namespace {

// A combo holding apple, banana and cherry with ids 10, 20 and 30 (count × 10 + 10). Its four
// handlers add lines to events in the order they fire.
struct ComboWindow : Window {
    TcomboBox c{&w};
    QStringList events;
    ComboWindow()
    {
        c.setGeometry(20, 20, 160, c.height());
        c.show();
        for (const char* s : {"apple", "banana", "cherry"})
            c.add(QString::fromLatin1(s), int(c.count()) * 10 + 10);
        c.onClick = [this](QObject*) { events << QStringLiteral("click ") + c.text(); };
        c.onCloseUp = [this](QObject*) { events << QStringLiteral("closeup"); };
        c.onFinishEdit = [this](QObject*) { events << QStringLiteral("finish ") + c.text(); };
        c.onChange = [this](QObject*) { events << QStringLiteral("change ") + c.text(); };
    }
    // Clears every pop-up still registered, so an open drop-down does not outlive the test.
    ~ComboWindow()
    {
        if (widgets::dismissMan)
            widgets::dismissMan->clearAll();
    }
};

QPoint centre(QWidget* w) { return w->rect().center(); }

// Clicks a row of the open drop-down list.
void clickRow(TListBox* list, int row)
{
    // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to the
    // list itself.
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

bool hatched(QWidget* w, int x, int y)
{
    // The pixel counts as hatched when it matches either of the two hatch colours.
    const TColor c = probe(w, x, y);
    return c == TColor(0xFFFAF0) || c == TColor(0xFFF0E1);
}

} // namespace

TEST(TcomboBox, TextAndIdsFromCode)
{
    ComboWindow cw;
    TcomboBox& c = cw.c;
    EXPECT_EQ(c.selId(), -1) << "nothing chosen yet";
    // With nothing chosen, a text equal to an item selects nothing, and the text stays empty.
    c.setText(QStringLiteral("cherry"));
    EXPECT_EQ(c.selId(), -1) << "a text equal to an item chooses nothing";
    EXPECT_EQ(c.text(), QString());
    // An unknown text selects the first item, apple with id 10.
    c.setText(QStringLiteral("durian"));
    EXPECT_EQ(c.text(), QStringLiteral("apple")) << "an unknown text takes the first item";
    EXPECT_EQ(c.selId(), 10);
    c.setText(QStringLiteral("cherry"));
    EXPECT_EQ(c.text(), QStringLiteral("apple")) << "a text equal to an item leaves the selection";
    EXPECT_EQ(c.selId(), 10);
    c.setSelId(20);
    EXPECT_EQ(c.text(), QStringLiteral("banana"));
    // An id matching no item keeps the current choice, banana with id 20.
    c.setSelId(99);
    EXPECT_EQ(c.selId(), 20) << "an unknown id leaves the choice alone";
    // None of these changes came from the user, so none of the four handlers fired.
    EXPECT_TRUE(cw.events.isEmpty()) << "no event from code";

    TcomboBox empty(&cw.w);
    empty.setText(QStringLiteral("anything"));
    EXPECT_EQ(empty.text(), QString());
    // The combo is made as a child of a visible window, so it is visible without a show call.
    EXPECT_TRUE(empty.isVisible()) << "made on a shown owner, the combo shows";
}

TEST(TcomboBox, MousePicksFromTheDropDown)
{
    ComboWindow cw;
    TcomboBox& c = cw.c;
    QTest::mouseClick(c.downBut, Qt::LeftButton, Qt::NoModifier, centre(c.downBut));
    ASSERT_TRUE(c.droppedDown());
    TListBox* list = c.dropList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->count(), 3);
    // The list's top must be at or below the combo's bottom, both in global coordinates.
    EXPECT_GE(list->mapToGlobal(QPoint(0, 0)).y(), c.mapToGlobal(QPoint(0, c.height())).y()) << "opens below";
    clickRow(list, 1);
    EXPECT_FALSE(c.droppedDown());
    EXPECT_EQ(c.text(), QStringLiteral("banana"));
    EXPECT_EQ(c.selId(), 20);
    // Close-up is reported before the click, and the text is already "banana" when onClick runs.
    EXPECT_EQ(cw.events, QStringList({QStringLiteral("closeup"), QStringLiteral("click banana")}));
}

TEST(TcomboBox, SecondPressOnTheButtonClosesWithoutReopening)
{
    ComboWindow cw;
    TcomboBox& c = cw.c;
    QTest::mouseClick(c.downBut, Qt::LeftButton, Qt::NoModifier, centre(c.downBut));
    ASSERT_TRUE(c.droppedDown());
    QTest::mouseClick(c.downBut, Qt::LeftButton, Qt::NoModifier, centre(c.downBut));
    EXPECT_FALSE(c.droppedDown());
    // The wait lets any queued work run. The press that closed the list must not reopen it
    // afterwards.
    QTest::qWait(20);
    EXPECT_FALSE(c.droppedDown());
    EXPECT_EQ(cw.events, QStringList{QStringLiteral("closeup")});
    QTest::mouseClick(c.downBut, Qt::LeftButton, Qt::NoModifier, centre(c.downBut));
    EXPECT_TRUE(c.droppedDown()) << "the next press opens again";
}

TEST(TcomboBox, KeysChooseWheelLeavesAClosedComboAlone)
{
    ComboWindow cw;
    TcomboBox& c = cw.c;
    c.setSelId(10);
    c.setFocus();
    // Down moves from apple to banana and raises onClick, as a pick by the user does.
    QTest::keyClick(&c, Qt::Key_Down);
    EXPECT_EQ(c.text(), QStringLiteral("banana"));
    EXPECT_EQ(cw.events, QStringList{QStringLiteral("click banana")});

    // One notch downward (angle delta −120) is sent straight to the closed combo. Neither the text
    // nor the event list may change.
    QWheelEvent wheel(QPointF(10, 5), c.mapToGlobal(QPointF(10, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&c, &wheel);
    EXPECT_EQ(c.text(), QStringLiteral("banana"));
    EXPECT_EQ(cw.events.size(), 1);
}

TEST(TcomboBox, VariousLabelUntilAPick)
{
    ComboWindow cw;
    TcomboBox& c = cw.c;
    c.setSelId(30);
    // "Various" clears the selected id and paints the various colour at the combo's left.
    c.setVarious(true);
    ASSERT_NE(c.varPanel, nullptr);
    EXPECT_EQ(c.selId(), -1);
    EXPECT_EQ(probe(&c, 4, c.height() / 2), widgets::variousColour);
    // A click on the various label opens the list, and a pick removes the label and ends the
    // various state.
    QTest::mouseClick(c.varPanel, Qt::LeftButton, Qt::NoModifier, centre(c.varPanel));
    ASSERT_TRUE(c.droppedDown()) << "the label opens the list";
    clickRow(c.dropList(), 0);
    EXPECT_EQ(c.varPanel, nullptr);
    EXPECT_FALSE(c.various());
    EXPECT_EQ(c.text(), QStringLiteral("apple"));
}

TEST(TcomboBox, EditableCumulativeAddsTheTypedText)
{
    ComboWindow cw;
    TcomboBox& c = cw.c;
    c.setCumulative(true);
    c.setEditable(true);
    ASSERT_NE(c.editBox, nullptr);
    int textEdits = 0;
    c.onTextEdit = [&](QObject*) { ++textEdits; };
    QTest::mouseClick(c.downBut, Qt::LeftButton, Qt::NoModifier, centre(c.downBut));
    ASSERT_TRUE(c.droppedDown());
    EXPECT_TRUE(c.editBox->isVisible());
    EXPECT_TRUE(c.editBox->edit->hasFocus());
    // Nine letters make nine text edits, one for each key.
    QTest::keyClicks(c.editBox->edit, "blueberry");
    EXPECT_EQ(textEdits, 9);
    QTest::keyClick(c.editBox->edit, Qt::Key_Return);
    EXPECT_FALSE(c.droppedDown());
    EXPECT_FALSE(c.editBox->isVisible());
    EXPECT_EQ(c.count(), 4);
    // The new text is inserted in sorted order, between banana and cherry, and becomes the current
    // item at index 2.
    EXPECT_EQ(c.itemText(2), QStringLiteral("blueberry")) << "kept sorted";
    EXPECT_EQ(c.currentIndex(), 2);
    EXPECT_EQ(c.text(), QStringLiteral("blueberry"));
    EXPECT_TRUE(cw.events.contains(QStringLiteral("finish blueberry")));
    EXPECT_EQ(cw.events.last(), QStringLiteral("change blueberry"));
    // Finish-edit is reported before change, and change is the last event.
    EXPECT_LT(cw.events.indexOf(QStringLiteral("finish blueberry")), cw.events.indexOf(QStringLiteral("change blueberry")));
}

TEST(TListBox, PopUpSizeAndPlacement)
{
    Window win;
    const QRect scr = QGuiApplication::primaryScreen()->geometry();
    TListBox list(nullptr);
    for (int i = 0; i < 30; ++i)
        list.add(QStringLiteral("item %1").arg(i), i);
    struct Case {
        const char* name;
        QRect box;
        bool alignRight, above;
    } cases[] = {
        {"plain", QRect(100, 100, 60, 20), false, false},
        {"right edge", QRect(scr.width() - 40, 100, 30, 20), true, false},
        {"bottom edge", QRect(100, scr.height() - 60, 60, 20), false, true},
    };
    for (const Case& c : cases) {
        QRect seen;
        // PopUp runs modally, so the zero-delay timer fires inside it. The callback records where
        // the host window stands and the list's size, then closes the pop-up with clearLast.
        QTimer::singleShot(0, [&] {
            seen = QRect(list.window()->pos(), list.size());   // the host stands where the list was placed
            widgets::dismissMan->clearLast();
        });
        // Closing without a pick makes PopUp return false.
        EXPECT_FALSE(list.PopUp(c.box, 200)) << c.name << ": closed without a pick";
        EXPECT_EQ(seen.height(), 200) << c.name;
        EXPECT_EQ(list.NaturalWidth(), seen.width()) << c.name;
        EXPECT_EQ(list.parentWidget(), nullptr) << c.name << ": given back unparented";
        const int boxRight = c.box.x() + c.box.width(), boxBottom = c.box.y() + c.box.height();
        // Right alignment puts the list's right edge at the box's right edge. A box near the
        // bottom puts the list above the box, ending at its top.
        const int wantLeft = c.alignRight ? boxRight - seen.width() : c.box.x();
        const int wantTop = c.above ? c.box.y() - seen.height() : boxBottom;
        EXPECT_EQ(seen.topLeft(), QPoint(wantLeft, wantTop)) << c.name;
    }
    const int sb = list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    // At 200 px tall, the 30 rows do not fit. Measured again at the list's natural height, the
    // natural width drops by exactly the scroll bar's extent.
    list.resize(list.width(), 200);
    const int cut = list.NaturalWidth();
    list.resize(list.width(), list.NaturalHeight());
    EXPECT_EQ(cut - list.NaturalWidth(), sb) << "a cut list gains the scroll bar's width";
}

TEST(TListBox, PopUpEndsByPickOrOutsideClick)
{
    Window win;
    TListBox list(nullptr);
    for (const char* s : {"one", "two", "three"})
        list.add(QString::fromLatin1(s), 0);
    // A click on row 2 during PopUp's modal run picks "three" and makes PopUp return true.
    QTimer::singleShot(0, [&] { clickRow(&list, 2); });
    EXPECT_TRUE(list.PopUp(&win.w));
    EXPECT_EQ(list.result(), QStringLiteral("three"));
    EXPECT_EQ(list.modalFlag, 2);

    // A click outside the list, on the window, ends PopUp without a pick. The list is unparented
    // again and the dismiss manager is left empty.
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(&win.w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    });
    EXPECT_FALSE(list.PopUp(&win.w));
    EXPECT_EQ(list.parentWidget(), nullptr);
    EXPECT_EQ(widgets::dismissMan->count(), 0);

    list.setResult(QStringLiteral("one"));
    // Down moves from "one" to "two", and Return picks it.
    QTimer::singleShot(0, [&] {
        QTest::keyClick(&list, Qt::Key_Down);
        QTest::keyClick(&list, Qt::Key_Return);
    });
    EXPECT_TRUE(list.PopUp(&win.w)) << "keys pick too";
    EXPECT_EQ(list.result(), QStringLiteral("two"));

    TListBox empty(nullptr);
    // No timer is queued here, because an empty list returns at once without opening.
    EXPECT_FALSE(empty.PopUp(&win.w)) << "an empty list does not open";
}

TEST(TListBox, CheckListAndHatch)
{
    Window win;
    TListBox list(&win.w);
    list.setGeometry(10, 10, 150, 120);
    list.show();
    // With no items, the hatch fills the whole box.
    EXPECT_TRUE(hatched(&list, 40, 60)) << "an empty list is hatched all over";
    list.setAsCheckList(true);
    for (const char* s : {"north", "south", "east"})
        list.add(QString::fromLatin1(s), 0);
    const int h = list.itemHeight();
    EXPECT_FALSE(hatched(&list, 40, h / 2));
    // The third row ends at 3h, so y = 3h + 20 lies in the empty space below it.
    EXPECT_TRUE(hatched(&list, 40, 3 * h + 20)) << "hatched under the last item";
    auto clickAt = [&](int row, Qt::MouseButton b) {
        QTest::mouseClick(list.viewport(), b, Qt::NoModifier, list.visualItemRect(list.item(row)).center());
    };
    clickAt(0, Qt::LeftButton);
    clickAt(2, Qt::LeftButton);
    EXPECT_TRUE(list.item(0)->isSelected());
    EXPECT_TRUE(list.item(2)->isSelected()) << "each click toggles one item";
    // The strip near the right edge shows one colour for the checked row 0 and another for the
    // unchecked row 1.
    EXPECT_EQ(probe(list.viewport(), list.width() - 12, h / 2), TColor(0xE6FFE6));
    EXPECT_EQ(probe(list.viewport(), list.width() - 12, h + h / 2), TColor(0xF5F5FF));
    clickAt(0, Qt::RightButton);
    // Two left clicks on row 0 check it and then clear it again.
    EXPECT_FALSE(list.item(0)->isSelected()) << "a right click clears a checked item";
    clickAt(0, Qt::LeftButton);
    clickAt(0, Qt::LeftButton);
    EXPECT_FALSE(list.item(0)->isSelected());

    list.setEnabled(false);
    // Disabling the list gives the unchecked row another colour.
    EXPECT_EQ(probe(list.viewport(), list.width() - 12, h + h / 2), TColor(0xDCDCDC));
}

TEST(TListBox, ResultAndScrolling)
{
    Window win;
    TListBox list(&win.w);
    // Room for exactly five rows inside the frame. An empty list's natural height is the frame
    // alone.
    list.resize(120, 5 * list.itemHeight() + 2 * list.frameWidth());
    list.show();
    EXPECT_EQ(list.NaturalHeight(), 2 * list.frameWidth());
    for (int i = 0; i < 20; ++i)
        list.add(QStringLiteral("row %1").arg(i), 100 + i);
    EXPECT_EQ(list.result(), QString());
    EXPECT_EQ(list.selId(), -1);
    list.setResult(QStringLiteral("row 12"));
    // "row 12" was added with id 100 + 12 = 112.
    EXPECT_EQ(list.selId(), 112);
    list.verticalScrollBar()->setValue(0);
    list.scrollIntoView();
    // From the top, scrollIntoView leaves the scroll value at 12 − 5 = 7. For row 2, which lies
    // above the current view, it scrolls to 2.
    EXPECT_EQ(list.verticalScrollBar()->value(), 12 - 5);
    list.setResult(QStringLiteral("row 2"));
    list.scrollIntoView();
    EXPECT_EQ(list.verticalScrollBar()->value(), 2);
    // A text that no item has clears the result.
    list.setResult(QStringLiteral("absent"));
    EXPECT_EQ(list.result(), QString());
}

TEST(ToptionBox, ClicksHoverAndDoubleClick)
{
    Window win;
    ToptionBox o(&win.w);
    o.move(10, 10);
    for (const char* s : {"Small", "Medium [default]", "Large"})
        o.add(QString::fromLatin1(s));
    o.show();
    // Three rows plus gp(8) of margin make up the height. The natural height reported is one pixel
    // less.
    EXPECT_EQ(o.height(), 3 * o.rowHeight() + os->gp(8));
    EXPECT_EQ(o.NaturalHeight(), o.height() - 1);
    int clicks = 0, doubles = 0;
    o.onClick = [&](QObject*) { ++clicks; };
    // Rows start gp(4) below the top, so row i's centre is at top + i·h + h/2.
    const int top = os->gp(4), h = o.rowHeight();
    auto row = [&](int i) { return QPoint(o.width() / 2, top + i * h + h / 2); };

    QTest::mouseMove(&o, row(1));
    EXPECT_EQ(o.hoverRow(), 1);
    QTest::mouseClick(&o, Qt::LeftButton, Qt::NoModifier, row(1));
    EXPECT_EQ(o.itemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(probe(&o, o.width() - 3, row(1).y()), Tos::FadeColour(o.colour, clWhite, 70)) << "the chosen row";

    // A release below the last row clears the choice to −1 and still raises onClick, which brings
    // the count to 2.
    QTest::mouseClick(&o, Qt::LeftButton, Qt::NoModifier, QPoint(o.width() / 2, o.height() - 2));
    EXPECT_EQ(o.itemIndex(), -1) << "a release below the rows clears the choice";
    EXPECT_EQ(clicks, 2);

    QTest::mouseDClick(&o, Qt::LeftButton, Qt::NoModifier, row(2));
    EXPECT_EQ(doubles, 0) << "no handler, nothing";
    o.onDoubleClick = [&](QObject*) { ++doubles; };
    o.setItemIndex(0);
    // With a handler set, a double click on row 2 fires it once and chooses row 2.
    QTest::mouseDClick(&o, Qt::LeftButton, Qt::NoModifier, row(2));
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(o.itemIndex(), 2);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&o, &leave);
    EXPECT_EQ(o.hoverRow(), -1);
}

TEST(TcomboBox, FreedWhileOpenClosesItsList)
{
    Window win;
    auto* c = new TcomboBox(&win.w);
    c->add(QStringLiteral("only"), 1);
    c->show();
    int closeUps = 0;
    c->onCloseUp = [&](QObject*) { ++closeUps; };
    QTest::mouseClick(c->downBut, Qt::LeftButton, Qt::NoModifier, centre(c->downBut));
    ASSERT_TRUE(c->droppedDown());
    delete c;
    EXPECT_EQ(widgets::dismissMan->count(), 0);
    EXPECT_EQ(closeUps, 0) << "no event from a combo being freed";
}

TEST(TListBox, TypingGoesToTheItemThatBeginsWithTheTypedText)
{
    Window win;
    TListBox list(&win.w);
    list.setGeometry(10, 10, 220, 120);
    for (const char* s : {"Falkland Islands - Stanley", "Fiji - Suva", "France - Bordeaux", "France - Paris",
                          "Namibia - Windhoek", "Romania - Arad"})
        list.add(QString::fromLatin1(s), 0);
    list.show();
    list.setFocus();
    struct Case {
        int from;            // current row before typing (-1 none)
        const char* typed;
        int pause;           // milliseconds between the letters
        const char* lands;
    } cases[] = {
        {-1, "Fran", 0, "France - Bordeaux"},
        {-1, "Fran", 450, "France - Bordeaux"},   // a typist who takes a moment over each letter
        {-1, "NAM", 0, "Namibia - Windhoek"},
        {-1, "france - p", 0, "France - Paris"},  // the whole beginning counts
        {0, "ff", 0, "France - Bordeaux"},        // the same letter again steps on
        {-1, "Franz", 0, "France - Bordeaux"},    // no item fits: the choice stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // An empty search string resets any search in progress, so each case starts fresh.
        list.keyboardSearch(QString());   // a new search
        list.setCurrentRow(c.from);
        // The letters go one key at a time, with an optional pause, so the search timeout can be
        // tested.
        for (const char* k = c.typed; *k; ++k) {
            QTest::keyClicks(&list, QString(QLatin1Char(*k)));
            if (c.pause > 0)
                QTest::qWait(c.pause);
        }
        // In the cases: "NAM" shows case is ignored. "ff" from row 0 steps through Fiji to France
        // - Bordeaux. "Franz" matches nothing, so the choice stays on France - Bordeaux.
        ASSERT_NE(list.currentItem(), nullptr);
        EXPECT_EQ(list.currentItem()->text(), QString::fromLatin1(c.lands));
        EXPECT_TRUE(list.currentItem()->isSelected());
    }
    // A longer pause starts a new search.
    list.keyboardSearch(QString());
    list.setCurrentRow(-1);
    QTest::keyClicks(&list, QStringLiteral("F"));
    // The search survives pauses of 450 ms but not 1100 ms, so "r" starts a new search and lands
    // on Romania.
    QTest::qWait(1100);
    QTest::keyClicks(&list, QStringLiteral("r"));
    EXPECT_EQ(list.currentItem()->text(), QStringLiteral("Romania - Arad"));
}

TEST(TcomboBox, AClickOnTheTextOpensTheListAndAChoiceKeepsTheFocus)
{
    ComboWindow cw;
    TcomboBox& c = cw.c;
    QTest::mouseClick(&c, Qt::LeftButton, Qt::NoModifier, QPoint(10, c.height() / 2));
    EXPECT_TRUE(c.droppedDown()) << "opened by a click on the text";
    QTest::qWait(20);
    // The release of the click that opened the list must not close it again.
    ASSERT_TRUE(c.droppedDown()) << "and left open by the click's release";
    clickRow(c.dropList(), 2);
    EXPECT_FALSE(c.droppedDown());
    EXPECT_EQ(c.text(), QStringLiteral("cherry"));
    // After a pick, the focus is back on the combo.
    EXPECT_EQ(cw.w.focusWidget(), &c) << "the combo keeps the focus, and with it its frame";
    QTest::mouseClick(&c, Qt::LeftButton, Qt::NoModifier, QPoint(10, c.height() / 2));
    ASSERT_TRUE(c.droppedDown());
    QTest::mouseClick(&c, Qt::LeftButton, Qt::NoModifier, QPoint(10, c.height() / 2));
    EXPECT_FALSE(c.droppedDown()) << "a second click closes it";

    // The first click into a window that is not yet active: no control had the focus when the
    // list opened, and the combo still has it after the choice.
    QApplication::setActiveWindow(nullptr);
    QTest::mouseClick(&c, Qt::LeftButton, Qt::NoModifier, QPoint(10, c.height() / 2));
    ASSERT_TRUE(c.droppedDown());
    QTest::keyClick(c.dropList(), Qt::Key_Up);
    QTest::keyClick(c.dropList(), Qt::Key_Return);
    EXPECT_FALSE(c.droppedDown());
    EXPECT_EQ(c.text(), QStringLiteral("banana"));
    EXPECT_EQ(cw.w.focusWidget(), &c);
}

TEST(TcomboBox, TheDropButtonAndScrollBarsGrowWithTheText)
{
    Window win;
    const double keep = os->fontMagnification();
    // Magnification is set to 4 and restored at the end. The inner block frees its widgets before
    // the restore.
    os->setFontMagnification(4.0);
    const int base = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    {
        TcomboBox c(&win.w);
        c.setGeometry(10, 10, 600, c.height());
        EXPECT_GE(c.downBut->width(), 4 * base) << "as wide as a scroll bar beside text four times as large";
        // The drop button ends 2 px inside the combo's right edge.
        EXPECT_EQ(c.downBut->x() + c.downBut->width(), c.width() - 2);
        TListBox list(&win.w);
        for (int i = 0; i < 40; ++i)
            list.add(QStringLiteral("row %1").arg(i), i);
        list.setGeometry(10, 100, 400, 300);
        list.show();
        QCoreApplication::processEvents();
        EXPECT_GE(list.verticalScrollBar()->width(), 4 * base);
        // and so do the arrows of its end buttons: each some two fifths of the bar's width (the
        // style's own stayed at its few pixels)
        QScrollBar* bar = list.verticalScrollBar();
        // The scroll bar's grab is searched inside each end button's rectangle. Pixels with a grey
        // level under 100 are collected into an ink bounding box.
        const QImage shot = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QStyleOptionSlider o;
        o.initFrom(bar);
        o.orientation = Qt::Vertical;
        o.minimum = bar->minimum();
        o.maximum = bar->maximum();
        o.sliderPosition = o.sliderValue = bar->value();
        o.pageStep = bar->pageStep();
        o.singleStep = bar->singleStep();
        for (QStyle::SubControl part : {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine}) {
            const QRect box = bar->style()->subControlRect(QStyle::CC_ScrollBar, &o, part, bar);
            ASSERT_FALSE(box.isEmpty());
            QRect ink;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    if (qGray(shot.pixel(x, y)) < 100)
                        ink |= QRect(x, y, 1, 1);
            // The arrow's ink must span at least 3/10 of the bar's width across and 1/8 of it
            // down.
            EXPECT_GE(ink.width(), bar->width() * 3 / 10) << "arrow " << ink.width() << " x " << ink.height();
            EXPECT_GE(ink.height(), bar->width() / 8) << "arrow " << ink.width() << " x " << ink.height();
        }
        widgets::Tmemo memo(&win.w);
        memo.setVerticalScroll(true);
        EXPECT_GE(memo.verticalScrollBar()->sizeHint().width(), 4 * base);
    }
    os->setFontMagnification(keep);
}

// A list and a memo brought the focus by the keyboard wear the toolkit's blue frame over their
// whole box, scroll bar included, as the other controls do; a click brings no frame, and the
// frame goes with the focus.
TEST(TListBox, AListOrAMemoFocusedByTheKeysShowsTheFrame)
{
    Window win;
    TListBox list(&win.w);
    list.setGeometry(10, 10, 160, 80);
    for (int i = 0; i < 12; ++i)   // more than fit: the scroll bar shows
        list.add(QStringLiteral("Place %1").arg(i), i);
    widgets::Tmemo memo(&win.w);
    memo.setGeometry(200, 10, 160, 80);
    memo.setPlainText(QStringLiteral("extra\ntext"));
    auto* other = new QWidget(&win.w);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(10, 100, 20, 20);
    other->show();
    list.show();
    memo.show();
    QCoreApplication::processEvents();
    for (QWidget* w : std::initializer_list<QWidget*>{&list, &memo}) {
        SCOPED_TRACE(w->metaObject()->className());
        // Counts pixels near clBlue, within the tolerance given, in the two-pixel columns at the
        // left and right edges.
        const auto blueEdges = [w] {
            const QImage img = wtest::shot(w);
            return wtest::count(img, QRect(0, 0, 2, img.height()), clBlue, 40)
                   + wtest::count(img, QRect(img.width() - 2, 0, 2, img.height()), clBlue, 40);
        };
        EXPECT_EQ(blueEdges(), 0) << "no frame without the focus";
        w->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(w->hasFocus());
        // There are four edge columns, so more than 3 × height means the frame covers nearly all
        // of both sides.
        EXPECT_GT(blueEdges(), 3 * w->height()) << "the frame runs down both sides";
        other->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(blueEdges(), 0) << "the frame goes with the focus";
        // Focus by a click shows no frame, even straight after keyboard focus has been moved away.
        w->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(blueEdges(), 0) << "a click brings no frame";
        other->setFocus(Qt::TabFocusReason);
    }
}

// The first arrow on a list with nothing chosen chooses the first item (Down or Up alike), and
// says so as a choice by the keys does; then Down goes on to the next.
TEST(TListBox, TheFirstArrowWithNothingChosenChoosesTheFirstItem)
{
    Window win;
    auto* before = new QWidget(&win.w);
    before->setFocusPolicy(Qt::StrongFocus);
    before->setGeometry(10, 100, 20, 20);
    before->show();
    TListBox list(&win.w);
    list.setGeometry(10, 10, 160, 80);
    for (const char* s : {"Aberdeen", "Bath", "Cardiff"})
        list.add(QString::fromLatin1(s), 0);
    list.show();
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Up}) {
        SCOPED_TRACE(k);
        list.clearSelection();
        list.setCurrentRow(-1);
        before->setFocus(Qt::TabFocusReason);
        QList<int> rows;
        // Every row change is recorded, so the test can check there was exactly one, to row 0.
        const auto watch = QObject::connect(&list, &QListWidget::currentRowChanged, [&](int r) { rows << r; });
        list.setFocus(Qt::TabFocusReason);
        // With nothing current, Down and Up alike choose Aberdeen, the first item.
        QTest::keyClick(&list, k);
        EXPECT_EQ(list.result(), QStringLiteral("Aberdeen"));
        EXPECT_EQ(rows, QList<int>{0}) << "one change, to the first item";
        QTest::keyClick(&list, Qt::Key_Down);
        EXPECT_EQ(list.result(), QStringLiteral("Bath"));
        // rows belongs to this iteration, so the connection is cut before rows goes out of scope.
        QObject::disconnect(watch);
    }
}
