// Caption panels (rectangles or round-cornered, with shadow, opacity and border) and the leaders
// that join a caption to the point it names.
#include "bitmap.h"
#include "i_GeomCurve.h"
#include "i_base.h"
#include "i_blend.h"
#include "i_message.h"
#include "i_style.h"
#include "i_style_area.h"
#include "i_style_draw.h"
#include "i_style_text.h"
#include "i_trans.h"
#include "styleslog.h"
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// The colour goes through toQRgb into QColor::fromRgb, which ignores any alpha in the value, so
// the result is always opaque.
QColor qcolour(TColor c) { return QColor::fromRgb(toQRgb(c)); }

QPolygon polygonOf(const Tpoints& a) { return QPolygon(QList<QPoint>(a.begin(), a.end())); }

// Everything the canvas can show, in drawing units, and the area r: the ground clips are cut from.
QPainterPath everything(QPainter* canvas, const QRect& r)
{
    // The result starts from r, so it still covers r when there is no device or the painter's
    // transform cannot be inverted.
    QRectF all(r);
    if (QPaintDevice* dev = canvas->device()) {
        bool invertible = false;
        // The device's pixel rectangle is mapped back through the inverse transform, so the ground
        // is in the same drawing units as the shapes cut from it.
        const QTransform back = canvas->transform().inverted(&invertible);
        if (invertible)
            all |= back.mapRect(QRectF(0, 0, dev->width(), dev->height()));
    }
    QPainterPath p;
    // Growing the rectangle by 2 units on each side keeps every shape drawn inside r strictly
    // inside the ground.
    p.addRect(all.adjusted(-2, -2, 2, 2));
    return p;
}

// Draws with the clip cut down by the shape: what lies inside it stays untouched.
void excludeFromClip(Ttrans& clips, QPainter* canvas, const QPainterPath& ground, const QPainterPath& shape)
{
    // Subtracting the shape leaves a frame with a hole, and drawing through that clip cannot touch
    // the hole.
    if (!clips.clipToPath(canvas, ground.subtracted(shape)))
        clips.saveclip(canvas);   // nothing left to draw on; keeps the stack balanced
}

}  // namespace

// ---- leader paths ----

void TstyleMan::ArrowPath(QPainter* /*canvas*/, int tipsize, int x, int y, int tipx, int tipy, int pathType,
                          double labelRotation, const QRect& extent, Tpoints& a, double& arrowangle)
{
    // The points are cleared first, so an unknown pathType returns no points and leaves arrowangle
    // as the caller passed it.
    a.clear();
    // For automatic paths, 4 (ending vertically) is chosen when the horizontal gap is the larger
    // one. For example, start (0,0) and tip (100,20) give 20 < 100, so 4; start (0,0) and tip
    // (20,100) give 3.
    if (pathType == 5)
        pathType = std::abs(y - tipy) < std::abs(x - tipx) ? 4 : 3;
    // The label's rotation is used only by the curved paths 3 and 4, where it turns the first
    // control point.
    const double sn = std::sin(labelRotation), cs = std::cos(labelRotation);
    const Tsinuous curve;
    // A cubic Bezier curve in 21 points (Tsinuous::GetBezier), then the tip itself after a gap.
    auto bezier = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
        // k runs from 0 to 20, so t steps by 0.05 from the start point to the curve's end.
        for (int k = 0; k <= 20; ++k) {
            double bx = 0, by = 0;
            curve.GetBezier(bx, by, k / 20.0, x, y, x1, y1, x2, y2, x3, y3);
            a.push_back(QPoint(roundEven(bx), roundEven(by)));
        }
        // The curve ends tipsize short of the tip, so the tip point is added only when there is
        // such a gap.
        if (tipsize > 0)
            a.push_back(QPoint(tipx, tipy));
    };
    switch (pathType) {
    case 0:
        a = {QPoint(x, y), QPoint(tipx, tipy)};
        // Screen y grows downward, so a tip straight above gives atan2(0, positive) = 0, and a tip
        // level to the right gives atan2(positive, 0) = π/2.
        arrowangle = std::atan2(double(tipx - x), double(y - tipy));   // bearing, clockwise from up
        break;
    // The leader is vertical first and then horizontal into the tip, so the head always points
    // left or right.
    case 1: {
        // the horizontal leg at least 1.5 tip sizes long, so the arrow head has room
        const int leg = roundEven(1.5 * tipsize);
        // For example, tipsize 10 gives leg 15. With x = 105 and tipx = 100 the gap of 5 is too
        // short, so x moves to 115.
        if (std::abs(x - tipx) < leg)
            x = x > tipx ? tipx + leg : tipx - leg;
        a = {QPoint(x, y), QPoint(x, tipy), QPoint(tipx, tipy)};
        // This is tested after x may have moved, so the angle matches the last leg actually drawn.
        arrowangle = tipx >= x ? kPi / 2 : -kPi / 2;
        break;
    }
    // The mirror of case 1: horizontal first, then vertical into the tip. y is pushed at least leg
    // away from tipy, and the head points down (π) or up (0).
    case 2: {
        const int leg = roundEven(1.5 * tipsize);
        if (std::abs(y - tipy) < leg)
            y = y > tipy ? tipy + leg : tipy - leg;
        a = {QPoint(x, y), QPoint(tipx, y), QPoint(tipx, tipy)};
        arrowangle = y < tipy ? kPi : 0;
        break;
    }
    case 3: {
        // The curve stops tipsize short of the tip on the side it comes from, leaving the gap
        // filled by the straight last segment.
        const double tx = tipx >= x ? tipx - tipsize : tipx + tipsize;
        // q is a quarter of the straight distance. The first control point lies 2q from the start
        // toward the tip's side; the second lies q before the end, level with the tip. For
        // example, start (0,0), tip (40,30), tipsize 5 and no rotation give q 12.5, controls
        // (0,25) and (22.5,30), and end (35,30).
        const double q = std::hypot(double(tipx - x), double(tipy - y)) / 4;
        const double x1 = y < tipy ? x - 2 * q * sn : x + 2 * q * sn;
        const double y1 = y < tipy ? y + 2 * q * cs : y - 2 * q * cs;
        bezier(x1, y1, tipx < x ? tx + q : tx - q, tipy, tx, tipy);
        arrowangle = tipx < x ? -kPi / 2 : kPi / 2;
        break;
    }
    case 4: {
        // The mirror of case 3: the first control point leaves horizontally (turned by the
        // rotation), and the curve ends tipsize above or below the tip, arriving vertically.
        const double ty = tipy >= y ? tipy - tipsize : tipy + tipsize;
        const double q = std::hypot(double(tipx - x), double(tipy - y)) / 4;
        const double x1 = x < tipx ? x + 2 * q * cs : x - 2 * q * cs;
        const double y1 = x < tipx ? y + 2 * q * sn : y - 2 * q * sn;
        bezier(x1, y1, tipx, tipy < y ? ty + q : ty - q, tipx, ty);
        arrowangle = tipy < y ? 0 : kPi;
        break;
    }
    case 6: {
        // Right and bottom are one past the extent's last pixel, so a tip on the bottom row of the
        // extent still counts as inside.
        const int right = extent.left() + extent.width(), bottom = extent.top() + extent.height();
        if (tipy < extent.top() || tipy >= bottom) {
            // For a tip above or below the extent, the width is split into quarters. For example,
            // width 80 gives w 20, so a tip over the middle 40 units gets one vertical line at
            // tipx.
            const int w = extent.width() / 4;
            // A tip beside the extent gets horizontal-then-vertical. A tip over an outer quarter
            // gets vertical-then-horizontal. A tip level with the extent gets one horizontal line
            // at tipy.
            if (tipx >= extent.left() + w && tipx <= right - w) {
                a = {QPoint(tipx, y), QPoint(tipx, tipy)};
                arrowangle = tipy >= y ? kPi : 0;
            } else if (tipx < extent.left() || tipx >= right) {
                a = {QPoint(x, y), QPoint(tipx, y), QPoint(tipx, tipy)};
                arrowangle = tipy >= y ? kPi : 0;
            } else {
                a = {QPoint(x, y), QPoint(x, tipy), QPoint(tipx, tipy)};
                arrowangle = tipx >= x ? kPi / 2 : -kPi / 2;
            }
        } else {
            a = {QPoint(x, tipy), QPoint(tipx, tipy)};
            arrowangle = tipx >= x ? kPi / 2 : -kPi / 2;
        }
        break;
    }
    default:
        break;
    }
}

// ---- panels ----

TrectPanel::TrectPanel() : line(std::make_unique<TSimplelineDraw>()), clips(std::make_unique<Ttrans>()) { clear(); }

// line and clips are owned through unique_ptr and are released with the panel.
TrectPanel::~TrectPanel() = default;

// These are the defaults: a white panel at 60 % opacity, no leader (arrowType 0), automatic path 5
// and margins of 1 and 2 pixel widths.
void TrectPanel::clear()
{
    TstyleMan* sm = ensureStyleMan();
    line->clear();
    colour = clWhite;
    opacity = 60;
    arrowType = 0;
    arrowPath = 5;
    backType = 1;
    shadow = 0;   // a caption with no panel record throws no shadow left by the last one
    vmargin = sm->PixelWidth(1);
    hmargin = sm->PixelWidth(2);
    tipsize = sm->PixelWidth(3);
}

// A null record resets to the defaults. Otherwise only the fields in the record change; arrowType,
// arrowPath and tipsize keep their current values.
void TrectPanel::load(TpanelData* panel)
{
    if (!panel) {
        clear();
        return;
    }
    TstyleMan* sm = ensureStyleMan();
    // The stored colour is computed from white, the record's colour and its tint by
    // Tos::FadeColour.
    colour = Tos::FadeColour(clWhite, panel->colour, panel->tint);
    opacity = panel->opacity;
    backType = panel->backType;
    vmargin = sm->PixelWidth(panel->vmargin);
    hmargin = sm->PixelWidth(panel->hmargin);
    shadow = sm->PixelWidth(panel->shadow);
    line->load(panel->linedata.get());
}

// Without a tip there is neither a bubble wedge nor a leader.
void TrectPanel::Draw(QPainter* canvas, const QRect& box, double rotation) { Draw(canvas, box, rotation, nullptr); }

// outline and leader are emptied first, so after an early return or a failure they hold no points
// from an earlier call.
void TrectPanel::Draw(QPainter* canvas, const QRect& box, double rotation, const QPoint* tip)
{
    outline.clear();
    leader.clear();
    if (!canvas || !canvas->isActive())
        return;
    // step names the stage reached, and fail reports it with the opacity, the point count and the
    // box.
    const char* step = "a1";
    const int left = box.left(), top = box.top(), right = box.left() + box.width(),
              bottom = box.top() + box.height();
    // fail logs the values and empties both point lists. Each caller restores the painter before
    // calling it.
    auto fail = [&] {
        showValues(QStringLiteral("i_style.TcaptionDraw draw: ") + QLatin1String(step), opacity,
                   double(outline.size()), left, top, right, bottom);
        outline.clear();
        leader.clear();
    };

    // 1. the outline
    if (backType == 2) {
        // the corner radius, no more than half the height
        const int i = std::max(0, std::min(roundEven(2.0 * hmargin), (bottom - top) / 2));
        // The corner radius is 2 × hmargin, limited to half the height. For example, hmargin 3 and
        // height 10 give min(6,5) = 5. The 41 points are the start point plus 4 corners of 10
        // points each, at 0° to 90° in 10° steps.
        outline.reserve(41);
        outline.push_back(QPoint(left + i, top));
        // Angles are measured clockwise from up, with points at centre + (i·sin, −i·cos). The last
        // corner ends at 360° on (left+i, top), which closes the outline on its first point.
        const struct {
            int cx, cy, from;
        } corners[] = {{right - i - 1, top + i, 0},
                       {right - i - 1, bottom - i - 1, 90},
                       {left + i, bottom - i - 1, 180},
                       {left + i, top + i, 270}};
        for (const auto& c : corners)
            for (int d = c.from; d <= c.from + 90; d += 10) {
                const double r = d * kPi / 180;
                outline.push_back(QPoint(c.cx + roundEven(i * std::sin(r)), c.cy - roundEven(i * std::cos(r))));
            }
    } else {
        // The rectangle is closed by repeating its first point. Its right and bottom are one past
        // the box's last pixel.
        outline = {QPoint(left, top), QPoint(right, top), QPoint(right, bottom), QPoint(left, bottom),
                   QPoint(left, top)};
    }

    // 2. turned about the box centre
    step = "a2";
    if (!std::isfinite(rotation))
        rotation = 0;   // no direction to turn to
    if (rotation != 0) {
        const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
        const double sn = std::sin(rotation), cs = std::cos(rotation);
        for (QPoint& p : outline) {
            const double u = p.x() - cx, v = p.y() - cy;
            p = QPoint(roundEven(u * cs + v * sn + cx), roundEven(u * sn - v * cs + cy));
        }
    }

    // 3. the outline box and the working area
    step = "a3";
    // This finds the bounding box of the outline after turning, which may be wider than box.
    int L = outline[0].x(), T = outline[0].y(), R = L, B = T;
    for (const QPoint& p : outline) {
        L = std::min(L, p.x());
        R = std::max(R, p.x());
        T = std::min(T, p.y());
        B = std::max(B, p.y());
    }
    // QRect(QPoint, QPoint) is inclusive, hence the −1. S is the outline's box grown by 4 on each
    // side.
    QRect S(QPoint(L - 4, T - 4), QPoint(R + 4 - 1, B + 4 - 1));
    // A tip inside S counts as no leader; only the bubble wedge is still drawn for it.
    const bool tipOutside = tip && !S.contains(*tip);
    if (tipOutside)
        S |= QRect(tip->x() - tipsize, tip->y() - tipsize, 2 * tipsize + 1, 2 * tipsize + 1);
    // The shadow falls shadow units right and down, so S grows only on those sides.
    if (shadow > 0)
        S.adjust(0, 0, shadow, shadow);

    // the bubble's wedge: from the tip to a base across the panel's centre
    const bool bubble = arrowType == 2 && tip;
    QPolygon wedge;
    if (bubble) {
        const double cx = (L + R) / 2.0, cy = (T + B) / 2.0;
        // The wedge's base is perpendicular to the line from the tip to the centre, with a
        // half-width of a ninth of that distance. For example, centre (100,50) and tip (10,50)
        // give a base from (100,40) to (100,60).
        const double dx = (cx - tip->x()) / 9, dy = (cy - tip->y()) / 9;
        wedge << *tip << QPoint(roundEven(cx + dy), roundEven(cy - dx)) << QPoint(roundEven(cx - dy), roundEven(cy + dx))
              << *tip;
    }
    const QPolygon poly = polygonOf(outline);
    // With winding fill, the overlap of the wedge and the outline fills as one area instead of
    // leaving a hole.
    QPainterPath body;   // outline and wedge as one region (winding)
    body.setFillRule(Qt::WindingFill);
    body.addPolygon(poly);
    if (bubble)
        body.addPolygon(wedge);
    auto fillBody = [&](TColor c) {
        canvas->setPen(Qt::NoPen);
        canvas->setBrush(qcolour(c));
        if (bubble)
            canvas->drawPath(body);
        else
            canvas->drawPolygon(poly);
    };

    // This save is matched by the restore at the end and by a restore before every early return.
    canvas->save();
    // 4. the background, for a semi-opaque panel
    TsavedArea saved;
    // A semi-opaque panel is drawn opaque over a saved copy of S. restoreArea then mixes the saved
    // background back in at 100 − opacity percent, so opacity 60 lays the old background back at
    // 40.
    const bool semi = opacity > 0 && opacity < 100 && backType != 0;
    if (semi && !saveArea(canvas, S, bm, saved)) {
        canvas->restore();
        fail();
        return;
    }

    // 5. shadow and fill
    if (backType != 0 && opacity > 0) {
        if (shadow > 0) {
            QPoint offset;
            // offset maps drawing coordinates to pixels of the image that canvasPixels returns.
            if (QImage* img = canvasPixels(canvas, offset)) {
                // the canvas under the shadow, darkened where the panel throws it, laid back at 40 %
                const QRect area = S.translated(offset + QPoint(shadow, shadow)) & img->rect();
                // area is S moved by the shadow offset and cut to the image, so nothing outside
                // the image is copied.
                if (!area.isEmpty()) {
                    sbm = img->copy(area);
                    if (sbm.isNull()) {
                        canvas->restore();
                        fail();
                        return;
                    }
                    QPainter sp(&sbm);
                    sp.setRenderHints(canvas->renderHints());
                    // The translation puts the body, shifted by the shadow, into sbm's own pixel
                    // coordinates.
                    sp.translate(offset.x() + shadow - area.left(), offset.y() + shadow - area.top());
                    sp.setPen(Qt::NoPen);
                    sp.setBrush(Qt::black);
                    sp.drawPath(body);
                    sp.end();
                    ensureStyleMan()->blend->PercentBlend(*img, sbm, area.left(), area.top(), 40);
                }
            } else {
                // Without a pixel image, the shadow is the body painted black at 40 % of the
                // painter's opacity, shifted by shadow.
                const double o = canvas->opacity();
                canvas->setOpacity(o * 0.4);
                canvas->translate(shadow, shadow);
                fillBody(clBlack);
                canvas->translate(-shadow, -shadow);
                canvas->setOpacity(o);
            }
        }
        // A negative colour means no fill, but the shadow and the border are still drawn.
        if (colour >= 0) {
            // When saveArea gave no image, the painter's opacity does the mixing instead of
            // restoreArea.
            const double o = canvas->opacity();
            if (semi && !saved.image)
                canvas->setOpacity(o * opacity / 100.0);
            fillBody(colour);
            canvas->setOpacity(o);
        }
        if (semi)
            restoreArea(saved, bm, 100 - opacity);
    }

    // 6. border and leader
    step = "a6";
    if (bubble) {
        if (opacity == 100 && colour >= 0)
            fillBody(colour);
        // the frame: the border colour, the stroke's width, inside the region's edge
        if (line->colour >= 0 && line->width > 0) {
            // simplified merges the wedge and the outline into one edge without inner seams. With
            // the clip set to that region, only the inner half of a pen of twice the width shows,
            // which is line->width inside the edge.
            const QPainterPath region = body.simplified();
            if (clips->clipToPath(canvas, region)) {
                QPen pen(qcolour(line->colour), 2.0 * line->width);
                pen.setJoinStyle(Qt::MiterJoin);
                canvas->setPen(pen);
                canvas->setBrush(Qt::NoBrush);
                canvas->drawPath(region);
                clips->unclip();
            }
        }
    } else if (tip && arrowType != 0 && tipOutside &&
               *tip != QPoint(roundEven((L + R) / 2.0), roundEven((T + B) / 2.0))) {
        // The ground covers all of the visible canvas. Cutting the panel's polygon out of it keeps
        // the leader from being drawn over the panel.
        const QPainterPath ground = everything(canvas, S);
        QPainterPath panelShape;
        panelShape.addPolygon(poly);
        excludeFromClip(*clips, canvas, ground, panelShape);
        double angle = 0;
        // The leader runs from the outline's centre. box serves as the extent for path 6, and the
        // panel's rotation turns curved paths.
        TstyleMan::ArrowPath(canvas, tipsize, roundEven((L + R) / 2.0), roundEven((T + B) / 2.0), tip->x(),
                             tip->y(), arrowPath, rotation, box, leader, angle);
        const QColor border = qcolour(line->colour);
        // Heads take the border colour and are skipped when that colour is negative.
        auto fillShape = [&](const QPainterPath& shape) {
            if (line->colour < 0)
                return;
            canvas->setPen(Qt::NoPen);
            canvas->setBrush(border);
            canvas->drawPath(shape);
        };
        const int tx = tip->x(), ty = tip->y();
        switch (arrowType) {
        case 1:
            line->Draw(canvas, leader);
            break;
        case 3: {
            // the stroke stops short of the point; a filled head makes the point
            const int t = tipsize / 4;
            QPainterPath square;
            square.addRect(QRectF(tx - t, ty - t, 2 * t, 2 * t));
            excludeFromClip(*clips, canvas, ground, square);
            line->Draw(canvas, leader);
            // This removes only the square's clip; the panel's exclusion stays in force until the
            // final unclip.
            clips->unclip();
            const double T2 = 2.0 * t, sn = std::sin(-angle), cs = std::cos(-angle);
            QPainterPath head;
            // The head's apex is on the tip, and its base lies 2·T2 back along the leader with a
            // half-width of 0.6·T2. With angle 0 (pointing up) and t 3, the base corners are
            // (tx∓3.6, ty+12), before rounding.
            head.addPolygon(QPolygonF(QPolygon()
                                      << QPoint(tx, ty)
                                      << QPoint(roundEven(tx + 2 * T2 * sn - 0.6 * T2 * cs),
                                                roundEven(ty + 2 * T2 * cs + 0.6 * T2 * sn))
                                      << QPoint(roundEven(tx + 2 * T2 * sn + 0.6 * T2 * cs),
                                                roundEven(ty + 2 * T2 * cs - 0.6 * T2 * sn))));
            head.closeSubpath();
            fillShape(head);
            break;
        }
        case 4: {
            line->Draw(canvas, leader);
            // The dot of radius tipsize/2 is filled over the line's end.
            const int r = tipsize / 2;
            QPainterPath blob;
            blob.addEllipse(QPointF(tx, ty), r, r);
            fillShape(blob);
            break;
        }
        case 5: {
            // The hole is one unit wider than the ring, so the stroke stops just outside it.
            const int w = tipsize / 2 + 1;
            QPainterPath hole;
            hole.addEllipse(QPointF(tx, ty), w, w);
            excludeFromClip(*clips, canvas, ground, hole);
            line->Draw(canvas, leader);
            clips->unclip();
            const int rho = tipsize / 2;
            Tpoints ring;
            // This makes 13 points at 30° steps, with the first repeated to close the ring, drawn
            // with the border's line style.
            for (int k = 0; k <= 12; ++k) {
                const double r = k * kPi / 6;
                ring.push_back(QPoint(tx + roundEven(rho * std::sin(r)), ty - roundEven(rho * std::cos(r))));
            }
            line->Draw(canvas, ring);
            break;
        }
        default:
            break;
        }
        // This removes the panel's exclusion clip set before the leader was drawn.
        clips->unclip();
    }
    // The border is drawn last, over the fill and the leader. It follows the outline only, not the
    // bubble's wedge.
    if (backType != 0)
        line->Draw(canvas, outline);
    canvas->restore();
}
