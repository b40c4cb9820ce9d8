/*
 * Shows a pop-up hint window: a frameless, always-on-top tool-tip with a label and an optional
 * picture. A caption is placed beside an owner box and flips to the other side at the screen's
 * edges. A picture can be shown alone or with a caption beneath it, and one-line captions come in
 * fixed-width and auto-width forms. The main window's flash guard is raised for each show and
 * hide. The control manager paints edit fields' left and right captions onto their parent window,
 * and swaps unit placeholder captions for the current unit names.
 */
#include "i_Edit_hint.h"
#include "i_Edit_fields.h"
#include "i_Font.h"
#include "i_base.h"
#include "i_gui.h"
#include "i_units.h"
#include "widgetslog.h"
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>

namespace widgets {

namespace {

constexpr TColor hintColour = 0xDCFFFF;   // pale yellow

// The main window's flash guard is up while a hint appears or hides.
struct FlashGuard {
    // Sets the flag on construction and clears it on destruction, so it stays up only for the
    // scope of one show or hide.
    FlashGuard()
    {
        if (mainGui)
            mainGui->flashFix = true;
    }
    ~FlashGuard()
    {
        if (mainGui)
            mainGui->flashFix = false;
    }
};

} // namespace

QString trimHintCaption(const QString& s)
{
    // Drops trailing NULs, line feeds, carriage returns and spaces: "Size \n" becomes "Size", and
    // an all-blank caption becomes empty.
    int n = static_cast<int>(s.size());
    while (n > 0) {
        const QChar c = s.at(n - 1);
        if (c != QChar(0) && c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QLatin1Char(' '))
            break;
        --n;
    }
    return s.left(n);
}

TPopHint::TPopHint(QWidget* aowner)
    : QWidget(aowner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // The hint appears without taking focus, so the window under it keeps the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    lab = new QLabel(this);
    // Moves over the caption are the hint's own.
    lab->setAttribute(Qt::WA_TransparentForMouseEvents);
    lab->setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Window, qcolour(hintColour));
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    lab->setPalette(p);
}

void TPopHint::setOpacity(double percent)
{
    // Percent becomes an alpha from 0 to 255, rounded and clamped: 50 gives 127.5, which rounds to
    // 128.
    falpha = static_cast<int>(std::lround(percent / 100.0 * 255.0));
    if (falpha < 0)
        falpha = 0;
    if (falpha > 255)
        falpha = 255;
    setWindowOpacity(falpha / 255.0);
}

void TPopHint::setLabelFont(double factor)
{
    lab->setFont(uiFont(int(std::lround(factor * uiFontsize()))));
}

int TPopHint::labelTextWidth(const QString& s) const
{
    return QFontMetrics(lab->font()).horizontalAdvance(s);
}

// Word-wraps the label at width and sizes it to the text: as wide as its widest line.
void TPopHint::wrapLabel(int width)
{
    lab->setWordWrap(true);
    // The 100000-pixel height leaves only the width to limit the wrapping.
    const QRect r = QFontMetrics(lab->font())
                        .boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap | Qt::AlignLeft, lab->text());
    lab->resize(qMin(width, r.width() + 1), r.height());
}

void TPopHint::appear()
{
    FlashGuard guard;
    QWidget::show();
    raise();
    update();
}

void TPopHint::show(int x, int y, const QString& c) { show(x, y, c, nullptr); }

void TPopHint::show(int x, int y, const QString& c, const QImage* pic) { show(QRect(x, y, 0, 0), c, pic); }

void TPopHint::show(const QRect& ownerbox, const QString& c) { show(ownerbox, c, nullptr); }

void TPopHint::show(const QRect& box, const QString& c, const QImage* pic)
{
    // An empty caption hides the hint and clears the stored caption, so the same text shows again
    // later.
    if (c.isEmpty()) {
        caption.clear();
        hide();
        return;
    }
    // When the same caption is asked for again, the window is neither moved nor redrawn, whatever
    // the box.
    if (c == caption)
        return;
    caption = c;
    jpeg = pic;
    setLabelFont(0.9);
    lab->setText(c);
    wrapLabel(uiPx(240));
    lab->move(uiPx(4), uiPx(1));
    lab->show();
    // The label sits 4 pixels in, with 4 pixels on the right, 1 above and 2 below.
    int w = lab->width() + uiPx(8);
    int h = lab->height() + uiPx(3);
    const QRect scr = screenRect();
    const int boxRight = box.x() + box.width();
    const int boxBottom = box.y() + box.height();
    // The hint goes right of the box, top-aligned. If it would pass the screen's width it goes to
    // the left instead: a box at x 900 and 50 wide with a hint 200 wide on a 1024 screen gives 950
    // + 200 > 1024, so left is 700.
    int left = boxRight;
    if (boxRight + w > scr.width())
        left = box.x() - w;
    int top = box.y();
    if (box.y() + h > scr.height())
        top = boxBottom - h;
    // The picture goes left of the label. The label shifts right by the picture's width plus 8,
    // and the window is at least the picture's height plus 8.
    if (pic && !pic->isNull()) {
        lab->move(pic->width() + uiPx(8), lab->y());
        w += pic->width() + uiPx(4);
        h = qMax(h, pic->height() + uiPx(8));
    }
    if (rightaligned)
        left -= w;
    setGeometry(left, top, w, h);
    // Clearing bm makes paintEvent draw jpeg, not a picture left from an earlier show.
    bm = nullptr;
    appear();
}

void TPopHint::show(QWidget* owner, int x, int y, const QString& c)
{
    if (c.isEmpty()) {
        hide();
        return;
    }
    // Coordinates are relative to owner when one is given. A visible hint is reused: it is
    // re-wrapped only for new text, then moved.
    const QPoint p = owner ? owner->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
    withborder = true;
    if (isVisible()) {
        if (c != caption)
            setFixedcaption(c);
        move(p);
    } else {
        show(p.x(), p.y(), c);
    }
}

void TPopHint::show(const QRect& box, const QImage* picture)
{
    if (!picture || picture->isNull())
        return;
    // Placed as a caption of the picture's size would be.
    const QRect scr = screenRect();
    const int w = picture->width(), h = picture->height();
    int left = box.x() + box.width();
    if (left + w > scr.width())
        left = box.x() - w;
    int top = box.y();
    if (box.y() + h > scr.height())
        top = box.y() + box.height() - h;
    if (rightaligned)
        left -= w;
    bm = picture;
    lab->hide();
    setGeometry(left, top, w, h);
    appear();
}

void TPopHint::showBelow(int x, int y, const QImage* picture)
{
    if (!picture || picture->isNull())
        return;
    bm = picture;
    lab->hide();
    setGeometry(x, y, picture->width(), picture->height());
    appear();
}

void TPopHint::showBelow(int x, int y, const QImage* picture, const QString& c)
{
    if (!picture || picture->isNull())
        return;
    const bool changedPicture = picture != bm;
    bm = picture;
    int h = picture->height();
    if (!c.isEmpty()) {
        setLabelFont(0.7);
        lab->setText(c);
        lab->setWordWrap(true);
        // The caption is wrapped to the picture's width less 4 pixels and placed under it, and the
        // window grows by the label's height plus 3.
        const int lw = qMax(1, picture->width() - uiPx(4));
        const QRect r = QFontMetrics(lab->font()).boundingRect(QRect(0, 0, lw, 100000), Qt::TextWordWrap, c);
        lab->setGeometry(uiPx(2), picture->height() + uiPx(1), lw, r.height());
        lab->show();
        h = picture->height() + lab->height() + uiPx(3);
    } else {
        lab->hide();
    }
    setGeometry(x, y, picture->width(), h);
    if (changedPicture)
        update();
    appear();
}

void TPopHint::showFixedwidth(int x, int y, const QString& raw, int w)
{
    const QString c = trimHintCaption(raw);
    if (c.isEmpty()) {
        hide();
        return;
    }
    setLabelFont(0.9);
    lab->setWordWrap(false);
    // A width of 0 means the text's width plus 10 pixels. fwidth is the label's width, 8 less than
    // the window's.
    if (w == 0)
        w = labelTextWidth(c) + uiPx(10);
    fwidth = w - uiPx(8);
    lab->setText(c);
    lab->setGeometry(uiPx(4), uiPx(1), fwidth, QFontMetrics(lab->font()).height());
    lab->show();
    bm = nullptr;
    setGeometry(x, y, w, lab->height() + uiPx(3));
    appear();
    // This stores the caption, which lets showAutoWidth skip an unchanged text.
    setFixedcaption(c);
}

void TPopHint::showAutoWidth(int x, int y, const QString& raw)
{
    // The first call sizes the hint to its text. Later calls keep x, follow y, and resize only
    // when the caption changes.
    if (!isVisible()) {
        showFixedwidth(x, y, raw, 0);
        return;
    }
    move(this->x(), y);
    const QString c = trimHintCaption(raw);
    if (c == caption)
        return;
    caption = c;
    fwidth = labelTextWidth(c) + uiPx(2);
    lab->setText(c);
    lab->resize(fwidth, lab->height());
    // No pumping here: the width takes effect at once and the window repaints on its own.
    resize(fwidth + uiPx(8), height());
}

void TPopHint::setFixedcaption(const QString& c)
{
    caption = c;
    lab->setText(c);
    wrapLabel(fwidth > 0 ? fwidth : uiPx(240));
    int w = width();
    const int want = lab->width() + uiPx(8);
    // The width is kept while it is at most 10 pixels above what is needed, to avoid jitter: a
    // width of 120 against 115 stays, while a need of 130 sets 130.
    if (w < want || w > want + 10)
        w = want;
    int left = x();
    const QRect wa = Tos::workarea();
    // The hint is pulled left so that its right edge stays inside the work area.
    if (wa.isValid() && left + w > wa.x() + wa.width())
        left = wa.x() + wa.width() - w;
    setGeometry(left, y(), w, lab->height() + uiPx(3));
    update();
}

void TPopHint::hide()
{
    // An already hidden hint is left alone, without raising the guard.
    if (!isVisible())
        return;
    FlashGuard guard;
    QWidget::hide();
    caption.clear();
    lab->clear();
    // The stored caption and width are reset, so the next show lays the hint out from scratch.
    fwidth = 0;
    closeOnMouse = false;
}

void TPopHint::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), qcolour(hintColour));
    // A picture set by the picture shows takes priority over the caption's picture, which is drawn
    // at 4, 4.
    if (bm && !bm->isNull())
        p.drawImage(0, 0, *bm);
    else if (jpeg && !jpeg->isNull())
        p.drawImage(uiPx(4), uiPx(4), *jpeg);
    if (withborder) {
        p.setPen(Tos::dottedpen(clBlack));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TPopHint::mouseMoveEvent(QMouseEvent* e)
{
    // With closeOnMouse the first move hides the hint; the handler still receives the move.
    if (closeOnMouse)
        hide();
    if (onMouseMove) {
        const QPoint at = e->position().toPoint();
        onMouseMove(this, e->modifiers(), at.x(), at.y());
    }
    QWidget::mouseMoveEvent(e);
}

void TPopHint::mousePressEvent(QMouseEvent* e)
{
    if (onMouseDown)
        onMouseDown(this);
    QWidget::mousePressEvent(e);
}

void TPopHint::leaveEvent(QEvent* e)
{
    // Leaving hides the hint only when a mouse-down handler is set, and it drops the picture.
    if (onMouseDown) {
        hide();
        bm = nullptr;
    }
    QWidget::leaveEvent(e);
}

// ---- control manager ----

namespace {
// controlMan points here until finalizeControlMan sets it to null.
TcontrolMan theControlMan;   // holds no state: one for the whole run
} // namespace

TcontrolMan* controlMan = &theControlMan;

void finalizeControlMan() { controlMan = nullptr; }

// Placeholder captions become unit names: the singular forms give the short name, the plural forms
// the long one. Without units, and for any other text, the caption comes back unchanged.
QString TcontrolMan::unitCaption(const QString& c)
{
    if (!units)
        return c;
    if (c == QLatin1String("area unit"))
        return units->shortUnitName(units->AreaUnits);
    if (c == QLatin1String("area units"))
        return units->LongUnitName(units->AreaUnits);
    if (c == QLatin1String("linear unit"))
        return units->LinearUnitStr();
    if (c == QLatin1String("linear units"))
        return units->LongUnitsName(units->LinearUnits);
    if (c == QLatin1String("paper unit"))
        return units->shortUnitName(units->PaperUnits);
    if (c == QLatin1String("paper units"))
        return units->LongUnitName(units->PaperUnits);
    return c;
}

void TcontrolMan::paint(QWidget* win, QPainter* canvas)
{
    if (!win || !canvas || !fontMan)
        return;
    // Only direct children that are Tedit fields are painted, on the window's canvas; a right
    // caption goes through unitCaption first.
    for (QObject* o : win->children()) {
        auto* e = qobject_cast<Tedit*>(o);
        if (!e)
            continue;
        if (!e->leftCaption.isEmpty())
            fontMan->CaptionL(canvas, e, e->leftCaption);
        if (!e->rightCaption.isEmpty())
            fontMan->CaptionR(canvas, e, unitCaption(e->rightCaption));
    }
}

int TcontrolMan::left(QWidget* control)
{
    // A field starts 4 pixels in, plus its left caption's width and 4 more when it has one.
    int r = uiPx(4);
    auto* e = qobject_cast<Tedit*>(control);
    if (e && !e->leftCaption.isEmpty()) {
        const QFont f = uiFont();
        r += QFontMetrics(f).horizontalAdvance(e->leftCaption) + uiPx(4);
    }
    return r;
}

} // namespace widgets
