// Grid editing: commits reach the owner's table only on the grid's events; toggles, row
// selection, units, protection, pickers through their hooks, list columns and dropped files.
#include "test_dialog_support.h"
#include "test_grid_support.h"

#include "i_Edit_fields.h"
#include "i_Edit_lists.h"
#include "i_Edit_menu.h"
#include "i_base.h"
#include "i_units.h"
#include "comma_locale.h"

#include <QCursor>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

using namespace widgets;
using namespace gridtest;

namespace {
// Restores the grid's pop-up hooks when a test ends.
struct PopupsGuard {
    decltype(TgridPopups::pickColour) colour = TgridPopups::pickColour;
    decltype(TgridPopups::pickDate) date = TgridPopups::pickDate;
    decltype(TgridPopups::promptText) prompt = TgridPopups::promptText;
    decltype(TgridPopups::pickFile) file = TgridPopups::pickFile;
    decltype(TgridPopups::runMenu) menu = TgridPopups::runMenu;
    decltype(TgridPopups::showNotes) notes = TgridPopups::showNotes;
    decltype(TgridPopups::showBlob) blob = TgridPopups::showBlob;
    ~PopupsGuard()
    {
        TgridPopups::pickColour = colour;
        TgridPopups::pickDate = date;
        TgridPopups::promptText = prompt;
        TgridPopups::pickFile = file;
        TgridPopups::runMenu = menu;
        TgridPopups::showNotes = notes;
        TgridPopups::showBlob = blob;
    }
};

void drop(QWidget* target, const QPoint& at, const QStringList& files)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f);
    mime.setUrls(urls);   // text/uri-list
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
}
} // namespace

TEST(GridEdit, TypingCommitsOnlyOnEnterOrLeaving)
{
    GridWindow w({{"name", 1}, {"n", 3}}, {{"Lisbon", "1"}, {"Porto", "2"}});
    w.click(0, 0);
    Tedit* ed = w.grid->inPlaceEditor();
    ASSERT_TRUE(ed->isVisible());
    EXPECT_EQ(ed->text(), QStringLiteral("Lisbon"));
    ed->selectAll();
    QTest::keyClicks(ed, QStringLiteral("Faro"));
    EXPECT_EQ(w.owner.commits, 0);
    EXPECT_EQ(w.owner.value(0, 0), QStringLiteral("Lisbon"));
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_EQ(w.owner.commits, 1);
    EXPECT_EQ(w.owner.value(0, 0), QStringLiteral("Faro"));
    EXPECT_FALSE(ed->isVisible());

    // A press on another cell commits the edit in progress first.
    w.click(1, 1);
    ASSERT_TRUE(ed->isVisible());
    ed->selectAll();
    QTest::keyClicks(ed, QStringLiteral("7"));
    EXPECT_EQ(w.owner.commits, 1);
    w.click(0, 1);
    EXPECT_EQ(w.owner.commits, 2);
    EXPECT_EQ(w.owner.value(1, 1), QStringLiteral("7"));

    // Escape leaves without handing anything on.
    ASSERT_TRUE(ed->isVisible());
    ed->selectAll();
    QTest::keyClicks(ed, QStringLiteral("Braga"));
    QTest::keyClick(w.grid, Qt::Key_Escape);
    w.grid->finishEditing();
    EXPECT_EQ(w.owner.commits, 2);
    EXPECT_EQ(w.owner.value(0, 1), QStringLiteral("Porto"));
}

namespace {
// Runs keys as a user types them, each to the widget holding the focus (the window when none
// does): "<Name>" is a key, "<click>" a click on the first cell, "<wheel>" the wheel turned one
// notch down over the editor (over the grid when it is closed), "<wheel12>" twelve such notches;
// any other character is typed.
void play(GridWindow& w, const QString& script)
{
    static const QHash<QString, Qt::Key> named{{QStringLiteral("Enter"), Qt::Key_Return}, {QStringLiteral("F2"), Qt::Key_F2},
                                               {QStringLiteral("Esc"), Qt::Key_Escape},   {QStringLiteral("Home"), Qt::Key_Home},
                                               {QStringLiteral("End"), Qt::Key_End},      {QStringLiteral("Left"), Qt::Key_Left},
                                               {QStringLiteral("Right"), Qt::Key_Right},  {QStringLiteral("Down"), Qt::Key_Down},
                                               {QStringLiteral("Up"), Qt::Key_Up},        {QStringLiteral("PageUp"), Qt::Key_PageUp},
                                               {QStringLiteral("PageDown"), Qt::Key_PageDown}};
    for (int i = 0; i < script.size(); ++i) {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : &w.win.w;
        if (script[i] != QLatin1Char('<')) {
            QTest::keyClick(to, script[i].toLatin1());
            continue;
        }
        const int end = script.indexOf(QLatin1Char('>'), i);
        const QString name = script.mid(i + 1, end - i - 1);
        i = end;
        if (name == QLatin1String("click")) {
            w.click(0, 0);
        } else if (name.startsWith(QLatin1String("wheel"))) {
            const int notches = name.size() > 5 ? name.mid(5).toInt() : 1;
            for (int n = 0; n < notches; ++n) {
                // To the widget under the mouse, then up its parents while ignored, as Qt hands on
                // a turn of the mouse's wheel (one sent from here it would not hand on).
                QWidget* under =
                    w.grid->inPlaceEditor()->isVisible() ? static_cast<QWidget*>(w.grid->inPlaceEditor()) : w.vp();
                const QPointF spot = under->mapToGlobal(QPointF(under->rect().center()));
                for (QWidget* at = under; at; at = at->isWindow() ? nullptr : at->parentWidget()) {
                    QWheelEvent wheel(at->mapFromGlobal(spot), spot, QPoint(), QPoint(0, -120), Qt::NoButton,
                                      Qt::NoModifier, Qt::NoScrollPhase, false);
                    QApplication::sendEvent(at, &wheel);
                    if (wheel.isAccepted())
                        break;
                }
            }
        } else {
            QTest::keyClick(to, named.value(name));
        }
    }
}
} // namespace

// The editor opens with the value selected, so what is typed replaces it; a character typed on
// the current cell opens the editor with that character; the caret keys work inside the editor.
TEST(GridEdit, TypingReplacesTheValue)
{
    struct Case {
        const char* keys;
        const char* first;
        const char* second;
        int commits;
    };
    const Case cases[] = {
        {"<click>Y<Enter>", "Y", "Mitte", 1},
        {"<Enter>Zentrum<Enter>", "Zentrum", "Mitte", 1},
        {"<F2>Z<Enter>", "Z", "Mitte", 1},
        {"<Down>Zentrum<Enter>", "Unten", "Zentrum", 1},
        {"Q<Home>A<Enter>", "AQ", "Mitte", 1},
        {"<click><End><Left>X<Enter>", "UnteXn", "Mitte", 1},
        {"<F2><Home>X<Right>Y<Enter>", "XUYnten", "Mitte", 1},
        {"<click>Y<Esc>", "Unten", "Mitte", 0},
        {"Q<Esc>", "Unten", "Mitte", 0},
        // A fixed column takes no typing.
        {"<Right>Q<Enter>", "Unten", "Mitte", 0},
    };
    for (const Case& c : cases) {
        GridWindow w({{"word", 1}, {"fixed", 1}}, {{"Unten", "a"}, {"Mitte", "b"}});
        w.grid->getcolrec(1)->readonly = true;
        w.grid->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(w.grid->hasFocus());
        play(w, QString::fromLatin1(c.keys));
        EXPECT_EQ(w.owner.value(0, 0).toStdString(), c.first) << c.keys;
        EXPECT_EQ(w.owner.value(0, 1).toStdString(), c.second) << c.keys;
        EXPECT_EQ(w.owner.value(1, 0).toStdString(), "a") << c.keys;
        EXPECT_EQ(w.owner.commits, c.commits) << c.keys;
        EXPECT_FALSE(w.grid->inPlaceEditor()->isVisible()) << c.keys;
    }
}

// Up and Down in the editor store its value and make the cell above or below current; the wheel
// over the editor stores it too. Either way the keys stay with the grid, also when it scrolls.
TEST(GridEdit, UpDownAndTheWheelLeaveTheKeysInTheGrid)
{
    struct Case {
        const char* keys;
        int pages;   // where the edit starts: rows counted in pages of the grid
        int bund;    // the row then stored as "Bund", from there
        int x;       // the row then stored as "X", from there
    };
    const Case cases[] = {
        {"<F2>Bund<Down>X<Enter>", 0, 0, 1},
        {"<click>Bund<Down><Down>X<Enter>", 0, 0, 2},
        {"<Down><F2>Bund<Up>X<Enter>", 0, 1, 0},
        // The cell below is out of sight: the grid scrolls.
        {"<PageDown><F2>Bund<Down>X<Enter>", 1, 0, 1},
        {"<PageDown><PageDown><PageUp><F2>Bund<Up>X<Enter>", 1, 0, -1},
        // Home and End only move the caret in an open editor.
        {"<Down><Down><F2>Bund<wheel><Home>X<Enter>", 0, 2, 0},
        {"<click>Bund<wheel><End>X<Enter>", 0, 0, 89},
    };
    // Enough rows that one step of the scroll bar moves the grid; one window for all cases, as
    // filling the table takes long.
    std::vector<QStringList> rows;
    for (int i = 0; i < 90; ++i)
        rows.push_back({QString::number(i)});
    GridWindow w({{"word", 1}}, rows);
    const int page = w.grid->visibleRowCount();
    ASSERT_GT(page, 3);
    for (const Case& c : cases) {
        // Each case starts on the first cell, the keys in the grid and no editor open.
        w.grid->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(w.grid->hasFocus());
        play(w, QStringLiteral("<Esc><Home>"));
        w.owner.commits = 0;
        play(w, QString::fromLatin1(c.keys));
        const int bund = c.pages * page + c.bund, x = c.pages * page + c.x;
        EXPECT_EQ(w.owner.value(0, bund).toStdString(), "Bund") << c.keys;
        EXPECT_EQ(w.owner.value(0, x).toStdString(), "X") << c.keys;
        EXPECT_EQ(w.owner.commits, 2) << c.keys;
        EXPECT_EQ(w.grid->currentRow(), x) << c.keys;
        EXPECT_FALSE(w.grid->inPlaceEditor()->isVisible()) << c.keys;
        EXPECT_TRUE(w.grid->hasFocus()) << c.keys;
        for (int row : {bund, x})
            w.owner.lr->setstr(0, row, QString::number(row));
    }
}

// PageUp and PageDown in the editor store its value and make the cell a page above or below
// current, in view; a key typed on a current cell a scroll took out of sight (letters, F2, Enter)
// brings it back into view and edits it. No key typed is lost.
TEST(GridEdit, PagesAndTheWheelLeaveTheCurrentCellInViewForTheKeys)
{
    struct Case {
        const char* keys;
        const char* committed;   // every value the owner is handed, in order, '|' between
        int from;                // the row of the first value, in pages of the grid
        int to;                  // the row of the last value and the current row after
    };
    const Case cases[] = {
        {"<F2>p1<PageDown>p2<Enter>p3<Enter>", "p1|p2|p3", 0, 1},
        {"<click>p1<PageDown><F2>p2<Enter>", "p1|p2", 0, 1},
        {"<PageDown><PageDown><F2>r1<PageUp>r2<Enter>", "r1|r2", 2, 1},
        {"<PageDown><PageDown><F2>r1<PageUp><Enter>r2<Enter>", "r1|r2", 2, 1},
        // Twelve notches scroll more than a page: the edited cell is out of sight.
        {"<F2>s3<wheel12>s4<Enter>", "s3|s4", 0, 0},
        {"<click>s3<wheel12><F2>s4<Enter>", "s3|s4", 0, 0},
        {"<click>s3<wheel12><Enter>s4<Enter>", "s3|s4", 0, 0},
    };
    std::vector<QStringList> rows;
    for (int i = 0; i < 90; ++i)
        rows.push_back({QString::number(i)});
    GridWindow w({{"word", 1}}, rows);
    const int page = w.grid->visibleRowCount();
    ASSERT_GT(page, 3);
    ASSERT_LT(page, 12 * 3);   // twelve notches of three rows each
    for (const Case& c : cases) {
        w.grid->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(w.grid->hasFocus());
        play(w, QStringLiteral("<Esc><Home>"));
        w.owner.commits = 0;
        w.owner.committed.clear();
        play(w, QString::fromLatin1(c.keys));
        const QStringList want = QString::fromLatin1(c.committed).split(QLatin1Char('|'));
        EXPECT_EQ(w.owner.committed.join(QLatin1Char('|')).toStdString(), c.committed) << c.keys;
        const int from = c.from * page, to = c.to * page;
        if (from != to) {
            EXPECT_EQ(w.owner.value(0, from).toStdString(), want.first().toStdString()) << c.keys;
        }
        EXPECT_EQ(w.owner.value(0, to).toStdString(), want.last().toStdString()) << c.keys;
        EXPECT_EQ(w.grid->currentRow(), to) << c.keys;
        EXPECT_FALSE(w.grid->cellRect(w.grid->gridCol(0), to + 1).isEmpty()) << c.keys;
        EXPECT_FALSE(w.grid->inPlaceEditor()->isVisible()) << c.keys;
        EXPECT_TRUE(w.grid->hasFocus()) << c.keys;
        for (int row : {from, to})
            w.owner.lr->setstr(0, row, QString::number(row));
    }
}

TEST(GridEdit, ReadOnlyAndProtectedCellsOpenNoEditor)
{
    GridWindow w({{"name", 1}, {"n", 3}}, {{"Lisbon", "1"}});
    w.grid->getcolrec(0)->readonly = true;
    w.click(0, 0);
    EXPECT_FALSE(w.grid->inPlaceEditor()->isVisible());
    w.owner.protectedCols.insert(1);
    w.click(1, 0);
    EXPECT_FALSE(w.grid->inPlaceEditor()->isVisible());
    w.grid->setReadonly(true);
    w.owner.protectedCols.clear();
    w.click(1, 0);
    EXPECT_FALSE(w.grid->inPlaceEditor()->isVisible());
    EXPECT_EQ(w.owner.commits, 0);
}

TEST(GridEdit, HoverShowsFullTextEvenOnReadOnlyColumn)
{
    GridWindow w({{"name", 1}}, {{"Lisbon\r\nPortugal"}});
    w.grid->getcolrec(0)->readonly = true;
    QTest::mouseMove(w.vp(), w.centre(0, 0));
    QMouseEvent move(QEvent::MouseMove, QPointF(w.centre(0, 0)), w.vp()->mapToGlobal(QPointF(w.centre(0, 0))),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w.vp(), &move);
    ASSERT_NE(w.grid->hoverHint(), nullptr);
    EXPECT_TRUE(w.grid->hoverHint()->caption.contains(QStringLiteral("Portugal")));
}

TEST(GridEdit, BooleanClickToggles)
{
    struct Case {
        const char* before;
        const char* after;
    };
    for (const Case c : {Case{"yes", "no"}, Case{"no", "yes"}, Case{"", "yes"}, Case{"maybe", "yes"}}) {
        GridWindow w({{"done", 5}}, {{QString::fromLatin1(c.before)}});
        w.click(0, 0);
        EXPECT_EQ(w.owner.commits, 1) << c.before;
        EXPECT_EQ(w.owner.value(0, 0), QString::fromLatin1(c.after)) << c.before;
    }
}

TEST(GridEdit, ShiftClickSelectsTheSpan)
{
    std::vector<QStringList> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back({QString::number(i)});
    GridWindow w({{"v", 1}}, rows);
    w.grid->allowSelect = true;
    w.grid->setRows(10);
    int changes = 0;
    w.grid->onSelChange = [&](Tgrid*) { ++changes; };
    auto numberCell = [&](int row) {
        const QRect r = w.grid->cellRect(0, row + 1);
        return QPoint(r.left() + 3, r.center().y());
    };
    QTest::mouseClick(w.vp(), Qt::LeftButton, {}, numberCell(8));   // row 9
    QTest::mouseClick(w.vp(), Qt::LeftButton, {}, numberCell(2));   // row 3
    QTest::mouseClick(w.vp(), Qt::LeftButton, Qt::ShiftModifier, numberCell(6));   // to row 7
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(w.grid->selCount, 5);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(bool(w.grid->selected[size_t(i)]), i >= 2 && i <= 6) << i;
    // A right press on a number cell clears the selection.
    QTest::mouseClick(w.vp(), Qt::RightButton, {}, numberCell(3));
    EXPECT_EQ(w.grid->selCount, 0);
}

TEST(GridEdit, LengthsTravelInMetres)
{
    fieldstest::service();
    PointLocale points;   // typed with a decimal point
    ASSERT_NE(units, nullptr);
    const int keep = units->LinearUnits;
    const int km = 1;   // kilometres
    units->LinearUnits = km;
    GridWindow w({{"len", 26}}, {{"1500"}});
    w.click(0, 0);
    Tedit* ed = w.grid->inPlaceEditor();
    ASSERT_TRUE(ed->isVisible());
    EXPECT_EQ(os->StrToDouble(ed->text()), 1.5);
    ed->selectAll();
    QTest::keyClicks(ed, QStringLiteral("2.123456789"));
    QTest::keyClick(ed, Qt::Key_Return);
    units->LinearUnits = keep;
    ASSERT_EQ(w.owner.committed.size(), 1);
    EXPECT_EQ(w.owner.committed[0], os->DoubleToString(2123.456789, 8));
}

// Without a stand-in the grid's colour, file, notes and blob actions reach the toolkit's own.
TEST(GridEdit, ColourFileNotesAndBlobHooksStartAsTheToolkits)
{
    auto is = [](const auto& hook, auto fn) {
        const auto* t = hook.template target<decltype(fn)>();
        return t && *t == fn;
    };
    EXPECT_TRUE(is(TgridPopups::pickColour, &toolkitPickColour));
    EXPECT_TRUE(is(TgridPopups::pickFile, &toolkitPickFile));
    EXPECT_TRUE(is(TgridPopups::showNotes, &toolkitShowNotes));
    EXPECT_TRUE(is(TgridPopups::showBlob, &toolkitShowBlob));
}

TEST(GridEdit, PickersCommitWhatTheyReturn)
{
    PopupsGuard guard;
    QString offeredColour;
    TgridPopups::pickColour = [&](QWidget*, const QString& v, bool, QString& out) {
        offeredColour = v;
        out = QStringLiteral("blue:50");
        return true;
    };
    TgridPopups::pickDate = [](QWidget*, const QRect&, const QString&, bool, bool asDate, QString& out) {
        out = asDate ? QStringLiteral("2025-02-03") : QStringLiteral("2025-02-03 10:00:00");
        return true;
    };
    int prompted = 0;
    TgridPopups::promptText = [&](QWidget*, const QRect&, const QString& caption, QString& text) {
        ++prompted;
        EXPECT_EQ(caption, QStringLiteral("Edit text"));
        text = QStringLiteral("line one\nline two");
        return true;
    };
    GridWindow w({{"c", 51}, {"d", 9}, {"memo", 16}}, {{"red", "2024-01-01", "x"}});
    w.grid->getcolrec(2)->multiline = true;
    w.click(0, 0);
    EXPECT_EQ(offeredColour, QStringLiteral("red"));
    EXPECT_EQ(w.owner.value(0, 0), QStringLiteral("blue:50"));
    w.click(1, 0);
    EXPECT_EQ(w.owner.value(1, 0), QStringLiteral("2025-02-03"));
    w.click(2, 0);
    EXPECT_EQ(prompted, 1);
    EXPECT_EQ(w.owner.value(2, 0), QStringLiteral("line one\nline two"));
    EXPECT_EQ(w.owner.commits, 3);
    // A cancelled picker commits nothing.
    TgridPopups::pickColour = [](QWidget*, const QString&, bool, QString&) { return false; };
    w.click(0, 0);
    EXPECT_EQ(w.owner.commits, 3);
}

TEST(GridEdit, TwoFilesDroppedOnAnImageColumn)
{
    GridWindow w({{"name", 1}, {"pic", 17}}, {{"a", "0"}, {"b", "0"}});
    QStringList got;
    int gotRow = -1;
    w.grid->onDrop = [&](Tgrid* g) {
        got = g->pendingDropList;
        gotRow = g->pendingrow;
    };
    w.grid->setRows(2);
    const QStringList files{QStringLiteral("/tmp/one.jpg"), QStringLiteral("/tmp/two picture.png")};
    drop(w.vp(), w.centre(1, 1), files);
    EXPECT_EQ(got, files);
    EXPECT_EQ(gotRow, 1);
    got.clear();
    drop(w.vp(), w.centre(0, 0), files);   // a text column takes no files
    EXPECT_TRUE(got.isEmpty());
    const QRect header = w.grid->cellRect(w.grid->gridCol(1), 0);
    drop(w.vp(), header.center(), files);   // nor does the header
    EXPECT_TRUE(got.isEmpty());
    EXPECT_EQ(w.owner.commits, 0);
}

TEST(GridEdit, CumulativeListKeepsTypedValuesSorted)
{
    GridWindow w({{"kind", 1}}, {{"a"}});
    TcolRec* cr = w.grid->getcolrec(0);
    cr->list = new QStringList{QStringLiteral("b"), QStringLiteral("d")};
    cr->listowned = true;
    cr->cumulative = true;
    cr->sorted = true;
    int listChanges = 0;
    w.grid->onListChanged = [&](TcolRec*) { ++listChanges; };
    QCursor::setPos(5000, 5000);   // no item of the list opens under the pointer an earlier test left there
    w.click(0, 0);
    TcomboBox* combo = w.grid->listCombo();
    ASSERT_TRUE(combo->isVisible());
    ASSERT_TRUE(combo->droppedDown());
    ASSERT_NE(combo->editBox, nullptr);
    // Typed into the list's editor, then the list closes without a choice.
    combo->editBox->edit->setText(QStringLiteral("c"));
    combo->hidePopup();
    EXPECT_EQ(*cr->list, (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_EQ(listChanges, 1);
    EXPECT_EQ(w.owner.commits, 1);
    EXPECT_EQ(w.owner.value(0, 0), QStringLiteral("c"));
    EXPECT_FALSE(combo->isVisible());
}

TEST(GridEdit, GroupChangesReachEverySelectedRow)
{
    GridWindow w({{"v", 1}}, {{"a"}, {"b"}, {"c"}, {"d"}});
    w.grid->allowSelect = true;
    w.grid->setRows(4);
    w.grid->selected[1] = w.grid->selected[3] = true;
    int finished = 0;
    w.grid->onFinishFind = [&](Tgrid*) { ++finished; };
    w.grid->setSelectedColumnValuesTo(0, QStringLiteral("x"));
    EXPECT_EQ(w.owner.lr->getColumnValues(0), QStringLiteral("a\rx\rc\rx"));
    w.grid->setColumnValuesTo(0, QStringLiteral("z"));
    EXPECT_EQ(w.owner.lr->getColumnValues(0), QStringLiteral("z\rz\rz\rz"));
    EXPECT_EQ(finished, 2);
}

TEST(GridEdit, MenusRunThroughTheOwnersEntries)
{
    PopupsGuard guard;
    QStringList offered;
    TgridPopups::runMenu = [&](QWidget*, TgridMenu& m, int& code, int& handler) {
        for (const auto& e : m.entries)
            offered << m.objectName() + QLatin1Char(':') + e.caption;
        code = m.entries.back().code;
        handler = m.entries.back().handler;
        return true;
    };
    GridWindow w({{"v", 1}}, {{"a"}});
    int chosen = 0;
    w.grid->onMenu = [&](Tgrid* g) { chosen = g->menuResult; };
    w.grid->onWantMenu = [&](QObject* menu) {
        if (menu->objectName() == QLatin1String("menu"))
            w.grid->addmenu(QStringLiteral("Export"), 7);
    };
    const QRect tl = w.grid->cellRect(0, 0);
    QTest::mouseClick(w.vp(), Qt::LeftButton, {}, tl.center());
    EXPECT_EQ(offered, QStringList{QStringLiteral("menu:Export")});
    EXPECT_EQ(chosen, 7);
    // A column menu the owner leaves empty does not run.
    offered.clear();
    w.grid->getcolrec(0)->wantMenu = true;
    w.grid->onColMenu = [](Tgrid*) {};
    QTest::mouseClick(w.vp(), Qt::LeftButton, {}, w.grid->cellRect(w.grid->gridCol(0), 0).center());
    EXPECT_TRUE(offered.isEmpty());
}

TEST(GridEdit, MainMenuRunsAsTheToolkitsPopUpMenu)
{
    GridWindow w({{"v", 1}}, {{"a"}});
    int chosen = 0;
    w.grid->onMenu = [&](Tgrid* g) { chosen = g->menuResult; };
    w.grid->onWantMenu = [&](QObject* menu) {
        if (menu->objectName() == QLatin1String("menu")) {
            w.grid->addmenu(QStringLiteral("Export"), 7);
            w.grid->addmenu(QStringLiteral("Import"), 8);
        }
    };
    dialogtest::Watchdog dog;
    dialogtest::soon([] {
        TPopMenu* top = nullptr;
        for (QWidget* wd : QApplication::allWidgets())
            if (auto* m = dynamic_cast<TPopMenu*>(wd); m && m->isVisible())
                top = m;
        ASSERT_NE(top, nullptr);
        dialogtest::key(top, Qt::Key_Down);
        dialogtest::key(top, Qt::Key_Down);
        dialogtest::key(top, Qt::Key_Return);
    });
    QTest::mouseClick(w.vp(), Qt::LeftButton, {}, w.grid->cellRect(0, 0).center());
    EXPECT_EQ(chosen, 8);
    EXPECT_EQ(w.grid->popmenu(), nullptr);
}

// The grid freed while one of its pop-ups runs (the owner's page closing, say): the pop-up closes,
// the run ends, and nothing of the freed grid is touched after it (the sanitizer build and
// valgrind catch a touch).
TEST(GridEdit, FreedWhileItsPopUpRuns)
{
    PopupsGuard guard;
    // The toolkit's own pop-ups, each with its own nested run.
    TgridPopups::pickDate = nullptr;
    TgridPopups::promptText = nullptr;
    TgridPopups::runMenu = nullptr;
    TgridPopups::pickColour = toolkitPickColour;
    TgridPopups::pickFile = toolkitPickFile;
    struct Case {
        const char* name;
        std::function<void(GridWindow&)> open;
    } cases[] = {
        // Menus open on the press; its release goes to the window (the grid is gone by then).
        {"main menu",
         [](GridWindow& w) {
             QTest::mousePress(w.vp(), Qt::LeftButton, {}, w.grid->cellRect(0, 0).center());
             QTest::mouseRelease(&w.win.w, Qt::LeftButton, {}, QPoint(2, 2));
         }},
        {"row menu",
         [](GridWindow& w) {
             QTest::mousePress(w.vp(), Qt::LeftButton, {}, w.grid->cellRect(0, 1).center());
             QTest::mouseRelease(&w.win.w, Qt::LeftButton, {}, QPoint(2, 2));
         }},
        {"colour picker", [](GridWindow& w) { w.click(0, 0); }},
        {"date picker", [](GridWindow& w) { w.click(1, 0); }},
        {"text prompt", [](GridWindow& w) { w.click(2, 0); }},
        {"file picker", [](GridWindow& w) { w.click(3, 0); }},
        {"date for the whole column",
         [](GridWindow& w) {
             w.grid->hitcol = 1;
             w.grid->PickGroupDate(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridWindow w({{"c", 51}, {"d", 9}, {"memo", 16}, {"file", 54}}, {{"red", "2024-01-01", "x", ""}});
        w.grid->getcolrec(2)->multiline = true;
        w.grid->onMenu = [](Tgrid*) {};
        w.grid->onRowMenu = [](Tgrid*) {};
        w.grid->onWantMenu = [&w](QObject* menu) {
            if (menu->objectName() == QLatin1String("menu"))
                w.grid->addmenu(QStringLiteral("Export"), 7);
            else
                w.grid->addRowMenu(QStringLiteral("Delete row"), 3);
        };
        int commits = 0;
        w.grid->onChangeValue = [&commits](Tgrid*) { ++commits; };
        dialogtest::Watchdog dog;
        bool opened = false;
        dialogtest::soon([&] {
            opened = dismissMan && dismissMan->count() > 0;
            delete w.grid;
            w.grid = nullptr;
        });
        c.open(w);
        EXPECT_TRUE(opened) << c.name << ": its pop-up was open";
        EXPECT_EQ(w.grid, nullptr);
        EXPECT_EQ(dismissMan ? dismissMan->count() : 0, 0) << c.name << ": its pop-up closed with it";
        EXPECT_EQ(commits, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
