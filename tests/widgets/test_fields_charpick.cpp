// Character map: the font's own characters, insertion at the caret without the clipboard, the
// tool strip's caret moves and actions, single-character mode, placement, and the field's change
// event held back until the map closes.
#include "test_fields_support.h"
#include "i_Edit_charpick.h"
#include "i_Edit_fields.h"
#include "i_dismiss.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>

using namespace fieldstest;
using widgets::TcharPick;
using widgets::Tedit;
using widgets::TeditPlus;
using widgets::TMemoPlus;

namespace {

// The grid point of the cell showing code point c, in the map's coordinates.
QPoint cellOf(TcharPick* map, char32_t c)
{
    // The index counts from the first cell shown, so a code at position 53 in codes() with
    // firstShown() at 48 gives 5: column 5 of the top visible row. The point only lands on c when
    // c is in codes() and its row is scrolled into view.
    const qsizetype i = map->codes().indexOf(c) - map->firstShown();
    // The x value is the column times the cell width plus half a cell. The y value starts below
    // the tool strip and adds whole rows, then half a cell, so the click lands in the middle of
    // the cell. With a cell width of 20 and i = 21, the column is 5 and the row is 1, so x = 110.
    return QPoint(int(i % 16) * map->cellWidth() + map->cellWidth() / 2,
                  map->stripHeight() + int(i / 16) * map->cellHeight() + map->cellHeight() / 2);
}

// The left button with no modifiers, at p in w's own coordinates.
void clickAt(QWidget* w, QPoint p) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, p); }

// A test window that, on teardown, also clears every registered pop-up and then calls
// finalizeCharPick, so a map left open by one test does not reach the next.
struct MapWindow : Window {
    ~MapWindow()
    {
        // The dismiss manager may be null here, so it is checked before clearAll.
        if (widgets::dismissMan)
            widgets::dismissMan->clearAll();
        widgets::finalizeCharPick();
    }
};

} // namespace

TEST(TcharPick, ListsTheFontsOwnCharacters)
{
    service();
    // This is the list of code points the named font can draw, taken from the font itself.
    const QList<char32_t> dejavu = TcharPick::coverage(QStringLiteral("DejaVu Sans"));
    ASSERT_FALSE(dejavu.isEmpty());
    EXPECT_TRUE(dejavu.contains(U'A'));
    EXPECT_TRUE(dejavu.contains(U'\u2648')) << "the zodiac signs the toolkit relies on";
    // Control characters such as the newline and NUL are left out of the list.
    EXPECT_FALSE(dejavu.contains(U'\n'));
    EXPECT_FALSE(dejavu.contains(U'\0'));
    // Codes come in ascending order, which the cell arithmetic in cellOf depends on when it finds
    // a cell by index.
    EXPECT_TRUE(std::is_sorted(dejavu.begin(), dejavu.end()));

    TcharPick map(nullptr);
    map.setFont(QStringLiteral("DejaVu Sans"));
    // Sixteen cells to a row, rounded up: 1000 codes give (1000 + 15) / 16 = 63 rows.
    EXPECT_EQ(map.rowCount(), (dejavu.size() + 15) / 16);
    EXPECT_TRUE(map.scrollBar()->isEnabled());
    // The scroll bar counts in rows, so a value of 3 puts code index 3 × 16 = 48 in the top-left
    // cell.
    map.scrollBar()->setValue(3);
    EXPECT_EQ(map.firstShown(), 48);
}

TEST(TcharPick, InsertsAtTheCaretAndLeavesTheClipboardAlone)
{
    MapWindow win;
    TMemoPlus m(&win.w);
    m.setGeometry(10, 10, 200, 80);
    m.show();
    int changes = 0;
    m.onChange = [&](QObject*) { ++changes; };
    m.setText(QStringLiteral("ab\ncd"));
    QTextCursor c = m.memo->textCursor();
    c.setPosition(1);
    m.memo->setTextCursor(c);
    // Known text is put on the clipboard first, so the check below shows the insertion did not
    // pass through it.
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's"));

    m.memo->setFocus();
    // The field's own button opens the shared map, which is then reached through
    // widgets::charPick.
    QTest::mouseClick(m.button, Qt::LeftButton, Qt::NoModifier, m.button->rect().center());
    TcharPick* map = widgets::charPick;
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->dis, nullptr);
    EXPECT_TRUE(map->dis->isVisible());
    // The counter is reset after opening, so only the cell clicks below are counted.
    changes = 0;
    clickAt(map, cellOf(map, U'\u00E9'));
    clickAt(map, cellOf(map, U'Z'));
    // The caret was at 1, between "a" and "b". Each insertion leaves the caret after the new
    // character, so é and then Z land in order before "b".
    EXPECT_EQ(m.memo->toPlainText(), QStringLiteral("a\u00E9Zb\ncd"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("the user's"));
    EXPECT_TRUE(map->dis->isVisible()) << "the map stays open";
    EXPECT_EQ(changes, 0) << "held back while the map serves the memo";

    int closed = 0;
    m.onCharPickClose = [&](QObject*) { ++closed; };
    // clearLast closes the map, the latest entry of the dismiss manager. The held-back change
    // event then fires once for both insertions, onCharPickClose fires once, and widgets::charPick
    // is reset to null.
    widgets::dismissMan->clearLast();
    EXPECT_EQ(changes, 1) << "fired once when the map closes";
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(widgets::charPick, nullptr);
    // A typed key after the close must raise onChange again, which shows the hold has ended.
    QTest::keyClick(m.memo, 'x');
    EXPECT_GT(changes, 1) << "the memo reports again";
}

TEST(TcharPick, StripMovesTheCaretOverLines)
{
    MapWindow win;
    widgets::Tmemo memo(&win.w);
    memo.resize(200, 80);
    memo.show();
    memo.setPlainText(QStringLiteral("first line\nab\nthird line"));
    QTextCursor c = memo.textCursor();
    // Position 7 lies inside "first line", whose ten characters and newline put "ab" at 11 and
    // "third line" at 14.
    c.setPosition(7);   // "first l|ine"
    memo.setTextCursor(c);
    TcharPick map(nullptr);
    map.setFont(QStringLiteral("DejaVu Sans"));
    map.show(&memo);
    // The strip's buttons are squares glyphButtonWidth wide, so button k is clicked at its centre,
    // (k·h + h/2, h/2).
    const int h = map.glyphButtonWidth();
    auto button = [&](int k) { clickAt(&map, QPoint(k * h + h / 2, h / 2)); };
    auto pos = [&] { return memo.textCursor().position(); };
    // Button 5 moves down. Column 7 does not fit on "ab", so the caret stops at that line's end,
    // 11 + 2 = 13.
    button(5);
    EXPECT_EQ(pos(), 11 + 2) << "down: the short line's end";
    // Moving down again keeps the clamped column 2, so the caret goes to 14 + 2 = 16 on the third
    // line.
    button(5);
    EXPECT_EQ(pos(), 14 + 2) << "down again, the column of the short line";
    // Two moves up go through "ab", where column 2 is 13, and back to column 2 of the first line.
    button(4);
    button(4);
    EXPECT_EQ(pos(), 2);
    button(3);
    EXPECT_EQ(pos(), 10) << "end of the line";
    // Button 0 takes the caret to 0, button 1 then leaves it there, and button 2 moves it one
    // place right.
    button(0);
    EXPECT_EQ(pos(), 0);
    button(1);
    EXPECT_EQ(pos(), 0);
    button(2);
    EXPECT_EQ(pos(), 1);
    widgets::dismissMan->clearAll();
}

TEST(TcharPick, ActionsFollowCaretAndSelection)
{
    MapWindow win;
    Tedit e(&win.w);
    e.resize(150, 22);
    e.show();
    int changes = 0;
    e.onChange = [&](QObject*) { ++changes; };
    e.setText(QStringLiteral("hello"));
    e.setCursorPosition(0);
    // The clipboard is cleared, so Paste stays unavailable until the last case puts text on it.
    QGuiApplication::clipboard()->clear();
    TcharPick map(nullptr);
    map.setFont(QStringLiteral("DejaVu Sans"));
    map.show(&e);
    // Each case sets the caret or a selection, then gives the expected availability of actions 0
    // to 4: back, delete, cut, copy and paste.
    struct Case {
        const char* name;
        std::function<void()> set;
        bool back, del, cut, copy, paste;
    } cases[] = {
        {"caret at the start", [&] { e.setCursorPosition(0); }, false, false, false, false, false},
        {"caret inside", [&] { e.setCursorPosition(3); }, true, false, false, false, false},
        {"a selection", [&] { e.setSelection(1, 2); }, true, true, true, true, false},
        {"text on the clipboard", [&] { QGuiApplication::clipboard()->setText(QStringLiteral("c")); e.deselect(); },
         true, false, false, false, true},
    };
    // The cases run in order on one edit. The last case's deselect follows the selection of 1 to
    // 3, so the caret is not at the start and Back stays available.
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(map.available(0), c.back) << c.name;
        EXPECT_EQ(map.available(1), c.del) << c.name;
        EXPECT_EQ(map.available(2), c.cut) << c.name;
        EXPECT_EQ(map.available(3), c.copy) << c.name;
        EXPECT_EQ(map.available(4), c.paste) << c.name;
    }
    const int h = map.glyphButtonWidth();
    e.setCursorPosition(0);
    // The click is 3 px inside action 0, at half the strip's height.
    clickAt(&map, QPoint(map.actionX(0) + 3, h / 2));
    EXPECT_EQ(e.text(), QStringLiteral("hello")) << "Back at the start does nothing";
    e.setCursorPosition(5);
    clickAt(&map, QPoint(map.actionX(0) + 3, h / 2));
    EXPECT_EQ(e.text(), QStringLiteral("hell"));
    // Even a real deletion raises no change event while the map serves the edit.
    EXPECT_EQ(changes, 0);
    widgets::dismissMan->clearAll();
    map.close();
    // Closing the map fires the held-back change event once.
    EXPECT_EQ(changes, 1) << "the edit's own change event back and fired once";
    // Only one more change is expected across the empty setText and the typed key, so text set
    // from code raises no event.
    e.setText(QString());
    QTest::keyClick(&e, 'k');
    EXPECT_EQ(changes, 2);
}

TEST(TcharPick, SingleCharacterReplacesAndCloses)
{
    MapWindow win;
    TeditPlus e(&win.w);
    e.setGeometry(10, 10, 150, e.height());
    e.show();
    e.singleChar = true;
    e.setText(QStringLiteral("old"));
    QTest::mouseClick(e.button, Qt::LeftButton, Qt::NoModifier, e.button->rect().center());
    TcharPick* map = widgets::charPick;
    ASSERT_NE(map, nullptr);
    // In single-character mode there is no tool strip, so cells start at the map's top and cellOf
    // adds nothing for the strip.
    EXPECT_EQ(map->stripHeight(), 0) << "no tool strip";
    clickAt(map, cellOf(map, U'Q'));
    EXPECT_EQ(e.text(), QStringLiteral("Q"));
    // The whole text is replaced by the picked character, which is also kept in result.
    EXPECT_EQ(map->result, QLatin1Char('Q'));
    // The map closes on its own after the pick, not at once, so the test polls for up to 1000 ms.
    EXPECT_TRUE(QTest::qWaitFor([] { return widgets::charPick == nullptr; }, 1000)) << "closes on its own";

    const int before = int(e.text().size());
    QTest::mouseClick(e.button, Qt::LeftButton, Qt::NoModifier, e.button->rect().center());
    map = widgets::charPick;
    ASSERT_NE(map, nullptr);
    // past is one beyond the last code. Its cell, if any, is the first empty one after the list
    // ends.
    const qsizetype past = map->codes().size();
    // The column is past % 16 and the row is counted from the top shown row. For example, 1000
    // codes give column 8 and row 62 when firstShown() is 0. The +2 keeps the point inside the
    // cell.
    QPoint beyond(((past % 16) + 0) * map->cellWidth() + 2, int(past / 16 - map->firstShown() / 16) * map->cellHeight() + 2);
    // A full last row (past % 16 == 0) has no empty cell, and a row below the map's bottom cannot
    // be clicked. In either case the check is skipped.
    if (past % 16 != 0 && beyond.y() < map->height()) {
        clickAt(map, beyond);
        EXPECT_EQ(int(e.text().size()), before) << "an empty cell does nothing";
    }
}

TEST(TcharPick, OpensAboveAFieldNearTheBottom)
{
    MapWindow win;
    const QRect scr = QGuiApplication::primaryScreen()->geometry();
    Tedit low(nullptr);
    // The field sits 40 px above the screen's bottom, too low for the map to fit below it.
    low.setGeometry(50, scr.height() - 40, 120, 22);
    low.show();
    TcharPick map(nullptr);
    map.setFont(QStringLiteral("DejaVu Sans"));
    map.show(&low);
    ASSERT_NE(map.dis, nullptr);
    // The map's host must end exactly at the field's top edge in global coordinates.
    EXPECT_EQ(map.dis->y(), low.mapToGlobal(QPoint(0, 0)).y() - map.height()) << "ends above the field";
    widgets::dismissMan->clearAll();

    Tedit high(&win.w);
    high.setGeometry(20, 20, 120, 22);
    high.show();
    // The same map is shown again, now for a field near the top of the screen, and opens below it
    // at its bottom-left corner.
    map.show(&high);
    EXPECT_EQ(map.dis->pos(), high.mapToGlobal(QPoint(0, high.height())));
    widgets::dismissMan->clearAll();
}

TEST(TcharPick, EditorFreedWhileTheMapIsOpen)
{
    MapWindow win;
    auto* e = new TeditPlus(&win.w);
    e->show();
    int closed = 0;
    e->onCharPickClose = [&](QObject*) { ++closed; };
    QTest::mouseClick(e->button, Qt::LeftButton, Qt::NoModifier, e->button->rect().center());
    ASSERT_NE(widgets::charPick, nullptr);
    // Freeing the editor while the map is open must close the map and empty the dismiss manager.
    delete e;
    EXPECT_EQ(widgets::charPick, nullptr);
    EXPECT_EQ(widgets::dismissMan->count(), 0);
    widgets::dismissMan->clearAll();
    // The event loop runs briefly, so a queued close would show up in the counter. onCharPickClose
    // must still not fire for a freed editor.
    QTest::qWait(10);
    EXPECT_EQ(closed, 0);
}
