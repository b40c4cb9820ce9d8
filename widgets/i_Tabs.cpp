// The tab strip: tabs, the selection procedure, layout of the row and of the pages, drawing of
// the row into its image, hover, the drop-down list and scrolling.
#include "i_Tabs.h"
#include "i_Edit_hint.h"
#include "i_Edit_lists.h"
#include "i_Edit_menu.h"
#include "widgetslog.h"

#include "i_Font.h"
#include "i_base.h"
#include "i_blend.h"
#include "i_gradient.h"
#include "i_message.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <exception>
#include <typeinfo>

namespace widgets {

namespace {

// A rectangle from Windows edges (right and bottom exclusive).
QRect edges(int l, int t, int r, int b)
{
    // With right and bottom excluded, edges(2, 4, 10, 20) is the rectangle at (2, 4) of size 8 x
    // 16, so a box that ends at tabHeight covers rows up to tabHeight - 1.
    return QRect(l, t, r - l, b - t);
}

int roundEven(double v)
{
    // Under the default rounding mode, nearbyint sends halves to the even neighbour: 2.5 gives 2
    // and 3.5 gives 4, so 0.7 * 25 = 17.5 gives 18, while 0.7 * 20 = 14 stays 14.
    return static_cast<int>(std::nearbyint(v));
}

// The text of a failure, for the log.
QString failureText(const std::exception_ptr& e)
{
    // Rethrowing the stored exception is how its what() text is reached; a null pointer skips the
    // rethrow and falls through to the fixed text, as does a thrown value that is not a
    // std::exception.
    try {
        if (e)
            std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return QString::fromLocal8Bit(x.what());
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

// The help glyph, drawn once: a white question mark on a blue disc, on a corner colour that the
// drawing treats as transparent.
QImage makeHelpGlyph()
{
    // RGB32 has no alpha channel: the white fill is the corner colour that drawHelpBox reads back
    // at pixel (1, 1) and clears, a point outside the disc, which spans (2, 2) to (30, 30).
    QImage img(32, 32, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1E, 0x5A, 0xC8));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    QFont f = makeFont(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("?"));
    return img;
}

} // namespace

// ---------------------------------------------------------------- Ttab

Ttab::Ttab(Ttabs* host) : fhost(host) {}

// The tab owns its sub-strip and its menu button and deletes both; the page is only detached.
Ttab::~Ttab()
{
    delete fsub;
    fsub = nullptr;
    delete menuBut;
    if (fpage) {
        // The page is not ours: it only leaves the strip, hidden so it does not become a window.
        fpage->hide();
        fpage->setParent(nullptr);
    }
}

// Walks outward through the strips: a tab is current when it is selected and so is each centre tab
// up the chain, ending true at a strip with no centre tab. A tab in a chain with no host, or with
// any unselected link, gives false.
bool Ttab::current() const
{
    const Ttab* t = this;
    while (t) {
        if (!t->selected || !t->fhost)
            return false;
        t = t->fhost->centreTab();
    }
    return true;
}

int Ttabs::subRowHeight(const Ttab* t) const
{
    // Pages of a tab with sub-tabs start one extra row lower, below the sub-strip; a null tab
    // needs no extra row.
    return t && t->fwithsubtabs ? tabHeight : 0;
}

void Ttab::setPage(QWidget* value)
{
    // The old page leaves the strip before the new one is stored, hidden and unparented, so it
    // neither stays drawn nor becomes a top-level window.
    try {
        if (fpage && fpage != value) {
            fpage->hide();
            fpage->setParent(nullptr);
        }
        fpage = value;
        if (!value || !fhost)
            return;
        Ttabs* s = fhost;
        // The page is re-parented into the host strip when it sits elsewhere, for example after a
        // tab was cut from one strip and pasted into another.
        if (value->parentWidget() != s)
            value->setParent(s);
        if (fwithsubtabs && fsub) {
            fsub->setGeometry(1, s->tabHeight, s->width() - 2, s->tabHeight);
            fsub->setVisible(selected);
            fsub->raise();
        }
        const int sub = s->subRowHeight(this);
        // Full width when neither the tab nor the strip sets a width limit, or when the tab's -1
        // overrides the strip's limit: with strip maxWidth 600 and tab maxwidth -1 the page still
        // spans the strip.
        if ((maxwidth < 1 && s->maxWidth < 1) || maxwidth == -1) {
            value->setGeometry(leftIndent + 1, s->tabHeight + sub, s->width() - leftIndent - 2,
                               s->height() - s->tabHeight - sub);
        } else {
            s->setPagesize(this);
            if (selected)
                s->update();
        }
        // Only the selected tab's page shows, and none while redraw is suppressed.
        value->setVisible(selected && !s->fsupress);
    } catch (...) {
        // Placing a page is a layout matter: the previous placement stays.
        qCInfo(lcWidgets) << "tab page not placed:" << failureText(std::current_exception());
    }
}

void Ttab::setWithSubTabs(bool value)
{
    // Compared before the assignment, so setPage below runs only when the flag really changes.
    const bool changed = value != fwithsubtabs;
    fwithsubtabs = value;
    if (value) {
        if (!fsub && fhost) {
            // The sub-strip is a child of the host strip and takes this tab as its centre tab,
            // which sets its colours by depth.
            fsub = new Ttabs(fhost);
            fsub->setCentreTab(this);
        }
        if (fsub && fhost) {
            // Placed just below the host's row, one pixel in from each side and one row tall,
            // visible only while this tab is selected.
            fsub->setGeometry(1, fhost->tabHeight, fhost->width() - 2, fhost->tabHeight);
            fsub->setVisible(selected);
            fsub->raise();
        }
    } else {
        delete fsub;
        fsub = nullptr;
    }
    // The page's top depends on subRowHeight, so a change of the flag moves the page.
    if (changed)
        setPage(fpage);
}

// ---------------------------------------------------------------- keys that switch tabs

namespace {

// Ctrl+Tab / Ctrl+Shift+Tab and Ctrl+PgDn / Ctrl+PgUp switch the tabs of the innermost strip
// that holds the focus, wherever in its pages the focus is, as Qt's own tab widgets do. The keys
// are taken before the focused control sees them: an edit or a list would take them itself.
class TtabKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The filter sits on the whole application and sees every event of every object; anything
        // but a key press to a widget passes through untouched.
        if (e->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        // Ctrl is required and Alt excludes the key, so Ctrl+Alt combinations stay with their
        // owners.
        if (!(k->modifiers() & Qt::ControlModifier) || (k->modifiers() & Qt::AltModifier))
            return false;
        int step = 0;
        switch (k->key()) {
        case Qt::Key_Tab: step = k->modifiers() & Qt::ShiftModifier ? -1 : 1; break;
        case Qt::Key_Backtab: step = -1; break;
        case Qt::Key_PageDown: step = 1; break;
        case Qt::Key_PageUp: step = -1; break;
        default: return false;
        }
        // Ctrl+Shift+PgDn and Ctrl+Shift+PgUp are not taken; Shift only reverses Ctrl+Tab.
        if ((k->key() == Qt::Key_PageDown || k->key() == Qt::Key_PageUp) && (k->modifiers() & Qt::ShiftModifier))
            return false;
        // Only the widget the key was sent to (a key handed on to a parent comes by again).
        QWidget* focus = QApplication::focusWidget();
        auto* w = static_cast<QWidget*>(watched);
        if (focus && focus != w)
            return false;
        // Walks from the focused widget up to its window: the innermost strip that manages to
        // switch takes the key, and one that cannot (fewer than two tabs or none selected) lets
        // the strips further out try.
        for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
            if (auto* strip = qobject_cast<Ttabs*>(p))
                if (strip->selectNeighbour(step, true))
                    return true;
        return false;
    }
};

void installTabKeys()
{
    // Every strip shares one filter; the QPointer empties when its owner, the application object,
    // deletes it, and the filter is then made anew.
    static QPointer<TtabKeys> keys;
    if (!keys && qApp) {
        keys = new TtabKeys(qApp);
        qApp->installEventFilter(keys);
    }
}

} // namespace

// ---------------------------------------------------------------- Ttabs: tabs

Ttabs::Ttabs(QWidget* aowner) : TCustomControl(aowner)
{
    installTabKeys();
    // Reached by Tab; a click on a tab leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    trackFocusFrame(this);
    // One row is 20 pixels before uiPx scales it; the rescale event re-derives it.
    tabHeight = uiPx(20);
    backcolour2 = Tos::FadeColour(0xFFFFFF, clBlack, 2);
    g = std::make_unique<Tgradient>();
    // A fresh widget may have zero width, so the row image is at least one pixel wide; doLayout
    // re-makes it at the real size.
    bm = QImage(std::max(1, width()), tabHeight, QImage::Format_RGB32);
    bm.fill(Qt::white);
    setMouseTracking(true);
    // paintEvent fills the whole strip itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    leftBut = new TQVbutton(this);
    leftBut->option = 3;
    leftBut->bold = true;
    leftBut->hide();
    leftBut->onClick = [this](QObject*) { scrollLeft(); };
    rightBut = new TQVbutton(this);
    rightBut->option = 4;
    rightBut->bold = true;
    rightBut->hide();
    rightBut->onClick = [this](QObject*) { scrollRight(); };
    // The arrows move between the tabs: the scroll buttons are for the mouse.
    leftBut->setFocusPolicy(Qt::NoFocus);
    rightBut->setFocusPolicy(Qt::NoFocus);
}

Ttabs::~Ttabs()
{
    // clear deletes every tab, and through them their sub-strips and menu buttons; pages are only
    // detached.
    clear();
}

Ttab* Ttabs::add(const QString& name, const QString& hint, int id)
{
    auto* t = new Ttab(this);
    t->id = id;
    t->hoverCaption = hint;
    // A tab's index is its position, and getname reads fnames at that index, so both lists grow
    // together.
    t->index = count();
    ftabs.push_back(t);
    fnames.append(name);
    // The first tab is selected at once; while redraw is suppressed it is only marked, with no
    // handlers run, and setSupressRedraw(false) runs the full selection later.
    if (count() == 1) {
        if (fsupress) {
            fsel = t;
            t->selected = true;
        } else {
            setSelected(t);
        }
    }
    // Any scrolling is undone, so the row starts again at its first tab.
    firstTab = 0;
    if (!fsupress)
        doLayout();
    showOnTabPage();
    return t;
}

void Ttabs::showOnTabPage()
{
    // The page hid its strip while it had no tabs; with the first one the strip shows again.
    auto* p = qobject_cast<TtabPage*>(parentWidget());
    if (p && p->tabs() == this && count() == 1 && isHidden())
        p->doResize();
}

Ttab* Ttabs::add(const QString& name, int id) { return add(name, QString(), id); }

Ttab* Ttabs::add(const QString& name) { return add(name, QString(), 0); }

Ttab* Ttabs::insert(int index, const QString& name)
{
    // An index below 0 inserts at the front, one past the end appends.
    index = std::clamp(index, 0, count());
    auto* t = new Ttab(this);
    ftabs.insert(ftabs.begin() + index, t);
    fnames.insert(index, name);
    // Every later tab moved one place, so all indices are recomputed.
    renumber();
    if (count() == 1)
        setSelected(t);
    firstTab = 0;
    doLayout();
    showOnTabPage();
    return t;
}

void Ttabs::renumber()
{
    // Keeps each tab's index equal to its position, which getname and the drop-down ids rely on.
    for (int i = 0; i < count(); ++i)
        ftabs[i]->index = i;
}

void Ttabs::takeOut(int index, bool freeTab)
{
    if (index < 0 || index >= count())
        return;
    Ttab* t = ftabs[index];
    // Read before the tab leaves the list, since the selection is chosen anew below.
    const bool wasSelected = t == fsel;
    ftabs.erase(ftabs.begin() + index);
    fnames.removeAt(index);
    renumber();
    // The hover and previous-selection pointers are cleared so that neither points at a tab that
    // leaves or is deleted.
    if (hit == t)
        hit = nullptr;
    if (foldsel == t)
        foldsel = nullptr;
    if (wasSelected) {
        fsel = nullptr;
        t->selected = false;
    }
    if (freeTab) {
        delete t;
    } else {
        // A kept tab is detached: page hidden and unparented, host cleared, ready for paste into
        // any strip.
        if (t->fpage) {
            t->fpage->hide();
            t->fpage->setParent(nullptr);
        }
        t->fhost = nullptr;
    }
    if (wasSelected && count() > 0)
        setSelected(ftabs[index == 0 ? 0 : index - 1]);
    doLayout();
}

void Ttabs::Delete(int index) { takeOut(index, true); }

Ttab* Ttabs::cut(int index)
{
    // Fetched before takeOut removes it; the caller then owns the tab, and an index out of range
    // gives null.
    Ttab* t = gettab(index);
    takeOut(index, false);
    return t;
}

void Ttabs::paste(const QString& name, Ttab* tab)
{
    if (!tab)
        return;
    tab->fhost = this;
    tab->index = count();
    ftabs.push_back(tab);
    fnames.append(name);
    if (count() == 1) {
        // The first tab pasted is selected without the selection procedure: no events run.
        tab->selected = true;
        fsel = tab;
    } else {
        tab->selected = false;
    }
    // Re-parents the tab's page into this strip and places it by this strip's sizes.
    tab->setPage(tab->fpage);
    firstTab = 0;
    if (!fsupress)
        doLayout();
    showOnTabPage();
}

void Ttabs::swap(int a, int b)
{
    if (a < 0 || b < 0 || a >= count() || b >= count())
        return;
    // Only the two tabs change places and indices; no layout or redraw follows.
    std::swap(ftabs[a], ftabs[b]);
    fnames.swapItemsAt(a, b);
    ftabs[a]->index = a;
    ftabs[b]->index = b;
}

void Ttabs::clear()
{
    // The hint may show a tab's picture, so it is hidden before the tabs go.
    hideHint();
    hit = nullptr;
    for (Ttab* t : ftabs)
        delete t;
    ftabs.clear();
    fnames.clear();
    firstTab = 0;
    fsel = nullptr;
    foldsel = nullptr;
}

int Ttabs::VisibleCount() const
{
    // Counts enabled tabs, the ones the row draws.
    return static_cast<int>(std::count_if(ftabs.begin(), ftabs.end(), [](const Ttab* t) { return t->enabled; }));
}

QString Ttabs::getname(int index) const
{
    return index >= 0 && index < count() ? fnames.at(index) : QString();
}

void Ttabs::setname(int index, const QString& name)
{
    if (index >= 0 && index < count())
        fnames[index] = name;
}

Ttab* Ttabs::gettab(int index) const
{
    return index >= 0 && index < count() ? ftabs[index] : nullptr;
}

int Ttabs::IndexOfID(int id) const
{
    // The first tab with that id wins; -1 when none has it.
    for (int i = 0; i < count(); ++i)
        if (ftabs[i]->id == id)
            return i;
    return -1;
}

int Ttabs::indexOf(const Ttab* tab) const
{
    for (int i = 0; i < count(); ++i)
        if (ftabs[i] == tab)
            return i;
    return -1;
}

void Ttabs::setDLLprefix(const QString& value)
{
    // Loading every library of the program folder whose name has a prefix would run whatever
    // code was put there: the prefix is kept for whoever reads it, and nothing is loaded.
    fDLLprefix = value;
    if (!value.isEmpty())
        qCWarning(lcWidgets) << "plug-in libraries are not loaded; prefix" << value << "ignored";
}

QString Ttabs::helpdomain() const
{
    // Joins the domains of strips nested through pages, outermost first: an inner "edit" inside a
    // page of an outer "app" gives "app.edit". The walk stops at the first outer strip with no
    // domain, and an empty own domain gives an empty result.
    QString result = fdomain;
    QString last = fdomain;
    const Ttabs* s = this;
    while (!last.isEmpty()) {
        // A strip inside a page has the page as its parent and the outer strip as its grandparent.
        const QWidget* p = s->parentWidget() ? s->parentWidget()->parentWidget() : nullptr;
        const auto* up = qobject_cast<const Ttabs*>(p);
        if (!up || up->fdomain.isEmpty())
            break;
        result = up->fdomain + QLatin1Char('.') + result;
        last = up->fdomain;
        s = up;
    }
    return result;
}

void Ttabs::setCentreTab(Ttab* t)
{
    fcentre = t;
    // Depth counts the chain of centre tabs: a top strip has 0, its sub-strip 1, both white; a
    // sub-strip two levels down has 2, which passes 99 as the fade argument.
    int depth = 0;
    for (const Ttab* c = t; c; c = c->fhost ? c->fhost->fcentre : nullptr)
        ++depth;
    backcolour = depth <= 1 ? TColor(0xFFFFFF) : Tos::FadeColour(0x800000, 0xFFFFFF, 101 - depth);
    backcolour2 = Tos::FadeColour(backcolour, 0x400000, 2);
}

void Ttabs::setSupressRedraw(bool value)
{
    fsupress = value;
    // Turning suppression off runs the full selection for the tab marked meanwhile, then lays
    // everything out; with no tab marked setSelected does nothing.
    if (!value) {
        setSelected(fsel);
        doLayout();
    }
}

// ---------------------------------------------------------------- selection

namespace {

bool holds(const QWidget* w, const QWidget* focus)
{
    return w && (w == focus || w->isAncestorOf(focus));
}

} // namespace

void Ttabs::setSelected(Ttab* t)
{
    if (!t)
        return;
    // A focused control hidden with its page would hand the focus to whatever Qt finds next
    // (often a strip further out): the focus is taken off it here and put into the page shown.
    QPointer<QWidget> focus = QApplication::focusWidget();
    bool leaves = false;
    // A menu tab hides no pages, so its selection never moves the focus.
    if (focus && !t->isMenu)
        for (const Ttab* x : ftabs)
            if (x != t && (holds(x->fpage, focus) || holds(x->fsub, focus)))
                leaves = true;
    if (leaves)
        focus->clearFocus();
    try {
        // fstep records the last step reached, which the failure message reports.
        selectSteps(t);
    } catch (...) {
        qCInfo(lcWidgets) << "tab selection failed at" << fstep << failureText(std::current_exception());
        infoMessage(QStringLiteral("tabs setsel 2: ") + fstep);
    }
    if (leaves)
        focusIntoPage(focus);
}

void Ttabs::focusIntoPage(QWidget* before)
{
    // A click on a tab shows no focus frame on the control the focus lands on; the keys do.
    const Qt::FocusReason reason =
        QGuiApplication::mouseButtons() != Qt::NoButton ? Qt::MouseFocusReason : Qt::TabFocusReason;
    // The selection was abandoned: the control that had the focus is still shown.
    if (before && before->isVisible() && before->isEnabled()) {
        // When the selection was abandoned the focused control is still visible and keeps the
        // focus.
        before->setFocus(reason);
        return;
    }
    QList<QWidget*> stops;
    // The sub-strip's controls are collected ahead of the page's, so the focus lands on the
    // sub-strip first when it shows.
    if (fsel && fsel->fsub && fsel->fsub->isVisible())
        stops << readingOrder(fsel->fsub);
    if (fsel && fsel->fpage && fsel->fpage->isVisible())
        stops << readingOrder(fsel->fpage);
    if (!stops.isEmpty())
        stops.first()->setFocus(reason);
    else if (isVisible())
        setFocus(reason);
}

void Ttabs::selectSteps(Ttab* t)
{
    // -1 means no colour of its own: silver is used.
    baseLineColour = t->baseLineColour == -1 ? clSilver : t->baseLineColour;
    hideHint();
    hit = nullptr;

    fstep = QStringLiteral("a");
    // A page is made on demand only when the tab has none yet.
    if (!t->fpage && t->onNeedPage) {
        try {
            t->onNeedPage(t);
        } catch (...) {
            // The page could not be made: the selection is abandoned and nothing changes.
            qCInfo(lcWidgets) << "onNeedPage failed:" << failureText(std::current_exception());
            return;
        }
    }

    // The previous selection is kept before fsel changes, for its onLeave.
    foldsel = fsel;
    if (foldsel && foldsel->onLeave) {
        try {
            foldsel->onLeave(foldsel);
        } catch (...) {
            qCInfo(lcWidgets) << "onLeave failed:" << failureText(std::current_exception());
            infoMessage(QStringLiteral("bb"));
        }
    }

    fsel = t;
    fstep = QStringLiteral("a-a1");
    // A menu tab only changes the selection flags and calls onTab: pages, sub-strips and the row
    // drawing stay as they were.
    if (t->isMenu) {
        for (Ttab* x : ftabs)
            x->selected = x == t;
        fstep = QStringLiteral("a-a2");
        if (onTab) {
            try {
                onTab(t);
            } catch (...) {
                // The owner's handler failing leaves the selection made.
                qCInfo(lcWidgets) << "onTab failed:" << failureText(std::current_exception());
            }
        }
        return;
    }

    fstep = QStringLiteral("a1");
    // Each page shows only for the selected tab; its onPreDisplay runs before it becomes visible.
    for (int i = 0; i < count(); ++i) {
        Ttab* x = ftabs[i];
        x->selected = x == t;
        if (x->fpage) {
            fstep = QStringLiteral("a2") + QString::number(i);
            if (x->selected && x->onPreDisplay)
                x->onPreDisplay(x->fpage);
            x->fpage->setVisible(x->selected);
        }
        if (x->fsub) {
            x->fsub->setCentreTab(x);
            x->fsub->setGeometry(1, tabHeight, width() - 2, tabHeight);
            x->fsub->setVisible(x->selected);
        }
        fstep = QStringLiteral("a3") + QString::number(i);
    }
    // Tabs in one group above 0 replace one another: selecting B in group 2 disables every other
    // tab of group 2, so the row shows one of them; group 0 is no group.
    t->enabled = true;
    if (t->group > 0)
        for (Ttab* x : ftabs)
            if (x->group == t->group)
                x->enabled = x->selected;

    fstep = QStringLiteral("b");
    redrawtabs();
    scrollSelectedIntoView();

    fstep = QStringLiteral("c");
    try {
        // Without its own handler, a sub-strip passes the tab to its host strip's handler.
        if (onTab)
            onTab(t);
        else if (fcentre && fcentre->fwithsubtabs && fcentre->fhost && fcentre->fhost->onTab)
            fcentre->fhost->onTab(t);
    } catch (...) {
        qCInfo(lcWidgets) << "onTab failed:" << failureText(std::current_exception());
    }
    t->openedFromMenu = false;

    fstep = QStringLiteral("c1");
    // typeid matches the exact type only, so a class derived from TtabHost is not fitted, and the
    // static cast is made only on an exact match.
    if (t->fpage && typeid(*t->fpage) == typeid(TtabHost)) {
        try {
            static_cast<TtabHost*>(t->fpage.data())->fit();
        } catch (...) {
            qCInfo(lcWidgets) << "hosted window not fitted:" << failureText(std::current_exception());
            infoMessage(QStringLiteral("tabs setsel"));
        }
    }

    fstep = QStringLiteral("e");
    if (t->onResize)
        t->onResize(t);
    // Combo boxes that are direct children of the shown page abandon their edit.
    if (t->fpage && t->fpage->isVisible())
        for (QObject* child : t->fpage->children())
            if (auto* combo = dynamic_cast<TcomboBox*>(child))
                combo->AbandonEdit();

    fstep = QStringLiteral("f");
    if (onPageShown)
        onPageShown(t);
}

void Ttabs::scrollSelectedIntoView()
{
    // Only when the row is wider than the strip and the strip is wider than 100 pixels.
    if (!fsel || width() >= fextent || width() <= 100)
        return;
    try {
        // Scrolls one tab at a time, redrawing each time, until the selected tab ends left of the
        // left scroll button or becomes the first shown.
        while (leftBut->x() < fsel->tabbox.x() + fsel->tabbox.width() && firstTab < fsel->index) {
            ++firstTab;
            redrawtabs();
        }
    } catch (...) {
        // A redraw that fails ends the scrolling where it stands.
        qCInfo(lcWidgets) << "scrolling stopped:" << failureText(std::current_exception());
    }
}

// ---------------------------------------------------------------- layout

void Ttabs::redraw() { doLayout(); }

void Ttabs::SetBounds(int left, int top, int width, int height)
{
    // The width passed in is widened by one pixel.
    setGeometry(left, top, width + 1, height);
}

int Ttabs::hwidth() const
{
    // The help box takes one tab-height square at the right end of the row.
    return helptopic.isEmpty() ? 0 : tabHeight;
}

void Ttabs::doLayout()
{
    // No row image or no parent yet: nothing to lay out.
    if (bm.isNull() || !parentWidget())
        return;
    try {
        firstTab = 0;
        showing = 0;
        // The row image follows the strip's width and the row height.
        if (bm.width() != std::max(1, width()) || bm.height() != tabHeight)
            bm = QImage(std::max(1, width()), tabHeight, QImage::Format_RGB32);
        // Recomputes the colours, since the depth may have changed with the parent.
        setCentreTab(fcentre);
        redrawtabs();
        // In strips wider than 300 pixels the row scrolls until the selected tab's right edge
        // fits.
        if (fsel && width() > 300) {
            while (fsel->tabbox.x() + fsel->tabbox.width() > width() && firstTab < fsel->index) {
                ++firstTab;
                redrawtabs();
            }
        }
        layoutPages();
        // With tabHeight 20, a is 14: in a 400-pixel strip with no help box the left scroll button
        // sits at 372 and the right one at 386.
        const int a = roundEven(0.7 * tabHeight);
        const int hw = hwidth();
        // One visible tab with fHideSingle: the row is not shown, and the pages move up to the
        // top, below any sub-row, and take the full height.
        if (showing == 1 && fHideSingle) {
            leftBut->hide();
            rightBut->hide();
            for (Ttab* t : ftabs)
                if (t->enabled && t->fpage) {
                    const int sub = subRowHeight(t);
                    t->fpage->setGeometry(pageIndent + t->leftIndent + 1, sub,
                                          width() - pageIndent - t->leftIndent - 2, height() - sub - 1);
                }
        } else {
            leftBut->setGeometry(width() - 2 * a - hw, 0, a, tabHeight);
            rightBut->setGeometry(width() - a - hw, 0, a, tabHeight);
        }
        update();
    } catch (...) {
        qCInfo(lcWidgets) << "layout failed:" << failureText(std::current_exception());
        classErrorMessage(this, QStringLiteral("Ttabs resize"));
    }
}

void Ttabs::layoutPages()
{
    for (Ttab* t : ftabs) {
        // With the flag unchanged this only re-places the sub-strip; setPage is not called.
        t->setWithSubTabs(t->fwithsubtabs);
        if (QWidget* page = t->fpage) {
            try {
                if ((maxWidth > 0 || t->maxwidth > 0) && t->maxwidth != -1) {
                    setPagesize(t);
                } else {
                    const int sub = subRowHeight(t);
                    page->setGeometry(pageIndent + t->leftIndent + 1, tabHeight + sub,
                                      width() - pageIndent - t->leftIndent - 2, height() - tabHeight - sub - 1);
                }
            } catch (...) {
                qCInfo(lcWidgets) << "page not placed:" << failureText(std::current_exception());
                infoMessage(QString::fromLatin1(page->metaObject()->className()));
            }
        }
        if (t->onResize)
            t->onResize(t);
        // doLayout zeroes showing before this, so it ends as the number of enabled tabs.
        if (t->enabled)
            ++showing;
    }
}

void Ttabs::setPagesize(Ttab* t)
{
    if (!t || !t->fpage)
        return;
    QWidget* page = t->fpage;
    // Below the sub-row too, as full-width pages are: otherwise the page would cover the sub-strip.
    const int top = tabHeight + subRowHeight(t);
    const int full = height() - top - 1;
    // A positive tag smaller than the room below the rows becomes the page's height; otherwise the
    // page fills down to one pixel above the bottom.
    const int tag = tagOf(page);
    const int h = tag > 0 && tag < full ? tag : full;
    const int w = width();
    const int centre = t->tabbox.x() + t->tabbox.width() / 2;
    // Centres the page under the tab, not left of the tab's indent, pushed back when it would pass
    // the right edge: with w 800 and limit 400, a tab centre of 150 gives left 0 and a centre of
    // 700 gives 400.
    auto centredUnder = [&](int limit, int& left, int& width) {
        width = limit;
        left = std::max(centre - limit / 2, t->leftIndent);
        if (left + width > w)
            left = w - width;
    };
    int left = 0;
    int pw = 0;
    // The tab's own limit comes before the strip's; a limit at or above the strip's width means
    // full width.
    if (t->maxwidth > 0 && t->maxwidth < w)
        centredUnder(t->maxwidth, left, pw);
    else if (maxWidth > 0 && maxWidth < w)
        centredUnder(maxWidth, left, pw);
    else {
        left = pageIndent + t->leftIndent + 1;
        pw = w - pageIndent - t->leftIndent - 2;
    }
    const QRect r(left, top, pw, h);
    // Set only on a change, so an unchanged layout causes no extra move or repaint.
    if (page->geometry() != r) {
        page->setGeometry(r);
        update();
    }
}

void Ttabs::repairSize()
{
    // Lays out this strip, then every strip that is a direct child of a page, and every sub-strip,
    // down through all levels.
    doLayout();
    for (Ttab* t : ftabs) {
        if (t->fpage)
            for (QObject* child : t->fpage->children())
                if (auto* s = qobject_cast<Ttabs*>(child))
                    s->repairSize();
        if (t->fsub)
            t->fsub->repairSize();
    }
}

void Ttabs::resizeEvent(QResizeEvent*)
{
    doLayout();
}

bool Ttabs::event(QEvent* e)
{
    // The rescale event re-derives the row height, re-makes the row image, lays out again, and is
    // sent on to each direct child so nested strips rescale too; it is consumed here.
    if (e->type() == static_cast<QEvent::Type>(rescaleEventType)) {
        tabHeight = uiPx(20);
        bm = QImage(std::max(1, width()), tabHeight, QImage::Format_RGB32);
        doLayout();
        for (QObject* child : children()) {
            QEvent again(static_cast<QEvent::Type>(rescaleEventType));
            QCoreApplication::sendEvent(child, &again);
        }
        return true;
    }
    return TCustomControl::event(e);
}

// ---------------------------------------------------------------- drawing the row

QFont Ttabs::rowFont(bool bold) const
{
    QString face = uiFontname();
    // One configured face is swapped for another when the font manager lists it.
    if (face == QLatin1String("Muli") && fontMan && fontMan->fonts().contains(QStringLiteral("Istok Web")))
        face = QStringLiteral("Istok web");
    QFont f = makeFont(face, uiFontsize());
    f.setBold(bold);
    return f;
}

void Ttabs::measureBoxes(QPainter& c, int x, bool store)
{
    // The choice mark widens each named tab by ten scaled pixels.
    const int choiceW = ischoice ? uiPx(10) : 0;
    for (Ttab* t : ftabs) {
        // A disabled tab gets only its position and takes no room in the row.
        if (!t->enabled) {
            if (store)
                t->leftx = x;
            continue;
        }
        const QString name = getname(t->index);
        c.setFont(rowFont(true));
        int tw = Tos::TextWidthBracket(&c, name, t->dynaCaption);
        if (t->onIcon || t->onMenu)
            tw += uiPx(4) + uiPx(11);
        tw += choiceW;
        // A box spans from 4 down to the row bottom; a named one is 12 scaled pixels wider than
        // its caption, an unnamed one is tabHeight - 4 wide.
        const QRect box = name.isEmpty() ? edges(x, 4, x + tabHeight - 4, tabHeight)
                                         : edges(x, 4, x + uiPx(12) + tw, tabHeight);
        if (store) {
            t->tabbox = box;
            t->leftx = x;
            if (t->onIcon || t->onMenu) {
                const int s = uiPx(11);
                const int r = box.x() + box.width() - uiPx(4);
                t->iconRect = edges(r - s, box.y() + uiPx(3), r, box.y() + uiPx(3) + s);
            }
        }
        // Four pixels between boxes: captions 40 and 60 wide from x 0 give boxes 0 to 52 and 56 to
        // 128 (with uiPx(12) = 12), and fextent 128 when store is false.
        x = box.x() + box.width() + 4;
    }
    if (!store)
        fextent = x - 4;
}

void Ttabs::redrawtabs()
{
    // A hidden single-tab row is not drawn at all.
    if (bm.isNull() || (fHideSingle && showing == 1))
        return;
    // A disabled selected tab hands the selection to the first enabled one; that selection redraws
    // the row, so this pass ends.
    if (fsel && !fsel->enabled) {
        if (Ttab* t = firstEnabled()) {
            setSelected(t);
            return;
        }
    }
    try {
        QPainter c(&bm);
        fcanvas = &c;
        // Clears fcanvas on every exit from this block, thrown or not, so it never outlives the
        // painter.
        struct Release {
            QPainter*& p;
            ~Release() { p = nullptr; }
        } release{fcanvas};
        c.setFont(rowFont(false));
        const int bw = bm.width();

        // Centring: the row measured first, then started so that its middle is at centreIndent.
        if (centred)
            centreIndent = width() / 2 - (parentWidget() ? parentWidget()->x() : 0);
        else if (fcentre)
            centreIndent = fcentre->tabbox.center().x() - ((parentWidget() ? parentWidget()->x() : 0) + x());
        // Centred row: with image width 600, centreIndent 300 and total 200, leftIndent is 200;
        // with total 500 and centreIndent 400, 150 is pulled back to 92 so the row ends 8 pixels
        // from the edge, and never below 0.
        if (centreIndent != 0) {
            measureBoxes(c, 0, false);
            const int total = fextent;
            leftIndent = centreIndent - total / 2;
            if (leftIndent + total > bw - 8)
                leftIndent = bw - 8 - total;
            leftIndent = std::max(0, leftIndent);
        }

        c.fillRect(0, 0, bw, tabHeight, qcolour(backcolour));
        g->gradBox(c, edges(0, tabHeight / 2, bw, tabHeight), backcolour, backcolour2);
        const TColor base = baseLineColour == -1 ? Tos::FadeColour(backcolour2, 0x400000, 3) : baseLineColour;
        c.fillRect(0, tabHeight - 1, bw, 1, qcolour(base));
        // Nothing is drawn left of leftIndent, which also hides tabs scrolled off to the left.
        c.setClipRect(edges(leftIndent, 0, bw, tabHeight));

        // The drop-down box goes before the first tab: the row starts after it, not under it.
        int start = leftIndent + 2;
        if (withDropDown && count() > 1)
            start = std::max(start, roundEven(0.7 * tabHeight) + uiPx(4));
        measureBoxes(c, start, true);
        const Ttab* firstShown = gettab(firstTab);
        // Shifting by the first shown tab's position puts that tab at x 0; earlier tabs end at
        // negative x and are clipped.
        const int shift = firstTab > 0 && firstShown ? firstShown->leftx : 0;
        int lastRight = 0;
        int lastUnscrolled = 0;
        for (Ttab* t : ftabs) {
            if (!t->enabled) {
                if (t->menuBut)
                    t->menuBut->hide();
                continue;
            }
            // The right edge before shifting, for the row's full width.
            lastUnscrolled = t->tabbox.x() + t->tabbox.width();
            t->tabbox.translate(-shift, 0);
            t->iconRect.translate(-shift, 0);
            // The menu button is made on first need, and onMenu runs once as it is made.
            if (t->onMenu) {
                if (!t->menuBut) {
                    t->menuBut = new Tbutton(this);
                    t->menuBut->option = 6;
                    t->menuBut->onClick = [t](QObject*) {
                        if (t->onMenu)
                            t->onMenu(t);
                    };
                    t->onMenu(t);
                }
                t->menuBut->setGeometry(t->iconRect.translated(0, -2));
                t->menuBut->show();
            }
            drawTab(c, t, shift);
            lastRight = t->tabbox.x() + t->tabbox.width();
        }
        // fextent becomes the unscrolled right edge of the last enabled tab, which decides whether
        // the row scrolls.
        fextent = lastUnscrolled;

        if (!caption.isEmpty()) {
            QFont f = makeFont(uiFontname(), os ? os->fontsize(10.0) : 10);
            c.setFont(f);
            c.setPen(qcolour(0xEAC8AC));
            const QFontMetrics fm(f);
            c.drawText(lastUnscrolled + 16, (tabHeight - fm.height()) / 2 + fm.ascent(), caption);
        }
        c.setClipping(false);
        drawHelpBox(c);
        drawSubStripName(c);

        const int hw = hwidth();
        // The buttons show when the row is wider than the strip less the help box, and not when
        // the row is hidden.
        const bool scrolls = width() - hw < fextent;
        leftBut->setVisible(scrolls && !(fHideSingle && showing == 1));
        rightBut->setVisible(leftBut->isVisibleTo(this));
        // Right scrolling stays enabled while the last tab still ends beyond the left button's x;
        // left scrolling while any tab is scrolled off.
        rightBut->setEnabled(leftBut->x() < lastRight);
        leftBut->setEnabled(firstTab > 0);

        drawDropBox(c);
        // With DrawOnly the pages keep their places.
        if (!DrawOnly)
            for (Ttab* t : ftabs)
                if (t->fpage && ((maxWidth > 0 || t->maxwidth > 0) && t->maxwidth != -1))
                    setPagesize(t);
        if (onPostDraw)
            onPostDraw(&c);
    } catch (...) {
        // A row that cannot be drawn keeps its previous image.
        qCInfo(lcWidgets) << "tab row not drawn:" << failureText(std::current_exception());
    }
    // The row area is repainted whether or not drawing succeeded.
    update(0, 0, width(), tabHeight);
}

void Ttabs::drawTab(QPainter& c, Ttab* t, int)
{
    const QString name = getname(t->index);
    const QRect box = t->tabbox;
    const bool sel = t->selected;
    // The selected tab is drawn with a 2-pixel pen, inset one pixel on the left, top and right.
    const int pw = sel ? 2 : 1;
    QRect r = box;
    if (sel)
        r.adjust(1, 1, -1, 0);
    const int l = r.x(), tp = r.y(), rr = r.x() + r.width() - 1, b = r.y() + r.height() - 1;
    QPainterPath path;
    // Outline from the bottom left, with a 2-pixel corner cut at the top left and a pw + 1 cut at
    // the top right, ending one pixel above the bottom.
    path.moveTo(l, b);
    path.lineTo(l, tp + 2);
    path.lineTo(l + 2, tp);
    path.lineTo(rr - (pw + 1), tp);
    path.lineTo(rr, tp + pw + 1);
    path.lineTo(rr, b - 1);
    path.lineTo(l, b - 1);
    path.closeSubpath();
    const TColor pen = sel ? (t->selectColour < 0 ? highLightColour : t->selectColour) : clGray;
    // Unselected named tabs are drawn in a faded version of their colour; selected and unnamed
    // ones in the plain colour.
    const TColor brush = sel || name.isEmpty() ? t->tabcolour : Tos::FadeColour(t->tabcolour, clBlack, 2);
    c.setRenderHint(QPainter::Antialiasing, false);
    c.setBrush(qcolour(brush));
    c.setPen(QPen(qcolour(pen), pw));
    c.drawPath(path);
    if (t->onIcon)
        t->onIcon(t);
    // In a sub-strip, a line runs from centreIndent at the top across to the selected tab, tying
    // it to the host's tab.
    if (sel && fcentre) {
        c.setPen(QPen(qcolour(Tos::FadeColour(0xFF0000, 0xFFFFFF, 60)), 2));
        const int cx = box.center().x();
        c.drawPolyline(QPolygon({QPoint(centreIndent, 0), QPoint(centreIndent, 2), QPoint(cx, 2), QPoint(cx, box.y())}));
    }
    if (sel && withCentreVtab) {
        c.setPen(QPen(qcolour(clBlue), 2));
        const int cx = box.center().x();
        c.drawPolyline(QPolygon({QPoint(cx, box.y()), QPoint(cx, uiPx(1)), QPoint(0, uiPx(1))}));
    }

    const int choiceW = ischoice ? uiPx(10) : 0;
    if (ischoice) {
        c.setFont(makeFont(QStringLiteral("Wingdings"), uiFontsize()));
        c.setPen(qcolour(sel ? TColor(0x00B400) : TColor(0xC8C8FF)));
        const QFontMetrics fm(c.font());
        Tos::CharOut(&c, QStringLiteral("Wingdings"), box.x() + uiPx(3),
                     box.center().y() - fm.height() / 2, sel ? 0xA4 : 0xA1);
    }
    const int iconW = t->onIcon || t->onMenu ? uiPx(4) + uiPx(11) : 0;
    if (!name.isEmpty()) {
        c.setFont(rowFont(sel));
        c.setPen(qcolour(t->fontcolour));
        const int w = Tos::TextWidthBracket(&c, name, t->dynaCaption);
        const QFontMetrics fm(c.font());
        // Centred in the box, then moved right by half the choice mark and left by half the icon:
        // box 100, caption 60, choiceW 10, iconW 15 gives an offset of 20 + 5 - 7 = 18.
        const int x = box.x() + (box.width() - w) / 2 + choiceW / 2 - iconW / 2;
        const int y = box.y() + box.height() / 2 - fm.height() / 2;
        setTextAlign(&c, TA_LEFT | TA_TOP);
        Tos::TextOutBracket(&c, x, y, name, t->dynaCaption);
    } else if (!t->onIcon) {
        const int half = box.width() / 2;
        const int tt = half / 6;
        const int s = half - tt;
        const int L = box.x(), T = box.y(), R = box.x() + box.width(), B = box.y() + box.height();
        c.fillRect(edges(L + 4 * tt, T + s, R - 4 * tt, B - s), qcolour(t->fontcolour));
        c.fillRect(edges(L + s, T + 4 * tt, R - s, B - 4 * tt), qcolour(t->fontcolour));
    }
}

void Ttabs::drawHelpBox(QPainter& c)
{
    if (helptopic.isEmpty()) {
        // With no help topic the box is emptied, so clicks and hover never hit it.
        helpbox = QRect();
        return;
    }
    const int bw = bm.width();
    helpbox = edges(bw - tabHeight + 2, 1, bw - 2, tabHeight - 3);
    c.fillRect(helpbox, qcolour(backcolour));
    // The glyph is built once and kept in helpbm.
    if (helpbm.isNull()) {
        // The glyph's pixel (1, 1) is its transparent colour.
        QImage glyph = makeHelpGlyph().convertToFormat(QImage::Format_ARGB32);
        const QRgb key = glyph.pixel(1, 1);
        // Every pixel equal to the key becomes fully transparent; antialiased edge pixels differ
        // from it and stay.
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x)
                if (glyph.pixel(x, y) == key)
                    glyph.setPixel(x, y, qRgba(0, 0, 0, 0));
        helpbm = glyph;
    }
    // Scaled to a square four pixels smaller than the row and centred in the help box.
    const int side = tabHeight - 4;
    c.setRenderHint(QPainter::SmoothPixmapTransform);
    c.drawImage(QRect(helpbox.x() + (helpbox.width() - side) / 2, helpbox.y() + (helpbox.height() - side) / 2, side,
                      side),
                helpbm);
}

Ttab* Ttabs::firstEnabled() const
{
    for (Ttab* t : ftabs)
        if (t->enabled)
            return t;
    return nullptr;
}

void Ttabs::drawDropBox(QPainter& c)
{
    dropBox = QRect();
    // The list box appears only with two or more tabs.
    if (!withDropDown || count() < 2)
        return;
    const Ttab* first = firstEnabled();
    if (!first)
        return;
    const int a = roundEven(0.7 * tabHeight);
    // Ends two scaled pixels before the first enabled tab, and at least a pixels from the left
    // edge so it is never cut.
    const int right = std::max(a, first->tabbox.x() - uiPx(2));
    dropBox = edges(right - a, first->tabbox.y(), right, tabHeight);
    const int l = dropBox.x(), t = dropBox.y(), r = l + dropBox.width() - 1, b = t + dropBox.height() - 1;
    QPainterPath path;
    path.moveTo(l, b);
    path.lineTo(l, t + 2);
    path.lineTo(l + 2, t);
    path.lineTo(r - 2, t);
    path.lineTo(r, t + 2);
    path.lineTo(r, b);
    path.closeSubpath();
    c.setBrush(qcolour(0xEAC8AC));
    c.setPen(QPen(Qt::white, 1));
    c.drawPath(path);
    const int in = uiPx(3);
    // Horizontal lines three pixels apart inside the box.
    for (int y = t + in; y < b - in + 1; y += 3)
        c.drawLine(l + in, y, r - in, y);
}

void Ttabs::drawSubStripName(QPainter& c)
{
    if (!fcentre || !fcentre->fhost || count() == 0)
        return;
    const Ttab* first = firstEnabled();
    if (!first)
        return;
    const QString name = fcentre->fhost->getname(fcentre->index);
    c.setFont(rowFont(false));
    c.setPen(qcolour(clSilver));
    const QFontMetrics fm(c.font());
    // The host tab's name ends ten scaled pixels before the first tab, and clear of the drop-down
    // box when there is one.
    const int right = first->tabbox.x() - uiPx(10) - (withDropDown ? tabHeight : 0);
    const int y = first->tabbox.center().y() - fm.height() / 2 + fm.ascent();
    // A name that does not fit before the first tab is left out rather than shown cut.
    if (right - fm.horizontalAdvance(name) >= 0)
        c.drawText(right - fm.horizontalAdvance(name), y, name);
}

// ---------------------------------------------------------------- painting

void Ttabs::paintHatch(QPainter& c)
{
    // The selected tab's width limit comes before the strip's; no limit narrower than the strip
    // means no hatching.
    const int limit = fsel && fsel->maxwidth > 0 && fsel->maxwidth < width() ? fsel->maxwidth
                      : maxWidth > 0 && maxWidth < width()                  ? maxWidth
                                                                             : 0;
    if (limit == 0)
        return;
    const QWidget* page = fsel ? fsel->fpage.data() : nullptr;
    const int w = width(), h = height();
    // With no page, the whole area below the row is hatched.
    if (!page) {
        Tos::NullFill(&c, edges(0, tabHeight, w, h), 0xFFF5EB, 0xFFFCF8);
        return;
    }
    const QRect p = page->geometry();
    const int pl = p.x(), pr = p.x() + p.width(), pb = p.y() + p.height();
    leftRect = edges(0, tabHeight, pl, h);
    rightRect = edges(pr, tabHeight, w, h);
    Tos::NullFill(&c, leftRect, 0xFFF5EB, 0xFFFCF8);
    Tos::NullFill(&c, rightRect, 0xFFF5EB, 0xFFFCF8);
    if (pb < h)
        Tos::NullFill(&c, edges(pl, pb, pr, h), 0xFFF5EB, 0xFFFCF8);
    c.setPen(qcolour(clSilver));
    // Silver lines along the page's left and right edges, and under it when it ends above the
    // bottom.
    c.drawLine(pl - 1, tabHeight, pl - 1, pb);
    c.drawLine(rightRect.x() + 1, tabHeight, rightRect.x() + 1, pb);
    if (pb < h)
        c.drawLine(pl - 1, pb, pr, pb);
}

void Ttabs::paintEvent(QPaintEvent*)
{
    QPainter c(this);
    // The whole strip is filled here, which WA_OpaquePaintEvent relies on.
    c.fillRect(rect(), qcolour(colour));
    if (!(fHideSingle && showing == 1)) {
        // The hover tint goes onto a copy, so the cached row image stays untinted.
        QImage row = bm;
        if (hit && hit->enabled) {
            // The blender is made on first use and kept on os.
            if (os && !os->blend)
                os->blend = new Tblend();
            if (os)
                os->blend->Tint(row, hit->tabbox, clRed, 3);
        }
        // The row is drawn only up to the left scroll button when it shows.
        const int w = leftBut->isVisibleTo(this) ? leftBut->x() : row.width();
        c.drawImage(QPoint(0, 0), row, QRect(0, 0, w, tabHeight));
    }
    paintHatch(c);
    if (onPostPaint)
        onPostPaint(&c);
    if (fsel && fsel->onPostPaint)
        fsel->onPostPaint(&c);
    // The focus mark appears only when the strip shows its focus frame, the row is drawn and the
    // selected tab has a box.
    if (showsFocusFrame(this) && fsel && fsel->enabled && !fsel->tabbox.isEmpty() && !(fHideSingle && showing == 1))
        drawFocusMark(c, leftBut->isVisibleTo(this) ? leftBut->x() : width());
}

void Ttabs::drawFocusMark(QPainter& c, int rowRight)
{
    // The selected tab already wears a frame in the highlight colour, so a frame alone would not
    // show: the tab is tinted and its caption ringed with a dotted line inside its outline.
    const QRect box = fsel->tabbox;
    c.save();
    c.setClipRect(QRect(0, 0, rowRight, tabHeight));
    const TColor mark = fsel->selectColour < 0 ? highLightColour : fsel->selectColour;
    QColor tint = qcolour(mark);
    // 56 of 255: a light tint that leaves the caption readable.
    tint.setAlpha(56);
    c.fillRect(box.adjusted(2, 2, -2, -1), tint);
    const int in = std::max(3, uiPx(3));
    QPen pen(qcolour(0x800000), std::max(1, uiPx(1)), Qt::DotLine);
    c.setPen(pen);
    c.setBrush(Qt::NoBrush);
    c.drawRect(QRectF(box).adjusted(in, in, -in - 1, -in));
    c.restore();
}

// ---------------------------------------------------------------- keys

bool Ttabs::selectNeighbour(int step, bool wrap)
{
    const int n = count();
    // Fewer than two tabs or no selection: nothing to switch to.
    if (n < 2 || !fsel)
        return false;
    const int from = indexOf(fsel);
    for (int i = 1; i < n; ++i) {
        const int at = from + step * i;
        if (!wrap && (at < 0 || at >= n))
            return false;
        // Wraps both ways: with 4 tabs, step 1 from index 3 reaches 0 and step -1 from 0 reaches
        // 3; without wrap the edge ends the search instead.
        Ttab* t = ftabs[size_t((at % n + n) % n)];
        // Disabled and menu tabs are skipped; at most n - 1 other places are tried.
        if (t->enabled && !t->isMenu) {
            setSelected(t);
            return true;
        }
    }
    return false;
}

void Ttabs::keyPressEvent(QKeyEvent* e)
{
    // Only the strip's own keys: an arrow that a control of a page left unused travels on up.
    // The strip is its window's focus even while the window manager has not made the window
    // active again (after a pop-up closed): a key that reaches it then acts, and the window takes
    // the activation with it.
    const bool own = window()->focusWidget() == this;
    // Only plain Left and Right while the strip itself holds its window's focus; all else goes on
    // to the base class.
    if (own && e->modifiers() == Qt::NoModifier && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right)) {
        if (!isActiveWindow())
            activateWindow();
        // The arrows stop at the ends rather than wrapping.
        selectNeighbour(e->key() == Qt::Key_Right ? 1 : -1, false);
        return;
    }
    TCustomControl::keyPressEvent(e);
}

bool Ttabs::focusNextPrevChild(bool next)
{
    // A strip inside another strip leaves Tab order to Qt; only the outermost strip moves the
    // focus in reading order across its window.
    for (QWidget* p = parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<Ttabs*>(p))
            return TCustomControl::focusNextPrevChild(next);
    if (focusInReadingOrder(window(), QApplication::focusWidget(), next))
        return true;
    return TCustomControl::focusNextPrevChild(next);
}

// ---------------------------------------------------------------- mouse

Ttab* Ttabs::tabAt(const QPoint& p) const
{
    Ttab* found = nullptr;
    // The last enabled tab containing the point wins.
    for (Ttab* t : ftabs)
        if (t->enabled && Tos::PtInRect(t->tabbox, p.x(), p.y()))
            found = t;
    return found;
}

void Ttabs::hideHint()
{
    if (ph) {
        ph->hide();
        // Clearing the picture makes the next picture hint compare as changed and show again.
        ph->bm = nullptr;
    }
}

void Ttabs::showHover(const QPoint& p)
{
    Ttab* old = hit;
    hit = nullptr;
    // Over the help box the cursor is a hand and no tab is hovered.
    if (!helptopic.isEmpty() && Tos::PtInRect(helpbox, p.x(), p.y())) {
        setCursor(Qt::PointingHandCursor);
    } else {
        hit = tabAt(p);
        if (!hit) {
            unsetCursor();
            hideHint();
        } else if ((!hit->selected || hit->alwaysShowHint) && (hit->hoverBm || !hit->hoverCaption.isEmpty())) {
            setCursor(Qt::PointingHandCursor);
            if (!ph)
                ph = new TPopHint(this);
            ph->closeOnMouse = closeOnMouse;
            const QPoint corner = mapToGlobal(QPoint(hit->tabbox.x(), hit->tabbox.y() + hit->tabbox.height()));
            if (!hit->hoverBm) {
                // A text hint is reshown only when hidden or its caption changed, so moving within
                // one tab does not make it flicker.
                if (!ph->isVisible() || ph->caption != hit->hoverCaption) {
                    ph->hide();
                    ph->withborder = true;
                    ph->show(corner.x(), corner.y(), hit->hoverCaption);
                }
            } else if (ph->bm != hit->hoverBm || !ph->isVisible()) {
                ph->hide();
                ph->withborder = true;
                // A picture hint shows only for an unselected tab; a press on it selects the tab
                // hovered at that moment.
                if (!hit->selected) {
                    ph->showBelow(corner.x(), corner.y(), hit->hoverBm, hit->hoverCaption);
                    ph->onMouseDown = [this](QObject*) {
                        if (hit && hit->enabled)
                            setSelected(hit);
                    };
                    ph->setCursor(Qt::PointingHandCursor);
                }
            }
        } else {
            setCursor(Qt::PointingHandCursor);
            hideHint();
        }
    }
    // The row is repainted only when the hovered tab changed, for its red tint.
    if (hit != old)
        update(0, 0, width(), tabHeight);
}

void Ttabs::mouseMoveEvent(QMouseEvent* e)
{
    showHover(e->position().toPoint());
}

void Ttabs::leaveEvent(QEvent*)
{
    hit = nullptr;
    // A picture hint the mouse moved onto stays open so it can be clicked.
    const bool overPictureHint = ph && ph->isVisible() && ph->bm && ph->geometry().contains(QCursor::pos());
    if (!overPictureHint)
        hideHint();
    update(0, 0, width(), tabHeight);
}

void Ttabs::mousePressEvent(QMouseEvent* e)
{
    // Right presses select nothing; the right button opens the list on release.
    if (e->button() == Qt::RightButton)
        return;
    Ttab* t = tabAt(e->position().toPoint());
    if (t)
        setSelected(t);
}

void Ttabs::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    // A right click opens the list at the click's x, with a one-pixel-wide box spanning the row's
    // height.
    if (e->button() == Qt::RightButton && withDropDown) {
        const QPoint top = mapToGlobal(QPoint(p.x(), 0));
        openDropDown(QRect(top, QSize(1, tabHeight)));
    } else if (e->button() == Qt::LeftButton && withDropDown && dropBox.contains(p)) {
        openDropDown(QRect(mapToGlobal(dropBox.topLeft()), dropBox.size()));
    }
}

// ---------------------------------------------------------------- drop-down list and scrolling

QVector<TtabMenuItem> Ttabs::dropDownItems() const
{
    QVector<TtabMenuItem> items;
    for (const Ttab* t : ftabs) {
        const QString name = getname(t->index);
        // Each item's id is the tab's index; an unnamed tab shows its hover caption and is marked
        // green.
        items.append({name.isEmpty() ? t->hoverCaption : name, t->index, name.isEmpty()});
    }
    return items;
}

// The toolkit's pop-up menu with one item per tab (unnamed tabs in green); -1 when dismissed.
static int runDropDownMenu(const QVector<TtabMenuItem>& items, const QRect& screenBox)
{
    TPopMenu m(screenBox);
    for (const TtabMenuItem& i : items) {
        TPopMenuItem* it = m.root->add(i.caption, i.id);
        if (i.green)
            it->fontcolour = 0x008000;
    }
    // -1 when the menu is dismissed or gives no item.
    return m.execute() && m.result() ? m.result()->id : -1;
}

void Ttabs::openDropDown(const QRect& screenBox)
{
    // The menu runs its own event loop, in which the strip may be deleted.
    QPointer<Ttabs> self(this);
    // menuRunner, when set, replaces the toolkit's menu.
    const int id = menuRunner ? menuRunner(dropDownItems(), screenBox) : runDropDownMenu(dropDownItems(), screenBox);
    if (self && id >= 0)
        chooseFromDropDown(id);
}

void Ttabs::chooseFromDropDown(int id)
{
    Ttab* t = gettab(id);
    if (!t)
        return;
    // The mouse pointer moves to the chosen tab's centre; openedFromMenu is seen by the handlers
    // and cleared after onTab.
    QCursor::setPos(mapToGlobal(t->tabbox.center()));
    t->openedFromMenu = true;
    setSelected(t);
}

void Ttabs::scrollRight()
{
    if (count() == 0)
        return;
    // The next enabled tab after the first shown; with none, the last enabled tab, or 0.
    int i = firstTab + 1;
    while (i < count() && !ftabs[i]->enabled)
        ++i;
    if (i >= count()) {
        i = count() - 1;
        while (i > 0 && !ftabs[i]->enabled)
            --i;
    }
    firstTab = std::max(0, i);
    redrawtabs();
}

void Ttabs::scrollLeft()
{
    if (count() == 0)
        return;
    // The previous enabled tab; with none, the first enabled tab, or the last index when none is
    // enabled.
    int i = firstTab - 1;
    while (i >= 0 && !ftabs[i]->enabled)
        --i;
    if (i < 0) {
        i = 0;
        while (i < count() - 1 && !ftabs[i]->enabled)
            ++i;
    }
    firstTab = i;
    redrawtabs();
}

} // namespace widgets
