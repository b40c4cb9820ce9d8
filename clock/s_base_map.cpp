/*
 * Pixel work of the sun map on raw scanlines: darkening the day image toward night under daylight
 * and moon masks, brightening it by a cloud layer, drawing or blending the coordinate grid,
 * filling outlines and the day mask as polygons, and turning mono masks by a longitude. Colour
 * images are handled as 24- or 32-bit rows with blue in the first byte, and other depths are
 * refused by returning false, a null image or nothing. Masks are Format_Mono rows one full map
 * width wide, with the first pixel in the top bit of each byte, so a longitude shift is a turn of
 * each row. The drawing and blending grid helpers both take their lines from gridColumns and
 * gridRows, so they place the same lines in the same colours.
 */
#include "s_base_map.h"
#include "bitmap.h"
#include "rasterops.h"
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace sunmap {

namespace {

// Gives 3 or 4 for 24- and 32-bit images and 0 for any other depth; every caller treats 0 as a
// refusal.
int bytesPerPixel(const QImage& bm)
{
    const int bits = bitmapBits(bm);
    return bits == 24 ? 3 : bits == 32 ? 4 : 0;
}

// New value of a day byte v under a cloud value c; one table for the whole map.
const std::array<std::array<uchar, 256>, 256>& cloudTable()
{
    // Row c lifts v toward 255 by k/255 of the distance, with k = 295c/255 − 40 floored at 0:
    // cloud values up to 35 leave the day as it is, and 255 turns every byte white. For c = 128, k
    // = 108, so v = 100 becomes 100 + 155·108/255 ≈ 166.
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
    // Bytes are written blue, green, red; a 32-bit pixel's fourth byte is left as it was.
    uchar* p = row + size_t(x) * bpp;
    p[0] = uchar(GetBValue(c));
    p[1] = uchar(GetGValue(c));
    p[2] = uchar(GetRValue(c));
}

void hline(QImage& bm, int bpp, int y, TColor c)
{
    // Rows and columns off the image are skipped, so callers need not clip.
    if (y < 0 || y >= bm.height()) return;
    uchar* row = bm.scanLine(y);
    for (int x = 0; x < bm.width(); ++x) putPixel(row, x, bpp, c);
}

void vline(QImage& bm, int bpp, int x, TColor c)
{
    if (x < 0 || x >= bm.width()) return;
    for (int y = 0; y < bm.height(); ++y) putPixel(bm.scanLine(y), x, bpp, c);
}

quint64 bigEndian64(quint64 v)
{
    // Loading eight bytes as a big-endian number puts the first byte, and so the first pixel of a
    // mono row, in the top bits, so a left shift moves later pixels forward.
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(v);
    return v;
}

// Scratch rows of a mask shift: the row twice over (so that a turn is a plain read) and the result.
struct ShiftRows {
    std::vector<uchar> twice, out;
};

// One row of a mono bitmap turned left by s bits (out[x] = in[(x + s) mod w]).
void rotateRow(const uchar* src, uchar* dst, int w, int s, bool orInto, ShiftRows& rows)
{
    // Fast path for whole-byte widths. twice gets 16 zero bytes and out 8 spare bytes because the
    // last step may read at[8] and write past nb; only nb bytes reach dst. For w = 16, s = 3:
    // byteOff 0, bitOff 3, and out[x] = in[x + 3], wrapping into the second copy.
    if (w % 8 == 0) {
        // eight bytes a step, read from the doubled row at the turn's byte and bit
        const int nb = w / 8, byteOff = s >> 3, bitOff = s & 7;
        rows.twice.resize(2 * size_t(nb) + 16);
        rows.out.resize(size_t(nb) + 8);
        uchar* twice = rows.twice.data();
        uchar* out = rows.out.data();
        std::memcpy(twice, src, size_t(nb));
        std::memcpy(twice + nb, src, size_t(nb));
        std::memset(twice + 2 * nb, 0, 16);
        for (int j = 0; j < nb; j += 8) {
            const uchar* at = twice + j + byteOff;
            quint64 v;
            std::memcpy(&v, at, 8);
            v = bigEndian64(v);
            // The bits shifted out at the bottom are refilled from the top of the following byte.
            if (bitOff) v = (v << bitOff) | (at[8] >> (8 - bitOff));
            v = bigEndian64(v);
            std::memcpy(out + j, &v, 8);
        }
        if (orInto)
            for (int j = 0; j < nb; ++j) dst[j] |= out[j];
        else
            std::memcpy(dst, out, size_t(nb));
        return;
    }
    // Other widths go bit by bit; s lies in [0, w), so one subtraction wraps the source index.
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

const TColor gridGrey = RGB(220, 220, 220);

// Meridians: 24, from 180 W.
std::vector<int> gridColumns(int w)
{
    std::vector<int> xs;
    // Steps of 15 degrees: x = 0 is 180 W and x = w/2 is 0.
    for (int i = 0; i < 24; ++i) xs.push_back(roundEven(i * w / 24.0));
    return xs;
}

// Rows of the parallels, tropics and polar circles with their colours, in the order drawn.
std::vector<std::pair<int, TColor>> gridRows(int w, int h)
{
    std::vector<std::pair<int, TColor>> rows;
    for (int i = 1; i <= 11; ++i) {
        // Parallels every 15 degrees from 75 N (i = 1) to 75 S, taking 360/w degrees per pixel
        // down the map as across it; i = 6 is the equator at w/4.
        const int y = roundEven(i * w / 24.0);
        if (i == 6) {
            // a pen two pixels wide covers the row above the line's own
            rows.emplace_back(y - 1, clRed);
            rows.emplace_back(y, clRed);
        } else {
            rows.emplace_back(y, gridGrey);
        }
    }
    // Rows 23.5 and 66.5 degrees from either pole; an entry later in the list wins on a row it
    // shares with an earlier one.
    rows.emplace_back(roundEven(h * 66.5 / 180), clYellow);
    rows.emplace_back(roundEven(h * 113.5 / 180), clYellow);
    rows.emplace_back(roundEven(h * 23.5 / 180), clLime);
    rows.emplace_back(roundEven(h * 156.5 / 180), clLime);
    return rows;
}

// 16 bytes (four 32-bit pixels) in 16-bit lanes: the arithmetic of raster::blendBytes.
typedef uchar v16u8 __attribute__((vector_size(16)));
typedef quint16 v16u16 __attribute__((vector_size(32)));

inline v16u8 blend4(v16u8 d, v16u8 s, v16u16 a, v16u16 b)
{
    // Per byte s·a + d·(255 − a) + 128, at most 65153, fits a 16-bit lane, and (t + (t >> 8)) >> 8
    // is the rounded division by 255. With a = 255, s = 200, d = 0: t = 51128, result 200.
    const v16u16 t = __builtin_convertvector(s, v16u16) * a + __builtin_convertvector(d, v16u16) * b + 128;
    return __builtin_convertvector((t + (t >> 8)) >> 8, v16u8);
}

inline uchar blend1(uchar d, uchar s, unsigned a)
{
    const unsigned t = unsigned(s) * a + unsigned(d) * (255 - a) + 128u;
    return uchar((t + (t >> 8)) >> 8);
}

// Four pixels' bytes selected by four mask bits (the first pixel in bit 3).
const std::array<v16u8, 16>& nibbleMasks()
{
    static const auto table = [] {
        std::array<v16u8, 16> t{};
        for (int e = 0; e < 16; ++e)
            for (int k = 0; k < 16; ++k) t[size_t(e)][k] = ((e >> (3 - k / 4)) & 1) ? 0xFF : 0x00;
        return t;
    }();
    return table;
}

} // namespace

bool darkenNight(QImage& day, const QImage& night, const QImage& sunUp, const QImage* up, int moonOpacity,
                 int nightOpacity)
{
    const QSize size = day.size();
    // Any size, format or colour table other than expected returns false with day untouched.
    if (day.isNull() || day.format() != QImage::Format_RGB32 || night.format() != QImage::Format_RGB32 ||
        night.size() != size || sunUp.format() != QImage::Format_Mono || sunUp.size() != size)
        return false;
    if (up && (up->format() != QImage::Format_Mono || up->size() != size)) return false;
    if (sunUp.colorTable() != monoColourTable() || (up && up->colorTable() != monoColourTable())) return false;
    // Where the sunUp bit is set the day pixel stays; elsewhere it is blended toward night by
    // nightOpacity and ORed with night, after a first blend by moonOpacity where up is given and
    // its bit is clear.
    const unsigned am = unsigned(std::clamp(moonOpacity, 0, 255)), an = unsigned(std::clamp(nightOpacity, 0, 255));
    const v16u16 vam = v16u16{} + quint16(am), vbm = v16u16{} + quint16(255 - am);
    const v16u16 van = v16u16{} + quint16(an), vbn = v16u16{} + quint16(255 - an);
    const auto& nibble = nibbleMasks();
    const int w = size.width(), whole = w / 8;
    for (int y = 0; y < size.height(); ++y) {
        uchar* d = day.scanLine(y);
        const uchar* n = night.constScanLine(y);
        const uchar* lit = sunUp.constScanLine(y);
        const uchar* moon = up ? up->constScanLine(y) : nullptr;
        for (int k = 0; k < whole; ++k) {
            const uchar l = lit[k];
            if (l == 0xFF) continue;   // eight pixels in daylight
            // Without up, 0xFF stands for every moon bit set, so no moon blend happens.
            const uchar u = moon ? moon[k] : 0xFF;
            for (int half = 0; half < 2; ++half) {
                const int ln = half ? l & 15 : l >> 4, un = half ? u & 15 : u >> 4;
                if (ln == 15) continue;
                // Each nibble covers four 32-bit pixels, 16 bytes of day and of night.
                uchar* dp = d + (size_t(k) * 8 + size_t(half) * 4) * 4;
                const uchar* np = n + (size_t(k) * 8 + size_t(half) * 4) * 4;
                v16u8 dv, nv;
                std::memcpy(&dv, dp, 16);
                std::memcpy(&nv, np, 16);
                v16u8 e = dv;
                if (moon && un != 15) {
                    const v16u8 keep = nibble[size_t(un)];
                    e = (dv & keep) | (blend4(dv, nv, vam, vbm) & ~keep);
                }
                // The OR keeps every channel at least as bright as the night image's.
                const v16u8 dark = blend4(e, nv, van, vbn) | nv;
                const v16u8 keep = nibble[size_t(ln)];
                const v16u8 r = (dv & keep) | (dark & ~keep);
                std::memcpy(dp, &r, 16);
            }
        }
        // Pixels past the last whole mask byte go one at a time with the same arithmetic.
        for (int x = whole * 8; x < w; ++x) {
            if (monoBit(lit, x)) continue;
            uchar* dp = d + size_t(x) * 4;
            const uchar* np = n + size_t(x) * 4;
            const bool moonDown = moon && !monoBit(moon, x);
            for (int c = 0; c < 4; ++c) {
                uchar v = dp[c];
                if (moonDown) v = blend1(v, np[c], am);
                dp[c] = uchar(blend1(v, np[c], an) | np[c]);
            }
        }
    }
    return true;
}

QImage cloudValues(const QImage& clouds)
{
    // Keeps the first byte of each pixel as the cloud value; null for other depths or a failed
    // allocation.
    const int bpp = bytesPerPixel(clouds);
    if (!bpp) return QImage();
    QImage plane(clouds.size(), QImage::Format_Grayscale8);
    if (plane.isNull()) return plane;
    for (int y = 0; y < clouds.height(); ++y) {
        const uchar* c = clouds.constScanLine(y);
        uchar* v = plane.scanLine(y);
        for (int x = 0; x < clouds.width(); ++x, c += bpp) v[x] = *c;
    }
    return plane;
}

bool applyClouds(QImage& day, const QImage& clouds)
{
    const int dbpp = bytesPerPixel(day);
    // A Grayscale8 plane, as cloudValues makes, steps one byte per pixel; colour images are read
    // at their first byte per pixel.
    const int cbpp = clouds.format() == QImage::Format_Grayscale8 ? 1 : bytesPerPixel(clouds);
    if (!dbpp || !cbpp) return false;
    const auto& table = cloudTable();
    // Only the overlap of both images is changed.
    const int w = std::min(day.width(), clouds.width()), h = std::min(day.height(), clouds.height());
    for (int y = 0; y < h; ++y) {
        uchar* d = day.scanLine(y);
        const uchar* c = clouds.constScanLine(y);
        for (int x = 0; x < w; ++x, d += dbpp, c += cbpp) {
            // The cloud byte picks a table row and the three colour bytes are looked up in it; a
            // fourth byte is left alone.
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
    // Meridians go first so the parallels are drawn over them.
    for (int x : gridColumns(w)) vline(bm, bpp, x, gridGrey);
    for (const auto& [y, colour] : gridRows(w, h)) hline(bm, bpp, y, colour);
}

void blendGridLines(QImage& bm, int opacity)
{
    const int bpp = bytesPerPixel(bm);
    if (!bpp || opacity <= 0) return;
    // Opacity above 255 counts as 255.
    const unsigned a = unsigned(std::min(opacity, 255));
    const int w = bm.width(), h = bm.height();
    // a 32-bit pixel keeps its fourth byte, as the grid drawn on a copy has it; Format_RGB32 keeps 0xFF
    const bool opaque = bm.format() == QImage::Format_RGB32;
    // a row line covers the whole row in the colour drawn last on it, meridians included
    std::vector<qint64> rowColour(size_t(h), -1);
    // rowColour keeps, per row, the colour of the last gridRows entry on it, the one drawing would
    // leave; −1 marks rows without a line.
    for (const auto& [y, colour] : gridRows(w, h))
        if (y >= 0 && y < h) rowColour[size_t(y)] = colour;
    std::vector<int> columns = gridColumns(w);
    // Sorted and made unique so a column that two meridians round onto on a narrow map is blended
    // once, as a single drawn line would be.
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    const uchar grey[3] = {uchar(GetBValue(gridGrey)), uchar(GetGValue(gridGrey)), uchar(GetRValue(gridGrey))};
    std::vector<uchar> line(size_t(w) * bpp);
    qint64 lineColour = -1;
    for (int y = 0; y < h; ++y) {
        uchar* row = bm.scanLine(y);
        const qint64 c = rowColour[size_t(y)];
        // Rows without a line blend only the meridian pixels toward grey.
        if (c < 0) {
            for (int x : columns) {
                if (x < 0 || x >= w) continue;
                uchar* p = row + size_t(x) * bpp;
                for (int k = 0; k < 3; ++k) p[k] = blend1(p[k], grey[k], a);
                if (opaque) p[3] = 0xFF;
            }
            continue;
        }
        // The solid line is rebuilt only when the colour differs from the last line row's; the
        // equator's two red rows share one.
        if (c != lineColour) {
            for (int x = 0; x < w; ++x) putPixel(line.data(), x, bpp, TColor(c));
            lineColour = c;
        }
        if (bpp == 4)   // the pixel's own fourth byte, so that it blends into itself
            for (int x = 0; x < w; ++x) line[size_t(x) * 4 + 3] = row[size_t(x) * 4 + 3];
        raster::blendBytes(row, line.data(), w * bpp, int(a));
        if (opaque)
            for (int x = 0; x < w; ++x) row[size_t(x) * 4 + 3] = 0xFF;
    }
}

TColor zoneTintColour(double x)
{
    // x is rounded to a sixtieth and reduced mod 4: whole numbers cycle yellow, red, lime, blue (5
    // gives red, −1 blue) and anything else, such as 2.5, gets RGB(254, 3, 253). A remainder that
    // rounds to 4 counts as 0.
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
    // A zero, negative or NaN scale gives no points. The map is centred on the origin with y up:
    // with w = 360 and mp = 1, p = (0, 0) lands on pixel (180, h/2).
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
    // Fewer than three points in all cannot enclose an area.
    if (pts.size() < 3) return;
    raster::fillPolygon(bm, pts, counts, colour);
}

QImage dayMask(int w, double d, const TrimPoint& rim)
{
    // Null for w < 2 or an empty rim function.
    if (w < 2 || !rim) return {};
    const int h = w / 2;
    QImage m = newMono(w, h, false);
    const double mp = 360.0 / w;
    Tpoints poly;
    poly.reserve(724);
    // 721 samples in half-degree steps, from 0 to 360 or, for d < 0, from −180 to 180; 360 is
    // passed as 0, so the last sample repeats the first. The reserve leaves room for the three
    // closing points. With w = 720, (0, 0) maps to pixel (360, 180).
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
    // Non-finite gives 0; otherwise the longitude is reduced into [0, 360) and scaled. For w =
    // 720, −90 gives 540; a value just under 360 may round to w, which shiftMask folds to 0.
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
    // An OR needs a target of the mask's size and format, else nothing happens; a plain shift
    // replaces a target that does not fit.
    if (orInto && !fits) return;
    if (!fits) target = newMono(w, h, false);
    // Turning left by s = w − a moves the mask a pixels right: for w = 16, a = 3, s = 13 and pixel
    // 0 lands at x = 3. A negative a moves it left.
    int s = (w - a % w) % w;
    if (s < 0) s += w;
    ShiftRows rows;
    for (int y = 0; y < h; ++y) rotateRow(mask.constScanLine(y), target.scanLine(y), w, s, orInto, rows);
}

void mapPixel(int width, double maxLat, double lon, double lat, int& xi, int& yi)
{
    // x wraps into [0, width], so 180 E stays at the right edge rather than folding to 0; y uses
    // the same 360/width degrees per pixel, counted down from maxLat, and is not clamped. With
    // width 720 and maxLat 90, (0, 0) maps to (360, 180).
    xi = roundEven(width * (lon + 180) / 360.0);
    if (width > 0) {
        while (xi < 0) xi += width;
        while (xi > width) xi -= width;
    }
    yi = roundEven(width * (maxLat - lat) / 360.0);
}

} // namespace sunmap
