// The drawing front end of the style manager: the current style, and points, lines, polygons,
// text objects and captions drawn on a view through the renderers.
#include "i_style.h"
#include "i_base.h"
#include "i_message.h"
#include "i_style_def.h"
#include "i_style_draw.h"
#include "i_style_filldraw.h"
#include "i_style_text.h"
#include "i_view.h"
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace {

QColor qcolour(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

constexpr TColor kBlueGray = 0xEAC8AC;
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kRed = 0x0000FF;
constexpr TColor kYellow = 0x00FFFF;
const QChar kSectionSign(0x00A7);

// The view's scale for the styles drawn into it: pixels per millimetre for paper sizes and metres per
// pixel for ground sizes (a view not yet scaled keeps the last ground scale).
void useViewScale(TstyleMan& sm, const Tview& view)
{
    sm.ppmm = view.ppmm();
    if (view.mp() > 0) sm.currentMp = view.mp();
}

// The rings of a polygon: polys holds their lengths; an empty list (or lengths that run past the
// points) leaves the rest as one ring.
std::vector<Tpoints> ringsOf(const Tpoints& a, const TiList& polys)
{
    std::vector<Tpoints> rings;
    size_t start = 0;
    for (const int n : polys) {
        if (n <= 0) continue;
        const size_t end = std::min(a.size(), start + size_t(n));
        if (end > start) rings.emplace_back(a.begin() + qsizetype(start), a.begin() + qsizetype(end));
        start = end;
    }
    if (start < a.size()) rings.emplace_back(a.begin() + qsizetype(start), a.end());
    return rings;
}

// The polygon's outline as a path with alternate filling, as poly-polygons are filled.
QPainterPath pathOf(const std::vector<Tpoints>& rings)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const Tpoints& r : rings) {
        QPolygon p;
        for (const QPoint& q : r) p << q;
        path.addPolygon(p);
        path.closeSubpath();
    }
    return path;
}

void drawRings(QPainter* c, const std::vector<Tpoints>& rings)
{
    for (const Tpoints& r : rings) c->drawPolygon(r.data(), int(r.size()));
}

// A marker triangle: (10, 0), (13, 20), (7, 20) filled on 20 x 20 and scaled into 10 x 10, on a
// transparent background so that nothing of the marker itself is lost.
std::unique_ptr<QImage> makeMarker(TColor colour)
{
    QImage big(20, 20, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    {
        QPainter p(&big);
        p.setPen(Qt::NoPen);
        p.setBrush(qcolour(colour));
        const QPoint tri[3] = {{10, 0}, {13, 20}, {7, 20}};
        p.drawPolygon(tri, 3);
    }
    return std::make_unique<QImage>(big.scaled(10, 10, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool unitVector(double dx, double dy, double& ux, double& uy)
{
    const double len = std::hypot(dx, dy);
    if (len == 0) return false;
    ux = dx / len;
    uy = dy / len;
    return true;
}

}  // namespace

void TstyleMan::setStyleDef(Tstyledef* sd)
{
    fstyleDef = sd ? sd : defStyleDef.get();
    if (line) line->clear();
    if (fill) fill->clear();
    if (symbol) symbol->load(nullptr);
    if (text) text->load(nullptr);
    if (caption) caption->load(nullptr);
}

void TstyleMan::styleFreed(const Tstyledef* sd)
{
    if (sd && sd == fstyleDef && sd != defStyleDef.get()) setStyleDef(nullptr);
}

void TstyleMan::Point(Tview* view, int x, int y)
{
    if (!view || !view->canvas) return;
    useViewScale(*this, *view);
    symbol->load(fstyleDef->Symbol.get());
    symbol->Draw(view->canvas, x, y);
}

void TstyleMan::Point(Tview* view, int x, int y, Tstyledef* sd)
{
    StyleKeeper keep(this);
    setStyleDef(sd);
    Point(view, x, y);
}

void TstyleMan::Polyline(Tview* view, const Tpoints& a, bool closed)
{
    if (!view || !view->canvas || a.size() < 2) return;
    QPainter* c = view->canvas;
    if (quickpolys || ghost) {
        if (ghost) c->setPen(Tos::dottedpen(ghostcolour));
        Tpoints pts = a;
        if (closed && pts.front() != pts.back()) pts.push_back(pts.front());
        c->drawPolyline(pts.data(), int(pts.size()));
    } else {
        useViewScale(*this, *view);
        line->load(fstyleDef);
        line->Draw(c, a, closed);
        if (showvertices) drawVertexMarkers(c, a, closed);
    }
    if (showLineEnds) {
        c->save();
        c->setPen(QPen(qcolour(kRed), 1));
        c->setBrush(qcolour(kYellow));
        c->drawEllipse(a.front(), 4, 4);
        c->drawEllipse(a.back(), 4, 4);
        c->restore();
    }
}

void TstyleMan::Polyline(Tview* view, const Tpoints& a) { Polyline(view, a, false); }

void TstyleMan::Polyline(Tview* view, const Tpoints& a, const TiList& polys)
{
    for (const Tpoints& part : ringsOf(a, polys)) Polyline(view, part, false);
}

void TstyleMan::drawVertexMarkers(QPainter* c, const Tpoints& a, bool closed)
{
    if (!vertexBM) vertexBM = makeMarker(kBlueGray);
    if (!vertexBM2) vertexBM2 = makeMarker(kBlue);
    const int n = int(a.size());
    for (int i = 0; i < n; ++i) {
        // The direction there: along the end segments of an open line, else the sum of the unit
        // vectors in from the previous vertex and out to the next (a closed line repeats its
        // first vertex at the end, so the one before the last is the first one's predecessor).
        int prev = i - 1, next = i + 1;
        if (closed) {
            if (i == 0) prev = n - 2;
            if (i == n - 1) next = 1;
        }
        double dx = 0, dy = 0, ux, uy;
        if (prev >= 0 && prev < n && prev != i && unitVector(a[i].x() - a[prev].x(), a[i].y() - a[prev].y(), ux, uy)) {
            dx += ux;
            dy += uy;
        }
        if (next < n && next != i && unitVector(a[next].x() - a[i].x(), a[next].y() - a[i].y(), ux, uy)) {
            dx += ux;
            dy += uy;
        }
        c->save();
        if (dx == 0 && dy == 0) {
            c->setPen(QPen(qcolour(kRed), 1));
            c->setBrush(Qt::NoBrush);
            c->drawEllipse(a[i], 6, 6);
        } else {
            // The triangle points up; turned so that it points along the line.
            c->translate(a[i]);
            c->rotate((std::atan2(dy, dx) + std::numbers::pi / 2) * 180 / std::numbers::pi);
            const QImage& bm = (i == 0 || i == n - 1) ? *vertexBM2 : *vertexBM;
            c->drawImage(QPoint(-bm.width() / 2, -bm.height() / 2), bm);
        }
        c->restore();
    }
}

void TstyleMan::Polygon(Tview* view, const TpolyPoints& a)
{
    Tpoints all;
    TiList polys;
    for (const Tpoints& r : a) {
        all.insert(all.end(), r.begin(), r.end());
        polys.push_back(int(r.size()));
    }
    Polygon(view, all, polys);
}

void TstyleMan::Polygon(Tview* view, const Tpoints& a, const TiList& polys)
{
    if (!view || !view->canvas) return;
    useViewScale(*this, *view);
    if (invisible || a.size() <= 3) return;
    const std::vector<Tpoints> rings = ringsOf(a, polys);
    const QPainterPath path = pathOf(rings);
    QPainter* c = view->canvas;
    if (quickpolys || ghost) {
        if (ghost) {
            c->setBrush(qcolour(0xE6E6E6));
            c->setPen(Tos::dottedpen(ghostcolour));
        }
        quickPolygon(view, rings, path);
    } else {
        fullPolygon(view, a, polys, rings, path);
    }
    if (!supressBoundaries)
        for (const Tpoints& r : rings) Polyline(view, r, true);
}

void TstyleMan::selectionOutline(QPainter* c, const std::vector<Tpoints>& rings)
{
    c->save();
    c->setPen(QPen(qcolour(kYellow), 8, Qt::SolidLine));
    c->setBrush(Qt::NoBrush);
    drawRings(c, rings);
    c->restore();
}

void TstyleMan::quickPolygon(Tview* view, const std::vector<Tpoints>& rings, const QPainterPath& path)
{
    QPainter* c = view->canvas;
    try {
        if (quicktransparent || ghost) {
            c->save();
            c->setClipPath(path, Qt::IntersectClip);
            if (selected) selectionOutline(c, rings);
            // The drawing box tinted with the brush colour at 50 percent; the polygon's own bounds
            // when no box was converted.
            QRect box = view->xyBox.isEmpty() ? path.boundingRect().toAlignedRect() : view->xyBox;
            QColor tint = c->brush().color();
            tint.setAlpha(128);
            c->fillRect(box, tint);
            c->restore();
            c->save();
            c->setBrush(Qt::NoBrush);
            drawRings(c, rings);
            c->restore();
        } else {
            c->drawPath(path);
            if (selected) {
                c->save();
                c->setClipPath(path, Qt::IntersectClip);
                selectionOutline(c, rings);
                c->restore();
            }
        }
    } catch (...) {
        // Only allocation can fail in here; the caller's drawing goes on without this polygon.
        size_t points = 0;
        for (const Tpoints& r : rings) points += r.size();
        showValues(QStringLiteral("Tstyleman.polygon"), double(points), double(rings.size()));
    }
}

void TstyleMan::fullPolygon(Tview* view, const Tpoints& a, const TiList& polys, const std::vector<Tpoints>& rings,
                            const QPainterPath& path)
{
    QPainter* c = view->canvas;
    const TFillData* fd = fstyleDef->Fill ? fstyleDef->Fill.get() : defFill.get();
    const bool partial = fd->opacity >= 1 && fd->opacity <= 99;
    if (partial || fd->filltype != 1 || fd->edgewidth > 0) {
        fill->load(fstyleDef);
        c->save();
        c->setClipPath(path, Qt::IntersectClip);
        TiList lengths = polys;
        if (lengths.empty()) lengths.push_back(int(a.size()));
        if (fill->edgewidth > 0) fill->DrawPerimeter(c, a, lengths, view->xyBox);
        if (partial || fd->filltype != 1) {
            fill->view = view;
            fill->Draw(c, view->xyBox);
        }
        if (selected) selectionOutline(c, rings);
        c->restore();
    } else if (fd->opacity > 0) {
        const TColor colour = fd->tint >= 100 ? fd->colour : Tos::FadeColour(clWhite, fd->colour, fd->tint);
        c->setPen(Qt::NoPen);
        c->setBrush(QBrush(qcolour(colour), Qt::SolidPattern));
        quickPolygon(view, rings, path);
        QPen pen = c->pen();
        pen.setStyle(Qt::SolidLine);
        c->setPen(pen);
    }
}

void TstyleMan::TextObject(Tview* view, const Tpoints& a, int TextHeight, int hJustify, int Vjustify, double rotation,
                           const QString& value, double maxgap, const Txyvalues& original)
{
    if (!view || !view->canvas) return;
    useViewScale(*this, *view);
    text->load(fstyleDef->Text.get());
    drawText(view, a, TextHeight, hJustify, Vjustify, rotation, value, maxgap, original);
}

void TstyleMan::TextObject(Tview* view, int x, int y, int TextHeight, const QString& value)
{
    if (!view || !view->canvas) return;
    useViewScale(*this, *view);
    if (fstyleDef->Text) text->load(fstyleDef->Text.get());
    drawText(view, Tpoints{QPoint(x, y)}, TextHeight, 0, 0, 0, value, 0, Txyvalues());
}

void TstyleMan::drawText(Tview* view, const Tpoints& a, int TextHeight, int hJustify, int Vjustify, double rotation,
                         const QString& value, double maxgap, const Txyvalues& original)
{
    if (quickpolys || ghost) text->colour = ghostcolour;
    text->Draw(view->canvas, a, TextHeight, hJustify, Vjustify, -rotation, value, view, &view->box, maxgap, original,
               false);
}

void TstyleMan::TextObject(Tview* view, const Txyvalues& xy, Tstyledef* sd)
{
    if (!view || !view->canvas || xy.empty()) return;
    StyleKeeper keep(this);
    setStyleDef(sd);
    const TFontData* fd = fstyleDef->Text.get();
    if (!fd) return;
    Tpoints a;
    view->screenXY(xy, a);
    if (a.empty()) return;
    // World y grows upwards: the angle of the first two points is counter-clockwise.
    const double rotation = xy.size() < 2 ? 0 : std::atan2(xy[1].y - xy[0].y, xy[1].x - xy[0].x);
    const double mp = view->mp();
    const int height = mp > 0 ? roundEven(fd->height / mp) : 0;
    TextObject(view, a, height, fd->hJustify, fd->vjustify, rotation, fstyleDef->caption, 0, xy);
}

void TstyleMan::DrawCaption(Tview* vw, int x, int y, int tipx, int tipy, double rotation, const QString& value)
{
    QString v = value;
    v.remove(kSectionSign);
    if (v.isEmpty() || !vw || !vw->canvas) return;
    useViewScale(*this, *vw);
    // A caption record without a symbol of its own draws none; the default symbol is put back as
    // it was, also when drawing fails.
    struct KeepSymbolType {
        TSymbolData* rec;
        QString kept;
        ~KeepSymbolType() { rec->symbolType = kept; }
    } keepType{defSymbol.get(), defSymbol->symbolType};
    defSymbol->symbolType = QStringLiteral("none");
    caption->load(fstyleDef->cap.get());
    caption->setCaption(v);
    LastCaptionBox = caption->draw(vw->canvas, x, y, tipx, tipy, rotation, 0, 0);
    LastCaptionAngle = rotation;
}

void TstyleMan::DrawCaption(Tview* vw, int x, int y, const QString& value) { DrawCaption(vw, x, y, -1000, -1000, 0, value); }

void TstyleMan::DrawCaption(Tview* vw, int x, int y, int tipx, int tipy, const QString& value)
{
    DrawCaption(vw, x, y, tipx, tipy, 0, value);
}

QRect TstyleMan::MeasureCaption(Tview* vw, int x, int y, int tipx, int tipy, double rotation, const QString& value)
{
    // Measured as it would be drawn: without the marks drawing drops.
    QString v = value;
    v.remove(kSectionSign);
    if (v.isEmpty() || !vw) return QRect();
    useViewScale(*this, *vw);
    caption->load(fstyleDef->cap.get());
    caption->setCaption(v);
    return caption->measure(vw->canvas, x, y, tipx, tipy, rotation, 0, 0);
}

void TstyleMan::DrawLineCaption(Tview* vw, int x, int y, double dx, double dy, const QString& value)
{
    QString v = value;
    v.remove(kSectionSign);
    if (v.isEmpty() || !vw || !vw->canvas) return;
    useViewScale(*this, *vw);
    double a = std::atan2(dy, dx);

    // Half the line's width, in millimetres, keeps the label clear of it.
    double w = 0.2;
    if (const TFancyLineData* ld = fstyleDef->Line.get(); ld && ld->base) {
        w = ld->base->linetype == 25 ? 0 : ld->base->width;
        if (ld->base->withBackLine) w += ld->base->backextrawidth;
    }
    TcaptionData* cap = fstyleDef->cap.get();
    const double q = cap ? PixelWidthD(w / 2 + cap->labelOffsetY) : 0;
    const int location = cap ? cap->location : 1;
    QPainter* c = vw->canvas;

    switch (location) {
    case 1:
        if (cap) caption->load(cap);
        caption->setCaption(v);
        caption->panel->arrowPath = 0;
        LastCaptionBox = caption->draw(c, x, y, x, y);
        LastCaptionAngle = 0;
        break;
    case 2:
        caption->panel->arrowPath = 0;
        DrawCaption(vw, x, y, x, y, a, v);
        LastCaptionAngle = a;
        break;
    case 3: case 4: case 5: case 6: {
        caption->load(cap);
        caption->setCaption(v);
        if (location == 4) {
            dx = -dx;
            dy = -dy;
        }
        // Upright: a label running right to left is turned by half a turn, and so is its side.
        if (std::fabs(a) > std::numbers::pi / 2) {
            a += a > 0 ? -std::numbers::pi : std::numbers::pi;
            dx = -dx;
            dy = -dy;
        }
        caption->panel->arrowPath = 0;
        LastCaptionBox = caption->draw(c, x + roundEven(dy * q), y - roundEven(q * dx), x, y, a, 0, 50);
        LastCaptionAngle = a;
        break;
    }
    default: break;
    }
}
