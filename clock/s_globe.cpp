// The globe dial: the page's small copy of the day/night map draped over an orthographic
// globe centred on home, a compass dial around it, and home's sky over it (the rim is the
// horizon, the centre the zenith) with the day's paths of the sun and the moon.
#include "s_globe.h"
#include "bitmap.h"
#include "clocklog.h"
#include "i_Font.h"
#include "i_Geom.h"
#include "i_LL.h"
#include "i_Sun.h"
#include "i_base.h"
#include "i_blend.h"
#include "i_date.h"
#include "i_trig.h"
#include "i_units.h"
#include "i_warp.h"
#include "s_Map_format.h"
#include "s_base.h"
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Mecca: 39 degrees 49 minutes east, 21 degrees 26 minutes north.
constexpr double kMeccaLong = 39 + 49 / 60.0;
constexpr double kMeccaLat = 21 + 26 / 60.0;
constexpr double kDeg = 3.14159265358979323846 / 180;
constexpr double kQuarterHour = 1.0 / 96;   // steps of a body's path, in days
constexpr int kMostPathSteps = 4 * 96;      // a path is at most four days long

QColor colourOf(TColor c) { return QColor::fromRgb(toQRgb(c)); }

// A difference of two bearings brought into -180..180.
double bearingDifference(double a, double b)
{
    return std::remainder(a - b, 360.0);
}

int fontDpi()
{
    const int dpi = os ? os->fontDPI() : 0;
    return dpi > 0 ? dpi : 96;
}

// The time of day of a date-time in hours.
double hoursOf(TDateTime dt) { return (dt - std::floor(dt)) * 24; }

// The time of day of an event the observer found (in its offset), in home's offset at the event.
double eventHours(TDateTime dt) { return hoursOf(mapText::homeEventTime(dt, sunBase->ob->timeZone())); }

// A word of the dial in the user's language.
QString word(const QString& term)
{
    return os ? os->wd(QStringLiteral("brivane"), term) : term;
}

} // namespace

TglobeDial::TglobeDial(QWidget* aowner) : QWidget(aowner) {}

TglobeDial::~TglobeDial() = default;

double TglobeDial::wordsReach()
{
    // at r = 1000 the labels' font is 100 pixels
    QFont f = makeFont(os ? os->fontname() : QString(), 10);
    f.setPixelSize(100);
    const QFontMetricsF fm(f);
    const double halfCaps = fm.capHeight() / 2;
    return 1.06 + std::max(fm.ascent() - halfCaps, fm.descent() + halfCaps) / 1000;
}

double TglobeDial::controlFit()
{
    // the words' reach at 0.9 x the half picture's width, brought to that width
    return std::min(1.0, 1 / (0.9 * wordsReach()));
}

bool TglobeDial::offsetChanged() const
{
    return fdrawnOffset != kNoOffset && sunBase && sunBase->homeTZdiff() != fdrawnOffset;
}

void TglobeDial::redraw()
{
    fit = controlFit();
    if (sunBase) fdrawnOffset = sunBase->homeTZdiff();
    try {
        for (int s = 0; s <= 16; ++s)
            doStep(width(), height(), s);
        fshown = picture();
    } catch (const std::exception& e) {
        // Only allocation fails here; the half-built picture is dropped and the last one stays.
        qCInfo(lcClock) << "globe dial redraw failed:" << e.what();
    }
    update();
}

void TglobeDial::doStep(int width, int height, int step)
{
    if (!sunBase || !os || !trig)
        return;
    if (step == 0) {
        drawGlobe(width, height);
    } else if (bm.isNull()) {
        return;
    } else if (step <= 15) {
        brightenRim(step);
    } else if (step == 16) {
        drawDial(width);
    }
}

void TglobeDial::doStep(QPainter* canvas, int x, int y, int width, int height, int step)
{
    if (step != 17 || !canvas || width <= 0 || height <= 0 || bm.isNull())
        return;
    layRim();
    // The circle inside the box as 91 points, one every 4 degrees.
    const double cx = x + width / 2.0, cy = y + height / 2.0, radius = width / 2.0;
    QPolygonF ring;
    for (int i = 0; i <= 90; ++i) {
        double s, c;
        trig->sinCos(4 * i * kDeg, s, c);
        ring << QPointF(cx + radius * s, cy - radius * c);
    }
    QPainterPath clip;
    clip.addPolygon(ring);
    canvas->save();
    canvas->setClipPath(clip, Qt::IntersectClip);
    if (bm.format() == QImage::Format_RGB32 && bm.size() == QSize(2 * width, 2 * height))
        layHalved(canvas, x, y, width, height);
    else
        Tos::BitmapToBox(canvas, bm, QRect(x, y, width, height));
    canvas->restore();
}

void halvePixels(const quint32* row0, const quint32* row1, quint32* out, int n, quint32 round)
{
    int x = 0;
#if defined(__SSE2__)
    // four pixels a step: the two rows added in 16-bit lanes, then each pixel's two columns
    const __m128i zero = _mm_setzero_si128(), r = _mm_set1_epi16(short(round));
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    auto pair = [&](const quint32* a, const quint32* b) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(q, zero));
        const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(q, zero));
        const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi));
        return _mm_srli_epi16(_mm_add_epi16(sum, r), 2);
    };
    for (; x + 4 <= n; x += 4) {
        const __m128i first = pair(row0 + 2 * x, row1 + 2 * x);
        const __m128i second = pair(row0 + 2 * x + 4, row1 + 2 * x + 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_packus_epi16(first, second), opaque));
    }
#endif
    for (; x < n; ++x) {
        const quint32 a = row0[2 * x], b = row0[2 * x + 1], c = row1[2 * x], d = row1[2 * x + 1];
        // red and blue in one word, green in another, each sum of four kept apart by spare bits
        const quint32 rb = (a & 0xFF00FF) + (b & 0xFF00FF) + (c & 0xFF00FF) + (d & 0xFF00FF) + (round << 16 | round);
        const quint32 g = (a & 0xFF00) + (b & 0xFF00) + (c & 0xFF00) + (d & 0xFF00) + (round << 8);
        out[x] = 0xFF000000u | ((rb >> 2) & 0xFF00FF) | ((g >> 2) & 0xFF00);
    }
}

namespace {

// Rows of a halved copy made and laid at a time.
constexpr int kBandRows = 32;

// Row y of the picture halved, columns x0..x1, as Qt's smooth scale to half the size gives it:
// at exactly half, each pixel's window is its 2 x 2 block with weights of 8192/16384 each way,
// and Qt's sum for each channel, ((((a + b) * 8192) >> 4) * 8192 + (((c + d) * 8192) >> 4) * 8192)
// >> 24, is (a + b + c + d) >> 2 (qtbase 6.4, src/gui/painting/qimagescale.cpp,
// qt_qimageScaleAARGB_down_xy; the tables as i_smoothscale.cpp builds them). The alpha comes out
// opaque.
void halveRow(const QImage& src, int y, int x0, int x1, quint32* out)
{
    const quint32* s0 = reinterpret_cast<const quint32*>(src.constScanLine(2 * y));
    const quint32* s1 = reinterpret_cast<const quint32*>(src.constScanLine(2 * y + 1));
    halvePixels(s0 + 2 * x0, s1 + 2 * x0, out + x0, x1 - x0 + 1, 0);
}

} // namespace

// The picture at half its size into the box, as BitmapToBox lays it there (a smooth scale copied
// over the canvas's clip), made a band of rows at a time and only within the box's circle and
// a margin: the clip is the circle's polygon inside it, and nothing beyond is shown.
void TglobeDial::layHalved(QPainter* canvas, int x, int y, int width, int height)
{
    QImage band(width, std::min(height, kBandRows), QImage::Format_RGB32);
    band.fill(0);
    const double cx = width / 2.0, cy = height / 2.0, reach = std::min(width, height) / 2.0 + 2;
    const QPainter::CompositionMode mode = canvas->compositionMode();
    canvas->setCompositionMode(QPainter::CompositionMode_Source);
    for (int top = 0; top < height; top += band.height()) {
        const int rows = std::min(band.height(), height - top);
        for (int k = 0; k < rows; ++k) {
            const double dy = top + k + 0.5 - cy;
            if (std::fabs(dy) > reach)
                continue;
            const double half = std::sqrt(reach * reach - dy * dy);
            const int x0 = std::max(0, int(std::floor(cx - half)) - 1);
            const int x1 = std::min(width - 1, int(std::ceil(cx + half)) + 1);
            halveRow(bm, top + k, x0, x1, reinterpret_cast<quint32*>(band.scanLine(k)));
        }
        canvas->drawImage(QPoint(x, y + top), band, QRect(0, 0, width, rows));
    }
    canvas->setCompositionMode(mode);
}

const QImage& TglobeDial::picture()
{
    layRim();
    return bm;
}

void TglobeDial::dropPicture()
{
    frim.clear();
    bm = QImage();
}

QString TglobeDial::phaseText(double phase, bool waxing)
{
    if (phase < 3 && waxing)
        return word(QStringLiteral("New moon"));
    if (phase > 98)
        return word(QStringLiteral("Full moon"));
    return word(waxing ? QStringLiteral("Waxing moon") : QStringLiteral("Waning moon")) + QStringLiteral("  ") +
           QString::number(roundEven(phase)) + QLatin1Char('%');
}

// ---- step 0: the globe ----

void TglobeDial::drawGlobe(int width, int height)
{
    // Rim steps noted for the old picture go with it. The old picture's memory is taken over
    // when nothing shares it (every pixel is filled below); else it is let go before the new
    // one is made, so two pictures are never held at once.
    frim.clear();
    const QSize size(2 * std::max(0, width), 2 * std::max(0, height));
    if (bm.size() != size || bm.format() != QImage::Format_RGB32 || !bm.isDetached()) {
        bm = QImage();
        bm = newLargePageBitmap(size.width(), size.height());   // the year clock's is made afresh each round
    }
    r = 0.9 * width * fit;
    if (bm.isNull())
        return;
    fillBitmap(bm, sunBase->backcolour);
    i_LL::Tortho ortho;
    ortho.ER = r * 0.7;
    ortho.setReflongitude(sunBase->homeLong() + offsetlong);
    ortho.setReflatitude(sunBase->homeLat());
    if (mini && !mini->isNull())
        drapeTexture(ortho);
    ortho.getXY(kMeccaLong, kMeccaLat, meccax, meccay);
}

// Ten-degree cells of the map, each cut into two triangles; a triangle is copied when one of
// its corners at least is on the near side and it faces the viewer.
void TglobeDial::drapeTexture(i_LL::Tortho& ortho)
{
    if (!lineMan)
        lineMan = new TlineMan();
    Tstretch stretch;
    QPainter p(&bm);
    const double mx = bm.width() / 2.0, my = bm.height() / 2.0;
    const int mw = mini->width();
    // the faces towards the viewer: source corners, then target corners
    std::vector<std::array<int, 12>> faces;
    faces.reserve(700);
    int top = bm.height(), bottom = -1;
    auto triangle = [&](const double (&ll)[3][2]) {
        Tpoints target(4);
        int sx[3], sy[3], hidden = 0;
        for (int k = 0; k < 3; ++k) {
            const double lat = ll[k][0], lon = ll[k][1];
            double x = 0, y = 0;
            ortho.getXY(lon, lat, x, y);
            // A corner on the far side stands on the rim in its own direction: the cells across
            // the rim fill the disc out to a round edge.
            if (ortho.hidden && ++hidden == 3)
                return;
            target[k] = QPoint(roundEven(mx + x), roundEven(my - y));
            sx[k] = roundEven(mw * (lon + 180) / 360);
            sy[k] = roundEven(mw * (90 - lat) / 360);
        }
        target[3] = target[0];
        // Negative with y down: the corners run clockwise on the screen, the face is towards us.
        if (lineMan->area(target) >= 0)
            return;
        faces.push_back({sx[0], sy[0], sx[1], sy[1], sx[2], sy[2], target[0].x(), target[0].y(), target[1].x(),
                         target[1].y(), target[2].x(), target[2].y()});
        top = std::min({top, target[0].y(), target[1].y(), target[2].y()});
        bottom = std::max({bottom, target[0].y(), target[1].y(), target[2].y()});
    };
    for (int lat = -90; lat <= 80; lat += 10)
        for (int lon = -180; lon <= 170; lon += 10) {
            triangle({{double(lat), double(lon)}, {lat + 10.0, double(lon)}, {lat + 10.0, lon + 10.0}});
            triangle({{double(lat), double(lon)}, {lat + 10.0, lon + 10.0}, {double(lat), lon + 10.0}});
        }
    // The faces are laid in bands of rows, each face in every band it reaches, the painter clipped
    // to the band: an aliased fill clipped to rows gives those rows as the whole fill does, and a
    // fill of fewer than 96 rows is done here rather than handed out to Qt's pool threads.
    if (fdrapeRows <= 0) {
        for (const auto& f : faces)
            stretch.tri(*mini, p, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11]);
        return;
    }
    // (a face's top vertices move out by one row)
    for (int y = std::max(0, top - 1); y <= std::min(bm.height() - 1, bottom); y += fdrapeRows) {
        const QRect band(0, y, bm.width(), fdrapeRows);
        p.setClipRect(band);
        stretch.box = &band;
        for (const auto& f : faces)
            stretch.tri(*mini, p, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11]);
    }
    stretch.box = nullptr;
    p.setClipping(false);
}

// ---- steps 1..15: the rim brightening ----

// Everything outside a circle that shrinks with the step is tinted a little toward white, so the
// band next to the globe's rim is whitened most and the centre not at all. A step only notes its
// circle: the tints of the steps noted are laid together by layRim.
void TglobeDial::brightenRim(int step)
{
    frim.push_back(roundEven((0.7 - 0.02 * step) * 0.45 * fit * bm.width()));
}

namespace {

constexpr double kRimPercent = 3;   // each step's tint toward white

// The pixels of row y whose centres lie inside the circle of radius c about (mx, my): x1..x2,
// none when x1 > x2.
void rowInside(int y, int c, int mx, int my, int width, int& x1, int& x2)
{
    x1 = 0;
    x2 = -1;
    if (y < my - c || y >= my + c)
        return;
    const double dy = y + 0.5 - my, half = std::sqrt(std::max(0.0, double(c) * c - dy * dy));
    x1 = std::max(0, int(std::ceil(mx - half - 0.5)));
    x2 = std::min(width - 1, int(std::floor(mx + half - 0.5)));
}

// The masked tint of one step, as the blender does it: everything outside circle c tinted.
void tintOutside(QImage& bm, int c)
{
    const int mx = bm.width() / 2, my = bm.height() / 2;
    QImage mask = newMono(bm.width(), bm.height(), false);   // black: tinted
    for (int y = std::max(0, my - c); y < std::min(mask.height(), my + c); ++y) {
        int x1, x2;
        rowInside(y, c, mx, my, mask.width(), x1, x2);
        uchar* row = mask.scanLine(y);
        for (int x = x1; x <= x2; ++x)
            setMonoBit(row, x, true);
    }
    sunBase->b->Tint(bm, bm.rect(), clWhite, kRimPercent, &mask, false);
}

} // namespace

// The steps noted, in one pass: a pixel outside n of the circles takes the step's tint n times.
// The tint of each byte value is the blender's own, read off a row of all 256 values; on a
// 32-bit picture every pixel comes out opaque, as from the blender. With a reach, only the
// pixels whose centres lie within it of the centre (and a margin) are laid: the dial step covers
// everything beyond the globe at once.
void TglobeDial::layRim(int reach)
{
    if (frim.empty())
        return;
    std::vector<int> radii;
    radii.swap(frim);
    if (bm.isNull() || !sunBase || !sunBase->b)
        return;
    if (bm.format() != QImage::Format_RGB32) {
        for (int c : radii)
            tintOutside(bm, c);
        return;
    }
    const int steps = int(radii.size());
    // tint[n][channel][value]: the value after n tints
    QImage ramp(256, 1, QImage::Format_RGB32);
    quint32* rampRow = reinterpret_cast<quint32*>(ramp.scanLine(0));
    for (quint32 v = 0; v < 256; ++v)
        rampRow[v] = 0xFF000000u | v << 16 | v << 8 | v;
    QImage all = newMono(256, 1, false);
    sunBase->b->Tint(ramp, ramp.rect(), clWhite, kRimPercent, &all, false);
    const quint32* tinted = reinterpret_cast<const quint32*>(ramp.constScanLine(0));
    std::vector<std::array<std::array<uchar, 256>, 3>> tint(size_t(steps) + 1);
    for (int v = 0; v < 256; ++v)
        for (int ch = 0; ch < 3; ++ch)
            tint[0][ch][v] = uchar(v);
    for (int n = 1; n <= steps; ++n)
        for (int ch = 0; ch < 3; ++ch)
            for (int v = 0; v < 256; ++v)
                tint[n][ch][v] = uchar(tinted[tint[n - 1][ch][v]] >> (8 * ch));

    const int w = bm.width(), h = bm.height(), mx = w / 2, my = h / 2;
    // Beyond the reach (two pixels more than asked, for the dial's rounding) nothing is laid.
    const int margin = reach < 0 ? 0 : reach + 2;
    std::vector<std::pair<int, int>> edges;   // (column, change of the count)
    edges.reserve(2 * radii.size());
    for (int y = 0; y < h; ++y) {
        int from = 0, to = w - 1;
        if (reach >= 0) {
            rowInside(y, margin, mx, my, w, from, to);
            if (from > to)
                continue;
            from = std::max(0, from - 2);
            to = std::min(w - 1, to + 2);
        }
        quint32* row = reinterpret_cast<quint32*>(bm.scanLine(y));
        // Where the count of circles about a pixel changes along the row: at each circle's
        // first pixel and after its last. Between two such places every pixel takes one tint.
        edges.clear();
        for (int c : radii) {
            int x1, x2;
            rowInside(y, c, mx, my, w, x1, x2);
            if (x1 <= x2) {
                edges.push_back({x1, 1});
                edges.push_back({x2 + 1, -1});
            }
        }
        std::sort(edges.begin(), edges.end());
        int in = 0;
        size_t e = 0;
        for (int x = from; x <= to;) {
            while (e < edges.size() && edges[e].first <= x)
                in += edges[e++].second;
            const int end = e < edges.size() ? std::min(to + 1, edges[e].first) : to + 1;
            const int n = steps - in;
            if (n == 0) {
                for (; x < end; ++x)
                    row[x] |= 0xFF000000u;
                continue;
            }
            const auto& t = tint[size_t(n)];
            for (; x < end; ++x) {
                const quint32 v = row[x];
                row[x] = 0xFF000000u | quint32(t[0][v & 0xFF]) | quint32(t[1][(v >> 8) & 0xFF]) << 8 |
                         quint32(t[2][(v >> 16) & 0xFF]) << 16;
            }
        }
    }
}

// ---- step 16: the dial and the sky ----

void TglobeDial::drawDial(int width)
{
    r = 0.9 * width * fit;
    fcx = bm.width() / 2;
    fcy = bm.height() / 2;
    // Only outside the globe: the globe keeps what steps 0..15 made of it, and the rim is laid
    // only there.
    const int g = roundEven(0.7 * r);
    layRim(g);
    fq = 0;
    ftexts.clear();
    QPainter p(&bm);
    p.setFont(makeFont(os->fontname(), roundEven(864.0 / fontDpi())));

    // The fixed part of the dial, everything outside the globe but the sky, is laid from its
    // runs when they were taken for the same picture; else drawn, and its runs taken.
    const TdialKey key = dialKey(g);
    if (fdial.key == key && !fdial.runs.empty()) {
        layDial(p);
    } else {
        fdial = TdialRuns();
        QPainterPath outside;
        outside.setFillRule(Qt::OddEvenFill);
        outside.addRect(bm.rect());
        outside.addEllipse(QPointF(fcx, fcy), g, g);
        p.setClipPath(outside);
        p.fillRect(bm.rect(), colourOf(sunBase->backcolour));
        drawRings(p);
        drawTicks(p);
        p.setClipping(false);
        takeDialRuns(outside, key);
    }

    bool moonFound = false, sunFound = false;
    TDateTime moonRise = 0, moonSet = 0, sunRise = 0, sunSet = 0;
    moonLabels(p, moonFound, moonRise, moonSet);
    sunLabels(p, sunFound, sunRise, sunSet);
    bodyPath(p, false, sunFound, sunRise, sunSet);
    bodyPath(p, true, moonFound, moonRise, moonSet);
    // The sun and the moon of the clock state are left at the current time.
    sunBase->sun->sun();
    sunBase->sun->Moon();
    drawQiblah(p);
}

void TglobeDial::drawRings(QPainter& p)
{
    auto disc = [&](double radius, TColor fill) {
        const int d = roundEven(radius);
        p.setBrush(colourOf(fill));
        p.drawEllipse(QPoint(fcx, fcy), d, d);
    };
    TColor brush = dialcolour == -1 ? Tos::FadeColour(sunBase->basecolour, clWhite, 30) : dialcolour;
    fback = backColour == -1 ? clBlack : backColour;
    p.setPen(colourOf(redringcolour));
    disc(r, brush);
    brush = Tos::FadeColour(brush, fback, 30);
    disc(0.95 * r, brush);
    brush = Tos::FadeColour(brush, fback, 50);
    disc(0.92 * r, brush);

    // One spoke a degree; only the ends between the inner ring and the discs above stay visible.
    p.setPen(colourOf(Tos::FadeColour(brush, clWhite, 30)));
    const int spoke = roundEven(0.91 * r);
    for (int i = 0; i < 360; ++i)
        p.drawLine(QPoint(fcx, fcy), at(i, spoke));

    p.setPen(colourOf(redringcolour));
    disc(0.85 * r, backColour == -1 ? Tos::FadeColour(sunBase->backcolour, clBlack, 40) : backColour);
}

TglobeDial::TdialKey TglobeDial::dialKey(int g) const
{
    return {bm.size(), r, g, sunBase->backcolour, sunBase->basecolour, dialcolour, backColour, redringcolour, lineColour};
}

// The colour of the inner disc and of the last tick: the painter's brush and pen after drawRings
// and drawTicks.
void TglobeDial::dialColours(QColor& disc, QColor& tick) const
{
    disc = colourOf(backColour == -1 ? Tos::FadeColour(sunBase->backcolour, clBlack, 40) : backColour);
    tick = colourOf(Tos::FadeColour(lineColour, fback, 40));
}

// The fixed part's pixels as runs, row by row: the pixels the clip let the fixed part reach (found
// by filling the clip alone on a mask), each run one colour, the globe's pixels runs to pass over.
// More colours than a run can name leave the runs untaken (the part is then always drawn).
void TglobeDial::takeDialRuns(const QPainterPath& outside, const TdialKey& key)
{
    QImage mask(bm.size(), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter m(&mask);
        m.setClipPath(outside);
        m.fillRect(mask.rect(), QColor(0, 0, 0, 255));
    }
    TdialRuns d;
    d.key = key;
    d.rowStart.reserve(size_t(bm.height()) + 1);
    const int w = bm.width();
    for (int y = 0; y < bm.height(); ++y) {
        d.rowStart.push_back(int(d.runs.size()));
        const uchar* in = mask.constScanLine(y);
        const QRgb* row = reinterpret_cast<const QRgb*>(bm.constScanLine(y));
        for (int x = 0; x < w;) {
            int n = 1;
            quint8 colour = TdialRuns::kPass;
            if (in[x]) {
                auto at = std::find(d.palette.begin(), d.palette.end(), row[x]);
                if (at == d.palette.end()) {
                    if (d.palette.size() >= TdialRuns::kPass)
                        return;
                    d.palette.push_back(row[x]);
                    at = d.palette.end() - 1;
                }
                colour = quint8(at - d.palette.begin());
                while (x + n < w && n < 0xFFFF && in[x + n] && row[x + n] == row[x])
                    ++n;
            } else {
                while (x + n < w && n < 0xFFFF && !in[x + n])
                    ++n;
            }
            d.runs.push_back({quint16(n), colour});
            x += n;
        }
    }
    d.rowStart.push_back(int(d.runs.size()));
    d.runs.shrink_to_fit();
    fdial = std::move(d);
}

// The fixed part laid from its runs, and the painter left as drawing it leaves it.
void TglobeDial::layDial(QPainter& p)
{
    fback = backColour == -1 ? clBlack : backColour;
    for (int y = 0; y < bm.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(bm.scanLine(y));
        int x = 0;
        for (int k = fdial.rowStart[size_t(y)]; k < fdial.rowStart[size_t(y) + 1]; ++k) {
            const TdialRuns::Run run = fdial.runs[size_t(k)];
            if (run.colour != TdialRuns::kPass)
                std::fill(row + x, row + x + run.length, fdial.palette[run.colour]);
            x += run.length;
        }
    }
    QColor disc, tick;
    dialColours(disc, tick);
    p.setBrush(disc);
    p.setPen(tick);
}

void TglobeDial::drawTicks(QPainter& p)
{
    const QColor major = colourOf(lineColour), minor = colourOf(Tos::FadeColour(lineColour, fback, 40));
    for (int i = 0; i < 360; ++i) {
        double inner = 0.97 * r;
        if (i % 30 == 0)
            inner = 0.85 * r + 1;
        else if (i % 10 == 0)
            inner = 0.91 * r + 2;
        else if (i % 5 == 0)
            inner = 0.95 * r + 1;
        p.setPen(i % 5 == 0 ? major : minor);
        p.drawLine(at(i, r), at(i, inner));
    }
}

void TglobeDial::moonLabels(QPainter& p, bool& found, TDateTime& rise, TDateTime& set)
{
    double riseBearing = 0, setBearing = 0;
    set = -1;
    found = sunBase->sun->moonRiseSetDT(rise, set, riseBearing, setBearing, true);
    if (!found)
        return;
    if (set < rise) {
        // No set after the rise: the path and the set label have nothing to go by.
        set = rise;
        setBearing = riseBearing;
    }
    fline = clWhite;
    setFontPoints(p, 0.075);
    ffont = moonfontcolour;
    const size_t first = ftexts.size();
    if (std::fabs(bearingDifference(riseBearing, setBearing)) > 90) {
        label(p, word(QStringLiteral("Moonrise")), true, eventHours(rise), riseBearing);
        label(p, word(QStringLiteral("Moonset")), true, eventHours(set), setBearing);
    }
    const double phase = sunBase->sun->Phase();
    const QString words = phaseText(phase, sunBase->sun->waxing());
    // The phase stands north or south, away from the rise. Far north or south the moon rises and
    // sets near those bearings: the phase then moves along the rim to the nearest bearing where
    // it clears the rise and set words.
    const double preferred = riseBearing > 90 ? 180 : 0;
    double bearing = preferred;
    if (ftexts.size() > first) {
        const QFontMetrics fm(p.font());
        const double radius = 1.06 * r, spacing = roundEven(fontSize(&p) * 0.02);
        const double span = radius > 0 ? (fm.horizontalAdvance(words) + std::max<qsizetype>(0, words.size() - 1) * spacing) /
                                              radius / kDeg
                                        : 0;
        const double margin = radius > 0 ? fm.height() / radius / kDeg : 0;   // a letter's room between
        const auto clear = [&](double b) {
            for (size_t i = first; i < ftexts.size(); ++i)
                if (std::fabs(bearingDifference(b, ftexts[i].bearing)) < (span + ftexts[i].span) / 2 + margin)
                    return false;
            return true;
        };
        // north or south first, then ever further from them
        bool found = false;
        for (int step = 0; step <= 90 && !found; step += 2)
            for (double side : {preferred, preferred + 180})
                for (double b : {side + step, side - step})
                    if (!found && clear(b)) {
                        bearing = std::fmod(b + 360, 360);
                        found = true;
                    }
    }
    label(p, words, true, 0, bearing);
}

void TglobeDial::sunLabels(QPainter& p, bool& found, TDateTime& rise, TDateTime& set)
{
    double riseBearing = 0, setBearing = 0;
    found = sunBase->sun->sunRiseSetDT(rise, set, riseBearing, setBearing);
    if (!found)
        return;
    fline = clYellow;
    setFontPoints(p, 0.075);
    ffont = sunfontcolour;
    if (std::fabs(bearingDifference(riseBearing, setBearing)) > 90) {
        label(p, word(QStringLiteral("Sunrise")), false, eventHours(rise), riseBearing);
        label(p, word(QStringLiteral("Sunset")), false, eventHours(set), setBearing);
    }
    setFontPoints(p, 0.035);
    ffont = Tos::FadeColour(Tos::FadeColour(clRed, clWhite, 40), fback, 50);
    label(p, word(QStringLiteral("SOUTH")), false, 0, 180);
    label(p, word(QStringLiteral("NORTH")), false, 0, 0);
}

void TglobeDial::label(QPainter& p, const QString& text, bool moon, double hours, double bearing)
{
    fq = roundEven((moon ? 0.7 : 0.04) * r);
    const QString& w = text;
    if (hours == 0) {
        arcText(p, w, (moon ? 1.06 : 0.78) * r, bearing, moon ? 0.02 : 0.3, ffont);
        return;
    }
    const int h = int(std::trunc(hours)), m = int(std::trunc((hours - h) * 60));
    const QString time = dateMan ? (sunBase->use24 ? dateMan->TimeStr(h, m) : dateMan->TimeStrAMPM(h, m)) : QString();
    p.setPen(colourOf(fline));
    radial(p, bearing, fq, r);
    arcText(p, time + QLatin1Char(' ') + w, (moon ? 1.06 : 0.77) * r, bearing, 0.02, ffont);
}

void TglobeDial::arcText(QPainter& p, const QString& s, double radius, double bearing, double gap, TColor colour)
{
    // the arc the text takes, as the arc writer lays it out
    const QFontMetrics fm(p.font());
    const double spacing = roundEven(fontSize(&p) * gap);
    const double length = fm.horizontalAdvance(s) + std::max<qsizetype>(0, s.size() - 1) * spacing;
    ftexts.push_back({s, bearing, radius, radius > 0 ? length / radius / kDeg : 0});
    if (!fontMan)
        return;
    p.setPen(colourOf(colour));
    fontMan->ArcText(&p, fcx, fcy, radius, bearing * kDeg, gap, s);
}

// The canvas font at factor x r pixels, as points of the screen's font resolution.
void TglobeDial::setFontPoints(QPainter& p, double factor)
{
    QFont f = p.font();
    f.setPointSize(std::max(1, roundEven(r * factor * 96 / fontDpi())));
    p.setFont(f);
}

void TglobeDial::radial(QPainter& p, double bearing, double from, double to)
{
    p.drawLine(at(bearing, from), at(bearing, to));
}

QPoint TglobeDial::at(double bearing, double distance) const
{
    double s, c;
    trig->sinCos(bearing * kDeg, s, c);
    return QPoint(fcx + roundEven(distance * s), fcy - roundEven(distance * c));
}

// Where a body stands at a local date-time of home: the horizon on the globe's rim, the zenith at
// the centre.
QPoint TglobeDial::position(bool moon, TDateTime local, double& elevation, double& bearing)
{
    sunBase->ob->setDateTime(local - sunBase->homeTZdiffDT());
    Tsun* sun = sunBase->sun;
    if (moon) {
        sun->Moon();
        elevation = sun->MoonElevation();
        bearing = sun->MoonBearing();
    } else {
        sun->sun();
        elevation = sun->sunElevation();
        bearing = sun->sunBearing();
    }
    double s, c;
    trig->sinCos(elevation * kDeg, s, c);
    return at(bearing, c * 0.7 * r);
}

void TglobeDial::bodyPath(QPainter& p, bool moon, bool found, TDateTime rise, TDateTime set)
{
    Tobserver* ob = sunBase->ob;
    const double saved = ob->juliandate();
    if (moon) {
        ob->setLon(sunBase->homeLong());
        ob->setLat(sunBase->homeLat());
    }
    const TColor colour = moon ? clWhite : clYellow;
    double e = 0, b = 0;
    if (found) {
        QPolygon line;
        TDateTime t = rise;
        for (int n = 0; t < set && n < kMostPathSteps; ++n, t = rise + (n * kQuarterHour))
            line << position(moon, t, e, b);
        line << position(moon, set, e, b);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colourOf(moon ? clSilver : clYellow), 2));
        p.drawPolyline(line);
        if (!moon)
            p.drawEllipse(QPoint(fcx, fcy), fq, fq);
    }

    ob->setJuliandate(saved);
    const QPoint now = position(moon, ob->DateTime() + sunBase->homeTZdiffDT(), e, b);
    if (!moon)
        fsunBearing = b;
    if (e <= 0)
        return;
    p.setPen(QPen(colourOf(colour), 1));
    radial(p, b, fq, 0.93 * r);
    const int dot = roundEven(0.017 * r);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(colourOf(colour));
    p.drawEllipse(now, dot, dot);
    p.setBrush(Qt::NoBrush);
    if (moon && std::fabs(bearingDifference(b, fsunBearing)) <= 10)
        return;
    setFontPoints(p, 0.045);
    arcText(p, word(moon ? QStringLiteral("MOON") : QStringLiteral("SUN")), 0.972 * r, b, 0.3, colour);
}

// The direction of Mecca: on a projection centred on home, the direction of Mecca's projected
// point from the centre is the initial great-circle bearing.
void TglobeDial::drawQiblah(QPainter& p)
{
    if (!sunBase->showQiblah)
        return;
    const double a = trig->arcTan(meccax, meccay) / kDeg;
    p.setPen(QPen(colourOf(qiblahColour), std::max(1, roundEven(0.005 * r))));
    // The inner tick crosses the band of the sunrise and sunset labels: where one of them stands
    // at the Qiblah's bearing, the tick is left out there (the outer tick and the text remain).
    bool underLabel = false;
    for (const TglobeText& t : ftexts)
        if (t.radius > 0.7 * r && t.radius < 0.84 * r &&
            std::fabs(bearingDifference(a, t.bearing)) <= t.span / 2 + 2)
            underLabel = true;
    if (!underLabel)
        radial(p, a, 0.7 * r, 0.84 * r);
    radial(p, a, 0.96 * r, r);
    const double degrees = a < 0 ? a + 360 : a;
    const QString text =
        QStringLiteral("Qiblah ") + (units ? units->anglestr(degrees, 0, true, 200) : QString::number(roundEven(degrees)));
    setFontPoints(p, 0.05);
    arcText(p, text, roundEven(0.88 * r), degrees, 0.1, qiblahColour);
}

// ---- the control ----

void TglobeDial::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Tos::BitmapToBox(&p, fshown, rect());
}

void TglobeDial::resizeEvent(QResizeEvent*) { redraw(); }

void TglobeDial::mouseReleaseEvent(QMouseEvent* event)
{
    const bool left = event->button() == Qt::LeftButton;
    if (onMouseUp)
        onMouseUp(left);
    if (left && onClick && rect().contains(event->position().toPoint()))
        onClick();
}
