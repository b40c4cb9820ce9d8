// Gradients through one fill routine, with the plain-fill fall-back of the boxes.
#include "i_gradient.h"
#include "i_base.h"
#include "bitmap.h"
#include "styleslog.h"
#include <QImage>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

namespace {

QColor vertexColour(const TTRIVERTEX& v)
{
    return QColor(v.Red >> 8, v.Green >> 8, v.Blue >> 8);
}

void fillRect(QPainter& canvas, const TTRIVERTEX& a, const TTRIVERTEX& b, bool vertical)
{
    const QRect box(QPoint(a.x, a.y), QPoint(b.x - 1, b.y - 1));
    if (box.isEmpty()) return;
    // Stops at the first and last pixel centres, so the edge rows take the edge colours exactly.
    QLinearGradient g(vertical ? QPointF(box.left(), box.top() + 0.5) : QPointF(box.left() + 0.5, box.top()),
                      vertical ? QPointF(box.left(), box.bottom() + 0.5) : QPointF(box.right() + 0.5, box.top()));
    g.setColorAt(0, vertexColour(a));
    g.setColorAt(1, vertexColour(b));
    canvas.fillRect(box, g);
}

// The canvas's own 32-bit image when a shaded triangle may be written straight into it: a raster
// painter with no transform, clip or opacity, drawing over. Opaque pixels drawn over are the
// pixels written, so both ways give the same picture; writing saves a scratch image and its blend.
QImage* directTarget(QPainter& canvas)
{
    QImage* img = painterImage(canvas);
    if (!img || !canvas.paintEngine() || canvas.paintEngine()->type() != QPaintEngine::Raster)
        return nullptr;
    const QImage::Format f = img->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    // A shared image would be copied by the first write, away from the buffer the painter holds.
    if (!img->isDetached() || !canvas.deviceTransform().isIdentity() || canvas.hasClipping() ||
        canvas.opacity() != 1.0 || canvas.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    return img;
}

void fillTriangle(QPainter& canvas, const TTRIVERTEX& p, const TTRIVERTEX& q, const TTRIVERTEX& r)
{
    const double area = (double(q.x) - p.x) * (double(r.y) - p.y) - (double(r.x) - p.x) * (double(q.y) - p.y);
    if (area == 0) return;   // no inside to shade
    QRect shade(QPoint(std::min({p.x, q.x, r.x}), std::min({p.y, q.y, r.y})),
                QPoint(std::max({p.x, q.x, r.x}), std::max({p.y, q.y, r.y})));
    QImage* direct = directTarget(canvas);
    if (direct) {
        shade &= direct->rect();
    } else {
        // Only the part that can show is shaded: a triangle far larger than the canvas costs no more.
        bool invertible = false;
        const QTransform toCanvas = canvas.worldTransform().inverted(&invertible);
        if (invertible && canvas.device())
            shade &= toCanvas.mapRect(QRect(0, 0, canvas.device()->width(), canvas.device()->height())).adjusted(-1, -1, 1, 1);
    }
    if (shade.isEmpty()) return;
    const int left = shade.left(), top = shade.top();
    QImage img;
    if (!direct) {
        img = QImage(shade.width(), shade.height(), QImage::Format_ARGB32_Premultiplied);
        if (img.isNull()) return;
        img.fill(Qt::transparent);
    }
    const double eps = -1e-9;
    constexpr int kSmall = 1 << 22;
    const bool small = std::max({std::abs(p.x), std::abs(p.y), std::abs(q.x), std::abs(q.y), std::abs(r.x),
                                 std::abs(r.y), std::abs(shade.left()), std::abs(shade.top()),
                                 std::abs(shade.right() + 1), std::abs(shade.bottom() + 1)}) < kSmall;
    // Each row is scanned only across the triangle's span there (widened by a pixel, so the
    // tolerance of the inside test decides at the edges as it would over the whole box).
    const TTRIVERTEX* v[3] = {&p, &q, &r};
    for (int y = 0; y < shade.height(); ++y) {
        QRgb* row = direct ? reinterpret_cast<QRgb*>(direct->scanLine(top + y)) + left
                           : reinterpret_cast<QRgb*>(img.scanLine(y));
        const double cy = top + y + 0.5;
        double lo = 1e300, hi = -1e300;
        for (int e = 0; e < 3; ++e) {
            const TTRIVERTEX &a = *v[e], &b = *v[(e + 1) % 3];
            const double ya = a.y, yb = b.y;
            if (cy < std::min(ya, yb) - 1 || cy > std::max(ya, yb) + 1) continue;
            double x0, x1;
            if (ya == yb) {
                x0 = std::min(a.x, b.x);
                x1 = std::max(a.x, b.x);
            } else {
                const double t = std::clamp((cy - ya) / (yb - ya), 0.0, 1.0);
                x0 = x1 = a.x + t * (double(b.x) - a.x);
            }
            lo = std::min(lo, x0);
            hi = std::max(hi, x1);
        }
        if (lo > hi) continue;
        const int x0 = std::max(0, int(std::floor(lo - left - 0.5)) - 1);
        const int x1 = std::min(shade.width() - 1, int(std::ceil(hi - left - 0.5)) + 1);
        // The weights' numerators step along the row by a constant. While every coordinate stays
        // small (quarter pixels times values under 2^24), each product and sum is exact in a
        // double, so stepping gives the very numbers the formula gives.
        const bool stepping = small;
        double np = 0, nq = 0;
        const double dnp = double(q.y) - r.y, dnq = double(r.y) - p.y;
        if (stepping) {
            const double cx = left + x0 + 0.5;
            np = (q.x - cx) * (r.y - cy) - (r.x - cx) * (q.y - cy);
            nq = (r.x - cx) * (p.y - cy) - (p.x - cx) * (r.y - cy);
        }
        for (int x = x0; x <= x1; ++x, np += dnp, nq += dnq) {
            const double cx = left + x + 0.5;
            // barycentric weights of p, q and r
            const double wp = (stepping ? np : (q.x - cx) * (r.y - cy) - (r.x - cx) * (q.y - cy)) / area;
            const double wq = (stepping ? nq : (r.x - cx) * (p.y - cy) - (p.x - cx) * (r.y - cy)) / area;
            const double wr = 1 - wp - wq;
            if (wp < eps || wq < eps || wr < eps) continue;
            // rounded half away from zero; anything below a half is 0 after the clamp anyway
            auto channel = [&](std::uint16_t a, std::uint16_t b, std::uint16_t c) {
                return std::clamp(int((wp * a + wq * b + wr * c) / 256.0 + 0.5), 0, 255);
            };
            row[x] = qRgb(channel(p.Red, q.Red, r.Red), channel(p.Green, q.Green, r.Green),
                          channel(p.Blue, q.Blue, r.Blue));
        }
    }
    if (!direct) canvas.drawImage(left, top, img);
}

}  // namespace

bool gradientFill(QPainter& canvas, const std::vector<TTRIVERTEX>& vertices, const std::vector<TGRADIENT_MESH>& mesh,
                  TgradientMode mode)
{
    const size_t n = vertices.size();
    const size_t used = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
    for (const auto& m : mesh)
        for (size_t k = 0; k < used; ++k)
            if (m[k] >= n) return false;
    for (const auto& m : mesh) {
        if (mode == GRADIENT_FILL_TRIANGLE)
            fillTriangle(canvas, vertices[m[0]], vertices[m[1]], vertices[m[2]]);
        else
            fillRect(canvas, vertices[m[0]], vertices[m[1]], mode == GRADIENT_FILL_RECT_V);
    }
    return true;
}

Tgradient::Tgradient() : pt(gradientFill) {}

Tgradient::~Tgradient() = default;

TTRIVERTEX Tgradient::vertex(int x, int y, TColor colour)
{
    TTRIVERTEX v;
    v.x = x;
    v.y = y;
    v.Red = std::uint16_t(GetRValue(colour) << 8);
    v.Green = std::uint16_t(GetGValue(colour) << 8);
    v.Blue = std::uint16_t(GetBValue(colour) << 8);
    v.Alpha = 0xFF00;
    return v;
}

bool Tgradient::callFill(QPainter& canvas, TgradientMode mode)
{
    bool ok = false;
    if (pt) {
        try {
            ok = pt(canvas, corners, tri, mode);
        } catch (const std::exception& e) {
            // A replaced fill routine may throw; the painters fall back as for a missing one.
            qCInfo(lcStyles) << "Gradient fill failed:" << e.what();
        } catch (...) {
            // The same for anything else a replaced routine throws.
            qCInfo(lcStyles) << "Gradient fill failed";
        }
    }
    corners.clear();
    tri.clear();
    return ok;
}

void Tgradient::gradBox(QPainter& canvas, const QRect& box, TColor colourTop, TColor colourBottom)
{
    if (box.height() <= 0) return;
    corners = {vertex(box.left(), box.top(), colourTop), vertex(box.left() + box.width(), box.top() + box.height(), colourBottom)};
    tri = {{0, 1, 0}};
    if (!callFill(canvas, GRADIENT_FILL_RECT_V)) canvas.fillRect(box, QColor::fromRgb(toQRgb(Tos::FadeColour(colourTop, colourBottom, 50))));
}

void Tgradient::gradBoxH(QPainter& canvas, const QRect& box, TColor colourLeft, TColor colourRight)
{
    corners = {vertex(box.left(), box.top(), colourLeft), vertex(box.left() + box.width(), box.top() + box.height(), colourRight)};
    tri = {{0, 1, 0}};
    if (!callFill(canvas, GRADIENT_FILL_RECT_H)) canvas.fillRect(box, QColor::fromRgb(toQRgb(Tos::FadeColour(colourLeft, colourRight, 50))));
}

void Tgradient::GradientTriangle(QPainter& canvas, int x1, int y1, TColor c1, int x2, int y2, TColor c2, int x3, int y3,
                                 TColor c3)
{
    corners = {vertex(x1, y1, c1), vertex(x2, y2, c2), vertex(x3, y3, c3), vertex(x1, y1, c1)};
    tri = {{0, 1, 2}};
    callFill(canvas, GRADIENT_FILL_TRIANGLE);
}

void Tgradient::gradepoly(QPainter& canvas, const QPoint* buf, std::uint16_t NumOfPoints, int seedx, int seedy,
                          TColor edgecolour, TColor seedColour)
{
    const int n = buf ? NumOfPoints : 0;
    for (int i = 0; i < n; ++i) corners.push_back(vertex(buf[i].x(), buf[i].y(), edgecolour));
    corners.push_back(vertex(seedx, seedy, seedColour));
    for (int i = 0; i + 1 < n; ++i) tri.push_back({std::uint32_t(i), std::uint32_t(i + 1), std::uint32_t(n)});
    callFill(canvas, GRADIENT_FILL_TRIANGLE);
}
