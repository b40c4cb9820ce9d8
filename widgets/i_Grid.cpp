/*
 * Implements the grid's model side: column records and their display order, row counts with the
 * trailing new-record and totals rows, scrolling, cell geometry, header icons, filters, the value
 * exchange with the owner and text export. It also holds free helpers that sort column types,
 * check blob layouts and parse filter texts. Grid row 0 is the header and data row r sits at grid
 * row r+1. Grid column 0 is the line-number column when hasLineNumbers is set, so display position
 * i is grid column gridCol(i). Every value comes from the owner through ask, which fills the
 * pending fields and calls onPending. Changes to columns, rows or sizes end in updateScrollBars
 * and placeIcons, because both read colWidths, ftopRow and fleftCol.
 */
#include "i_Grid.h"
#include "i_Edit_base.h"
#include "i_Edit_fields.h"
#include "i_Edit_hint.h"
#include "i_Edit_lists.h"
#include "i_dismiss.h"
#include "widgetslog.h"

#include "i_base.h"
#include "i_base_run.h"
#include "i_message.h"
#include "i_sqlite.h"
#include "i_units.h"

#include <QApplication>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScrollBar>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace widgets {

namespace {
// Scales a pixel size through os->growPixels; with no os the size is used unchanged.
int grown(int px) { return os ? os->growPixels(px) : px; }
int gpx(int px) { return uiPx(px); }
// Names with the "qv_" prefix mark system columns, which addColumn keeps after all other columns.
bool isSystemColumn(const QString& name) { return name.startsWith(QLatin1String("qv_")); }
} // namespace

// Every type in gridBlobColumn is also in this set; the extra ones are 5, 11 and 68.
bool gridNoEditor(int t)
{
    switch (t) {
    case 5: case 11: case 15: case 17: case 29: case 54: case 61: case 62: case 67: case 68: return true;
    default: return false;
    }
}

bool gridBlobColumn(int t)
{
    switch (t) {
    case 15: case 17: case 29: case 54: case 61: case 62: case 67: return true;
    default: return false;
    }
}

// The same types as gridBlobColumn, except that 15 is left out and 5 is added.
bool gridHandColumn(int t)
{
    switch (t) {
    case 5: case 17: case 29: case 54: case 61: case 62: case 67: return true;
    default: return false;
    }
}

bool gridDateColumn(int t) { return t == 9 || t == 10 || t == 11 || t == 68; }

// ---- blobs ----

bool blobIsSound(int ftType, const QByteArray& mem, QString* why)
{
    // Sets the reason only when the caller passed a place for it, and always yields false so each
    // check can return it directly.
    auto fail = [why](const char* text) {
        if (why)
            *why = QString::fromLatin1(text);
        return false;
    };
    const qint64 size = mem.size();
    const auto* p = reinterpret_cast<const uchar*>(mem.constData());
    // An empty blob is sound for every type.
    if (size == 0)
        return true;
    if (ftType == 61) {
        // Record size, point count, then the points.
        if (size < 8)
            return fail("coordinate blob shorter than its header");
        // Both header fields are little-endian 32-bit integers: the record size at offset 0 and
        // the point count at offset 4.
        const qint32 rec = qFromLittleEndian<qint32>(p), n = qFromLittleEndian<qint32>(p + 4);
        if (rec != 16)
            return fail("coordinate blob with a record size other than 16");
        // Dividing the bytes after the header avoids overflow from multiplying the count. Example:
        // a 40-byte blob leaves 32 bytes, room for at most 2 points, so a count of 3 fails.
        if (n < 0 || qint64(n) > (size - 8) / 16)
            return fail("coordinate blob whose point count exceeds its bytes");
        return true;
    }
    if (ftType == 67) {
        TpolyXyValues xy;
        if (!TsqlBase::MemToXY(mem.constData(), size, xy))
            return fail("polygon blob whose counts exceed its bytes");
        return true;
    }
    // The 16 bytes compared include the string's terminating zero, as the SQLite header stores it.
    if (ftType == 29) {
        // A notes store is an SQLite file: its header and page size must fit the bytes.
        static const char magic[] = "SQLite format 3";
        if (size < 100 || std::memcmp(p, magic, 16) != 0)
            return fail("notes blob that is no notes store");
        // The page size is the big-endian 16-bit value at offset 16; SQLite stores 65536 as 1, so
        // that value is mapped back.
        int page = qFromBigEndian<quint16>(p + 16);
        if (page == 1)
            page = 65536;
        // The page size must be a power of two of at least 512, and the file must hold whole
        // pages. Example: page 4096 with 8192 bytes passes, but with 8000 bytes it fails.
        if (page < 512 || (page & (page - 1)) != 0 || size % page != 0)
            return fail("notes blob whose page size does not fit its bytes");
        return true;
    }
    if (size >= 6 && std::memcmp(p, "QVBLOB", 6) == 0) {
        // "QVBLOB", a 32-bit count of UTF-16 characters, the name, then the file's bytes.
        if (size < 10)
            return fail("wrapped blob shorter than its header");
        const quint32 n = qFromLittleEndian<quint32>(p + 6);
        // The name takes two bytes per UTF-16 character after the 10-byte header. Example: a
        // 20-byte blob leaves room for at most 5 characters; a zero-length name also fails.
        if (n == 0 || qint64(n) > (size - 10) / 2)
            return fail("wrapped blob whose name length exceeds its bytes");
        return true;
    }
    return true;
}

// ---- filter ----

bool parseColumnFilter(const QString& text, QString& op, QString& value, bool& hasValue)
{
    // Only the whole text matches, from start to end with surrounding spaces allowed, and case is
    // ignored. Any number of spaces may separate IS, NOT and NULL.
    static const QRegularExpression nullForm(QStringLiteral(R"(^\s*(IS\s+NOT\s+NULL|IS\s+NULL)\s*$)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // The operator is followed by either a single-quoted literal, where a doubled quote stands for
    // one quote, or a signed decimal number. Unquoted words such as "= abc" do not match.
    static const QRegularExpression valueForm(
        QStringLiteral(R"(^\s*(<>|!=|<=|>=|=|<|>|NOT\s+LIKE|LIKE)\s*(?:'((?:[^']|'')*)'|([-+]?\d+(?:\.\d+)?))\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    // The NULL tests are tried first and carry no value. "is  not null" becomes op "IS NOT NULL".
    if (auto m = nullForm.match(text); m.hasMatch()) {
        op = m.captured(1).simplified().toUpper();
        value.clear();
        hasValue = false;
        return true;
    }
    auto m = valueForm.match(text);
    if (!m.hasMatch())
        return false;
    // simplified() and toUpper() make "not   like" become "NOT LIKE", so callers compare against
    // one spelling.
    op = m.captured(1).simplified().toUpper();
    if (op == QLatin1String("!="))
        op = QStringLiteral("<>");
    // The condition reads (quoted part non-empty || number empty). A quoted literal, including the
    // empty '', goes through TsqlBase::dequote; a number is taken as written. Example: "> -2.5"
    // gives value "-2.5".
    value = m.capturedLength(2) || m.captured(3).isEmpty() ? TsqlBase::dequote(m.captured(2)) : m.captured(3);
    hasValue = true;
    return true;
}

TgridFilter Tgrid::filter() const
{
    TgridFilter result;
    QStringList parts;
    // Conditions are built in column order, so the parameter numbers follow the order of values.
    for (const TcolRec* cr : columns) {
        if (cr->filter.isEmpty())
            continue;
        QString op, value;
        bool hasValue = false;
        // A column whose text does not parse adds no condition, so the result can be narrower than
        // the filters shown on the captions.
        if (!parseColumnFilter(cr->filter, op, value, hasValue)) {
            qCWarning(lcWidgets).noquote() << "Grid filter of column" << cr->rawname
                                           << "is not a comparison with one value; left out:" << cr->filter;
            continue;
        }
        // "= 'no'" also takes the empty and unset values of a yes/no column.
        if (op == QLatin1String("=") && value == QLatin1String("no") && hasValue) {
            op = QStringLiteral("<>");
            value = QStringLiteral("yes");
        }
        // The column's raw name goes through TsqlBase::quoteName so it is not read as SQL.
        QString cond = TsqlBase::quoteName(cr->rawname) + QLatin1Char(' ') + op;
        if (hasValue) {
            result.values.push_back(value.toUtf8());
            // The number is the count after the push, so parameters run from ?1. Example: "> 3" on
            // the first filtered column and "IS NULL" on the second give "<name1> > CAST(?1 AS
            // TEXT) AND <name2> IS NULL", with one bound value.
            cond += QStringLiteral(" CAST(?%1 AS TEXT)").arg(result.values.size());
        }
        parts << cond;
    }
    // With no parsed filter the SQL is empty, which TgridFilter::isEmpty reports.
    result.sql = parts.join(QStringLiteral(" AND "));
    return result;
}

// Clears only the filter texts and the flag; the caption widths keep their last measure until the
// captions are measured again.
void Tgrid::clearFilter()
{
    for (TcolRec* cr : columns)
        cr->filter.clear();
    isFiltered = false;
}

// ---- construction ----

Tgrid::Tgrid(QWidget* aowner) : QAbstractScrollArea(aowner)
{
    setFont(uiFont());
    {
        // A temporary editor in the grid's font gives the row height, so rows fit the in-place
        // editor; the height is at least 16.
        Tedit probe(nullptr);
        probe.setFont(font());
        frowHeight = std::max(16, probe.sizeHint().height());
    }
    fheaderHeight = grown(32);
    setAcceptDrops(false);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    trackFocusFrame(this);
    scaleScrollBars(this);   // beside large interface text the bars grow with it
    verticalScrollBar()->setRange(0, 0);
    horizontalScrollBar()->setRange(0, 0);
    horizontalScrollBar()->setPageStep(5);
    // Placeholder widths for a line-number column and one empty column, used whenever the grid has
    // no visible columns.
    colWidths = {gpx(45), gpx(80)};
    // A single editor lives on the viewport, hidden until a cell is edited. Its textEdited signal
    // feeds editorChanged on each keystroke.
    feditor = new Tedit(viewport());
    feditor->setFrame(false);
    feditor->hide();
    connect(feditor, &QLineEdit::textEdited, this, [this](const QString& t) { editorChanged(t); });
    feditor->onReturn = [this](QObject*) {
        if (!feditor->isVisible())
            return;
        finishEditing();
        // Enter leaves the focus nowhere: the keys come back to the grid. A click elsewhere keeps
        // the focus where it went.
        QWidget* f = QApplication::focusWidget();
        if (!f || f == feditor)
            setFocus(Qt::OtherFocusReason);
    };
    // The list combo is created only when there is an owner, and it is placed on the owner rather
    // than on the grid.
    if (aowner) {
        fcombo = new TcomboBox(aowner);
        fcombo->hide();
        fcombo->onCloseUp = [this](QObject*) { listClosed(true); };

    }
    if (aowner)
        setVisible(true);
}

// runFloor is -1 outside any run, so the close loop runs only when the grid is freed during one of
// its own runs.
Tgrid::~Tgrid()
{
    // Freed inside one of its own runs (a menu, a picker, a prompt): what that run opened closes,
    // so the run ends; the run's caller finds the grid gone and leaves it alone.
    if (runFloor >= 0 && dismissMan)
        while (dismissMan->count() > runFloor)
            dismissMan->clearLast();
    // clear() ends any edit and frees the icons and column records before the helper pop-ups are
    // deleted.
    clear();
    delete fhint;
    // fcombo is a QPointer; if the parent already freed the combo, data() is null and the delete
    // does nothing.
    delete fcombo.data();
}

TcomboBox* Tgrid::listCombo() const
{
    return fcombo.data();
}

// ---- columns ----

TcolRec* Tgrid::getcolrec(int index) const
{
    // Takes an index into columns, not a display position; an index out of range gives null.
    return index >= 0 && index < columnCount() ? columns[size_t(index)] : nullptr;
}

QString Tgrid::columnName(int index) const
{
    const TcolRec* cr = getcolrec(index);
    return cr ? cr->rawname : QString();
}

// Type 6 has fixed text; types 26, 27 and 28 use the current units only when units exists,
// otherwise they fall through to os->dataTypeStr.
QString Tgrid::typeText(int ftType)
{
    if (ftType == 6)
        return QStringLiteral("decimal number");
    if (units) {
        if (ftType == 26) return units->LongUnitName(units->LinearUnits);
        if (ftType == 27) return units->LongUnitName(units->AreaUnits);
        if (ftType == 28) return units->LongUnitName(units->PaperUnits);
    }
    return os ? os->dataTypeStr(ftType) : QString();
}

void Tgrid::measureCaption(TcolRec* cr)
{
    // Everything a caption draws along its length: the name and type in the grid's font and
    // the flags in their smaller one.
    const QFontMetrics fm(font());
    int w = fm.horizontalAdvance(cr->rawname);
    // A non-empty name that measures zero wide still gets 20 pixels, so its caption keeps a size.
    if (w <= 0 && !cr->rawname.isEmpty())
        w = 20;
    w = std::max(w, fm.horizontalAdvance(typeText(cr->ftType)));
    const QFontMetrics sm(flagFont());
    if (cr->readonly)
        w = std::max(w, sm.horizontalAdvance(flagText("read only")));
    if (cr->isLinkCol)
        w = std::max(w, sm.horizontalAdvance(flagText("link column")));
    if (!cr->filter.isEmpty())
        w = std::max(w, sm.horizontalAdvance(flagText("filtered")));
    cr->captionwidth = w;
}

// Caption widths are measured along the text; with vertical captions that length becomes the
// header height. Example: a widest caption of 90 gives max(grown(32), 90 + gpx(12)).
void Tgrid::measureCaptions()
{
    int highest = 0;
    for (TcolRec* cr : columns) {
        measureCaption(cr);
        highest = std::max(highest, cr->captionwidth);
    }
    // Horizontal captions leave the header height as it stands.
    if (fvertical)
        fheaderHeight = columns.empty() ? grown(32) : std::max(grown(32), highest + gpx(12));
}

int Tgrid::addColumn(const QString& name, int fttype, int width, bool visible)
{
    auto* cr = new TcolRec;
    cr->ftType = fttype;
    // A width of 0 asks for the scaled default of 64.
    cr->width = width == 0 ? grown(64) : width;
    cr->decplaces = 2;
    cr->visible = visible;
    cr->rawname = name;
    // The two system measure columns get totals, which setRows computes and shows in the totals
    // row.
    if (name == QLatin1String("qv_area") || name == QLatin1String("qv_length"))
        cr->wantTotal = true;
    measureCaption(cr);
    if (fvertical)
        fheaderHeight = std::max(fheaderHeight, grown(12) + cr->captionwidth);
    // System columns stay at the end.
    int pos = columnCount();
    if (!isSystemColumn(name))
        while (pos > 0 && isSystemColumn(columns[size_t(pos - 1)]->rawname))
            --pos;
    columns.insert(columns.begin() + pos, cr);
    if (visible) {
        // Inserted before the end, the display order and widths must be rebuilt; appended at the
        // end, one width is added instead.
        if (pos < columnCount() - 1) {
            refreshColumns();
        } else {
            vis.push_back(pos);
            // colWidths holds one entry per visible column plus the line-number column, so it is
            // resized to that count and the new column's width goes last.
            colWidths.resize(size_t(visibleColumns() + fixedCols()));
            colWidths.back() = grown(cr->width);
            if (hasLineNumbers)
                colWidths[0] = std::max(colWidths[0], gpx(45));
            updateScrollBars();
        }
    }
    // Drops are switched on here; setRows later leaves them on only when onDrop is set.
    if (gridBlobColumn(fttype)) {
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
    }
    structurechanged = true;
    return pos;
}

void Tgrid::refreshColumns()
{
    vis.clear();
    fhidden = false;
    for (int i = 0; i < columnCount(); ++i) {
        if (columns[size_t(i)]->visible)
            vis.push_back(i);
        else
            fhidden = true;
    }
    // Keeps a width the user gave the line-number column across rebuilds; otherwise the default is
    // used.
    const int lineW = colWidths.empty() || !hasLineNumbers ? gpx(45) : colWidths[0];
    // The widths are rebuilt from the column records, so widths changed only through setColWidth
    // are replaced by the records' widths.
    colWidths.assign(size_t(visibleColumns() + fixedCols()), 0);
    if (hasLineNumbers)
        colWidths[0] = lineW;
    // Display position i goes to grid column gridCol(i), using the width of the record that vis
    // lists there.
    for (int i = 0; i < visibleColumns(); ++i)
        colWidths[size_t(gridCol(i))] = grown(columns[size_t(vis[size_t(i)])]->width);
    // With no line numbers and no visible columns, the placeholder pair comes back so the geometry
    // never works on an empty list.
    if (colWidths.empty())
        colWidths = {gpx(45), gpx(80)};
    // The owner may have set flags (read only, link) that the captions draw since they were added.
    measureCaptions();
    placeIcons();
    updateScrollBars();
    viewport()->update();
}

// The icons are children of the viewport and are deleted here one by one before the list is
// emptied.
void Tgrid::freeIcons()
{
    for (TiconBox* ib : icons)
        delete ib;
    icons.clear();
}

void Tgrid::addIcon(int type, int gcol, const QString& hint)
{
    auto* ib = new TiconBox(viewport());
    ib->iconType = type;
    ib->colIndex = gcol;
    ib->setToolTip(hint.isEmpty() ? TiconBox::defaultHint(type) : hint);
    icons.push_back(ib);
}

// Rebuilds every header icon from the column flags, so it must run after any change to columns,
// widths or scrolling.
void Tgrid::placeIcons()
{
    freeIcons();
    const QString q = QStringLiteral("\"");
    // Hint texts go through os->wd when os exists, otherwise the English text is used.
    auto wd = [](const char* t) { return os ? os->wd(QStringLiteral("data"), QString::fromLatin1(t)) : QString::fromLatin1(t); };
    // The icon for hidden columns sits on the line-number header cell.
    if (fhidden && hasLineNumbers)
        addIcon(1, 0, QString());
    for (int i = 0; i < visibleColumns(); ++i) {
        const TcolRec* cr = columns[size_t(vis[size_t(i)])];
        const int g = gridCol(i);
        if (!cr->linkTable.isEmpty())
            addIcon(2, g, wd("This column is linked to") + QStringLiteral(": ") + q + cr->linkTable + q
                              + QStringLiteral(" (") + wd("column") + QStringLiteral(": ") + q + cr->linkcol + q
                              + QStringLiteral(")"));
        if (!cr->formula.isEmpty())
            addIcon(4, g, wd("This column is defined by a formula") + QStringLiteral(": ") + q + cr->formula + q);
        if (!cr->showInForms)
            addIcon(5, g, QString());
    }
    // From the cell's right edge leftwards, one icon's width apart.
    const int s = gpx(9);
    // Icons of one column are pushed one after another, so k counts the icons already placed in
    // the same column.
    int lastCol = -1, k = 0;
    for (TiconBox* ib : icons) {
        k = ib->colIndex == lastCol ? k + 1 : 0;
        lastCol = ib->colIndex;
        // With s = 9, a column's first icon lies 18 pixels from the cell's right edge and its
        // second 27.
        ib->rightx = 2 * s + k * s;
    }
    for (TiconBox* ib : icons) {
        const QRect cell = cellRect(ib->colIndex, 0);
        // Icons of columns scrolled out of view are hidden, not freed.
        if (cell.isEmpty()) {
            ib->hide();
            continue;
        }
        // Icons sit on the bottom edge of the header cell, one pixel above it.
        ib->setBox(QRect(cell.left() + cell.width() - ib->rightx, cell.top() + cell.height() - s - 1, s, s));
        ib->show();
    }
}

void Tgrid::clearColumns()
{
    finishEditing();
    if (!columns.empty()) {
        // onClear runs while the records still exist, and only when there were columns.
        if (onClear)
            onClear(this);
        for (TcolRec* cr : columns)
            delete cr;
    }
    columns.clear();
    vis.clear();
    selCount = 0;
    feditCol = feditRow = -1;
    // Back to the placeholder widths, so colCount() is 2 with no columns.
    colWidths = {gpx(45), gpx(80)};
    updateScrollBars();
}

void Tgrid::clear()
{
    feditCol = feditRow = -1;
    freeIcons();
    clearColumns();
    highlights.clear();
    selected.clear();
}

// index is a position in columns, not a display position; the display order and widths are rebuilt
// afterwards.
void Tgrid::deleteColumn(int index)
{
    if (index < 0 || index >= columnCount())
        return;
    delete columns[size_t(index)];
    columns.erase(columns.begin() + index);
    refreshColumns();
    structurechanged = true;
    viewport()->update();
}

// a and b are display positions; the two records trade places in columns while vis keeps its
// indices, so the display order changes.
void Tgrid::swapColumns(int a, int b)
{
    if (a < 0 || b < 0 || a >= visibleColumns() || b >= visibleColumns() || a == b)
        return;
    const int ca = vis[size_t(a)], cb = vis[size_t(b)];
    // The widths are swapped along with the records so each column keeps its width.
    std::swap(columns[size_t(ca)], columns[size_t(cb)]);
    std::swap(colWidths[size_t(gridCol(a))], colWidths[size_t(gridCol(b))]);
    placeIcons();
    viewport()->update();
}

// Cell background by column type; -1 takes the level colour from os when os exists.
TColor Tgrid::typeColour(int t)
{
    switch (t) {
    case 3: case 52: return Tos::FadeColour(clWhite, clYellow, 20);
    case 5: return 0xFFF0FF;
    case 6: case 26: case 27: case 28: return 0xFFE6F0;
    case 9: case 10: case 11: case 68: return 0xF0FFF0;
    case 15: case 17: case 29: case 54: case 61: case 62: return 0xEBEBFF;
    case 67: return 0xC8C8FF;
    case -1: return os ? os->levelcolour(1) : 0xF0F0F0;
    default: return 0xF0F0F0;
    }
}

// ---- rows ----

void Tgrid::computeTotal(int col)
{
    // Hands the owner the column through the pending fields; the result is read back from
    // pendingString.
    TcolRec* cr = getcolrec(col);
    if (!cr)
        return;
    pendingcol = col;
    pendingColName = cr->rawname;
    cr->total = 0;
    if (onWantTotal) {
        // The preset "0" makes the total zero when the owner leaves the string unchanged.
        pendingString = QStringLiteral("0");
        pendingColRec = cr;
        try {
            onWantTotal(this);
        } catch (...) {
            qCInfo(lcWidgets) << "Grid: the owner failed to give a total";
        }
        // If the owner threw, whatever it left in pendingString is still parsed.
        cr->total = os ? os->StrToDouble(pendingString) : pendingString.toDouble();
    }
    cr->totalChanged = false;
}

void Tgrid::setRows(int n)
{
    // With nodata or no rows the grid counts as empty; without a new-record row it still keeps one
    // row for the empty notice.
    fisEmpty = nodata || n <= 0;
    if (fisEmpty && !allowNewRow)
        n = 1;
    n = std::max(0, n);
    frows = n;
    // Dead rows follow the data rows: one new-record row when allowed, and one totals row when any
    // column wants a total. Example: 10 rows with both gives rowCount() = 10 + 2 + 1 = 13.
    fdeadrows = allowNewRow ? 1 : 0;
    pendingrow = -1;
    fwantTotals = false;
    for (int i = 0; i < columnCount(); ++i)
        if (columns[size_t(i)]->wantTotal) {
            computeTotal(i);
            fwantTotals = true;
        }
    if (fwantTotals)
        ++fdeadrows;
    bool anyBlob = false;
    for (const TcolRec* cr : columns)
        anyBlob = anyBlob || gridBlobColumn(cr->ftType);
    // Drops are accepted only when a blob column exists and an owner handler can take them.
    setAcceptDrops(anyBlob && bool(onDrop));
    viewport()->setAcceptDrops(anyBlob && bool(onDrop));
    // The selection is reset to one flag per row, all false.
    selected.assign(size_t(n), false);
    selCount = 0;
    // Keeps the top row in range after the row count shrinks; row 0 is the header, so the lowest
    // top row is 1.
    ftopRow = std::clamp(ftopRow, 1, std::max(1, rowCount() - 1));
    updateScrollBars();
    placeIcons();
    viewport()->update();
}

int Tgrid::visibleRowCount() const
{
    const int h = viewport()->height() - fheaderHeight - 1;
    // Each row takes its height plus a one-pixel line; at least one row is always counted.
    return std::max(1, h / (frowHeight + 1));
}

void Tgrid::updateScrollBars()
{
    // Guards scrollContentsBy, which the bar changes below would otherwise turn back into
    // scrolling.
    fsettingScroll = true;
    const int all = rowCount() - 1;   // data and dead rows
    const int visible = visibleRowCount();
    QScrollBar* vb = verticalScrollBar();
    if (visible < all) {
        // A proportional range of 128 steps, whatever the number of rows.
        fvpage = std::max(3, int(std::trunc(double(visible) * 127.0 / all)));
        fvmax = fvpage + 126;
        vb->setRange(0, fvmax - fvpage + 1);
        vb->setPageStep(fvpage);
        // maxTop is the last top row that still fills the view: 100 rows with 10 visible give 91,
        // and top row 46 maps to lround(45 * 127 / 90) = 64.
        const int maxTop = std::max(1, all - visible + 1);
        vb->setValue(int(std::lround(double(ftopRow - 1) * 127.0 / std::max(1, maxTop - 1))));
    } else {
        fvpage = fvmax = 0;
        vb->setRange(0, 0);
        ftopRow = 1;
    }
    QScrollBar* hb = horizontalScrollBar();
    // The horizontal bar scrolls by whole columns, not pixels; the fixed line-number column never
    // scrolls.
    const int scrollable = colCount() - fixedCols();
    int fixedW = 0;
    for (int i = 0; i < fixedCols() && i < colCount(); ++i)
        fixedW += colWidths[size_t(i)] + 1;
    int allW = fixedW;
    // After the fixed width is subtracted, allW is the width of every column plus its one-pixel
    // line.
    for (int w : colWidths)
        allW += w + 1;
    allW -= fixedW;
    // Scrolling is offered only when the columns overflow the viewport and more than one column
    // can scroll.
    if (allW > viewport()->width() && scrollable > 1) {
        hb->setRange(0, scrollable - 1);
        hb->setPageStep(5);
        hb->setValue(fleftCol - fixedCols());
    } else {
        hb->setRange(0, 0);
        fleftCol = fixedCols();
    }
    // The left column is never inside the fixed area.
    fleftCol = std::max(fleftCol, fixedCols());
    fsettingScroll = false;
}

void Tgrid::setTopRow(int grow)
{
    const int all = rowCount() - 1;
    // Same top-row range as updateScrollBars; a top row out of range is clamped, not refused.
    const int maxTop = std::max(1, all - visibleRowCount() + 1);
    grow = std::clamp(grow, 1, maxTop);
    if (grow == ftopRow)
        return;
    ftopRow = grow;
    fsettingScroll = true;
    if (fvmax > 0)
        verticalScrollBar()->setValue(int(std::lround(double(ftopRow - 1) * 127.0 / std::max(1, maxTop - 1))));
    fsettingScroll = false;
    // An open editor is ended, since its cell has moved.
    if (feditor->isVisible())
        finishEditing();
    viewport()->update();
}

void Tgrid::setLeftCol(int gcol)
{
    // gcol is a grid column, clamped between the first scrollable column and the last one.
    gcol = std::clamp(gcol, fixedCols(), std::max(fixedCols(), colCount() - 1));
    if (gcol == fleftCol)
        return;
    fleftCol = gcol;
    fsettingScroll = true;
    horizontalScrollBar()->setValue(fleftCol - fixedCols());
    fsettingScroll = false;
    placeIcons();
    viewport()->update();
}

void Tgrid::scrollContentsBy(int, int)
{
    // Ignores bar changes the grid makes itself.
    if (fsettingScroll)
        return;
    const int all = rowCount() - 1;
    const int maxTop = std::max(1, all - visibleRowCount() + 1);
    if (fvmax > 0) {
        const int v = verticalScrollBar()->value();
        // Inverts the mapping of updateScrollBars: value 64 with maxTop 91 gives 1 + lround(64 *
        // 90 / 127) = 46.
        const int top = 1 + int(std::lround(double(v) * (maxTop - 1) / 127.0));
        if (top != ftopRow) {
            ftopRow = std::clamp(top, 1, maxTop);
            if (feditor->isVisible())
                finishEditing();
        }
    }
    // The horizontal value counts scrollable columns, so the left column is that value past the
    // fixed ones.
    const int left = fixedCols() + horizontalScrollBar()->value();
    if (left != fleftCol) {
        fleftCol = left;
        placeIcons();
    }
    viewport()->update();
}

void Tgrid::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    measureCaptions();
    // With more than header plus one row, setRows runs again, which also recomputes totals and the
    // selection; otherwise only the bars are updated.
    if (rowCount() > 2)
        setRows(frows);
    else
        updateScrollBars();
    placeIcons();
}

int Tgrid::colWidth(int gcol) const
{
    return gcol >= 0 && gcol < colCount() ? colWidths[size_t(gcol)] : 0;
}

void Tgrid::setColWidth(int gcol, int w)
{
    if (gcol < 0 || gcol >= colCount())
        return;
    // A negative width is stored as 0.
    colWidths[size_t(gcol)] = std::max(0, w);
    placeIcons();
    updateScrollBars();
    viewport()->update();
}

QRect Tgrid::cellRect(int gcol, int grow) const
{
    if (gcol < 0 || gcol >= colCount() || grow < 0 || grow >= rowCount())
        return {};
    // Scrollable columns left of fleftCol and data rows above ftopRow give an empty rectangle.
    if (gcol >= fixedCols() && gcol < fleftCol)
        return {};
    // The header row 0 stays at the top whatever the scroll position.
    if (grow >= 1 && grow < ftopRow)
        return {};
    int x = 0;
    for (int i = 0; i < fixedCols() && i < gcol; ++i)
        x += colWidths[size_t(i)] + 1;
    // Each visible column before gcol adds its width plus one pixel for the grid line.
    for (int i = std::max(fleftCol, fixedCols()); i < gcol; ++i)
        x += colWidths[size_t(i)] + 1;
    int y = 0;
    // Example: header 32, row height 20, top row 5 and row 7 give y = 32 + 1 + 2 * 21 = 75.
    if (grow > 0)
        y = fheaderHeight + 1 + (grow - ftopRow) * (frowHeight + 1);
    const int h = grow == 0 ? fheaderHeight : frowHeight;
    const QRect r(x, y, colWidths[size_t(gcol)], h);
    // A cell that starts inside the viewport is returned whole, even if it runs past the edge.
    if (r.left() > viewport()->width() || r.top() > viewport()->height())
        return {};
    return r;
}

bool Tgrid::cellAt(const QPoint& p, int& gcol, int& grow) const
{
    gcol = grow = -1;
    int x = 0;
    for (int i = 0; i < colCount(); ++i) {
        if (i >= fixedCols() && i < fleftCol)
            continue;
        // Both edges count, so the line pixel just right of a cell belongs to that cell.
        if (p.x() >= x && p.x() <= x + colWidths[size_t(i)]) {
            gcol = i;
            break;
        }
        x += colWidths[size_t(i)] + 1;
    }
    if (p.y() >= 0 && p.y() <= fheaderHeight)
        grow = 0;
    else if (p.y() > fheaderHeight) {
        // Example: header 32, row height 20, top row 1 and y = 60 give 1 + 27 / 21 = row 2.
        const int r = ftopRow + (p.y() - fheaderHeight - 1) / (frowHeight + 1);
        if (r < rowCount())
            grow = r;
    }
    return gcol >= 0 && grow >= 0;
}

int Tgrid::colAtVisPos(int pos) const
{
    return pos >= 0 && pos < visibleColumns() ? vis[size_t(pos)] : -1;
}

void Tgrid::setVerticalCaptions(bool on)
{
    fvertical = on;
    // Turning vertical captions on only grows the header to the tallest caption; turning them off
    // resets it to the scaled 32.
    if (on) {
        for (TcolRec* cr : columns)
            fheaderHeight = std::max(fheaderHeight, grown(12) + cr->captionwidth);
    } else {
        fheaderHeight = grown(32);
    }
    updateScrollBars();
    placeIcons();
    viewport()->update();
}

// Read only also turns off both menus and ends any edit; turning it off restores neither menu.
void Tgrid::setReadonly(bool on)
{
    freadonly = on;
    if (on) {
        withMainMenu = false;
        withRowMenus = false;
        finishEditing();
    }
    viewport()->update();
}

bool Tgrid::highlighted(int row) const
{
    return std::find(highlights.begin(), highlights.end(), row) != highlights.end();
}

void Tgrid::setHighlight(int row, bool active)
{
    // This guard keeps a row from being listed twice and makes sure the erase below finds the row.
    if (highlighted(row) == active)
        return;
    if (active)
        highlights.push_back(row);
    else
        highlights.erase(std::find(highlights.begin(), highlights.end(), row));
    refreshRow(row);
}

void Tgrid::refreshRow(int row)
{
    // row is a data row, so its grid row is row + 1; nothing is drawn when it is out of view.
    const QRect first = cellRect(0, row + 1);
    if (first.isEmpty())
        return;
    // The band spans the viewport's width and one pixel above and below, so both grid lines are
    // redrawn.
    viewport()->update(QRect(0, first.top() - 1, viewport()->width(), first.height() + 2));
}

void Tgrid::UpdateTotal()
{
    // Repaints only grid cell (0, 0), the top-left cell.
    viewport()->update(cellRect(0, 0));
}

void Tgrid::delayedRefresh()
{
    if (!os)
        return;
    // The update is deferred through os->delay; the QPointer makes the callback skip it if the
    // viewport was freed meanwhile.
    QPointer<QWidget> vp(viewport());
    os->delay(20, [vp](QObject*) {
        if (vp)
            vp->update();
    });
}

// ---- the value protocol ----

bool Tgrid::ask(int col, int row)
{
    // Every pending field is reset before the call, so a value from an earlier cell never stays
    // behind when the owner sets nothing.
    TcolRec* cr = getcolrec(col);
    pendingcol = col;
    pendingColRec = cr;
    pendingColName = cr ? cr->rawname : QString();
    pendingrow = row;
    pendingprotected = false;
    pendingString.clear();
    pendingmem.clear();
    // Without onPending nothing is asked and the pending string stays empty.
    if (!onPending)
        return false;
    try {
        onPending(this);
    } catch (...) {
        qCInfo(lcWidgets) << "Grid: the owner failed to give the value of column" << col << "row" << row;
        return false;
    }
    return true;
}

QString Tgrid::cellValue(int col, int row)
{
    // Rows at or past frows are the new-record row, which shows "?" without asking the owner.
    if (row >= frows) {
        pendingprotected = false;
        return QStringLiteral("?");
    }
    ask(col, row);
    return pendingString;
}

// ---- export ----

QString Tgrid::exportText(QChar sep)
{
    // Comma output is CSV; any other separator gives plain fields.
    const bool comma = sep == QLatin1Char(',');
    QStringList lines;
    QStringList head;
    head << TsqlBase::csvField(QStringLiteral("row number"), comma, sep);
    for (int i = 0; i < visibleColumns(); ++i) {
        const TcolRec* cr = columns[size_t(vis[size_t(i)])];
        QString name = cr->rawname;
        if (units && (cr->ftType == 26 || cr->ftType == 27 || cr->ftType == 28))
            name += QStringLiteral(" (") + typeText(cr->ftType) + QStringLiteral(")");
        head << TsqlBase::csvField(name, comma, sep);
    }
    lines << head.join(sep);
    // An empty grid exports the header line and totals only, not its placeholder row.
    for (int r = 0; r < frows && !fisEmpty; ++r) {
        QStringList fields;
        fields << QString::number(r + 1);
        for (int i = 0; i < visibleColumns(); ++i) {
            const int col = vis[size_t(i)];
            ask(col, r);
            // Only columns whose generic type is 1 get csvField's comma handling; other values
            // pass with that flag off.
            const bool text = TsqlBase::genericType(columns[size_t(col)]->ftType) == 1;
            fields << TsqlBase::csvField(pendingString, comma && text, sep);
        }
        lines << fields.join(sep);
    }
    // The totals row has text only under columns that want a total; the other fields stay empty.
    if (fwantTotals) {
        QStringList fields;
        fields << QStringLiteral("Total");
        for (int i = 0; i < visibleColumns(); ++i) {
            const int col = vis[size_t(i)];
            fields << (columns[size_t(col)]->wantTotal ? TsqlBase::csvField(totalText(col), false, sep) : QString());
        }
        lines << fields.join(sep);
    }
    // Lines end with CR LF as RFC 4180 has them.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool Tgrid::exportTo(const QString& filename)
{
    if (visibleColumns() == 0)
        return false;
    // CSV is chosen by os->getFileType when os exists, otherwise by a ".csv" suffix in any case;
    // other files get tabs.
    const bool csv = os ? os->getFileType(filename) == 27 : filename.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    const QString text = exportText(csv ? QLatin1Char(',') : QLatin1Char('\t'));
    // Written beside the target and renamed over it, so a failed write leaves the old file.
    QSaveFile f(filename);
    // Any failure in opening, writing or committing shows the message and returns false.
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit()) {
        infoMessage(QStringLiteral("The file could not be written: ") + filename);
        return false;
    }
    return true;
}

} // namespace widgets
