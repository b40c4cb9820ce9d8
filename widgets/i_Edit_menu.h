#pragma once
// The toolkit's own pop-up menu: a tree of items drawn into a bitmap and run modally in a pop-up
// dialog under or beside an owner rectangle, with sub-menus, check marks toggled in place, two-part
// captions, headings, separators, a side window for pictures and hints, an optional title bar,
// and "More" bands when the items do not fit. Keys walk it as well as the mouse: Up and Down move
// over the items, Right or Enter opens a sub-menu, Enter or Space chooses, Left or Esc closes a
// level.
#include "i_Edit_base.h"
#include "types.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

namespace widgets {

class TPopHint;
class TpopDialogue;
class TPopMenu;

class TPopMenuItem : public QObject {
public:
    TPopMenuItem() = default;
    ~TPopMenuItem() override;

    int count() const { return int(a.size()); }
    TPopMenuItem* getitem(int index) const { return index >= 0 && index < count() ? a[size_t(index)] : nullptr; }
    TPopMenuItem* parent() const { return fparent; }
    TPopMenu* menu() const { return fowner; }
    TPopMenu* topmenu() const { return fTopOwner; }

    TPopMenuItem* add();
    // An id of -1 makes a disabled item gp(3) high; other negative ids a small disabled heading.
    TPopMenuItem* add(const QString& caption, int id);
    void clear();
    int index() const;

    bool checked() const { return fchecked; }
    void setChecked(bool value) { fchecked = value; }
    bool withcheck() const { return fwithcheck; }
    void setWithcheck(bool value);
    TColor colour() const { return fcolour; }
    void setColour(TColor value) { fcolour = value; }

    QString caption;
    int id = 0;
    QString data;
    QString hint;
    int option = 0;          // 1: a glyph before the caption; 2: a navy bar that cannot be chosen
    QImage image;            // shown in the side window
    int h = 0;               // height; growPixels(20) at creation
    TColor fontcolour = clBlack;
    int extrawidth = 0;      // unscaled pixels before the caption
    int minwidth = 0;
    bool bold = false;
    bool enabled = true;
    bool hidden = false;
    QRect box;               // in the menu, set by layout
    bool hasscroll = false;
    int topIndex = 0;
    bool bottomOfList = false;

    TNotifyEvent onResult, onDraw, onPostDraw;
    QPainter* PostDrawCanvas = nullptr;   // valid while onPostDraw runs

private:
    friend class TPopMenu;
    std::vector<TPopMenuItem*> a;
    TPopMenuItem* fparent = nullptr;
    TPopMenu* fowner = nullptr;
    TPopMenu* fTopOwner = nullptr;
    TColor fcolour = 0;      // 0 at creation: the interface shade of level 3
    bool fchecked = false;
    bool fwithcheck = false;
    bool separator = false;
};

class TPopMenu : public TCustomControl {
public:
    explicit TPopMenu(const QRect& ownerbox);
    explicit TPopMenu(QWidget* ownercontrol);
    ~TPopMenu() override;

    TPopMenuItem* root = nullptr;
    bool externalroot = false;
    QRect box;                        // the owner rectangle, screen coordinates
    bool sidealigned = false, rightaligned = false;
    QString caption;                  // a title bar; a leading "-" shows a blue arrow instead

    // Runs the menu; true when an item was chosen.
    bool execute();
    TPopMenuItem* find(int id) const;
    void updatesize();

    TPopMenuItem* result() const { return fresult; }
    TPopMenuItem* overItem() const { return over; }
    TPopMenu* subMenu() const { return pm; }
    TpopDialogue* dialogue() const;
    int popx() const { return fx; }
    int popy() const { return fy; }
    int maxheight() const { return fmax; }
    void setMaxheight(int value) { fmax = value; }
    int bottomIndex() const { return fbottomIndex; }
    const QImage& image() const { return bm; }
    TPopHint* sideWindow() const { return ph; }
    // The level shown: the root, or the item whose children a sub-menu shows.
    TPopMenuItem* level() const { return root; }

    TNotifyEvent onResult, onCheck;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool event(QEvent* e) override;

private:
    void init(const QRect& ownerbox);
    void layoutLevel(TPopMenuItem* level, QImage& into, bool isSide);
    void drawLevel(TPopMenuItem* level, QImage& into, bool isSide);
    void drawItem(QPainter& p, TPopMenuItem* it, bool isSide);
    void redraw();
    void overAt(int x, int y, Qt::MouseButtons buttons);
    void setOver(TPopMenuItem* it);
    void showSide(TPopMenuItem* it);
    void hideSide();
    void downAt(int x, int y);
    void openSub(TPopMenuItem* it, bool fromKeys);
    void choose(TPopMenuItem* it);
    void toggle(TPopMenuItem* it);
    void resizeToImage();
    void scrollDown();
    void scrollUp();
    void keepInView(TPopMenuItem* it);
    bool choosable(const TPopMenuItem* it) const;
    void dismissDialogue();

    QImage bm, subBm;
    QPointer<TpopDialogue> pd;
    TPopMenu* pm = nullptr;
    TPopMenuItem* fresult = nullptr;
    TPopMenuItem* over = nullptr;
    TPopMenuItem* fpeek = nullptr;
    Qt::MouseButtons shift;
    int x = 0, y = 0;
    int fx = 0, fy = 0;
    int fmax = 300;
    int fbottomIndex = -1;
    TPopHint* ph = nullptr;
    bool running = false;
    TPopMenuItem* startOver = nullptr;   // the item under the keys when the run starts
    bool isSub = false;               // a sub-menu: its parent runs the result events
};

} // namespace widgets
