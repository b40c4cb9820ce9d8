#include "i_Edit_base.h"
#include "i_Edit_glyphs.h"
#include "widgetslog.h"

#include "i_Font.h"
#include "i_base.h"
#include "i_blend.h"
#include "i_gradient.h"
#include "i_message.h"
#include "i_trans.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QMetaObject>
#include <QMimeData>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace widgets {

int tagOf(const QObject* o)
{
    return o ? o->property("tag").toInt() : 0;
}

void setTag(QObject* o, int tag)
{
    if (o)
        o->setProperty("tag", tag);
}

QStringList droppedFiles(const QMimeData* mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& u : mime->urls())
        if (u.isLocalFile() && !u.toLocalFile().isEmpty())
            files << u.toLocalFile();
    return files;
}

int uiPx(int pixels) { return os ? os->gp(pixels) : pixels; }
int uiFontsize() { return os ? os->fontsize() : 8; }
QString uiFontname() { return os ? os->fontname() : QStringLiteral("Open Sans"); }

QColor qcolour(TColor c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor tcolour(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

void drawFocusFrame(QPainter& canvas, const QRect& box)
{
    canvas.save();
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(QPen(Qt::blue, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    canvas.drawRect(QRectF(box.left() + 1, box.top() + 1, box.width() - 2, box.height() - 2));
    canvas.restore();
}

namespace {

class TfocusFrames : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::FocusIn && e->type() != QEvent::FocusOut)
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (e->type() == QEvent::FocusIn) {
            switch (static_cast<QFocusEvent*>(e)->reason()) {
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::ShortcutFocusReason:
            case Qt::OtherFocusReason: w->setProperty("focusFrame", true); break;
            case Qt::MouseFocusReason: w->setProperty("focusFrame", false); break;
            default:
                // The window active again, a pop-up gone: as it was. A control the program gave
                // the focus while its window was not active (at the start, in a question just
                // opened) gets it only now: it was not clicked, so it shows the frame.
                if (!w->property("focusFrame").isValid())
                    w->setProperty("focusFrame", true);
                break;
            }
        }
        w->update();
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            area->viewport()->update();
        return false;
    }
};

} // namespace

void trackFocusFrame(QWidget* control)
{
    static QPointer<TfocusFrames> frames;
    if (!frames)
        frames = new TfocusFrames(qApp);
    control->installEventFilter(frames);
}

bool showsFocusFrame(const QWidget* control)
{
    return control->hasFocus() && control->property("focusFrame").toBool();
}

namespace {

// The frame laid over a scrolled control (a list, a memo) on top of its view and scroll bars,
// which would hide a frame the control drew on itself.
class TfocusOverlay : public QWidget {
public:
    explicit TfocusOverlay(QAbstractScrollArea* area) : QWidget(area), farea(area)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
        area->installEventFilter(this);
        // Installed after this overlay's watch, so it runs first: the mark is set when it looks.
        trackFocusFrame(area);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Resize:
        case QEvent::Show:
            follow();
            break;
        default:
            break;
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        drawFocusFrame(p, rect());
    }

private:
    void follow()
    {
        const bool on = showsFocusFrame(farea);
        if (on) {
            setGeometry(farea->rect());
            raise();
        }
        setVisible(on);
    }
    QAbstractScrollArea* farea;
};

} // namespace

void overlayFocusFrame(QAbstractScrollArea* area)
{
    if (area)
        new TfocusOverlay(area);
}

bool isPressKey(const QKeyEvent* event)
{
    const int k = event->key();
    return (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) && !event->isAutoRepeat()
           && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

namespace {

// The application's style with the scroll bar extent grown as the interface text is, and the
// arrows of its end buttons with it (the base style draws them at its own few pixels whatever
// the bar's width).
class TscaledBars : public QProxyStyle {
public:
    explicit TscaledBars(QStyle* base) : QProxyStyle(base) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        const int v = QProxyStyle::pixelMetric(metric, option, widget);
        return metric == PM_ScrollBarExtent ? std::max(v, uiPx(v)) : v;
    }
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        const int own = baseStyle()->pixelMetric(PM_ScrollBarExtent, option, widget);
        if (control != CC_ScrollBar || !bar || !painter ||
            std::min(bar->rect.width(), bar->rect.height()) <= own * 3 / 2) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        QStyleOptionSlider rest(*bar);
        rest.subControls &= ~(SC_ScrollBarAddLine | SC_ScrollBarSubLine);
        QProxyStyle::drawComplexControl(control, &rest, painter, widget);
        for (SubControl part : {SC_ScrollBarSubLine, SC_ScrollBarAddLine})
            if (bar->subControls & part)
                drawEndButton(*bar, part, subControlRect(control, bar, part, widget), painter);
    }

private:
    // An end button: its face, its edge and an arrow some two fifths of its width.
    static void drawEndButton(const QStyleOptionSlider& bar, SubControl part, const QRect& box, QPainter* p)
    {
        if (box.isEmpty())
            return;
        const bool down = (bar.activeSubControls & part) && (bar.state & State_Sunken);
        const bool enabled = bar.state & State_Enabled;
        p->save();
        p->setRenderHint(QPainter::Antialiasing, false);
        const QColor face = bar.palette.color(QPalette::Button);
        p->fillRect(box, down ? face.darker(115) : face);
        p->setPen(bar.palette.color(QPalette::Window).darker(140));
        p->setBrush(Qt::NoBrush);
        p->drawRect(box.adjusted(0, 0, -1, -1));
        const bool horizontal = bar.orientation == Qt::Horizontal;
        bool forward = part == SC_ScrollBarAddLine;
        if (horizontal && bar.direction == Qt::RightToLeft)
            forward = !forward;
        const double side = std::min(box.width(), box.height()) * 0.4;
        const QPointF c = QRectF(box).center();
        const double h = side / 2, d = side / 4;   // half the arrow's base, half its depth
        QPolygonF arrow;
        if (horizontal)
            arrow << QPointF(c.x() + (forward ? d : -d), c.y()) << QPointF(c.x() + (forward ? -d : d), c.y() - h)
                  << QPointF(c.x() + (forward ? -d : d), c.y() + h);
        else
            arrow << QPointF(c.x(), c.y() + (forward ? d : -d)) << QPointF(c.x() - h, c.y() + (forward ? -d : d))
                  << QPointF(c.x() + h, c.y() + (forward ? -d : d));
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(Qt::NoPen);
        p->setBrush(bar.palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p->drawPolygon(arrow);
        p->restore();
    }
};

QStyle* scaledBarStyle()
{
    static QPointer<TscaledBars> style;
    if (!style && qApp) {
        // A style of the application's kind of its own: a proxy owns its base.
        QStyle* base = QStyleFactory::create(QApplication::style()->name());
        style = new TscaledBars(base);
        style->setParent(qApp);
    }
    return style;
}

} // namespace

int scrollBarExtent(const QWidget* w)
{
    const QStyle* st = w ? w->style() : QApplication::style();
    const int v = st->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
    return std::max(v, uiPx(v));
}

void scaleScrollBars(QAbstractScrollArea* area)
{
    QStyle* st = area ? scaledBarStyle() : nullptr;
    if (!st)
        return;
    area->verticalScrollBar()->setStyle(st);
    area->horizontalScrollBar()->setStyle(st);
}

namespace {

bool sameLine(const QRect& a, const QRect& b)
{
    return std::abs(b.top() - a.top()) < std::max(1, std::min(a.height(), b.height()) / 2);
}

bool isStop(const QWidget* w)
{
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->focusProxy();
}

void collectStops(QWidget* w, QList<QWidget*>& out)
{
    struct Part {
        QRect box;
        QList<QWidget*> stops;
    };
    std::vector<Part> parts;
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c->isWindow() || c->isHidden())
            continue;
        Part part{c->geometry(), {}};
        // A control comes before what it holds (a strip's tab row before its page).
        if (isStop(c))
            part.stops << c;
        collectStops(c, part.stops);
        if (!part.stops.isEmpty())
            parts.push_back(std::move(part));
    }
    // Lines: parts whose tops lie within half the height of the lower of the two belong to one
    // line (a tall list beside a column of buttons shares its line with the first button only).
    std::stable_sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.box.top() < b.box.top(); });
    for (size_t first = 0; first < parts.size();) {
        const QRect& lead = parts[first].box;
        size_t end = first + 1;
        while (end < parts.size() && sameLine(lead, parts[end].box))
            ++end;
        std::stable_sort(parts.begin() + long(first), parts.begin() + long(end),
                         [](const Part& a, const Part& b) { return a.box.left() < b.box.left(); });
        first = end;
    }
    for (const Part& p : parts)
        out << p.stops;
}

} // namespace

QList<QWidget*> readingOrder(QWidget* root)
{
    QList<QWidget*> stops;
    if (root)
        collectStops(root, stops);
    return stops;
}

bool focusInReadingOrder(QWidget* root, QWidget* from, bool next)
{
    const QList<QWidget*> stops = readingOrder(root);
    if (stops.isEmpty())
        return false;
    qsizetype at = -1;
    for (QWidget* w = from; w && at < 0; w = w == root ? nullptr : w->parentWidget())
        at = stops.indexOf(w);
    const qsizetype n = stops.size();
    const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

TCustomControl::TCustomControl(QWidget* aowner) : QWidget(aowner)
{
    // A control made with an owner shows with it, as a control made in code did.
    if (aowner)
        setVisible(true);
}

void TCustomControl::setWait(bool value)
{
    fwait = value;
    if (value)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
    fhand = false;
}

void TCustomControl::setHandpoint(bool value)
{
    fhand = value;
    if (value)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    fwait = false;
}

} // namespace widgets

using namespace widgets;

namespace {

int arialSize(double height) { return os ? os->ArialFontSize(height) : roundEven(height); }

void setPen(QPainter& c, TColor colour)
{
    c.setPen(QPen(qcolour(colour), 1));
}

// A rectangle as a Windows canvas draws it: the outline on the edge pixels, the inside filled.
void rectangle(QPainter& c, const QRect& r)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    c.drawRect(r.adjusted(0, 0, -1, -1));
}

void polyline(QPainter& c, std::initializer_list<QPoint> pts)
{
    const QPoint* prev = nullptr;
    for (const QPoint& p : pts) {
        if (prev)
            c.drawLine(*prev, p);
        prev = &p;
    }
}

void useFont(QPainter& c, const QString& face, double points, TColor colour)
{
    QFont f = makeFont(face, points > 0 ? points : 0);
    if (points <= 0)
        f.setPointSizeF(c.font().pointSizeF() > 0 ? c.font().pointSizeF() : 8);
    c.setFont(f);
    setPen(c, colour);
}

// Glyph codes of the options drawn in Webdings at ArialFontSize(11), in the order of the options.
struct OptionCode {
    int option, code;
};
constexpr OptionCode kWebCentred[] = {{3, 51}, {4, 52}, {5, 53}, {6, 54}, {9, 57}, {10, 58},
                                      {14, 105}, {21, 59}, {24, 72}, {25, 114}, {29, 115}};
constexpr OptionCode kWingLeading[] = {{7, 202}, {8, 195}, {26, 248}, {27, 196}, {28, 199}, {30, 199}};
constexpr OptionCode kWebLeading[] = {{19, 126}, {22, 202}, {23, 64}};

template <size_t N> int codeOf(const OptionCode (&t)[N], int option)
{
    for (const OptionCode& e : t)
        if (e.option == option)
            return e.code;
    return 0;
}

} // namespace

TQVbutton::TQVbutton(QWidget* aowner) : QWidget(aowner)
{
    ffenabled = true;
    if (aowner)
        setVisible(true);
    colour = os ? os->levelcolour(1.8) : TColor(0xF0E0D0);
    ffontsize = uiFontsize();
    fstate = stateUp;
    autoSize = true;
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Reached by Tab; a click leaves the focus where it was (an edit keeps it while its own
    // buttons are used).
    setFocusPolicy(Qt::TabFocus);
    trackFocusFrame(this);
}

TQVbutton::TQVbutton(QWidget* aowner, widgets::TPanel* dummy)
    : TQVbutton(dummy && dummy->parentWidget() ? dummy->parentWidget() : aowner)
{
    autoSize = false;
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    if (!dummy)
        return;
    dummy->hide();
    dummy->tag = this;
    setGeometry(dummy->geometry());
    onClick = dummy->onClick;
    setCaption(dummy->caption);
}

TQVbutton::~TQVbutton() = default;

bool TQVbutton::active() const
{
    const QWidget* p = parentWidget();
    return ffenabled && (!p || p->isEnabled());
}

int TQVbutton::captionWidth() const
{
    const int size = bold ? roundEven(1.2 * uiFontsize()) : ffontsize;
    int w = fontMan ? fontMan->TextWidth(uiFontname(), size, fcaption)
                    : QFontMetrics(makeFont(uiFontname(), size)).horizontalAdvance(fcaption);
    w += uiPx(12);
    if (option != 0)
        w += uiPx(18);
    return std::max(w, minwidth);
}

void TQVbutton::setCaption(const QString& value)
{
    fcaption = value;
    if (autoSize)
        resize(captionWidth(), height());
    update();
}

void TQVbutton::setEnabled(bool value)
{
    ffenabled = value;
    update();
    QWidget::setEnabled(value);
}

void TQVbutton::redraw()
{
    update();
}

void TQVbutton::setState(int value)
{
    fstate = value;
    // The hover is followed through enter and leave events, and a press holds the mouse by
    // itself until the release, so no capture is taken here.
    if (value == statePressed || value == stateUp)
        update();
}

void TQVbutton::setHover(bool value)
{
    if (fhover == value)
        return;
    fhover = value;
    setState(fstate);
}

void TQVbutton::mousePressEvent(QMouseEvent* event)
{
    if (!active())
        return;
    downTp = moveTp = event->position().toPoint();
    setState(isStateBut && fstate == statePressed ? stateUp : statePressed);
    fshift = event->modifiers();
    if (onDown)
        onDown(this);
}

void TQVbutton::mouseMoveEvent(QMouseEvent* event)
{
    if (!active())
        return;
    const QPoint pt = event->position().toPoint();
    setHover(rect().contains(pt));
    if (fstate == statePressed) {
        moveTp = pt;
        fshift = event->modifiers();
        if (onMove)
            onMove(this);
    }
}

void TQVbutton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!active())
        return;
    if (!isStateBut)
        setState(stateUp);
    moveTp = event->position().toPoint();
    if (onMove)
        onMove(this);
    fshift = event->modifiers();
    if (onUp)
        onUp(this);
    // A click fires on any release, inside the button or not.
    if (onClick) {
        fhover = false;
        update();
        onClick(this);
    } else if (modalResult != 0) {
        if (auto* d = qobject_cast<QDialog*>(window()))
            d->done(modalResult);
    }
}

void TQVbutton::press()
{
    if (!active())
        return;
    if (isStateBut)
        setState(fstate == statePressed ? stateUp : statePressed);
    if (onClick) {
        update();
        onClick(this);
    } else if (modalResult != 0) {
        if (auto* d = qobject_cast<QDialog*>(window()))
            d->done(modalResult);
    }
}

void TQVbutton::keyPressEvent(QKeyEvent* event)
{
    if (isPressKey(event)) {
        press();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TQVbutton::leaveEvent(QEvent* event)
{
    setHover(false);
    QWidget::leaveEvent(event);
}

void TQVbutton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

bool TQVbutton::event(QEvent* event)
{
    if (event->type() == QEvent::Type(rescaleEventType)) {
        rescale();
        return true;
    }
    return QWidget::event(event);
}

void TQVbutton::rescale()
{
    ffontsize = uiFontsize();
    setCaption(fcaption);
    redraw();
}

void TQVbutton::paintEvent(QPaintEvent*)
{
    const int w = width(), h = height();
    if (w <= 0 || h <= 0)
        return;
    try {
        QImage local;
        QImage* scratch = &local;
        if (os) {
            // the service object's scratch bitmap: grown to the largest button, never shrunk
            if (!os->tempbm)
                os->tempbm = new QImage(w, h, QImage::Format_RGB32);
            else if (os->tempbm->width() < w || os->tempbm->height() < h || os->tempbm->format() != QImage::Format_RGB32)
                *os->tempbm = QImage(std::max(w, os->tempbm->width()), std::max(h, os->tempbm->height()),
                                     QImage::Format_RGB32);
            scratch = os->tempbm;
        } else {
            local = QImage(w, h, QImage::Format_RGB32);
        }
        if (scratch->isNull())
            throw std::bad_alloc();
        paintButton(*scratch, w, h);
        QPainter wp(this);
        wp.drawImage(QPoint(0, 0), *scratch, QRect(0, 0, w, h));
        const int p = fstate == statePressed ? uiPx(2) : 0;
        if (onDraw) {
            fcanvas = &wp;
            struct Reset {
                QPainter*& c;
                ~Reset() { c = nullptr; }
            } reset{fcanvas};
            onDraw(this, 0, rect().translated(p, p), fstate == statePressed ? odSelected : odNone);
        }
        if (showsFocusFrame(this))
            drawFocusFrame(wp, rect());
    } catch (...) {
        // Painting ran out of memory for the scratch bitmap or an owner's onDraw threw: the
        // button stays unpainted this time; the message waits until painting has ended.
        qCInfo(lcWidgets).noquote() << "TQVbutton paint failed" << w << h;
        QMetaObject::invokeMethod(
            qApp, [w, h] { showValues(QStringLiteral("TQVbutton paint: "), w, h); }, Qt::QueuedConnection);
    }
}

void TQVbutton::paintButton(QImage& bm, int w, int h)
{
    const bool isActive = active();
    const int p = fstate == statePressed ? uiPx(2) : 0;
    QRect face(0, 0, w, h);
    if (bold && isActive)
        face.adjust(1, 1, -1, -1);
    const int left = face.left(), top = face.top(), right = face.left() + face.width(),
              bottom = face.top() + face.height();
    {
        QPainter c(&bm);
        if (fstate == statePressed) {
            c.setBrush(qcolour(0xEAEAEA));
            setPen(c, 0x808080);
            rectangle(c, face);
            setPen(c, clWhite);
            polyline(c, {QPoint(left, bottom - 1), QPoint(right - 1, bottom - 1), QPoint(right - 1, top)});
        } else if (fstate == stateUp) {
            const TColor brush = fhover && isActive ? Tos::FadeColour(colour, clWhite, 50)
                                 : isActive         ? colour
                                                    : TColor(0xDCDCDC);
            c.setBrush(qcolour(brush));
            setPen(c, 0x808080);
            rectangle(c, face);
            if (!grad)
                grad = std::make_unique<Tgradient>();
            grad->gradBox(c, QRect(QPoint(left + 1, bottom - uiPx(4)), QPoint(right - 2, bottom - 2)), brush,
                          Tos::FadeColour(brush, clBlack, 9));
            grad->gradBox(c, QRect(QPoint(left + 1, top + 1), QPoint(right - 2, top + uiPx(6) - 1)),
                          Tos::FadeColour(brush, clWhite, 70), brush);
            setPen(c, 0xDCDCDC);
            polyline(c, {QPoint(left, bottom), QPoint(left, top), QPoint(right, top)});
            setPen(c, clWhite);
            polyline(c, {QPoint(left + 1, bottom - 1), QPoint(left + 1, top + 1), QPoint(right - 1, top + 1)});
        }
    }
    if (fstate == stateUp && fhover && isActive) {
        if (os && !os->blend)
            os->blend = new Tblend();
        if (os)
            os->blend->Tint(bm, QRect(0, 0, w, h), clRed, 3);
    }
    QPainter c(&bm);
    if (bold && isActive) {
        c.setBrush(Qt::NoBrush);
        setPen(c, clBlack);
        rectangle(c, QRect(0, 0, w, h));
    }
    c.setBackgroundMode(Qt::TransparentMode);
    paintGlyph(c, face, p, isActive);
}

void TQVbutton::paintGlyph(QPainter& c, const QRect& face, int p, bool isActive)
{
    const int w = width(), h = height();
    const TColor textColour = !isActive ? TColor(0x808080) : option == 31 ? clRed : fhover ? clBlue : fontcolour;
    const TColor glyphBlue = isActive ? clBlue : TColor(0x808080);
    const int faceMiddle = face.top() + face.height() / 2;
    auto centred = [&](const QString& fontFace, double size, const QString& s) {
        useFont(c, fontFace, size, textColour);
        if (fontMan)
            fontMan->drawVerticallyCentredText(&c, s, w / 2 + p, h / 2 + p, TA_CENTER);
    };
    auto caption = [&](int x) {
        if (fcaption.isEmpty())
            return;
        const int size = bold ? roundEven(1.2 * uiFontsize()) : ffontsize;
        useFont(c, uiFontname(), size, textColour);
        setTextAlign(&c, TA_LEFT | TA_TOP);
        if (!fontMan)
            return;
        if (!isActive) {
            setPen(c, clWhite);
            fontMan->VCentredText(&c, x + 1, faceMiddle + p + 1, fcaption);
            setPen(c, 0x808080);
        }
        fontMan->VCentredText(&c, x, faceMiddle + p, fcaption);
    };
    auto leadingGlyph = [&](Tface f, int code) {
        useFont(c, faceName(f), arialSize(13), glyphBlue);
        setTextAlign(&c, TA_LEFT | TA_TOP);
        canvasTextOut(&c, face.left() + p + 5, face.top() + p + 1, glyphCode({f, code}));
        caption(face.left() + uiPx(p + 25));
    };

    if (!ch.isNull()) {
        useFont(c, uiFontname(), roundEven(uiFontsize() * widthLimit / 0.8), textColour);
        if (fontMan)
            fontMan->drawVerticallyCentredText(&c, QString(ch), w / 2, faceMiddle + p, TA_CENTER);
        return;
    }
    if (const int code = codeOf(kWebCentred, option)) {
        double size = arialSize(11);
        if (size > w * widthLimit) {
            size = roundEven(w * widthLimit);
            if (option == 25)
                size *= 0.8;
        }
        useFont(c, QStringLiteral("Webdings"), size, textColour);
        if (size <= 0)
            setFontSize(&c, 0);
        Ttrans t;
        if (rotation != 0) {
            t.move(&c, 0, h, rotation * std::numbers::pi / 180);
        }
        if (fontMan)
            fontMan->drawVerticallyCentredText(&c, glyphCode({Tface::webdings, code}), w / 2 + p, h / 2 + p,
                                               TA_CENTER);
        if (rotation != 0)
            t.clear();
        return;
    }
    if (const int code = codeOf(kWingLeading, option))
        return leadingGlyph(Tface::wingdings, code);
    if (const int code = codeOf(kWebLeading, option))
        return leadingGlyph(Tface::webdings, code);
    switch (option) {
    case 1:
    case 12: {
        QFont f = makeFont(QStringLiteral("Arial"), arialSize(14));
        f.setBold(true);
        c.setFont(f);
        setPen(c, textColour);
        if (fontMan)
            fontMan->drawVerticallyCentredText(&c, option == 1 ? QStringLiteral("+") : QStringLiteral("-"),
                                               w / 2 + p, h / 2 + p, TA_CENTER);
        return;
    }
    case 2: {
        setPen(c, textColour);
        const int inset = face.height() / 8;
        const QRect box = face.adjusted(inset, inset, -inset, -inset).translated(p, p);
        if (fontMan)
            fontMan->drawCharInBox(&c, glyphCode({Tface::wingdings, 176}), QStringLiteral("Wingdings"), box);
        return;
    }
    case 11:
    case 13:
        useFont(c, QStringLiteral("Wingdings"), arialSize(10), glyphBlue);
        if (fontMan)
            fontMan->drawVerticallyCentredText(&c, glyphCode({Tface::wingdings, option == 11 ? 197 : 48}),
                                               face.left() + face.width() / 2 + p, faceMiddle + p, TA_CENTER);
        return;
    case 15:
        useFont(c, QStringLiteral("Arial"), arialSize(11), textColour);
        setTextAlign(&c, TA_CENTER | TA_TOP);
        canvasTextOut(&c, w / 2 + fixx, face.top() + p + fixy, QStringLiteral("\u25CF"));
        return;
    case 17:
        centred(QStringLiteral("Times New Roman"), arialSize(7), QStringLiteral("1:1"));
        return;
    case 18:
    case 20:
    case 31: {
        const QString f = option == 20 ? QStringLiteral("Webdings") : QStringLiteral("Wingdings");
        useFont(c, f, arialSize(option == 31 ? 12 : option == 20 ? 10 : 11), textColour);
        const int code = option == 18 ? 51 : option == 31 ? 251 : 'q';
        if (fontMan)
            fontMan->drawVerticallyCentredText(&c, glyphCode({option == 20 ? Tface::webdings : Tface::wingdings, code}),
                                               w / 2 + p, (p + h + p) / 2, TA_CENTER);
        return;
    }
    default:
        caption(face.left() + uiPx(6) + p + fixx);
        return;
    }
}

namespace widgets {

ThelpButton::ThelpButton(QWidget* aowner) : Tbutton(aowner)
{
    option = 29;
    resize(uiPx(20), uiPx(20));
    colour = Tos::FadeColour(clRed, clWhite, 70);
    setCursor(Qt::WhatsThisCursor);
    setToolTip(os ? os->wd(QStringLiteral("general"), QStringLiteral("Help")) : QStringLiteral("Help"));
    onClick = [this](QObject*) {
        if (os)
            os->setHelpTopic(helpTopic());
    };
}

void ThelpButton::setTopic(const QString& value)
{
    ftopic = value;
    auto wd = [](const QString& term) { return os ? os->wd(QStringLiteral("general"), term) : term; };
    setToolTip(wd(QStringLiteral("Help on")) + QStringLiteral(" \"") + wd(value) + QLatin1Char('"'));
}

QString ThelpButton::helpTopic() const
{
    // The tab strip is found by its class name; it publishes its help domain as a property.
    const QWidget* p = parentWidget() ? parentWidget()->parentWidget() : nullptr;
    if (p) {
        const QString cls = QString::fromLatin1(p->metaObject()->className());
        if (cls == QLatin1String("Ttabs") || cls.endsWith(QLatin1String("::Ttabs"))) {
            const QString domain = p->property("helpdomain").toString();
            if (!domain.isEmpty())
                return domain + QLatin1Char('.') + ftopic;
        }
    }
    return ftopic;
}

} // namespace widgets
