#pragma once
// Pop-ups: every pop-up of the toolkit is an ordinary control shown, for the time of its showing,
// in a frameless host window (TDismiss) that stays above the window it came from. The one pop-up
// manager (TdismissMan, global dismissMan) keeps the hosts as a stack, watches the application's
// events so that a click outside the top pop-up closes it, animates the top host's frame and
// hands the keyboard focus back when pop-ups close. An Esc that no control uses, and a close by
// the window manager, dismiss a pop-up as a click outside does (the innermost first).
#include "i_Edit_base.h"
#include "types.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QTimer;

namespace widgets {

class TdismissMan;

// Key preview: the handler may set key to 0 to swallow the key.
using TKeyEvent = std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers shift)>;

class TDismiss : public QWidget {
public:
    // owner: the window the pop-up stays above (none: above every window).
    explicit TDismiss(QWidget* owner = nullptr);
    ~TDismiss() override;

    bool topmost() const { return ftop; }
    void setTopmost(bool value);
    // Lays the host out around its control again (the current topmost value re-applied).
    void UpdateSize();

    QWidget* win() const { return fwin; }
    // Hosts the control: its position (in screen coordinates) becomes the host's, the host its
    // parent. A previous control goes back to where it came from, hidden.
    void setWin(QWidget* control);

    void dismiss();                    // fires onDismiss with the host as sender
    bool isChild(const QWidget* w) const;
    bool isAllowed(const QWidget* w) const;
    // The height of the title band (0 without a title).
    int titleHeight() const;
    bool isDragging() const { return dragging; }
    // The frame colour: green while changes are pending, else blue.
    TColor frameColour() const { return pending ? TColor(0x00C800) : TColor(0xFF0000); }

    bool dragable = true;
    QPointer<QWidget> fBut;            // the default button
    TNotifyEvent onReturn;             // fired for fBut by TdismissMan::UsesReturn
    TNotifyEvent onDismiss;            // fired when the manager closes this host
    bool pending = false;              // the hosted dialogue holds unsaved changes
    std::vector<QPointer<QWidget>> allowed;   // windows that count as inside although not children

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class TdismissMan;
    void paintBackground(QPainter& p);
    void releaseWin();                 // the control back to where it came from, hidden

    bool ftop = false;
    QImage bm;
    bool dragging = false;
    bool pressInTitle = false;
    int downx = 0, downy = 0;
    QPointer<QWidget> fwin;
    QPointer<QWidget> fwinHome;        // the control's parent before it was hosted
    QMetaObject::Connection watch;     // the control's end closes the host
};

class TdismissMan : public QObject {
public:
    TdismissMan();
    ~TdismissMan() override;

    TDismiss* peek() const { return fpeek; }
    // The top host, or none.
    TDismiss* dismiss() const;
    int count() const { return int(stack.size()); }
    TDismiss* host(int index) const;   // bottom first
    int phase() const;                 // the frame animation's phase, 0..9
    bool animating() const;            // the animation timer runs

    // Opens a pop-up: a new host on top of the stack holding the control (placed at its position
    // in screen coordinates), shown, with the keyboard focus on the control.
    TDismiss* newHidden(QWidget* win, TNotifyEvent onDismiss);
    // The same, each step marked; a failed step is reported with its marker.
    TDismiss* New(QWidget* win, TNotifyEvent onDismiss);
    // Closes the top pop-up (its control survives, back where it came from).
    void clearLast();
    void clearLast(QObject* sender) { (void)sender; clearLast(); }
    // Closes every menu level on top.
    void clearMenus();
    // Closes pop-ups down to and including d (nothing when d is not open).
    void clear(TDismiss* d);
    // Closes every pop-up; no onDismiss fires.
    void clearAll();
    void clearAll(QObject* sender) { (void)sender; clearAll(); }
    void activateLast();
    // Fires the top host's onReturn when its default button has the focus; true when it did.
    bool UsesReturn();
    void repaintOthers(TDismiss* d) { (void)d; }
    // Scales a control tree for the interface magnification.
    void adjustcontrols(QWidget* win);

    // The control the keyboard focus was handed back to when pop-ups last closed.
    QWidget* handedFocus() const { return fhanded; }

    QPoint lastClearPoint;             // screen point of the last click that closed pop-ups
    TNotifyEvent onOverPeek, onOverAncestor;
    TKeyEvent onKeyUpPreview, onKeyDownPreview;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();
    void prune();
    bool filter(QWidget* target, QEvent* event);
    void popTop(bool fireDismiss);
    void watchControl(TDismiss* d, QWidget* win);
    void handFocusBack();

    QTimer* timer = nullptr;
    TDismiss* fpeek = nullptr;
    std::vector<QPointer<TDismiss>> stack;
    QPointer<QWidget> focusBefore;     // had the focus when the first pop-up opened
    QPointer<QWidget> fhanded;
    int tag = 0;                       // the animation phase
    struct Seen {                      // the last input event judged, to know it on its way to the parents
        QPointer<QWidget> target;
        int type = 0;
        ulong time = 0;
        QPointF where;
        int detail = 0;
    } last, lastWheel;
};

extern TdismissMan* dismissMan;
// The unit's end: takes the manager out of the global and frees it (closing every pop-up).
void finalizeDismiss();

} // namespace widgets
