#include "i_message.h"
#include "i_Font.h"
#include "i_base.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QObject>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <cmath>
#include <cstdio>

namespace {

TmessageHook& hookRef()
{
    static TmessageHook hook;
    return hook;
}

bool quitting = false;

// A window can be shown: a widget application on a real screen, asked from its own thread,
// and the program is not ending.
bool canShowWindow()
{
    if (quitting)
        return false;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return false;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    return QGuiApplication::primaryScreen() != nullptr;
}

// Interface measures: the service object's when it is there (it may be going away).
int gpx(int pixels) { return os ? os->gp(pixels) : pixels; }
QString word(const char* term)
{
    const QString t = QString::fromLatin1(term);
    return os ? os->wd(QStringLiteral("general"), t) : t;
}
QString interfaceFont() { return os ? os->fontname() : QStringLiteral("Open Sans"); }
int interfaceSize() { return os ? os->fontsize() : 8; }

QColor qcolour(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Windows rectangle (left, top, right, bottom; right and bottom exclusive) as a QRect.
QRect winRect(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

// The outline of a Windows rectangle: the pixels from left/top to right - 1/bottom - 1.
void frame(QPainter& p, const QRect& r, TColor pen, TColor fill)
{
    p.setPen(QPen(qcolour(pen), 0));
    p.setBrush(qcolour(fill));
    p.drawRect(QRect(r.x(), r.y(), r.width() - 1, r.height() - 1));
}

int showWindow(const QString& text, TColor background, bool question)
{
    Tyo yo;
    yo.colour = background;
    yo.fontcolour = clWhite;
    if (question) {
        yo.setFirstButton(word("Yes"));
        yo.setSecondButton(word("No"));
    } else {
        yo.setFirstButton(word("OK"));
    }
    yo.setCaption(text);
    return yo.ShowModal();
}

bool deliver(TmessageKind kind, const QString& text)
{
    if (hookRef())
        return hookRef()(kind, text);
    if (!canShowWindow()) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return false;
    }
    switch (kind) {
    case TmessageKind::info:
        showWindow(text, 0x800000, false);   // navy
        return false;
    case TmessageKind::error:
        showWindow(text, 0x000080, false);   // maroon
        return false;
    case TmessageKind::question:
        return showWindow(text, 0x008000, true) == 1;   // green
    }
    return false;
}

QString valueLines(const QString* caption, std::initializer_list<double> values)
{
    QStringList lines;
    if (caption)
        lines << *caption;
    for (double v : values)
        lines << floatText(v);
    return lines.join(QLatin1Char('\r'));
}

}  // namespace

void quitEventLoops(int code)
{
    quitting = true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    // exit(), not quit(): quit() is a request that does nothing before the main loop runs and
    // can be refused; exit() ends every running loop and makes later ones return at once.
    QCoreApplication::exit(code);
}

bool quitRequested() { return quitting; }

bool messageWindowsAvailable() { return canShowWindow(); }

TmessageHook setMessageHook(TmessageHook hook)
{
    TmessageHook old = std::move(hookRef());
    hookRef() = std::move(hook);
    return old;
}

void infoMessage(const QString& text) { deliver(TmessageKind::info, text); }

void errorMessage(const QString& text)
{
    // a drawing tool may hold the mouse: free it, or the user cannot answer
    if (qobject_cast<QApplication*>(QCoreApplication::instance())
        && QThread::currentThread() == QCoreApplication::instance()->thread())
        if (QWidget* g = QWidget::mouseGrabber())
            g->releaseMouse();
    deliver(TmessageKind::error, text);
}

void classErrorMessage(const QObject* obj, const QString& text)
{
    errorMessage(QString::fromLatin1(obj ? obj->metaObject()->className() : "") + QLatin1Char(' ') + text);
}

void classErrorMessage(const char* className, const QString& text)
{
    errorMessage(QString::fromLatin1(className) + QLatin1Char(' ') + text);
}

bool askYesNo(const QString& text) { return deliver(TmessageKind::question, text); }

void showStatus(const QString& text)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return;
    // the main window: the active one, else the first shown top-level window
    QWidget* main = QApplication::activeWindow();
    if (!main || qobject_cast<Tyo*>(main)) {
        main = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowType() == Qt::Window && !qobject_cast<Tyo*>(w)) {
                main = w;
                break;
            }
    }
    if (main)
        main->setWindowTitle(text);
    QCoreApplication::processEvents();
}

void beep()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

int significantDecimals(double x, int count)
{
    if (count <= 0 || !std::isfinite(x))
        return 0;
    const QString s = QString::number(x, 'f', count);
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    qsizetype end = s.size();
    while (end > dot + 1 && s.at(end - 1) == QLatin1Char('0'))
        --end;
    return int(end - dot - 1);
}

QString floatText(double x) { return QString::number(x, 'f', significantDecimals(x, 10)); }

void showValues(const QString& caption, double a) { infoMessage(valueLines(&caption, {a})); }
void showValues(const QString& caption, double a, double b) { infoMessage(valueLines(&caption, {a, b})); }
void showValues(const QString& caption, double a, double b, double c)
{
    infoMessage(valueLines(&caption, {a, b, c}));
}
void showValues(const QString& caption, double a, double b, double c, double d)
{
    infoMessage(valueLines(&caption, {a, b, c, d}));
}
void showValues(const QString& caption, double a, double b, double c, double d, double e, double f)
{
    infoMessage(valueLines(&caption, {a, b, c, d, e, f}));
}
void showValues(double a) { infoMessage(valueLines(nullptr, {a})); }
void showValues(double a, double b) { infoMessage(valueLines(nullptr, {a, b})); }
void showValues(double a, double b, double c) { infoMessage(valueLines(nullptr, {a, b, c})); }
void showValues(double a, double b, double c, double d, double e, double f)
{
    infoMessage(valueLines(nullptr, {a, b, c, d, e, f}));
}
void showValues(double a, double b, double c, double d, double e, double f, double g, double h)
{
    infoMessage(valueLines(nullptr, {a, b, c, d, e, f, g, h}));
}

// ---- the message window ----

Tyo::Tyo(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    labelwidth = gpx(240);
    cap1 = word("OK");

    lab = new QLabel(this);
    const QFont f = paintFont();
    lab->setFont(f);
    lab->setWordWrap(true);
    lab->setTextFormat(Qt::PlainText);
    lab->setAutoFillBackground(true);
    lab->installEventFilter(this);
    setFont(f);
    setWindowTitle(QStringLiteral("Tolvern"));
    setModal(true);
    setCursor(Qt::PointingHandCursor);
    lab->setCursor(Qt::PointingHandCursor);
}

void Tyo::setCaption(const QString& text)
{
    fcaption = text;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, qcolour(colour));
    pal.setColor(QPalette::WindowText, qcolour(fontcolour));
    setPalette(pal);
    lab->setPalette(pal);
    // line breaks: CR LF, CR or LF
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lab->setText(shown);
    // the text wraps at labelwidth and never gets narrower than gp(120)
    const int w = std::max(labelwidth, gpx(120));
    lab->setFixedWidth(w);
    const int h = std::max(lab->heightForWidth(w), lab->fontMetrics().height());
    lab->setFixedHeight(h);
    setFixedSize(w + gpx(12), h + gpx(32) + boxHeight() - gpx(18));
    move(0, 0);
    lab->move(gpx(6), gpx(4));
    layoutBoxes();
}

// The captions in the size of the text: the interface size alone is a few pixels high at the
// smaller scales.
QFont Tyo::paintFont() const { return makeFont(interfaceFont(), std::max(interfaceSize(), 11)); }

// The scale's box height, or, where that is too low for the captions, their capitals with a few
// pixels above and below (and the frame's).
int Tyo::boxHeight() const { return std::max(gpx(18), QFontMetrics(paintFont()).capHeight() + 7); }

void Tyo::layoutBoxes()
{
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter p(&probe);
    p.setFont(paintFont());
    const int right1 = width() - gpx(4), bottom = height() - gpx(4), top = bottom - boxHeight();
    const int left1 = right1 - gpx(8) - canvasTextWidth(&p, cap1);
    box1 = winRect(left1, top, right1, bottom);
    box2 = box3 = QRect();
    if (!cap2.isEmpty()) {
        const int r = left1 - gpx(4);
        box2 = winRect(r - gpx(8) - canvasTextWidth(&p, cap2), top, r, bottom);
        if (!cap3.isEmpty()) {
            const int r3 = box2.x() - gpx(4);
            box3 = winRect(r3 - gpx(8) - canvasTextWidth(&p, cap3), top, r3, bottom);
        }
    }
    lab->move(gpx(6), gpx(4));
}

QRect Tyo::buttonBox(int index) const
{
    switch (index) {
    case 1: return box1;
    case 2: return box2;
    case 3: return box3;
    default: return {};
    }
}

int Tyo::ShowModal()
{
    if (quitting)
        return 2;   // the program is ending: as if dismissed
    messageShowing = true;
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
    const int r = exec();
    messageShowing = false;
    return r;
}

void Tyo::reject() { done(2); }

void Tyo::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutBoxes();
}

void Tyo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), qcolour(colour));
    p.setFont(paintFont());
    frame(p, rect(), clBlack, colour);
    frame(p, rect().adjusted(1, 1, -1, -1), fontcolour, colour);
    const QString caps[] = {cap1, cap2, cap3};
    const QRect boxes[] = {box1, box2, box3};
    for (int i = 0; i < 3; ++i) {
        if (caps[i].isEmpty())
            continue;
        frame(p, boxes[i], fontcolour, colour);
        p.setPen(qcolour(fontcolour));
        const int top = boxes[i].y(), bottom = boxes[i].y() + boxes[i].height();
        if (fontMan) {
            fontMan->VCentredText(&p, boxes[i].x() + gpx(3), top, bottom, caps[i]);
        } else {
            const QFontMetrics fm(p.font());
            p.drawText(boxes[i].x() + gpx(3), (top + bottom) / 2 + fm.capHeight() / 2, caps[i]);
        }
    }
    // the toolkit's focus frame: blue, 2 pixels, on the marked box's edge
    if (const int f = focusedButton()) {
        const QRect b = boxes[f - 1];
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::blue, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawRect(QRectF(b.left() + 1, b.top() + 1, b.width() - 2, b.height() - 2));
    }
}

void Tyo::pressAt(const QPoint& global)
{
    down = global;
    dragging = true;
}

void Tyo::moveTo(const QPoint& global)
{
    if (!dragging)
        return;
    move(pos() + (global - down));
    down = global;
}

void Tyo::releaseAt(const QPoint& local, Qt::MouseButton button)
{
    dragging = false;
    if (button == Qt::RightButton) {
        done(2);
        return;
    }
    if (box1.contains(local))
        done(1);
    else if (!cap2.isEmpty() && box2.contains(local))
        done(2);
    else if (!cap3.isEmpty() && box3.contains(local))
        done(7);
}

void Tyo::mousePressEvent(QMouseEvent* event) { pressAt(event->globalPosition().toPoint()); }
void Tyo::mouseMoveEvent(QMouseEvent* event) { moveTo(event->globalPosition().toPoint()); }
void Tyo::mouseReleaseEvent(QMouseEvent* event)
{
    releaseAt(event->position().toPoint(), event->button());
}

bool Tyo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lab) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            pressAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseMove:
            moveTo(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(event);
            releaseAt(lab->mapTo(this, m->position().toPoint()), m->button());
            return true;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tyo::moveFocus(bool toRight)
{
    // left to right the boxes are the third (when there is one), the second, the first
    const int n = cap3.isEmpty() ? 2 : 3;
    const int at = n - ffocus;
    ffocus = n - (at + (toRight ? 1 : n - 1)) % n;
    update();
}

void Tyo::keyPressEvent(QKeyEvent* event)
{
    // A key held down since before the window opened (stepping a value, say) answers nothing:
    // its repeats are no key pressed here.
    if (event->isAutoRepeat() && event->key() != pressedKey)
        return;
    pressedKey = event->key();
    // A question is answered by keys; a single button closes on any key.
    if (!cap2.isEmpty()) {
        const int k = event->key();
        const bool back = k == Qt::Key_Backtab || (k == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier));
        if (k == Qt::Key_Tab || back || k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up
            || k == Qt::Key_Down) {
            moveFocus(!back && k != Qt::Key_Left && k != Qt::Key_Up);
            gonedown = false;
            return;
        }
        pressdown = k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space;
    }
    gonedown = true;
}

void Tyo::keyReleaseEvent(QKeyEvent*)
{
    if (gonedown) {
        gonedown = false;
        const int results[] = {1, 2, 7};
        done(pressdown && focusedButton() ? results[focusedButton() - 1] : 2);
    }
}
