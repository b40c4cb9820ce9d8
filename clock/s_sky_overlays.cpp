// The astronomical layers of the sky view: the sun's paths and analemmas by day; the catalogue,
// the galactic equator, the ecliptic and the planets by night; the sun, the moon and the Earth's
// shadow always. Everything goes through Tsky::project, and lines follow the polyline rule (an
// invisible sample breaks the line).
//
// The layers move the home observer through other dates and hours while they sample; each step
// puts back what it moved before it returns.
#include "s_sky.h"
#include "i_Edit_base.h"   // widgets::qcolour
#include "i_Font.h"
#include "i_Geom.h"        // lineMan
#include "i_Sun.h"
#include "i_base.h"
#include "i_date.h"
#include "i_sqlite.h"
#include "i_trans.h"
#include "i_trig.h"
#include "s_Map_format.h"   // mapText::homeEventTime
#include "s_base.h"

#include <QBrush>
#include <QFontMetrics>
#include <QImage>
#include <QLine>
#include <QPainter>
#include <QPen>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

using widgets::qcolour;

constexpr double kR2D = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;
constexpr TColor kOrange = 0x0080FF;   // FadeColour(red, yellow, 50)

bool ready()
{
    return sunBase && sunBase->sun && sunBase->ob && os && fontMan && trig;
}

QString word(const char* term) { return os->wd(QStringLiteral("brivane"), QString::fromLatin1(term)); }

void solidPen(QPainter& c, TColor colour) { c.setPen(Tos::solidpen(colour)); }
void dottedPen(QPainter& c, TColor colour) { c.setPen(Tos::dottedpen(colour)); }
void solidBrush(QPainter& c, TColor colour) { c.setBrush(QBrush(qcolour(colour), Qt::SolidPattern)); }

// The interface font at the size the interface gives a nominal height.
void interfaceFont(QPainter& c, double height)
{
    setFontName(&c, os->fontname());
    setFontSize(&c, os->fontsize(height));
}

// Qt draws text with the pen, a Windows canvas with its font colour: the pen lends its colour
// for the text and gets its own back.
template <class F> void inColour(QPainter& c, TColor colour, F&& write)
{
    const QPen pen = c.pen();
    c.setPen(QPen(qcolour(colour)));
    write();
    c.setPen(pen);
}

// Text centred on x, transparent; the alignment is put back afterwards.
template <class F> void centred(QPainter& c, F&& write)
{
    const int align = textAlign(&c);
    const Qt::BGMode mode = c.backgroundMode();
    setTextAlign(&c, TA_CENTER);
    c.setBackgroundMode(Qt::TransparentMode);
    write();
    c.setBackgroundMode(mode);
    setTextAlign(&c, align);
}

void circle(QPainter& c, int x, int y, int r) { Tos::Ellipse(&c, x - r, y - r, x + r, y + r); }

// The observer's date and UTC hour, put back exactly after sampling other moments.
struct Moment {
    int year, month, day;
    double gmt;
};
Moment momentOf(const Tobserver& ob) { return {ob.year(), ob.month(), ob.day(), ob.gmt()}; }
void restore(Tobserver& ob, const Moment& m)
{
    ob.setYear(m.year);
    ob.setMonth(m.month);
    ob.setDay(m.day);
    ob.setGmt(m.gmt);
}

// Every row of a catalogue table in stored order; a missing table gives none (and no message).
template <class F> void eachRow(TliteRead* table, F&& onRow)
{
    if (!table || !table->tableexists || !table->StartRead())
        return;
    while (table->nextRow())
        onRow(*table);
}

// A visible pixel of the sun's position now (bearing and elevation in degrees).
bool sunPixel(Tsky& sky, Tsun& sun, int& x, int& y)
{
    sun.sun();
    return sky.project(sun.sunBearing(), sun.sunElevation(), x, y);
}

using LineTo = std::function<void(bool visible, int x, int y)>;

// A great circle of latitude 0 (galactic or ecliptic), half of it about the sample nearest the
// view centre, drawn as a polyline through line. Returns the points a label may follow: visible,
// above the horizon, strictly inside the picture's width (and below its top edge when topEdge).
Txyvalues traceCircle(Tsky& sky, Tsun& sun, bool galactic, bool topEdge, const LineTo& line)
{
    double bearing[361], elevation[361];
    for (int k = 0; k <= 360; ++k) {
        double ra = 0, dec = 0, e = 0, b = 0;
        if (galactic)
            sun.GalacticToRADEC(k / kR2D, 0, ra, dec);
        else
            sun.EclipticToRADEC(k / kR2D, 0, ra, dec);
        sun.GetBearingElevation(ra, dec, e, b);
        bearing[k] = b * kR2D;
        elevation[k] = e * kR2D;
    }
    int a = 0;
    double best = std::numeric_limits<double>::infinity();
    for (int k = 0; k <= 360; ++k) {
        double db = bearing[k] - sky.centreLong;
        if (db > 180)
            db -= 360;
        else if (db < -180)
            db += 360;
        const double de = elevation[k] - sky.centreLat;
        const double d = std::sqrt(db * db + de * de);
        if (d < best) {
            best = d;
            a = k;
        }
    }
    Txyvalues points;
    line(false, 0, 0);
    for (int j = a - 90; j <= a + 90; ++j) {
        int k = j;
        if (k < 0)
            k += 360;
        else if (k > 360)
            k -= 360;
        int x = 0, y = 0;
        const bool visible = sky.project(bearing[k], elevation[k], x, y);
        line(visible, x, y);
        if (visible && x > 0 && x < sky.width && elevation[k] > 0 && (!topEdge || y > 0))
            points.push_back({sky.xid, sky.yid});
    }
    return points;
}

// The lines in one call where that gives the pixels of one call a line: with a solid pen. A
// dotted pen's pattern runs on from one line of a call into the next, where each call of its own
// starts it afresh, so dotted lines go one a call.
void drawLinesOnce(QPainter& canvas, std::vector<QLine>& lines)
{
    if (lines.empty())
        return;
    if (canvas.pen().style() == Qt::SolidLine)
        canvas.drawLines(lines.data(), int(lines.size()));
    else
        for (const QLine& line : lines)
            canvas.drawLine(line);
    lines.clear();
}

}  // namespace

// ---------------------------------------------------------------------------------- order

void Tsky::dayOverlays(QPainter& canvas)
{
    if (!ready())
        return;
    const TdaySamples& samples = daySamples();
    drawAnalemmas(canvas, samples.analemmas);
    drawMonthPaths(canvas, samples.monthPaths);
    drawSunPath(canvas, samples.sunPath);
    drawShadowAndMoon(canvas);
}

void Tsky::nightOverlays(QPainter& canvas)
{
    if (!ready())
        return;
    drawConstellations(canvas);
    drawStars(canvas);
    drawGalacticEquator(canvas);
    drawEcliptic(canvas);
    drawPlanets(canvas);
    TsunPath path;
    sampleSunPath(path);
    drawSunPath(canvas, path);
    drawShadowAndMoon(canvas);
}

// ---------------------------------------------------------------------------------- by day

bool Tsky::sameDay(const TdayKey& a, const TdayKey& b)
{
    return sameView(a.view, b.view) && a.centreLong == b.centreLong && a.centreLat == b.centreLat &&
           a.year == b.year && a.month == b.month && a.day == b.day && a.lat == b.lat && a.lon == b.lon &&
           a.timeZone == b.timeZone && a.timediff == b.timediff;
}

const Tsky::TdaySamples& Tsky::daySamples()
{
    Tobserver& ob = *sunBase->ob;
    Tsun& sun = *sunBase->sun;
    const TdayKey key{viewKey(), centreLong, centreLat, ob.year(),  ob.month(),
                      ob.day(),  ob.lat(),   ob.lon(),  ob.timeZone(), timediff};
    if (fdaySamples && sameDay(fdaySamples->key, key)) {
        // The sun as the sampling left it: its last two samples (one sample's speed is taken
        // from the one before), then the observer's hour back.
        const TsunPath& path = fdaySamples->sunPath;
        const double savedGmt = ob.gmt();
        for (int i = 95; i <= 96; ++i) {
            ob.setGmt(path.central + (i - 48) / 4.0);
            sun.sun();
        }
        ob.setGmt(savedGmt);
        if (fdaySamples->projected) {
            xid = fdaySamples->xid;
            yid = fdaySamples->yid;
        }
        return *fdaySamples;
    }
    auto samples = std::make_unique<TdaySamples>();
    samples->key = key;
    const double xidBefore = xid, yidBefore = yid;
    xid = yid = std::numeric_limits<double>::quiet_NaN();   // stays so unless a sample is projected
    sampleAnalemmas(samples->analemmas);
    sampleMonthPaths(samples->monthPaths);
    sampleSunPath(samples->sunPath);
    samples->projected = !std::isnan(xid);
    if (samples->projected) {
        samples->xid = xid;
        samples->yid = yid;
    } else {
        xid = xidBefore;
        yid = yidBefore;
    }
    fdaySamples = std::move(samples);
    return *fdaySamples;
}

// One figure of eight per hour of the computer's clock: the sun at that hour through the year,
// six days a month, and back to the first.
void Tsky::sampleAnalemmas(std::vector<TsunSample>& into)
{
    Tobserver& ob = *sunBase->ob;
    Tsun& sun = *sunBase->sun;
    const Moment saved = momentOf(ob);
    static const int days[6] = {1, 6, 11, 16, 21, 26};
    into.clear();
    into.reserve(24 * 73);
    for (int H = 1; H <= 24; ++H) {
        auto sample = [&](int month, int day) {
            ob.setYear(saved.year);
            ob.setMonth(month);
            ob.setDay(day);
            ob.setGmt(H - timediff);
            TsunSample s;
            s.used = sunPixel(*this, sun, s.x, s.y);
            into.push_back(s);
        };
        for (int m = 1; m <= 12; ++m)
            for (int d : days)
                sample(m, d);
        sample(1, 1);
    }
    restore(ob, saved);
}

void Tsky::linesThrough(std::vector<QLine>& into, const TsunSample* samples, int n)
{
    for (int i = 0; i < n; ++i) {
        const TsunSample& s = samples[i];
        if (!s.used) {
            fpenDown = false;
            continue;
        }
        const QPoint p(s.x, s.y);
        if (fpenDown)
            into.emplace_back(fpenAt, p);
        fpenAt = p;
        fpenDown = true;
    }
}

// Dotted from the first of January to the 21st of June, solid on to the 26th of December,
// dotted back to the first.
void Tsky::drawAnalemmas(QPainter& canvas, const std::vector<TsunSample>& samples)
{
    std::vector<QLine> lines;
    lines.reserve(72);
    const TsunSample* s = samples.data();
    for (int H = 1; H <= 24; ++H, s += 73) {
        dottedPen(canvas, 0xF5F5F5);
        breakLine();
        linesThrough(lines, s, 35);
        drawLinesOnce(canvas, lines);
        solidPen(canvas, clWhite);
        linesThrough(lines, s + 35, 37);
        drawLinesOnce(canvas, lines);
        dottedPen(canvas, 0xF5F5F5);
        linesThrough(lines, s + 72, 1);
        drawLinesOnce(canvas, lines);
    }
}

// The paths in drawing order: the first of each month, the solstices, the equinox.
void Tsky::sampleMonthPaths(std::vector<TsunSample>& into)
{
    Tobserver& ob = *sunBase->ob;
    const Moment saved = momentOf(ob);
    into.clear();
    into.reserve(15 * 145);
    for (int m = 1; m <= 12; ++m)
        sampleDayPath(into, 1, m);
    sampleDayPath(into, 21, 12);
    sampleDayPath(into, 21, 6);
    sampleDayPath(into, 21, 3);
    restore(ob, saved);
}

void Tsky::drawMonthPaths(QPainter& canvas, const std::vector<TsunSample>& samples)
{
    auto monthName = [](int m) {
        const QString name = dateMan ? dateMan->MonthName(m - 1) : QString();
        return name.isEmpty() ? name : os->wd(QStringLiteral("brivane"), name);
    };
    auto path = [&](int index) { return samples.data() + size_t(index) * 145; };
    dottedPen(canvas, 0xDCDCDC);
    for (int m = 1; m <= 6; ++m)
        drawDayPath(canvas, path(m - 1), m - 1, monthName(m), 45, false, 0x808080);
    dottedPen(canvas, clWhite);
    for (int m = 7; m <= 12; ++m)
        drawDayPath(canvas, path(m - 1), m - 1, monthName(m), 50, false, clBlack);

    constexpr TColor green = 0x008000;
    solidPen(canvas, green);
    // A home on the equator counts as northern.
    if (sunBase->homeLat() >= 0) {
        drawDayPath(canvas, path(12), 12, word("Winter solstice"), 70, true, green);
        drawDayPath(canvas, path(13), 13, word("Summer solstice"), 70, false, green);
    } else {
        drawDayPath(canvas, path(12), 12, word("Summer solstice"), 70, false, green);
        drawDayPath(canvas, path(13), 13, word("Winter solstice"), 70, true, green);
    }
    solidPen(canvas, clYellow);
    drawDayPath(canvas, path(14), 14, word("Equinox"), 70, false, clYellow);
}

// The sun through one day every ten minutes of local time, used where it stands above -1 degree
// and near the picture.
void Tsky::sampleDayPath(std::vector<TsunSample>& into, int day, int month)
{
    Tobserver& ob = *sunBase->ob;
    Tsun& sun = *sunBase->sun;
    ob.setMonth(month);
    ob.setDay(day);
    const QRect near(-60, -60, width + 120, height + 120);
    for (int i = 0; i <= 144; ++i) {
        ob.setLocalTime(i / 6.0);
        sun.sun();
        TsunSample s;
        s.used = sun.sunElevation() > -1 && project(sun.sunBearing(), sun.sunElevation(), s.x, s.y) &&
                 Tos::PtInRect(near, s.x, s.y);
        into.push_back(s);
    }
}

// A day path's 145 samples; the label goes near the middle of what was drawn.
void Tsky::drawDayPath(QPainter& canvas, const TsunSample* samples, int index, const QString& text, int percent,
                       bool below, TColor labelColour)
{
    breakLine();
    std::vector<QLine> lines;
    lines.reserve(144);
    linesThrough(lines, samples, 145);
    drawLinesOnce(canvas, lines);
    Txyvalues points;
    for (int i = 0; i <= 144; ++i)
        if (samples[i].used)
            points.push_back({double(samples[i].x), double(samples[i].y)});
    if (points.empty())
        return;
    int p = int(points.size()) / 2;
    if (index < 12 && percent == 45)
        p -= 5;
    if (index < 12 && percent == 50)
        p -= 10;
    labelAlongLine(canvas, points, p, text, labelColour, percent, below);
}

void Tsky::labelAlongLine(QPainter& canvas, Txyvalues& points, int index, const QString& text, int colour,
                          int percent, bool below)
{
    const int n = int(points.size());
    if (n >= 2 && shift) {
        double x = 0, y = 0, dx = 1, dy = 0;
        if (index >= 1 && index <= n - 2) {
            x = points[size_t(index)].x;
            y = points[size_t(index)].y;
            dx = points[size_t(index) + 1].x - points[size_t(index) - 1].x;
            dy = points[size_t(index) + 1].y - points[size_t(index) - 1].y;
        } else {
            if (!lineMan)
                lineMan = new TlineMan();
            lineMan->LinePercentPoint(x, y, dx, dy, points, percent);
        }
        // Text never stands upside down.
        double angle = trig->arcTan(dy, dx);
        if (angle > kPi / 2)
            angle -= kPi;
        else if (angle < -kPi / 2)
            angle += kPi;
        shift->move(&canvas, x, y, angle);
        interfaceFont(canvas, 6);
        inColour(canvas, colour, [&] {
            centred(canvas, [&] {
                // 4 pixels at the interface's own size, grown with the text
                if (below)
                    fontMan->TopTextOut(&canvas, 0, os->gp(4), text);
                else
                    fontMan->BaseTextOut(&canvas, 0, -os->gp(4), text);
            });
        });
        shift->clear();
    }
    points.clear();
}

// ---------------------------------------------------------------------------------- sun and moon

// The sun twelve hours either side of the whole UTC hour nearest the middle of the picture, in
// quarter hours; sunrise and sunset.
void Tsky::sampleSunPath(TsunPath& path)
{
    Tobserver& ob = *sunBase->ob;
    Tsun& sun = *sunBase->sun;
    // The rise and set the panel and the globe give (the refined search, not the scan by whole
    // minutes), the same figures on every page.
    path.riseAndSet = sun.sunRiseSetDT(path.rise, path.set, path.riseBearing, path.setBearing);
    const double savedGmt = ob.gmt();

    // The central hour. When the sun is in view at none of them (a northern view in a northern
    // winter), the hour whose sun bearing is nearest the view's bearing serves.
    int central = -1, nearest = 0;
    int bestX = std::numeric_limits<int>::max();
    double bestBearing = std::numeric_limits<double>::infinity();
    for (int h = 0; h <= 23; ++h) {
        ob.setGmt(h);
        int x = 0, y = 0;
        if (sunPixel(*this, sun, x, y) && std::abs(x - width / 2) < bestX) {
            bestX = std::abs(x - width / 2);
            central = h;
        }
        const double db = std::fabs(std::remainder(sun.sunBearing() - centreLong, 360.0));
        if (db < bestBearing) {
            bestBearing = db;
            nearest = h;
        }
    }
    if (central < 0)
        central = nearest;
    path.central = central;

    path.samples.clear();
    path.samples.reserve(97);
    for (int i = 0; i <= 96; ++i) {
        ob.setGmt(central + (i - 48) / 4.0);
        TsunSample s;
        s.used = sunPixel(*this, sun, s.x, s.y);
        path.samples.push_back(s);
    }
    ob.setGmt(savedGmt);
}

// The sampled path with the local hours marked, sunrise and sunset on the horizon; then the sun.
void Tsky::drawSunPath(QPainter& canvas, const TsunPath& path)
{
    solidPen(canvas, clRed);
    interfaceFont(canvas, 7);
    solidBrush(canvas, kOrange);

    // Home's offset (minutes) at a sample, as the panel gives its events: the path may run
    // across a change of daylight saving. Worked out here, not kept with the samples, so that
    // kept samples follow home's zone.
    const int offsetNow = sunBase->homeTZdiff();
    const TDateTime day = std::trunc(sunBase->ob->DateTime());   // the observer's UTC date
    auto offsetAt = [&](double utc) {
        const TDateTime local = day + utc / 24 + offsetNow / 1440.0;
        return offsetNow + roundEven((mapText::homeEventTime(local, offsetNow / 60.0) - local) * 1440);
    };
    const QFontMetrics hourMetrics(canvas.font());
    hourLabels.clear();

    breakLine();
    size_t marks = 0;
    for (int i = 0; i <= 96; ++i) {
        const double utc = path.central + (i - 48) / 4.0;
        const int x = path.samples[size_t(i)].x, y = path.samples[size_t(i)].y;
        const bool visible = path.samples[size_t(i)].used;
        lineThrough(canvas, visible, x, y);
        if (!visible)
            continue;
        double h = utc + offsetAt(utc) / 60.0;
        while (h < 0)
            h += 24;
        while (h > 24)
            h -= 24;
        const int q = roundEven(h * 4);
        if (q % 4 != 0) {
            drawMark(canvas, marks++, x - 1, y - 1, x + 2, y + 2);
            continue;
        }
        if (q != 0) {
            int hour = q / 4;
            if (!sunBase->use24) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            const QString text = QString::number(hour);
            const int base = y - os->gp(6), w = hourMetrics.horizontalAdvance(text);
            inColour(canvas, clRed, [&] { centred(canvas, [&] { fontMan->BaseTextOut(&canvas, x, base, text); }); });
            hourLabels.push_back({text, QRect(x - w / 2, base - hourMetrics.ascent(), w, hourMetrics.height())});
        }
        drawMark(canvas, marks++, x - 3, y - 3, x + 3, y + 3);
    }

    // A rise or set outside today's hours (none today, beyond the polar circles) is not marked:
    // its bearing and time belong to another day. The line and the text stand 30 and 32 pixels
    // up at the interface's own size, higher with larger text, so that the text stays clear of
    // the sun low beside it; higher still where the sun's or the moon's disc or word stands
    // there, and moved sideways to stay whole inside the picture.
    Tsun& sun = *sunBase->sun;
    sun.sun();
    const double moonElevation = sun.MoonElevation();   // (brings the moon up to date first)
    const QRect clear[] = {discBox(canvas, sun.sunBearing(), sun.sunElevation(), word("Sun")),
                           discBox(canvas, sun.MoonBearing(), moonElevation, word("Moon"))};
    auto horizonMark = [&](double time, double bearing, const char* caption, TskyLabel& label) {
        int x = 0, y = 0;
        if (time < 0 || time > 24 || !project(bearing, 0, x, y))
            return;
        // the time of day as the panel writes it (minutes cut, not rounded)
        const QString clock = sunBase->use24 ? dateMan->TimeStrDT(time / 24, false) : dateMan->TimeStrDTampm(time / 24, false);
        label.text = word(caption) + QStringLiteral(": ") + clock;
        int base = y - os->gp(32);
        const QFontMetrics fm(canvas.font());
        const int w = fm.horizontalAdvance(label.text), m = 2;
        // (a text wholly outside the picture stays there: its place on the horizon is not in view)
        if (!QRect(x - w / 2, base - fm.ascent(), w, fm.height()).intersects(QRect(0, 0, width, height))) {
            label = TskyLabel();
            return;
        }
        const int lx = std::clamp(x, w / 2 + m, std::max(w / 2 + m, width - (w - w / 2) - m));
        label.box = QRect(lx - w / 2, base - fm.ascent(), w, fm.height());
        for (int pass = 0; pass < 2; ++pass)
            for (const QRect& c : clear)
                if (label.box.intersects(c)) {
                    base -= label.box.bottom() + 1 + m - c.top();
                    label.box.moveTop(base - fm.ascent());
                }
        canvas.drawLine(x, y, x, base + os->gp(2));
        inColour(canvas, clRed, [&] { centred(canvas, [&] { fontMan->BaseTextOut(&canvas, lx, base, label.text); }); });
    };
    riseLabel = setLabel = TskyLabel();
    if (dateMan && path.riseAndSet) {
        // in home's offset at each, as the panel writes them
        auto hours = [&](TDateTime t) {
            t = mapText::homeEventTime(t, sunBase->ob->timeZone());
            return (t - std::floor(t)) * 24;
        };
        horizonMark(hours(path.rise), path.riseBearing, "Sun rise", riseLabel);
        horizonMark(hours(path.set), path.setBearing, "Sun set", setLabel);
    }

    drawSun(canvas);
}

// Laid from the kept mark only where Tos::Ellipse reads nothing but the pixels of its box (what
// lies off the picture counts as clear) and ends with a plain copy into it: a picture in memory
// of a 32-bit format, painted without transform, clip or opacity. A box wholly off the picture
// changes no pixel.
void Tsky::drawMark(QPainter& canvas, size_t index, int x1, int y1, int x2, int y2)
{
    QPaintDevice* device = canvas.device();
    const QImage* target = device && device->devType() == QInternal::Image ? static_cast<const QImage*>(device) : nullptr;
    const QPen pen = canvas.pen();
    const int w = pen.style() == Qt::NoPen ? 0 : std::max(1, roundEven(pen.widthF()));
    const QRect area(x1 - w / 2, y1 - w / 2, x2 + w - x1, y2 + w - y1);   // Tos::Ellipse's box, x1 <= x2, y1 <= y2
    const bool keepable = target && x1 <= x2 && y1 <= y2 &&
                          (target->format() == QImage::Format_RGB32 ||
                           target->format() == QImage::Format_ARGB32_Premultiplied) &&
                          canvas.combinedTransform().isIdentity() &&
                          !canvas.hasClipping() && canvas.opacity() == 1.0;
    if (!keepable) {
        Tos::Ellipse(&canvas, x1, y1, x2, y2);
        return;
    }
    const QRect inside = area.intersected(target->rect());
    if (inside.isEmpty())
        return;
    if (fmarks.size() <= index)
        fmarks.resize(index + 1);
    TmarkKept& kept = fmarks[index];
    auto sameBeneath = [&] {
        // The same box on a picture of another size can show another part of it.
        if (kept.before.format() != target->format() || kept.before.size() != inside.size())
            return false;
        const size_t bytes = size_t(inside.width()) * 4;
        for (int r = 0; r < inside.height(); ++r)
            if (std::memcmp(target->constScanLine(inside.y() + r) + size_t(inside.x()) * 4,
                            kept.before.constScanLine(r), bytes) != 0)
                return false;
        return true;
    };
    if (kept.area == area && kept.pen == pen && kept.brush == canvas.brush() && sameBeneath()) {
        const QPainter::CompositionMode mode = canvas.compositionMode();
        canvas.setCompositionMode(QPainter::CompositionMode_Source);
        canvas.drawImage(inside.topLeft(), kept.after);
        canvas.setCompositionMode(mode);
        return;
    }
    kept.area = area;
    kept.pen = pen;
    kept.brush = canvas.brush();
    kept.before = target->copy(inside);
    Tos::Ellipse(&canvas, x1, y1, x2, y2);
    kept.after = target->copy(inside);
}

QRect Tsky::discBox(QPainter& canvas, double bearing, double elevation, const QString& name)
{
    int x = 0, y = 0;
    if (!project(bearing, elevation, x, y))
        return QRect();
    const QFontMetrics fm(canvas.font());
    const int w = fm.horizontalAdvance(name);
    return QRect(x - 6, y - 6, 13, 13) | QRect(x - w / 2, y + 7, w, fm.height());
}

void Tsky::drawSun(QPainter& canvas)
{
    Tsun& sun = *sunBase->sun;
    solidPen(canvas, clRed);
    solidBrush(canvas, clYellow);
    int x = 0, y = 0;
    sunLabel = TskyLabel();
    if (!project(sun.sunBearing(), sun.sunElevation(), x, y))
        return;
    circle(canvas, x, y, 6);
    interfaceFont(canvas, 7);
    sunLabel.text = word("Sun");
    const QFontMetrics fm(canvas.font());
    const int w = fm.horizontalAdvance(sunLabel.text);
    sunLabel.box = QRect(x - 6, y - 6, 13, 13) | QRect(x - w / 2, y + 7, w, fm.height());
    inColour(canvas, clRed, [&] { centred(canvas, [&] { fontMan->TopTextOut(&canvas, x, y + 7, sunLabel.text); }); });
}

// The Earth's shadow about the anti-solar point, to the scale of the moon drawn 6 pixels in
// radius; then the moon.
void Tsky::drawShadowAndMoon(QPainter& canvas)
{
    Tsun& sun = *sunBase->sun;
    const double sunElevation = sun.sunElevation();
    int x = 0, y = 0;
    const double moonElevation = sun.MoonElevation();   // also brings the moon's sizes up to date
    shadowLabel = QRect();
    if (project(sun.sunBearing() + 180, -sunElevation, x, y)) {
        const double r = sun.MoonDiameter() / 2;
        if (r > 0) {
            const int umbra = roundEven(sun.UmbraRadius() / r * 6);
            const int penumbra = roundEven(sun.PenUmbraRadius() / r * 6);
            dottedPen(canvas, clRed);
            canvas.setBrush(Qt::NoBrush);
            circle(canvas, x, y, umbra);
            circle(canvas, x, y, penumbra);
            // The label goes under the circles, but stays whole inside the picture: near the top
            // edge it was cut (and hidden behind the tab strip above the page), near the bottom
            // it moves above the circles. A shadow wholly outside the picture has no label.
            if (y + penumbra >= 0 && y - penumbra < height && x + penumbra >= 0 && x - penumbra < width) {
                const QString text = word("Earth shadow");
                const QFontMetrics fm(canvas.font());
                const int th = fm.height(), half = fm.horizontalAdvance(text) / 2 + 1, m = 2;
                int ly = y + penumbra + 1;
                if (ly + th > height - m) ly = y - penumbra - 1 - th;
                ly = std::clamp(ly, m, std::max(m, height - th - m));
                const int lx = std::clamp(x, half + m, std::max(half + m, width - half - m));
                shadowLabel = QRect(lx - half, ly, 2 * half, th);
                inColour(canvas, clRed, [&] { centred(canvas, [&] { fontMan->TopTextOut(&canvas, lx, ly, text); }); });
            }
        }
    }
    solidPen(canvas, clRed);
    solidBrush(canvas, clWhite);
    moonLabel = TskyLabel();
    if (project(sun.MoonBearing(), moonElevation, x, y)) {
        moonLabel.text = word("Moon");
        moonLabel.box = discBox(canvas, sun.MoonBearing(), moonElevation, moonLabel.text);
        circle(canvas, x, y, 6);
        const TColor ink = sunElevation > 0 ? clBlack : clWhite;
        inColour(canvas, ink, [&] { centred(canvas, [&] { fontMan->TopTextOut(&canvas, x, y + 7, word("Moon")); }); });
    }
}

// ---------------------------------------------------------------------------------- by night

// ---------------------------------------------------------------------------------- catalogue

Tsky::TeclipticPoint Tsky::eclipticPoint(double lonDeg, double latDeg)
{
    const double l = lonDeg / kR2D, b = latDeg / kR2D;
    return {std::cos(b) * std::cos(l), std::cos(b) * std::sin(l), std::sin(b)};
}

void Tsky::loadCatalogue()
{
    if (fcatalogueRead)
        return;
    fcatalogueRead = true;
    // A catalogue point (x, y) of the figure and boundary tables stands for ecliptic longitude
    // 360 - x and latitude y.
    auto lines = [](TliteRead& row, std::vector<TeclipticLine>& into) {
        TpolyXyValues parts;
        if (!row.getnamed(QStringLiteral("data"))->getXY(parts))
            return;
        for (const Txyvalues& part : parts) {
            if (part.size() < 2)
                continue;
            TeclipticLine line;
            line.reserve(part.size());
            for (const xyrec& p : part)
                line.push_back(eclipticPoint(360 - p.x, p.y));
            into.push_back(std::move(line));
        }
    };
    eachRow(boundaries.get(), [&](TliteRead& row) { lines(row, fboundaries); });
    eachRow(constellations.get(), [&](TliteRead& row) {
        TcatalogueRow r;
        r.name = row.getnamed(QStringLiteral("name"))->s();
        if (r.name.isEmpty())
            lines(row, r.parts);
        else
            r.at = eclipticPoint(360 - row.getnamed(QStringLiteral("x"))->d(), row.getnamed(QStringLiteral("y"))->d());
        fconstellations.push_back(std::move(r));
    });
    eachRow(stars.get(), [&](TliteRead& row) {
        const int c = roundEven(row.getnamed(QStringLiteral("mag"))->i() / 10.0);
        const double lon = row.getnamed(QStringLiteral("ra"))->i() / 100.0;
        const double lat = row.getnamed(QStringLiteral("d"))->i() / 100.0;
        fstars.push_back({eclipticPoint(lon, lat), c});
    });
}

// Ecliptic to equatorial (Tsun.EclipticToRADEC), then the hour angle and the observer's latitude
// as Tsun.GetBearingElevation takes them, written as the horizon vector (east, north, up) of the
// direction (Meeus, Astronomical Algorithms, ch. 13). Both steps are rotations, so the images of
// two axes and their cross product make the whole map.
void Tsky::eclipticMatrix(double m[3][3])
{
    Tsun& sun = *sunBase->sun;
    const double lst = sun.localSiderealTime();
    double sp = 0, cp = 0;
    trig->sinCos(sunBase->ob->lat() / kR2D, sp, cp);
    auto horizon = [&](double lon, int col) {
        double ra = 0, dec = 0;
        sun.EclipticToRADEC(lon, 0, ra, dec);
        const double H = Tsun::normHours(lst - ra * 24 / (2 * kPi)) * 15 / kR2D;
        double sd = 0, cd = 0, sh = 0, ch = 0;
        trig->sinCos(dec, sd, cd);
        trig->sinCos(H, sh, ch);
        m[0][col] = -cd * sh;
        m[1][col] = sd * cp - cd * sp * ch;
        m[2][col] = sd * sp + cd * cp * ch;
    };
    horizon(0, 0);
    horizon(kPi / 2, 1);
    m[0][2] = m[1][0] * m[2][1] - m[2][0] * m[1][1];
    m[1][2] = m[2][0] * m[0][1] - m[0][0] * m[2][1];
    m[2][2] = m[0][0] * m[1][1] - m[1][0] * m[0][1];
}

bool Tsky::projectEcliptic(const double m[3][3], const TeclipticPoint& p, int& x, int& y)
{
    const double east = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z;
    const double north = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z;
    const double up = m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z;
    double ix = 0, iy = 0;
    if (!TTranslate3D::Perspective(ix, iy, 1000 * east, 1000 * north, 1000 * up, fl, mx))
        return false;
    imageToPixel(ix, iy, x, y);
    return true;
}

void Tsky::drawCatalogueLine(QPainter& canvas, const double m[3][3], const TeclipticLine& line)
{
    breakLine();
    for (const TeclipticPoint& p : line) {
        int x = 0, y = 0;
        const bool visible = projectEcliptic(m, p, x, y);
        lineThrough(canvas, visible, x, y);
    }
}

void Tsky::drawConstellations(QPainter& canvas)
{
    loadCatalogue();
    double m[3][3];
    eclipticMatrix(m);
    solidPen(canvas, 0x404040);
    // The boundaries' thousands of lines in one call: one solid colour, so the order is no matter.
    std::vector<QLine> lines;
    flinesInto = &lines;
    for (const TeclipticLine& line : fboundaries)
        drawCatalogueLine(canvas, m, line);
    flinesInto = nullptr;
    drawLinesOnce(canvas, lines);

    dottedPen(canvas, 0xDCDCDC);
    interfaceFont(canvas, 6);
    for (const TcatalogueRow& row : fconstellations) {
        if (row.name.isEmpty()) {
            for (const TeclipticLine& line : row.parts)
                drawCatalogueLine(canvas, m, line);
            continue;
        }
        int x = 0, y = 0;
        if (projectEcliptic(m, row.at, x, y))
            inColour(canvas, clYellow,
                     [&] { centred(canvas, [&] { fontMan->VCentredText(&canvas, x, y, row.name); }); });
    }
}

// Stars by their magnitude in tenths (halves to even): faint ones a grey pixel, the rest squares,
// the brightest larger and white.
void Tsky::drawStars(QPainter& canvas)
{
    loadCatalogue();
    double m[3][3];
    eclipticMatrix(m);
    const QPen pen = canvas.pen();
    TColor penColour = -1;   // the colour of the point pen set last; none yet
    for (const TcatalogueStar& star : fstars) {
        const int c = star.c;
        int s = 2;
        TColor colour = clWhite;
        if (c >= 30 && c <= 49) {
            s = 1;
            colour = 0xDCDCDC;
        } else if (c >= 50 && c <= 99) {
            s = 1;
            colour = clGray;
        }
        int x = 0, y = 0;
        if (!projectEcliptic(m, star.at, x, y))
            continue;
        if (c <= 55) {
            canvas.fillRect(QRect(x - s, y - s, 2 * s, 2 * s), qcolour(colour));
        } else {
            if (colour != penColour) {
                canvas.setPen(QPen(qcolour(colour), 0));
                penColour = colour;
            }
            canvas.drawPoint(x, y);
        }
    }
    canvas.setPen(pen);
}

void Tsky::drawGalacticEquator(QPainter& canvas)
{
    constexpr TColor green = 0x00FF00;
    dottedPen(canvas, green);
    Txyvalues points = traceCircle(*this, *sunBase->sun, true, true,
                                   [&](bool visible, int x, int y) { lineThrough(canvas, visible, x, y); });
    labelAlongLine(canvas, points, -1, word("Galactic equator"), green, 50, false);
}

void Tsky::drawEcliptic(QPainter& canvas)
{
    dottedPen(canvas, clYellow);
    Txyvalues points = traceCircle(*this, *sunBase->sun, false, false,
                                   [&](bool visible, int x, int y) { lineThrough(canvas, visible, x, y); });
    labelAlongLine(canvas, points, -1, word("Plane of the ecliptic"), clYellow, 50, false);
}

void Tsky::drawPlanets(QPainter& canvas)
{
    struct Planet {
        const char* name;
        int stepDays, steps;   // the track: a year either side of now; none for the slow planets
    };
    static const Planet planets[] = {{"Venus", 6, 60},  {"Mars", 12, 30}, {"Mercury", 2, 180}, {"Jupiter", 12, 30},
                                     {"Saturn", 0, 0}, {"Neptune", 0, 0}, {"Uranus", 0, 0}};
    interfaceFont(canvas, 6);
    for (const Planet& p : planets)
        drawPlanet(canvas, QString::fromLatin1(p.name), p.stepDays, p.steps);
}

// A planet in view (up to 0.1 radian below the horizon) with its way among the stars over a year
// either side of now, fading from cyan now to black at the ends.
void Tsky::drawPlanet(QPainter& canvas, const QString& name, int stepDays, int steps)
{
    Tobserver& ob = *sunBase->ob;
    Tsun& sun = *sunBase->sun;
    const QString key = name.toLower();
    double E = 0, B = 0;
    if (sun.NamedPlanet(E, B, key) <= 0 || E <= -0.1)
        return;
    int x = 0, y = 0;
    if (!project(B * kR2D, E * kR2D, x, y))
        return;
    const bool track = stepDays > 0 && steps > 0;
    if (track) {
        const Moment saved = momentOf(ob);
        const double now = ob.juliandate();
        const int n = steps;
        breakLine();
        for (int i = -n; i <= n; ++i) {
            double ra = 0, de = 0, e = 0, b = 0;
            sun.NamedPlanet(ra, de, now + double(i) * stepDays, key);
            sun.GetBearingElevation(ra, de, e, b);
            int tx = 0, ty = 0;
            const bool visible = project(b * kR2D, e * kR2D, tx, ty);
            const double fade = i <= 0 ? -double(i) / n * 100 : double(i) * 65 / n + 35;
            dottedPen(canvas, Tos::FadeColour(0xFFFF00, clBlack, fade));
            lineThrough(canvas, visible, tx, ty);
        }
        restore(ob, saved);
    }
    const TColor colour = track ? clWhite : clGray;
    const int r = track ? 3 : 2;
    solidBrush(canvas, colour);
    solidPen(canvas, clRed);
    circle(canvas, x, y, r);
    const QString label = os->wd(QStringLiteral("brivane"), name);
    inColour(canvas, colour, [&] { centred(canvas, [&] { fontMan->TopTextOut(&canvas, x, y + r + 1, label); }); });
    solidPen(canvas, clBlack);
}
