/*
 * Draws a check box, or a radio item when asRadio is set, into the cached image bm and copies that
 * image onto the widget in paintEvent. Setters store their field, then either redraw or run
 * resizeRule, which fits an autosized box to its natural width and then redraws. The fresizing
 * flag stops the resize event that fitWidth causes from running the rule again. redraw paints the
 * caption left-aligned, right-aligned or word-wrapped, then a Wingdings mark whose character comes
 * from markCode and whose colour comes from markColour. A click, a press key or toggle flips the
 * state, redraws and fires onClick.
 */
#include "i_Edit_check.h"
#include "i_Edit_glyphs.h"
#include "i_Edit_wait.h"
#include "widgetslog.h"

#include "i_Font.h"
#include "i_base.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace widgets {

namespace {

constexpr TColor maroon = 0x000080;

} // namespace

TcheckBox::TcheckBox(QWidget* aowner) : TCustomControl(aowner)
{
    fauto = true;
    fenabled = true;
    // paintEvent fills the whole rectangle before drawing, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::TabFocus);
    trackFocusFrame(this);
    resize(uiPx(100), uiPx(16));
}

void TcheckBox::setCaption(const QString& value)
{
    fcaption = value;
    resizeRule();
}

void TcheckBox::setChecked(bool value)
{
    fchecked = value;
    redraw();
}

void TcheckBox::setAutosize(bool value)
{
    fauto = value;
    resizeRule();
}

void TcheckBox::setEnabled(bool value)
{
    fenabled = value;
    QWidget::setEnabled(value);
    redraw();
}

void TcheckBox::setVarious(bool value)
{
    fvarious = value;
    redraw();
}

void TcheckBox::setColour(TColor value)
{
    fcolour = value;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, qcolour(value));
    setPalette(pal);
}

// Caption width plus uiPx(15) for the mark. An empty caption, a missing font manager or a zero
// measurement falls back to uiPx(150). At scale 1, a 60-pixel caption gives 75.
int TcheckBox::NaturalWidth() const
{
    int w = 0;
    if (!fcaption.isEmpty() && fontMan)
        w = fontMan->TextWidth(uiFontname(), uiFontsize(), fcaption);
    if (w <= 0)
        w = uiPx(150);
    return std::max(w + uiPx(15), uiPx(18));
}

// An autosized box is always one line of uiPx(18). Otherwise the caption is wrapped to the width
// left after the mark's uiPx(18), and uiPx(8) of padding is added.
int TcheckBox::NaturalHeight() const
{
    if (fauto || !fontMan)
        return uiPx(18);
    QPainter* c = fontMan->refCanvas(uiFontname(), uiFontsize());
    const int h = c ? fontMan->WordWrap(c, 0, 0, width() - uiPx(18), fcaption, false) : 0;
    return std::max(h + uiPx(8), uiPx(18));
}

int TcheckBox::markCode() const
{
    // The mixed state wins over checked. negative changes only a checked check box; a checked
    // radio item ignores it.
    const Tglyph g = fvarious  ? (asRadio ? glyph::radioVarious : glyph::checkVarious)
                     : fchecked ? (asRadio ? glyph::radioOn : negative ? glyph::checkNegative : glyph::checkOn)
                                : (asRadio ? glyph::radioOff : glyph::checkOff);
    return g.code;
}

TColor TcheckBox::markColour() const
{
    // Disabled wins over mixed, and mixed wins over checked, so a disabled mixed box is silver.
    if (!fenabled)
        return clSilver;
    if (fvarious)
        return variousColour;
    if (!fchecked)
        return 0x0000A0;
    return negative ? maroon : TColor(0x00C800);
}

void TcheckBox::fitWidth()
{
    if (fresizing || !fauto)
        return;
    // The flag is set around the geometry change because resizing sends resizeEvent, and
    // resizeRule returns early while the flag is set.
    fresizing = true;
    const int w = NaturalWidth();
    if (w != width()) {
        // The right edge stays put. With x 100, width 80 and a new width of 60, the box moves to x
        // 120.
        if (rightaligned)
            setGeometry(x() + width() - w, y(), w, height());
        else
            resize(w, height());
    }
    fresizing = false;
}

void TcheckBox::resizeRule()
{
    if (fresizing)
        return;
    fitWidth();
    redraw();
}

void TcheckBox::resizeEvent(QResizeEvent* event)
{
    TCustomControl::resizeEvent(event);
    resizeRule();
}

void TcheckBox::redraw()
{
    try {
        // A colour of 0 means the parent's background. setColour stores the colour it finds, so
        // the lookup repeats only while that stored value is still 0.
        if (fcolour == 0 && parentWidget())
            setColour(tcolour(parentWidget()->palette().color(parentWidget()->backgroundRole())));
        // The box takes the width of what it draws: after a font change the caption would be
        // cut at the old width.
        fitWidth();
        const int w = fauto ? NaturalWidth() : width();
        const int h = height();
        // A box too small to hold anything keeps its old image.
        if (w <= 1 || h <= 0)
            return;
        if (bm.size() != QSize(w, h))
            bm = QImage(w, h, QImage::Format_RGB32);
        if (bm.isNull())
            return;
        bm.fill(qcolour(fcolour));
        QPainter c(&bm);
        c.setFont(makeFont(uiFontname(), uiFontsize()));
        c.setPen(qcolour(fenabled ? clBlack : clSilver));
        if (fontMan) {
            if (rightaligned) {
                setTextAlign(&c, TA_RIGHT);
                fontMan->VCentredText(&c, w - uiPx(14), h / 2, fcaption);
            } else if (fauto) {
                setTextAlign(&c, TA_LEFT);
                // Only an enabled, autosized, left-aligned caption is split: the text from the
                // first '[' onward is drawn in blue after the head.
                const qsizetype bracket = fcaption.indexOf(QLatin1Char('['));
                if (fenabled && bracket >= 0) {
                    const QString head = fcaption.left(bracket);
                    fontMan->VCentredText(&c, uiPx(14), h / 2, head);
                    c.setPen(qcolour(clBlue));
                    fontMan->VCentredText(&c, uiPx(14) + canvasTextWidth(&c, head), h / 2, fcaption.mid(bracket));
                } else {
                    fontMan->VCentredText(&c, uiPx(14), h / 2, fcaption);
                }
            } else {
                setTextAlign(&c, TA_LEFT);
                fontMan->WordWrap(&c, uiPx(14), uiPx(4), w - uiPx(18), fcaption, true);
            }
        }
        c.setFont(makeFont(QStringLiteral("Wingdings"), os ? os->ArialFontSize(9) : 9));
        c.setPen(qcolour(markColour()));
        const QString mark = glyphCode({Tface::wingdings, markCode()});
        if (fontMan) {
            if (rightaligned) {
                // the mark's ink ends at the right edge, its smoothed border still inside the box
                setTextAlign(&c, TA_LEFT | TA_TOP);
                const QRectF ink = canvasTextPath(&c, 0, 0, mark).boundingRect();
                // The glyph's ink box is measured at the origin, and the x offset is chosen so the
                // ink's right edge lands on the last pixel column.
                fontMan->drawVerticallyCentredText(&c, mark, w - 1 - int(std::ceil(ink.right())), h / 2, TA_LEFT);
            }
            else if (fauto)
                fontMan->drawVerticallyCentredText(&c, mark, 0, h / 2, TA_LEFT);
            else {
                setTextAlign(&c, TA_LEFT);
                fontMan->TopTextOut(&c, 0, uiPx(3), mark);
            }
        }
        // The caption starts after the uiPx(14) the mark occupies.
        indent = uiPx(14);
        update();
    } catch (...) {
        // Only allocating the box's image can throw; the box keeps its last picture.
        qCInfo(lcWidgets) << "TcheckBox: redraw failed";
    }
}

void TcheckBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), qcolour(fcolour));
    if (!bm.isNull())
        p.drawImage(0, 0, bm);
    if (showsFocusFrame(this))
        drawFocusFrame(p, rect());
}

void TcheckBox::toggle()
{
    // The state flips before onClick fires, so the handler reads the new value.
    fchecked = !fchecked;
    redraw();
    if (onClick)
        onClick(this);
}

void TcheckBox::mouseReleaseEvent(QMouseEvent*)
{
    toggle();
}

void TcheckBox::keyPressEvent(QKeyEvent* event)
{
    if (isPressKey(event)) {
        toggle();
        return;
    }
    TCustomControl::keyPressEvent(event);
}

bool TcheckBox::event(QEvent* event)
{
    // The interface magnification changed: the box measures and draws itself anew.
    if (event->type() == QEvent::Type(rescaleEventType)) {
        redraw();
        return true;
    }
    return TCustomControl::event(event);
}

} // namespace widgets
