#pragma once
// The toolkit's base control and its owner-drawn buttons. Controls are made in code: the owner
// given to the constructor becomes the parent. Writing a value from code fires no event; only the
// user's actions fire onClick.
#include "types.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

class QAbstractScrollArea;
class QKeyEvent;
class QMimeData;
class QObject;
class QImage;
class QPainter;
class Tgradient;

namespace widgets {

// Callback bound to an object, taking the sender.
using TNotifyEvent = std::function<void(QObject* sender)>;

// Owner-draw state bits handed to onDraw.
enum TOwnerDrawState : int { odNone = 0, odSelected = 1 };
// Called after a button has painted, to paint over it on the button's own canvas.
using TDrawItemEvent = std::function<void(QWidget* control, int index, const QRect& rect, int state)>;

// Button states: up and pressed (the mouse messages' numbers they stood for).
constexpr int stateUp = 514;
constexpr int statePressed = 513;

// The rescale event: the interface magnification changed, the control measures itself again.
constexpr int rescaleEventType = 0x8001;

// A control's integer tag (kept as the dynamic property "tag"; 0 when never set). The pop-up
// manager reads 1 on a hosted control as "menu level" and -1 on its spare host.
int tagOf(const QObject* o);
void setTag(QObject* o, int tag);

// Interface sizes through the service object (unscaled when there is none): pixels grown by the
// interface magnification, the interface font and its point size.
int uiPx(int pixels);
int uiFontsize();
QString uiFontname();

// The local files of a drop (text/uri-list); other addresses are left out.
QStringList droppedFiles(const QMimeData* mime);

// A Windows colour value ($BBGGRR) as a Qt colour, and back.
QColor qcolour(TColor c);
TColor tcolour(const QColor& c);

// The blue frame, 2 pixels wide, that a control with the keyboard focus draws around the box.
void drawFocusFrame(QPainter& canvas, const QRect& box);
// A control that draws the focus frame: it repaints when the focus comes or goes and notes how
// the focus came. The frame shows when the keyboard (or the program) brought the focus, not
// when a click did; the window's activation keeps what it was.
void trackFocusFrame(QWidget* control);
bool showsFocusFrame(const QWidget* control);
// The same for a scrolled control: the frame is laid over its view and scroll bars.
void overlayFocusFrame(QAbstractScrollArea* area);
// Space or Enter without modifiers, not repeated: the keys that press a button.
bool isPressKey(const QKeyEvent* event);

// The width of a vertical scroll bar (and height of a horizontal one) beside the interface's
// text: the style's own, grown with the interface magnification as the text is.
int scrollBarExtent(const QWidget* w);
// Makes the scroll bars of a scrolled control that wide.
void scaleScrollBars(QAbstractScrollArea* area);

// The controls under root that take the focus by Tab, in reading order: lines from top to bottom
// and left to right within a line. A container's controls take the container's place in the
// order, and a control that holds others comes before them.
QList<QWidget*> readingOrder(QWidget* root);
// Moves the focus from `from` (or the stop that holds it) to the next or previous stop of root's
// reading order, wrapping at the ends; false when root holds no stop.
bool focusInReadingOrder(QWidget* root, QWidget* from, bool next);

// The toolkit's base control: the owner becomes the parent; `wait` and `handpoint` pick the
// cursor and exclude each other.
class TCustomControl : public QWidget {
public:
    explicit TCustomControl(QWidget* aowner);

    bool wait() const { return fwait; }
    void setWait(bool value);
    bool handpoint() const { return fhand; }
    void setHandpoint(bool value);

private:
    bool fwait = false;
    bool fhand = false;
};

// A placeholder laid out in a form for a toolkit control to replace: the control takes its
// parent, bounds, caption and click, and the placeholder keeps a pointer to its replacement.
class TPanel : public QWidget {
public:
    using QWidget::QWidget;
    QString caption;
    TNotifyEvent onClick;
    QPointer<QWidget> tag;   // the control that replaced it
};

} // namespace widgets

// The owner-drawn push button. It lives outside the toolkit's namespace because the service
// object's rescale sends the rescale event to controls whose class name is "TQVbutton".
class TQVbutton : public QWidget {
    Q_OBJECT
public:
    explicit TQVbutton(QWidget* aowner);
    // Takes the place of a placeholder: its parent, bounds, caption and click; the placeholder
    // hides. The width stays as laid out (no autosize).
    TQVbutton(QWidget* aowner, widgets::TPanel* dummy);
    ~TQVbutton() override;

    QString caption() const { return fcaption; }
    void setCaption(const QString& value);
    // The button's own enabled flag; a disabled parent also makes the button inactive.
    bool enabled() const { return ffenabled; }
    void setEnabled(bool value);
    int state() const { return fstate; }
    void setState(int value);
    int fontsize() const { return ffontsize; }
    void setFontsize(int points) { ffontsize = points; }
    Qt::KeyboardModifiers shift() const { return fshift; }
    bool hovered() const { return fhover; }
    // Enabled and inside an enabled parent.
    bool active() const;
    // The natural width for the caption (what autosize gives).
    int captionWidth() const;
    // Repaints the whole button.
    void redraw();
    // What a click does, without the mouse: a toggle changes its state, then onClick fires (or
    // the dialogue ends with modalResult). Space and Enter on a focused button run it.
    void press();
    // The button's canvas while onDraw runs (painting after the button's own picture); none
    // at other times.
    QPainter* canvas() const { return fcanvas; }

    QPoint downTp;   // client point of the last press
    QPoint moveTp;   // client point of the last move while pressed, and of the release

    widgets::TDrawItemEvent onDraw;
    widgets::TNotifyEvent onDown, onMove, onUp, onClick;

    int option = 0;           // glyph code; 0 a plain caption
    TColor colour = 0;        // face colour
    int fixx = 0, fixy = 0;   // nudges of caption and of glyph 15
    TColor fontcolour = clBlack;
    bool autoSize = true;
    int minwidth = 0;
    bool isStateBut = false;  // a toggle: stays pressed until pressed again
    bool bold = false;        // the default button's look
    double rotation = 0;      // degrees, for the Webdings glyphs
    double widthLimit = 0;    // cap of a glyph's size as a fraction of the width
    QChar ch;                 // when not null, shown instead of glyph or caption
    int modalResult = 0;      // set on the dialogue when a release has no onClick

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    // Space and Enter press a focused button.
    void keyPressEvent(QKeyEvent* event) override;
    // Answers the rescale event: the interface font size, the caption measured anew, a redraw.
    virtual void rescale();

private:
    void setHover(bool value);
    void paintButton(QImage& bm, int w, int h);
    void paintGlyph(QPainter& canvas, const QRect& face, int p, bool isActive);

    int fstate = widgets::stateUp;
    bool fhover = false;
    bool ffenabled = true;
    Qt::KeyboardModifiers fshift;
    QString fcaption;
    int ffontsize = 8;
    std::unique_ptr<Tgradient> grad;
    QPainter* fcanvas = nullptr;
};

namespace widgets {

using ::TQVbutton;

// The button every page creates.
class Tbutton : public TQVbutton {
public:
    using TQVbutton::TQVbutton;
};

// A button with the help glyph: a click hands its topic (with the help domain of the tab strip
// it sits on) to the service object's help topic.
class ThelpButton : public Tbutton {
public:
    explicit ThelpButton(QWidget* aowner);
    QString topic() const { return ftopic; }
    void setTopic(const QString& value);
    // The topic a click hands on: "domain.topic" on a tab strip page with a help domain.
    QString helpTopic() const;

private:
    QString ftopic;
};

} // namespace widgets
