// Triangle warping: the affine map solved from the three vertex pairs, the source laid on as a
// texture brush and painted through the target triangle (nearest pixel, no smoothing, so each
// target pixel takes one source pixel as a parallelogram blit would).
#include "i_warp.h"
#include "types.h"
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygon>
#include <QTransform>
#include <algorithm>
#include <climits>

namespace {

constexpr int maxPieceRows = 63;

struct Vertex {
    int x, y;
};

// Twice the signed area; 0 for collinear vertices (medians that do not cross).
long long doubleArea(const Vertex& a, const Vertex& b, const Vertex& c)
{
    return ((long long)b.x - a.x) * ((long long)c.y - a.y) - ((long long)c.x - a.x) * ((long long)b.y - a.y);
}

// G(a, b) = V1 + (V2 - V1) a / steps + (V3 - V2) b / steps, rounded.
Vertex gridPoint(const Vertex v[3], int a, int b, int steps)
{
    return {roundEven(v[0].x + (double(v[1].x) - v[0].x) * a / steps + (double(v[2].x) - v[1].x) * b / steps),
            roundEven(v[0].y + (double(v[1].y) - v[0].y) * a / steps + (double(v[2].y) - v[1].y) * b / steps)};
}

}  // namespace

void Tstretch::tri(const QImage& source, QImage& target, int sx1, int sy1, int sx2, int sy2, int sx3, int sy3, int tx1,
                   int ty1, int tx2, int ty2, int tx3, int ty3)
{
    QPainter p(&target);
    if (!p.isActive()) return;   // a null target or one with a painter open already
    tri(source, p, sx1, sy1, sx2, sy2, sx3, sy3, tx1, ty1, tx2, ty2, tx3, ty3);
}

void Tstretch::tri(const QImage& source, QPainter& target, int sx1, int sy1, int sx2, int sy2, int sx3, int sy3,
                   int tx1, int ty1, int tx2, int ty2, int tx3, int ty3)
{
    if (std::min({tx1, ty1, tx2, ty2, tx3, ty3}) == INT_MIN) return;   // no room to move out by one
    // Vertices on the top or left edge of the target box move out by one pixel, the box with them.
    xi = std::min({tx1, tx2, tx3});
    yi = std::min({ty1, ty2, ty3});
    for (int* ty : {&ty1, &ty2, &ty3})
        if (*ty == yi) --*ty;
    --yi;
    for (int* tx : {&tx1, &tx2, &tx3})
        if (*tx == xi) --*tx;
    --xi;
    // 64-bit differences: vertices far apart must not wrap the box around
    wi = int(std::min<long long>((long long)std::max({tx1, tx2, tx3}) - xi, INT_MAX));
    hi = int(std::min<long long>((long long)std::max({ty1, ty2, ty3}) - yi, INT_MAX));

    if (box) {
        const int right = box->x() + box->width(), bottom = box->y() + box->height();
        if (xi > right || yi > bottom || xi + wi < box->x() || yi + hi < box->y()) return;
    }

    if (steps != 1 && !inPieces && (wi > 500 || hi > 500)) {
        // Pieces serve a smooth draw, not the painter: beyond about 19 000 pixels they grow past
        // 300 rather than run into millions (the pieces are n squared).
        const int n = std::min(std::max(wi, hi) / 300, maxPieceRows);
        steps = n + 1;
        const Vertex s[3] = {{sx1, sy1}, {sx2, sy2}, {sx3, sy3}};
        const Vertex t[3] = {{tx1, ty1}, {tx2, ty2}, {tx3, ty3}};
        const int st = steps;   // the pieces stay under 500 pixels and leave steps alone
        auto piece = [&](int a1, int b1, int a2, int b2, int a3, int b3) {
            const Vertex p1 = gridPoint(s, a1, b1, st), p2 = gridPoint(s, a2, b2, st), p3 = gridPoint(s, a3, b3, st);
            const Vertex q1 = gridPoint(t, a1, b1, st), q2 = gridPoint(t, a2, b2, st), q3 = gridPoint(t, a3, b3, st);
            tri(source, target, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, q1.x, q1.y, q2.x, q2.y, q3.x, q3.y);
        };
        inPieces = true;   // a piece is never cut again, however large the cap left it
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= i; ++j) {
                piece(i, j, i + 1, j, i + 1, j + 1);
                if (j < i) piece(i, j, i + 1, j + 1, i, j + 1);
            }
        inPieces = false;
        return;
    }
    if (source.isNull()) return;
    texture(source);
    warp(target, sx1, sy1, sx2, sy2, sx3, sy3, tx1, ty1, tx2, ty2, tx3, ty3);
}

void Tstretch::triD(const QImage& source, QImage& target, double sx1, double sy1, double sx2, double sy2, double sx3,
                    double sy3, double tx1, double ty1, double tx2, double ty2, double tx3, double ty3)
{
    tri(source, target, roundEven(sx1), roundEven(sy1), roundEven(sx2), roundEven(sy2), roundEven(sx3),
        roundEven(sy3), roundEven(tx1), roundEven(ty1), roundEven(tx2), roundEven(ty2), roundEven(tx3),
        roundEven(ty3));
}

void Tstretch::triD(const QImage& source, QPainter& target, double sx1, double sy1, double sx2, double sy2, double sx3,
                    double sy3, double tx1, double ty1, double tx2, double ty2, double tx3, double ty3)
{
    tri(source, target, roundEven(sx1), roundEven(sy1), roundEven(sx2), roundEven(sy2), roundEven(sx3),
        roundEven(sy3), roundEven(tx1), roundEven(ty1), roundEven(tx2), roundEven(ty2), roundEven(tx3),
        roundEven(ty3));
}

const QBrush& Tstretch::texture(const QImage& source)
{
    const qint64 key = source.cacheKey();
    auto holds = [key](const Texture& t) { return !t.source.isNull() && t.key == key; };
    if (holds(ftextures[fcurrent])) return ftextures[fcurrent].brush;
    fcurrent = 1 - fcurrent;
    Texture& t = ftextures[fcurrent];
    if (!holds(t)) {
        t.key = key;
        const QImage::Format f = source.format();
        // 32-bit images are sampled as they are; others would be converted on every fill
        t.source = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32_Premultiplied
                       ? source
                       : source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                          : QImage::Format_RGB32);
        t.brush = QBrush(t.source);
    }
    return t.brush;
}

bool Tstretch::warp(QPainter& target, int sx1, int sy1, int sx2, int sy2, int sx3, int sy3, int tx1, int ty1, int tx2,
                    int ty2, int tx3, int ty3)
{
    const int sxmin = std::min({sx1, sx2, sx3}), symin = std::min({sy1, sy2, sy3});
    const long long sw = (long long)std::max({sx1, sx2, sx3}) - sxmin, sh = (long long)std::max({sy1, sy2, sy3}) - symin;
    if (sw == 0 || sh == 0) return false;
    const Vertex s1{sx1, sy1}, s2{sx2, sy2}, s3{sx3, sy3};
    const Vertex t1{tx1, ty1}, t2{tx2, ty2}, t3{tx3, ty3};
    const long long ds = doubleArea(s1, s2, s3);
    if (ds == 0 || doubleArea(t1, t2, t3) == 0) return false;

    // target = A (source - s1) + t1, A = [t2 - t1, t3 - t1] [s2 - s1, s3 - s1]^-1
    const double a = double(sx2) - sx1, b = double(sx3) - sx1, c = double(sy2) - sy1, d = double(sy3) - sy1;   // S = [a b; c d]
    const double inv = 1.0 / double(ds);
    const double i11 = d * inv, i12 = -b * inv, i21 = -c * inv, i22 = a * inv;
    const double p = double(tx2) - tx1, q = double(tx3) - tx1, r = double(ty2) - ty1, s = double(ty3) - ty1;     // T = [p q; r s]
    const double m11 = p * i11 + q * i21, m12 = p * i12 + q * i22;              // row x of A
    const double m21 = r * i11 + s * i21, m22 = r * i12 + s * i22;              // row y of A
    const double dx = tx1 - (m11 * sx1 + m12 * sy1), dy = ty1 - (m21 * sx1 + m22 * sy1);
    // QTransform maps (x, y) to (m11 x + m21 y + dx, m12 x + m22 y + dy) in its own naming.
    const QTransform map(m11, m21, m12, m22, dx, dy);

    QBrush brush = ftextures[fcurrent].brush;
    brush.setTransform(map);
    const QPolygon triangle({QPoint(tx1, ty1), QPoint(tx2, ty2), QPoint(tx3, ty3)});

    target.save();
    target.resetTransform();
    target.setRenderHint(QPainter::Antialiasing, false);
    target.setRenderHint(QPainter::SmoothPixmapTransform, false);
    target.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (percent < 100) target.setOpacity(std::max(0, percent) / 100.0);
    target.setPen(Qt::NoPen);
    target.setBrush(brush);
    target.drawPolygon(triangle);
    if (widen) {
        // the band along all three edges, painted from the same map
        target.setBrush(Qt::NoBrush);
        target.setPen(QPen(brush, 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        QPolygon ring = triangle;
        ring << triangle.first();
        target.drawPolyline(ring);
    }
    target.restore();
    return true;
}
