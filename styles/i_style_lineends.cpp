// Line ends: the blob, ring, arrow head, hammerhead or tail at either end of an open line, with
// the casing a road-style back line gives it.
//
// An end is drawn into a small work bitmap in a local frame: origin on the end point, +y along the
// line towards its neighbouring vertex, the line's left side on +x at the start end. The bitmap
// starts transparent rather than white, so an end drawn in white still shows when laid down.
#include "i_style.h"
#include "i_style_draw.h"
#include "i_style_drawkit.h"
#include "i_trans.h"
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace drawkit;

namespace {

// The bar across a line end with half length d and half thickness h, joined to the line's body
// by two concave fillets of radius r.
QPainterPath hammerheadOutline(int d, int h, int r)
{
    QPainterPath p(QPointF(0, -h));
    p.lineTo(d, -h);
    p.lineTo(d, h);
    p.lineTo(h + r, h);
    p.arcTo(QRectF(h, h, 2 * r, 2 * r), 90, 90);   // centre (h + r, h + r), to (h, h + r)
    p.lineTo(-h, h + r);
    p.arcTo(QRectF(-h - 2 * r, h, 2 * r, 2 * r), 0, 90);   // centre (-h - r, h + r), to (-h - r, h)
    p.lineTo(-d, h);
    p.lineTo(-d, -h);
    p.closeSubpath();
    return p;
}

// Half thickness and fillet radius of a hammerhead of half length d.
void hammerheadSizes(int d, int h, int& r)
{
    r = d - 3 < 3 * h ? d - h - 3 : 2 * h;
    if (r < 0)
        r = 0;
}

QPainterPath polyPath(std::initializer_list<QPointF> points)
{
    QPainterPath p;
    bool first = true;
    for (const QPointF& v : points) {
        if (first)
            p.moveTo(v);
        else
            p.lineTo(v);
        first = false;
    }
    return p;
}

// Angle, in the painter's arc degrees (counter-clockwise on screen from +x), of the radial
// through (x, y).
double arcAngle(double x, double y) { return std::atan2(-y, x) * 180 / M_PI; }

// The counter-clockwise arc of the circle in box from the radial through a to the radial
// through b.
QPainterPath rimArc(const QRectF& box, const QPointF& a, const QPointF& b)
{
    const double from = arcAngle(a.x(), a.y());
    double sweep = arcAngle(b.x(), b.y()) - from;
    while (sweep <= 0)
        sweep += 360;
    while (sweep > 360)
        sweep -= 360;
    QPainterPath p;
    p.arcMoveTo(box, from);
    p.arcTo(box, from, sweep);
    return p;
}

// The circle of a blob or ring of radius d, as the end point's pixel centred in it.
QRectF circleBox(int d) { return QRectF(-d, -d, 2 * d + 1, 2 * d + 1); }

// The arrow head of an end code from a half size e: tip at the end point, base at least as wide
// as the line (half base c); div rounds towards zero.
QPolygon arrowHead(int code, int e, int c)
{
    int a = e, b = e;
    switch (code) {
    case 3: break;
    case 4: b = e / 2; break;
    case 5: a = e / 2; break;
    default: a = e / 4; break;   // 6, fine arrow
    }
    a = std::max(a, c);
    return QPolygon({QPoint(0, 0), QPoint(-a, b), QPoint(a, b)});
}

}   // namespace

TlineEnd::TlineEnd(TlineDraw* owner) : line(owner), trans(std::make_unique<Ttrans>()) {}

TlineEnd::~TlineEnd() = default;

void TlineEnd::load(TlineEndData* led)
{
    if (!led) {
        endType = 0;
        return;
    }
    endType = led->endType;
    size = ensureStyleMan()->PixelWidthD(led->size);
}

int TlineEnd::halfBase() const { return line && line->base ? roundEven(line->base->width / 2.0) : 0; }

namespace {

// What the canvas can show, in drawing units: its device cut to its clip. A recording picture
// has no extent of its own; its page is the frame it was given before recording began (as the
// print job gives its metafile), which the painter took as its viewport. False when none of this
// is known or the painter cannot be turned back.
bool shownArea(QPainter* canvas, QRect& area)
{
    QRectF shown;
    bool known = false;
    QPaintDevice* dev = canvas->device();
    QRect page;
    bool paged = false;
    if (dev && dev->devType() != QInternal::Picture) {
        page = QRect(0, 0, dev->width(), dev->height());
        paged = true;
    } else if (dev && !canvas->viewport().isEmpty()) {
        page = canvas->viewport();
        paged = true;
    }
    if (paged) {
        bool invertible = false;
        const QTransform back = canvas->combinedTransform().inverted(&invertible);
        if (!invertible)
            return false;
        shown = back.mapRect(QRectF(page));
        known = true;
    }
    if (canvas->hasClipping()) {
        const QRectF clip = canvas->clipBoundingRect();
        shown = known ? shown & clip : clip;
        known = true;
    }
    // A pixel of slack for rounding and antialiased rims.
    area = shown.toAlignedRect().adjusted(-1, -1, 1, 1);
    return known;
}

}   // namespace

// The work bitmap: the (2k + 1) pixel square centred on the end point, cut to what the canvas can
// show, so that an end far larger than the canvas costs no more than the canvas. False when none
// of it shows.
bool TlineEnd::prepare(QPainter* canvas, int x1, int y1)
{
    // Held below a quarter of the int range, so that the square's corners stay representable.
    const int k = roundEven(std::clamp(size * 1.5 / 2, 0.0, double(std::numeric_limits<int>::max() / 4)));
    QRect full(x1 - k, y1 - k, 2 * k + 1, 2 * k + 1);
    QRect shown;
    if (shownArea(canvas, shown))
        full &= shown;
    box = full;
    bmbox = QRect(QPoint(0, 0), full.size());
    if (full.isEmpty())
        return false;
    if (bm.size() != full.size() || bm.format() != QImage::Format_ARGB32_Premultiplied)
        bm = QImage(full.size(), QImage::Format_ARGB32_Premultiplied);
    if (bm.isNull())
        return false;
    bm.fill(Qt::transparent);
    return true;
}

// Turns the bitmap's painter into the local frame: by -theta about the end point's pixel, with
// theta the bearing of the neighbour from the end point.
void TlineEnd::turn(QPainter* p, int x1, int y1, int x2, int y2)
{
    const double theta = std::atan2(double(x2 - x1), double(y2 - y1));
    const double sing = std::sin(-theta), cosg = std::cos(-theta);
    // The frame turns about the middle of the end point's pixel, wherever the cut bitmap begins.
    const double cx = x1 - box.left() + 0.5, cy = y1 - box.top() + 0.5;
    const double dx = cx + (-0.5 * cosg + 0.5 * sing), dy = cy + (-0.5 * sing - 0.5 * cosg);
    trans->move(p, dx, dy, sing, cosg);
}

void TlineEnd::PreDraw(QPainter* canvas, int x1, int y1, int x2, int y2)
{
    if (!canvas || !drawsSomething() || !prepare(canvas, x1, y1))
        return;
    const TstyleMan* sm = ensureStyleMan();
    const TSimplelineDraw* b = line ? line->base.get() : nullptr;
    if ((b && (b->backwidth < 1 || b->backcolour == -1)) || sm->roadstatus > 1)
        return;
    QPainter p(&bm);
    turn(&p, x1, y1, x2, y2);
    // The casing is the base's back line round the end; the arrows are also filled with it, and
    // the end drawn later covers that fill.
    const QColor casing = b ? qcolour(b->backcolour) : canvas->pen().color();
    const int penWidth = b ? b->backwidth - b->width : canvas->pen().width();
    p.setPen(QPen(casing, std::max(penWidth, 1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const int e = roundEven(size / 2);
    const int c = halfBase();
    switch (endType) {
    case 1:
    case 2: p.drawEllipse(circleBox(e)); break;
    case 3:
    case 4:
    case 5:
    case 6: {
        p.setBrush(b ? casing : canvas->brush().color());
        p.drawPolygon(arrowHead(endType, e, c));
        break;
    }
    case 10: {
        const int d = std::max(e, 1);
        const int h = line ? c : d / 3;
        int r = 0;
        hammerheadSizes(d, h, r);
        p.drawPath(hammerheadOutline(d, h, r));
        break;
    }
    case 11: {
        const int a = std::max(e, c);
        p.drawPolyline(QPolygon({QPoint(0, 0), QPoint(-a, e), QPoint(a, e)}));
        break;
    }
    default: break;   // 8, road junction: no casing
    }
    trans->clear();
    p.end();
    canvas->drawImage(box.topLeft(), bm);
}

void TlineEnd::Draw(QPainter* canvas, int x1, int y1, int x2, int y2)
{
    if (!canvas || !drawsSomething() || !prepare(canvas, x1, y1))
        return;
    const TstyleMan* sm = ensureStyleMan();
    if (sm->roadstatus != 1) {
        // On the start end the right stroke runs on the -x side; on the finish end the left one.
        TSimplelineDraw* s1 = nullptr;
        TSimplelineDraw* s2 = nullptr;
        if (line) {
            s1 = isStart ? line->right.get() : line->left.get();
            s2 = isStart ? line->left.get() : line->right.get();
            if (s1 && s1->linetype == 19)
                s1 = nullptr;
            if (s2 && s2->linetype == 19)
                s2 = nullptr;
        }
        TSimplelineDraw* b = line ? line->base.get() : nullptr;
        QPainter p(&bm);
        p.setBrush(b ? qcolour(b->colour) : canvas->brush().color());
        p.setPen(Qt::NoPen);
        turn(&p, x1, y1, x2, y2);
        int d = roundEven(size / 2);
        if (d == 0)
            d = 1;
        const int e = d / 2;
        const int c = halfBase();
        switch (endType) {
        case 1:
        case 2: {
            QPainterPath shape;
            shape.addEllipse(circleBox(d));
            if (endType == 2) {
                const int t = std::max(1, roundEven(size / 8));
                shape.addEllipse(circleBox(d - t));
                shape.setFillRule(Qt::OddEvenFill);
            }
            p.drawPath(shape);
            // The side strokes follow the rim from the far point to where they meet the line.
            const int w = std::max(1, c);
            if (s1)
                s1->DrawPath(&p, rimArc(circleBox(d), QPointF(0, -d), QPointF(-w, d)));
            if (s2)
                s2->DrawPath(&p, rimArc(circleBox(d), QPointF(w, d), QPointF(0, -d)));
            break;
        }
        case 3:
        case 4:
        case 5:
        case 6: {
            const QPolygon head = arrowHead(endType, d, c);
            p.drawPolygon(head);
            // The side strokes run from the tip along each side to where the line meets the base.
            const int bb = head[1].y();
            if (s1)
                s1->DrawPath(&p, polyPath({head[0], head[1], QPointF(-c, bb)}));
            if (s2)
                s2->DrawPath(&p, polyPath({head[0], head[2], QPointF(c, bb)}));
            break;
        }
        case 10: {
            const int h = line ? c : d / 3;
            int r = 0;
            hammerheadSizes(d, h, r);
            p.drawPath(hammerheadOutline(d, h, r));
            if (s1) {
                QPainterPath side(QPointF(-h, h + r));
                side.arcTo(QRectF(-h - 2 * r, h, 2 * r, 2 * r), 0, 90);
                side.lineTo(-d, h);
                side.lineTo(-d, -h);
                side.lineTo(0, -h);
                s1->DrawPath(&p, side);
            }
            if (s2) {
                QPainterPath side(QPointF(0, -h));
                side.lineTo(d, -h);
                side.lineTo(d, h);
                side.lineTo(h + r, h);
                side.arcTo(QRectF(h, h, 2 * r, 2 * r), 90, 90);
                s2->DrawPath(&p, side);
            }
            break;
        }
        case 11:
            if (b) {
                const int a = std::max(e, c);
                QPainterPath chevrons = polyPath({QPointF(-a, a), QPointF(0, 2 * a), QPointF(a, a)});
                chevrons.addPath(polyPath({QPointF(-a, 2 * a), QPointF(0, 3 * a), QPointF(a, 2 * a)}));
                b->DrawPath(&p, chevrons);
            }
            break;
        default: break;   // 8, road junction: no shape
        }
        trans->clear();
        p.end();
    }
    canvas->drawImage(box.topLeft(), bm);
}
