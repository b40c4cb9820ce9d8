#pragma once
// The toolkit's data grid: a table of typed columns whose values live with the owner. Every value
// is asked of the owner when it is drawn, edited, hinted or exported (onPending) and every change
// is handed back (onChangeValue). The grid draws all its cells itself; the scroll area is only
// the ground it stands on.
#include "i_Edit_base.h"
#include "i_Grid_cols.h"
#include "types.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class QMimeData;
class QPainter;

namespace widgets {

class Tedit;
class TcomboBox;
class TPopHint;
class Tgrid;

using TgridEvent = std::function<void(Tgrid* grid)>;

// A pop-up menu the grid opens ("menu", "colmenu" or "rowmenu"); the owner fills it in
// onWantMenu. Entries carry the owner's code; the chosen one is handed to the entry's handler
// through the grid's menuResult.
class TgridMenu : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QString caption;
        int code = 0;
        bool checked = false;
        int extraWidth = 0;
        int handler = 0;   // 0 onMenu, 1 onColMenu, 2 onRowMenu
        std::vector<Entry> sub;
    };
    explicit TgridMenu(const QString& name) { setObjectName(name); }
    std::vector<Entry> entries;
    QRect under;      // the cell it opens under, in screen coordinates
    int preselect = -1;   // the entry the pointer is put on
};

// The toolkit's own colour picker, file picker, notes panel and image viewer, the defaults of the
// hooks below.
bool toolkitPickColour(QWidget* owner, const QString& value, bool withNoColour, QString& result);
bool toolkitPickFile(QWidget* owner, const QStringList& filters, QString& file);
void toolkitShowNotes(QWidget* owner, const QByteArray& notes, const QRect& box);
void toolkitShowBlob(QWidget* owner, const QByteArray& blob, int ftType);

// The pop-ups the grid calls on: pickers, the text prompt, menus, the notes panel and the image
// viewer, as hooks that tests replace. The colour picker, the file picker, the notes panel and the
// image viewer start as the toolkit's own; an emptied one makes that action do nothing (and says
// so in the log). A set date, text or menu hook stands in for the toolkit's own pop-up, which is
// used while the hook is empty.
struct TgridPopups {
    // Colour picker: value in, the chosen colour notation out; false when cancelled.
    static inline std::function<bool(QWidget* owner, const QString& value, bool withNoColour, QString& result)> pickColour =
        toolkitPickColour;
    // Date picker against a screen rectangle: an SQL time stamp in and out.
    static inline std::function<bool(QWidget* owner, const QRect& box, const QString& stamp, bool withAlways, bool asDate,
                                     QString& result)> pickDate;
    // The multi-line text prompt "Edit text" at a screen rectangle.
    static inline std::function<bool(QWidget* owner, const QRect& box, const QString& caption, QString& text)> promptText;
    // File picker: the type filters offered; the chosen file out.
    static inline std::function<bool(QWidget* owner, const QStringList& filters, QString& file)> pickFile = toolkitPickFile;
    // Runs a menu; the chosen entry's code, or no value when none was chosen.
    static inline std::function<bool(QWidget* owner, TgridMenu& menu, int& code, int& handler)> runMenu;
    // Shows a notes store of at least one entry at a screen rectangle.
    static inline std::function<void(QWidget* owner, const QByteArray& notes, const QRect& box)> showNotes = toolkitShowNotes;
    // Shows a blob: an image, or a coordinate figure (61, 67) with the polygon flag for 67.
    static inline std::function<void(QWidget* owner, const QByteArray& blob, int ftType)> showBlob = toolkitShowBlob;
};
using TcolEvent = std::function<void(TcolRec* col)>;

// A WHERE condition built from the columns' filter texts: the SQL with numbered parameters and
// the values to bind to them, in order (UTF-8 bytes, taken as text by the SQL).
struct TgridFilter {
    QString sql;
    std::vector<QByteArray> values;
    bool isEmpty() const { return sql.isEmpty(); }
};

// One filter text ("= 'no'", "> 3", "LIKE 'a%'", "IS NULL") split into its operator and literal;
// false for any other form, which is then left out of the condition.
bool parseColumnFilter(const QString& text, QString& op, QString& value, bool& hasValue);

// The blob kinds a grid cell can show, and whether a blob's counts and sizes fit its bytes.
// Wrapped files ("QVBLOB"), coordinate blobs and notes stores are checked; others pass.
bool blobIsSound(int ftType, const QByteArray& mem, QString* why = nullptr);

// Type sets of the grid's columns.
bool gridNoEditor(int ftType);      // no in-place editor
bool gridBlobColumn(int ftType);    // accept dropped files, open on click
bool gridHandColumn(int ftType);    // hand cursor over cells
bool gridDateColumn(int ftType);    // 9, 10, 11, 68

class Tgrid : public QAbstractScrollArea {
    Q_OBJECT
    friend class TiconBox;

public:
    explicit Tgrid(QWidget* aowner);
    ~Tgrid() override;

    // ---- columns ----
    int addColumn(const QString& name, int fttype, int width, bool visible);
    int addColumn(const QString& name, int fttype, int width) { return addColumn(name, fttype, width, true); }
    void deleteColumn(int index);
    void swapColumns(int a, int b);
    void clearColumns();
    void clear();
    void refreshColumns();
    TcolRec* getcolrec(int index) const;
    int columnCount() const { return static_cast<int>(columns.size()); }
    QString columnName(int index) const;
    int visibleColumns() const { return static_cast<int>(vis.size()); }
    bool HasHiddenColumns() const { return fhidden; }
    static TColor typeColour(int ftType);
    // The type text of a caption: "decimal number" for 6, the unit's long name for lengths, areas
    // and paper sizes, else the type's name.
    static QString typeText(int ftType);

    // ---- rows and state ----
    int rows() const { return frows; }
    void setRows(int n);
    bool verticalCaptions() const { return fvertical; }
    void setVerticalCaptions(bool on);
    bool readonly() const { return freadonly; }
    void setReadonly(bool on);
    bool isEmpty() const { return fisEmpty; }
    int deadrows() const { return fdeadrows; }
    bool hasTotals() const { return fwantTotals; }
    void setHighlight(int row, bool active);
    bool highlighted(int row) const;
    void refreshRow(int row);
    void UpdateTotal();
    void delayedRefresh();
    TgridFilter filter() const;
    void clearFilter();
    // CSV for a ".csv" file, else tab separated; UTF-8, written beside the file and renamed over
    // it. False (and a message) when it cannot be written.
    bool exportTo(const QString& filename);
    // The text exportTo writes.
    QString exportText(QChar separator);
    void finishEditing();

    // ---- geometry, in the viewport's coordinates ----
    int rowCount() const { return frows + fdeadrows + 1; }
    int colCount() const { return static_cast<int>(colWidths.size()); }
    int fixedCols() const { return hasLineNumbers ? 1 : 0; }
    int defaultRowHeight() const { return frowHeight; }
    int headerHeight() const { return fheaderHeight; }
    int colWidth(int gcol) const;
    void setColWidth(int gcol, int w);
    // The cell's rectangle; empty when scrolled out of view.
    QRect cellRect(int gcol, int grow) const;
    // The grid column and row at a point; false outside the cells.
    bool cellAt(const QPoint& p, int& gcol, int& grow) const;
    int topRow() const { return ftopRow; }
    void setTopRow(int grow);
    int leftCol() const { return fleftCol; }
    void setLeftCol(int gcol);
    // The current cell that the keys move: display position of its column and its data row
    // (the new-record row after the data rows); scrolled into view when set.
    int currentCol() const { return fcurCol; }
    int currentRow() const { return fcurRow; }
    void setCurrentCell(int visPos, int row);
    // Data rows that fit below the header.
    int visibleRowCount() const;
    // The vertical scroll bar's page and the top of its range (0 when all rows fit).
    int vScrollPage() const { return fvpage; }
    int vScrollMax() const { return fvmax; }
    // The grid column of the visible column at display position i, and back.
    int gridCol(int visPos) const { return visPos + fixedCols(); }
    // Background of the caption cell of a grid column (the header icons paint on it).
    TColor brushColourAt(int gcol) const;
    const std::vector<TiconBox*>& headerIcons() const { return icons; }

    // ---- editing (the grid's reactions to the user) ----
    void setColumnValuesTo(int col, const QString& value);
    void setSelectedColumnValuesTo(int col, const QString& value);
    void PickGroupDate(bool selected);
    void PickGroupColour(bool selected);
    void showRowMenu(int row, int item);
    void addmenu(const QString& caption, int code);
    void addColMenu(const QString& caption, int code);
    void addRowMenu(const QString& caption, int code);
    void addVisibilitymenu();
    // Files dropped on a point of the viewport (the drop event lands here).
    bool dropFiles(const QStringList& files, const QPoint& at);
    // The edit target: column index, row and the text not yet committed (-1, -1 for none).
    int editCol() const { return feditCol; }
    int editRow() const { return feditRow; }
    QString editText() const { return feditText; }
    Tedit* inPlaceEditor() const { return feditor; }
    TcomboBox* listCombo() const;
    TPopHint* hoverHint() const { return fhint; }
    // Presses and releases as the viewport sees them.
    void gridMouseDown(QMouseEvent* e);
    void gridMouseUp(QMouseEvent* e);
    void gridMouseMove(QMouseEvent* e);

    // ---- state settable by the owner ----
    std::vector<TcolRec*> columns;   // owned
    TiList vis;
    bool hasLineNumbers = true;
    bool showTypes = true;
    bool showmenu = true;
    bool allowNewRow = false;
    bool allowSelect = false;
    bool allowNoColour = false;
    bool allowDeleteRow = false;
    bool withMainMenu = false;
    bool withRowMenus = false;
    bool nodata = false;
    bool isFiltered = false;
    unsigned totalRecords = 0;
    TColor readOnlyFontColour = clGray;
    TboolList selected;
    int selCount = 0;
    int selectedRow = -1;
    TiList highlights;

    // The value exchange.
    int pendingcol = -1;
    int pendingrow = -1;
    TcolRec* pendingColRec = nullptr;
    QString pendingColName;
    QString pendingString;
    bool pendingprotected = false;
    QByteArray pendingmem;
    QStringList pendingDropList;
    QRect pendingBox;

    // The hit cell.
    int hitcol = -1;
    int hitrow = -1;
    int rawhitcol = -1;
    Qt::MouseButton mouseButton = Qt::NoButton;
    Qt::KeyboardModifiers Shift;
    int menux = 0, menuy = 0;

    bool supressRedraw = false;
    bool structurechanged = false;

    TgridEvent onPending, onChangeValue, onWantTotal, onDrop, onWantBlob, onShowNote, onRightClick,
        onFinishFind, onClear, onSelChange, onMenu, onColMenu, onRowMenu;
    TcolEvent onColWidthChanged, onPickList, onListChanged;
    // Fills an open menu (the grid's "menu", "colmenu" or "rowmenu"); the seam to the pop-up menu.
    std::function<void(QObject* menu)> onWantMenu;

    TgridMenu* popmenu() const { return fmenu; }
    int menuResult = 0;   // the code of the chosen menu entry, for its handler

    // Asks the owner for a cell's value (pendingString); false when the owner failed.
    bool ask(int col, int row);
    // The value shown for a data cell (the new-record row's answer for drawing is "?").
    QString cellValue(int col, int row);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* e) override;
    // Arrows, PgUp/PgDn and Home/End move the current cell; Enter or F2 edits it; Esc cancels
    // the edit.
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    // Drawing (i_Grid_draw.cpp).
    void drawCell(QPainter& c, int gcol, int grow, const QRect& r);
    void drawFixedBack(QPainter& c, int gcol, int grow, const QRect& r);
    void drawTopLeft(QPainter& c, const QRect& r);
    void drawCaption(QPainter& c, int col, const QRect& r);
    void drawLineNumber(QPainter& c, int grow, const QRect& r);
    void drawDataCell(QPainter& c, int col, int grow, const QRect& r);
    void drawTotal(QPainter& c, int col, const QRect& r);
    void drawMenuMarker(QPainter& c, const QRect& r, bool listFrame);
    QString formatNumber(int col, double v) const;
    // The flags under a vertical caption ("READ ONLY", ...): their font and their text.
    QFont flagFont() const;
    static QString flagText(const char* term);
    QString totalText(int col);
    // Model (i_Grid.cpp).
    void computeTotal(int col);
    void measureCaption(TcolRec* cr);
    // Measures every caption again; vertical captions set the header's height.
    void measureCaptions();
    void updateScrollBars();
    void placeIcons();
    void freeIcons();
    void addIcon(int type, int gcol, const QString& hint);
    int colAtVisPos(int pos) const;
    // Editing (i_Grid_edit.cpp).
    bool selectCell(int col, int row);
    void startEditor(int col, int row);
    void editorChanged(const QString& text);
    void commit();
    void storeNow(const QString& value);
    void setPendingHit();
    void blobAction();
    void fileChoice();
    void toggleRowSelection(int row, bool withShift);
    void listClosed(bool picked);
    void openListCombo(int col, int row);
    void headerReleased();
    void editCurrent();
    bool typeIntoCurrent(QKeyEvent* e);
    void cancelEdit();

    int frows = 0;
    int fdeadrows = 0;
    bool fvertical = true;
    bool freadonly = false;
    bool fisEmpty = true;
    bool fwantTotals = false;
    bool fhidden = false;
    int frowHeight = 20;
    int fheaderHeight = 32;
    int ftopRow = 1;
    int fleftCol = 0;
    int fcurCol = 0, fcurRow = 0;
    int fvpage = 0, fvmax = 0;
    bool fsettingScroll = false;
    std::vector<int> colWidths;
    std::vector<TiconBox*> icons;
    int feditCol = -1, feditRow = -1;
    QString feditText;
    int lastSelected = -1;
    bool editorMode = false;
    bool menuOpen = false;
    int resizingCol = -1;
    int resizeStartX = 0, resizeStartW = 0;
    Tedit* feditor = nullptr;
    QPointer<TcomboBox> fcombo;   // on the grid's parent, freed with the grid
    TPopHint* fhint = nullptr;
    int comboCol = -1, comboRow = -1;
    std::set<std::pair<int, int>> reportedBlobs;
    TgridMenu* fmenu = nullptr;
    int fmenuCell = -1;
    bool listOnRelease = false;   // a press on a list cell opens the list at its release   // the header cell whose menu is open (0 the top-left cell)
    void runGridMenu(const QString& name, const QRect& cell, int item);
    // Pop-ups open below the grid's outermost nested run (-1: none runs); the grid freed during
    // a run closes the pop-ups above that level, which ends the runs.
    int runFloor = -1;
    friend struct TgridRun;
    void addEntry(const QString& caption, int code, int handler);   // cells whose broken blob was reported
};

} // namespace widgets
