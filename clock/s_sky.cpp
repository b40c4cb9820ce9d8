// The sky view's frame: the projection, the day, twilight and night backgrounds, the grid, the
// ground with its compass rose, the caption and the credit line. The astronomical layers are in
// s_sky_overlays.cpp.
#include "s_sky.h"

#include "bitmap.h"
#include "clocklog.h"
#include "i_Font.h"
#include "i_Sun.h"
#include "i_base.h"
#include "i_blend.h"
#include "i_date.h"
#include "i_gradient.h"
#include "i_sqlite.h"
#include "i_trans.h"
#include "i_trig.h"
#include "i_warp.h"
#include "s_base.h"

#if __has_include("i_North.h")
#include "i_North.h"
#define TOLVERN_SKY_ROSE 1
#endif

#include <QDate>
#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QRegion>
#include <QTime>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double kD2R = 0.017453292519943295;
constexpr double kR2D = 57.29577951308232;
constexpr double kSkyRadius = 1000;
constexpr double kEyeBack = 400;     // the eye stands this far behind the sphere's centre
constexpr double kEyeHeight = 100;

// Whether the ground and the rose are kept for a picture of this format: 32-bit pixels only.
bool keeps32(const QImage& canvas)
{
    const QImage::Format f = canvas.format();
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

} // namespace



Tsky::Tsky()
{
    setView(0, 0);
    eleUp = 4;
    eleDown = -4;
    stretch = std::make_unique<Tstretch>();
    buildNorthBM();
    if (sunBase && sunBase->ini)
        wantstarsbm = sunBase->ini->readIni(QStringLiteral("want stars bitmap"), QStringLiteral("yes")) ==
                      QLatin1String("yes");
    if (sunBase && sunBase->db) {
        stars = std::make_unique<TliteRead>(sunBase->db, QStringLiteral("stars"));
        constellations = std::make_unique<TliteRead>(sunBase->db, QStringLiteral("constellations"));
        boundaries = std::make_unique<TliteRead>(sunBase->db, QStringLiteral("constellation boundaries"));
    }
    grad = std::make_unique<Tgradient>();
    shift = std::make_unique<Ttrans>();
    blend = std::make_unique<Tblend>();
    if (!dateMan) dateMan = new TdateMan();
}

// The cursors go before the connection they read (sunBase's), which outlives the sky.
Tsky::~Tsky() = default;

void Tsky::skyPoint(double bearing, double elevation, double& x, double& y, double& z)
{
    const double b = bearing * kD2R, e = elevation * kD2R;
    x = kSkyRadius * std::cos(e) * std::sin(b);
    y = kSkyRadius * std::cos(e) * std::cos(b);
    z = kSkyRadius * std::sin(e);
}

void Tsky::setView(double skyLong, double skyLat)
{
    centreLong = skyLong;
    centreLat = skyLat;
    xc = -kEyeBack * std::sin(skyLong * kD2R);
    yc = -kEyeBack * std::cos(skyLong * kD2R);
    double tx, ty, tz;
    skyPoint(skyLong, skyLat, tx, ty, tz);
    TTranslate3D::MatrixForObserver(xc, yc, kEyeHeight, tx, ty, tz, mx);
    fl = 1.0;
}

void Tsky::imageToPixel(double ix, double iy, int& x, int& y)
{
    xid = ix * height / 2.0 + width / 2.0;
    yid = height / 2.0 - iy * height / 2.0;
    x = roundEven(xid);
    y = roundEven(yid);
}

bool Tsky::project(double bearing, double elevation, int& x, int& y)
{
    double px, py, pz, ix, iy;
    skyPoint(bearing, elevation, px, py, pz);
    if (!TTranslate3D::Perspective(ix, iy, px, py, pz, fl, mx)) return false;
    imageToPixel(ix, iy, x, y);
    return true;
}

double Tsky::lightFor(double s) const
{
    if (s < eleDown) return 0;
    if (s > eleUp) return 100;
    return eleUp > eleDown ? (s - eleDown) * 100 / (eleUp - eleDown) : 100;
}

Tsky::TskyKind Tsky::backgroundFor(double s) const
{
    if (s < eleDown) return skyNight;
    if (s > 0) return skyDay;
    return skyTwilight;
}

QString Tsky::bearingText(double bearing)
{
    int v = roundEven(bearing) % 360;
    if (v < 0) v += 360;
    return QString::number(v) + QChar(0x00B0);
}

QString Tsky::creditText()
{
    const QString what = os ? os->wd(QStringLiteral("brivane"), QStringLiteral("Stars")) : QStringLiteral("Stars");
    return what + QStringLiteral(": d3-celestial by Olaf Frohn (XHIP/Hipparcos, IAU constellations, "
                                 "boundaries after Davenhall & Leggett, Milky Way by Jose R. Vieira)");
}

void Tsky::lineThrough(QPainter& canvas, bool visible, int x, int y)
{
    if (!visible) {
        fpenDown = false;
        return;
    }
    const QPoint p(x, y);
    if (fpenDown) {
        if (flinesInto)
            flinesInto->emplace_back(fpenAt, p);
        else
            canvas.drawLine(fpenAt, p);
    }
    fpenAt = p;
    fpenDown = true;
}

// ---------------------------------------------------------------------------------- Draw

void Tsky::Draw(QImage& canvas, int awidth, int aheight)
{
    width = std::max(0, awidth);
    height = std::max(0, aheight);
    viewbox = QRect(0, 0, width, height);
    // 32-bit pixels unless the caller's canvas of the right size has others; the scratch
    // pictures take the canvas's format so the blends meet like with like. A new picture is made
    // on large pages: a handful of page faults instead of two thousand. Every pixel is written
    // below.
    if (canvas.width() != width || canvas.height() != height || canvas.depth() < 24)
        canvas = newLargePageBitmap(width, height);
    if (width == 0 || height == 0) return;
    if (dateMan) {
        // One instant read once, the offset in whole seconds: two clock reads a few microseconds
        // apart would move the analemmas by a pixel now and then from one picture to the next.
        const TDateTime utc = dateMan->GMT();
        timediff = roundEven((dateMan->LocalTimeFromGMT(utc) - utc) * 86400.0) / 3600.0;
    }
    // a day sky covers the picture with white first
    if (!sunBase || !sunBase->sun || backgroundFor(sunBase->sun->sunElevation()) != skyDay) canvas.fill(Qt::black);
    if (!sunBase || !sunBase->sun) {
        qCWarning(lcClock) << "sky drawn without the clock state";
        return;
    }
    skyBackground(canvas);
    layGrid(canvas, 15);
    drawGround(canvas, 10);
    drawMoonNotice(canvas);
    drawCaption(canvas);
}

void Tsky::skyBackground(QImage& canvas)
{
    const double s = sunBase->sun->sunElevation();
    light = lightFor(s);
    switch (backgroundFor(s)) {
    case skyNight:
        // no dome by night, and the twilight's day picture is not needed till the next dusk
        fdome.reset();
        dayBm = QImage();
        nightPainter(canvas);
        break;
    case skyDay:
        dayBm = QImage();
        dayPainter(canvas);
        break;
    case skyTwilight:
        if (dayBm.size() != canvas.size() || dayBm.format() != canvas.format())
            dayBm = QImage(width, height, canvas.format());
        dayPainter(dayBm);
        nightPainter(canvas);
        blend->PercentBlend(canvas, dayBm, QSize(width, height), light * 2);
        break;
    }
}

// Sky cells of `cell` degrees: bearing columns over 0..360, elevation rows from -cell to 90.
// A cell is drawn only when its four corners are visible, as the triangles A-B-C and A-C-D,
// each only when its pixels touch the view box.
template <typename F> void Tsky::forEachSkyTriangle(double cell, F&& onTriangle)
{
    if (cell <= 0) return;
    const int cols = roundEven(360 / cell), rows = roundEven(90 / cell) + 1;   // rows j = -1 .. 90/c - 1
    const std::vector<TskyCorner>& grid = skyCorners(cell, cols, rows);
    auto at = [&](int k, int j) -> const TskyCorner& { return grid[size_t(j) * size_t(cols + 1) + size_t(k)]; };
    for (int j = 0; j < rows; ++j)
        for (int k = 0; k < cols; ++k) {
            const TskyCorner &a = at(k, j), &b = at(k, j + 1), &c = at(k + 1, j + 1), &d = at(k + 1, j);
            if (!(a.visible && b.visible && c.visible && d.visible)) continue;
            const double b0 = k * cell, b1 = b0 + cell, e0 = (j - 1) * cell, e1 = e0 + cell;
            if (trig->TriangleInBox(a.x, a.y, b.x, b.y, c.x, c.y, viewbox))
                onTriangle(a, b0, e0, b, b0, e1, c, b1, e1);
            if (trig->TriangleInBox(a.x, a.y, c.x, c.y, d.x, d.y, viewbox))
                onTriangle(a, b0, e0, c, b1, e1, d, b1, e0);
        }
}

Tsky::TviewKey Tsky::viewKey() const
{
    return {mx, fl, QSize(width, height)};
}

bool Tsky::sameView(const TviewKey& a, const TviewKey& b)
{
    if (a.fl != b.fl || a.size != b.size) return false;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (a.mx.m[r][c] != b.mx.m[r][c]) return false;
    return true;
}

const std::vector<Tsky::TskyCorner>& Tsky::skyCorners(double cell, int cols, int rows)
{
    TskyGrid& g = fskyGrid;
    const TviewKey view = viewKey();
    const size_t n = size_t(cols + 1) * size_t(rows + 1);
    if (g.cell == cell && g.corners.size() == n && sameView(g.view, view)) {
        if (g.anyVisible) {
            xid = g.xid;
            yid = g.yid;
        }
        return g.corners;
    }
    g.corners.assign(n, TskyCorner());
    g.anyVisible = false;
    for (int j = 0; j <= rows; ++j)
        for (int k = 0; k <= cols; ++k) {
            TskyCorner& c = g.corners[size_t(j) * size_t(cols + 1) + size_t(k)];
            c.visible = project(k * cell, (j - 1) * cell, c.x, c.y);
            g.anyVisible = g.anyVisible || c.visible;
        }
    g.view = view;
    g.cell = cell;
    g.xid = xid;
    g.yid = yid;
    return g.corners;
}

void Tsky::dayPainter(QImage& canvas)
{
    sunBase->sun->sun();
    if (!layDome(canvas)) {
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        for (const TdomeTriangle& t : domeTriangles())
            grad->GradientTriangle(p, t.x[0], t.y[0], t.c[0], t.x[1], t.y[1], t.c[1], t.x[2], t.y[2], t.c[2]);
    }
    QPainter p(&canvas);
    p.setBrush(Qt::white);
    dayOverlays(p);
}

// The dome on white through the kept layer: shaded again only within the boxes of the triangles
// whose colours changed, there white first and every triangle reaching into the box shaded in
// its turn, so each pixel ends as the last triangle over it leaves it, as drawing all would.
bool Tsky::layDome(QImage& canvas)
{
    if (!keeps32(canvas) || !grad || !usesBuiltInFill(*grad)) {
        fdome.reset();
        return false;
    }
    std::vector<TdomeTriangle> now = domeTriangles();
    auto box = [](const TdomeTriangle& t) {
        return QRect(QPoint(std::min({t.x[0], t.x[1], t.x[2]}), std::min({t.y[0], t.y[1], t.y[2]})),
                     QPoint(std::max({t.x[0], t.x[1], t.x[2]}), std::max({t.y[0], t.y[1], t.y[2]})));
    };
    auto shade = [](QImage& layer, const QRect& clip, const TdomeTriangle& t) {
        shadeTriangle(layer, clip, Tgradient::vertex(t.x[0], t.y[0], t.c[0]), Tgradient::vertex(t.x[1], t.y[1], t.c[1]),
                      Tgradient::vertex(t.x[2], t.y[2], t.c[2]));
    };
    const QSize layerSize(width, domeRows());
    const bool fits = fdome && fdome->layer.size() == layerSize && fdome->layer.format() == canvas.format();
    bool same = fits && fdome->triangles.size() == now.size();
    QRegion changed;
    size_t changes = 0;
    for (size_t i = 0; same && i < now.size(); ++i) {
        const TdomeTriangle& was = fdome->triangles[i];
        same = std::equal(was.x, was.x + 3, now[i].x) && std::equal(was.y, was.y + 3, now[i].y);
        if (same && !std::equal(was.c, was.c + 3, now[i].c)) {
            changed += box(now[i]) & QRect(QPoint(0, 0), layerSize);
            ++changes;
        }
    }
    if (!same || changes * 2 > now.size()) {
        // drawn whole: a new view or size, or most colours moved
        if (!fits) {
            fdome = std::make_unique<TdomeKept>();
            fdome->layer = QImage(layerSize, canvas.format());
            if (fdome->layer.isNull()) {
                fdome.reset();
                return false;
            }
        }
        fdome->layer.fill(Qt::white);
        for (const TdomeTriangle& t : now) shade(fdome->layer, fdome->layer.rect(), t);
    } else {
        const QRgb white = QColor(Qt::white).rgba();   // as fill gives it in each of the three formats
        for (const QRect& clip : changed) {
            for (int y = clip.top(); y <= clip.bottom(); ++y)
                std::fill_n(reinterpret_cast<QRgb*>(fdome->layer.scanLine(y)) + clip.left(), clip.width(), white);
            for (const TdomeTriangle& t : now)
                if (box(t).intersects(clip)) shade(fdome->layer, clip, t);
        }
    }
    fdome->triangles = std::move(now);
    const QImage& layer = fdome->layer;
    const qsizetype n = std::min(layer.bytesPerLine(), canvas.bytesPerLine());
    for (int y = 0; y < layer.height(); ++y) std::memcpy(canvas.scanLine(y), layer.constScanLine(y), size_t(n));
    return true;
}

int Tsky::domeRows() const
{
    return fcover && sameView(fcover->view, viewKey()) ? fcover->top : height;
}

std::vector<Tsky::TdomeTriangle> Tsky::domeTriangles()
{
    constexpr TColor skyColour = 0xFF6464;
    TColor glow;
    if (light >= 100)
        glow = clWhite;
    else if (light > 50)
        glow = Tos::FadeColour(0xA0A0C8, clWhite, (light - 50) * 2);
    else
        glow = Tos::FadeColour(clBlack, 0x0000FF, light * 2);
    const TColor horizon = light >= 100 ? clWhite : Tos::FadeColour(0x400000, clWhite, light);
    Tsun& sun = *sunBase->sun;
    const double sunB = sun.sunBearing(), sunE = sun.sunElevation();

    auto colourAt = [&](double b, double e) -> TColor {
        const TColor base = Tos::FadeColour(horizon, skyColour, e * 80 / 90 + 20);
        sun.ortho->OrthoBearing(sunB, sunE, b, e);
        const double d = sun.ortho->orthodistance();
        if (d >= 80) return base;
        TColor g = glow;
        if (light < 100 && e < eleUp) g = Tos::FadeColour(0x8080D2, glow, eleUp != 0 ? e / eleUp * 100 : 0);
        return Tos::FadeColour(g, base, d * 100 / 80);
    };
    // Each corner's colour is worked out once: a corner serves up to six triangles, its bearing
    // and elevation are whole degrees in each of them, and its colour depends on those alone (the
    // sun's view is set afresh by each OrthoBearing before its distance is read).
    std::vector<TColor> colours;
    std::vector<bool> known;
    auto colourOf = [&](const TskyCorner& c, double b, double e) -> TColor {
        if (colours.empty()) {
            colours.resize(fskyGrid.corners.size());
            known.resize(fskyGrid.corners.size());
        }
        const size_t i = size_t(&c - fskyGrid.corners.data());
        if (!known[i]) {
            colours[i] = colourAt(b, e);
            known[i] = true;
        }
        return colours[i];
    };
    std::vector<TdomeTriangle> out;
    forEachSkyTriangle(6, [&](const TskyCorner& p1, double b1, double e1, const TskyCorner& p2, double b2, double e2,
                              const TskyCorner& p3, double b3, double e3) {
        const TColor c1 = colourOf(p1, b1, e1), c2 = colourOf(p2, b2, e2), c3 = colourOf(p3, b3, e3);
        out.push_back({{p1.x, p2.x, p3.x}, {p1.y, p2.y, p3.y}, {c1, c2, c3}});
    });
    return out;
}

void Tsky::nightPainter(QImage& canvas)
{
    const int intensity = std::clamp(sunBase->nightBackgroundIntensity, 0, 100);
    if (wantstarsbm && intensity > 0) {
        // On a 32-bit picture of this view the ground's fan, opaque, covers the rows from the
        // cover down: stars laid there would be painted over before they are seen.
        const int rows = keeps32(canvas) ? domeRows() : height;
        QPainter p(&canvas);
        drawStarField(p, rows);
    }
    if (intensity < 100) blend->Tint(canvas, QRect(0, 0, width, height), clBlack, 100 - intensity);
    QPainter p(&canvas);
    p.setBrush(Qt::white);
    nightOverlays(p);
}

bool Tsky::loadStarField()
{
    if (!fstarsTried) {
        fstarsTried = true;
        QByteArray mem;
        if (sunBase->db &&
            sunBase->db->getColumnBlob(QStringLiteral("ini"), QStringLiteral("blob"),
                                       QStringLiteral("key = 'night sky'"), mem) &&
            !mem.isEmpty())
            starsbm = QImage::fromData(mem);
        if (starsbm.isNull())
            qCInfo(lcClock) << "no star field in the map database; the night sky stays black";
        else if (starsbm.depth() != 32)
            starsbm = starsbm.convertToFormat(QImage::Format_RGB32);
    }
    return !starsbm.isNull() && starsbm.width() > 0;
}

void Tsky::drawStarField(QPainter& canvas, int rows)
{
    Tsun& sun = *sunBase->sun;
    bool loaded = false, tried = false;
    struct Warp {
        double s[6];   // source corners
        int t[6];      // target corners
    };
    std::vector<Warp> warps;
    int top = INT_MAX, bottom = INT_MIN;
    // Each corner's source point is worked out once: a corner serves up to six triangles, and its
    // point depends on its bearing and elevation (whole degrees) and the moment alone.
    struct Source {
        bool known = false;
        double x = 0, y = 0;
    };
    std::vector<Source> sources;
    auto sourceOf = [&](const TskyCorner& c, double b, double e) -> const Source& {
        if (sources.empty()) sources.resize(fskyGrid.corners.size());
        Source& p = sources[size_t(&c - fskyGrid.corners.data())];
        if (!p.known) {
            double l, lat;
            sun.BearingElevationToGalactic(l, lat, e * kD2R, b * kD2R);
            l = trig->inPi(l) * kR2D;
            lat *= kR2D;
            const double w = starsbm.width();
            p = {true, (l + 180) * w / 360, (90 - lat) * w / 360};
        }
        return p;
    };
    forEachSkyTriangle(6, [&](const TskyCorner& p1, double b1, double e1, const TskyCorner& p2, double b2, double e2,
                              const TskyCorner& p3, double b3, double e3) {
        if (!tried) {
            tried = true;
            loaded = loadStarField();
        }
        if (!loaded) return;
        const double w = starsbm.width();
        const Source* corner[3] = {&sourceOf(p1, b1, e1), &sourceOf(p2, b2, e2), &sourceOf(p3, b3, e3)};
        double sx[3], sy[3];
        for (int i = 0; i < 3; ++i) {
            sx[i] = corner[i]->x;
            sy[i] = corner[i]->y;
        }
        // A triangle across galactic longitude 180 would otherwise take the whole picture's
        // width; its western corners move one width on (the warp's texture repeats).
        const double lo = std::min({sx[0], sx[1], sx[2]}), hi = std::max({sx[0], sx[1], sx[2]});
        if (hi - lo > w / 2)
            for (double& x : sx)
                if (x < w / 2) x += w;
        warps.push_back({{sx[0], sy[0], sx[1], sy[1], sx[2], sy[2]}, {p1.x, p1.y, p2.x, p2.y, p3.x, p3.y}});
        top = std::min({top, p1.y, p2.y, p3.y});
        bottom = std::max({bottom, p1.y, p2.y, p3.y});
    });
    if (warps.empty()) return;
    bottom = std::min(bottom, rows - 1);
    // Laid in bands of rows, each triangle in every band it reaches, the painter clipped to the
    // band: an aliased fill clipped to rows gives those rows as the whole fill does, and a fill
    // of fewer than 96 rows is done on this thread, where a larger one is handed out to Qt's pool
    // threads, whose wake-ups cost more than the fill. (A triangle's top vertices move out by one
    // row.)
    auto lay = [&](const Warp& t) {
        stretch->triD(starsbm, canvas, t.s[0], t.s[1], t.s[2], t.s[3], t.s[4], t.s[5], t.t[0], t.t[1], t.t[2], t.t[3],
                      t.t[4], t.t[5]);
    };
    if (fstarBandRows <= 0) {
        canvas.save();
        if (rows < height) canvas.setClipRect(QRect(0, 0, width, rows));
        for (const Warp& t : warps) lay(t);
        canvas.restore();
        return;
    }
    canvas.save();
    for (int y = std::max(0, top - 1); y < height && y <= bottom; y += fstarBandRows) {
        const QRect band(0, y, width, std::min(fstarBandRows, rows - y));
        canvas.setClipRect(band);
        stretch->box = &band;
        for (const Warp& t : warps) {
            // a triangle on no row of the band draws nothing there (its rows: its top less one to its bottom)
            if (std::min({t.t[1], t.t[3], t.t[5]}) - 1 > band.bottom() || std::max({t.t[1], t.t[3], t.t[5]}) < y)
                continue;
            lay(t);
        }
    }
    stretch->box = nullptr;
    canvas.restore();
}

// ---------------------------------------------------------------------------------- grid and ground

void Tsky::drawGrid(QPainter& canvas, double step)
{
    if (step <= 0) return;
    canvas.setPen(Tos::dottedpen(Tos::FadeColour(0x00FFFF, clBlack, 50)));
    int x = 0, y = 0;
    for (int k = 1; k <= roundEven(90 / step) - 1; ++k) {
        breakLine();
        for (int b = 0; b <= 360; b += 4) {
            const bool v = project(b, k * step, x, y);
            lineThrough(canvas, v, x, y);
        }
    }
    for (int k = 0; k <= roundEven(360 / step) - 1; ++k) {
        breakLine();
        for (int e = 0; e <= 84; e += 3) {
            const bool v = project(k * step, e, x, y);
            lineThrough(canvas, v, x, y);
        }
    }
    breakLine();
    canvas.setPen(QColor(Qt::black));
}

void Tsky::layGrid(QImage& canvas, double step)
{
    const TviewKey view = viewKey();
    TgridKept* kept = fgrid.get();
    const bool same = kept && keeps32(canvas) && kept->step == step && kept->bytesPerLine == canvas.bytesPerLine() &&
                      sameView(kept->view, view);
    if (same && kept->plain) {
        QRgb* bits = reinterpret_cast<QRgb*>(canvas.bits());
        for (const quint32 at : kept->pixels) bits[at] = kept->colour;
        return;
    }
    {
        QPainter p(&canvas);
        drawGrid(p, step);
    }
    if (same) return;   // a grid of more than one colour: drawn each time
    fgrid.reset();
    if (!keeps32(canvas)) return;
    // The same lines over transparency show which pixels the pen wrote.
    QImage scratch(width, height, QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull()) return;
    scratch.fill(Qt::transparent);
    {
        QPainter p(&scratch);
        drawGrid(p, step);
    }
    auto k = std::make_unique<TgridKept>();
    k->view = view;
    k->step = step;
    k->bytesPerLine = canvas.bytesPerLine();
    k->plain = true;
    const qsizetype stride = canvas.bytesPerLine() / 4;
    bool first = true;
    for (int y = 0; y < height && k->plain; ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        const QRgb* drawn = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (from[x] == 0) continue;
            if (first) {
                k->colour = from[x];
                first = false;
            }
            // one opaque colour, the very pixel the picture took
            if (from[x] != k->colour || qAlpha(from[x]) != 255 || drawn[x] != from[x]) {
                k->plain = false;
                k->pixels.clear();
                break;
            }
            k->pixels.push_back(quint32(y * stride + x));
        }
    }
    fgrid = std::move(k);
}

bool Tsky::visibleGround(double x, double y, double z, double& px, double& py)
{
    double ix, iy;
    const bool v = TTranslate3D::Perspective(ix, iy, x, y, z, fl, mx);
    int rx, ry;
    imageToPixel(ix, iy, rx, ry);
    px = rx;
    py = ry;
    return v;
}

void Tsky::drawGround(QImage& canvas, double fanStep)
{
    const TColor centre = Tos::FadeColour(0x008000, clWhite, light / 2);
    const TColor grey = Tos::FadeColour(clBlack, clWhite, light);
    const TColor rim = Tos::FadeColour(centre, grey, 90);
    std::vector<TfanTriangle> fan;
    QRect box;
    {
        double x0, y0;
        visibleGround(xc / 2, yc / 2, 0, x0, y0);   // taken whether it counts as visible or not
        if (fanStep > 0)
            for (int k = 0; k <= roundEven(360 / fanStep) - 1; ++k) {
                int x1, y1, x2, y2;
                if (project(k * fanStep, 0, x1, y1) && project(k * fanStep + fanStep, 0, x2, y2)) {
                    const TfanTriangle t{roundEven(x0), roundEven(y0), x1, y1, x2, y2, centre, rim};
                    fan.push_back(t);
                    box |= QRect(QPoint(std::min({t.x0, t.x1, t.x2}), std::min({t.y0, t.y1, t.y2})),
                                 QPoint(std::max({t.x0, t.x1, t.x2}), std::max({t.y0, t.y1, t.y2})));
                }
            }
    }
    box &= canvas.rect();
    if (!keeps32(canvas)) {
        QPainter p(&canvas);
        p.setPen(Qt::NoPen);
        for (const TfanTriangle& t : fan)
            grad->GradientTriangle(p, t.x0, t.y0, t.centre, t.x1, t.y1, t.rim, t.x2, t.y2, t.rim);
        ffan.clear();
        fgroundLayer = QImage();
        ffanRuns.clear();
        froseLaid.reset();
        fcover.reset();
    } else if (fan != ffan || box != ffanBox || canvas.format() != ffanFormat) {
        froseLaid.reset();
        // The fan drawn over transparency on its box alone: the shading of a triangle moved by
        // whole pixels is the same, and what it leaves transparent it did not draw.
        ffan = fan;
        ffanBox = box;
        ffanFormat = canvas.format();
        fgroundLayer = QImage();
        if (!box.isEmpty()) {
            fgroundLayer = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
            fgroundLayer.fill(Qt::transparent);
            QPainter p(&fgroundLayer);
            p.setPen(Qt::NoPen);
            const int dx = box.left(), dy = box.top();
            for (const TfanTriangle& t : fan)
                grad->GradientTriangle(p, t.x0 - dx, t.y0 - dy, t.centre, t.x1 - dx, t.y1 - dy, t.rim, t.x2 - dx,
                                       t.y2 - dy, t.rim);
        }
        // the runs of opaque pixels, row by row
        ffanRuns.clear();
        for (int y = 0; y < fgroundLayer.height(); ++y) {
            const QRgb* from = reinterpret_cast<const QRgb*>(fgroundLayer.constScanLine(y));
            for (int x = 0; x < fgroundLayer.width();) {
                if (qAlpha(from[x]) != 255) {
                    ++x;
                    continue;
                }
                const int x0 = x;
                while (x < fgroundLayer.width() && qAlpha(from[x]) == 255) ++x;
                ffanRuns.push_back({y, x0, x});
            }
        }
        // The rows from which down the runs (apart in a row) fill the whole width.
        fcover.reset();
        if (!fgroundLayer.isNull() && box.left() == 0 && box.width() == width && box.bottom() == height - 1) {
            std::vector<int> filled(size_t(fgroundLayer.height()), 0);
            for (const TfanRun& run : ffanRuns) filled[size_t(run.y)] += run.x1 - run.x0;
            int top = height;
            for (int y = fgroundLayer.height() - 1; y >= 0 && filled[size_t(y)] == width; --y) top = box.top() + y;
            if (top > 0 && top < height) fcover = std::make_unique<TgroundCover>(TgroundCover{viewKey(), top});
        }
    } else if (fcover) {
        fcover->view = viewKey();   // the same fan on the same box covers the same rows
    }
    // The dome laid for this picture, of this view, keeps only the rows above the cover.
    if (fdome && fcover && sameView(fcover->view, viewKey()) && fdome->layer.height() > fcover->top)
        fdome->layer = fdome->layer.copy(0, 0, fdome->layer.width(), fcover->top);
    if (keeps32(canvas) && !fgroundLayer.isNull()) {
        // the fan's pixels are opaque; over the picture they are the pixels written
        uchar* bits = canvas.bits();
        const qsizetype bpl = canvas.bytesPerLine();
        for (const TfanRun& run : ffanRuns) {
            const QRgb* from = reinterpret_cast<const QRgb*>(fgroundLayer.constScanLine(run.y)) + run.x0;
            QRgb* to = reinterpret_cast<QRgb*>(bits + (ffanBox.top() + run.y) * bpl) + ffanBox.left() + run.x0;
            std::copy(from, from + (run.x1 - run.x0), to);
        }
    }
    drawRose(canvas);
}

void Tsky::drawRose(QImage& canvas)
{
    if (northBM.isNull() || northBM.width() < 30) return;
    if (keeps32(canvas) && !froseMask.isNull() && froseView && sameView(froseView->view, viewKey()) &&
        northBM.cacheKey() == froseSource && canvas.format() == froseFormat) {
        xid = froseView->xid;
        yid = froseView->yid;
        layKeptRose(canvas, froseBox);
        return;
    }
    froseView.reset();
    const double s = northBM.width() / 30.0;
    const double H = northBM.height();
    // The cells in view and the box they cover (two pixels more each way, for the warp's
    // widening of the top and left edges). Outside the box the rose is white, and white ANDed
    // with the picture and blended over it leaves the picture as it was, so only the box is worked.
    std::vector<TroseCell> cells;
    cells.reserve(900);
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    for (int i = -15; i <= 14; ++i)
        for (int j = -15; j <= 14; ++j) {
            const double gx0 = 20.0 * i, gx1 = gx0 + 20, gy0 = 20.0 * j, gy1 = gy0 + 20;
            double x1, y1, x2, y2, x3, y3, x4, y4;
            if (!visibleGround(gx0, gy0, 0, x1, y1) || !visibleGround(gx0, gy1, 0, x2, y2) ||
                !visibleGround(gx1, gy1, 0, x3, y3) || !visibleGround(gx1, gy0, 0, x4, y4))
                continue;
            if (!trig->TriangleInBox(roundEven(x1), roundEven(y1), roundEven(x3), roundEven(y3), roundEven(x2),
                                     roundEven(y2), viewbox) &&
                !trig->TriangleInBox(roundEven(x1), roundEven(y1), roundEven(x3), roundEven(y3), roundEven(x4),
                                     roundEven(y4), viewbox))
                continue;
            left = std::min({left, x1, x2, x3, x4});
            right = std::max({right, x1, x2, x3, x4});
            top = std::min({top, y1, y2, y3, y4});
            bottom = std::max({bottom, y1, y2, y3, y4});
            // the corners as the warp takes them: rounded to whole pixels
            const double sx0 = (i + 15) * s, sx1 = (i + 16) * s;
            const double sy0 = H - (j + 15) * s, sy1 = H - (j + 16) * s;
            cells.push_back({{roundEven(sx0), roundEven(sy0), roundEven(sx1), roundEven(sy1), 0, 0},
                             {roundEven(x1), roundEven(y1), roundEven(x2), roundEven(y2), roundEven(x3), roundEven(y3),
                              roundEven(x4), roundEven(y4), 0, 0, 0, 0}});
        }
    const double cellsXid = xid, cellsYid = yid;
    if (cells.empty()) return;
    const QRect box = QRect(QPoint(int(std::max(-1.0, std::floor(left)) - 2), int(std::max(-1.0, std::floor(top)) - 2)),
                            QPoint(int(std::min(double(width), std::ceil(right)) + 2),
                                   int(std::min(double(height), std::ceil(bottom)) + 2))) &
                      viewbox;
    if (box.isEmpty()) return;
    if (!keeps32(canvas) || cells != frose || box != froseBox || northBM.cacheKey() != froseSource ||
        canvas.format() != froseFormat) {
        // The warp on a scratch of the picture's size, as the cells' corners lie; only its box is
        // kept, as one bit.
        froseLaid.reset();
        frose = cells;
        froseBox = box;
        froseSource = northBM.cacheKey();
        froseFormat = canvas.format();
        froseMask = QImage();
        QImage warped(width, height, canvas.format());
        {
            // A warp object of its own, in the shared one's state and leaving its state there:
            // the rose's converted texture (4 MB) goes with it instead of staying kept.
            Tstretch roseWarp;
            roseWarp.percent = stretch->percent;
            roseWarp.steps = stretch->steps;
            roseWarp.widen = stretch->widen;
            roseWarp.box = stretch->box;
            QPainter p(&warped);
            p.fillRect(box, Qt::white);
            for (const TroseCell& c : cells) {
                const int sx0 = c.s[0], sy0 = c.s[1], sx1 = c.s[2], sy1 = c.s[3];
                const int* t = c.t;
                roseWarp.tri(northBM, p, sx0, sy0, sx0, sy1, sx1, sy1, t[0], t[1], t[2], t[3], t[4], t[5]);
                roseWarp.tri(northBM, p, sx0, sy0, sx1, sy1, sx1, sy0, t[0], t[1], t[4], t[5], t[6], t[7]);
            }
            stretch->steps = roseWarp.steps;
            stretch->xi = roseWarp.xi;
            stretch->yi = roseWarp.yi;
            stretch->wi = roseWarp.wi;
            stretch->hi = roseWarp.hi;
        }
        if (!keeps32(canvas)) {
            frose.clear();
            layRose(canvas, warped.copy(box), box);
            return;
        }
        froseMask = newMono(box.width(), box.height(), true);
        const QRgb white = QColor(Qt::white).rgb(), black = QColor(Qt::black).rgb();
        for (int y = 0; y < box.height(); ++y) {
            const QRgb* from = reinterpret_cast<const QRgb*>(warped.constScanLine(box.top() + y)) + box.left();
            uchar* to = froseMask.scanLine(y);
            for (int x = 0; x < box.width(); ++x) {
                if (from[x] == white) continue;
                if (from[x] != black) {
                    // not a one-bit picture after all: nothing is kept, the warp is drawn each time
                    qCWarning(lcClock) << "the rose's warp gave a colour of its own:" << Qt::hex << from[x];
                    froseMask = QImage();
                    frose.clear();
                    y = box.height();
                    break;
                }
                setMonoBit(to, x, false);
            }
        }
        if (froseMask.isNull()) {
            layRose(canvas, warped.copy(box), box);
            return;
        }
    }
    froseView = std::make_unique<TroseView>(TroseView{viewKey(), cellsXid, cellsYid});
    layKeptRose(canvas, box);
}

void Tsky::layKeptRose(QImage& canvas, const QRect& box)
{
    if (froseLaid && froseLaid->light == light && froseLaid->bytesPerLine == canvas.bytesPerLine()) {
        QRgb* bits = reinterpret_cast<QRgb*>(canvas.bits());
        const size_t n = froseLaid->pixels.size();
        for (size_t i = 0; i < n; ++i) bits[froseLaid->pixels[i]] = froseLaid->colours[i];
        return;
    }
    QImage rose(box.size(), canvas.format());
    const QRgb white = QColor(Qt::white).rgb(), black = QColor(Qt::black).rgb();
    const int w = box.width(), h = box.height();
    for (int y = 0; y < h; ++y) {
        const uchar* from = froseMask.constScanLine(y);
        QRgb* to = reinterpret_cast<QRgb*>(rose.scanLine(y));
        for (int x = 0; x < w; ++x) to[x] = monoBit(from, x) ? white : black;
    }
    const QImage before = canvas.copy(box);
    layRose(canvas, rose, box);
    keepRoseLaid(before, canvas, box);
}

// Keeps the laid rose's pixels when the picture beneath each of them is the fan's own and the
// blend left every other pixel of the box as it was.
void Tsky::keepRoseLaid(const QImage& before, const QImage& canvas, const QRect& box)
{
    froseLaid.reset();
    if (fgroundLayer.isNull() || before.isNull()) return;
    auto k = std::make_unique<TroseLaid>();
    k->light = light;
    k->bytesPerLine = canvas.bytesPerLine();
    const qsizetype stride = canvas.bytesPerLine() / 4;
    for (int y = 0; y < box.height(); ++y) {
        const uchar* mask = froseMask.constScanLine(y);
        const QRgb* was = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const QRgb* now = reinterpret_cast<const QRgb*>(canvas.constScanLine(box.top() + y)) + box.left();
        const int fy = box.top() + y - ffanBox.top();
        const QRgb* fan = fy >= 0 && fy < fgroundLayer.height()
                              ? reinterpret_cast<const QRgb*>(fgroundLayer.constScanLine(fy))
                              : nullptr;
        for (int x = 0; x < box.width(); ++x) {
            if (monoBit(mask, x)) {
                if (now[x] != was[x]) return;
                continue;
            }
            const int fx = box.left() + x - ffanBox.left();
            if (!fan || fx < 0 || fx >= fgroundLayer.width() || qAlpha(fan[fx]) != 255) return;
            k->pixels.push_back(quint32((box.top() + y) * stride + box.left() + x));
            k->colours.push_back(now[x]);
        }
    }
    froseLaid = std::move(k);
}

// The warped rose (white where there is none) ANDed with the picture and blended over it.
void Tsky::layRose(QImage& canvas, QImage rose, const QRect& box)
{
    {
        QPainter p(&rose);
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        p.drawImage(QPoint(0, 0), canvas, box);
    }
    blend->PercentBlend(canvas, box.left(), box.top(), box.width(), box.height(), rose, 0, 0, box.width(),
                        box.height(), (100 - light) / 100 * 60 + 10);
}

void Tsky::buildNorthBM()
{
    northBM = newMono(1000, 1000, true);
#ifdef TOLVERN_SKY_ROSE
    QImage rose(1000, 1000, QImage::Format_RGB32);
    rose.fill(Qt::white);
    {
        QPainter p(&rose);
        Tnorth north;
        north.northstring = QStringLiteral("North");
        north.NESWstring = QStringLiteral("NESW");
        north.Rose(&p, QRect(0, 0, 1000, 1000), 4);
    }
    // One bit: whatever the rose darkened counts as black.
    for (int y = 0; y < 1000; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rose.constScanLine(y));
        for (int x = 0; x < 1000; ++x)
            if (qGray(line[x]) < 128) northBM.setPixel(x, y, 0);
    }
#endif
}

// ---------------------------------------------------------------------------------- caption

namespace {

// Where a line written by TfontMan::TopTextOut (its capitals' top at y) puts its ink: the advance
// and the font's height about the baseline; x is its left, its centre or its right by align.
QRect topTextBox(QPainter& p, int x, int y, const QString& text, int align)
{
    const QFontMetrics fm = p.fontMetrics();
    const int w = fm.horizontalAdvance(text);
    const int base = y + roundEven(fontMan->VisualFontHeight(&p));
    const int left = (align & TA_CENTER) == TA_CENTER ? x - w / 2 : (align & TA_RIGHT) ? x - w : x;
    return QRect(left, base - fm.ascent(), w, fm.ascent() + fm.descent());
}

// The words of text in lines no wider than room (a single word wider than that is cut).
QStringList wrapped(const QFontMetrics& fm, const QString& text, int room)
{
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && fm.horizontalAdvance(longer) > room) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty()) lines << line;
    for (QString& l : lines) l = fm.elidedText(l, Qt::ElideRight, std::max(0, room));
    return lines;
}

} // namespace

// The caption, the bearing line and the credit along the picture's foot, apart: the bearing line
// at the right in the orientation selector, the credit at the left in the room the bearing line
// leaves (in as many lines as it needs, upward), the caption at the right above them both.
void Tsky::drawCaption(QImage& canvas)
{
    captionLabel = bearingLabel = creditLabel = TskyLabel();
    if (!os || !fontMan) return;
    int year, month, day, hour, minute, second;
    const TDateTime dt = sunBase->LocalTime(sunBase->homeTZid());
    dateMan->DecodeDateTime(dt, year, month, day, hour, minute, second);
    const QDateTime when(QDate(year, month, day), QTime(hour, minute));
    const QLocale loc;
    const QString date = loc.toString(when.date(), QStringLiteral("dddd, d MMMM yyyy"));
    QString time;
    if (sunBase->use24)
        time = when.time().toString(QStringLiteral("hh:mm"));
    else
        time = QString::number(hour % 12 == 0 ? 12 : hour % 12) + when.time().toString(QStringLiteral(":mm")) +
               (hour < 12 ? QStringLiteral(" am") : QStringLiteral(" pm"));
    QString home = sunBase->homePlace;
    home = Tos::GetnextEx(home, QLatin1Char('|'));

    QPainter p(&canvas);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int dpi = std::max(1, os->fontDPI());
    const int m = os->gp(4);

    // the bearing line
    QFont f = makeFont(os->fontname(), std::max(1, os->fontsize()));
    f.setUnderline(true);
    p.setFont(f);
    p.setPen(QColor(128, 128, 128));
    setTextAlign(&p, TA_RIGHT | TA_TOP);
    bearingLabel.text = os->wd(QStringLiteral("brivane"), QStringLiteral("Bearing")) + QStringLiteral(": ") +
                        bearingText(centreLong);
    const int foot = height - os->gp(11);
    bearingLabel.box = topTextBox(p, width - m, foot, bearingLabel.text, TA_RIGHT | TA_TOP);
    fontMan->TopTextOut(&p, width - m, foot, bearingLabel.text);

    // the credit, its last line beside the bearing line
    p.setFont(makeFont(os->fontname(), std::max(1, os->fontsize(7.0))));
    setTextAlign(&p, TA_LEFT | TA_TOP);
    // The credit's lines are measured word by word: kept while its text, room and font stay, as
    // they do from one five-second picture to the next.
    static struct {
        QString text, font;
        int room = -1;
        QStringList lines;
    } kept;
    const QString text = creditText();
    const int room = std::min(width - 2 * m, bearingLabel.box.left() - 2 * m - m);
    const QString font = p.font().key();
    if (kept.room != room || kept.text != text || kept.font != font)
        kept = {text, font, room, wrapped(p.fontMetrics(), text, room)};
    const QStringList& credit = kept.lines;
    const int step = p.fontMetrics().lineSpacing();
    for (int i = 0; i < credit.size(); ++i) {
        const int y = foot - (int(credit.size()) - 1 - i) * step;
        creditLabel.box |= topTextBox(p, m, y, credit.at(i), TA_LEFT | TA_TOP);
        fontMan->TopTextOut(&p, m, y, credit.at(i));
    }
    creditLabel.text = credit.join(QLatin1Char('\n'));

    // the caption: over the bearing line, and higher where the credit's lines reach it
    p.setPen(QColor(255, 255, 255));
    setTextAlign(&p, TA_RIGHT | TA_TOP);
    // without a home place yet the line starts with the time
    captionLabel.text = (home.isEmpty() ? QString()
                                        : os->wd(QStringLiteral("brivane"), QStringLiteral("The sky from")) +
                                              QLatin1Char(' ') + home + QStringLiteral(",  ")) +
                        time + QStringLiteral("   ") + date;
    // smaller in a narrow window, rather than cut at the left edge
    int points = std::max(1, os->gp(roundEven(1248.0 / dpi)));
    p.setFont(makeFont(os->fontname(), points));
    while (points > 1 && p.fontMetrics().horizontalAdvance(captionLabel.text) > width - os->gp(8) - m) {
        points = std::max(1, points * 9 / 10);
        p.setFont(makeFont(os->fontname(), points));
    }
    int top = height - os->gp(30);
    QRect box = topTextBox(p, width - os->gp(8), top, captionLabel.text, TA_RIGHT | TA_TOP);
    const int gap = os->gp(2);
    for (const QRect& below : {bearingLabel.box, creditLabel.box})
        if (!below.isEmpty() && box.adjusted(0, 0, 0, gap).intersects(below)) {
            top -= box.bottom() + 1 + gap - below.top();
            box = topTextBox(p, width - os->gp(8), top, captionLabel.text, TA_RIGHT | TA_TOP);
        }
    captionLabel.box = box;
    fontMan->TopTextOut(&p, width - os->gp(8), top, captionLabel.text);
}

// A view centred on the moon while it is below the horizon shows only ground: it says why, just
// above the horizon in the middle of the picture.
void Tsky::drawMoonNotice(QImage& canvas)
{
    moonNotice.clear();
    if (!os || !fontMan || sunBase->skyOption != -2 || sunBase->sun->MoonElevation() > 0) return;
    moonNotice = os->wd(QStringLiteral("brivane"), QStringLiteral("The moon is below the horizon"));
    QPainter p(&canvas);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(makeFont(os->fontname(), std::max(1, os->gp(roundEven(1248.0 / std::max(1, os->fontDPI()))))));
    const int th = QFontMetrics(p.font()).height();
    int x = width / 2, y = height / 2;
    if (project(centreLong, 0, x, y)) y -= th + os->gp(8);
    y = std::clamp(y, os->gp(4), std::max(os->gp(4), height - os->gp(40) - th));
    p.setPen(QColor(255, 255, 255));
    setTextAlign(&p, TA_CENTER | TA_TOP);
    fontMan->TopTextOut(&p, width / 2, y, moonNotice);
}

