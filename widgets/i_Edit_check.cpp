#include "i_Edit_check.h"
#include "i_Edit_glyphs.h"
#include "i_Edit_wait.h"
#include "widgetslog.h"

#include "i_Font.h"
#include "i_base.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace widgets {

namespace {

int gp(int pixels) { return os ? os->gp(pixels) : pixels; }
int interfaceFontsize() { return os ? os->fontsize() : 8; }
QString interfaceFont() { return os ? os->fontname() : QStringLiteral("Open Sans"); }

constexpr TColor maroon = 0x000080;

} // namespace

TcheckBox::TcheckBox(QWidget* aowner) : TCustomControl(aowner)
{
    fauto = true;
    fenabled = true;
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(gp(100), gp(16));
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

int TcheckBox::NaturalWidth() const
{
    int w = 0;
    if (!fcaption.isEmpty() && fontMan)
        w = fontMan->TextWidth(interfaceFont(), interfaceFontsize(), fcaption);
    if (w <= 0)
        w = gp(150);
    return std::max(w + gp(15), gp(18));
}

int TcheckBox::NaturalHeight() const
{
    if (fauto || !fontMan)
        return gp(18);
    QPainter* c = fontMan->refCanvas(interfaceFont(), interfaceFontsize());
    const int h = c ? fontMan->WordWrap(c, 0, 0, width() - gp(18), fcaption, false) : 0;
    return std::max(h + gp(8), gp(18));
}

int TcheckBox::markCode() const
{
    const Tglyph g = fvarious  ? (asRadio ? glyph::radioVarious : glyph::checkVarious)
                     : fchecked ? (asRadio ? glyph::radioOn : negative ? glyph::checkNegative : glyph::checkOn)
                                : (asRadio ? glyph::radioOff : glyph::checkOff);
    return g.code;
}

TColor TcheckBox::markColour() const
{
    if (!fenabled)
        return clSilver;
    if (fvarious)
        return variousColour;
    if (!fchecked)
        return 0x0000A0;
    return negative ? maroon : TColor(0x00C800);
}

void TcheckBox::resizeRule()
{
    if (fresizing)
        return;
    fresizing = true;
    if (fauto) {
        const int w = NaturalWidth();
        if (rightaligned)
            setGeometry(x() + width() - w, y(), w, height());
        else
            resize(w, height());
    }
    fresizing = false;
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
        if (fcolour == 0 && parentWidget())
            setColour(tcolour(parentWidget()->palette().color(parentWidget()->backgroundRole())));
        const int w = fauto ? NaturalWidth() : width();
        const int h = height();
        if (w <= 1 || h <= 0)
            return;
        if (bm.size() != QSize(w, h))
            bm = QImage(w, h, QImage::Format_RGB32);
        if (bm.isNull())
            return;
        bm.fill(qcolour(fcolour));
        QPainter c(&bm);
        c.setFont(makeFont(interfaceFont(), interfaceFontsize()));
        c.setPen(qcolour(fenabled ? clBlack : clSilver));
        if (fontMan) {
            if (rightaligned) {
                setTextAlign(&c, TA_RIGHT);
                fontMan->VCentredText(&c, w - gp(14), h / 2, fcaption);
            } else if (fauto) {
                setTextAlign(&c, TA_LEFT);
                const qsizetype bracket = fcaption.indexOf(QLatin1Char('['));
                if (fenabled && bracket >= 0) {
                    const QString head = fcaption.left(bracket);
                    fontMan->VCentredText(&c, gp(14), h / 2, head);
                    c.setPen(qcolour(clBlue));
                    fontMan->VCentredText(&c, gp(14) + canvasTextWidth(&c, head), h / 2, fcaption.mid(bracket));
                } else {
                    fontMan->VCentredText(&c, gp(14), h / 2, fcaption);
                }
            } else {
                setTextAlign(&c, TA_LEFT);
                fontMan->WordWrap(&c, gp(14), gp(4), w - gp(18), fcaption, true);
            }
        }
        c.setFont(makeFont(QStringLiteral("Wingdings"), os ? os->ArialFontSize(9) : 9));
        c.setPen(qcolour(markColour()));
        const QString mark = glyphCode({Tface::wingdings, markCode()});
        if (fontMan) {
            if (rightaligned)
                fontMan->drawVerticallyCentredText(&c, mark, w, h / 2, TA_RIGHT);
            else if (fauto)
                fontMan->drawVerticallyCentredText(&c, mark, 0, h / 2, TA_LEFT);
            else {
                setTextAlign(&c, TA_LEFT);
                fontMan->TopTextOut(&c, 0, gp(3), mark);
            }
        }
        indent = gp(14);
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
}

void TcheckBox::mouseReleaseEvent(QMouseEvent*)
{
    fchecked = !fchecked;
    redraw();
    if (onClick)
        onClick(this);
}

bool TcheckBox::event(QEvent* event)
{
    // The box measures itself on every redraw: the rescale event needs no answer.
    if (event->type() == QEvent::Type(rescaleEventType))
        return true;
    return TCustomControl::event(event);
}

} // namespace widgets
