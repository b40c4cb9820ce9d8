// Style previews: a small sample of the current style in a box, and a colour range as a strip of
// its bands.
#include "i_style.h"
#include "i_Font.h"
#include "i_Geom.h"
#include "i_base.h"
#include "i_colour_range.h"
#include "i_gradient.h"
#include "i_message.h"
#include "i_style_def.h"
#include "i_style_draw.h"
#include "i_style_filldraw.h"
#include "i_style_text.h"
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace {

// The colour is built from the three bytes of TColor as an opaque QColor.
QColor qcolour(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

constexpr TColor kSilver = 0xC0C0C0;
constexpr TColor kMidGray = 0x808080;

// The grey of a colour for disabled previews: each byte divided by 3, summed and rounded (range
// cells truncate instead). No colour stays no colour.
TColor grayOf(TColor c, bool truncate = false)
{
    if (c < 0 || c == clNone) return c;
    // Each byte is divided before summing. For example, (200,100,0) gives 66.67 + 33.33 + 0 = 100.
    const double mean = GetRValue(c) / 3.0 + GetGValue(c) / 3.0 + GetBValue(c) / 3.0;
    const int g = std::min(255, truncate ? int(mean) : roundEven(mean));
    // The same grey byte goes into all three channels.
    return TColor(g + 256 * g + 65536 * g);
}

// The style's own (or inherited) definition asks for a caption symbol.
bool hasCaptionSymbol(const Tstyledef* sd, bool withBasedOn)
{
    const QString key = QStringLiteral("caption.symbol.type");
    // This is a plain substring test over the definition lines joined by newlines, so the key
    // anywhere in a line counts.
    if (sd->thisdef.join(QLatin1Char('\n')).contains(key)) return true;
    return withBasedOn && sd->basedondef.join(QLatin1Char('\n')).contains(key);
}

// Without os, this falls back to 96 / 25.4, about 3.78 pixels per millimetre.
double screenPpmm() { return os ? os->screenPPMM() : 96 / 25.4; }

}  // namespace

// The border is drawn unless fillOnly is set, and the preview is always enabled.
bool TstyleMan::Patch(QPainter* canvas, const QRect& box, double ppmm) { return Patch(canvas, box, ppmm, !fillOnly, true); }

bool TstyleMan::Patch(QPainter* canvas, const QRect& box, double aPpmm, bool withborder, bool enabled)
{
    if (!canvas) return false;
    bool result = false;
    // ppmm is stored on the manager and stays set after the call.
    ppmm = aPpmm;
    Tstyledef* sd = fstyleDef;
    const int left = box.left(), top = box.top(), right = box.left() + box.width(), bottom = box.top() + box.height();
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    // Object types other than 1, 2, 6, 20 and 53 draw nothing and return false. DefaultCanvas
    // still runs for them.
    switch (sd->obType) {
    case 1:   // point: the symbol at the centre, as high as the box unless shown at its real size
        symbol->load(sd->Symbol.get());
        // Without actual-size points, the symbol size becomes the box height in pixels.
        if (!actualSizePointsInPatch) symbol->size = box.height();
        if (!enabled) symbol->colour = grayOf(symbol->colour);
        symbol->Draw(canvas, cx, cy);
        result = true;
        break;
    case 2: {   // line: one period of a sine across the box, or a straight line
        Tpoints pts;
        if (sd->straightPreview) {
            pts = {QPoint(left, cy), QPoint(right, cy)};
        } else {
            // Thirteen points span the width, one full sine period. For example, a 120 × 40 box at
            // the origin gives x steps of 10 and y from 10 to 30.
            for (int i = 0; i <= 12; ++i)
                pts.emplace_back(left + roundEven(i * (right - left) / 12.0),
                                 roundEven((bottom - top) * std::sin(i * std::numbers::pi / 6) / 4 + (top + bottom) / 2.0));
        }
        line->load(sd);
        if (!enabled && line->base) line->base->colour = grayOf(line->base->colour);
        line->Draw(canvas, pts, false);
        if (hasCaptionSymbol(sd, false)) {
            // setCaption is called again after load, so the caption ends as just_symbol whatever
            // the loaded record holds.
            caption->setCaption(QStringLiteral("just_symbol"));
            caption->load(sd->cap.get());
            caption->setCaption(QStringLiteral("just_symbol"));
            int x = cx, y = cy;
            // At 50 the symbol stays at the box centre; other values move the point along the
            // drawn path with LinePercentPoint.
            if (sd->cap && sd->cap->lineJustify != 50) ensureLineMan().LinePercentPoint(x, y, pts, sd->cap->lineJustify);
            if (!enabled) caption->symbol->colour = grayOf(caption->symbol->colour);
            caption->draw(canvas, x, y);
        }
        result = true;
        break;
    }
    case 6: case 53:
        result = patchArea(canvas, box, withborder, enabled);
        break;
    case 20:   // text: the style's caption at half the box height
        text->load(sd->Text.get());
        if (!enabled) text->colour = grayOf(text->colour);
        text->Draw(canvas, cx, cy, box.height() / 2, sd->caption, &box);
        result = true;
        break;
    default: break;
    }
    DefaultCanvas(canvas);
    return result;
}

// Polygons (6) fill the box; compound styles (53) fill its left half and show their symbol in the
// right half. Area previews cap an edge at 4 mm and a caption symbol at 8 mm in the style's own
// records: callers pass a resolved copy of a style, never a stored definition.
bool TstyleMan::patchArea(QPainter* canvas, const QRect& box, bool withborder, bool enabled)
{
    Tstyledef* sd = fstyleDef;
    const int left = box.left(), top = box.top(), right = box.left() + box.width(), bottom = box.top() + box.height();
    int rRight = right;
    // A compound style fills the left half; the right half is kept for its symbol.
    if (sd->obType == 53) rRight = (left + right) / 2;
    const QRect r(QPoint(left, top), QPoint(rRight - 1, bottom - 1));
    const char* marker = "a";
    try {
        Tpoints outline;
        bool ellipse = false;
        TFillData* fd = sd->Fill.get();
        // A partial opacity (1 to 99) or a fill type other than 1 goes through the fill drawer.
        // Otherwise a solid colour is painted.
        if (fd && ((fd->opacity >= 1 && fd->opacity <= 99) || fd->filltype != 1)) {
            fill->view = nullptr;
            if (fd->edgewidth > 4) fd->edgewidth = 4;
            fill->load(sd);
            if (!enabled) fill->colour = grayOf(fill->colour);
            canvas->save();
            canvas->setClipRect(r, Qt::IntersectClip);
            marker = "b";
            if (withborder && !sd->rectangularPreview) {
                // 25 points round the whole box, the first repeated at the end.
                for (int i = 0; i <= 24; ++i)
                    outline.emplace_back(roundEven((right - left) * std::cos(i * std::numbers::pi / 12) / 2 + (left + right) / 2),
                                         roundEven((bottom - top) * std::sin(i * std::numbers::pi / 12) / 2 + (top + bottom) / 2.0));
                // The ellipse is added to the clip on top of r, so a compound style's ellipse is
                // still cut to the left half.
                QPainterPath path;
                path.addPolygon(QPolygonF(QPolygon(QList<QPoint>(outline.begin(), outline.end()))));
                canvas->setClipPath(path, Qt::IntersectClip);
                ellipse = true;
            }
            fill->Draw(canvas, r);
            if (withborder) {
                if (ellipse)
                    fill->DrawPerimeter(canvas, outline, r);
                else
                    fill->DrawPerimeter(canvas, r);
            }
            canvas->restore();
        } else if (!fd || fd->opacity > 0) {
            const TFillData* f = fd ? fd : defFill.get();
            TColor colour = f->tint >= 100 ? f->colour : Tos::FadeColour(clWhite, f->colour, f->tint);
            if (!enabled) colour = grayOf(colour);
            canvas->setPen(Qt::NoPen);
            canvas->setBrush(QBrush(qcolour(colour), Qt::SolidPattern));
            canvas->fillRect(r, qcolour(colour));
            // The pen is left black for the outline drawn next.
            canvas->setPen(QPen(Qt::black, 0, Qt::SolidLine));
        }
        marker = "c";
        // The rectangle's corners are inclusive pixels, and the first corner is repeated to close
        // it.
        if (!ellipse)
            outline = {QPoint(left, top), QPoint(rRight - 1, top), QPoint(rRight - 1, bottom - 1), QPoint(left, bottom - 1),
                       QPoint(left, top)};
        if (withborder) {
            line->load(sd);
            if (!enabled && line->base) line->base->colour = grayOf(line->base->colour);
            line->Draw(canvas, outline, true);
        } else if (fillOnly) {
            canvas->setPen(Tos::dottedpen(0));
            canvas->setBrush(Qt::NoBrush);
            canvas->drawPolyline(outline.data(), int(outline.size()));
        }
        marker = "d";
        if (hasCaptionSymbol(sd, true)) {
            caption->setCaption(QStringLiteral("just_symbol"));
            if (sd->cap && sd->cap->symbol && sd->cap->symbol->size > 8) sd->cap->symbol->size = 8;
            caption->load(sd->cap.get());
            caption->setCaption(QStringLiteral("just_symbol"));
            if (!enabled) caption->symbol->colour = grayOf(caption->symbol->colour);
            // The clip keeps a caption symbol inside the filled part of the box.
            canvas->save();
            canvas->setClipRect(r, Qt::IntersectClip);
            caption->draw(canvas, (left + rRight) / 2, (top + bottom) / 2);
            canvas->restore();
        }
        marker = "e";
        if (sd->obType == 53) {
            symbol->load(sd->Symbol.get());
            symbol->size = box.height();
            if (!enabled) symbol->colour = grayOf(symbol->colour);
            // The compound style's symbol is centred in the right half at the full box height.
            symbol->Draw(canvas, (rRight + right) / 2, (top + bottom) / 2);
        }
        marker = "f";
        return true;
    } catch (...) {
        // A renderer that ran out of memory: this preview stays empty and the list goes on.
        infoMessage(QStringLiteral("Patch: ") + QLatin1String(marker));
        return false;
    }
}

void TstyleMan::RangePatch(QPainter* canvas, const QRect& box, Tstylesetrec* ssr, TcolourRange* cr, double ppmm,
                           bool enabled)
{
    if (!canvas || !cr) return;
    // Style bands make a scratch style current; it goes at the end, so the style before comes back.
    StyleKeeper keep(this);
    std::unique_ptr<Tgradient> grad;
    std::unique_ptr<Tstyledef> scratch;
    const int left = box.left(), top = box.top(), right = box.left() + box.width(), bottom = box.top() + box.height();

    // Disabled ranges get a silver background instead of white.
    canvas->setBrush(qcolour(enabled ? clWhite : kSilver));
    canvas->drawRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
    const int n = cr->count();
    if (n == 0) return;
    const QString type = cr->rangeType();
    // Bands share the width evenly, rounded. For example, width 100 and 3 bands give edges 0, 33,
    // 67 and 100.
    auto edge = [&](int i) { return left + roundEven(double(i) * (right - left) / n); };
    auto faded = [&](TColor c, int intensity) {
        const TColor f = Tos::FadeColour(clWhite, c, intensity);
        return enabled ? f : grayOf(f, true);
    };

    for (int i = 0; i < n; ++i) {
        const Tbandrec& band = cr->getItem(i);
        // Every cell after the first starts one pixel left of its edge, so it overlaps the last
        // column of the cell before it.
        const int x1 = edge(i) - (i > 0 ? 1 : 0), x2 = edge(i + 1);
        const QRect cell(QPoint(x1, top), QPoint(x2 - 1, bottom - 1));
        // The faded colours are used for gradients, solid cells and point swatches; disabled
        // ranges use the truncating grey.
        const TColor cmin = faded(band.minColour, band.minIntensity), cmax = faded(band.maxColour, band.maxIntensity);
        if (type == u"colour") {
            if (!grad) grad = std::make_unique<Tgradient>();
            // Mode 1 runs from the band's min to its max colour. Mode 2 runs to the next band's
            // min colour, or to its own max for the last band. Any other mode is flat in the min
            // colour.
            if (band.mode == 1)
                grad->gradBoxH(*canvas, cell, cmin, cmax);
            else if (band.mode == 2)
                grad->gradBoxH(*canvas, cell, cmin,
                               i + 1 < n ? faded(cr->getItem(i + 1).minColour, cr->getItem(i + 1).minIntensity) : cmax);
            else
                canvas->fillRect(cell, qcolour(cmin));
        } else if (type == u"fill" || type == u"point" || type == u"line") {
            if (!scratch) scratch = std::make_unique<Tstyledef>();
            // This stays true after the call, so later point previews also show actual sizes.
            actualSizePointsInPatch = true;
            // A point band whose size, colour or intensity differs between min and max is shown as
            // two halves with an arrow from min to max.
            const bool split = type == u"point" && (band.minsize != band.maxsize || band.minColour != band.maxColour
                                                    || band.minIntensity != band.maxIntensity);
            if (split) {
                splitRangeSwatch(canvas, cell, os ? os->fontsize() : 9, [&](const QRect& half, bool upper) {
                    drawRangeStylePatch(canvas, ssr, cr, scratch.get(), band.stylename, half, upper ? cmax : cmin,
                                        upper ? band.maxsize : band.minsize, enabled);
                });
            } else {
                drawRangeStylePatch(canvas, ssr, cr, scratch.get(), band.stylename, cell, cmin, band.minsize, enabled);
            }
        }
    }
    // Only non-fill ranges with more than one band get dotted dividers on the inner edges.
    if (n > 1 && type != u"fill") {
        canvas->setPen(Tos::dottedpen(kMidGray));
        for (int i = 1; i < n; ++i) canvas->drawLine(edge(i), top, edge(i), bottom - 1);
    }
    setStyleDef(nullptr);   // before the scratch style goes
}

void TstyleMan::drawRangeStylePatch(QPainter* canvas, Tstylesetrec* ssr, TcolourRange* cr, Tstyledef* scratch,
                                    const QString& stylename, const QRect& cell, TColor colour, double size, bool enabled)
{
    if (!canvas || !cr || !scratch) return;
    const QString type = cr->rangeType();
    // Without os, the inset is 2 horizontally and 6 vertically; fill cells take no inset.
    const int h = os ? os->gp(2) : 2, v = os ? os->gp(6) : 6;
    const QMargins inset = type == u"fill" ? QMargins() : QMargins(h, v, h, v);
    rangeStyleSwatch(canvas, ssr, type, scratch, stylename, cell, colour, size, screenPpmm(), inset, true, enabled);
}

bool TstyleMan::rangeStyleSwatch(QPainter* canvas, Tstylesetrec* ssr, const QString& type, Tstyledef* scratch,
                                 const QString& stylename, const QRect& cell, TColor colour, double size,
                                 double aPpmm, const QMargins& inset, bool withborder, bool enabled)
{
    if (!canvas || !scratch) return false;
    // An empty style name is looked up as "default".
    const QString name = stylename.isEmpty() ? QStringLiteral("default") : stylename;
    // If the style cannot be loaded into scratch, the cell is left untouched and the call returns
    // false.
    if (!getStyle(ssr, name, ObjectCode(type), scratch)) return false;

    canvas->setPen(qcolour(kSilver));
    canvas->setBrush(qcolour(enabled ? clWhite : kSilver));
    // The rectangle is shrunk by one so its pen stays within the cell.
    canvas->drawRect(cell.adjusted(0, 0, -1, -1));
    canvas->setPen(Qt::black);

    if (type == u"fill")
        scratch->obType = 6;
    else if (type == u"line")
        scratch->obType = 2;
    else if (type == u"point") {
        scratch->obType = 1;
        // Style text keeps numbers with a point whatever the locale.
        if (size != 0) scratch->setProperty(QStringLiteral("symbol.size"), Tos::DoubleToStr(size, QLatin1Char('.')));
        // A colour of −1 keeps the style's own symbol colour.
        if (colour != TColor(-1)) scratch->setProperty(QStringLiteral("symbol.colour"), QString::number(colour));
    }
    // This makes patchArea skip the elliptical clip and draw a rectangle.
    scratch->rectangularPreview = true;
    // The preview's scale stands only for this swatch: the map's scale comes back after it.
    const double keptPpmm = ppmm, keptMp = currentMp;
    ppmm = aPpmm;
    // For example, previewscale 5000 at 4 pixels per mm gives 5000 / 4000 = 1.25. A ppmm of 0 or
    // less gives 1.
    currentMp = aPpmm > 0 ? scratch->previewscale / (aPpmm * 1000) : 1;
    // scratch stays current after the swatch; RangePatch clears it with setStyleDef(nullptr)
    // before scratch is destroyed.
    setStyleDef(scratch);
    // ppmm is passed after it has been set to aPpmm, so Patch stores the same value again.
    Patch(canvas, cell.marginsRemoved(inset), ppmm, withborder, enabled);
    ppmm = keptPpmm;
    currentMp = keptMp;
    return true;
}

void TstyleMan::splitRangeSwatch(QPainter* canvas, const QRect& cell, double arrowPoints,
                                 const std::function<void(const QRect& half, bool upper)>& half)
{
    if (!canvas) return;
    // The lower half ends one pixel before mid and the upper half starts at mid, so they do not
    // overlap.
    const int mid = cell.left() + cell.width() / 2;
    half(QRect(QPoint(cell.left(), cell.top()), QPoint(mid - 1, cell.bottom())), false);
    half(QRect(QPoint(mid, cell.top()), cell.bottomRight()), true);
    // U+2192 in a face that has it stands for the symbol font's arrow.
    const QPen keepPen = canvas->pen();
    canvas->setFont(makeFont(QStringLiteral("DejaVu Sans"), arrowPoints));
    canvas->setPen(Qt::black);
    const int h = cell.height();
    // The arrow sits in a square of the cell's height centred on mid, drawn over both halves.
    canvas->drawText(QRect(mid - h, cell.top(), 2 * h, h), Qt::AlignCenter, QString(QChar(0x2192)));
    canvas->setPen(keepPen);
    // The font is reset to os's font (or Arial 9), not to the font that was set before the call.
    canvas->setFont(makeFont(os ? os->fontname() : QStringLiteral("Arial"), os ? os->fontsize() : 9));
}
