#include "i_Edit_dialog.h"

#include "i_Edit_fields.h"
#include "i_Edit_glyphs.h"
#include "i_Edit_lists.h"
#include "i_Font.h"
#include "i_base.h"
#include "i_dismiss.h"
#include "i_message.h"
#include "widgetslog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <climits>

namespace widgets {

namespace {

QString general(const char* term)
{
    const QString t = QString::fromLatin1(term);
    return os ? os->wd(QStringLiteral("general"), t) : t;
}

int growPx(int pixels) { return os ? os->growPixels(pixels) : pixels; }

// While a dialogue runs modally the windows behind the pop-ups take no keys. A window manager may
// hand the focus to one of them (the main window, as a pop-up above the dialogue closes): keys
// there would act unseen under the dialogue, even open a second one. Such a key goes nowhere and
// the top pop-up is made active again, its control's focus as it was. Esc there closes the top
// pop-up as its own Esc would, also when it cannot be seen and so cannot be brought back.
class TkeysBehind : public QObject {
public:
    TkeysBehind() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::ShortcutOverride:
            if (!behind(watched))
                return false;
            // Esc comes as a key press, not as a shortcut of the window behind.
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
                e->accept();
                return true;
            }
            bringBack();
            return true;
        case QEvent::KeyPress:
            if (!behind(watched))
                return false;
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape && dismissTop())
                return true;
            bringBack();
            return true;
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
            if (!behind(watched))
                return false;
            bringBack();
            return true;
        case QEvent::WindowActivate:
            if (behind(watched))
                bringBack();
            return false;
        default:
            return false;
        }
    }

private:
    // A window that is neither a pop-up host nor a modal window opened from one (a message box).
    static bool behind(QObject* o)
    {
        QWidget* w = qobject_cast<QWidget*>(o);
        if (!w && o)
            w = qobject_cast<QWidget*>(o->parent());   // a shortcut or an action of a window
        if (!w || !dismissMan || !dismissMan->dismiss())
            return false;
        const QWidget* top = w->window();
        return !dynamic_cast<const TDismiss*>(top) && !top->isModal()
               && !(top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip);
    }
    // The top pop-up closed as Esc in it closes it; false for one that cannot be dismissed.
    static bool dismissTop()
    {
        TDismiss* top = dismissMan ? dismissMan->dismiss() : nullptr;
        if (!top || (top->win() && top->win()->property("nodismiss").toBool()))
            return false;
        dismissMan->clearLast();
        return true;
    }
    void bringBack()
    {
        if (pending)
            return;
        pending = true;
        // After the activation under way, not inside it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                pending = false;
                TDismiss* top = dismissMan ? dismissMan->dismiss() : nullptr;
                if (!top || !top->isVisible())
                    return;
                QWidget* active = QApplication::activeWindow();
                if (!active || !behind(active))
                    return;
                top->raise();
                top->activateWindow();
            },
            Qt::QueuedConnection);
    }
    bool pending = false;
};

// When the application's last two left presses came (the events' own times): the second press of
// a double click must be told apart wherever the pointer was between the presses (a pointer moved
// onto a question's confirm button is no longer where the double click began, so the platform
// need not call it one).
class TpressClock : public QObject {
public:
    using QObject::QObject;

    static TpressClock*& instance()
    {
        static TpressClock* clock = nullptr;
        return clock;
    }

    // Whether the press being delivered (already seen here) is a double click's second one. A
    // press without a time (made up by a program) is judged by its type alone.
    bool secondPress(const QMouseEvent* e) const
    {
        if (e->type() == QEvent::MouseButtonDblClick)
            return true;
        if (e->timestamp() == 0 || before == 0)
            return false;
        const qint64 gap = qint64(last) - qint64(before);
        return gap >= 0 && gap < QApplication::doubleClickInterval();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick)
            return false;
        const auto* me = static_cast<const QMouseEvent*>(e);
        if (me->button() != Qt::LeftButton)
            return false;
        // The same press delivered again (to the window, then to the widget under it; from a
        // child to its parent) counts once.
        if (t == seenType && me->timestamp() == last && last != 0)
            return false;
        seenType = t;
        before = last;
        last = me->timestamp();
        return false;
    }

private:
    quint64 last = 0, before = 0;
    QEvent::Type seenType = QEvent::None;
};

// Watches from the application's start, so that the press that opens the first question is seen.
void startPressClock()
{
    // the application is still being made here, and need not be a widgets application
    QCoreApplication* app = QCoreApplication::instance();
    if (app && !TpressClock::instance())
        app->installEventFilter(TpressClock::instance() = new TpressClock(app));
}
Q_COREAPP_STARTUP_FUNCTION(startPressClock)

// Whether a press on a question's button, `sinceShown` ms after it was shown, is the second press
// of the double click that opened it.
bool openingDoubleClick(const QMouseEvent* e, qint64 sinceShown)
{
    if (sinceShown >= QApplication::doubleClickInterval())
        return false;
    // Without the clock only the time since showing can tell.
    return TpressClock::instance() ? TpressClock::instance()->secondPress(e) : true;
}

// The one-glyph help mark drawn where the help bitmap stood: a blue circle with a white "?".
class ThelpMark : public QWidget {
public:
    explicit ThelpMark(QWidget* parent) : QWidget(parent) { setCursor(Qt::WhatsThisCursor); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int d = std::min(width(), height()) - 2;
        const QRect c((width() - d) / 2, (height() - d) / 2, d, d);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0xC0));
        p.drawEllipse(c);
        p.setPen(Qt::white);
        QFont f = uiFont();
        f.setBold(true);
        f.setPixelSize(std::max(6, d * 3 / 4));
        p.setFont(f);
        p.drawText(c, Qt::AlignCenter, QStringLiteral("?"));
    }
};

} // namespace

// ---- TpopDialogue ----

TpopDialogue::TpopDialogue(QWidget* aowner) : TCustomControl(aowner)
{
    colour = os ? os->levelcolour(1) : TColor(0xFFF0E0);
    setFocusPolicy(Qt::StrongFocus);
    resize(100, 150);
    but = new Tbutton(this);
    but->setCaption(general("Confirm changes"));
    but->fontcolour = 0x006400;
    but->setCursor(Qt::PointingHandCursor);
    but->setEnabled(false);
    secondBut = new Tbutton(this);
    secondBut->fontcolour = 0x006400;
    secondBut->setCursor(Qt::PointingHandCursor);
    secondBut->setEnabled(false);
    secondBut->hide();
    but->onClick = [this](QObject* s) { doConfirm(s); };
    secondBut->onClick = [this](QObject* s) { doConfirm(s); };
    but->installEventFilter(this);
    secondBut->installEventFilter(this);
    layoutButtons();
}

bool TpopDialogue::eventFilter(QObject* watched, QEvent* e)
{
    // A button of the row answers only a click that started on it after the dialog was shown:
    // the release of the click (or double click) that opened the dialog, landing where the
    // pointer was moved to, does nothing; nor does the second press of that double click.
    if (watched == but || watched == secondBut) {
        const QEvent::Type t = e->type();
        if ((t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick) &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            if (openingDoubleClick(static_cast<QMouseEvent*>(e), shownAt.isValid() ? shownAt.elapsed() : LLONG_MAX)) {
                pressedOn = nullptr;
                return true;
            }
            pressedOn = watched;
        } else if (t == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            const bool started = pressedOn == watched;
            pressedOn = nullptr;
            if (!started)
                return true;
        }
    }
    return TCustomControl::eventFilter(watched, e);
}

TpopDialogue::~TpopDialogue()
{
    // Still hosted: the host lets go of the dialogue and closes without calling back.
    if (dis) {
        TDismiss* d = dis;
        dis = nullptr;
        d->onDismiss = nullptr;
        if (fwin && fwin->parentWidget() == this) {
            fwin->hide();
            fwin->setParent(nullptr);
        }
        d->setWin(nullptr);
        if (dismissMan)
            dismissMan->clear(d);
    }
    if (loop)
        loop->exit();
    delete flist;
    flist = nullptr;
}

void TpopDialogue::setWin(QWidget* value)
{
    if (fwin && fwin != value && fwin->parentWidget() == this) {
        fwin->hide();
        fwin->setParent(nullptr);
    }
    fwin = value;
    QObject::disconnect(contentWatch);
    if (value) {
        // The content freed while the dialog shows: the run ends as a dismissal.
        contentWatch = connect(value, &QObject::destroyed, this, [this] {
            fwin = nullptr;   // half gone already: not to be touched
            if (dis && dismissMan && !nodismiss)
                dismissMan->clear(dis);
        });
        value->setParent(this);
        value->move(0, 0);
        value->show();
        RefreshSize();
    }
}

void TpopDialogue::RefreshSize()
{
    if (!fwin)
        return;
    const QSize want(fwin->width(), fwin->height() + (fconfirm ? growPx(26) : 0));
    if (want == size())
        return;
    fwin->move(0, 0);
    resize(want);
    if (dis)
        dis->UpdateSize();
}

void TpopDialogue::setWithConfirm(bool value)
{
    fconfirm = value;
    RefreshSize();
}

void TpopDialogue::setChanged(bool value)
{
    fchanged = value;
    but->setEnabled(value);
    if (dis) {
        dis->pending = value;
        dis->update();
    }
}

void TpopDialogue::setButtonCaption(const QString& value)
{
    but->setCaption(value);
    layoutButtons();
}

void TpopDialogue::setHelpTopic(const QString& value)
{
    fHelp = value;
    update();
}

void TpopDialogue::resizeEvent(QResizeEvent*) { layoutButtons(); }

void TpopDialogue::layoutButtons()
{
    const int bh = growPx(20);
    but->setGeometry(width() - but->width() - growPx(4), height() - growPx(24), but->width(), bh);
    if (!secondBut->caption().isEmpty()) {
        const int left = secondButRight ? uiPx(4) : but->x() - secondBut->width() - uiPx(4);
        secondBut->setGeometry(left, height() - uiPx(24), secondBut->width(), uiPx(20));
        secondBut->show();
    } else {
        secondBut->hide();
    }
    if (helpBox)
        helpBox->setGeometry(but->x() - uiPx(4) - bh, but->y(), bh, bh);
}

TnewList* TpopDialogue::list()
{
    if (!flist) {
        flist = new TnewList(this);
        flist->pd = this;
        setButtonCaption(general("Confirm choice"));
        setWin(flist);
    }
    return flist;
}

void TpopDialogue::showNewList() { showListAs(true); }

void TpopDialogue::showList() { showListAs(false); }

void TpopDialogue::showListAs(bool asSave)
{
    TnewList* l = list();
    l->asSave = asSave;
    l->layout();
    setButtonCaption(general("Confirm choice"));
    setWin(l);
    if (!l->List.isEmpty()) {
        secondBut->setCaption(general("Delete"));
        secondButRight = true;
        secondBut->onClick = [this](QObject*) {
            if (flist)
                flist->deleteSelected();
        };
        layoutButtons();
    }
}

void TpopDialogue::show()
{
    if (!dismissMan)
        dismissMan = new TdismissMan();
    RefreshSize();
    pressedOn = nullptr;
    shownAt.start();
    setProperty("nodismiss", nodismiss);   // the pop-up manager's Esc leaves such a dialog open
    QPointer<TpopDialogue> self(this);
    dis = dismissMan->newHidden(this, [self](QObject* s) {
        if (self)
            self->dismissRule(s);
    });
    dis->setWindowTitle(caption);
    if (flist && fwin == flist) {
        flist->ListBox->clear();
        for (const QString& n : flist->List)
            flist->ListBox->add(n);
        flist->ListBox->setCurrentRow(flist->itemIndex());
        flist->setGeometry(0, 0, width(), height() - growPx(26));
        flist->layout();
    }
    dis->UpdateSize();
    if (fconfirm) {
        dis->fBut = but;
        but->show();
        layoutButtons();
        // The pointer goes to the confirm button, as the dialog's first answer.
        QCursor::setPos(but->mapToGlobal(QPoint(but->width() / 2, but->height() / 2)));
    } else {
        but->hide();
    }
    if (onShow)
        onShow(this);
    if (!self || !dis)
        return;
    dis->setWindowTitle(caption);
    dis->UpdateSize();
    dis->show();
    if (focusControl)
        focusControl->setFocus();
}

void TpopDialogue::hide() { QWidget::hide(); }

QPoint TpopDialogue::placeAgainstControl(const QRect& r) const
{
    const QRect scr = screenRect();
    const int w = width(), h = height();
    const int right = r.x() + r.width(), bottom = r.y() + r.height();
    const int titleRoom = caption.isEmpty() ? 0 : uiPx(16);
    int left, top;
    if (sidealigned) {
        left = right + w >= scr.width() ? r.x() - w : right;
        if (left < 0)
            left = 0;
        top = r.y() + h + 20 < scr.height() ? r.y() : r.y() - h - titleRoom;
    } else {
        left = r.x() + w >= scr.width() ? right - w : r.x();
        if (left < 0)
            left = 0;
        top = bottom + h + 20 < scr.height() ? bottom : r.y() - h - titleRoom;
    }
    return QPoint(left, std::max(0, top));
}

QPoint TpopDialogue::placeAgainstBox(QRect b) const
{
    const QRect scr = screenRect();
    const int w = width(), h = height();
    int left, top;
    if (sidealigned || rightaligned) {
        const int bottom = b.y() + b.height();
        top = scr.height() - 16 < b.y() + h ? bottom - h : b.y();
        if (rightaligned)
            left = b.x() - w;
        else
            left = b.x() + b.width() + w > scr.width() ? b.x() - w : b.x() + b.width();
    } else {
        top = scr.height() - 16 < b.y() + b.height() + h ? b.y() - h : b.y() + b.height();
        if (b.width() == 0)
            b.setLeft(b.x() - w / 2);   // centred on that x
        const int right = b.x() + b.width();
        left = b.x() + w > scr.width() ? right - w : b.x();
    }
    return QPoint(std::max(0, left), std::max(0, top));
}

bool TpopDialogue::showmodal()
{
    RefreshSize();
    const QRect scr = screenRect();
    move((scr.width() - width()) / 2, (scr.height() - height()) / 2);
    return runModal();
}

bool TpopDialogue::showmodal(int x, int y, int hjustify, int vjustify)
{
    RefreshSize();
    int left = hjustify == 2 ? x - width() : hjustify == 6 ? x - width() / 2 : x;
    int top = vjustify == 6 ? y - height() / 2 : vjustify == 8 ? y - height() : y;
    const QRect area = Tos::workarea().isValid() ? Tos::workarea() : screenRect();
    left = std::min(left, area.x() + area.width() - width());
    top = std::min(top, area.y() + area.height() - height());
    move(std::max(0, left), std::max(0, top));
    return runModal();
}

bool TpopDialogue::showmodal(int centrex, int centrey)
{
    RefreshSize();
    move(std::max(0, centrex - width() / 2), std::max(0, centrey - height() / 2));
    return runModal();
}

bool TpopDialogue::showmodal(QWidget* ownerBut)
{
    if (!ownerBut)
        return showmodal();
    RefreshSize();
    const QRect r(ownerBut->mapToGlobal(QPoint(0, 0)), ownerBut->size());
    ownerBox = r;
    move(placeAgainstControl(r));
    return runModal();
}

bool TpopDialogue::showmodal(const QRect& box)
{
    RefreshSize();
    ownerBox = box;
    move(placeAgainstBox(box));
    return runModal();
}

bool TpopDialogue::runModal()
{
    QPointer<TpopDialogue> self(this);
    modalFlag = mrNone;
    show();
    if (!self)
        return false;
    if (nodismiss)
        return false;
    fmodalMode = true;
    if (dis) {
        dis->raise();
        dis->activateWindow();
    }
    if (!focusControl)
        setFocus();
    modalFlag = mrNone;
    TkeysBehind keysBehind;
    QEventLoop modal;
    loop = &modal;
    while (self && modalFlag == mrNone) {
        if (!quitRequested())
            modal.exec();
        if (self && modalFlag == mrNone) {
            // The loop was ended from outside (the application is ending): the run ends as
            // cancelled, its host closed.
            qCInfo(lcWidgets) << "pop-up dialogue: modal run ended by the application's end";
            if (dis && dismissMan)
                dismissMan->clear(dis);
            if (self && modalFlag == mrNone)
                modalFlag = mrCancelled;
        }
    }
    if (!self)
        return false;
    loop = nullptr;
    fmodalMode = false;
    hide();
    return modalFlag == mrConfirmed;
}

void TpopDialogue::close(int modalResult)
{
    modalFlag = modalResult;
    QPointer<TpopDialogue> self(this);
    if (onResult)
        onResult(this);
    if (!self)
        return;
    // Our own host (and anything opened above it) closes; that runs the dismiss handler.
    if (dis && dismissMan)
        dismissMan->clear(dis);
    else if (loop)
        loop->exit();
}

void TpopDialogue::doConfirm(QObject* sender)
{
    if (nodismiss)
        return;
    int r;
    if (sender == secondBut) {
        r = secondResult;
    } else {
        if (onCheckConfirm)
            onCheckConfirm(this);
        if (cancelConfirm) {
            cancelConfirm = false;
            return;
        }
        r = mrConfirmed;
    }
    close(r);
}

void TpopDialogue::dismissRule(QObject*)
{
    if (nodismiss)
        return;
    if (modalFlag != mrConfirmed && modalFlag != secondResult)
        modalFlag = mrCancelled;
    dis = nullptr;
    if (!fmodalMode) {
        if (onFree)
            onFree(this);
        // The content is not the dialogue's: it is left unparented, not freed with it.
        if (fwin && fwin != flist && fwin->parentWidget() == this) {
            fwin->hide();
            fwin->setParent(nullptr);
            fwin = nullptr;
        }
        deleteLater();
        return;
    }
    try {
        if (onDismissModal)
            onDismissModal(this);
    } catch (...) {
        qCInfo(lcWidgets) << "pop-up dialogue: onDismissModal failed";
    }
    // The content is not the dialogue's: it leaves before the dialogue can be freed.
    if (fwin && fwin != flist && fwin->parentWidget() == this) {
        fwin->hide();
        fwin->setParent(nullptr);
        fwin = nullptr;
    }
    if (loop)
        loop->exit();
}

void TpopDialogue::CentreIt()
{
    const QRect scr = screenRect();
    QWidget* w = dis ? static_cast<QWidget*>(dis) : this;
    w->move((scr.width() - w->width()) / 2, (scr.height() - w->height()) / 3);
}

void TpopDialogue::keyPressEvent(QKeyEvent* e)
{
    if (clearOnKeyPress) {
        if (dis && dismissMan && !nodismiss)
            dismissMan->clear(dis);
        return;
    }
    switch (e->key()) {
    case Qt::Key_Escape:
        // Esc closes the dialog as a click outside does.
        if (dis && dismissMan && !nodismiss)
            dismissMan->clear(dis);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (fconfirm && but->isVisible() && but->enabled()) {
            doConfirm(but);
            return;
        }
        if (defaultButton && defaultButton->enabled() && defaultButton->onClick) {
            defaultButton->onClick(defaultButton);
            return;
        }
        break;
    default:
        break;
    }
    TCustomControl::keyPressEvent(e);
}

void TpopDialogue::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), qcolour(colour));
    if (!fHelp.isEmpty() && !helpBox) {
        helpBox = new ThelpMark(this);
        helpBox->setToolTip(fHelp);
        helpBox->show();
        layoutButtons();
    }
    if (onPostPaint)
        onPostPaint(this, &p);
}

void freeDialogue(TpopDialogue*& d, QWidget* content)
{
    TpopDialogue* q = d;
    d = nullptr;
    if (!q)
        return;
    if (content && content->parentWidget() == q) {
        content->hide();
        content->setParent(nullptr);
    }
    delete q;
}

// ---- TnewList ----

TnewList::TnewList(QWidget* aowner) : TCustomControl(aowner)
{
    edit = new TeditPlus(this);
    edit->onChange = [this](QObject*) { changeRule(edit); };
    if (edit->edit)
        edit->edit->setBrushColour(os ? os->levelcolour(1) : TColor(0xFFF0E0));
    ListBox = new TListBox(this);
    QObject::connect(ListBox, &QListWidget::itemClicked, this, [this] { changeRule(ListBox); });
    QObject::connect(ListBox, &QListWidget::currentRowChanged, this, [this] {
        if (!filling && ListBox->hasFocus())
            changeRule(ListBox);
    });
    ListBox->viewport()->installEventFilter(this);
    resize(growPx(320), growPx(200));
}

void TnewList::setItemIndex(int value)
{
    findex = value >= 0 && value < List.size() ? value : -1;
}

void TnewList::setOnDrawItem(std::function<void(QPainter*, int, const QRect&, bool)> value)
{
    ListBox->ownerDraw = std::move(value);
    ListBox->setItemHeight(growPx(32));
}

void TnewList::resizeEvent(QResizeEvent*) { layout(); }

void TnewList::layout()
{
    if (laying)
        return;
    laying = true;
    int y = growPx(4);
    const auto placeList = [&] {
        if (ListBox->count() == 0 && !List.isEmpty()) {
            filling = true;
            for (const QString& n : List)
                ListBox->add(n);
            filling = false;
        }
        if (!listLabel.isEmpty())
            y += uiPx(16);
        const int h = std::max(0, std::min(ListBox->NaturalHeight(), height() - y - 1));
        ListBox->setGeometry(uiPx(4), y, width() - uiPx(8), h);
        ListBox->show();
        y += h + uiPx(4);
    };
    if (asSave) {
        if (!editLabel.isEmpty())
            y += uiPx(16);
        edit->setGeometry(uiPx(4), y, width() - uiPx(8), uiPx(20));
        edit->show();
        y += uiPx(22);
        if (List.isEmpty())
            ListBox->hide();
        else
            placeList();
    } else {
        edit->hide();
        if (List.isEmpty())
            ListBox->hide();
        else
            placeList();
    }
    resize(width(), y);
    laying = false;
}

void TnewList::changeRule(QObject* sender)
{
    if (sender == edit) {
        const QString t = edit->text();
        const int i = List.indexOf(t);
        filling = true;
        ListBox->setCurrentRow(i);
        if (i < 0)
            ListBox->clearSelection();
        filling = false;
        findex = i;
    } else if (sender == ListBox) {
        const int i = ListBox->currentRow();
        findex = i >= 0 && i < List.size() ? i : -1;
        if (findex >= 0)
            edit->setText(List.at(findex));
    }
    const QString t = edit->text();
    if (pd) {
        pd->setChanged(!t.isEmpty() && !(uniqueNames && asSave && List.contains(t)));
        Tbutton* b = pd->secondBut;
        const QString want = findex >= 0 ? general("Delete") + QStringLiteral(" \"") + List.at(findex) +
                                               QLatin1Char('"')
                                         : general("Delete");
        b->setEnabled(findex >= 0);
        if (b->caption() != want && !b->caption().isEmpty()) {
            b->setCaption(want);
            pd->secondButRight = true;
            QResizeEvent ev(pd->size(), pd->size());
            QCoreApplication::sendEvent(pd, &ev);
        }
    }
}

void TnewList::deleteSelected()
{
    if (findex < 0 || findex >= List.size())
        return;
    if (onDelete)
        onDelete(this);
    const int i = findex;
    List.removeAt(i);
    filling = true;
    delete ListBox->takeItem(i);
    filling = false;
    edit->setText(QString());
    findex = -1;
    changeRule(nullptr);
}

bool TnewList::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ListBox->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        const auto* me = static_cast<QMouseEvent*>(e);
        if (QListWidgetItem* it = ListBox->itemAt(me->position().toPoint())) {
            ListBox->setCurrentItem(it);
            changeRule(ListBox);
            if (os)
                os->absorbMouseUp(watched);
            if (pd)
                pd->close(mrConfirmed);
            return true;
        }
    }
    return TCustomControl::eventFilter(watched, e);
}

void TnewList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(uiFont(os ? os->fontsize(8) : 8));
    p.setPen(Qt::black);
    const auto label = [&](const QWidget* w, const QString& s) {
        if (s.isEmpty() || !w->isVisible())
            return;
        const int base = w->y() - growPx(14);
        p.drawText(QRect(w->x(), base, width() - w->x(), growPx(14)), Qt::AlignLeft | Qt::AlignVCenter, s);
    };
    if (asSave)
        label(edit, editLabel);
    label(ListBox, listLabel);
}

} // namespace widgets
