// The tables and the averaging follow Qt 6.4's smooth scale (qtbase 6.4, src/gui/painting/
// qimagescale.cpp: qimageCalcXPoints, qimageCalcYPoints and qimageCalcApoints for the tables,
// qt_qimageScaleAARGB_down_xy for the averaging; qimagescale_sse4.cpp's
// qt_qimageScaleAARGBA_down_xy_sse4<true>, which Qt runs on processors with SSE4.1, adds the same
// products in 32 bits and gives the same bytes). Qt's pool threads split the rows only: each
// pixel is the same sum either way.
#include "i_smoothscale.h"

#include <QtGlobal>
#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

constexpr int kOne = 1 << 14;   // a whole source pixel's weight
constexpr int kMaxWindow = 64;  // source rows one destination row may read (a ratio to 1:62)

} // namespace

TsmoothScale::TsmoothScale(QSize from, QSize to) : ffrom(from), fto(to)
{
    fexact = build(fx, from.width(), to.width()) && build(fy, from.height(), to.height());
}

// One direction of a downscale from s to d pixels (0 < d < s).
bool TsmoothScale::build(Axis& axis, int s, int d)
{
    if (d <= 0 || d >= s || s >= (1 << 16)) return false;
    axis.first.assign(size_t(d), 0);
    axis.start.assign(size_t(d) + 1, 0);
    axis.weights.clear();
    // Where each destination pixel starts in the source, in 16.16 fixed point.
    const qint64 inc = (qint64(s) << 16) / d;
    // The weight of a whole source pixel for one destination pixel, rounded up.
    const int Cp = ((d << 14) + s - 1) / s;
    qint64 val = 0;
    for (int i = 0; i < d; ++i, val += inc) {
        axis.first[size_t(i)] = int(std::max<qint64>(0, val >> 16));
        axis.start[size_t(i)] = int(axis.weights.size());
        // the first pixel's covered share, then whole pixels, then what is left of the 16384
        const int ap = int(((0x10000 - (val & 0xffff)) * Cp) >> 16);
        axis.weights.push_back(ap);
        int j = kOne - ap;
        for (; j > Cp; j -= Cp) axis.weights.push_back(Cp);
        axis.weights.push_back(j);
    }
    axis.start[size_t(d)] = int(axis.weights.size());
    // the weights two to a word, low half first, for the two-pixel sums
    axis.pairs.clear();
    axis.pairStart.assign(size_t(d) + 1, 0);
    for (int i = 0; i < d; ++i) {
        axis.pairStart[size_t(i)] = int(axis.pairs.size());
        for (int k = axis.start[size_t(i)]; k < axis.start[size_t(i) + 1]; k += 2) {
            const quint32 hi = k + 1 < axis.start[size_t(i) + 1] ? quint32(axis.weights[size_t(k) + 1]) : 0;
            axis.pairs.push_back(quint32(axis.weights[size_t(k)]) | (hi << 16));
        }
    }
    axis.pairStart[size_t(d)] = int(axis.pairs.size());
    // Qt would read past the source's end here; such sizes are left to it.
    for (int i = 0; i < d; ++i)
        if (axis.last(i) >= s || axis.start[size_t(i) + 1] - axis.start[size_t(i)] > kMaxWindow) return false;
    // The destination indices reading each source index; then lo falls and hi rises to their
    // neighbours' so that lo[first]..hi[last] holds every one reading any index between.
    axis.lo.assign(size_t(s), d);
    axis.hi.assign(size_t(s), -1);
    for (int i = 0; i < d; ++i)
        for (int k = axis.first[size_t(i)]; k <= axis.last(i); ++k) {
            axis.lo[size_t(k)] = std::min(axis.lo[size_t(k)], i);
            axis.hi[size_t(k)] = std::max(axis.hi[size_t(k)], i);
        }
    for (int k = s - 2; k >= 0; --k) axis.lo[size_t(k)] = std::min(axis.lo[size_t(k)], axis.lo[size_t(k) + 1]);
    for (int k = 1; k < s; ++k) axis.hi[size_t(k)] = std::max(axis.hi[size_t(k)], axis.hi[size_t(k) - 1]);
    return true;
}

bool TsmoothScale::covers(const QImage& src, const QImage& dest) const
{
    return fexact && src.size() == ffrom && dest.size() == fto && src.format() == QImage::Format_RGB32 &&
           dest.format() == QImage::Format_RGB32;
}

QImage TsmoothScale::smoothScaled(const QImage& src, QSize to)
{
    if (src.format() == QImage::Format_RGB32) {
        const TsmoothScale exact(src.size(), to);
        if (exact.exact()) {
            QImage dest(to, QImage::Format_RGB32);
            if (exact.covers(src, dest)) {
                exact.scale(src, dest, dest.rect());
                dest.setDevicePixelRatio(src.devicePixelRatio());   // as Qt's scale keeps it
                return dest;
            }
        }
    }
    return src.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QRect TsmoothScale::reach(const QRect& sourceBox) const
{
    if (!fexact || sourceBox.isEmpty()) return QRect();
    int x0, x1, y0, y1;
    reachX(sourceBox.left(), sourceBox.right(), x0, x1);
    reachY(sourceBox.top(), sourceBox.bottom(), y0, y1);
    if (x0 > x1 || y0 > y1) return QRect();
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

namespace {

// One destination row's pixels x0..x1, channel by channel.
void rowPlain(const QRgb* const* rows, int ny, const int* wy, const int* first, const int* start, const int* weights,
              QRgb* out, int x0, int x1)
{
    for (int x = x0; x <= x1; ++x) {
        const int* wx = weights + start[x];
        const int nx = start[x + 1] - start[x];
        const int col = first[x];
        // Unsigned: Qt's int sums may pass 2^31 for white; their low 32 bits, all that is used, agree.
        quint32 r = 0, g = 0, b = 0;
        for (int k = 0; k < ny; ++k) {
            const QRgb* p = rows[k] + col;
            quint32 rx = 0, gx = 0, bx = 0;
            for (int m = 0; m < nx; ++m) {
                const quint32 w = quint32(wx[m]);
                rx += quint32(qRed(p[m])) * w;
                gx += quint32(qGreen(p[m])) * w;
                bx += quint32(qBlue(p[m])) * w;
            }
            const quint32 w = quint32(wy[k]);
            r += (rx >> 4) * w;
            g += (gx >> 4) * w;
            b += (bx >> 4) * w;
        }
        out[x] = qRgb(int(r >> 24), int(g >> 24), int(b >> 24));
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The same sums two source pixels a step: their channels interleaved in 16-bit lanes and
// multiplied by their two weights with one multiply-add (channel and weight fit in 16 bits, a
// pair's sum in 31), a pixel's four channels in one register as Qt's SSE4.1 scale keeps them. The
// 32-bit lane products and sums wrap as the unsigned ones above, and the last shift leaves each
// channel below 256, so the packing saturates nothing. pairs holds each window's weights two to a
// word (an odd window's last word with a zero weight, its pixel read alone).
__attribute__((target("sse4.1"))) void rowSse41(const QRgb* const* rows, int ny, const int* wy, const int* first,
                                                const int* start, const quint32* pairs, const int* pairStart,
                                                QRgb* out, int x0, int x1)
{
    const __m128i interleave = _mm_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    for (int x = x0; x <= x1; ++x) {
        const quint32* w2 = pairs + pairStart[x];
        const int nx = start[x + 1] - start[x];
        const int col = first[x];
        __m128i sum = _mm_setzero_si128();
        for (int k = 0; k < ny; ++k) {
            const QRgb* p = rows[k] + col;
            __m128i across = _mm_setzero_si128();
            int m = 0;
            for (; m + 2 <= nx; m += 2) {
                const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + m));
                across = _mm_add_epi32(across, _mm_madd_epi16(_mm_shuffle_epi8(two, interleave),
                                                              _mm_set1_epi32(int(w2[m / 2]))));
            }
            if (m < nx) {
                const __m128i one = _mm_cvtsi32_si128(int(p[m]));
                across = _mm_add_epi32(across, _mm_madd_epi16(_mm_shuffle_epi8(one, interleave),
                                                              _mm_set1_epi32(int(w2[m / 2]))));
            }
            sum = _mm_add_epi32(sum, _mm_mullo_epi32(_mm_srli_epi32(across, 4), _mm_set1_epi32(wy[k])));
        }
        sum = _mm_srli_epi32(sum, 24);
        sum = _mm_packus_epi16(_mm_packus_epi32(sum, sum), sum);
        out[x] = quint32(_mm_cvtsi128_si32(_mm_or_si128(sum, opaque)));
    }
}

const bool kSse41 = __builtin_cpu_supports("sse4.1");
#endif

} // namespace

void TsmoothScale::scaleRow(const QImage& src, QImage& dest, int y, int x0, int x1) const
{
    x0 = std::max(x0, 0);
    x1 = std::min(x1, fto.width() - 1);
    if (y < 0 || y >= fto.height() || x0 > x1) return;
    const int* wy = fy.weights.data() + fy.start[size_t(y)];
    const int ny = fy.start[size_t(y) + 1] - fy.start[size_t(y)];
    const QRgb* rows[kMaxWindow];
    for (int k = 0; k < ny; ++k) rows[k] = reinterpret_cast<const QRgb*>(src.constScanLine(fy.first[size_t(y)] + k));
    QRgb* out = reinterpret_cast<QRgb*>(dest.scanLine(y));
#if defined(__x86_64__) || defined(__i386__)
    if (kSse41) {
        rowSse41(rows, ny, wy, fx.first.data(), fx.start.data(), fx.pairs.data(), fx.pairStart.data(), out, x0,
                 x1);
        return;
    }
#endif
    rowPlain(rows, ny, wy, fx.first.data(), fx.start.data(), fx.weights.data(), out, x0, x1);
}

void TsmoothScale::scale(const QImage& src, QImage& dest, const QRect& part) const
{
    const QRect box = part.intersected(QRect(QPoint(0, 0), fto));
    for (int y = box.top(); y <= box.bottom(); ++y) scaleRow(src, dest, y, box.left(), box.right());
}
