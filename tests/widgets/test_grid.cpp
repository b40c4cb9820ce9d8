// The data grid: column order, rows and scroll range, the filter condition, export, column
// records and header icons, column resizing.
#include "test_base_support.h"
#include "test_grid_support.h"

#include "i_base.h"

#include "i_message.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>

using namespace widgets;
using namespace gridtest;

namespace {

// Reads RFC 4180 text back into records (quoted fields may hold separators, quotes, breaks).
std::vector<QStringList> readDelimited(const QString& text, QChar sep)
{
    std::vector<QStringList> out;
    QStringList rec;
    QString field;
    // `quoted` is true between an opening quote and the quote that closes it; while it holds,
    // separators and line breaks are kept as field text.
    bool quoted = false, any = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                // A doubled quote inside a quoted field stands for one literal quote: `"say
                // ""hi"""` reads back as `say "hi"`, and the index steps past the second quote so
                // it is not read again.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += ch;
                    ++i;
                } else {
                    // A lone quote ends the quoted part, but later characters still join the same
                    // field until the next separator.
                    quoted = false;
                }
            } else {
                field += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            // The opening quote itself is never added to the field.
            quoted = any = true;
        } else if (ch == sep) {
            rec << field;
            field.clear();
        } else if (ch == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            rec << field;
            out.push_back(rec);
            rec.clear();
            field.clear();
            ++i;
        } else {
            field += ch;
        }
    }
    (void)any;
    // A last record needs no trailing CR LF. When the text does end with CR LF, field and rec are
    // already empty here, so no empty record is added; a final record made of a single empty field
    // is dropped too.
    if (!field.isEmpty() || !rec.isEmpty()) {
        rec << field;
        out.push_back(rec);
    }
    return out;
}

} // namespace

TEST(Grid, SystemColumnsStayLastAndWantTotals)
{
    fieldstest::service();
    Tgrid g(nullptr);
    // "qv_area" is added second but must end up last, behind "code", and it is the column that
    // asks for a total.
    g.addColumn(QStringLiteral("name"), 1, 0);
    g.addColumn(QStringLiteral("qv_area"), 27, 0);
    g.addColumn(QStringLiteral("code"), 3, 0);
    ASSERT_EQ(g.columnCount(), 3);
    EXPECT_EQ(g.columnName(0), QStringLiteral("name"));
    EXPECT_EQ(g.columnName(1), QStringLiteral("code"));
    EXPECT_EQ(g.columnName(2), QStringLiteral("qv_area"));
    EXPECT_TRUE(g.getcolrec(2)->wantTotal);
    // Every cell the grid asks for through onPending gets the text "1".
    g.onPending = [](Tgrid* grid) { grid->pendingString = QStringLiteral("1"); };
    g.setRows(4);
    // With totals on, four data rows give a row count of 6, and one of those rows is counted by
    // deadrows().
    EXPECT_TRUE(g.hasTotals());
    EXPECT_EQ(g.deadrows(), 1);
    EXPECT_EQ(g.rowCount(), 6);
}

TEST(Grid, NoRowsShowsOneBlankRowThatTakesNoEdit)
{
    // The window is built with one column and no data rows.
    GridWindow w({{"name", 1}}, {});
    EXPECT_TRUE(w.grid->isEmpty());
    EXPECT_EQ(w.grid->rows(), 1);
    // Clicking the placeholder row must neither open the in-place editor nor commit anything to
    // the owner.
    w.click(0, 0);
    EXPECT_FALSE(w.grid->inPlaceEditor()->isVisible());
    EXPECT_EQ(w.owner.commits, 0);
}

TEST(Grid, ProportionalScrollRange)
{
    struct Case {
        int rows, page, max;
    };
    // Each case gives a row count, then the page and maximum expected with 20 visible rows. Ten
    // rows fit on one page, so both values are 0.
    for (const Case c : {Case{1000, 3, 129}, Case{200, 12, 138}, Case{10, 0, 0}}) {
        fieldstest::Window win;
        // The grid is parented to the window widget, so Qt deletes it with the window at the end
        // of each pass.
        Tgrid& g = *new Tgrid(&win.w);
        g.setVerticalCaptions(false);
        g.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        g.addColumn(QStringLiteral("name"), 1, 0);
        g.onPending = [](Tgrid* grid) { grid->pendingString = QStringLiteral("x"); };
        // Twenty rows below the header.
        int h = 100;
        g.resize(300, h);
        while (g.visibleRowCount() < 20 && h < 5000)
            g.resize(300, ++h);
        ASSERT_EQ(g.visibleRowCount(), 20);
        g.setRows(c.rows);
        EXPECT_EQ(g.vScrollPage(), c.page) << c.rows;
        EXPECT_EQ(g.vScrollMax(), c.max) << c.rows;
    }
}

// Beside interface text four times as large the grid's scroll bars are four times as wide too.
TEST(Grid, ScrollBarsGrowWithTheText)
{
    fieldstest::Window win;
    // The old magnification is saved and put back after the inner scope has destroyed the grid, so
    // later tests see the usual size.
    const double keep = os->fontMagnification();
    os->setFontMagnification(4.0);
    const int base = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    {
        Tgrid g(&win.w);
        g.addColumn(QStringLiteral("name"), 1, 0);
        g.setGeometry(10, 10, 600, 400);
        // With 500 rows and a 600 by 400 geometry, the vertical scroll bar is needed; the test
        // expects the horizontal one to be sized too.
        g.setRows(500);
        g.show();
        QCoreApplication::processEvents();
        EXPECT_GE(g.verticalScrollBar()->sizeHint().width(), 4 * base);
        EXPECT_GE(g.horizontalScrollBar()->sizeHint().height(), 4 * base);
    }
    os->setFontMagnification(keep);
}

TEST(Grid, ScrollingMovesRowsUnderFixedHeader)
{
    std::vector<QStringList> rows;
    for (int i = 0; i < 60; ++i)
        rows.push_back({QStringLiteral("r%1").arg(i)});
    GridWindow w({{"name", 1}}, rows);
    const int page = w.grid->visibleRowCount();
    // Row 0 is the header, so data row 1 plus one page scrolls the first page fully out of view.
    w.grid->setTopRow(1 + page);
    EXPECT_EQ(w.grid->topRow(), 1 + page);
    // A scrolled-out row has an empty rectangle, and the new top row sits one pixel below the
    // fixed header.
    EXPECT_TRUE(w.grid->cellRect(1, 1).isEmpty());
    EXPECT_EQ(w.grid->cellRect(1, 1 + page).top(), w.grid->headerHeight() + 1);
    EXPECT_GT(w.grid->verticalScrollBar()->value(), 0);
    // Past the end stops at the last full page.
    w.grid->setTopRow(10000);
    // The top row is clamped so that the last page is full: rowCount minus visibleRowCount.
    EXPECT_EQ(w.grid->topRow(), w.grid->rowCount() - w.grid->visibleRowCount());
}

TEST(GridFilter, ConditionsBindTheirValues)
{
    struct Case {
        const char* filter;
        const char* sql;      // nullptr: left out
        const char* value;
    };
    // For the check column (type 5), "= 'no'" becomes "<> 'yes'". Doubled quotes are unescaped
    // into the bound value. Text with extra clauses or no operator gives no SQL and no values at
    // all.
    const Case cases[] = {
        {"= 'no'", "`done` <> CAST(?1 AS TEXT)", "yes"},
        {"= 'O''Hara'", "`done` = CAST(?1 AS TEXT)", "O'Hara"},
        {">= 3", "`done` >= CAST(?1 AS TEXT)", "3"},
        {"like 'a%'", "`done` LIKE CAST(?1 AS TEXT)", "a%"},
        {"IS NULL", "`done` IS NULL", nullptr},
        {"= 'x' OR 1=1", nullptr, nullptr},
        {"= 'x'; DROP TABLE t; --", nullptr, nullptr},
        {"1=1", nullptr, nullptr},
    };
    fieldstest::service();
    for (const Case& c : cases) {
        Tgrid g(nullptr);
        g.addColumn(QStringLiteral("done"), 5, 0);
        g.getcolrec(0)->filter = QString::fromUtf8(c.filter);
        const TgridFilter f = g.filter();
        // A null sql in the table means an empty string is expected.
        EXPECT_EQ(f.sql, QString::fromUtf8(c.sql ? c.sql : "")) << c.filter;
        if (c.value) {
            ASSERT_EQ(f.values.size(), 1u) << c.filter;
            EXPECT_EQ(f.values[0], QByteArray(c.value)) << c.filter;
        } else {
            EXPECT_TRUE(f.values.empty()) << c.filter;
        }
    }
}

TEST(GridFilter, RunsAgainstTheTableWithValuesBound)
{
    Owner o;
    // Table t holds one row with an empty "done" value, which "<> 'yes'" also matches.
    o.open({{"name", 1}, {"done", 5}, {"n", 3}},
           {{"O'Hara", "yes", "1"}, {"Ann", "no", "5"}, {"Bo", "", "12"}, {"Cy", "yes", "30"}});
    fieldstest::service();
    Tgrid g(nullptr);
    g.addColumn(QStringLiteral("name"), 1, 0);
    g.addColumn(QStringLiteral("done"), 5, 0);
    g.addColumn(QStringLiteral("n"), 3, 0);
    g.getcolrec(1)->filter = QStringLiteral("= 'no'");
    g.getcolrec(2)->filter = QStringLiteral("> 4");
    const TgridFilter f = g.filter();
    ASSERT_EQ(f.values.size(), 2u);
    // binds holds pointers into f.values, so f must stay alive until ExecSQL has run.
    memArray binds;
    for (const QByteArray& v : f.values)
        binds.push_back(&v);
    // Rows the condition matches are deleted, so the names left over show what it did not match.
    ASSERT_TRUE(o.db.ExecSQL(QStringLiteral("DELETE FROM t WHERE ") + f.sql, binds));
    // "no" or empty, and above 4 (numerically: 12 and 5, not "30" as text would compare): Ann, Bo.
    EXPECT_EQ(o.db.getstr(QStringLiteral("SELECT group_concat(name) FROM t")), QStringLiteral("O'Hara,Cy"));
    // Only the name filter is left set, so exactly one value is bound and f2.values[0] exists.
    g.getcolrec(0)->filter = QStringLiteral("= 'O''Hara'");
    g.getcolrec(1)->filter.clear();
    g.getcolrec(2)->filter.clear();
    const TgridFilter f2 = g.filter();
    memArray b2{&f2.values[0]};
    ASSERT_TRUE(o.db.ExecSQL(QStringLiteral("DELETE FROM t WHERE ") + f2.sql, b2));
    EXPECT_EQ(o.db.getstr(QStringLiteral("SELECT group_concat(name) FROM t")), QStringLiteral("Cy"));
    // After clearFilter, no column keeps a condition, so the combined filter is empty.
    g.clearFilter();
    EXPECT_TRUE(g.filter().isEmpty());
}

TEST(GridExport, RoundTripsAwkwardValues)
{
    // The values hold a comma, quotes, CR LF and a bare LF, a tab and non-ASCII text, to test
    // quoting and UTF-8 in both formats.
    const std::vector<QStringList> rows = {
        {QStringLiteral("plain"), QStringLiteral("1")},
        {QStringLiteral("comma, inside"), QStringLiteral("2")},
        {QStringLiteral("say \"hi\""), QStringLiteral("3")},
        {QStringLiteral("two\r\nlines\nhere"), QStringLiteral("4")},
        {QStringLiteral("tab\there"), QStringLiteral("5")},
        {QStringLiteral("Zürich – 東京 – Αθήνα – Москва"), QStringLiteral("6")},
    };
    GridWindow w({{"name", 1}, {"n", 3}}, rows);
    QTemporaryDir dir;
    for (const char* ext : {"csv", "txt"}) {
        const QString path = dir.filePath(QStringLiteral("out.") + QLatin1String(ext));
        // An older file is replaced whole.
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old contents");
        }
        ASSERT_TRUE(w.grid->exportTo(path));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        const bool csv = QLatin1String(ext) == QLatin1String("csv");
        const QChar sep = csv ? QLatin1Char(',') : QLatin1Char('\t');
        // CSV quotes the text fields and the header but leaves numbers bare. The tab format quotes
        // neither in plain rows.
        if (csv)
            EXPECT_TRUE(text.startsWith(QStringLiteral("\"row number\",\"name\",\"n\"\r\n1,\"plain\",1\r\n")))
                << qPrintable(text.left(60));
        else
            EXPECT_TRUE(text.startsWith(QStringLiteral("row number\tname\tn\r\n1\tplain\t1\r\n"))) << qPrintable(text.left(60));
        // Both formats are read back with the CSV reader, so for tab text the quotes must still
        // wrap any value that holds a tab or CR LF.
        const auto back = readDelimited(text, sep);
        // One extra record for the header. Each data record is the row number, then the two
        // values.
        ASSERT_EQ(back.size(), rows.size() + 1) << ext;
        for (size_t i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(back[i + 1].size(), 3) << ext << i;
            EXPECT_EQ(back[i + 1][0], QString::number(i + 1));
            EXPECT_EQ(back[i + 1][1], rows[i][0]) << ext << i;
            EXPECT_EQ(back[i + 1][2], rows[i][1]) << ext << i;
        }
    }
}

TEST(GridExport, UnwritableTargetLeavesNothingBehind)
{
    GridWindow w({{"name", 1}}, {{QStringLiteral("a")}});
    QTemporaryDir dir;
    // The hook returns false to silence the error message the failing export raises; the previous
    // hook is put back straight after.
    TmessageHook keep = setMessageHook([](TmessageKind, const QString&) { return false; });
    EXPECT_FALSE(w.grid->exportTo(dir.filePath(QStringLiteral("missing/folder/out.csv"))));
    setMessageHook(keep);
    // The target's folder does not exist, so the export fails and must leave no partial or
    // temporary file in the directory.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(GridColumns, AssignSharesTheListWithoutOwningIt)
{
    auto* src = new TcolRec;
    src->list = new QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // src owns its list, and the copy must not.
    src->listowned = true;
    src->rawname = QStringLiteral("kind");
    src->ftType = 3;
    src->wantTotal = true;
    {
        TcolRec copy;
        // assign shares the list pointer with listowned false, so destroying the copy at the end
        // of this scope must leave the list alive, as the size check below shows.
        copy.assign(*src);
        EXPECT_EQ(copy.list, src->list);
        EXPECT_FALSE(copy.listowned);
        EXPECT_EQ(copy.rawname, QStringLiteral("kind"));
        EXPECT_EQ(copy.ftType, 3);
        EXPECT_TRUE(copy.wantTotal);
    }
    ASSERT_EQ(src->list->size(), 2);   // still there after the copy went
    delete src;
}

TEST(GridColumns, HeaderIconsSitFromTheRightEdge)
{
    // Column 0 carries the hidden-columns icon, column 1 gets a link and a formula, and column 2
    // is hidden.
    GridWindow w({{"name", 1}, {"ref", 3}, {"secret", 1}}, {{"a", "1", "x"}});
    TcolRec* ref = w.grid->getcolrec(1);
    ref->linkTable = QStringLiteral("towns");
    ref->linkcol = QStringLiteral("id");
    ref->formula = QStringLiteral("a+b");
    w.grid->getcolrec(2)->visible = false;
    w.grid->refreshColumns();
    EXPECT_TRUE(w.grid->HasHiddenColumns());
    const auto& icons = w.grid->headerIcons();
    // Three icons are expected, in the order hidden (type 1), link (type 2), formula (type 4).
    ASSERT_EQ(icons.size(), 3u);
    const TiconBox* hidden = icons[0];
    const TiconBox* link = icons[1];
    const TiconBox* formula = icons[2];
    EXPECT_EQ(hidden->iconType, 1);
    EXPECT_EQ(hidden->hintText(), QStringLiteral("There are hidden columns"));
    EXPECT_EQ(hidden->colIndex, 0);
    EXPECT_EQ(link->iconType, 2);
    EXPECT_EQ(formula->iconType, 4);
    EXPECT_GT(link->x(), formula->x());   // the link icon to the right
    EXPECT_EQ(link->y(), formula->y());
    const QRect cell = w.grid->cellRect(w.grid->gridCol(1), 0);
    // rightx is the icon's distance to the cell's right edge: the icon's x plus rightx equals the
    // cell's left plus its width.
    EXPECT_EQ(link->x() + link->rightx, cell.left() + cell.width());
    EXPECT_EQ(link->hintText(), QStringLiteral("This column is linked to: \"towns\" (column: \"id\")"));
    EXPECT_EQ(formula->hintText(), QStringLiteral("This column is defined by a formula: \"a+b\""));
    // The icons keep their distance from the right edge when the column widens.
    w.grid->setColWidth(w.grid->gridCol(1), 200);
    const QRect wider = w.grid->cellRect(w.grid->gridCol(1), 0);
    EXPECT_EQ(w.grid->headerIcons()[1]->x() + w.grid->headerIcons()[1]->rightx, wider.left() + wider.width());
    // The icon paints its symbol: red for the link.
    QApplication::processEvents();
    // headerIcons hands out const pointers, but grab is non-const, so the const is cast away to
    // paint the icon into an image.
    const QImage img = const_cast<TiconBox*>(w.grid->headerIcons()[1])->grab().toImage();
    // The count of red pixels uses a tolerance of 80.
    EXPECT_GT(countColour(img, img.rect(), clRed, 80), 0);
}

TEST(GridColumns, DraggingACaptionEdgeResizesAndReports)
{
    GridWindow w({{"name", 1}, {"n", 3}}, {{"a", "1"}});
    TcolRec* reported = nullptr;
    w.grid->onColWidthChanged = [&](TcolRec* cr) { reported = cr; };
    const QRect cell = w.grid->cellRect(w.grid->gridCol(0), 0);
    // cell.right() is left plus width minus one, so this point lies on the boundary between the
    // first caption and the next.
    const QPoint edge(cell.right() + 1, cell.center().y());
    QTest::mousePress(w.vp(), Qt::LeftButton, {}, edge);
    // The move is built by hand so that it carries the held left button while no button changes.
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + QPoint(40, 0)), w.vp()->mapToGlobal(QPointF(edge + QPoint(40, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.vp(), &move);
    QTest::mouseRelease(w.vp(), Qt::LeftButton, {}, edge + QPoint(40, 0));
    EXPECT_EQ(w.grid->colWidth(w.grid->gridCol(0)), cell.width() + 40);
    ASSERT_EQ(reported, w.grid->getcolrec(0));
    // The column record keeps its width through os->shrinkPixels of the new pixel width, not the
    // raw 40-pixel-wider value.
    EXPECT_EQ(reported->width, os->shrinkPixels(cell.width() + 40));
    // Resizing only reports through onColWidthChanged; nothing is committed to the owner.
    EXPECT_EQ(w.owner.commits, 0);
}

TEST(GridColumns, VerticalCaptionsMakeRoomForTheirFlags)
{
    // A short name and type under a longer "READ ONLY": the header holds the flag whole.
    for (double m : {1.0, 1.6}) {
        // The test runs at magnification 1.0 and 1.6. It resets to 1.0 after each pass, once the
        // inner scope has destroyed the window, so later tests run unmagnified.
        wtest::services(m);
        {
            GridWindow w({{"ab", 1}}, {{"x"}}, true);
            w.grid->columns[0]->readonly = true;
            w.grid->refreshColumns();
            QFont small = w.grid->font();
            small.setPointSize(os->fontsize(6));
            // The flag is measured at the small font the grid uses for it, os->fontsize(6). The
            // header must fit it lengthwise plus os->gp(12).
            const int flag = QFontMetrics(small).horizontalAdvance(QStringLiteral("READ ONLY"));
            EXPECT_GE(w.grid->columns[0]->captionwidth, flag) << m;
            EXPECT_GE(w.grid->headerHeight(), flag + os->gp(12)) << m;
        }
        wtest::services(1.0);
    }
}

TEST(GridColumns, SwapExchangesColumnsAndWidths)
{
    GridWindow w({{"name", 1}, {"n", 3}}, {{"a", "1"}});
    w.grid->setColWidth(w.grid->gridCol(0), 150);
    w.grid->setColWidth(w.grid->gridCol(1), 60);
    // swapColumns takes positions in the visible order, and the widths travel with their columns:
    // "n" moves first and keeps 60.
    w.grid->swapColumns(0, 1);
    EXPECT_EQ(w.grid->columnName(w.grid->vis[0]), QStringLiteral("n"));
    EXPECT_EQ(w.grid->colWidth(w.grid->gridCol(0)), 60);
    EXPECT_EQ(w.grid->colWidth(w.grid->gridCol(1)), 150);
}
