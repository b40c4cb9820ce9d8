#include "s_base_map.h"
#include "bitmap.h"
#include "rasterops.h"
#include <algorithm>
#include <array>
#include <cmath>

namespace sunmap {

namespace {

int bytesPerPixel(const QImage& bm)
{
    const int bits = bitmapBits(bm);
    return bits == 24 ? 3 : bits == 32 ? 4 : 0;
}

// New value of a day byte v under a cloud value c; one table for the whole map.
const std::array<std::array<uchar, 256>, 256>& cloudTable()
{
    static const auto table = [] {
        std::array<std::array<uchar, 256>, 256> t{};
        for (int c = 0; c < 256; ++c) {
            const int k = std::max(0, roundEven(c / 255.0 * 295 - 40));
            for (int v = 0; v < 256; ++v)
                t[c][v] = uchar(std::clamp(roundEven((255 - v) * k / 255.0 + v), 0, 255));
        }
        return t;
    }();
    return table;
}

void putPixel(uchar* row, int x, int bpp, TColor c)
{
    uchar* p = row + size_t(x) * bpp;
    p[0] = uchar(GetBValue(c));
    p[1] = uchar(GetGValue(c));
    p[2] = uchar(GetRValue(c));
}

void hline(QImage& bm, int bpp, int y, TColor c)
{
    if (y < 0 || y >= bm.height()) return;
    uchar* row = bm.scanLine(y);
    for (int x = 0; x < bm.width(); ++x) putPixel(row, x, bpp, c);
}

void vline(QImage& bm, int bpp, int x, TColor c)
{
    if (x < 0 || x >= bm.width()) return;
    for (int y = 0; y < bm.height(); ++y) putPixel(bm.scanLine(y), x, bpp, c);
}

// One row of a mono bitmap turned left by s bits (out[x] = in[(x + s) mod w]).
void rotateRow(const uchar* src, uchar* dst, int w, int s, bool orInto)
{
    if (w % 8 == 0) {
        const int nb = w / 8, byteOff = s >> 3, bitOff = s & 7;
        for (int j = 0; j < nb; ++j) {
            int k = j + byteOff;
            if (k >= nb) k -= nb;
            int k2 = k + 1;
            if (k2 >= nb) k2 -= nb;
            const uchar v = bitOff ? uchar((src[k] << bitOff) | (src[k2] >> (8 - bitOff))) : src[k];
            dst[j] = orInto ? uchar(dst[j] | v) : v;
        }
        return;
    }
    for (int x = 0; x < w; ++x) {
        int from = x + s;
        if (from >= w) from -= w;
        const bool white = monoBit(src, from);
        if (orInto) {
            if (white) setMonoBit(dst, x, true);
        } else {
            setMonoBit(dst, x, white);
        }
    }
}

} // namespace

bool applyClouds(QImage& day, const QImage& clouds)
{
    const int dbpp = bytesPerPixel(day), cbpp = bytesPerPixel(clouds);
    if (!dbpp || !cbpp) return false;
    const auto& table = cloudTable();
    const int w = std::min(day.width(), clouds.width()), h = std::min(day.height(), clouds.height());
    for (int y = 0; y < h; ++y) {
        uchar* d = day.scanLine(y);
        const uchar* c = clouds.constScanLine(y);
        for (int x = 0; x < w; ++x, d += dbpp, c += cbpp) {
            const auto& t = table[*c];
            d[0] = t[d[0]];
            d[1] = t[d[1]];
            d[2] = t[d[2]];
        }
    }
    return true;
}

void drawGridLines(QImage& bm)
{
    const int bpp = bytesPerPixel(bm);
    if (!bpp) return;
    const int w = bm.width(), h = bm.height();
    const TColor grey = RGB(220, 220, 220);
    for (int i = 0; i < 24; ++i) vline(bm, bpp, roundEven(i * w / 24.0), grey);
    for (int i = 1; i <= 11; ++i) {
        const int y = roundEven(i * w / 24.0);
        if (i == 6) {
            // a pen two pixels wide covers the row above the line's own
            hline(bm, bpp, y - 1, clRed);
            hline(bm, bpp, y, clRed);
        } else {
            hline(bm, bpp, y, grey);
        }
    }
    hline(bm, bpp, roundEven(h * 66.5 / 180), clYellow);
    hline(bm, bpp, roundEven(h * 113.5 / 180), clYellow);
    hline(bm, bpp, roundEven(h * 23.5 / 180), clLime);
    hline(bm, bpp, roundEven(h * 156.5 / 180), clLime);
}

TColor zoneTintColour(double x)
{
    x = roundEven(x * 60) / 60.0;
    const double r = x - 4 * std::floor(x / 4);
    const double whole = std::round(r);
    if (std::fabs(r - whole) > 1e-9) return RGB(254, 3, 253);
    switch (int(whole) % 4) {
    case 0: return clYellow;
    case 1: return clRed;
    case 2: return clLime;
    default: return clBlue;
    }
}

void outlineToPixels(const TpolyXyValues& xy, double mp, int w, int h, Tpoints& pts, TiList& counts)
{
    pts.clear();
    counts.clear();
    if (!(mp > 0)) return;
    const double left = -w / 2.0 * mp, top = h / 2.0 * mp;
    for (const Txyvalues& part : xy) {
        counts.push_back(std::int32_t(part.size()));
        for (const xyrec& p : part) pts.emplace_back(roundEven((p.x - left) / mp), roundEven((top - p.y) / mp));
    }
}

void fillOutline(QImage& bm, const TpolyXyValues& xy, double mp, TColor colour)
{
    Tpoints pts;
    TiList counts;
    outlineToPixels(xy, mp, bm.width(), bm.height(), pts, counts);
    if (pts.size() < 3) return;
    raster::fillPolygon(bm, pts, counts, colour);
}

QImage dayMask(int w, double d, const TrimPoint& rim)
{
    if (w < 2 || !rim) return {};
    const int h = w / 2;
    QImage m = newMono(w, h, false);
    const double mp = 360.0 / w;
    Tpoints poly;
    poly.reserve(724);
    for (int i = 0; i <= 720; ++i) {
        double b = i / 2.0;
        if (d < 0) b -= 180;
        if (b == 360) b = 0;
        double lon = 0, lat = 0;
        rim(b, lon, lat);
        poly.emplace_back(roundEven((lon + 180) / mp), roundEven((90 - lat) / mp));
    }
    // The ends of the horizon line are stretched to the edges and the polygon closed along the
    // edge on the side of the pole that the body faces.
    poly.front().setX(0);
    poly.back().setX(w);
    const int e = d >= 0 ? 0 : h;
    poly.emplace_back(w, e);
    poly.emplace_back(0, e);
    poly.push_back(poly.front());
    raster::fillPolygon(m, poly, {}, clWhite);
    return m;
}

int maskShift(int w, double longitude)
{
    if (!std::isfinite(longitude)) return 0;
    double r = std::fmod(longitude, 360.0);
    if (r < 0) r += 360;
    return roundEven(w * r / 360.0);
}

void shiftMask(QImage& target, const QImage& mask, int a, bool orInto)
{
    if (mask.format() != QImage::Format_Mono || mask.isNull()) return;
    const int w = mask.width(), h = mask.height();
    const bool fits = target.size() == mask.size() && target.format() == QImage::Format_Mono;
    if (orInto && !fits) return;
    if (!fits) target = newMono(w, h, false);
    int s = (w - a % w) % w;
    if (s < 0) s += w;
    for (int y = 0; y < h; ++y) rotateRow(mask.constScanLine(y), target.scanLine(y), w, s, orInto);
}

void mapPixel(int width, double maxLat, double lon, double lat, int& xi, int& yi)
{
    xi = roundEven(width * (lon + 180) / 360.0);
    if (width > 0) {
        while (xi < 0) xi += width;
        while (xi > width) xi -= width;
    }
    yi = roundEven(width * (maxLat - lat) / 360.0);
}

} // namespace sunmap
