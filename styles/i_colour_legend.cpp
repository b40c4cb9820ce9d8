// Colour ranges drawn: one band's swatch, and the legend with its title, value column, labels,
// ticks and an optional terrain silhouette.
#include "bitmap.h"
#include "i_base.h"
#include "i_colour_range.h"
#include "i_Font.h"
#include "i_gradient.h"
#include "i_style.h"
#include "i_style_def.h"
#include "i_trans.h"
#include "i_units.h"
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

TColor faded(TColor c, int intensity) { return Tos::FadeColour(clWhite, c, intensity); }
// Converts the range's TColor to the QColor that QPainter takes, through toQRgb.
QColor qc(TColor c) { return QColor::fromRgb(toQRgb(c)); }

// Millimetres as pixels; a positive length never vanishes.
int px(double mm, double ppmm)
{
    // Rounds to whole pixels; a positive length that rounds to 0 is drawn 1 pixel wide. For
    // example, 0.2 mm at 2 px/mm is 0.4, which rounds to 0 and is drawn as 1. Zero and negative
    // lengths are returned as rounded.
    const int v = roundEven(mm * ppmm);
    return v == 0 && mm > 0 ? 1 : v;
}

}   // namespace

// ---- one band ----

void TcolourRange::DrawBand(QPainter* canvas, int index, const QRect& box, double ppmm)
{
    // Index -1 is the swatch for unmatched values, drawn with the default colour or style. Any
    // other index outside the bands, or a null canvas, draws nothing.
    if (!canvas || index < -1 || index >= count()) return;
    // The gradient painter is made on first use and kept for later swatches.
    if (!grad) grad = std::make_unique<Tgradient>();
    const Tbandrec* b = index >= 0 ? bands[size_t(index)].get() : nullptr;
    // Colour ranges paint plain fills or gradients. Every other kind of range is drawn through
    // style patches below.
    if (fType == u"colour") {
        if (!b) {
            canvas->fillRect(box, qc(faded(defaultcolour, defaultintensity)));
            return;
        }
        const TColor cmin = faded(b->minColour, b->minIntensity);
        // String ranges and solid (mode 0) bands show one flat colour, the band's minimum.
        if (asStrings || b->mode == 0) {
            canvas->fillRect(box, qc(cmin));
            return;
        }
        // Mode 1 shades up to the band's own maximum colour. Mode 2 shades up to the next band's
        // minimum colour, so the column has no step at the bound. A last band in mode 2 has no
        // next band and falls back to its own maximum.
        TColor top = faded(b->maxColour, b->maxIntensity);
        if (b->mode == 2 && index + 1 < count()) {
            const Tbandrec& next = *bands[size_t(index) + 1];
            top = faded(next.minColour, next.minIntensity);
        }
        // top is passed with the band's upper end, which the legend column draws above the lower
        // end, since higher values sit higher.
        grad->gradBox(*canvas, box, top, cmin);
        return;
    }
    TstyleMan* sm = ensureStyleMan();
    TstyleMan::StyleKeeper keep(sm);
    sm->actualSizePointsInPatch = true;
    // Patches get one pixel more on the left, the right and the bottom than the box.
    const QRect r = box.adjusted(-1, 0, 1, 1);
    if (!b) {
        drawStylePatch(canvas, defaultstyle, r, -1, 0, ppmm);
        return;
    }
    // A point range whose size, colour or intensity differ between the band's ends shows both ends
    // side by side. Every other band shows one patch at its minimum colour and size.
    const bool split = fType == u"point" && (b->minsize != b->maxsize || b->minColour != b->maxColour ||
                                             b->minIntensity != b->maxIntensity);
    if (!split) {
        drawStylePatch(canvas, b->stylename, r, faded(b->minColour, b->minIntensity), b->minsize, ppmm);
        return;
    }
    // The callback runs once per half; upper selects the maximum colour and size, otherwise the
    // minimum ones are used.
    TstyleMan::splitRangeSwatch(canvas, r, roundEven(3 * ppmm), [&](const QRect& half, bool upper) {
        drawStylePatch(canvas, b->stylename, half,
                       upper ? faded(b->maxColour, b->maxIntensity) : faded(b->minColour, b->minIntensity),
                       upper ? b->maxsize : b->minsize, ppmm);
    });
}

// The range's twin of the manager's range-style patch: the named style of the range's kind,
// resolved into the scratch style, painted as a preview into the box.
void TcolourRange::drawStylePatch(QPainter* canvas, const QString& stylename, QRect box, TColor colour, double size,
                                  double ppmm)
{
    // Without ssr nothing is drawn. The scratch style sd is made on first use and is reused by
    // later patches.
    if (!ssr) return;
    if (!sd) sd = std::make_unique<Tstyledef>();
    // A line starts px(2) in; other kinds fill the box, a polygon framed in black.
    const QMargins inset = fType == u"line" ? QMargins(px(2, ppmm), 0, 0, 0) : QMargins();
    // When the manager draws no swatch, the frame below is skipped as well.
    if (!ensureStyleMan()->rangeStyleSwatch(canvas, ssr, fType, sd.get(), stylename, box, colour, size, ppmm, inset,
                                            false, true))
        return;
    // Fill ranges get a black frame 0.2 mm wide. The box is shrunk by one pixel on the right and
    // the bottom so the frame lies inside the box.
    if (fType == u"fill") {
        canvas->setPen(QPen(Qt::black, px(0.2, ppmm)));
        canvas->setBrush(Qt::NoBrush);
        canvas->drawRect(box.adjusted(0, 0, -1, -1));
    }
}

// ---- the legend ----

namespace {

// What the legend draws with: the pixel scale, the column and the fonts.
struct Legend {
    QPainter* canvas;
    double ppmm;
    // cx1..cx2 is the column's horizontal extent and top..bottom its vertical extent, in pixels
    // relative to the legend's corner.
    int cx1 = 0, cx2 = 0, top = 0, bottom = 0;
    bool terrain = false;
    // In terrain legends ticks above sea level run on into the silhouette, out to peakX.
    bool ticks = false;   // label ticks: colour and fill ranges
    QColor textColour;
    QPen linePen;

    int p(double mm) const { return px(mm, ppmm); }
    // The x where the terrain silhouette reaches the top. terrainPath sweeps 0..220 degrees across
    // the column, and cos reaches -1 at 180 degrees, 180/220 of the way. For example, a 220 px
    // column puts it 180 px in.
    int peakX() const { return cx1 + roundEven((cx2 - cx1) * 180.0 / 220.0); }

    void text(int x, int y, int align, const QString& s) const
    {
        // Empty text draws nothing. The pen is switched to the text colour only for the text, and
        // linePen is put back so ticks and leaders drawn next use the line pen.
        if (s.isEmpty()) return;
        canvas->setPen(textColour);
        setTextAlign(canvas, align);
        fontMan->VCentredText(canvas, x, y, s);
        canvas->setPen(linePen);
    }
    int width(const QString& s) const { return canvasTextWidth(canvas, s); }
};

// Label text pieces: ">=" is drawn as a sign in Arial between what stands before and after it.
void bandLabel(const Legend& L, int y, const QString& s, int zeroLevel)
{
    // Labels end 3 mm left of the column. Pieces are drawn from right to left, each moving xr left
    // by the width of the piece just drawn.
    int xr = L.cx1 - L.p(3);
    const qsizetype ge = s.indexOf(QLatin1String(">="));
    if (ge < 0) {
        L.text(xr, y, TA_RIGHT, s);
    } else {
        const QString after = s.mid(ge + 2), before = s.left(ge);
        L.text(xr, y, TA_RIGHT, after);
        xr -= L.width(after);
        // The sign is drawn in Arial and the label font is restored before the text in front of
        // the sign. For example, "a >= 5" draws " 5", then the sign, then "a ".
        const QFont keep = L.canvas->font();
        setFontName(L.canvas, QStringLiteral("Arial"));
        const QString sign(QChar(0x2265));
        L.text(xr, y, TA_RIGHT, sign);
        xr -= L.width(sign);
        L.canvas->setFont(keep);
        L.text(xr, y, TA_RIGHT, before);
    }
    if (!L.ticks) return;
    // Ticks start 2 mm left of the column. In terrain legends a label above sea level (y above
    // zeroLevel on screen) gets a tick that crosses the column to peakX.
    const int x2 = L.terrain && y < zeroLevel ? L.peakX() : L.cx1;
    L.canvas->drawLine(L.cx1 - L.p(2), y, x2, y);
}

// A dashed leader of dashes dash long every period pixels from x1 to x2.
void dashedLine(QPainter* canvas, int x1, int x2, int y, int dash, int period)
{
    // A period of 0 or less would never advance x, so nothing is drawn. The last dash is cut at
    // x2.
    if (period <= 0) return;
    for (int x = x1; x < x2; x += period) canvas->drawLine(x, y, std::min(x + dash, x2), y);
}

// Builds the closed silhouette that clips the bands and is drawn as the terrain outline. It starts
// with a strip from bottom - a (sea level, a pixels up) down to the column's foot. Then a
// half-cosine rises from the foot at cx1 to the top at peakX and dips slightly by cx2. Finally it
// closes back at sea level.
QPainterPath terrainPath(const Legend& L, int a)
{
    QPainterPath path;
    path.moveTo(L.cx2, L.bottom - a);
    path.lineTo(L.cx1, L.bottom - a);
    path.lineTo(L.cx1, L.bottom);
    for (int i = 0; i <= 220; ++i) {
        const double rad = i * M_PI / 180.0;
        // For example, at i = 0 cos is 1 and y is bottom. At i = 180 cos is -1 and y is top. At i
        // = 220 y lies just under the top.
        path.lineTo(roundEven(L.cx1 + i * (L.cx2 - L.cx1) / 220.0),
                    roundEven((L.bottom - L.top) * std::cos(rad) / 2 + (L.top + L.bottom) / 2.0));
    }
    path.lineTo(L.cx2, L.bottom - a);
    path.closeSubpath();
    return path;
}

// A pixel offset along the column, held far beyond the legend (which is clipped to its box) yet
// far inside the int range, so that a bound such as -1e300 cannot overflow the subtraction from
// the column's foot or the sums of positions that follow.
int columnOffset(double d)
{
    // 1 << 24 is 16,777,216 pixels.
    constexpr double far = 1 << 24;
    return roundEven(std::clamp(d, -far, far));
}

QString localNumber(double v, int maxdec)
{
    // Uses os's number format when there is one; otherwise a point is the decimal separator.
    return os ? os->DoubleToString(v, maxdec) : Tos::DoubleToString(v, maxdec, QLatin1Char('.'));
}

// Rows of equal height for a range of strings, the unmatched values last.
void stringColumn(TcolourRange& r, const Legend& L)
{
    // Rows are the bands in order plus one for unmatched values when that label is set. For
    // example, 3 bands with the label, over 100 px from y = 10, give m = 4 and row edges at 10,
    // 35, 60, 85 and 110.
    const bool others = !r.allOtherStr.isEmpty();
    const int m = r.count() + (others ? 1 : 0);
    const int span = L.bottom - L.top;
    auto rowTop = [&](int k) { return roundEven(double(k) / m * span + L.top); };
    for (int k = 0; k < m; ++k) {
        const int y1 = rowTop(k), y2 = rowTop(k + 1);
        const bool unmatched = k == r.count();
        const QString label = unmatched ? r.allOtherStr : r.getItem(k).strValue;
        // A band with an empty label still gets its swatch. zeroLevel is only read for terrain
        // legends, which are never string legends.
        if (!label.isEmpty()) bandLabel(L, (y1 + y2) / 2, label, L.bottom);
        // Both QRect corners are inclusive, hence the -1 on the right and the bottom.
        r.DrawBand(L.canvas, unmatched ? -1 : k, QRect(QPoint(L.cx1, y1), QPoint(L.cx2 - 1, y2 - 1)), L.ppmm);
    }
}

// A value with its leader to the column: the altitude in terrain legends, else the value.
void valueTick(const TcolourRange& r, const Legend& L, int y, double v)
{
    QString s;
    // Terrain values are converted to the user's altitude units and rounded to whole numbers. An
    // altitude that prints as "0" is labelled with the sea-level term instead.
    if (L.terrain && units) {
        s = localNumber(std::round(units->FromMetric(v, units->altitudeUnits)), 0);
        s = s == u"0" ? (os ? os->wd(QStringLiteral("surface"), QStringLiteral("Sea level"))
                            : QStringLiteral("Sea level"))
                      : s + QLatin1Char(' ') + units->LongUnitsName(units->altitudeUnits);
    } else {
        s = localNumber(v, 4);
        if (!r.legUserUnits.isEmpty()) s += QLatin1Char(' ') + r.legUserUnits;
    }
    // Values are left-aligned at the legend margin. The leader starts 2 mm past the text, with
    // dashes 0.5 mm long every 1.2 mm.
    const int x = L.p(r.legMargin);
    L.text(x, y, TA_LEFT, s);
    // In terrain legends only heights above 0 lead on to peakX; all others stop at the column's
    // edge.
    const int x2 = L.terrain && v > 0 ? L.peakX() : L.cx1;
    dashedLine(L.canvas, x + L.width(s) + L.p(2), x2, y, L.p(0.5), L.p(1.2));
}

// Whether every bound of the range is a whole number.
bool wholeLabels(const TcolourRange& r)
{
    // A NaN bound is not equal to its trunc, so it fails the test.
    if (r.topvalue != std::trunc(r.topvalue)) return false;
    for (const auto& b : r.bands)
        if (b->min != std::trunc(b->min)) return false;
    return true;
}

// The label of band i. A caption wins, and a band in gradient mode gives only its caption, even
// when that is empty, because its bounds are shown by value ticks.
QString numericLabel(const TcolourRange& r, int i, bool whole)
{
    const Tbandrec& b = *r.bands[size_t(i)];
    if (!b.caption.isEmpty() || b.mode != 0) return b.caption;
    QString s;
    const bool last = i + 1 == r.count();
    // Whole bounds label each band as an inclusive span. For example, bounds 0 and 10 with top 20
    // give "0...9" and "10...19".
    if (whole) {
        const double upper = last ? r.topvalue : r.bands[size_t(i) + 1]->min;
        s = localNumber(b.min, 0) + QStringLiteral("...") + localNumber(upper - 1, 0);
    } else if (i == 0 && !last) {
        s = QStringLiteral("< ") + localNumber(r.bands[1]->min, 4);
    } else {
        s = QStringLiteral(">= ") + localNumber(b.min, 4);
    }
    if (!r.legUserUnits.isEmpty()) s += QLatin1Char(' ') + r.legUserUnits;
    return s;
}

// The column scaled to the values: band labels, value ticks, then the band swatches.
void numericColumn(TcolourRange& r, const Legend& L)
{
    const bool colour = r.rangeType() == u"colour";
    const double lo = r.bands.front()->min;
    // s is pixels per value. For example, lo = 0, topvalue = 100 and a 200 px column give s = 2,
    // so the value 25 lies at bottom - 50.
    const double span = r.topvalue - lo;
    // A range of one value has no scale: its last band fills the column.
    const bool flat = !(span > 0) || !std::isfinite(span);
    const double s = flat ? 0 : (L.bottom - L.top) / span;
    auto yOf = [&](double v) { return L.bottom - columnOffset((v - lo) * s); };
    const bool whole = wholeLabels(r);
    // yOf(0), the y of sea level; it lies below the foot when lo > 0.
    const int zeroLevel = L.bottom + columnOffset(lo * s);
    // A flat range draws only its last band, from bottom to top.
    const int first = flat ? r.count() - 1 : 0;
    auto spanOf = [&](int i, int& yb, int& yt) {
        yb = flat ? L.bottom : yOf(r.bands[size_t(i)]->min);
        yt = flat || i + 1 == r.count() ? L.top : yOf(r.bands[size_t(i) + 1]->min);
    };
    for (int i = first; i < r.count(); ++i) {
        const Tbandrec& b = *r.bands[size_t(i)];
        int yb, yt;
        spanOf(i, yb, yt);
        // In colour ranges a gradient band gets a value tick at its lower bound, and its label
        // only when it has a caption. Solid bands and every band of other kinds are labelled at
        // their middle.
        if (colour && (b.mode == 1 || b.mode == 2) && !flat) valueTick(r, L, yb, b.min);
        if (!b.caption.isEmpty() || b.mode == 0 || !colour)
            bandLabel(L, (yb + yt) / 2, numericLabel(r, i, whole), zeroLevel);
    }
    const int lastMode = r.bands.back()->mode;
    // The top value gets a tick only when the last band shades, since that band's upper end then
    // has its own colour.
    if (colour && (lastMode == 1 || lastMode == 2)) valueTick(r, L, L.top, r.topvalue);
    QPainterPath clip;
    if (L.terrain) {
        // a is the height in pixels of the part below 0, so bottom - a in terrainPath equals
        // zeroLevel. When lo >= 0 the strip has no height.
        const int a = lo < 0 ? columnOffset(-lo * s) : 0;
        clip = terrainPath(L, a);
        L.canvas->save();
        // The clip is intersected with the legend box's clip, and save/restore confines it to the
        // band swatches.
        L.canvas->setClipPath(clip, Qt::IntersectClip);
    }
    for (int i = first; i < r.count(); ++i) {
        int yb, yt;
        spanOf(i, yb, yt);
        // Bands whose bounds give no height (equal, or in falling order) are skipped.
        if (yb > yt) r.DrawBand(L.canvas, i, QRect(QPoint(L.cx1, yt), QPoint(L.cx2 - 1, yb - 1)), L.ppmm);
    }
    if (L.terrain) L.canvas->restore();
}

}   // namespace

void TcolourRange::DrawLegend(QPainter* canvas, int leftx, int topy, double ppmm)
{
    // Nothing is drawn without a canvas or the font manager. The transform helper is made on first
    // use.
    if (!canvas || !fontMan) return;
    TstyleMan* sm = ensureStyleMan();
    if (!trans) trans = std::make_unique<Ttrans>();
    canvas->save();
    // From here on, drawing is relative to the legend's corner: the background fills from 0,0. The
    // canvas state is saved first and restored at the end.
    trans->move(canvas, leftx, topy, 0, 1);
    Legend L{canvas, ppmm};
    const int boxW = L.p(legWidth), boxH = L.p(legHeight);
    if (Legbackcolour != u"none") canvas->fillRect(QRect(0, 0, boxW, boxH), qc(sm->colourFromName(Legbackcolour)));
    // The column sits at the right of the area inside the margins. For example, width 80, margin 6
    // and column 30 give w = 68, cx1 at 44 mm and cx2 at 74 mm.
    const double w = legWidth - 2 * legMargin;
    L.cx1 = L.p(legMargin + w - legColWidth);
    L.cx2 = L.p(legMargin + w);
    trans->clip(canvas, 0, 0, boxW, boxH);

    // Sizes are in millimetres; the font manager turns them into a pixel height for this scale.
    auto setFont = [&](const QString& face, double mm, bool bold, bool italic, bool underline) {
        QFont f = makeFont(face);
        f.setBold(bold);
        f.setItalic(italic);
        f.setUnderline(underline);
        canvas->setFont(f);
        setFontHeight(canvas, fontMan->fontHeight(canvas, face, ppmm, mm));
    };

    double y = legMargin;
    if (!legTitle.isEmpty()) {
        setFont(legTitleFont, legTitleFontSize, legTitleBold, legTitleItalic, legTitleUnderline);
        canvas->setPen(qc(sm->colourFromName(legTitleFontColour)));
        setTextAlign(canvas, TA_LEFT);
        fontMan->TopTextOut(canvas, L.p(legMargin), L.p(y), legTitle);
        // The column begins 1.7 title sizes below the title's top. For example, margin 6 and title
        // size 4 start it at 12.8 mm.
        y += 1.7 * legTitleFontSize;
    }
    double h = legHeight - legMargin - y;
    const bool colourType = fType == u"colour";
    // A shading first or last band has a value tick at the column's edge, so half a label height
    // is kept free there. For example, height 80, y 12.8 and size 3 give h = 61.2, then y = 14.3
    // and h = 59.7.
    if (!bands.empty() && !asStrings && colourType) {
        if (bands.front()->mode == 1 || bands.front()->mode == 2) {
            y += legFontSize / 2;
            h -= legFontSize / 2;
        }
        if (bands.back()->mode == 1 || bands.back()->mode == 2) h -= legFontSize / 2;
    }
    L.top = L.p(y);
    L.bottom = L.p(y + h);
    // String legends never use the terrain style.
    L.terrain = LegTerrain && !asStrings;
    L.ticks = colourType || fType == u"fill";

    setFont(legFont, legFontSize, legBold, legItalic, legUnderline);
    L.textColour = qc(sm->colourFromName(legFontColour));
    L.linePen = QPen(Qt::black, L.p(0.2));
    canvas->setPen(L.linePen);
    canvas->setBrush(Qt::NoBrush);

    if (!bands.empty()) {
        if (asStrings) stringColumn(*this, L);
        else numericColumn(*this, L);
        // The outline is drawn after the bands so it lies on top of them. Its sea-level strip is
        // recomputed as in numericColumn.
        if (L.terrain) {
            const double span = topvalue - bands.front()->min;
            const double s = span > 0 ? (L.bottom - L.top) / span : 0;
            const int a = bands.front()->min < 0 ? columnOffset(-bands.front()->min * s) : 0;
            canvas->setPen(L.linePen);
            canvas->setBrush(Qt::NoBrush);
            canvas->drawPath(terrainPath(L, a));
        } else if (colourType) {
            canvas->setPen(L.linePen);
            canvas->setBrush(Qt::NoBrush);
            // The frame's width has one pixel taken off so its right edge falls on the column's
            // last pixel.
            canvas->drawRect(QRect(L.cx1, L.top, L.cx2 - L.cx1 - 1, L.bottom - L.top));
        }
    }
    // Clip and transform are undone before the saved canvas state is restored.
    trans->unclip();
    trans->clear();
    canvas->restore();
}
