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
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The colour of a pixel from its barycentric weights: each channel the weighted sum of the
// corners' 16-bit channels, to 8 bits rounded half away from zero (anything below a half is 0
// after the clamp anyway).
inline QRgb shadeOf(double wp, double wq, double wr, const TTRIVERTEX& p, const TTRIVERTEX& q, const TTRIVERTEX& r)
{
    auto channel = [&](std::uint16_t a, std::uint16_t b, std::uint16_t c) {
        return std::clamp(int((wp * a + wq * b + wr * c) / 256.0 + 0.5), 0, 255);
    };
    return qRgb(channel(p.Red, q.Red, r.Red), channel(p.Green, q.Green, r.Green), channel(p.Blue, q.Blue, r.Blue));
}

// floor(a / b) for b > 0 and |a|, b below 2^52 (exact as doubles, the quotient too, to within
// half a unit): the floor of the doubles' rounded quotient is off by at most one, which the
// remainder in whole numbers puts right. Cheaper than the integer division.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const double q = double(a) / double(b);
    std::int64_t d = std::int64_t(q);   // toward zero, then down
    if (double(d) > q) --d;
    const std::int64_t rest = a - d * b;
    if (rest < 0)
        --d;
    else if (rest >= b)
        ++d;
    return d;
}

// The triangle over shade's rows, each pixel tested and shaded by its weights in doubles. Rows
// are scanned only across the triangle's span there (widened by a pixel, so the tolerance of the
// inside test decides at the edges as it would over the whole box). Row y goes to rowAt(y).
template <typename RowAt>
void shadeTested(const TTRIVERTEX& p, const TTRIVERTEX& q, const TTRIVERTEX& r, double area, const QRect& shade,
                 bool small, RowAt rowAt)
{
    const int left = shade.left(), top = shade.top();
    const double eps = -1e-9;
    const TTRIVERTEX* v[3] = {&p, &q, &r};
    for (int y = 0; y < shade.height(); ++y) {
        QRgb* row = rowAt(y);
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
            row[x] = shadeOf(wp, wq, wr, p, q, r);
        }
    }
}

// Below this doubled area the weights of shadeTested are decided in whole numbers (see shadeExact).
constexpr double kExactArea = double(1 << 27);

// The same pixels as shadeTested, for small coordinates and |area| <= kExactArea, in integers.
//
// Inside: with pixel centres at half pixels, four times each weight's numerator (np, nq and
// nr = area - np - nq) is a whole number N, linear along a row. A weight N / (4 area) that is not
// negative passes the test; a negative one is at most -1 / (4 |area|) <= -2^-29, which the
// correctly rounded division keeps below the tolerance -1e-9 (and 1 - wp - wq errs by a few
// units in the last place of its terms at most). So each row's inside span is where the three N
// are not negative: three integer bounds, decided once a row.
//
// Colour: each channel's exact value is v = (Np a + Nq b + Nr c + 512 |area|) / (1024 |area|)
// (the weights' sum over 256, plus a half), a fraction with denominator D = 1024 |area| kept as
// its whole part and remainder and stepped along the row like a line's error term (Bresenham).
// The doubles of shadeOf differ from v by under 13 * 2^-45 (about a dozen roundings, each of at
// most 2^-53 relative on a sum under 2^16, then scaled by 1/256, plus the half's rounding), far
// less than 1 / D >= 2^-37, the least distance from a whole number that a v with a remainder has.
// So the doubles truncate to v's whole part unless the remainder is 0; those pixels, v whole,
// take the doubles' own value.
template <typename RowAt>
void shadeExact(const TTRIVERTEX& p, const TTRIVERTEX& q, const TTRIVERTEX& r, double area, const QRect& shade,
                RowAt rowAt)
{
    using I = std::int64_t;
    const I s = area > 0 ? 1 : -1;
    const I A = I(std::abs(area));
    const I D = 1024 * A;
    const I px = 2 * I(p.x), py = 2 * I(p.y), qx = 2 * I(q.x), qy = 2 * I(q.y), rx = 2 * I(r.x), ry = 2 * I(r.y);
    // steps of the numerators per pixel (the doubled centre moves by 2)
    const I dp = 2 * s * (qy - ry), dq = 2 * s * (ry - py), dr = -(dp + dq);
    const std::uint16_t chan[3][3] = {{p.Blue, q.Blue, r.Blue}, {p.Green, q.Green, r.Green}, {p.Red, q.Red, r.Red}};
    I dk[3], drho[3];
    for (int c = 0; c < 3; ++c) {
        const I dM = dp * chan[c][0] + dq * chan[c][1] + dr * chan[c][2];
        dk[c] = floorDiv(dM, D);
        drho[c] = dM - dk[c] * D;
    }
    const I X = 2 * I(shade.left()) + 1;
    const I last = shade.width() - 1;
#if defined(__SSE2__)
    const bool packed = D < (I(1) << 30) && std::abs(dk[0]) < (I(1) << 29) && std::abs(dk[1]) < (I(1) << 29) &&
                        std::abs(dk[2]) < (I(1) << 29);
    const __m128i Dv = _mm_set1_epi32(int(D)), Dless = _mm_set1_epi32(int(D - 1));
    // lanes blue, green, red, alpha: alpha stays 255 with a remainder that is never 0
    const __m128i dkv = _mm_set_epi32(0, int(dk[2]), int(dk[1]), int(dk[0]));
    const __m128i drhov = _mm_set_epi32(0, int(drho[2]), int(drho[1]), int(drho[0]));
    // two steps at once: 2 drho < 2 D, so again one carry at most
    I dk2[3], drho2[3];
    for (int c = 0; c < 3; ++c) {
        dk2[c] = 2 * dk[c] + (2 * drho[c] >= D);
        drho2[c] = 2 * drho[c] - (2 * drho[c] >= D ? D : 0);
    }
    const __m128i dkv2 = _mm_set_epi32(0, int(dk2[2]), int(dk2[1]), int(dk2[0]));
    const __m128i drhov2 = _mm_set_epi32(0, int(drho2[2]), int(drho2[1]), int(drho2[0]));
#endif
    // The three numerators at each row's first pixel, stepped from row to row (the doubled
    // centre moves down by 2), each with the bound of the pixels where it is not negative:
    // floor(F / |d|) kept as quotient and remainder and stepped as the colours are along a row.
    struct Edge {
        I F, d, e;      // at the row's first pixel, step per pixel, step per row
        I m = 0, qt = 0, rm = 0, qe = 0, re = 0;
        void start()
        {
            if (d == 0) return;
            m = std::abs(d);
            qt = floorDiv(F, m);
            rm = F - qt * m;
            qe = floorDiv(e, m);
            re = e - qe * m;
        }
        void down()
        {
            F += e;
            if (d == 0) return;
            qt += qe;
            rm += re;
            if (rm >= m) {
                rm -= m;
                ++qt;
            }
        }
    };
    const I Y = 2 * I(shade.top()) + 1;
    Edge ep{s * ((qx - X) * (ry - Y) - (rx - X) * (qy - Y)), dp, 2 * s * (rx - qx)};
    Edge eq{s * ((rx - X) * (py - Y) - (px - X) * (ry - Y)), dq, 2 * s * (px - rx)};
    Edge er{4 * A - ep.F - eq.F, dr, -(ep.e + eq.e)};
    ep.start();
    eq.start();
    er.start();
    QRgb* row = nullptr;
    I lo = 0, Fp = 0, Fq = 0;
    // v whole: the pixel as the doubles give it
    auto byDoubles = [&](I x) {
        const double np = double(s * (Fp + (x - lo) * dp)) / 4, nq = double(s * (Fq + (x - lo) * dq)) / 4;
        const double wp = np / area, wq = nq / area;
        row[x] = shadeOf(wp, wq, 1 - wp - wq, p, q, r);
    };
    for (int y = 0; y < shade.height(); ++y, ep.down(), eq.down(), er.down()) {
        I hi = last;
        lo = 0;
        for (const Edge* e : {&ep, &eq, &er}) {
            if (e->d > 0)
                lo = std::max(lo, -e->qt);   // F + x d >= 0 from ceil(-F / d) on
            else if (e->d < 0)
                hi = std::min(hi, e->qt);
            else if (e->F < 0)
                hi = -1;
        }
        if (lo > hi) continue;
        Fp = ep.F + lo * dp;
        Fq = eq.F + lo * dq;
        const I Fr = 4 * A - Fp - Fq;
        I k[3], rho[3];
        for (int c = 0; c < 3; ++c) {
            const I M = Fp * chan[c][0] + Fq * chan[c][1] + Fr * chan[c][2] + 512 * A;
            k[c] = floorDiv(M, D);
            rho[c] = M - k[c] * D;
        }
        row = rowAt(y);
#if defined(__SSE2__)
        if (packed) {
            // two pixels a step: kv0, rhov0 for x, kv1, rhov1 for x + 1, each moved on two steps
            const __m128i zero = _mm_setzero_si128();
            auto step = [&](__m128i& kv, __m128i& rhov, __m128i dkStep, __m128i drhoStep) {
                rhov = _mm_add_epi32(rhov, drhoStep);
                kv = _mm_add_epi32(kv, dkStep);
                const __m128i over = _mm_cmpgt_epi32(rhov, Dless);
                rhov = _mm_sub_epi32(rhov, _mm_and_si128(over, Dv));
                kv = _mm_sub_epi32(kv, over);
            };
            __m128i kv0 = _mm_set_epi32(255, int(k[2]), int(k[1]), int(k[0]));
            __m128i rhov0 = _mm_set_epi32(1, int(rho[2]), int(rho[1]), int(rho[0]));
            __m128i kv1 = kv0, rhov1 = rhov0;
            step(kv1, rhov1, dkv, drhov);
            I x = lo;
            for (; x < hi; x += 2) {
                const __m128i whole0 = _mm_cmpeq_epi32(rhov0, zero), whole1 = _mm_cmpeq_epi32(rhov1, zero);
                // 256 saturates to 255
                const __m128i both = _mm_packus_epi16(_mm_packs_epi32(kv0, kv1), zero);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(row + x), both);
                if (_mm_movemask_epi8(_mm_or_si128(whole0, whole1))) {
                    if (_mm_movemask_epi8(whole0)) byDoubles(x);
                    if (_mm_movemask_epi8(whole1)) byDoubles(x + 1);
                }
                step(kv0, rhov0, dkv2, drhov2);
                step(kv1, rhov1, dkv2, drhov2);
            }
            if (x == hi) {
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(rhov0, zero)))
                    byDoubles(x);
                else
                    row[x] = QRgb(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(kv0, zero), zero)));
            }
            continue;
        }
#endif
        for (I x = lo; x <= hi; ++x) {
            if (rho[0] == 0 || rho[1] == 0 || rho[2] == 0)
                byDoubles(x);
            else
                row[x] = qRgb(int(std::min<I>(k[2], 255)), int(std::min<I>(k[1], 255)), int(std::min<I>(k[0], 255)));
            for (int c = 0; c < 3; ++c) {
                rho[c] += drho[c];
                k[c] += dk[c];
                if (rho[c] >= D) {
                    rho[c] -= D;
                    ++k[c];
                }
            }
        }
    }
}

// The triangle's pixels within shade, written into rows of 32-bit pixels: bits is the pixel at
// shade's top left corner, bpl the distance between rows.
void shadeInto(uchar* bits, qsizetype bpl, const QRect& shade, const TTRIVERTEX& p, const TTRIVERTEX& q,
               const TTRIVERTEX& r, double area)
{
    constexpr int kSmall = 1 << 22;
    const bool small = std::max({std::abs(p.x), std::abs(p.y), std::abs(q.x), std::abs(q.y), std::abs(r.x),
                                 std::abs(r.y), std::abs(shade.left()), std::abs(shade.top()),
                                 std::abs(shade.right() + 1), std::abs(shade.bottom() + 1)}) < kSmall;
    auto rowAt = [&](int y) { return reinterpret_cast<QRgb*>(bits + qsizetype(y) * bpl); };
    if (small && std::abs(area) <= kExactArea)
        shadeExact(p, q, r, area, shade, rowAt);
    else
        shadeTested(p, q, r, area, shade, small, rowAt);
}

double doubledArea(const TTRIVERTEX& p, const TTRIVERTEX& q, const TTRIVERTEX& r)
{
    return (double(q.x) - p.x) * (double(r.y) - p.y) - (double(r.x) - p.x) * (double(q.y) - p.y);
}

QRect boundingBox(const TTRIVERTEX& p, const TTRIVERTEX& q, const TTRIVERTEX& r)
{
    return QRect(QPoint(std::min({p.x, q.x, r.x}), std::min({p.y, q.y, r.y})),
                 QPoint(std::max({p.x, q.x, r.x}), std::max({p.y, q.y, r.y})));
}

bool is32(const QImage& img)
{
    const QImage::Format f = img.format();
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

void fillTriangle(QPainter& canvas, const TTRIVERTEX& p, const TTRIVERTEX& q, const TTRIVERTEX& r)
{
    const double area = doubledArea(p, q, r);
    if (area == 0) return;   // no inside to shade
    QRect shade = boundingBox(p, q, r);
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
    // the target's rows, found once (scanLine asks each time whether the image is shared)
    if (direct)
        shadeInto(direct->bits() + qsizetype(top) * direct->bytesPerLine() + qsizetype(left) * 4,
                  direct->bytesPerLine(), shade, p, q, r, area);
    else
        shadeInto(img.bits(), img.bytesPerLine(), shade, p, q, r, area);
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

bool shadeTriangle(QImage& image, const QRect& clip, const TTRIVERTEX& p, const TTRIVERTEX& q, const TTRIVERTEX& r)
{
    if (!is32(image)) return false;
    const double area = doubledArea(p, q, r);
    if (area == 0) return true;
    const QRect shade = boundingBox(p, q, r) & image.rect() & clip;
    if (shade.isEmpty()) return true;
    const qsizetype bpl = image.bytesPerLine();
    shadeInto(image.bits() + qsizetype(shade.top()) * bpl + qsizetype(shade.left()) * 4, bpl, shade, p, q, r, area);
    return true;
}

bool usesBuiltInFill(const Tgradient& grad)
{
    using Fill = bool (*)(QPainter&, const std::vector<TTRIVERTEX>&, const std::vector<TGRADIENT_MESH>&, TgradientMode);
    const Fill* f = grad.pt.target<Fill>();
    return f && *f == &gradientFill;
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
