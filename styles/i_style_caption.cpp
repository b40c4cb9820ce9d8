// Captions: text, panel, symbol and leader placed about an anchor point.
#include "i_base.h"
#include "i_message.h"
#include "i_style.h"
#include "i_style_draw.h"
#include "i_style_text.h"
#include "i_symbol.h"
#include <QPainter>
#include <QRegularExpression>
#include <cmath>
#include <numbers>

// A new caption carries no symbol until a loaded record supplies one.
TcaptionDraw::TcaptionDraw()
    : panel(std::make_unique<TrectPanel>()), text(std::make_unique<TtextDraw>()),
      symbol(std::make_unique<TsymbolDraw>())
{
    symbol->symbolType = QStringLiteral("none");
}

TcaptionDraw::~TcaptionDraw() = default;

void TcaptionDraw::setCaption(const QString& value)
{
    // lines as a string list takes a text: CR LF, CR or LF each end a line; a last empty line is none
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    list = value.split(breaks);
    // Example: "a\r\nb\n" splits into "a", "b" and "", and the trailing empty entry is dropped,
    // which leaves two lines.
    if (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
    // With justSymbol set, place draws only the symbol and returns an empty rectangle.
    justSymbol = value.isEmpty() || value == QLatin1String("just_symbol");
}

void TcaptionDraw::load(TcaptionData* cap)
{
    TstyleMan* sm = ensureStyleMan();
    // A null record resets the caption to location 1 with zero offsets and rotation, cleared parts
    // and no symbol.
    if (!cap) {
        labeloffsetX = labelOffsetY = arrowx = arrowy = rotation = 0;
        location = 1;
        text->clear();
        panel->clear();
        symbol->clear();
        symbol->symbolType = QStringLiteral("none");
        hjustify = vjustify = 0;
        chart.clear();
        return;
    }
    text->load(cap->font.get());
    panel->load(cap->panel.get());
    // The symbol is reset before loading, so a record without a symbol does not keep the previous
    // caption's symbol.
    symbol->clear();
    symbol->symbolType = QStringLiteral("none");
    if (cap->symbol)
        symbol->load(cap->symbol.get());
    location = cap->location;
    lineJustify = cap->lineJustify;
    labeloffsetX = cap->labeloffsetX;
    arrowx = cap->arrowx;
    arrowy = cap->arrowy;
    rotation = cap->rotation;
    // Without an objectTypeOf hook the type counts as 0. Type 1 takes the point label offset, and
    // every other type takes the ordinary offset.
    const int obType = styleRecords::objectTypeOf ? styleRecords::objectTypeOf(cap->fsd) : 0;
    labelOffsetY = obType == 1 ? cap->pointLabelOffsetY : cap->labelOffsetY;
    panel->tipsize = sm->PixelWidth(cap->tipsize);
    panel->arrowType = cap->arrowType;
    panel->arrowPath = cap->arrowPath;
    hjustify = cap->font ? cap->font->hJustify : 0;
    vjustify = cap->font ? cap->font->vjustify : 0;
}

// noTip as tipx means no tip. All draw and measure overloads go through place, and measuring only
// suppresses the panel and symbol and is passed on to the text.
QRect TcaptionDraw::draw(QPainter* canvas, int xi, int yi) { return place(canvas, xi, yi, noTip, 0, 0, 0, 0, false); }

QRect TcaptionDraw::draw(QPainter* canvas, int xi, int yi, int tipx, int tipy)
{
    return place(canvas, xi, yi, tipx, tipy, 0, 0, 0, false);
}

QRect TcaptionDraw::draw(QPainter* canvas, int xi, int yi, int tipx, int tipy, double rotation, double offsety,
                         double offsetpercent)
{
    return place(canvas, xi, yi, tipx, tipy, rotation, offsety, offsetpercent, false);
}

QRect TcaptionDraw::measure(QPainter* canvas, int xi, int yi, int tipx, int tipy, double rotation, double offsety,
                            double offsetpercent)
{
    return place(canvas, xi, yi, tipx, tipy, rotation, offsety, offsetpercent, true);
}

void TcaptionDraw::drawSymbol(QPainter* canvas, int xi, int yi, int tipx, int tipy)
{
    if (tipx != noTip)
        symbol->Draw(canvas, tipx, tipy);
    else
        symbol->Draw(canvas, xi, yi);
}

QRect TcaptionDraw::place(QPainter* canvas, int xi, int yi, int tipx, int tipy, double rot, double offsety,
                          double offsetpercent, bool measuring)
{
    if (!canvas || !canvas->isActive())
        return {};
    canvas->setBackgroundMode(Qt::TransparentMode);
    TstyleMan* sm = ensureStyleMan();
    const bool hasTip = tipx != noTip;

    // the symbol alone
    if (justSymbol || symbol->symbolType == QLatin1String("split circle")) {
        // For symbol uid 20, the first caption line becomes the font name and pendingArea / 10000
        // becomes the character with two decimals, so 25000 shows 2.5.
        if (symbol->symb && symbol->symb->uid == 20) {
            if (!list.isEmpty())
                symbol->symb->fontname = list.first();
            const double area = sm->pendingArea / 10000;
            symbol->symb->ch = os ? os->DoubleToStr(area, 2) : Tos::DoubleToStr(area, 2, QLatin1Char('.'));
        }
        if (!measuring)
            drawSymbol(canvas, xi, yi, tipx, tipy);
        return {};
    }

    const int textHeight = sm->PixelWidth(text->height);
    const QString value = caption();
    QPoint anchor(xi, yi);
    QRect box;
    // A panel, tip or offset needs the text's size first, so the text is measured at the anchor
    // with no rotation.
    if (panel->backType != 0 || hasTip || offsetpercent != 0 || offsety != 0) {
        // measured unturned and centred on the anchor
        text->list = &list;
        const bool readable = text->Draw(canvas, Tpoints{anchor}, textHeight, 0, 0, 0, value, nullptr, nullptr, 0,
                                         Txyvalues(), true);
        text->list = nullptr;
        // Text that cannot be laid out leaves only the symbol, with an empty extent.
        if (!readable) {
            if (!measuring)
                drawSymbol(canvas, xi, yi, tipx, tipy);
            return {};
        }
        box = text->extent();
        // The horizontal margin is added on both sides, and the vertical margin is uneven: vmargin
        // 10 adds 6 above and 12 below.
        if (panel->backType != 0)
            box.adjust(-panel->hmargin, -roundEven(0.6 * panel->vmargin), panel->hmargin,
                       roundEven(1.2 * panel->vmargin));
        // Example: offsety 0, offsetpercent 50 and a box height of 40 give q = 20 pixels.
        const double q = offsety + offsetpercent * box.height() / 100;
        const double sn = std::sin(rot), cs = std::cos(rot);
        double dx = 0, dy = 0;
        // Location 1 shifts along the turned direction by half the width plus q (forward for
        // hjustify 1, back for 2) and across by half the height for vjustify 100 or 500. Locations
        // 3 and 4 push q across, and 5 and 6 push half the width plus q along. For example,
        // location 6 at rotation 0 with width 100 and q 0 gives dx 50.
        switch (location) {
        case 1: {
            const double o = box.width() / 2.0 + q;
            if (hjustify == 1) {
                dx = std::nearbyint(cs * o);
                dy = std::nearbyint(o * sn);
            } else if (hjustify == 2) {
                dx = -std::nearbyint(cs * o);
                dy = -std::nearbyint(o * sn);
            }
            const double r = box.height() / 2.0;
            if (vjustify == 100) {
                dx += std::nearbyint(sn * r);
                dy -= std::nearbyint(r * cs);
            } else if (vjustify == 500) {
                dx -= std::nearbyint(sn * r);
                dy += std::nearbyint(r * cs);
            }
            break;
        }
        case 3:
            dx = std::nearbyint(q * sn);
            dy = -std::nearbyint(q * cs);
            break;
        case 4:
            dx = -std::nearbyint(q * sn);
            dy = std::nearbyint(q * cs);
            break;
        case 5:
        case 6: {
            const double o = box.width() / 2.0 + q;
            const double sign = location == 5 ? -1 : 1;
            dx = sign * std::nearbyint(cs * o);
            dy = sign * std::nearbyint(o * sn);
            break;
        }
        default:
            break;
        }
        // a rotation or offset that is no number cannot place the caption: it stays at the anchor
        if (!std::isfinite(dx) || !std::isfinite(dy) || std::abs(dx) > 1e8 || std::abs(dy) > 1e8) {
            showValues(QStringLiteral("a"), rot, offsety, offsetpercent, location);
            dx = dy = 0;
        }
        const QPoint d(roundEven(dx), roundEven(dy));
        anchor += d;
        box.translate(d);
        if (!measuring) {
            const QPoint tip(tipx, tipy);
            // A tip is passed only when one is given and it differs from the anchor, so the panel
            // draws no pointer onto itself.
            panel->Draw(canvas, box, rot, hasTip && tip != QPoint(xi, yi) ? &tip : nullptr);
            drawSymbol(canvas, xi, yi, tipx, tipy);
        }
    }

    // the text, kept upright
    double upright = rot;
    // Angles beyond a quarter turn are flipped by pi so the text never reads upside down: 2.0
    // becomes about -1.14.
    if (std::abs(upright) > std::numbers::pi / 2)
        upright += upright > 0 ? -std::numbers::pi : std::numbers::pi;
    text->list = &list;
    text->Draw(canvas, Tpoints{anchor}, textHeight, 0, 0, upright, value, nullptr, nullptr, 0, Txyvalues(), measuring);
    text->list = nullptr;
    // Without a panel the text's own extent is the caption's extent; with one, the panel box is.
    return panel->backType == 0 ? text->extent() : box;
}
