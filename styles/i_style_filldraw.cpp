// The area fill renderer. The caller clips the canvas to the polygon and passes a box covering it;
// the renderer paints the whole box: tint, pattern, second fill. The edge band is drawn apart.
#include "i_style_filldraw.h"
#include "bitmap.h"
#include "i_base.h"
#include "i_blend.h"
#include "i_message.h"
#include "i_style.h"
#include "i_style_area.h"
#include "i_style_def.h"
#include "i_style_draw.h"
#include "i_view.h"
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Used to turn a spacing measured across diagonal hatch lines into the step along each axis
// between them, and to size the square that covers the box.
constexpr double kSqrt2 = 1.4142135623730951;

// A tint of 100 or more keeps the colour as it is; a lower tint goes through Tos::FadeColour with
// white as the other colour.
TColor tinted(TColor c, int tint) { return tint >= 100 ? c : Tos::FadeColour(clWhite, c, tint); }
QColor qc(TColor c) { return QColor::fromRgb(toQRgb(c)); }

// Fill types 2 to 8 are hatches, 9 a symbol lattice and 10 a dot lattice; type 0 draws no
// background and type 1 draws only the background and any second fill.
bool isHatch(int t) { return t >= 2 && t <= 8; }
bool isLattice(int t) { return t == 9 || t == 10; }

// Second fills may name further second fills; a chain longer than this is cut off.
constexpr int kMaxSecondFills = 8;
// Shared by every renderer: load raises it before loading a second fill and lowers it after, so a
// chain of second fills stops at kMaxSecondFills levels even if it loops back on itself.
int loadDepth = 0;

}   // namespace

TfillDraw::TfillDraw() : hatch1(std::make_unique<TSimplelineDraw>()), hatch2(std::make_unique<TSimplelineDraw>()),
    symbol1(std::make_unique<TsymbolDraw>()), symbol2(std::make_unique<TsymbolDraw>())
{
    // filltype still holds its initial 1 here, so clear skips clearing the hatches.
    clear();
}

TfillDraw::~TfillDraw() = default;

void TfillDraw::clear()
{
    // Without a style manager, the colour and opacity keep their current values.
    if (styleMan) {
        opacity = styleMan->defOpacity;
        colour = styleMan->defaultColour;
    }
    // Tested before filltype is reset, so it looks at the type being left.
    if (filltype > 1 && filltype != 10) {
        hatch1->clear();
        hatch2->clear();
    }
    filltype = 1;
    secondSD = nullptr;
    secondFd.reset();
}

void TfillDraw::load(Tstyledef* sd)
{
    TstyleMan* sm = ensureStyleMan();
    TFillData* fd = sd && sd->Fill ? sd->Fill.get() : sm->defFill.get();
    filltype = fd->filltype;
    opacity = fd->opacity;
    // Colours are tinted once here, so the drawing code uses them directly.
    colour = tinted(fd->colour, fd->tint);
    edgecolour = tinted(fd->edgecolour, fd->edgetint);
    // Converted to pixels with the manager's scale at load time, so a later change of scale needs
    // a new load.
    edgewidth = sm->PixelWidth(fd->edgewidth);
    edgeopacity = fd->edgeopacity;
    edgegraded = fd->edgegraded;
    hassecondhatch = fd->hassecondhatch;
    // Only the sub-renderers of the loaded type are reloaded; the others keep what they last held.
    if (isHatch(filltype)) {
        hatch1->load(fd->hatch ? fd->hatch.get() : sm->defLine.get());
        if (hassecondhatch) hatch2->load(fd->hatch2 ? fd->hatch2.get() : sm->defLine.get());
    } else if (filltype == 9) {
        randomness = fd->randomness;
        hassecondsymbol = fd->hassecondsymbol;
        symbolsspillout = fd->symbolsspillout;
        symbol1->load(fd->symbol ? fd->symbol.get() : sm->defSymbol.get());
        symbol2->load(fd->symbol2 ? fd->symbol2.get() : sm->defSymbol.get());
    } else if (filltype == 10) {
        dotsize = std::max(1.0, sm->PixelWidthD(fd->dotsize));
        dotsizerandomness = fd->dotsizerandomness;
        // The dot spacing jitter shares the randomness field that latticePoints reads for symbol
        // lattices too.
        randomness = fd->dotspacerandomness;
        dotspacing = sm->PixelWidthD(fd->dotspacing);
        dotcolour = fd->dotcolour;
        dottint = fd->dottint;
    }
    // A renderer loaded for a style without a second fill draws none, whatever it drew before; the
    // second renderer itself stays for the next polygon that has one.
    secondSD = fd->secondSD.get();
    if (!secondSD) return;
    if (loadDepth >= kMaxSecondFills) {
        secondFd.reset();
        return;
    }
    ++loadDepth;
    // An existing second renderer is reused, together with its cached bitmaps.
    if (!secondFd) secondFd = std::make_unique<TfillDraw>();
    secondFd->load(secondSD);
    --loadDepth;
}

// ---- layout ----

Tpattern TfillDraw::pattern(const QRect& box) const
{
    Tpattern p;
    p.left = box.left();
    p.top = box.top();
    p.right = box.left() + box.width();
    p.bottom = box.top() + box.height();
    // Types 0 and 1 get just the box, with zero spacings and a zero cell.
    if (!isHatch(filltype) && !isLattice(filltype)) return p;
    // Hatch spacings below a pixel would never advance.
    const double s1 = filltype == 9 ? symbol1->spacing : filltype == 10 ? dotspacing : std::max(1.0, hatch1->spacing);
    p.spacing1 = s1;
    if (isHatch(filltype) && hassecondhatch) {
        p.spacing2 = std::max(1.0, hatch2->spacing);
        // With two hatches, one cell holds one line of each: spacings 4 and 6 give c = 10.
        p.c = s1 + p.spacing2;
    } else {
        p.spacing2 = s1;
        p.c = s1;
    }
    if (isLattice(filltype)) {
        // The cell is at least 6 pixels for symbols and 3 for dots. With c = 10, rows lie 8.66
        // apart, which with the half-cell offset of odd rows gives equilateral triangles.
        p.c = std::max(p.c, filltype == 9 ? 6.0 : 3.0);
        p.spacing2 = p.c * std::sqrt(3.0) / 2;   // rows of a triangular lattice
    }
    if (filltype >= 2 && filltype <= 4) {
        // A square round the box whose diagonal lines are spacing apart (measured across them).
        const double d = std::hypot(p.right - p.left, p.bottom - p.top);
        const double cx = (p.left + p.right) / 2, cy = (p.top + p.bottom) / 2, half = d / 2 * kSqrt2;
        p.left = cx - half;
        p.right = cx + half;
        p.top = cy - half;
        p.bottom = cy + half;
        // hatchLines moves each line's start one step along x and one along y, which is step × √2
        // across 45° lines, so dividing by √2 keeps the spacing across them: 10 becomes a step of
        // 7.07.
        p.spacing1 /= kSqrt2;
        p.spacing2 /= kSqrt2;
        p.c /= kSqrt2;
    }
    // Without a view, or before the view has a scale, the pattern follows the box and moves with
    // it when panned.
    const double mp = view ? view->mp() : 0;
    if (mp > 0 && p.c > 0) {
        // Anchored to the world: the centre snaps to a grid of two cells, so panning keeps the
        // pattern in place on the map.
        const double cy2 = isLattice(filltype) ? p.spacing2 : p.c;
        double wx = 0, wy = 0;
        const double halfW = (p.right - p.left) / 2, halfH = (p.bottom - p.top) / 2;
        view->worldXY(wx, wy, p.left + halfW, p.top + halfH);
        // Two cells per grid step keep the alternation of first and second hatches, and of
        // staggered rows, in step with the world.
        const double gridX = 2 * p.c * mp, gridY = 2 * cy2 * mp;
        wx = std::round(wx / gridX) * gridX;
        wy = std::round(wy / gridY) * gridY;
        double xd = 0, yd = 0;
        view->screenXYd(wx, wy, xd, yd);
        // The half size is rounded up to whole double cells plus two more, so the box still covers
        // the original after the centre has moved by up to one cell: halfW 150 and c 10 give 9 ×
        // 20 = 180.
        const double gx = (truncInt(halfW / (2 * p.c)) + 2) * 2 * p.c;
        const double gy = (truncInt(halfH / (2 * cy2)) + 2) * 2 * cy2;
        p.left = roundEven(xd - gx);
        p.right = roundEven(xd + gx);
        p.top = roundEven(yd - gy);
        p.bottom = roundEven(yd + gy);
    }
    return p;
}

void TfillDraw::hatchLines(const Tpattern& p, std::vector<ThatchLine>& lines) const
{
    lines.clear();
    // Zero or NaN spacings would never advance the loops below.
    if (!isHatch(filltype) || !(p.c > 0) || !(p.spacing1 > 0) || !(p.spacing2 > 0)) return;
    const double c = p.c;
    auto add = [&](double x1, double y1, double x2, double y2, int k) {
        lines.push_back({QPoint(roundEven(x1), roundEven(y1)), QPoint(roundEven(x2), roundEven(y2)),
                         hassecondhatch && (k & 1)});
    };
    // Steps alternate between spacing1 and spacing2, so with two hatches the even lines fall one
    // cell apart.
    auto step = [&](int k) { return (k & 1) ? p.spacing2 : p.spacing1; };
    const double d = std::hypot(p.right - p.left, p.bottom - p.top);
    const double cy = (p.top + p.bottom) / 2, xm = (p.left + p.right) / 2;
    // The starts walk from the square's left edge at mid height to its centre line, stepping right
    // and up (or down). Each line starts c before its start point and ends d + c beyond it on both
    // axes, which is long enough to cross the box.
    auto diagonal = [&](bool left) {
        double x = p.left, y = cy;
        for (int k = 0; x < xm; ++k) {
            if (left) add(x - c, y - c, x + d + c, y + d + c, k);
            else add(x - c, y + c, x + d + c, y - d - c, k);
            x += step(k);
            y += left ? -step(k) : step(k);
        }
    };
    auto vertical = [&] {
        const double y0 = truncInt(p.top / c) * c;
        // Starts on an integer multiple of c, so the columns stay put whatever the box.
        double x = truncInt(p.left / c) * c;
        for (int k = 0; x <= p.right; ++k) {
            add(x, y0, x, p.bottom, k);
            x += step(k);
        }
    };
    auto horizontal = [&](bool offset) {
        const double x0 = truncInt(p.left / c) * c;
        // In offset mode the odd rows start half the first hatch's pattern repeat further left
        // (half a cell when that is zero), so their pattern is out of step with the even rows: a
        // repeat of 12 shifts them by 6.
        double l = hatch1->patternRepeat / 2;
        if (l == 0) l = c / 2;
        double y = truncInt(p.top / c) * c;
        for (int k = 0; y <= p.bottom; ++k) {
            add(offset && (k & 1) ? x0 - l : x0, y, p.right, y, k);
            y += step(k);
        }
    };
    switch (filltype) {
    case 2: diagonal(true); break;
    case 3: diagonal(false); break;
    case 4: diagonal(true); diagonal(false); break;
    case 5: vertical(); break;
    case 6: horizontal(false); break;
    case 7: vertical(); horizontal(false); break;
    case 8: horizontal(true); break;
    default: break;
    }
}

void TfillDraw::latticePoints(const Tpattern& p, std::vector<TlatticePoint>& points) const
{
    points.clear();
    if (!isLattice(filltype) || !(p.c > 0) || !(p.spacing2 > 0)) return;
    std::mt19937 gen(1);
    auto q = [&gen] { return double(gen()) / 4294967296.0; };   // [0, 1)
    const double c = p.c, pitch = p.spacing2;
    // The box is grown by a cell on each side, so that jittered or spilling symbols near the edge
    // are still placed.
    const int grow = roundEven(c);
    const double left = p.left - grow, top = p.top - grow, right = p.right + grow, bottom = p.bottom + grow;
    const double x0 = truncInt(left / c) * c, y0 = truncInt(top / pitch) * pitch;
    // Shifts are at most ±c × randomness / 200: c 10 and randomness 40 give ±2 pixels. Random
    // numbers are drawn point by point in a fixed order, so the results repeat.
    auto jitter = [&] { return randomness != 0 ? (q() - 0.5) * c * randomness / 100 : 0.0; };
    for (int r = 0;; ++r) {
        const double y = y0 + r * pitch;
        if (y > bottom) break;
        const double start = (r & 1) ? x0 - c / 2 : x0;
        // Starting at the row index makes the second symbol alternate along each row and swap
        // between neighbouring rows.
        int counter = r;
        for (double t = 0; t < right - start; t += c, ++counter) {
            const double jx = jitter();
            const double jy = jitter();
            TlatticePoint pt;
            pt.x = roundEven(start + t + jx);
            pt.y = roundEven(y + jy);
            if (filltype == 9) {
                pt.second = hassecondsymbol && (counter & 1);
            } else {
                // The size is scaled by 1 up to 1 + 4 × dotsizerandomness / 100: dotsize 2,
                // randomness 50 and q 0.5 give 4 pixels.
                pt.dot = std::max(1, roundEven((q() * dotsizerandomness * 4 / 100 + 1) * dotsize));
            }
            points.push_back(pt);
        }
    }
}

// ---- drawing ----

void TfillDraw::background(QPainter* canvas, const QRect& box)
{
    // Laid on through the painter, so that the caller's clip to the polygon holds.
    if (filltype == 0 || opacity <= 0 || colour < 0) return;
    QColor c = qc(colour);
    // Opacity is capped at 100 before Tblend converts it to alpha.
    c.setAlpha(Tblend::opacity(std::min(opacity, 100)));
    // The save and restore keep the caller's composition mode for the pattern drawn after.
    canvas->save();
    canvas->setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvas->fillRect(box, c);
    canvas->restore();
}

void TfillDraw::Draw(QPainter* canvas, const QRect& box)
{
    if (!canvas) return;
    const Tpattern p = pattern(box);
    // The background goes first, so hatches and lattices lie on top of it.
    background(canvas, box);
    if (isHatch(filltype)) {
        std::vector<ThatchLine> lines;
        hatchLines(p, lines);
        for (const ThatchLine& l : lines)
            (l.second ? hatch2 : hatch1)->Draw(canvas, Tpoints{l.a, l.b});
    } else if (isLattice(filltype)) {
        drawLattice(canvas, p);
    }
    // Both are checked, because load keeps the second renderer when the current style has none.
    // The second fill gets this view, so its pattern anchors the same way.
    if (secondFd && secondSD) {
        secondFd->view = view;
        secondFd->Draw(canvas, box);
    }
}

void TfillDraw::symbolBitmap(TsymbolDraw& sym, QImage& out)
{
    // The cell adds a 12-pixel margin to the symbol size: size 8 gives 20, drawn at 60 by 60 and
    // smoothed down.
    const int s = std::max(1, roundEven(sym.size + 12));
    const int big = 3 * s;
    // bm0 only grows. It is cleared each time because it may still hold a larger earlier drawing,
    // and only its top-left square is copied.
    if (bm0.width() < big || bm0.height() < big) bm0 = QImage(big, big, QImage::Format_ARGB32_Premultiplied);
    bm0.fill(Qt::transparent);
    {
        QPainter pb(&bm0);
        const double keep = sym.size;
        sym.size = keep * 3;   // drawn large, then scaled down smoothly
        sym.Draw(&pb, big / 2, big / 2);
        sym.size = keep;
    }
    out = bm0.copy(0, 0, big, big).scaled(s, s, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void TfillDraw::drawLattice(QPainter* canvas, const Tpattern& p)
{
    std::vector<TlatticePoint> points;
    latticePoints(p, points);
    if (filltype == 10) {
        const QColor dc = qc(tinted(dotcolour, dottint));
        // Each dot is a square with its top-left corner on the point.
        for (const TlatticePoint& pt : points) canvas->fillRect(pt.x, pt.y, pt.dot, pt.dot, dc);
        return;
    }
    // The symbol bitmaps are rebuilt on every drawing, so they follow the loaded symbols.
    symbolBitmap(*symbol1, bm1);
    if (hassecondsymbol) symbolBitmap(*symbol2, bm2);
    const bool clipped = canvas->hasClipping();
    const QRegion clip = symbolsspillout && clipped ? canvas->clipRegion() : QRegion();
    std::vector<TlatticePoint> spilled;
    for (const TlatticePoint& pt : points) {
        if (symbolsspillout) {
            // A spilling symbol is kept only when its centre lies inside the clip, or when there
            // is no clip. It is then drawn whole once the clip is off.
            if (!clipped || clip.contains(QPoint(pt.x, pt.y))) spilled.push_back(pt);
            continue;
        }
        const QImage& bm = pt.second ? bm2 : bm1;
        canvas->drawImage(pt.x - bm.width() / 2, pt.y - bm.height() / 2, bm);
    }
    if (spilled.empty()) return;
    // Symbols that touch the area are drawn whole across its edge; the clip comes back after.
    canvas->save();
    canvas->setClipping(false);
    for (const TlatticePoint& pt : spilled) {
        const QImage& bm = pt.second ? bm2 : bm1;
        canvas->drawImage(pt.x - bm.width() / 2, pt.y - bm.height() / 2, bm);
    }
    canvas->restore();
}

// ---- edge band ----

void TfillDraw::DrawPerimeter(QPainter* canvas, const Tpoints& a, const TiList& polys, const QRect& xybox)
{
    if (!canvas || edgewidth <= 0 || a.empty()) return;
    // The rings: the lengths in polys, or all points as one ring.
    std::vector<QPolygon> rings;
    size_t at = 0;
    const TiList lengths = polys.empty() ? TiList{std::int32_t(a.size())} : polys;
    for (const std::int32_t n : lengths) {
        // A length of zero or less, or one that runs past the points, ends the list; no later
        // rings are drawn.
        if (n <= 0 || at + size_t(n) > a.size()) break;
        rings.emplace_back(QList<QPoint>(a.begin() + qsizetype(at), a.begin() + qsizetype(at + size_t(n))));
        at += size_t(n);
    }
    if (rings.empty()) return;
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const QPolygon& r : rings) path.addPolygon(r), path.closeSubpath();

    // The background under the box, laid back over each pass; a canvas without pixels of its own
    // (a picture, a printer) draws the passes at the band's opacity instead.
    TsavedArea saved;
    const bool semi = edgeopacity < 100;
    // When the background cannot be saved, no band is drawn and the box's size is reported.
    if (semi && !saveArea(canvas, xybox, tempbm, saved)) {
        showValues(QStringLiteral("i_style.TfillDraw DrawPerimeter: no room for the background"), xybox.width(),
                   xybox.height());
        return;
    }
    canvas->save();
    canvas->setClipPath(path, Qt::IntersectClip);   // only the inner half of each stroke shows
    canvas->setBrush(Qt::NoBrush);
    if (semi && !saved.image) canvas->setOpacity(canvas->opacity() * std::max(0, edgeopacity) / 100.0);
    // A graded band draws four passes of 4/4, 3/4, 2/4 and 1/4 of the width: 10, 7.5, 5 and 2.5
    // before rounding. Since only the inner half of each stroke shows, pixels within about 1.25
    // pixels of the edge get all four passes, and those farther in get fewer.
    const int n = edgegraded ? 4 : 1;
    for (int i = 0; i < n; ++i) {
        const int width = roundEven(double(n - i) * edgewidth / n);
        // Small widths can round to zero: with a width of 1, the narrowest passes may vanish.
        if (width <= 0) continue;
        canvas->setPen(QPen(qc(edgecolour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const QPolygon& r : rings) canvas->drawPolygon(r);
        // Each pass has the saved background laid back at 100 - edgeopacity, which is 90 for the
        // default 10.
        if (semi) restoreArea(saved, tempbm, 100 - edgeopacity);
    }
    canvas->restore();
}

void TfillDraw::DrawPerimeter(QPainter* canvas, const Tpoints& a, const QRect& xybox)
{
    // The whole point list forms a single ring.
    DrawPerimeter(canvas, a, TiList{std::int32_t(a.size())}, xybox);
}

void TfillDraw::DrawPerimeter(QPainter* canvas, const QRect& xybox)
{
    // The box's corners, with right and bottom at left + width and top + height.
    const Tpoints ring{xybox.topLeft(), QPoint(xybox.left() + xybox.width(), xybox.top()),
                       QPoint(xybox.left() + xybox.width(), xybox.top() + xybox.height()),
                       QPoint(xybox.left(), xybox.top() + xybox.height())};
    DrawPerimeter(canvas, ring, xybox);
}
