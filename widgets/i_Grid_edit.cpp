// How the data grid reacts to the user: cell selection and the in-place editor, commits through
// the owner, Boolean toggles, list columns, pickers, blob cells and dropped files, row selection,
// menus, group changes and the hover hint.
#include "i_Grid.h"
#include "i_Edit_date.h"
#include "i_Edit_fields.h"
#include "i_Edit_menu.h"
#include "i_Edit_prompt.h"
#include "i_Edit_hint.h"
#include "i_Edit_lists.h"
#include "i_dismiss.h"
#include "widgetslog.h"

#include "i_base.h"
#include "i_date.h"
#include "i_message.h"
#include "i_notes.h"
#include "i_units.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace widgets {

namespace {
int grown(int px) { return os ? os->growPixels(px) : px; }
bool isLength(int t) { return t == 26 || t == 27 || t == 28; }
int unitOf(int t)
{
    if (!units) return 0;
    return t == 26 ? units->LinearUnits : t == 27 ? units->AreaUnits : units->PaperUnits;
}
int unitDecimals(int t)
{
    if (!units) return 2;
    return t == 26 ? units->LinearDecPlaces : t == 27 ? units->areaDecPlaces : units->PaperDecplaces;
}
void unhooked(const char* what)
{
    qCInfo(lcWidgets) << "Grid:" << what << "is not available";
}

// The toolkit's own pop-ups, used when no hook stands in for them.
bool toolkitDate(const QRect& box, const QString& stamp, bool withAlways, bool asDate, QString& result)
{
    TpickDate pick;
    pick.withAlways = withAlways;
    pick.asDate = asDate;
    pick.setDateStamp(stamp);
    if (!pick.execute(box))
        return false;
    result = pick.dateStamp();
    return true;
}

void addMenuEntries(TPopMenuItem* into, const std::vector<TgridMenu::Entry>& entries)
{
    for (const TgridMenu::Entry& e : entries) {
        TPopMenuItem* it = into->add(e.caption, e.code);
        it->data = QString::number(e.handler);
        it->extrawidth = e.extraWidth;
        if (e.code == -5) {
            it->setWithcheck(true);
            it->setChecked(e.checked);
        }
        addMenuEntries(it, e.sub);
    }
}

bool toolkitMenu(TgridMenu& menu, int& code, int& handler)
{
    TPopMenu pm(menu.under);
    addMenuEntries(pm.root, menu.entries);
    if (!pm.execute() || !pm.result())
        return false;
    code = pm.result()->id;
    handler = pm.result()->data.toInt();
    return true;
}
} // namespace

// A nested run of the grid's (a menu, a picker, a prompt, a viewer), which may free the grid
// before it returns: after the run the caller asks gone() and touches nothing of a freed grid.
struct TgridRun {
    QPointer<Tgrid> grid;
    int was;
    explicit TgridRun(Tgrid* g) : grid(g), was(g->runFloor)
    {
        if (was < 0)
            g->runFloor = dismissMan ? dismissMan->count() : 0;
    }
    ~TgridRun()
    {
        if (grid)
            grid->runFloor = was;
    }
    TgridRun(const TgridRun&) = delete;
    TgridRun& operator=(const TgridRun&) = delete;
    bool gone() const { return grid.isNull(); }
};

// ---- editing ----

bool Tgrid::selectCell(int col, int row)
{
    // Editing is refused on a grid with no columns, on a read-only grid, and on an empty grid that
    // has no new row.
    if (columns.empty() || (fisEmpty && !allowNewRow) || freadonly)
        return false;
    const TcolRec* cr = getcolrec(col);
    // Read-only columns, types for which gridNoEditor holds, and list columns are refused here.
    // List columns are edited through the combo instead.
    if (!cr || cr->readonly || gridNoEditor(cr->ftType) || cr->list)
        return false;
    // Only existing rows are asked about; the new row (row == frows) is never asked. When the
    // owner's answer leaves pendingprotected set, the cell is refused.
    if (onPending && row < frows) {
        ask(col, row);
        if (pendingprotected)
            return false;
    }
    return true;
}

void Tgrid::startEditor(int col, int row)
{
    if (!selectCell(col, row))
        return;
    // An edit still open in another cell is handed to the owner before its fields are overwritten
    // below.
    if (feditCol >= 0)
        commit();
    // The text the editor opens with.
    QString text;
    // Rows at or past frows, which means the new row, open with empty text.
    if (row < frows) {
        ask(col, row);
        text = pendingString;
        const int t = getcolrec(col)->ftType;
        double d = 0;
        // A length value is stored in metric and shown here converted to the user's unit, with
        // that unit's decimal places. Text that StrToDouble cannot parse is shown as it came.
        if (isLength(t) && units && os && os->StrToDouble(text, d))
            text = os->DoubleToStr(units->FromMetric(d, unitOf(t)), unitDecimals(t));
    }
    // This maps the column index to its visible position. cellRect takes that position's grid
    // column and row + 1, because grid row 0 holds the captions.
    const int pos = int(std::find(vis.begin(), vis.end(), col) - vis.begin());
    const QRect r = cellRect(gridCol(pos), row + 1);
    // No edit state is recorded when the cell has no area, so feditCol stays -1.
    if (r.isEmpty())
        return;
    // These three fields are what commit later hands to the owner.
    feditCol = col;
    feditRow = row;
    feditText = text;
    editorMode = true;
    feditor->setText(text);
    // The whole value is selected, so the first key typed replaces it.
    feditor->selectAll();
    feditor->setGeometry(r);
    feditor->show();
    feditor->setFocus();
}

// The stored form is kept in feditText as the text changes, so commit never has to convert
// anything.
void Tgrid::editorChanged(const QString& text)
{
    const TcolRec* cr = getcolrec(feditCol);
    QString value = text;
    // For the length types, the number read in the user's unit goes through ToMetric and is
    // written with 8 decimals.
    if (cr && isLength(cr->ftType) && units && os) {
        // Typed in the user's unit, handed on in metres.
        const double d = os->StrToDouble(text);
        value = os->DoubleToString(units->ToMetric(d, unitOf(cr->ftType)), 8);
    }
    feditText = value;
}

// The edit is handed to the owner through onChangeValue. The edit fields are cleared first, so a
// second call, or one made from inside the hook, finds nothing to commit.
void Tgrid::commit()
{
    const int col = feditCol, row = feditRow;
    const QString text = feditText;
    feditCol = feditRow = -1;
    feditText.clear();
    // Nothing is handed on when no edit is open (col -1) or when the column index is out of range.
    if (col < 0 || row < 0 || col >= columnCount())
        return;
    pendingString = text;
    pendingcol = col;
    pendingrow = row;
    // The pending fields are what the owner reads inside onChangeValue.
    pendingColRec = columns[size_t(col)];
    pendingColName = pendingColRec->rawname;
    // An exception thrown by the owner is logged and swallowed, so the row below is still
    // repainted.
    try {
        if (onChangeValue)
            onChangeValue(this);
    } catch (...) {
        qCInfo(lcWidgets) << "Grid: the owner failed to take the value of column" << col << "row" << row;
    }
    refreshRow(row);
    // For a column with a total, the total is recomputed and the row at rowCount() - 2 is
    // repainted along with it.
    if (pendingColRec->wantTotal) {
        computeTotal(col);
        refreshRow(rowCount() - 2);
    }
}

void Tgrid::finishEditing()
{
    if (!feditor)
        return;
    // commit runs whether or not the editor was shown. Without edit state it does nothing.
    const bool shown = feditor->isVisible();
    if (shown) {
        // The keys stay with the grid: handed back before the editor goes, they never pass on
        // to the next control.
        if (feditor->hasFocus())
            setFocus(Qt::OtherFocusReason);
        feditor->hide();
        editorMode = false;
    }
    commit();
}

// A value is stored for the hit cell without using the editor: the edit fields are filled from
// hitcol and hitrow and committed at once. Any edit still open is replaced, not committed.
void Tgrid::storeNow(const QString& value)
{
    feditCol = hitcol;
    feditRow = hitrow;
    feditText = value;
    commit();
}

void Tgrid::setPendingHit()
{
    // The pending fields are filled for hooks that read the hit cell. pendingprotected is cleared,
    // so a protection left by an earlier ask does not carry over.
    pendingcol = hitcol;
    pendingrow = hitrow;
    pendingColRec = getcolrec(hitcol);
    pendingColName = pendingColRec ? pendingColRec->rawname : QString();
    pendingprotected = false;
}

// ---- mouse ----

bool Tgrid::viewportEvent(QEvent* e)
{
    // Presses, double clicks, releases and moves are consumed here and never reach the base class.
    // Leaving the viewport hides the hint and then falls through to the base class.
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        gridMouseDown(static_cast<QMouseEvent*>(e));
        return true;
    case QEvent::MouseButtonRelease:
        gridMouseUp(static_cast<QMouseEvent*>(e));
        return true;
    case QEvent::MouseMove:
        gridMouseMove(static_cast<QMouseEvent*>(e));
        return true;
    case QEvent::Leave:
        if (fhint)
            fhint->hide();
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void Tgrid::gridMouseDown(QMouseEvent* e)
{
    if (freadonly)
        return;
    // Any open edit is committed before the press is acted on.
    if (feditor->isVisible() || feditCol >= 0)
        finishEditing();
    const QPoint p = e->position().toPoint();
    int gcol = -1, grow = -1;
    // Presses outside every cell do nothing.
    if (!cellAt(p, gcol, grow))
        return;
    // A press on a caption's right edge starts resizing that column.
    if (grow == 0 && e->button() == Qt::LeftButton) {
        const QRect r = cellRect(gcol, 0);
        // A press counts as being on the edge when it lands within 3 pixels either side of the
        // caption's right border.
        if (!r.isEmpty() && std::abs(p.x() - (r.right() + 1)) <= 3) {
            resizingCol = gcol;
            resizeStartX = p.x();
            // gridMouseMove uses the start width and the start x to compute the new width from the
            // drag distance.
            resizeStartW = colWidths[size_t(gcol)];
            return;
        }
    }
    // rawhitcol is the visible position of the column. A fixed column gives a negative value and a
    // hitcol of -1. hitrow is the data row, which is -1 on the caption row.
    rawhitcol = gcol - fixedCols();
    hitcol = gcol < fixedCols() ? -1 : colAtVisPos(rawhitcol);
    hitrow = grow - 1;
    // Only a left press on a data cell moves the current cell that the keys work from.
    if (grow > 0 && hitcol >= 0 && e->button() == Qt::LeftButton) {
        fcurCol = rawhitcol;
        fcurRow = hitrow;
    }
    mouseButton = e->button();
    Shift = e->modifiers();
    // The screen point of the press is kept so the group pickers can open there later.
    menux = int(e->globalPosition().x());
    menuy = int(e->globalPosition().y());
    // On an empty grid without a new row, only presses on the caption row go further.
    if (fisEmpty && !allowNewRow && grow != 0)
        return;
    if (columns.empty() && hitcol >= 0 && grow > 0) {
        infoMessage(QStringLiteral("No columns have been defined"));
        return;
    }
    const QRect cell = cellRect(gcol, grow);
    // dataRow holds for existing rows only, not for the new row.
    const bool dataRow = grow > 0 && hitrow < frows;
    if (e->button() == Qt::RightButton) {
        // A right click on the corner caption calls onMenu with menuResult reset to -1.
        if (grow == 0 && gcol < fixedCols()) {
            if (onMenu) {
                menuResult = -1;
                onMenu(this);
            }
        } else if (gcol < fixedCols() && dataRow) {
            if (frows > 0) {
                selected.assign(selected.size(), false);
                selCount = 0;
                viewport()->update();
                if (onSelChange)
                    onSelChange(this);
            }
        } else if (dataRow && hitcol >= 0) {
            // A right click on a data cell hands that cell to onRightClick.
            setPendingHit();
            if (onRightClick)
                onRightClick(this);
        }
        return;
    }
    // A press on the caption row opens the main menu from the corner, or the column menu for a
    // caption whose column has wantMenu. fmenuCell holds that caption (0 for the corner) until the
    // menu ends.
    if (grow == 0) {
        TgridRun run(this);
        if (gcol < fixedCols()) {
            if (onWantMenu) {
                pendingBox = cell;
                fmenuCell = 0;
                runGridMenu(QStringLiteral("menu"), cell, -1);
            }
        } else if (onColMenu && hitcol >= 0 && columns[size_t(hitcol)]->wantMenu) {
            setPendingHit();
            pendingBox = cell;
            fmenuCell = gcol;
            runGridMenu(QStringLiteral("colmenu"), cell, -1);
        }
        if (run.gone())
            return;
        fmenuCell = -1;
        return;
    }
    // hitrow == frows is the new row only when allowNewRow is set. Presses below that row are
    // ignored, and so are presses on the new row's fixed column.
    const bool newRow = allowNewRow && hitrow == frows;
    if (hitrow > frows || (newRow && gcol < fixedCols()))
        return;
    if (gcol < fixedCols()) {
        // In the fixed column, a press left of the cell's last grown(12) pixels toggles the row's
        // selection, and Shift extends the selection as a range. The rest of the cell, or the
        // whole cell when selection is off, opens the row menu.
        if (allowSelect && p.x() < cell.left() + cell.width() - grown(12))
            toggleRowSelection(hitrow, e->modifiers() & Qt::ShiftModifier);
        else if (onRowMenu)
            showRowMenu(hitrow, -1);
        return;
    }
    editorMode = false;
    TcolRec* cr = getcolrec(hitcol);
    // Read-only columns and formula columns ignore presses. Multiline columns without a list are
    // handled on release.
    if (!cr || cr->readonly || !cr->formula.isEmpty() || (cr->multiline && !cr->list))
        return;
    const int t = cr->ftType;
    // Type 5 toggles on the press: yes becomes no and any other text becomes yes. The new row
    // counts as yes, so a press there stores no.
    if (t == 5) {
        setPendingHit();
        QString v = QStringLiteral("yes");
        if (!newRow) {
            ask(hitcol, hitrow);
            v = pendingString;
        }
        // pendingprotected comes from ask for existing rows; setPendingHit has already cleared it
        // for the new row.
        if (!pendingprotected) {
            storeNow(v == QLatin1String("yes") ? QStringLiteral("no") : QStringLiteral("yes"));
            viewport()->update(cell);
        }
        return;
    }
    // Type 51 waits for the release, where its colour picker opens.
    if (t == 51)
        return;
    // For a column that names a list, the owner is called through onPickList before the list check
    // below.
    if (!cr->listName.isEmpty() && onPickList)
        onPickList(cr);
    if (cr->list) {
        // The list opens once this press's button-up has passed, so that the release does not
        // count as a click outside the list and close it again.
        listOnRelease = true;
        return;
    }
    if (gridDateColumn(t))
        return;
    // On existing rows, blob cells only record the hit and its box here; the release then shows
    // the content or asks for a file.
    if (gridBlobColumn(t) && !newRow) {
        setPendingHit();
        pendingBox = cell;
        return;
    }
    // Every remaining case opens the in-place editor.
    startEditor(hitcol, hitrow);
}

void Tgrid::toggleRowSelection(int row, bool withShift)
{
    // Rows outside the selected vector are ignored.
    if (row < 0 || size_t(row) >= selected.size())
        return;
    // With Shift and a valid anchor, the selection is replaced by the range from the anchor to the
    // row, both ends included. For example, anchor 2 and row 5 select rows 2 to 5 and set selCount
    // to 4.
    if (withShift && lastSelected >= 0 && size_t(lastSelected) < selected.size()) {
        const int a = std::min(lastSelected, row), b = std::max(lastSelected, row);
        for (size_t i = 0; i < selected.size(); ++i)
            selected[i] = int(i) >= a && int(i) <= b;
        selCount = b - a + 1;
        lastSelected = row;
    } else {
        // A plain toggle changes selCount by one. The anchor moves only when a row becomes
        // selected.
        selected[size_t(row)] = !selected[size_t(row)];
        if (selected[size_t(row)]) {
            ++selCount;
            lastSelected = row;
        } else {
            --selCount;
        }
    }
    viewport()->update();
    if (onSelChange)
        onSelChange(this);
}

void Tgrid::headerReleased()
{
    // Each visible column's displayed width is shrunk back through os when os exists, then
    // compared with the stored width. Changed widths are saved and reported, with pendingcol and
    // pendingColName set for the hook.
    for (int i = 0; i < visibleColumns(); ++i) {
        TcolRec* cr = columns[size_t(vis[size_t(i)])];
        const int w = os ? os->shrinkPixels(colWidths[size_t(gridCol(i))]) : colWidths[size_t(gridCol(i))];
        if (w != cr->width) {
            cr->width = w;
            if (onColWidthChanged) {
                pendingcol = vis[size_t(i)];
                pendingColName = cr->rawname;
                onColWidthChanged(cr);
            }
        }
    }
    // The icons are placed again because the column widths may have moved.
    placeIcons();
}

void Tgrid::gridMouseUp(QMouseEvent* e)
{
    // Releasing the mouse ends a caption drag, and the new widths are saved.
    if (resizingCol >= 0) {
        resizingCol = -1;
        headerReleased();
        return;
    }
    // The list that the press deferred opens here. The flag is cleared whichever button was
    // released.
    if (listOnRelease) {
        listOnRelease = false;
        if (e->button() == Qt::LeftButton || e->button() == Qt::MiddleButton)
            openListCombo(hitcol, hitrow);
        return;
    }
    if (e->button() != Qt::LeftButton || columns.empty() || (fisEmpty && !allowNewRow) || freadonly)
        return;
    int gcol = -1, grow = -1;
    if (!cellAt(e->position().toPoint(), gcol, grow))
        return;
    // A release on the caption row also saves any width changes.
    if (grow == 0) {
        headerReleased();
        return;
    }
    // The release must fall on the row recorded in hitrow, and that row must be a data row or the
    // new row. hitcol is used as it was recorded.
    if (gcol < fixedCols() || hitcol < 0 || hitrow < 0 || grow - 1 != hitrow || hitrow > frows)
        return;
    const bool newRow = hitrow >= frows;
    TcolRec* cr = getcolrec(hitcol);
    if (!cr || cr->readonly || !cr->formula.isEmpty())
        return;
    const QRect cell = cellRect(gcol, grow);
    // The pop-ups take screen coordinates: the cell's top-left is mapped to global coordinates and
    // keeps the cell's size.
    const QRect screenBox(viewport()->mapToGlobal(cell.topLeft()), cell.size());
    const int t = cr->ftType;
    // Type 51 opens the colour picker. On the new row the picker starts from a fixed default text,
    // and a value is stored only when one is picked.
    if (t == 51) {
        setPendingHit();
        QString v = QStringLiteral("green:30");
        if (!newRow) {
            ask(hitcol, hitrow);
            v = pendingString;
        }
        if (pendingprotected)
            return;
        if (!TgridPopups::pickColour)
            return unhooked("the colour picker");
        QString chosen;
        TgridRun run(this);
        const bool picked = TgridPopups::pickColour(this, v, allowNoColour, chosen);
        // The picker may free the grid, so nothing is touched after that happens.
        if (run.gone())
            return;
        if (picked) {
            storeNow(chosen);
            viewport()->update(cell);
        }
        return;
    }
    if (gridDateColumn(t)) {
        setPendingHit();
        // On the new row the picker starts from dateMan's current timestamp, or from empty text
        // when dateMan is absent.
        QString v = dateMan ? dateMan->SQLtimestamp() : QString();
        if (!newRow) {
            ask(hitcol, hitrow);
            v = pendingString;
        }
        if (pendingprotected)
            return;
        QString chosen;
        // Types 9, 11 and 68 get withAlways. Types 10, 11 and 68 get asDate false, and every other
        // type gets asDate true.
        const bool withAlways = t == 9 || t == 11 || t == 68;
        const bool asDate = !(t == 10 || t == 11 || t == 68);
        TgridRun run(this);
        const bool picked = TgridPopups::pickDate ? TgridPopups::pickDate(this, screenBox, v, withAlways, asDate, chosen)
                                                  : toolkitDate(screenBox, v, withAlways, asDate, chosen);
        if (run.gone())
            return;
        if (picked)
            storeNow(chosen);
        // The whole viewport is repainted, even when the picker was cancelled.
        viewport()->update();
        return;
    }
    // Existing blob cells that are not plain multiline cells go to onShowNote when it is set, and
    // to blobAction otherwise. pendingmem is emptied afterwards unless the grid was freed.
    if (gridBlobColumn(t) && !newRow && (!cr->multiline || cr->list)) {
        pendingBox = cell;
        TgridRun run(this);
        if (onShowNote)
            onShowNote(this);
        else
            blobAction();
        if (run.gone())
            return;
        pendingmem.clear();
        return;
    }
    // Multiline text without a list is edited in a prompt over the cell.
    if (cr->multiline && !cr->list) {
        setPendingHit();
        QString v;
        if (!newRow) {
            ask(hitcol, hitrow);
            v = pendingString;
        }
        if (pendingprotected)
            return;
        const QString caption = QStringLiteral("Edit text");
        TgridRun run(this);
        const bool edited = TgridPopups::promptText ? TgridPopups::promptText(this, screenBox, caption, v)
                                                    : getTextMultiline(screenBox, caption, v);
        // The text is stored only when the grid survived and the prompt reported an edit.
        if (!run.gone() && edited)
            storeNow(v);
    }
}

void Tgrid::gridMouseMove(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    // While resizing, the new width is the start width plus the drag distance, never less than 4
    // pixels. For example, a start width of 80 dragged from x 200 to x 150 gives 30.
    if (resizingCol >= 0) {
        setColWidth(resizingCol, std::max(4, resizeStartW + p.x() - resizeStartX));
        return;
    }
    int gcol = -1, grow = -1;
    const bool in = cellAt(p, gcol, grow);
    // The split cursor shows near caption edges even on a read-only grid.
    if (in && grow == 0) {
        const QRect r = cellRect(gcol, 0);
        if (std::abs(p.x() - (r.right() + 1)) <= 3) {
            viewport()->setCursor(Qt::SplitHCursor);
            return;
        }
    }
    // Hover handling pauses while a menu is open, while the grid is read-only, while an editor is
    // shown, when there are no rows or visible columns, and when the pointer is outside every
    // cell.
    if (menuOpen || freadonly || editorMode || frows <= 0 || visibleColumns() == 0 || !in)
        return;
    const int col = gcol < fixedCols() ? -1 : colAtVisPos(gcol - fixedCols());
    const int row = grow - 1;
    Qt::CursorShape shape = Qt::ArrowCursor;
    // The pointing hand marks places where a click opens something: the corner when a menu exists,
    // captions with a column menu, the fixed column when there is a row menu, and multiline cells
    // or cells for which gridHandColumn holds.
    if (grow == 0 && gcol < fixedCols() && (onMenu || withMainMenu))
        shape = Qt::PointingHandCursor;
    else if (grow == 0 && col >= 0 && onColMenu && columns[size_t(col)]->wantMenu)
        shape = Qt::PointingHandCursor;
    else if (grow > 0 && gcol < fixedCols() && onRowMenu)
        shape = Qt::PointingHandCursor;
    else if (grow > 0 && col >= 0 && (columns[size_t(col)]->multiline || gridHandColumn(columns[size_t(col)]->ftType)))
        shape = Qt::PointingHandCursor;
    viewport()->setCursor(shape);
    // The hit fields and the hint change only when the pointer enters another cell.
    if (col == hitcol && row == hitrow)
        return;
    hitcol = col;
    hitrow = row;
    rawhitcol = gcol - fixedCols();
    if (fhint)
        fhint->hide();
    // A hint shows only for type 1 cells of existing rows, and only when the owner's text for the
    // cell is not empty.
    if (col < 0 || row < 0 || row >= frows || fisEmpty || columns[size_t(col)]->ftType != 1 || !onPending)
        return;
    ask(col, row);
    const QString value = pendingString;
    if (value.isEmpty())
        return;
    // The hint is created once and then reused. It has no parent, and its background colour is set
    // here.
    if (!fhint) {
        fhint = new TPopHint(nullptr);
        fhint->withborder = true;
        fhint->closeOnMouse = true;
        QPalette pal = fhint->palette();
        pal.setColor(QPalette::Window, qcolour(0xC8FFFF));
        fhint->setPalette(pal);
    }
    const QRect cell = cellRect(gcol, grow);
    // The hint appears at the cell's bottom-left corner, in screen coordinates.
    const QPoint at = viewport()->mapToGlobal(QPoint(cell.left(), cell.top() + cell.height()));
    fhint->showAutoWidth(at.x(), at.y(), value);
}

// ---- keys and wheel ----

void Tgrid::cancelEdit()
{
    // Leaves the editor without handing the text on; the keys come back to the grid.
    const bool hadFocus = feditor->hasFocus();
    // Because feditCol is cleared, a later commit or finishEditing hands nothing on.
    feditCol = feditRow = -1;
    feditor->hide();
    editorMode = false;
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
}

void Tgrid::editCurrent()
{
    // fcurCol is a visible position, so it is mapped to a column index here.
    const int col = colAtVisPos(fcurCol);
    const TcolRec* cr = getcolrec(col);
    // The current row must be a data row, or the new row when that is allowed. For example, with
    // frows 10 the valid rows are 0 to 9, or 0 to 10 with allowNewRow.
    if (!cr || freadonly || fcurRow < 0 || fcurRow > frows - (allowNewRow ? 0 : 1))
        return;
    // A scroll may have taken the cell out of sight, where it takes no editor: back into view.
    setCurrentCell(fcurCol, fcurRow);
    // The hit fields follow the current cell, so storeNow and the hooks see the same cell as the
    // keys.
    hitcol = col;
    rawhitcol = fcurCol;
    hitrow = fcurRow;
    // Read-only list columns go to startEditor, where selectCell refuses them.
    if (cr->list && !cr->readonly)
        openListCombo(col, fcurRow);
    else
        startEditor(col, fcurRow);
}

bool Tgrid::typeIntoCurrent(QKeyEvent* e)
{
    // A character typed on the current cell opens its editor with that character in place of
    // the value; keys with Ctrl, Alt or Meta stay shortcuts.
    const QString typed = e->text();
    if (typed.isEmpty() || !typed.at(0).isPrint()
        || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const int col = colAtVisPos(fcurCol);
    const TcolRec* cr = getcolrec(col);
    // List columns take no typing.
    if (!cr || cr->list)
        return false;
    editCurrent();
    // When no editor opened for this cell (because it was refused, protected or had no area), the
    // key is left to other handlers.
    if (!feditor->isVisible() || feditCol != col || feditRow != fcurRow)
        return false;
    // The same key event goes to the editor. Since the editor's text is all selected, the typed
    // character replaces the value.
    QCoreApplication::sendEvent(feditor, e);
    return true;
}

void Tgrid::setCurrentCell(int visPos, int row)
{
    // The ranges are clamped. With frows 0 and no new row, lastRow is -1, and std::max keeps the
    // range at 0 to 0.
    const int lastRow = frows - 1 + (allowNewRow ? 1 : 0);
    fcurCol = std::clamp(visPos, 0, std::max(0, visibleColumns() - 1));
    fcurRow = std::clamp(row, 0, std::max(0, lastRow));
    // Grid rows are data rows plus one, because of the caption row, and ftopRow counts in grid
    // rows.
    const int grow = fcurRow + 1, shown = visibleRowCount();
    // A row above the view becomes the top row. A row below the view becomes the bottom row: with
    // 10 rows shown and grid row 15, the top row becomes 6.
    if (grow < ftopRow)
        setTopRow(grow);
    else if (grow >= ftopRow + shown)
        setTopRow(grow - shown + 1);
    // Horizontally, the view scrolls left to the column, or steps right one column at a time until
    // the column's right edge fits in the viewport or it is the leftmost column shown.
    const int gcol = gridCol(fcurCol);
    if (gcol < fleftCol)
        setLeftCol(gcol);
    else
        while (fleftCol < gcol && cellRect(gcol, 0).right() >= viewport()->width())
            setLeftCol(fleftCol + 1);
    viewport()->update();
}

void Tgrid::keyPressEvent(QKeyEvent* e)
{
    // Escape always cancels, whether or not an editor is open.
    if (e->key() == Qt::Key_Escape) {
        cancelEdit();
        return;
    }
    if (feditor->isVisible() && feditor->hasFocus()) {
        // Up, Down, PageUp and PageDown store the value and go on as they do outside the editor.
        const int k = e->key();
        if (k != Qt::Key_Up && k != Qt::Key_Down && k != Qt::Key_PageUp && k != Qt::Key_PageDown) {
            QAbstractScrollArea::keyPressEvent(e);
            return;
        }
        // The value is committed, and the key then moves the current cell below.
        finishEditing();
    }
    const int page = visibleRowCount();
    // Without cells to move through (read-only or empty) the keys only scroll.
    const bool cells = !freadonly && visibleColumns() > 0 && (!fisEmpty || allowNewRow);
    if (!cells) {
        switch (e->key()) {
        case Qt::Key_PageDown: setTopRow(ftopRow + page); break;
        case Qt::Key_PageUp: setTopRow(ftopRow - page); break;
        case Qt::Key_Down: setTopRow(ftopRow + 1); break;
        case Qt::Key_Up: setTopRow(ftopRow - 1); break;
        case Qt::Key_Home: setTopRow(1); break;
        case Qt::Key_End: setTopRow(rowCount()); break;
        default: QAbstractScrollArea::keyPressEvent(e);
        }
        return;
    }
    // Moves work on copies that setCurrentCell clamps, so stepping past an edge stays at the edge.
    // End uses rowCount(), which the clamp brings back to the last row.
    int col = fcurCol, row = fcurRow;
    switch (e->key()) {
    case Qt::Key_PageDown: row += page; break;
    case Qt::Key_PageUp: row -= page; break;
    case Qt::Key_Down: ++row; break;
    case Qt::Key_Up: --row; break;
    case Qt::Key_Home: row = 0; break;
    case Qt::Key_End: row = rowCount(); break;
    case Qt::Key_Left: --col; break;
    case Qt::Key_Right: ++col; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // Return, Enter and F2 open the current cell's editor or list.
    case Qt::Key_F2: editCurrent(); return;
    default:
        // Any other printable key may start an edit with that character.
        if (typeIntoCurrent(e))
            return;
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    setCurrentCell(col, row);
}



void Tgrid::wheelEvent(QWheelEvent* e)
{
    // Each 120 units of angle delta scrolls three rows. Integer division drops smaller deltas, so
    // 60 scrolls nothing, and the event is accepted either way.
    const int steps = e->angleDelta().y() / 120;
    if (steps)
        setTopRow(ftopRow - 3 * steps);
    e->accept();
}

// ---- blobs and drops ----

void Tgrid::blobAction()
{
    // The owner's hook, the message and the viewers may each free the grid.
    TgridRun run(this);
    // pendingmem is cleared first, so only what onWantBlob leaves in it for this cell is shown.
    setPendingHit();
    pendingmem.clear();
    if (onWantBlob)
        onWantBlob(this);
    if (run.gone())
        return;
    const TcolRec* cr = getcolrec(hitcol);
    if (!cr)
        return;
    QString why;
    // Content that blobIsSound rejects is logged with a one-based row number and is not shown.
    if (!pendingmem.isEmpty() && !blobIsSound(cr->ftType, pendingmem, &why)) {
        qCWarning(lcWidgets).noquote() << "Grid column" << cr->rawname << "row" << hitrow + 1
                                       << "holds a damaged value:" << why;
        infoMessage(QStringLiteral("The stored value is damaged and cannot be shown"));
        if (run.gone())
            return;
        pendingmem.clear();
        editorMode = false;
        return;
    }
    if (pendingmem.isEmpty()) {
        // A cell with no content goes to the file choice instead.
        fileChoice();
    } else if (cr->ftType == 29) {
        Tnotes notes;
        notes.LoadFromMem(pendingmem);
        if (notes.count() > 0) {
            const QRect screenBox(viewport()->mapToGlobal(pendingBox.topLeft()), pendingBox.size());
            if (TgridPopups::showNotes)
                TgridPopups::showNotes(this, pendingmem, screenBox);
            else
                unhooked("the notes panel");
        } else {
            fileChoice();
        }
    } else if (TgridPopups::showBlob) {
        TgridPopups::showBlob(this, pendingmem, cr->ftType);
    } else {
        unhooked("the image viewer");
    }
    if (run.gone())
        return;
    pendingmem.clear();
    editorMode = false;
}

void Tgrid::fileChoice()
{
    const TcolRec* cr = getcolrec(hitcol);
    if (!cr)
        return;
    QStringList filters;
    // The file filters depend on the column type.
    if (cr->ftType == 29 || cr->ftType == 54)
        filters << QStringLiteral("Any file (*.*)");
    else if (cr->ftType == 62)
        filters << QStringLiteral("JPEG (*.jpg)");
    else
        filters << QStringLiteral("JPEG (*.jpg)") << QStringLiteral("Bitmap (*.bmp)") << QStringLiteral("TIFF (*.tif)")
                << QStringLiteral("PNG (*.png)");
    if (!TgridPopups::pickFile)
        return unhooked("the file picker");
    QString file;
    TgridRun run(this);
    const bool picked = TgridPopups::pickFile(this, filters, file);
    if (run.gone())
        return;
    // The chosen file goes to onDrop as a one-item drop list, the same path that dropFiles uses,
    // with the pending fields as already set.
    if (picked && !file.isEmpty()) {
        pendingDropList = QStringList{file};
        if (onDrop)
            onDrop(this);
    }
}

bool Tgrid::dropFiles(const QStringList& files, const QPoint& at)
{
    int gcol = -1, grow = -1;
    // A drop needs onDrop and a data cell, not a caption or a fixed column.
    if (files.isEmpty() || !onDrop || !cellAt(at, gcol, grow) || grow == 0 || gcol < fixedCols())
        return false;
    const int col = colAtVisPos(gcol - fixedCols());
    const TcolRec* cr = getcolrec(col);
    const int row = grow - 1;
    // The target row must be an existing row, or the new row when that is allowed.
    if (!cr || row >= frows + (allowNewRow ? 1 : 0) || (fisEmpty && !allowNewRow))
        return false;
    // Only types 15, 17, 29, 54 and 62 take files.
    switch (cr->ftType) {
    case 15: case 17: case 29: case 54: case 62: break;
    default: return false;
    }
    // The pending fields name the target cell for onDrop.
    pendingDropList = files;
    pendingcol = col;
    pendingrow = row;
    pendingBox = cellRect(gcol, grow);
    pendingColRec = columns[size_t(col)];
    pendingColName = pendingColRec->rawname;
    onDrop(this);
    viewport()->update(pendingBox);
    return true;
}

void Tgrid::dragEnterEvent(QDragEnterEvent* e)
{
    // A drag is accepted only when droppedFiles finds files in it. The cell is checked only at
    // drop time.
    if (!droppedFiles(e->mimeData()).isEmpty())
        e->acceptProposedAction();
}

void Tgrid::dragMoveEvent(QDragMoveEvent* e)
{
    if (!droppedFiles(e->mimeData()).isEmpty())
        e->acceptProposedAction();
}

void Tgrid::dropEvent(QDropEvent* e)
{
    // The drop is accepted only when dropFiles handed the files on.
    if (dropFiles(droppedFiles(e->mimeData()), e->position().toPoint()))
        e->acceptProposedAction();
}

// ---- list columns ----

void Tgrid::openListCombo(int col, int row)
{
    TcolRec* cr = getcolrec(col);
    // Without a combo, or for a column with no list, nothing opens.
    if (!fcombo || !cr || !cr->list)
        return;
    comboCol = col;
    comboRow = row;
    fcombo->clear();
    // Cumulative columns get an editable combo, so a value missing from the list can be typed.
    fcombo->setEditable(cr->cumulative);
    for (int i = 0; i < cr->list->size(); ++i)
        fcombo->add(cr->list->at(i), i);
    const int pos = int(std::find(vis.begin(), vis.end(), col) - vis.begin());
    const QRect r = cellRect(gridCol(pos), row + 1);
    // The cell is mapped from the viewport into the combo's parent, inset 2 pixels on the left.
    const QPoint tl = viewport()->mapTo(fcombo->parentWidget(), r.topLeft());
    fcombo->setGeometry(tl.x() + 2, tl.y(), r.width() - 2, r.height());
    QString text;
    // The new row opens with empty text.
    if (row < frows) {
        ask(col, row);
        text = pendingString;
    }
    fcombo->setText(text);
    fcombo->show();
    fcombo->raise();
    fcombo->showPopup();
}

void Tgrid::listClosed(bool)
{
    // Nothing happens unless openListCombo set comboCol. The bool argument is not used.
    if (comboCol < 0 || !fcombo)
        return;
    TcolRec* cr = getcolrec(comboCol);
    const QString value = fcombo->text();
    // A typed value that is not in a cumulative list is appended to it, re-sorted without case
    // when the column is sorted, and reported through onListChanged.
    if (cr && fcombo->editable() && !value.isEmpty() && cr->cumulative && cr->list && !cr->list->contains(value)) {
        cr->list->append(value);
        if (cr->sorted)
            cr->list->sort(Qt::CaseInsensitive);
        if (onListChanged)
            onListChanged(cr);
    }
    fcombo->hide();
    // storeNow writes to hitcol and hitrow, so those take the combo's cell. The combo state is
    // cleared before the store, and the value is stored even when it is empty or unchanged.
    hitcol = comboCol;
    hitrow = comboRow;
    comboCol = comboRow = -1;
    storeNow(value);
}

// ---- menus ----

void Tgrid::runGridMenu(const QString& name, const QRect& cell, int item)
{
    // Any earlier menu is dropped. The new one is filled by onWantMenu through addmenu,
    // addColMenu, addRowMenu and addVisibilitymenu, which all act on fmenu.
    delete fmenu;
    fmenu = new TgridMenu(name);
    fmenu->under = QRect(viewport()->mapToGlobal(cell.topLeft()), cell.size());
    fmenu->preselect = item;
    if (onWantMenu)
        onWantMenu(fmenu);
    // A menu with no entries is not shown.
    if (fmenu->entries.empty()) {
        delete fmenu;
        fmenu = nullptr;
        return;
    }
    // menuOpen pauses the hover handling in gridMouseMove while the menu is up.
    menuOpen = true;
    viewport()->update(cell);
    int code = 0, handler = 0;
    // A local copy of the pointer is kept, so the menu can still be deleted after a run that freed
    // the grid.
    TgridMenu* menu = fmenu;
    TgridRun run(this);
    const bool chosen = TgridPopups::runMenu ? TgridPopups::runMenu(this, *menu, code, handler)
                                             : toolkitMenu(*menu, code, handler);
    if (run.gone()) {
        delete menu;
        return;
    }
    menuOpen = false;
    delete fmenu;
    fmenu = nullptr;
    viewport()->update();
    if (!chosen)
        return;
    menuResult = code;
    // Handler 1 routes to onColMenu, handler 2 to onRowMenu, and any other value to onMenu, with
    // the chosen code placed in menuResult.
    const TgridEvent& h = handler == 1 ? onColMenu : handler == 2 ? onRowMenu : onMenu;
    if (h)
        h(this);
}

void Tgrid::addEntry(const QString& caption, int code, int handler)
{
    // Entries are added only while a menu is being built.
    if (!fmenu)
        return;
    TgridMenu::Entry e;
    e.caption = caption;
    e.code = code;
    e.handler = handler;
    fmenu->entries.push_back(e);
}

// The handler numbers 0, 1 and 2 match the routing in runGridMenu.
void Tgrid::addmenu(const QString& caption, int code) { addEntry(caption, code, 0); }
void Tgrid::addColMenu(const QString& caption, int code) { addEntry(caption, code, 1); }
void Tgrid::addRowMenu(const QString& caption, int code) { addEntry(caption, code, 2); }

void Tgrid::addVisibilitymenu()
{
    if (!fmenu)
        return;
    // One entry with code -4 holds a checkable sub-entry with code -5 for each column, in column
    // order, ticked when the column is visible.
    TgridMenu::Entry e;
    e.caption = QStringLiteral("Show/Hide columns");
    e.code = -4;
    for (const TcolRec* cr : columns) {
        TgridMenu::Entry s;
        s.caption = cr->rawname;
        s.code = -5;
        s.extraWidth = 12;
        s.checked = cr->visible;
        e.sub.push_back(s);
    }
    fmenu->entries.push_back(e);
    refreshColumns();
}

void Tgrid::showRowMenu(int row, int item)
{
    if (!onRowMenu)
        return;
    // selectedRow marks the row while its menu is open and is set back to -1 afterwards. The box
    // is the row's first grid cell.
    selectedRow = row;
    pendingBox = cellRect(0, row + 1);
    pendingcol = -1;
    pendingrow = -1;
    viewport()->update();
    pendingrow = row;
    TgridRun run(this);
    runGridMenu(QStringLiteral("rowmenu"), pendingBox, item);
    if (run.gone())
        return;
    selectedRow = -1;
    delayedRefresh();
}

// ---- group changes ----

void Tgrid::setColumnValuesTo(int col, const QString& value)
{
    hitcol = col;
    // Each existing row is stored in turn through storeNow, so onChangeValue fires once per row.
    // The loop stops if the grid becomes empty.
    for (int r = 0; r < frows && !fisEmpty; ++r) {
        hitrow = r;
        storeNow(value);
    }
    viewport()->update();
    // onFinishFind is called once, after all the rows.
    if (onFinishFind)
        onFinishFind(this);
}

void Tgrid::setSelectedColumnValuesTo(int col, const QString& value)
{
    hitcol = col;
    for (int r = 0; r < frows && !fisEmpty; ++r) {
        // Rows that are outside selected or not selected are skipped.
        if (size_t(r) >= selected.size() || !selected[size_t(r)])
            continue;
        hitrow = r;
        storeNow(value);
    }
    viewport()->update();
    if (onFinishFind)
        onFinishFind(this);
}

void Tgrid::PickGroupDate(bool onlySelected)
{
    const TcolRec* cr = getcolrec(hitcol);
    if (!cr)
        return;
    const int t = cr->ftType;
    QString chosen;
    // The picker opens at the screen point of the last press.
    const QRect at(menux, menuy, 1, 1);
    // The picker starts from the current timestamp. The always choice is never offered for a
    // group.
    const QString now = dateMan ? dateMan->SQLtimestamp() : QString();
    const bool asDate = !(t == 10 || t == 11 || t == 68);
    TgridRun run(this);
    const bool picked = TgridPopups::pickDate ? TgridPopups::pickDate(this, at, now, false, asDate, chosen)
                                              : toolkitDate(at, now, false, asDate, chosen);
    if (run.gone() || !picked)
        return;
    if (onlySelected)
        setSelectedColumnValuesTo(hitcol, chosen);
    else
        setColumnValuesTo(hitcol, chosen);
}

void Tgrid::PickGroupColour(bool onlySelected)
{
    if (!getcolrec(hitcol))
        return;
    // The picker starts from the first selected row's value, or from row 0 when no row is selected
    // or every row is meant.
    int first = 0;
    if (onlySelected)
        for (size_t i = 0; i < selected.size(); ++i)
            if (selected[i]) {
                first = int(i);
                break;
            }
    ask(hitcol, first);
    if (!TgridPopups::pickColour)
        return unhooked("the colour picker");
    QString chosen;
    TgridRun run(this);
    const bool picked = TgridPopups::pickColour(this, pendingString, allowNoColour, chosen);
    if (run.gone() || !picked)
        return;
    if (onlySelected)
        setSelectedColumnValuesTo(hitcol, chosen);
    else
        setColumnValuesTo(hitcol, chosen);
}

} // namespace widgets
