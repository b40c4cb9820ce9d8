#pragma once
// The toolkit's tab strip, drawn by us: a row of tabs over the page of the selected tab, tab pages
// that carry a strip of their own, and pages that host another window of this program.
//
// The tab row is drawn once per change into an off-screen image; painting and the hover tint only
// copy it. Pages are not owned: a tab only makes its page a child of the strip and shows or hides
// it. Rectangles given as (left, top, right, bottom) below have exclusive right and bottom edges.
#include "i_Edit_base.h"
#include "types.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class QPainter;
class Tgradient;

namespace widgets {

class Ttabs;
class Ttab;
class TPopHint;

// Events whose sender is a tab, and events handed the canvas being drawn on.
using TtabEvent = std::function<void(Ttab* sender)>;
using TcanvasEvent = std::function<void(QPainter* canvas)>;

// One item of the drop-down list of all tabs.
struct TtabMenuItem {
    QString caption;
    int id = 0;          // the tab's index
    bool green = false;  // a tab without a name, listed by its hover caption
};
// Shows the drop-down list below the screen box and returns the chosen item's id, or -1 when the
// list was dismissed. Without one the toolkit's pop-up menu shows the list.
using TtabMenuRunner = std::function<int(const QVector<TtabMenuItem>& items, const QRect& screenBox)>;

class Ttab {
public:
    explicit Ttab(Ttabs* host);
    ~Ttab();
    Ttab(const Ttab&) = delete;
    Ttab& operator=(const Ttab&) = delete;

    Ttabs* tabs() const { return fhost; }
    QWidget* page() const { return fpage; }
    // Makes the page a child of the strip and places it; nil only takes the old page off.
    void setPage(QWidget* value);
    Ttabs* subTabs() const { return fsub; }
    bool withSubTabs() const { return fwithsubtabs; }
    void setWithSubTabs(bool value);
    // Selected here and, up the chain of centre tabs, selected in every strip above.
    bool current() const;

    QRect tabbox;     // in strip coordinates, set by every redraw
    int leftx = 0;    // x of the tab before scrolling
    QRect iconRect;   // icon area of an icon or menu tab

    TtabEvent onResize, onLeave, onIcon, onNeedPage, onMenu;
    TNotifyEvent onPreDisplay;   // sender: the page
    TcanvasEvent onPostPaint;

    bool selected = false;
    bool enabled = true;
    bool openedFromMenu = false;
    Tbutton* menuBut = nullptr;

    TColor fontcolour = clBlack;
    TColor baseLineColour = -1;
    TColor tabcolour = 0xFFFAF5;
    TColor selectColour = -1;

    int id = 0;
    int index = 0;
    bool isMenu = false;
    int maxwidth = 0;      // page width limit: 0 none, -1 full width whatever the strip says
    int group = 0;         // > 0: only the selected member of the group shows in the row
    int leftIndent = 0;

    QString hoverCaption;
    const QImage* hoverBm = nullptr;   // not owned
    bool alwaysShowHint = false;
    QString dynaCaption;

private:
    friend class Ttabs;
    Ttabs* fhost;
    QPointer<QWidget> fpage;
    Ttabs* fsub = nullptr;
    bool fwithsubtabs = false;
};

class Ttabs : public TCustomControl {
    Q_OBJECT
    Q_PROPERTY(QString helpdomain READ helpdomain)
public:
    explicit Ttabs(QWidget* aowner);
    ~Ttabs() override;

    // ---- tabs ----
    Ttab* add(const QString& name, const QString& hint, int id);
    Ttab* add(const QString& name, int id);
    Ttab* add(const QString& name);
    Ttab* insert(int index, const QString& name);
    void Delete(int index);   // frees the tab
    Ttab* cut(int index);
    void paste(const QString& name, Ttab* tab);
    void swap(int a, int b);
    void clear();

    int count() const { return static_cast<int>(ftabs.size()); }
    int VisibleCount() const;
    const QStringList& names() const { return fnames; }
    QString getname(int index) const;
    void setname(int index, const QString& name);
    Ttab* gettab(int index) const;
    int IndexOfID(int id) const;
    int indexOf(const Ttab* tab) const;

    // ---- selection ----
    Ttab* selected() const { return fsel; }
    // Runs the selection procedure; nil does nothing.
    void setSelected(Ttab* t);
    Ttab* previouslySelected() const { return foldsel; }
    void setPreviouslySelected(Ttab* t) { foldsel = t; }
    Ttab* centreTab() const { return fcentre; }
    void setCentreTab(Ttab* t);
    bool supressRedraw() const { return fsupress; }
    void setSupressRedraw(bool value);
    bool HideSingleTab() const { return fHideSingle; }
    void setHideSingleTab(bool value) { fHideSingle = value; }

    // ---- layout and drawing ----
    void redraw();
    void redrawtabs();
    void repairSize();
    void setPagesize(Ttab* t);
    // The bounds with the width one pixel more.
    void SetBounds(int left, int top, int width, int height);
    int extent() const { return fextent; }
    const QImage& tabRow() const { return bm; }
    // The canvas of the tab row while it is drawn (for onIcon); none at other times.
    QPainter* canvas() const { return fcanvas; }
    QString helpdomain() const;
    void setHelpdomain(const QString& value) { fdomain = value; }
    Ttab* hitTab() const { return hit; }
    TPopHint* hintBox() const { return ph; }

    // The drop-down list: its items, and choosing one as the list does.
    QVector<TtabMenuItem> dropDownItems() const;
    void chooseFromDropDown(int id);
    // Scroll buttons' actions.
    void scrollLeft();
    void scrollRight();
    // Selects the next (step 1) or previous (step -1) tab of the row that is shown and no menu
    // tab, wrapping at the ends when asked; false when there is none to go to.
    bool selectNeighbour(int step, bool wrap);

    // Plug-in libraries are not loaded by this strip: the prefix is kept and nothing is bound.
    QString DLLprefix() const { return fDLLprefix; }
    void setDLLprefix(const QString& value);

    int tabHeight;
    int firstTab = 0;
    int showing = 0;
    bool centred = false;
    int centreIndent = 0;
    int leftIndent = 0;
    int pageIndent = 0;
    int maxWidth = 0;
    QRect helpbox, dropBox, leftRect, rightRect;

    TColor colour = clWhite;
    TColor backcolour = clWhite;
    TColor backcolour2;
    TColor baseLineColour = -1;
    TColor highLightColour = clBlue;

    bool withDropDown = false;
    bool ischoice = false;
    bool DrawOnly = false;
    bool withCentreVtab = false;
    bool closeOnMouse = false;
    QString caption;
    QString helptopic;

    TQVbutton* leftBut = nullptr;
    TQVbutton* rightBut = nullptr;

    TtabEvent onTab, onPageShown;
    TcanvasEvent onPostDraw, onPostPaint;
    TtabMenuRunner menuRunner;

    // The marker of the selection step that runs (or ran last).
    QString stepMarker() const { return fstep; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool event(QEvent* e) override;
    // With the focus on the row, the left and right arrows move between the tabs.
    void keyPressEvent(QKeyEvent* e) override;
    // Tab and Shift+Tab walk the controls of the window in reading order (the outermost strip
    // of the window decides for the strips inside it).
    bool focusNextPrevChild(bool next) override;

private:
    friend class Ttab;
    void doLayout();
    void layoutPages();
    void renumber();
    void showOnTabPage();
    void takeOut(int index, bool freeTab);
    void selectSteps(Ttab* t);
    void scrollSelectedIntoView();
    void measureBoxes(QPainter& c, int x, bool store);
    void drawTab(QPainter& c, Ttab* t, int shift);
    void drawHelpBox(QPainter& c);
    void drawDropBox(QPainter& c);
    void drawSubStripName(QPainter& c);
    void paintHatch(QPainter& c);
    // The focus mark on the selected tab, drawn over the row up to rowRight.
    void drawFocusMark(QPainter& c, int rowRight);
    // After a selection that hid the page holding the focus: the focus goes to the first control
    // of the page shown (or back to `before` when it still shows, or to the strip).
    void focusIntoPage(QWidget* before);
    void showHover(const QPoint& p);
    void hideHint();
    void openDropDown(const QRect& screenBox);
    int hwidth() const;
    int subRowHeight(const Ttab* t) const;
    QFont rowFont(bool bold) const;
    Ttab* tabAt(const QPoint& p) const;
    // The first tab that is enabled; null when none is.
    Ttab* firstEnabled() const;

    QStringList fnames;
    std::vector<Ttab*> ftabs;
    Ttab* fsel = nullptr;
    Ttab* foldsel = nullptr;
    Ttab* hit = nullptr;
    Ttab* fcentre = nullptr;
    bool fsupress = false;
    bool fHideSingle = false;
    int fextent = 0;
    QString fdomain;
    QString fDLLprefix;
    QString fstep;
    std::unique_ptr<Tgradient> g;
    QImage bm;
    QImage helpbm;
    TPopHint* ph = nullptr;
    QPainter* fcanvas = nullptr;
};

// A page that carries its own strip over its whole area.
class TtabPage : public TCustomControl {
    Q_OBJECT
public:
    explicit TtabPage(QWidget* aowner);
    // The same on a parent window of this program given without an owner control.
    static TtabPage* createParented(QWidget* parentWindow);

    Ttabs* tabs() const { return ftabs; }
    void setTabs(Ttabs* value) { ftabs = value; }

    Ttab* parentTab = nullptr;
    TNotifyEvent onResize;
    bool hidetabs = false;
    int bottomMargin = 0;

    // Places the strip (the resize handler).
    void doResize();

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;

private:
    Ttabs* ftabs = nullptr;
};

// A page that hosts a window of this program. Fitting moves it to the page's top-left, sizes it to
// the page, shows it and makes it the page's child. A window that is gone leaves the page empty.
class TtabHost : public TCustomControl {
    Q_OBJECT
public:
    TtabHost(QWidget* aowner, QWidget* w);
    QWidget* hosted() const { return w; }
    void fit();

private:
    QPointer<QWidget> w;
};

} // namespace widgets
