#include "i_dismiss.h"
#include "i_Edit_glyphs.h"
#include "widgetslog.h"

#include "i_Font.h"
#include "i_base.h"
#include "i_message.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

namespace widgets {

TdismissMan* dismissMan = nullptr;

namespace {

// w is ancestor or lies inside it, within ancestor's window (a pop-up stacked on another is a
// window of its own although the lower host is its parent).
bool isInside(const QWidget* w, const QWidget* ancestor)
{
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (p == ancestor)
            return true;
        if (p->isWindow())
            return false;
    }
    return false;
}

// The list of a combo box stays usable while a pop-up is open, and so do the platform's other
// transient pop-ups a control opens (context menus, completers): they are windows of their own.
bool isPlatformPopup(const QWidget* w)
{
    const QWidget* win = w ? w->window() : nullptr;
    return win && (win->windowType() == Qt::Popup || win->inherits("QComboBoxPrivateContainer"));
}

// Controls that take the focus when the mouse passes over them with no pop-up open, so the
// wheel turns what is under the mouse: lists, grids and rich texts.
QWidget* wheelTarget(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (qobject_cast<QAbstractItemView*>(p) || qobject_cast<QTextEdit*>(p))
            return p;
        if (p->isWindow())
            break;
    }
    return nullptr;
}

// A hover may take the focus from a list or a grid (the user is only looking through them), not
// from a field the user types into.
bool mayLoseFocusToHover(const QWidget* focused)
{
    for (const QWidget* p = focused; p; p = p->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(p) || qobject_cast<const QPlainTextEdit*>(p))
            return false;   // also a cell editor inside a grid
        if (auto* t = qobject_cast<const QTextEdit*>(p))
            return t->isReadOnly();
        if (qobject_cast<const QAbstractItemView*>(p))
            return true;
        if (p->isWindow())
            break;
    }
    return false;
}

} // namespace

// ---- TDismiss ----

TDismiss::TDismiss(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | (owner ? Qt::WindowFlags() : Qt::WindowStaysOnTopHint))
{
    setWindowTitle(QString());
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    dragable = true;
    QFont f = makeFont(QStringLiteral("Tahoma"), 8);
    QWidget::setFont(f);
}

TDismiss::~TDismiss()
{
    allowed.clear();
    QObject::disconnect(watch);
    // The control is its creator's: it goes back before the host goes.
    releaseWin();
    if (dismissMan && dismissMan->count() > 0) {
        // The top pop-up gets the focus back, unless it holds it already (on the control it
        // chose, which a late-freed host must not take it from).
        if (TDismiss* top = dismissMan->dismiss(); top && top != this && top->win()) {
            const QWidget* held = top->focusWidget();
            if (!held || !top->win()->isAncestorOf(held))
                top->win()->setFocus();
        }
    }
}

void TDismiss::releaseWin()
{
    if (!fwin)
        return;
    QWidget* w = fwin;
    fwin = nullptr;
    w->hide();
    w->setParent(fwinHome);
    fwinHome = nullptr;
}

void TDismiss::setWin(QWidget* control)
{
    try {
        releaseWin();
    } catch (...) {
        // Re-parenting can only fail by running out of memory; the new control is hosted anyway.
        qCInfo(lcWidgets) << "Tdismiss: previous control not taken off";
        infoMessage(QStringLiteral("fwin"));
    }
    if (!control)
        return;
    // The caller gave the control's position in screen coordinates.
    const QPoint at = control->pos();
    fwinHome = control->parentWidget();
    fwin = control;
    move(at);
    control->setParent(this);
    control->move(2, 2);
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
}

int TDismiss::titleHeight() const
{
    return windowTitle().isEmpty() ? 0 : uiPx(16);
}

void TDismiss::setTopmost(bool value)
{
    ftop = value;
    if (!fwin) {
        update();
        return;
    }
    const int title = titleHeight();
    const int cw = fwin->width(), ch = fwin->height();
    fwin->move(2, title ? title + 2 : 2);
    const int h = title ? title + ch + 4 : ch + 4;
    const int w = cw + 4;
    int l = x(), t = y();
    const QRect area = Tos::workarea();
    if (area.isValid()) {
        if (l + w > area.x() + area.width())
            l = area.x() + area.width() - cw - 4;
        if (t + h > area.y() + area.height())
            t = area.y() + area.height() - h;
    }
    setGeometry(l, t, w, h);
    update();
}

void TDismiss::UpdateSize()
{
    setTopmost(ftop);
}

void TDismiss::dismiss()
{
    if (onDismiss)
        onDismiss(this);
}

bool TDismiss::isChild(const QWidget* w) const
{
    return w && (isInside(w, this) || (fwin && isInside(w, fwin)));
}

bool TDismiss::isAllowed(const QWidget* w) const
{
    for (const QPointer<QWidget>& a : allowed)
        if (a && isInside(w, a))
            return true;
    return false;
}

void TDismiss::paintBackground(QPainter& p)
{
    p.fillRect(bm.rect(), Qt::white);
    if (windowTitle().isEmpty())
        return;
    const int controlTop = fwin ? fwin->y() : titleHeight() + 2;
    p.setFont(makeFont(uiFontname(), uiFontsize()));
    p.setPen(Qt::blue);
    if (fontMan)
        fontMan->VCentredText(&p, uiPx(3) + 3, controlTop / 2, windowTitle());
    p.setPen(QColor(0xDC, 0xDC, 0xDC));
    p.drawLine(3, controlTop - 1, width() - 3, controlTop - 1);
    if (dragable) {
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.setBrush(Qt::NoBrush);
        const QRect box(QPoint(width() - uiPx(16), uiPx(3)), QPoint(width() - uiPx(4) - 1, uiPx(15) - 1));
        p.drawRect(box.adjusted(0, 0, -1, -1));
        p.setPen(Qt::black);
        drawGlyphInBox(&p, glyph::close, box.adjusted(2, 2, -2, -2));
    }
}

void TDismiss::paintEvent(QPaintEvent*)
{
    // While the title is dragged the frame is not drawn anew: the last picture is shown.
    if (dragging) {
        if (!bm.isNull()) {
            QPainter wp(this);
            wp.drawImage(0, 0, bm);
        }
        return;
    }
    if (bm.size() != size()) {
        bm = QImage(size(), QImage::Format_RGB32);
        if (bm.isNull())
            return;
        QPainter p(&bm);
        paintBackground(p);
    }
    QPainter p(&bm);
    const int w = width(), h = height();
    const QColor frame(GetRValue(frameColour()), GetGValue(frameColour()), GetBValue(frameColour()));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawRect(QRectF(1, 1, w - 2, h - 2));
    if (ftop) {
        const int phase = dismissMan ? dismissMan->phase() : 0;
        QPainterPath path(QPointF(phase - 10, 0));
        path.lineTo(w - 1, 0);
        path.lineTo(w - 1, h - 1);
        path.lineTo(0, h - 1);
        path.lineTo(0, 0);
        // opaque background: the gaps between the dashes are white
        p.strokePath(path, QPen(Qt::white, 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        QPen dash(frame, 3, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        dash.setDashPattern({5.0 / 3, 5.0 / 3});
        p.strokePath(path, dash);
    } else {
        p.setPen(tagOf(this) == -1 ? QPen(frame, 1, Qt::DotLine) : Tos::dottedpen(frameColour()));
        p.drawRect(0, 0, w - 1, h - 1);
    }
    p.end();
    QPainter wp(this);
    wp.drawImage(0, 0, bm);
}

void TDismiss::closeEvent(QCloseEvent* event)
{
    // Closed by the window manager (Alt+F4): a dismissal, as a click outside is, so a modal run
    // waiting on this pop-up ends with it.
    event->accept();
    if (dismissMan)
        dismissMan->clear(this);
}

void TDismiss::mousePressEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    downx = pt.x();
    downy = pt.y();
    pressInTitle = titleHeight() > 0 && pt.y() < uiPx(16) && pt.x() < width() - uiPx(16);
}

void TDismiss::mouseMoveEvent(QMouseEvent* event)
{
    if (titleHeight() == 0)
        return;
    const QPoint pt = event->position().toPoint();
    if (dragable && pt.y() < uiPx(16))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    if ((event->buttons() & Qt::LeftButton) && dragable && pressInTitle) {
        move(x() + pt.x() - downx, y() + pt.y() - downy);
        dragging = true;
    }
}

void TDismiss::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasDragging = dragging;
    dragging = false;
    pressInTitle = false;
    if (wasDragging)
        update();
    if (titleHeight() == 0 || !dragable)
        return;
    const QPoint pt = event->position().toPoint();
    if (pt.y() < uiPx(16) && pt.x() >= width() - uiPx(16) && dismissMan)
        dismissMan->clearLast();
}

// ---- TdismissMan ----

TdismissMan::TdismissMan()
{
    timer = new QTimer(this);
    timer->setInterval(100);
    connect(timer, &QTimer::timeout, this, [this] { tick(); });
    fpeek = new TDismiss();
    setTag(fpeek, -1);
    fpeek->hide();
    qApp->installEventFilter(this);
}

TdismissMan::~TdismissMan()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    timer->stop();
    clearAll();
    delete fpeek;
    fpeek = nullptr;
    if (dismissMan == this)
        dismissMan = nullptr;
}

void TdismissMan::prune()
{
    // a host goes with the window it stays above
    std::erase_if(stack, [](const QPointer<TDismiss>& d) { return d.isNull(); });
}

TDismiss* TdismissMan::dismiss() const
{
    return stack.empty() ? nullptr : stack.back().data();
}

TDismiss* TdismissMan::host(int index) const
{
    return index >= 0 && index < count() ? stack[size_t(index)].data() : nullptr;
}

int TdismissMan::phase() const
{
    return tag;
}

bool TdismissMan::animating() const
{
    return timer->isActive();
}

TDismiss* TdismissMan::newHidden(QWidget* win, TNotifyEvent onDismiss)
{
    prune();
    if (stack.empty())
        focusBefore = QApplication::focusWidget();
    QWidget* owner = win && win->parentWidget() ? win->parentWidget()->window() : nullptr;
    if (TDismiss* top = dismiss())
        owner = top;
    auto* d = new TDismiss(owner);
    d->hide();
    d->setWin(win);
    TDismiss* previous = dismiss();
    stack.push_back(d);
    d->setTopmost(true);
    if (previous)
        previous->setTopmost(false);
    d->onDismiss = std::move(onDismiss);
    watchControl(d, win);
    d->show();
    if (win) {
        win->show();
        d->activateWindow();
        win->setFocus();
    }
    timer->start();
    return d;
}

TDismiss* TdismissMan::New(QWidget* win, TNotifyEvent onDismiss)
{
    QString step = QStringLiteral("1");
    try {
        prune();
        timer->stop();
        step = QStringLiteral("2");
        if (stack.empty())
            focusBefore = QApplication::focusWidget();
        QWidget* owner = dismiss() ? dismiss() : (win && win->parentWidget() ? win->parentWidget()->window() : nullptr);
        auto* d = new TDismiss(owner);
        d->hide();
        step = QStringLiteral("3");
        d->setWin(win);
        TDismiss* previous = dismiss();
        stack.push_back(d);
        step = QStringLiteral("4");
        d->setTopmost(true);
        if (previous)
            previous->setTopmost(false);
        d->onDismiss = std::move(onDismiss);
        watchControl(d, win);
        step = QStringLiteral("5");
        d->show();
        if (win)
            win->show();
        timer->start();
        step = QStringLiteral("6");
        d->activateWindow();
        if (win)
            win->setFocus();
        return d;
    } catch (...) {
        // Building the host can fail only by running out of memory; the step is reported and the
        // pop-up is not shown.
        qCInfo(lcWidgets).noquote() << "TDismissman step" << step << "failed";
        infoMessage(QStringLiteral("TDismissman ") + step);
        return nullptr;
    }
}

void TdismissMan::watchControl(TDismiss* d, QWidget* win)
{
    if (!win)
        return;
    // The control freed while shown: its host closes with it (and whatever was opened above it),
    // without calling back into the freed control's dismiss handler.
    QPointer<TDismiss> host(d);
    d->watch = connect(win, &QObject::destroyed, this, [this, host] {
        if (!host)
            return;
        host->onDismiss = nullptr;
        host->fwin = nullptr;   // half gone already: not to be touched
        host->fwinHome = nullptr;
        clear(host);
    });
}

void TdismissMan::popTop(bool fireDismiss)
{
    QPointer<TDismiss> d = stack.back();
    stack.pop_back();
    if (!d)
        return;
    QObject::disconnect(d->watch);
    d->hide();
    if (QWidget* w = d->win())
        setTag(w, 0);
    if (fireDismiss) {
        TNotifyEvent e = std::move(d->onDismiss);
        d->onDismiss = nullptr;
        if (e)
            e(this);
    }
    if (d) {
        d->releaseWin();
        d->deleteLater();
    }
}

void TdismissMan::clearLast()
{
    prune();
    if (stack.empty())
        return;
    popTop(true);
    if (TDismiss* top = dismiss()) {
        top->setTopmost(true);
        if (QWidget* w = top->win()) {
            top->activateWindow();
            w->setFocus();
            fhanded = w;
        }
    } else {
        timer->stop();
        handFocusBack();
    }
}

void TdismissMan::handFocusBack()
{
    fhanded = focusBefore;
    if (QWidget* w = focusBefore.data()) {
        w->window()->activateWindow();
        w->setFocus();
    }
    focusBefore = nullptr;
}

void TdismissMan::clearMenus()
{
    while (TDismiss* top = dismiss()) {
        if (!top->win() || tagOf(top->win()) != 1)
            break;
        clearLast();
    }
}

void TdismissMan::clear(TDismiss* d)
{
    if (!d || std::find(stack.begin(), stack.end(), d) == stack.end())
        return;
    while (!stack.empty()) {
        const bool last = stack.back() == d;
        clearLast();
        if (last)
            break;
    }
}

void TdismissMan::clearAll()
{
    timer->stop();
    while (!stack.empty())
        popTop(false);
    handFocusBack();
}

void TdismissMan::activateLast()
{
    if (TDismiss* top = dismiss())
        top->setTopmost(true);
}

bool TdismissMan::UsesReturn()
{
    TDismiss* top = dismiss();
    if (!top || !top->fBut || !top->fBut->hasFocus() || !top->onReturn)
        return false;
    top->onReturn(top->fBut);
    return true;
}

void TdismissMan::adjustcontrols(QWidget* win)
{
    if (!win || !os)
        return;
    std::function<void(QWidget*)> scale = [&scale](QWidget* w) {
        w->setGeometry(os->growPixels(w->x()), os->growPixels(w->y()), os->growPixels(w->width()),
                       os->growPixels(w->height()));
        for (QObject* o : w->children())
            if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow())
                scale(c);
    };
    scale(win);
    os->RescaleControl(win);
}

void TdismissMan::tick()
{
    // Nothing to animate once the last pop-up is gone: the timer stops.
    prune();
    if (stack.empty()) {
        timer->stop();
        return;
    }
    try {
        if (TDismiss* top = dismiss(); top && top->isVisible())
            top->update();
        tag = tag + 1 >= 10 ? 0 : tag + 1;
    } catch (...) {
        // Only a failed repaint request can throw here; the animation ends rather than repeat it.
        timer->stop();
        qCInfo(lcWidgets) << "timer error";
        infoMessage(QStringLiteral("timer error"));
    }
}

bool TdismissMan::eventFilter(QObject* watched, QEvent* event)
{
    // Widgets only: the window-level copy of each event is looked at when it reaches its widget.
    if (!watched->isWidgetType())
        return false;
    try {
        return filter(static_cast<QWidget*>(watched), event);
    } catch (...) {
        // A handler fired from here (onOverPeek, onDismiss, a preview) threw: the event goes on to
        // its target and the pop-ups stay as they are.
        qCInfo(lcWidgets) << "pop-up filter: a handler failed";
        return false;
    }
}

bool TdismissMan::filter(QWidget* target, QEvent* event)
{
    const QEvent::Type type = event->type();
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::Enter:
        break;
    default:
        return false;
    }
    if (messageShowing)
        return false;
    // An event ignored by a child travels on to its parents (as the same event or a copy): it is
    // judged once, at its target.
    bool travelling = false;
    if (type != QEvent::Enter) {
        const auto* ie = static_cast<QInputEvent*>(event);
        QPointF where;
        int detail = 0;
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease)
            detail = static_cast<QKeyEvent*>(event)->key();
        else
            where = static_cast<QSinglePointEvent*>(event)->globalPosition();
        travelling = last.target && target->isAncestorOf(last.target) && int(type) == last.type &&
                     ie->timestamp() == last.time && where == last.where && detail == last.detail;
        if (!travelling)
            last = {target, int(type), ie->timestamp(), where, detail};
    }

    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(event);
        const TKeyEvent& preview = type == QEvent::KeyRelease ? onKeyUpPreview : onKeyDownPreview;
        if (!travelling && preview) {
            int key = k->key();
            preview(this, key, k->modifiers());
            if (key == 0)
                return true;
        }
        // An Esc that no control used on its way up reaches the window: it dismisses the
        // innermost pop-up.
        if (type == QEvent::KeyPress && k->key() == Qt::Key_Escape && target->isWindow() && !isPlatformPopup(target)) {
            prune();
            // A pop-up that cannot be dismissed (a wait note) stays.
            if (TDismiss* top = dismiss(); top && !(top->win() && top->win()->property("nodismiss").toBool())) {
                clearLast();
                return true;
            }
        }
        return false;
    }
    if (travelling)
        return false;

    prune();
    TDismiss* top = dismiss();
    if (!top) {
        // No pop-up open: the list, grid or rich text under the mouse takes the focus.
        if ((type == QEvent::MouseMove || type == QEvent::Enter) && QApplication::mouseButtons() == Qt::NoButton &&
            !QWidget::mouseGrabber()) {
            // Only from nothing or from another list: never from an edit being typed into.
            QWidget* focused = QApplication::focusWidget();
            if (QWidget* w = wheelTarget(target);
                w && !w->hasFocus() && w->focusPolicy() != Qt::NoFocus && (!focused || mayLoseFocusToHover(focused)))
                w->setFocus();
        }
        return false;
    }
    if (type == QEvent::Enter || isPlatformPopup(target))
        return false;

    const bool inside = top->isChild(target) || top->isAllowed(target);
    if (type == QEvent::Wheel) {
        // The top pop-up's control turns with the wheel wherever the mouse is, once for each turn
        // (a scrolled control outside hands the same turn on to its scroll bar).
        auto* turn = static_cast<QWheelEvent*>(event);
        const Seen wheel{nullptr, int(type), turn->timestamp(), turn->globalPosition(),
                         turn->angleDelta().y() * 65536 + turn->angleDelta().x()};
        const bool again = wheel.time == lastWheel.time && wheel.where == lastWheel.where &&
                           wheel.detail == lastWheel.detail && lastWheel.type == wheel.type;
        if (!inside && top->win() && !again) {
            lastWheel = wheel;
            // a scrolled control takes the wheel on its viewport
            QWidget* receiver = top->win();
            if (auto* area = qobject_cast<QAbstractScrollArea*>(receiver))
                receiver = area->viewport();
            auto* we = static_cast<QWheelEvent*>(event);
            const QPointF local = receiver->mapFromGlobal(we->globalPosition());
            QWheelEvent copy(local, we->globalPosition(), we->pixelDelta(), we->angleDelta(), we->buttons(),
                             we->modifiers(), we->phase(), we->inverted());
            const Seen judged = last;   // the copy must not hide the original on its way on
            QCoreApplication::sendEvent(receiver, &copy);
            last = judged;
        }
        return false;
    }
    auto* me = static_cast<QMouseEvent*>(event);
    const bool left = me->button() == Qt::LeftButton;
    if ((type == QEvent::MouseButtonPress && left) || type == QEvent::MouseMove) {
        if (count() >= 2 && onOverAncestor) {
            if (TDismiss* second = host(count() - 2); second && isInside(target, second))
                onOverAncestor(top);
        }
        if (inside)
            return false;
        if (isInside(target, fpeek)) {
            if (onOverPeek)
                onOverPeek(this);
        } else if (fpeek->isVisible()) {
            if (top->win())
                top->win()->setFocus();
            fpeek->hide();
        }
        return true;
    }
    if (type == QEvent::MouseButtonRelease && left && !inside) {
        lastClearPoint = me->globalPosition().toPoint();
        QWidget* w = top->win();
        const bool menu = w && (tagOf(w) == 1 || QString::fromLatin1(w->metaObject()->className())
                                                         .endsWith(QLatin1String("TPopMenu"), Qt::CaseInsensitive));
        if (menu)
            clearMenus();
        else
            clearLast();
        return true;
    }
    return false;
}

void finalizeDismiss()
{
    TdismissMan* m = dismissMan;
    dismissMan = nullptr;
    delete m;
}

} // namespace widgets
