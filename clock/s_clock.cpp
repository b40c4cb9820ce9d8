// The year clock: nine rings drawn at twice the nominal width around a globe dial that is
// renewed in steps between the seconds. The full dial is drawn once an hour; in between only the
// minute and second rings (each minute) and two second cells (each second) are drawn again, and
// the halved copy is refreshed over what changed.
#include "s_clock.h"
#include "bitmap.h"
#include "clocklog.h"
#include "i_Font.h"
#include "i_Sun.h"
#include "i_date.h"
#include "s_Map_format.h"
#include "s_base.h"
#include "s_globe.h"
#include <QDate>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <exception>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStep = 0.32 / 6;            // radial width of the inner rings, fraction of R
constexpr TColor kMaroon = RGB(128, 0, 0);
constexpr TColor kLightGrey = RGB(220, 220, 220);

QColor colourOf(TColor c) { return QColor::fromRgb(toQRgb(c)); }

int fontDpi()
{
    const int dpi = os ? os->fontDPI() : 0;
    return dpi > 0 ? dpi : 96;
}

QString word(const QString& term) { return os ? os->wd(QStringLiteral("brivane"), term) : term; }

TColor fade(TColor c, TColor t, double p) { return Tos::FadeColour(c, t, p); }

QDate dateOf(TDateTime t) { return QDate(1899, 12, 30).addDays(qint64(std::floor(t))); }

// 0-based day of the year; days past the month's end run on into the next month.
int dayIndex(int year, int month, int day)
{
    const QDate first(year, 1, 1), d(year, month, 1);
    if (!first.isValid() || !d.isValid()) return 0;
    return int(first.daysTo(d)) + day - 1;
}

// Qt measures arcs in degrees counter-clockwise from 3 o'clock.
double qtDegrees(double theta) { return 90 - theta * 180 / kPi; }

// The part of the annulus between radii inner and outer from angle a1 to a2 (clockwise).
QPainterPath sector(QPointF c, double outer, double inner, double a1, double a2)
{
    const QRectF ro(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer);
    const QRectF ri(c.x() - inner, c.y() - inner, 2 * inner, 2 * inner);
    const double span = (a2 - a1) * 180 / kPi;
    QPainterPath path;
    path.arcMoveTo(ro, qtDegrees(a1));
    path.arcTo(ro, qtDegrees(a1), -span);
    path.arcTo(ri, qtDegrees(a2), span);
    path.closeSubpath();
    return path;
}

QPainterPath annulus(QPointF c, double outer, double inner)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addEllipse(c, outer, outer);
    path.addEllipse(c, inner, inner);
    return path;
}

// Outer and inner radius of each ring kind, fractions of R.
void ringRadii(int kind, double& o, double& i)
{
    const double r0 = 0.82;
    switch (kind) {
    case ringYearDays: o = 0.96, i = 0.94; return;
    case ringMonths: o = 0.94, i = 0.94 - kStep; return;
    case ringZodiac: o = 0.94 - kStep, i = 0.88 - kStep; return;
    case ringMoon: o = 0.88 - kStep, i = 0.82 - kStep; return;
    default: break;
    }
    // kinds 2..6: the rings r1..r6 inward from r0
    const int k = kind - 1;
    o = r0 - k * kStep;
    i = r0 - (k + 1) * kStep;
}

// Font size factor of a ring's labels, of its radial width at full size.
double fontFactor(int kind)
{
    switch (kind) {
    case ringMonths:
    case ringWeekdays:
    case ringHours: return 0.27;
    case ringMinutes:
    case ringSeconds: return 0.17;
    case ringYearDays: return 0.6;
    default: return 0.2;
    }
}

// An angle brought into -pi..pi.
double centred(double a)
{
    a = std::remainder(a, 2 * kPi);
    return a;
}

} // namespace

TfancyClock::TfancyClock()
{
    globe = std::make_unique<TglobeDial>(nullptr);
    setWidth(300);
}

TfancyClock::~TfancyClock() = default;

void TfancyClock::setWidth(int value)
{
    fwidth = value > 0 ? 2 * value : 0;
    bm = QImage();
    bm = fwidth > 0 ? newLargePageBitmap(fwidth, fwidth) : QImage();
    forigin = QPoint();
    if (!bm.isNull() && sunBase) fillBitmap(bm, sunBase->backcolour);
    fhalf = QImage();
    fbuilt = false;
    rebuild();
}

void TfancyClock::setImage(const QImage* value)
{
    globe->mini = value;
    rebuild();
}

QPointF TfancyClock::at(double theta, double d) const
{
    const double c = fwidth / 2;
    return QPointF(c + d * std::sin(theta), c - d * std::cos(theta));
}

// ---------------------------------------------------------------- state of the rings

int TfancyClock::moonCell(double phase, bool waxing)
{
    int c = roundEven(phase / 2);
    if (waxing) c = 100 - c;
    // a waxing moon at 1 % or less would give 100: the last cell is the nearest there is
    return std::clamp(c, 0, 99);
}

int TfancyClock::moonCurrent() const
{
    if (!sunBase || !sunBase->sun) return 0;
    return moonCell(sunBase->sun->Phase(), sunBase->sun->waxing());
}

void TfancyClock::yearState()
{
    daysInYear = dateMan && dateMan->DaysInMonth(year, 2) == 29 ? 366 : 365;
    const QDate d = dateOf(ftime);
    dayofyear = d.isValid() ? d.dayOfYear() : 1;
    weekofyear = d.isValid() ? d.weekNumber() : 1;
    if (!dateMan) return;
    // The season's moment in home's local time, in the offset home's zone has then.
    const double offset = sunBase ? sunBase->homeTZdiffDT() : 0;
    auto seasonDay = [&](double jd) {
        TDateTime local = dateMan->DateTimeFromJulian(jd) + offset;
        if (sunBase) local = mapText::homeEventTime(local, offset * 24);
        const QDate s = dateOf(local);
        return s.isValid() ? s.dayOfYear() - 1 : 0;
    };
    eq1 = seasonDay(dateMan->springEquiox(year));
    sol1 = seasonDay(dateMan->summerSolstice(year));
    eq2 = seasonDay(dateMan->autumnEquiox(year));
    sol2 = seasonDay(dateMan->winterSolstice(year));
}

TclockRing TfancyClock::ring(int kind) const
{
    TclockRing r;
    r.kind = kind;
    ringRadii(kind, r.outer, r.inner);
    const int ny = std::max(1, daysInYear);
    auto ofYear = [ny](int d) { return 2 * kPi * d / ny; };
    auto evenCells = [&r](int n) {
        for (int k = 0; k < n; ++k) r.cells.push_back({2 * kPi * k / n, 2 * kPi * (k + 1) / n, QString()});
    };
    switch (kind) {
    case ringMonths:
        r.current = month - 1;
        for (int k = 0; k < 12; ++k)
            r.cells.push_back({ofYear(dayIndex(year, k + 1, 1)), ofYear(k == 11 ? 0 : dayIndex(year, k + 2, 1)),
                               dateMan ? dateMan->MonthName(k) : QString()});
        break;
    case ringMonthDays: {
        const int n = dateMan ? std::max(1, dateMan->DaysInMonth(year, month)) : 31;
        r.current = day - 1;
        evenCells(n);
        for (int k = 0; k < n; ++k) r.cells[k].label = QString::number(k + 1);
        break;
    }
    case ringWeekdays:
        r.current = dayofweek;
        evenCells(7);
        for (int k = 0; k < 7; ++k) r.cells[k].label = dateMan ? dateMan->DayName(k).toUpper() : QString();
        break;
    case ringHours: {
        r.current = hour;
        evenCells(24);
        const bool use24 = sunBase && sunBase->use24;
        for (int k = 0; k < 24; ++k)
            r.cells[k].label = QString::number(use24 ? k : k == 0 ? 12 : k > 12 ? k - 12 : k);
        break;
    }
    case ringMinutes:
    case ringSeconds:
        r.current = kind == ringMinutes ? minute : second;
        evenCells(60);
        for (int k = 0; k < 60; ++k) r.cells[k].label = QString::number(k);
        break;
    case ringMoon:
        // counter-clockwise from 6 o'clock
        r.current = moonCurrent();
        for (int k = 0; k < 100; ++k) r.cells.push_back({kPi - 2 * kPi * (k + 1) / 100, kPi - 2 * kPi * k / 100, QString()});
        break;
    case ringZodiac:
        r.current = dateMan ? dateMan->ZodiacFromDate(month, day) : -1;
        for (int k = 0; k < 12; ++k) {
            const Tzodiac* z = dateMan ? dateMan->getZodiac(k) : nullptr;
            if (!z) {
                r.cells.push_back({0, 0, QString()});
                continue;
            }
            r.cells.push_back({ofYear(dayIndex(year, z->startmonth, z->startday)),
                               ofYear(dayIndex(year, z->endmonth, z->endday) + 1),
                               QStringLiteral(" - ") + z->name.toUpper()});
        }
        break;
    case ringYearDays:
        r.current = dayofyear - 1;
        evenCells(ny);
        break;
    default: break;
    }
    for (TclockCell& c : r.cells)
        while (c.end < c.start) c.end += 2 * kPi;
    return r;
}

std::vector<TseasonLabel> TfancyClock::seasonLabels() const
{
    const bool north = sunBase && sunBase->homeLat() > 0;
    const int ny = std::max(1, daysInYear);
    auto label = [ny](const char* text, int d) {
        return TseasonLabel{word(QString::fromLatin1(text)).toUpper(), 2 * kPi * (d + 0.5) / ny};
    };
    // south of the equator the seasons are the other way round
    return {label("vernal equinox", north ? eq1 : eq2), label("autumnal equinox", north ? eq2 : eq1),
            label("summer solstice", north ? sol1 : sol2), label("winter solstice", north ? sol2 : sol1)};
}

void TfancyClock::ringColours(int kind, TColor& H, TColor& F, TColor& P) const
{
    const TColor base = sunBase ? sunBase->basecolour : RGB(0, 0, 128);
    P = clBlack;
    switch (kind) {
    case ringMonths: H = fade(base, clWhite, 40), F = base, P = kLightGrey; break;
    case ringMonthDays: H = fade(base, clWhite, 67.5), F = fade(H, clBlack, 35); break;
    case ringWeekdays: H = fade(base, clWhite, 72), F = fade(kMaroon, clWhite, 35); break;
    case ringHours: H = fade(base, clWhite, 76.5), F = fade(H, clBlack, 35); break;
    case ringMinutes: H = fade(base, clWhite, 40), F = fade(H, clWhite, 35), P = kLightGrey; break;
    case ringSeconds: H = fade(base, clBlack, 10), F = fade(H, clWhite, 35), P = clGray; break;
    case ringMoon: H = fade(base, clBlack, 5), F = clBlack, P = clSilver; break;
    case ringZodiac: H = fade(base, clWhite, 32), F = fade(kMaroon, clWhite, 65); break;
    default: H = fade(base, clWhite, 80), F = clYellow, P = clGray; break;
    }
}

// ---------------------------------------------------------------- drawing

void TfancyClock::setFontPoints(QPainter& p, double points)
{
    QFont f = p.font();
    f.setPointSize(std::max(1, roundEven(points)));
    p.setFont(f);
}

void TfancyClock::rebuild()
{
    if (!globe || !globe->mini || bm.isNull() || !sunBase || !os) return;
    try {
        fbuilt = false;
        if (bm.size() != dialRect().size()) {
            // only the inner square was kept: the whole dial is drawn again
            bm = QImage();
            bm = newLargePageBitmap(fwidth, fwidth);
            forigin = QPoint();
        }
        fillBitmap(bm, sunBase->backcolour);
        for (int s = 0; s <= 17; ++s) globeStep(s);
        cnt = 0;
        sunBase->showZodiac = true;
        r0 = 0.82;
        double* radii[] = {&r1, &r2, &r3, &r4, &r5, &r6};
        for (int k = 1; k <= 6; ++k) *radii[k - 1] = r0 - k * kStep;
        yearState();
        QPainter p(&bm);
        p.setFont(makeFont(os->fontname(), os->fontsize()));
        setFontPoints(p, roundEven(fwidth * kStep * 0.2));
        for (int kind : {9, 7, 8, 1, 2, 3, 4, 5, 6}) {
            double o, i;
            ringRadii(kind, o, i);
            drawRing(p, kind, o, i);
        }
        p.end();
        fbuilt = true;
        halve(bm.rect());
        // Till the next rebuild the seconds and minutes only draw inside the minute ring, and the
        // halved copy holds the rest: only that square is kept at full size.
        if (!fkeepWhole) {
            const QRect keep = innerBox();
            bm = bm.copy(keep);
            forigin = keep.topLeft();
        }
    } catch (const std::exception& e) {
        // only allocation fails here; the clock keeps what it had drawn
        qCInfo(lcClock) << "year clock rebuild failed:" << e.what();
    }
}

QRect TfancyClock::globeBox() const
{
    // The globe's words reach wordsReach x its radius (0.45 of the box); they end a pixel inside
    // the hole the seconds ring leaves, instead of over the ring's numbers.
    double outer, inner;
    ringRadii(ringSeconds, outer, inner);
    const double hole = fwidth / 2.0 * inner - 2;
    const int full = fwidth - (fwidth / 4) * 2;
    const int a = std::clamp(int(std::floor(hole / (0.45 * TglobeDial::wordsReach()))), 0, full);
    const int o = (fwidth - a) / 2;
    return QRect(o, o, a, a);
}

void TfancyClock::globeStep(int step)
{
    const QRect box = globeBox();
    const int a = box.width();
    // The globe's picture (twice the size of its box on the dial, itself twice the shown size)
    // is held only while it is made and laid: step 0 notes that a new globe is due and step 16
    // makes it whole, the globe, its rim and its dial, from what the steps between would find
    // the same (home, the map's copy, the colours). Step 17 lays it on the dial as before.
    if (step == 0) {
        fglobeDue = true;
    } else if (step == 16 && fglobeDue) {
        fglobeDue = false;
        globe->doStep(a, a, 0);
        for (int s = 1; s <= 15; ++s) globe->doStep(0, 0, s);
        globe->doStep(a, a, 16);
    } else if (step == 17) {
        QPainter p(&bm);
        p.translate(-forigin);
        globe->doStep(&p, box.x(), box.y(), a, a, 17);
        p.end();
        globe->dropPicture();
        if (fbuilt) halve(box);
    }
}

void TfancyClock::drawRing(QPainter& p, int kind, double o, double i)
{
    const double R = fwidth / 2.0;
    const int q = roundEven(R * o), pi = roundEven(R * i);
    const QPointF c(fwidth / 2, fwidth / 2);
    const int s = roundEven(fwidth * (o - i) * fontFactor(kind));
    setFontPoints(p, s * 96.0 / fontDpi());
    const TclockRing r = ring(kind);
    const int n = int(r.cells.size());
    TColor H, F, P;
    ringColours(kind, H, F, P);

    // the ring's ground
    const QPainterPath ground = annulus(c, q, pi);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(colourOf(H));
    p.drawPath(ground);
    if (kind == ringHours) {
        // the afternoon half, 12 to 23, darker
        p.save();
        p.setClipRect(QRectF(0, 0, c.x(), fwidth));
        p.fillPath(ground, colourOf(fade(sunBase->basecolour, clWhite, 63.75)));
        p.restore();
    }
    if (kind == ringYearDays) drawYearDays(p, r, q, pi, H, F);

    // the current cell
    const int cur = r.current;
    if (cur >= 0 && cur < n) {
        const TclockCell& cell = r.cells[cur];
        TColor fill = clWhite;
        if (kind == ringMoon) fill = fade(H, clWhite, 55);
        if (kind == ringZodiac) fill = fade(H, clWhite, 50);
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(colourOf(fill));
        p.drawPath(sector(c, q - 1, pi + 1, cell.start, cell.end));
        if (kind == ringSeconds) {
            globe->startx = (pi + 8) * std::sin(cell.start);
            globe->starty = (pi + 8) * std::cos(cell.start);
            globe->finishx = (pi + 8) * std::sin(cell.end);
            globe->finishy = (pi + 8) * std::cos(cell.end);
        }
    }
    if (kind == ringMonths || kind == ringZodiac) drawToday(p, q, pi);

    for (int k = 0; k < n; ++k) {
        if (kind != ringMoon) drawSeparator(p, r, k, q, pi, P);
        drawLabel(p, r, k, q, pi, F);
    }
    if (kind == ringMoon && cur >= 0 && cur < n)
        moonIcon(p, 99 - cur, kPi - 2 * kPi * (cur + 0.5) / 100, (q + pi) / 2.0, H, true);
}

void TfancyClock::drawYearDays(QPainter& p, const TclockRing& ring, int q, int pi, TColor H, TColor F)
{
    const QPointF c(fwidth / 2, fwidth / 2);
    const int n = int(ring.cells.size());
    p.setPen(Qt::NoPen);
    // Each day of a weekend shaded on its own: a Sunday on 1 January and a Saturday on
    // 31 December stay within their own year.
    p.setBrush(colourOf(fade(H, clBlack, 20)));
    const QDate first(year, 1, 1);
    for (int k = 0; k < n && first.isValid(); ++k) {
        const int dow = first.addDays(k).dayOfWeek();   // 6 Saturday, 7 Sunday
        if (dow >= 6) p.drawPath(sector(c, q, pi, ring.cells[k].start, ring.cells[k].end));
    }
    p.setBrush(colourOf(clYellow));
    for (int d : {eq1, sol1, eq2, sol2})
        if (d >= 0 && d < n) p.drawPath(sector(c, q, pi, ring.cells[d].start, ring.cells[d].end));
    if (!fontMan) return;
    p.setPen(colourOf(F));
    for (const TseasonLabel& l : seasonLabels())
        fontMan->ArcText(&p, roundEven(c.x()), roundEven(c.y()), 2 * q - pi, l.angle, 0.4, l.text);
}

void TfancyClock::drawToday(QPainter& p, int q, int pi)
{
    const QPointF c(fwidth / 2, fwidth / 2);
    const int ny = std::max(1, daysInYear);
    const double a1 = 2 * kPi * (dayofyear - 1) / ny, a2 = 2 * kPi * dayofyear / ny;
    p.setPen(Qt::NoPen);
    p.setBrush(colourOf(fade(clWhite, clBlue, 15)));
    p.drawPath(sector(c, q - 2, pi + 2, a1, a2));
    p.setPen(QPen(colourOf(clRed), 1));
    const double m = (a1 + a2) / 2;
    p.drawLine(at(m, pi), at(m, q));
}

void TfancyClock::drawSeparator(QPainter& p, const TclockRing& ring, int k, int q, int pi, TColor P)
{
    const int c = ring.current, n = int(ring.cells.size());
    const double a = ring.cells[k].start;
    const bool wide = k == c || k == c + 1 || (c == n - 1 && k == 0) || (ring.kind == ringYearDays && k == 0);
    if (wide) {
        p.setPen(QPen(Qt::black, 3));
        p.drawLine(at(a, q - 1), at(a, pi + 1));
    } else {
        p.setPen(QPen(colourOf(P), 1));
        p.drawLine(at(a, q), at(a, pi));
    }
}

void TfancyClock::drawLabel(QPainter& p, const TclockRing& ring, int k, int q, int pi, TColor F)
{
    const TclockCell& cell = ring.cells[k];
    const double m = centred((cell.start + cell.end) / 2);
    const int cx = fwidth / 2, cy = fwidth / 2;
    const double mid = (q + pi) / 2.0;
    p.setPen(colourOf(k == ring.current ? clBlack : F));
    switch (ring.kind) {
    case ringMonths:
    case ringWeekdays:
        if (fontMan) fontMan->ArcText(&p, cx, cy, mid, m, 0.4, cell.label);
        break;
    case ringZodiac:
        if (fontMan && dateMan) {
            const Tzodiac* z = dateMan->getZodiac(k);
            // the sign's Wingdings code: Aries is 0x5E
            const QString glyph = z ? QString(QChar(ushort(0x5E + (z->ch.unicode() - 0x2648)))) : QString();
            fontMan->Arctext(&p, cx, cy, mid, m, 0.4, cell.label, glyph, QStringLiteral("Wingdings"));
        }
        break;
    case ringMonthDays:
    case ringHours:
    case ringMinutes:
        if (fontMan) {
            const QPointF pt = at(m, mid);
            setTextAlign(&p, TA_CENTER);
            fontMan->VCentredText(&p, roundEven(pt.x()), roundEven(pt.y()), cell.label);
            setTextAlign(&p, TA_LEFT);
        }
        break;
    case ringSeconds: secondCell(p, k, k == ring.current); break;
    case ringMoon: {
        TColor H, f, P;
        ringColours(ringMoon, H, f, P);
        moonIcon(p, k, kPi + 2 * kPi * (k + 0.5) / 100, mid, H, false);
        break;
    }
    default: break;
    }
}

QRect TfancyClock::secondCell(QPainter& p, int k, bool highlighted)
{
    const double R = fwidth / 2.0;
    const int q = roundEven(R * r5), pi = roundEven(R * r6);
    const QPointF c(fwidth / 2, fwidth / 2);
    const double a1 = 6 * k * kPi / 180, a2 = (6 * k + 6) * kPi / 180;
    const TColor fill = highlighted ? clWhite : fade(sunBase ? sunBase->basecolour : RGB(0, 0, 128), clBlack, 10);
    p.setPen(QPen(colourOf(clGray), 1));
    p.setBrush(colourOf(fill));
    p.drawPath(sector(c, q, pi, a1, a2));
    const QPointF pt = at((a1 + a2) / 2, (q + pi) / 2.0);
    const int size = roundEven(fwidth * (r5 - r6) * 0.17);
    setFontPoints(p, size * 96.0 / fontDpi());
    p.setPen(colourOf(highlighted ? clBlack : fade(fill, clWhite, 35)));
    if (fontMan) {
        setTextAlign(&p, TA_CENTER);
        fontMan->VCentredText(&p, roundEven(pt.x()), roundEven(pt.y()), QString::number(k));
        setTextAlign(&p, TA_LEFT);
    }
    const int h = roundEven(fwidth * (r5 - r6) / 2);
    return QRect(roundEven(pt.x()) - h, roundEven(pt.y()) - h, 2 * h, 2 * h);
}

void TfancyClock::moonIcon(QPainter& p, int k, double theta, double distance, TColor H, bool highlighted)
{
    if (!sunBase || !sunBase->sun) return;
    const int a = 99 - 2 * k;
    QImage scratch(100, 100, QImage::Format_RGB32);
    const TColor ground = highlighted ? fade(H, clWhite, 55) : H;
    scratch.fill(colourOf(ground));
    {
        QPainter s(&scratch);
        s.setRenderHint(QPainter::Antialiasing);
        s.setPen(Qt::NoPen);
        s.setBrush(Qt::black);
        s.drawEllipse(QRectF(0, 0, 100, 100));
        Tpoints shape;
        sunBase->sun->moonShade(shape, 50, 50, 50, std::abs(a), a > 0 ? kPi : 0);
        s.setBrush(colourOf(highlighted ? clWhite : kLightGrey));
        s.drawPolygon(shape.data(), int(shape.size()));
    }
    const int b = roundEven(fwidth * 0.016 / 2);
    if (b <= 0) return;
    const QPointF pt = at(theta, distance);
    const QPoint centre(roundEven(pt.x()), roundEven(pt.y()));
    QPolygonF twelve;
    for (int i = 0; i < 12; ++i)
        twelve << QPointF(centre.x() + 1.1 * b * std::sin(i * kPi / 6), centre.y() - 1.1 * b * std::cos(i * kPi / 6));
    p.save();
    QPainterPath clip;
    clip.addPolygon(twelve);
    p.setClipPath(clip, Qt::IntersectClip);
    Tos::BitmapToBox(&p, scratch, QRect(centre.x() - b, centre.y() - b, 2 * b, 2 * b));
    p.restore();
}

// ---------------------------------------------------------------- the per-second update

void TfancyClock::setLocaltime(TDateTime t)
{
    if (bm.isNull()) return;
    const int oldHour = hour, oldMinute = minute, oldSecond = second, oldDay = day, oldMonth = month,
              oldYear = year;
    ftime = t;
    if (dateMan) {
        int y, mo, d, h, mi, s;
        dateMan->DecodeDateTime(t, y, mo, d, h, mi, s);
        year = y, month = mo, day = d, hour = h, minute = mi, second = s;
        dayofweek = dateMan->dayOfWeek(y, mo, d) - 1;
        if (dayofweek < 0) dayofweek = 6;
    }
    try {
        // a new date at the same hour (a time set by hand) needs the whole dial too
        const bool sameDay = day == oldDay && month == oldMonth && year == oldYear;
        if (hour == oldHour && minute == oldMinute && sameDay) {
            if (!fbuilt) return;
            QPainter p(&bm);
            p.translate(-forigin);
            const QRect b1 = secondCell(p, oldSecond, false);
            const QRect b2 = secondCell(p, second, true);
            p.end();
            halve((b1 | b2) & dialRect());
            if (second < 57) {
                globeStep(cnt % 20);
                ++cnt;
            }
            copyOut();
        } else if (hour == oldHour && sameDay) {
            if (!fbuilt) return;
            QPainter p(&bm);
            p.translate(-forigin);
            drawRing(p, ringMinutes, r4, r5);
            drawRing(p, ringSeconds, r5, r6);
            p.end();
            const int q = roundEven(fwidth / 2.0 * r4) + 2, c = fwidth / 2;
            halve(QRect(c - q, c - q, 2 * q, 2 * q) & dialRect());
            copyOut();
        } else {
            rebuild();
            copyOut();
        }
    } catch (const std::exception& e) {
        qCInfo(lcClock) << "year clock update failed:" << e.what();
    }
}

// ---------------------------------------------------------------- the halved copy

void TfancyClock::halve(const QRect& box)
{
    if (bm.isNull()) return;
    const int hw = fwidth / 2;
    if (fhalf.size() != QSize(hw, hw)) {
        fhalf = QImage(hw, hw, QImage::Format_RGB32);
        fhalf.fill(colourOf(sunBase ? sunBase->backcolour : clBlack));
    }
    // whole 2 x 2 blocks: the box widened to even edges (the part held has even edges)
    const QRect b = box & QRect(forigin, bm.size());
    if (b.isEmpty()) return;
    funlaid |= b;
    const int x0 = b.left() / 2, y0 = b.top() / 2;
    const int x1 = std::min(hw, (b.right() + 2) / 2), y1 = std::min(hw, (b.bottom() + 2) / 2);
    for (int y = y0; y < y1; ++y) {
        const quint32* s0 = reinterpret_cast<const quint32*>(bm.constScanLine(2 * y - forigin.y())) - forigin.x();
        const quint32* s1 = reinterpret_cast<const quint32*>(bm.constScanLine(2 * y + 1 - forigin.y())) - forigin.x();
        quint32* d = reinterpret_cast<quint32*>(fhalf.scanLine(y));
        // each channel the rounded average of the four
        if (x1 > x0) halvePixels(s0 + 2 * x0, s1 + 2 * x0, d + x0, x1 - x0, 2);
    }
}

QRect TfancyClock::innerBox() const
{
    // The square about the minute ring, on even pixels: whole blocks of the halved copy.
    const int q = roundEven(fwidth / 2.0 * r4) + 2, c = fwidth / 2;
    const int x0 = std::max(0, (c - q) & ~1), x1 = std::min(fwidth, (c + q + 1) & ~1);
    return QRect(x0, x0, x1 - x0, x1 - x0);
}

// The halved copy of a box of dial pixels: the half pixels the box touches.
static QRect halfOf(const QRect& b)
{
    return QRect(QPoint(b.left() / 2, b.top() / 2), QPoint((b.right() + 1) / 2, (b.bottom() + 1) / 2));
}

void TfancyClock::copyOut()
{
    const QRect b = funlaid & dialRect();
    funlaid = QRect();
    if (!fcanvas || fhalf.isNull() || b.isEmpty()) return;
    const QRect h = halfOf(b) & fhalf.rect();
    QPainter p(fcanvas);
    p.drawImage(QPoint(fx + h.left(), fy + h.top()), fhalf, h);
    fcanvasChanged |= h.translated(fx, fy) & fcanvas->rect();
}

QRect TfancyClock::takeCanvasChanges()
{
    const QRect r = fcanvasChanged;
    fcanvasChanged = QRect();
    return r;
}

void TfancyClock::forgetCanvas()
{
    fcanvas = nullptr;
    fcanvasChanged = QRect();
}

void TfancyClock::Draw(QPainter* canvas, int x, int y)
{
    if (!canvas) return;
    fcanvas = painterImage(*canvas);
    fx = x;
    fy = y;
    funlaid = QRect();
    fcanvasChanged = QRect();
    if (!fhalf.isNull()) canvas->drawImage(QPoint(x, y), fhalf);
}

void TfancyClock::Draw(QPainter* canvas, const QRect& box, int x, int y)
{
    if (!canvas || fhalf.isNull()) return;
    const QRect h = halfOf(box & dialRect());
    canvas->drawImage(QPoint(x + h.left(), y + h.top()), fhalf, h & fhalf.rect());
}
