/*
 * Pop-up menus built from a tree of TPopMenuItem levels, each item owning its children. TPopMenu
 * lays a level out into the image bm (layoutLevel fixes the item boxes, then drawLevel paints
 * them), and paintEvent only copies that image. execute runs the menu modally inside a
 * TpopDialogue; mouse and keys move the hover item over, and a choice is stored in fresult before
 * dismissDialogue ends the run through the shared dismissMan. A side window ph previews the
 * hovered item's image, hint or children. openSub runs a nested TPopMenu on the same item tree,
 * and its choice climbs back up level by level.
 */
#include "i_Edit_menu.h"

#include "i_Edit_dialog.h"
#include "i_Edit_fields.h"
#include "i_Edit_glyphs.h"
#include "i_Edit_hint.h"
#include "i_Font.h"
#include "i_base.h"
#include "i_dismiss.h"
#include "i_message.h"
#include "widgetslog.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace widgets {

namespace {

int gpx(int pixels) { return uiPx(pixels); }
// Without os the size is used unscaled.
int growPx(int pixels) { return os ? os->growPixels(pixels) : pixels; }
// Without os every level maps to the same fixed colour.
TColor shade(double level) { return os ? os->levelcolour(level) : TColor(0xF8F0E8); }
constexpr TColor clNavyMenu = 0x800000;
constexpr TColor clGrayMenu = 0x808080;
constexpr TColor clBlueMenu = 0xFF0000;

// Translated through os under the "general" section; without os the term comes back as given.
QString general(const char* term)
{
    const QString t = QString::fromLatin1(term);
    return os ? os->wd(QStringLiteral("general"), t) : t;
}

// The two parts of a caption: before the first "|" (trimmed) and after it.
void splitCaption(const QString& caption, QString& first, QString& second)
{
    // Only the first bar splits, and the second part is not trimmed: "Open | Ctrl+O" gives "Open"
    // and " Ctrl+O".
    const int bar = caption.indexOf(QLatin1Char('|'));
    if (bar < 0) {
        first = caption.trimmed();
        second.clear();
        return;
    }
    first = caption.left(bar).trimmed();
    second = caption.mid(bar + 1);
}

// Items with a negative id (headings and thin rows) get 70% of the default size, e.g. 10 gives
// lround(7.0) = 7.
QFont itemFont(const TPopMenuItem* it)
{
    const int def = uiFontsize();
    QFont f = uiFont(it->id < 0 ? int(std::lround(0.7 * def)) : def);
    f.setBold(it->bold);
    return f;
}

int textWidth(const QFont& f, const QString& s) { return QFontMetrics(f).horizontalAdvance(s); }

// Text vertically centred on y, starting at x.
void vcentred(QPainter& p, int x, int y, const QString& s)
{
    // The baseline sits at y - height/2 + ascent, so the middle of the text's line box falls on y.
    const QFontMetrics fm(p.font());
    p.drawText(x, y - fm.height() / 2 + fm.ascent(), s);
}

// Draws a Wingdings code through its glyphSign mapping, or "?" when there is none, centred on (cx,
// cy); the point size is at least 1.
void glyphAt(QPainter& p, int code, int points, TColor colour, int cx, int cy)
{
    QString sign = glyphSign({Tface::wingdings, code});
    if (sign.isEmpty())
        sign = QStringLiteral("?");
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(std::max(1, points));
    p.setFont(f);
    p.setPen(qcolour(colour));
    const QFontMetrics fm(f);
    const int w = fm.horizontalAdvance(sign);
    p.drawText(cx - w / 2, cy - fm.height() / 2 + fm.ascent(), sign);
}

} // namespace

// ---- TPopMenuItem ----

TPopMenuItem::~TPopMenuItem() { clear(); }

// The child is owned by this level (clear deletes it), shares the top owner and starts at
// growPx(20) high.
TPopMenuItem* TPopMenuItem::add()
{
    auto* it = new TPopMenuItem();
    it->fparent = this;
    it->fTopOwner = fTopOwner;
    it->h = growPx(20);
    a.push_back(it);
    return it;
}

TPopMenuItem* TPopMenuItem::add(const QString& c, int anId)
{
    TPopMenuItem* it = add();
    it->caption = c;
    it->id = anId;
    // Id -1 makes a disabled 3-pixel row; any other negative id makes a disabled 12-pixel heading;
    // ids of 0 and above stay enabled at the default height.
    if (anId == -1) {
        it->enabled = false;
        it->h = gpx(3);
    } else if (anId < 0) {
        it->enabled = false;
        it->h = gpx(12);
    }
    return it;
}

// Each deleted child clears its own children in its destructor, so the whole subtree goes.
void TPopMenuItem::clear()
{
    for (TPopMenuItem* it : a)
        delete it;
    a.clear();
    image = QImage();
}

// Linear search in the parent; -1 for a level without a parent or when not found.
int TPopMenuItem::index() const
{
    if (!fparent)
        return -1;
    for (int i = 0; i < fparent->count(); ++i)
        if (fparent->a[size_t(i)] == this)
            return i;
    return -1;
}

void TPopMenuItem::setWithcheck(bool value)
{
    fwithcheck = value;
    // Switching the check off sets extrawidth to 0, dropping any other width given to it.
    extrawidth = value ? 10 : 0;
}

// ---- TPopMenu ----

TPopMenu::TPopMenu(const QRect& ownerbox) : TCustomControl(nullptr) { init(ownerbox); }

TPopMenu::TPopMenu(QWidget* ownercontrol) : TCustomControl(nullptr)
{
    // The owner's rectangle in screen coordinates; a null owner gives an empty rectangle.
    init(ownercontrol ? QRect(ownercontrol->mapToGlobal(QPoint(0, 0)), ownercontrol->size()) : QRect());
}

void TPopMenu::init(const QRect& ownerbox)
{
    // One dismiss manager is created on first use and shared by all menus.
    if (!dismissMan)
        dismissMan = new TdismissMan();
    box = ownerbox;
    root = new TPopMenuItem();
    root->fTopOwner = this;
    // Default height limit; past it the top level scrolls.
    fmax = gpx(300);
    // Tracking makes mouseMoveEvent come without a button held, which hover needs.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The image bm covers the whole widget, so no background is painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TPopMenu::~TPopMenu()
{
    // The step letter names the stage reached when an exception is reported.
    char step = 'a';
    try {
        if (pd) {
            // The menu leaves the dialog, which is then dismissed and freed.
            TpopDialogue* d = pd;
            pd = nullptr;
            if (d->win() == this)
                d->setWin(nullptr);
            if (d->host() && dismissMan)
                dismissMan->clear(d->host());
            if (!d->modalMode())
                freeDialogue(d, this);
            else
                d->deleteLater();   // its modal run is still unwinding
        }
        step = 'b';
        // A sub-menu borrows an item of its parent as root (externalroot) and must not delete it.
        if (!externalroot)
            delete root;
        root = nullptr;
        step = 'c';
        bm = QImage();
        subBm = QImage();
        step = 'd';
        delete ph;
        ph = nullptr;
    } catch (...) {
        infoMessage(QStringLiteral("TPopMenu: ") + QLatin1Char(step));
    }
}

TpopDialogue* TPopMenu::dialogue() const { return pd; }

// Searches the top level only and returns the first item with that id.
TPopMenuItem* TPopMenu::find(int anId) const
{
    if (!root)
        return nullptr;
    for (int i = 0; i < root->count(); ++i)
        if (root->getitem(i)->id == anId)
            return root->getitem(i);
    return nullptr;
}

bool TPopMenu::choosable(const TPopMenuItem* it) const
{
    // Option-2 items, separators, hidden and disabled items can never be hovered or picked.
    return it && it->enabled && !it->hidden && it->option != 2 && !it->separator;
}

bool TPopMenu::execute()
{
    // Refuses an empty menu and a second run while one is in progress.
    if (!root || root->count() == 0 || running)
        return false;
    running = true;
    // Side-aligned menus may grow down to the bottom of the work area: fmax is that distance from
    // the box top.
    if (sidealigned) {
        const QRect area = Tos::workarea().isValid() ? Tos::workarea() : screenRect();
        fmax = area.y() + area.height() - box.y();
    }
    fresult = nullptr;
    // startOver lets a menu opened from the keyboard start with an item hovered; it is used once.
    over = startOver;
    startOver = nullptr;
    fpeek = nullptr;
    // Laid out before resizing so the widget matches the image.
    layoutLevel(root, bm, false);
    resize(bm.size());
    fx = box.x();
    fy = box.y();
    if (pd) {
        TpopDialogue* old = pd;
        pd = nullptr;
        freeDialogue(old, this);
    }
    pd = new TpopDialogue(nullptr);
    pd->setWithConfirm(false);
    pd->sidealigned = sidealigned;
    pd->rightaligned = rightaligned;
    pd->setWin(this);
    setTag(pd, 1);
    pd->focusControl = this;
    // When shown, the host's position is taken, any mouse grab is released so this menu receives
    // the mouse, and it takes focus for keys.
    pd->onShow = [this](QObject*) {
        if (pd && pd->host()) {
            fx = pd->host()->x();
            fy = pd->host()->y();
        }
        if (QWidget* g = QWidget::mouseGrabber())
            g->releaseMouse();
        setFocus();
    };
    // showmodal blocks while the menu runs; the menu may be deleted meanwhile, so this must not be
    // touched after that.
    QPointer<TPopMenu> self(this);
    pd->showmodal(box);
    if (!self)
        return false;
    hideSide();
    running = false;
    TPopMenuItem* chosen = fresult;
    // A sub-menu never fires results: its parent takes the choice in openSub. An item's own
    // handler goes before the menu's.
    if (chosen && !isSub) {
        if (chosen->onResult)
            chosen->onResult(chosen);
        else if (onResult)
            onResult(chosen);
    }
    return chosen != nullptr;
}

void TPopMenu::updatesize()
{
    layoutLevel(root, bm, false);
    resizeToImage();
}

// The dialogue and its host are resized too, so the pop-up window follows the image.
void TPopMenu::resizeToImage()
{
    resize(bm.size());
    if (pd) {
        pd->RefreshSize();
        if (pd->host())
            pd->host()->UpdateSize();
    }
    update();
}

// Sets every item's box for one level, then draws the level into the image; isSide lays out a
// preview for the side window, with no title and no scrolling.
void TPopMenu::layoutLevel(TPopMenuItem* level, QImage& into, bool isSide)
{
    const char* step = "a1";
    try {
        const QFont base = uiFont();
        int w = 0, y = 0;
        const bool withTitle = !isSide && !caption.isEmpty();
        // The title width leaves room for the close "X"; a caption starting with "-" is drawn
        // without it, after an arrow, which adds gpx(8).
        if (withTitle) {
            const bool arrow = caption.startsWith(QLatin1Char('-'));
            y = gpx(16);
            w = textWidth(base, arrow ? caption.mid(1) : caption) + gpx(8) + (arrow ? gpx(8) : 0) + gpx(16);
        }
        const int top = isSide ? 0 : level->topIndex;
        step = "a";
        // While scrolling, y starts under the gpx(12) band and moves up by each visible item above
        // topIndex; with topIndex 2 and two 20-pixel items above, item 2 lands right under the
        // band.
        if (level->hasscroll && !isSide) {
            y = gpx(12);
            for (int i = 0; i < top && i < level->count(); ++i)
                if (!level->getitem(i)->hidden)
                    y -= level->getitem(i)->h;
        }
        step = "b";
        for (int i = 0; i < level->count(); ++i) {
            TPopMenuItem* it = level->getitem(i);
            if (it->hidden) {
                it->box = QRect();
                continue;
            }
            // Option-1 items get 12 extra pixels for their glyph, set on each layout.
            if (it->option == 1)
                it->extrawidth = 12;
            // A "-" caption becomes a separator for good: the caption is cleared but the flag
            // stays.
            if (it->caption == QLatin1String("-")) {
                it->separator = true;
                it->h = 2;
                it->enabled = false;
                it->caption.clear();
            }
            QString first, second;
            splitCaption(it->caption, first, second);
            const QFont f = itemFont(it);
            // The text and any second part are measured with a space between them, then widened by
            // extrawidth, raised to minwidth, and given 12 more for the arrow strip when there are
            // children.
            int iw = textWidth(f, second.isEmpty() ? first : first + QLatin1Char(' ') + second) + growPx(it->extrawidth);
            iw = std::max(iw, it->minwidth);
            if (it->count() > 0)
                iw += gpx(12);
            // The width is set in the next pass, once the widest item is known.
            it->box = QRect(0, y, 1, it->h);
            y += it->h;
            it->fowner = this;
            w = std::max(w, iw);
        }
        step = "c";
        // Every visible box ends at the same right edge, the widest item plus growPx(8).
        const int right = w + growPx(8);
        for (int i = 0; i < level->count(); ++i) {
            TPopMenuItem* it = level->getitem(i);
            if (!it->hidden)
                it->box.setRight(right - 1);
        }
        step = "d";
        int height = y;
        bool justStarted = false;
        // Scrolling switches on the first time the content passes fmax and then stays on.
        if (!isSide && !level->hasscroll && y > fmax) {
            level->hasscroll = true;
            justStarted = true;
        }
        if (level->hasscroll && !isSide) {
            // The last row shown is the last visible item whose bottom stays clear of fmax -
            // gpx(24), which keeps room for the bottom band; the image height then ends gpx(12)
            // under it.
            int last = level->count() - 1;
            while (last > top &&
                   (level->getitem(last)->hidden || level->getitem(last)->box.y() + level->getitem(last)->h >= fmax - gpx(24)))
                --last;
            while (last > 0 && level->getitem(last)->hidden)
                --last;
            TPopMenuItem* lastItem = level->getitem(last);
            height = lastItem->box.y() + lastItem->h + gpx(12) - 1;
            // bottomOfList tells drawLevel and scrollDown whether the end is already in view.
            level->bottomOfList = last == level->count() - 1;
            fbottomIndex = last;
        } else if (!isSide) {
            fbottomIndex = level->count() - 1;
        }
        step = "f";
        // The first pass had no band offset, so the level is laid out again from the top.
        if (justStarted) {
            level->topIndex = 0;
            layoutLevel(level, into, isSide);
            return;
        }
        step = "g";
        // At least 1×1 so an empty level still gives a valid image.
        into = QImage(std::max(1, right), std::max(1, height), QImage::Format_RGB32);
        drawLevel(level, into, isSide);
    } catch (...) {
        infoMessage(QString::fromLatin1(step));
    }
}

// Paints a laid-out level into an image of its final size: background, title bar with close "X",
// the items in view, then the scroll bands.
void TPopMenu::drawLevel(TPopMenuItem* level, QImage& into, bool isSide)
{
    try {
        QPainter p(&into);
        const int W = into.width(), H = into.height();
        p.fillRect(into.rect(), qcolour(shade(3)));
        p.setFont(uiFont());
        if (!isSide && !caption.isEmpty()) {
            p.fillRect(QRect(0, 0, W, gpx(16)), qcolour(0xEAC8AC));
            p.setPen(Qt::black);
            p.drawLine(0, gpx(16) - 1, W, gpx(16) - 1);
            int x = gpx(4);
            QString c = caption;
            if (c.startsWith(QLatin1Char('-'))) {
                c = c.mid(1);
                QFont arial(QStringLiteral("Liberation Sans"));
                arial.setPointSize(uiFontsize());
                p.setFont(arial);
                p.setPen(qcolour(clBlueMenu));
                vcentred(p, x, gpx(8), QStringLiteral("\u25BA"));
                x += gpx(16);
                p.setFont(uiFont());
            }
            p.setPen(Qt::black);
            vcentred(p, x, gpx(8), c);
            vcentred(p, W - growPx(10), gpx(8), QStringLiteral("X"));
        }
        for (int i = 0; i < level->count(); ++i) {
            TPopMenuItem* it = level->getitem(i);
            if (it->hidden)
                continue;
            // Rows outside topIndex..fbottomIndex are not drawn while scrolling.
            if (level->hasscroll && !isSide && (i < level->topIndex || i > fbottomIndex))
                continue;
            drawItem(p, it, isSide);
        }
        if (level->hasscroll && !isSide) {
            QFont arial(QStringLiteral("Liberation Sans"));
            arial.setPointSize(os ? os->ArialFontSize(6) : 6);
            // A band is active while more items lie that way: the top one when topIndex > 0, the
            // bottom one until bottomOfList; only active bands show the "More" label.
            const auto band = [&](const QRect& r, bool active, const QString& arrow, int arrowY, int moreY) {
                p.fillRect(r, qcolour(active ? shade(12) : shade(3)));
                p.setFont(arial);
                p.setPen(active ? Qt::white : QColor(0xC0, 0xC0, 0xC0));
                const QFontMetrics fm(arial);
                p.drawText(W / 2 - fm.horizontalAdvance(arrow) / 2, arrowY + fm.ascent(), arrow);
                if (active) {
                    QFont small = uiFont(int(std::lround(0.7 * uiFontsize())));
                    p.setFont(small);
                    vcentred(p, W / 2 + gpx(6), moreY, general("More").toUpper());
                }
            };
            band(QRect(0, 0, W, gpx(12)), level->topIndex > 0, QStringLiteral("\u25B2"), gpx(1), gpx(6));
            band(QRect(0, H - gpx(12), W, gpx(12)), !level->bottomOfList, QStringLiteral("\u25BC"), H - gpx(11),
                 H - gpx(6));
        }
    } catch (...) {
        infoMessage(QStringLiteral("menu redraw"));
    }
}

void TPopMenu::drawItem(QPainter& p, TPopMenuItem* it, bool isSide)
{
    const QRect b(it->box.x(), it->box.y(), it->box.width(), it->h);
    // Option-2 rows are navy; otherwise the item colour when set, else the menu shade.
    TColor bg = it->option == 2 ? clNavyMenu : (it->fcolour ? it->fcolour : shade(3));
    const bool isOver = !isSide && it == over && it->enabled && it->option != 2;
    if (isOver)
        bg = shade(1);
    // shift holds the mouse buttons; a held left button over the hovered item draws it pressed.
    const bool pressed = isOver && (shift & Qt::LeftButton);
    p.fillRect(b, qcolour(bg));
    if (it->fchecked || it->fwithcheck) {
        const TColor c = it->fchecked ? TColor(0x006400) : TColor(0x000064);
        // Check rows take the check colour as their text colour from here on.
        it->fontcolour = c;
        glyphAt(p, it->fchecked ? 0xFC : 0xFB, os ? os->fontsize(6) : 6, c, b.x() + gpx(8), b.y() + gpx(9));
    }
    if (!it->caption.isEmpty()) {
        QString first, second;
        splitCaption(it->caption, first, second);
        const QFont f = itemFont(it);
        // Rows with an id of 0 or above get a bevel, reversed while pressed, and their text moves
        // down by growPx(2).
        if (it->id >= 0) {
            const QColor light = pressed ? QColor(0x80, 0x80, 0x80) : Qt::white;
            const QColor dark = pressed ? Qt::white : QColor(0x80, 0x80, 0x80);
            p.setPen(light);
            p.drawLine(b.left(), b.top(), b.right(), b.top());
            p.drawLine(b.left(), b.top(), b.left(), b.bottom());
            p.setPen(dark);
            p.drawLine(b.right(), b.top(), b.right(), b.bottom());
            p.drawLine(b.left(), b.bottom(), b.right(), b.bottom());
        }
        const int shiftPx = pressed ? growPx(2) : 0;
        const int cy = b.y() + gpx(8) + 2 + shiftPx;
        if (it->enabled) {
            if (it->option == 1) {
                glyphAt(p, 0xC7, os ? os->fontsize(11) : 11, isOver ? clBlueMenu : it->fontcolour,
                        growPx(4) + gpx(4), cy);
            }
            p.setFont(f);
            p.setPen(qcolour(isOver ? clBlueMenu : it->fontcolour));
            const int x = growPx(it->extrawidth + 4) + shiftPx;
            vcentred(p, x, cy, first);
            if (!second.isEmpty()) {
                p.setPen(qcolour(clBlueMenu));
                // The part after "|" follows the first part and a space, in blue.
                vcentred(p, x + textWidth(f, first + QLatin1Char(' ')), cy, second);
            }
            if (it->onPostDraw) {
                // The canvas is handed to the callback only while it runs.
                it->PostDrawCanvas = &p;
                it->onPostDraw(it);
                it->PostDrawCanvas = nullptr;
            }
        } else if (it->id < 0) {
            // Headings in white; on a light item colour white would not show, gray stands in.
            p.setFont(f);
            p.setPen(qGray(qcolour(bg).rgb()) < 128 ? QColor(Qt::white) : QColor(0x80, 0x80, 0x80));
            vcentred(p, growPx(it->extrawidth + 4), b.y() + b.height() / 2, first);
        } else {
            p.setFont(f);
            const int x = growPx(it->extrawidth + 4);
            p.setPen(Qt::white);
            vcentred(p, x + growPx(1), cy + growPx(1), first);
            p.setPen(QColor(0x80, 0x80, 0x80));
            vcentred(p, x, cy, first);
        }
    } else {
        // A row without a caption (a separator) is a single gray line.
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawLine(b.left(), b.top(), b.right(), b.top());
    }
    // Items with children get a strip on the right, faded 35 toward white, with an arrow.
    if (it->count() > 0) {
        const QRect strip(QPoint(b.right() + 1 - growPx(12), b.top() + 2), QPoint(b.right() - 1, b.bottom() - 2));
        p.fillRect(strip, qcolour(Tos::FadeColour(bg, clWhite, 35)));
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawLine(strip.left(), strip.top(), strip.left(), strip.bottom());
        QFont arial(QStringLiteral("Liberation Sans"));
        arial.setPointSize(os ? os->ArialFontSize(4) : 4);
        p.setFont(arial);
        p.setPen(Qt::black);
        const QFontMetrics fm(arial);
        const QString arrow = QStringLiteral("\u25BA");
        p.drawText(strip.left() + growPx(6) - fm.horizontalAdvance(arrow) / 2, b.bottom() - growPx(2) - fm.descent(),
                   arrow);
    }
    if (it->onDraw) {
        try {
            // A throwing draw handler costs a beep and does not stop the rest of the menu.
            it->onDraw(it);
        } catch (...) {
            beep();
        }
    }
}

// Redraws without laying out again, so sizes stay as they are; changes in item sizes need
// updatesize.
void TPopMenu::redraw()
{
    drawLevel(root, bm, false);
    update();
}

void TPopMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, bm);
}

void TPopMenu::leaveEvent(QEvent* e)
{
    if (over) {
        over = nullptr;
        redraw();
    }
    TCustomControl::leaveEvent(e);
}

// The same item again does nothing, so the side window is not shown again and nothing is redrawn.
void TPopMenu::setOver(TPopMenuItem* it)
{
    if (it == over)
        return;
    over = it;
    showSide(it);
    redraw();
}

// Hit-tests the root level at (px, py): sets the cursor, moves the hover and redraws when the
// hover or the button state changes.
void TPopMenu::overAt(int px, int py, Qt::MouseButtons buttons)
{
    x = px;
    y = py;
    const bool scrolling = root->hasscroll;
    // Over the top band only the cursor changes; the hover stays.
    if (scrolling && py < gpx(12)) {
        setCursor(root->topIndex > 0 ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
        return;
    }
    TPopMenuItem* found = nullptr;
    for (int i = 0; i < root->count(); ++i) {
        TPopMenuItem* it = root->getitem(i);
        if (!choosable(it))
            continue;
        if (scrolling && (i < root->topIndex || i > fbottomIndex))
            continue;
        // Strictly inside the row: a y on the row's top or bottom edge hits nothing.
        if (it->box.y() < py && py < it->box.y() + it->h) {
            found = it;
            break;
        }
    }
    if (found) {
        setCursor(Qt::PointingHandCursor);
        // A row showing under the bottom band is not hovered there.
        if (scrolling && py > height() - gpx(12)) {
            found = nullptr;
            hideSide();
        }
    } else {
        const bool closeBox = !caption.isEmpty() && py < gpx(16) && px > width() - gpx(16);
        setCursor(closeBox ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
        hideSide();
    }
    // Pressing or releasing over the same item still redraws, for the pressed look.
    const bool pressChanged = shift != buttons;
    shift = buttons;
    if (found != over) {
        setOver(found);
    } else if (pressChanged) {
        redraw();
    }
}

void TPopMenu::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pt = e->position().toPoint();
    overAt(pt.x(), pt.y(), e->buttons());
}

void TPopMenu::mouseReleaseEvent(QMouseEvent* e)
{
    // Release only ends the pressed look; picking happens on press, in downAt.
    shift = e->buttons();
    redraw();
}

void TPopMenu::hideSide()
{
    fpeek = nullptr;
    if (ph)
        ph->hide();
}

// The side window shows only for items with an image, children or a hint; children are laid out as
// a side level, a bare hint is drawn in black on white, else the item's image is used.
void TPopMenu::showSide(TPopMenuItem* it)
{
    if (!it || (it->image.isNull() && it->count() == 0 && it->hint.isEmpty())) {
        hideSide();
        return;
    }
    if (!ph) {
        // Made on first use; the filter catches the mouse entering it.
        ph = new TPopHint(nullptr);
        ph->setOpacity(70);
        ph->withborder = true;
        ph->installEventFilter(this);
    }
    // The side window counts as inside the menu's pop-up (each run has a new host).
    if (pd && pd->host()) {
        auto& allowed = pd->host()->allowed;
        if (std::find(allowed.begin(), allowed.end(), QPointer<QWidget>(ph)) == allowed.end())
            allowed.push_back(ph);
    }
    if (it->count() > 0) {
        layoutLevel(it, subBm, true);
    } else if (it->image.isNull()) {
        const QFont f = uiFont();
        subBm = QImage(textWidth(f, it->hint) + gpx(8), gpx(16), QImage::Format_RGB32);
        subBm.fill(Qt::white);
        QPainter p(&subBm);
        p.setFont(f);
        p.setPen(Qt::black);
        vcentred(p, gpx(4), gpx(8), it->hint);
    }
    fpeek = it;
    // The item's screen rectangle grown by 2 pixels on each side is given to the window.
    const QRect r(mapToGlobal(it->box.topLeft()) - QPoint(2, 2), QSize(it->box.width() + 4, it->h + 4));
    ph->hide();
    ph->show(r, it->image.isNull() ? &subBm : &it->image);
}

bool TPopMenu::event(QEvent* e)
{
    // Tab does not stay in a menu (it would wander to the dialog around it): the level closes
    // without a choice.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            dismissDialogue();
            return true;
        }
    }
    return TCustomControl::event(e);
}

bool TPopMenu::eventFilter(QObject* watched, QEvent* e)
{
    // Moving onto the side window opens the sub-menu it previews.
    if (watched == ph && e->type() == QEvent::Enter && fpeek && fpeek->count() > 0 && !pm) {
        TPopMenuItem* it = fpeek;
        // Queued so the Enter event ends before openSub starts its nested modal run; pm blocks a
        // second sub-menu.
        QMetaObject::invokeMethod(this, [this, it] { openSub(it, false); }, Qt::QueuedConnection);
    }
    return TCustomControl::eventFilter(watched, e);
}

void TPopMenu::mousePressEvent(QMouseEvent* e)
{
    const QPoint pt = e->position().toPoint();
    shift = e->buttons();
    downAt(pt.x(), pt.y());
}

// One step may not bring a new item into view (hidden or tall items), so topIndex moves on until
// fbottomIndex changes or the end is reached.
void TPopMenu::scrollDown()
{
    if (root->bottomOfList)
        return;
    const int before = fbottomIndex;
    while (fbottomIndex == before && root->topIndex < root->count() - 1) {
        ++root->topIndex;
        layoutLevel(root, bm, false);
    }
    resizeToImage();
}

void TPopMenu::scrollUp()
{
    if (root->topIndex <= 0)
        return;
    --root->topIndex;
    layoutLevel(root, bm, false);
    resizeToImage();
}

// The order decides: the scroll bands, then hover, then sub-menus, then check toggling when
// onCheck is set, then a choice, then the close box.
void TPopMenu::downAt(int px, int py)
{
    if (root->hasscroll) {
        if (py > height() - gpx(12)) {
            scrollDown();
            return;
        }
        if (py < gpx(12)) {
            scrollUp();
            return;
        }
    }
    overAt(px, py, shift);
    if (over && over->count() > 0) {
        // os->absorbMouseUp is asked to take the coming release.
        if (os)
            os->absorbMouseUp(this);
        openSub(over, false);
        return;
    }
    if (over && onCheck) {
        toggle(over);
        return;
    }
    if (over) {
        if (os)
            os->absorbMouseUp(this);
        choose(over);
        return;
    }
    if (!caption.isEmpty() && py < gpx(16) && px > width() - gpx(16)) {
        if (os)
            os->absorbMouseUp(this);
        dismissDialogue();
    }
}

void TPopMenu::toggle(TPopMenuItem* it)
{
    it->fchecked = !it->fchecked;
    // Redrawn before the handler runs so the new state shows first; shift is reset afterwards so
    // the pressed look ends.
    redraw();
    if (os)
        os->absorbMouseUp(this);
    if (onCheck)
        onCheck(it);
    shift = Qt::NoButton;
    redraw();
}

void TPopMenu::choose(TPopMenuItem* it)
{
    // Ends the modal run in execute, which then reports fresult.
    fresult = it;
    dismissDialogue();
}

void TPopMenu::dismissDialogue()
{
    if (pd && pd->host() && dismissMan)
        dismissMan->clear(pd->host());
}

// Runs the item's children as a nested modal menu and passes a choice up; it needs children, no
// open sub-menu and a shown host.
void TPopMenu::openSub(TPopMenuItem* it, bool fromKeys)
{
    if (!it || it->count() == 0 || pm || !pd || !pd->host())
        return;
    hideSide();
    const QRect r(mapToGlobal(it->box.topLeft()), QSize(it->box.width(), it->h));
    TPopMenu sub(r);
    // The stack menu takes the item as root; externalroot keeps it from deleting the parent's
    // item.
    delete sub.root;
    sub.root = it;
    sub.externalroot = true;
    sub.isSub = true;
    // The sub-level always opens at its top, unscrolled.
    it->topIndex = 0;
    it->hasscroll = false;
    sub.fmax = fmax;
    sub.sidealigned = true;
    sub.onCheck = onCheck;
    // From the keyboard the first choosable child starts out hovered.
    if (fromKeys) {
        for (int i = 0; i < it->count(); ++i)
            if (sub.choosable(it->getitem(i))) {
                sub.startOver = it->getitem(i);
                break;
            }
    }
    pm = &sub;
    QPointer<TPopMenu> self(this);
    // The manager's handler is swapped for this run and put back afterwards; it closes the
    // sub-menu when the mouse comes back over this menu.
    TNotifyEvent previous = dismissMan ? dismissMan->onOverAncestor : TNotifyEvent();
    if (dismissMan) {
        dismissMan->onOverAncestor = [this](QObject*) {
            // Back over this menu: the sub-menu closes.
            if (!pm)
                return;
            pm->hideSide();
            pm->dismissDialogue();
            QPointer<TPopMenu> alive(this);
            // Lets the sub-menu's run wind down before over is touched; this menu may be gone by
            // then.
            QCoreApplication::processEvents();
            if (alive)
                over = nullptr;
        };
    }
    // Blocks until the sub-menu closes; as isSub it fires no handlers.
    const bool chosen = sub.execute();
    if (dismissMan)
        dismissMan->onOverAncestor = previous;
    if (!self)
        return;
    pm = nullptr;
    TPopMenuItem* res = sub.result();
    // Laid out again for this level: the sub-menu had made the items its own.
    if (chosen && res) {
        // The choice is taken over and this level closes too, so closing climbs level by level up
        // to the top execute, which fires onResult.
        fresult = res;
        dismissDialogue();
    } else {
        redraw();
        setFocus();
    }
}

// Moves topIndex one step at a time, laying out again each time, until the item lies within
// topIndex..fbottomIndex.
void TPopMenu::keepInView(TPopMenuItem* it)
{
    if (!root->hasscroll || !it)
        return;
    const int i = it->index();
    bool moved = false;
    while (i < root->topIndex && root->topIndex > 0) {
        --root->topIndex;
        layoutLevel(root, bm, false);
        moved = true;
    }
    while (i > fbottomIndex && root->topIndex < root->count() - 1) {
        ++root->topIndex;
        layoutLevel(root, bm, false);
        moved = true;
    }
    if (moved)
        resizeToImage();
}

void TPopMenu::keyPressEvent(QKeyEvent* e)
{
    const auto step = [this](int dir) {
        // With no hover, down starts before the first item and up after the last; the search skips
        // items that cannot be chosen and does not wrap around.
        int i = over ? over->index() : (dir > 0 ? -1 : root->count());
        for (i += dir; i >= 0 && i < root->count(); i += dir)
            if (choosable(root->getitem(i))) {
                TPopMenuItem* it = root->getitem(i);
                keepInView(it);
                setOver(it);
                return;
            }
    };
    switch (e->key()) {
    case Qt::Key_Down:
        step(1);
        break;
    case Qt::Key_Up:
        step(-1);
        break;
    case Qt::Key_Right:
        if (over && over->count() > 0)
            openSub(over, true);
        break;
    // Return, Enter and Space act like a click: open, toggle or choose.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!over)
            break;
        if (over->count() > 0)
            openSub(over, true);
        else if (onCheck)
            toggle(over);
        else
            choose(over);
        break;
    // Left closes only a sub-menu; Escape closes any level without a choice.
    case Qt::Key_Left:
        if (isSub)
            dismissDialogue();
        break;
    case Qt::Key_Escape:
        dismissDialogue();
        break;
    default:
        TCustomControl::keyPressEvent(e);
        return;
    }
    e->accept();
}

} // namespace widgets
