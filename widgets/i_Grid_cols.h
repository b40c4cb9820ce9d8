#pragma once
// Column records of the data grid and the small symbols the grid puts into its caption cells.
#include "i_Edit_base.h"
#include "types.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace widgets {

class Tgrid;

// One column of the data grid: storage type, display width, flags, list, link, formula, filter
// and running total. The grid owns one per column.
class TcolRec {
public:
    TcolRec();
    TcolRec(const TcolRec&) = delete;
    TcolRec& operator=(const TcolRec&) = delete;
    virtual ~TcolRec();

    // Copies the descriptive fields and shares source's list without owning it.
    void assign(const TcolRec& source);

    bool various() const { return fvarious; }
    void setVarious(bool value);
    // The form field control; owned, freed with the record.
    QWidget* WinControl() const { return fwincontrol; }
    void setWinControl(QWidget* control);

    QString rawname;
    int rawindex = 0;
    int ftType = 1;
    int width = 0;            // interface units
    int decplaces = 0;
    TColor colour = 0;        // caption background; 0 = the default
    bool readonly = false;
    bool key = false;
    int dataCode = 0;
    bool isLinkCol = false;
    QString linkTable, linkcol;
    QString formula;
    bool boldedge = false;
    bool visible = true;
    bool showInForms = true;
    bool multiline = false;
    QString listName;
    QStringList* list = nullptr;   // owned only when listowned
    bool listowned = false;
    bool cumulative = false;
    bool sorted = false;
    QString filter;
    bool wantTotal = false;
    double total = 0;
    bool totalChanged = true;
    bool wantMenu = false;
    int captionwidth = 0;     // pixels
    QString commonvalue;
    QWidget* customControl = nullptr;   // owned
    int y = 0, h = 0, unitswidth = 0;
    QString unitstring;

private:
    bool fvarious = false;
    QWidget* fwincontrol = nullptr;
};

// A symbol in a caption cell (or the top-left cell): 1 hidden columns, 2 linked column, 3 list,
// 4 formula, 5 hidden in data-entry forms. A press on it is the grid's press at that point.
class TiconBox : public TCustomControl {
public:
    explicit TiconBox(QWidget* aowner);

    int iconType = 1;
    int colIndex = 0;   // grid column of its cell
    int rightx = 0;     // its left edge's distance from its cell's right edge
    void setBox(const QRect& r) { setGeometry(r); }
    // The hint shown for the symbol (the grid sets those of links and formulas).
    QString hintText() const { return toolTip(); }
    // The fixed hint of a symbol type (empty for links and formulas, whose hint names them).
    static QString defaultHint(int iconType);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
};

} // namespace widgets
