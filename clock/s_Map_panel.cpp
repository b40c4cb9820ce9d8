// The astronomical panel: ten centred lines of figures for home and now, redrawn every second.
// Sunrise and sunset are computed once per day and home; the next moonrise or moonset each time
// the moon crosses the horizon.
#include "s_Map_panel.h"
#include "s_pagemouse.h"
#include "s_credit.h"

#include "bitmap.h"
#include "i_Font.h"
#include "i_Sun.h"
#include "i_base.h"
#include "i_date.h"
#include "i_units.h"
#include "s_Map.h"
#include "s_Map_clock.h"
#include "s_Map_format.h"
#include "s_base.h"
#include "s_locations.h"

#include <QMetaObject>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kUnitKm = 1, kUnitMiles = 51;

// The lines are drawn only while the foundation's services are up (drawLines checks).
QString wd(const char* term) { return os->wd(QStringLiteral("brivane"), QString::fromLatin1(term)); }

QString decimals(double v, int places) { return os->DoubleToStr(v, places); }

// The rates of the distances (km/h) at the observer's moment, from a calculator of their own that
// computes the moment a minute on and then the moment itself: the shared calculator gives the
// change since its own last computation.
void ratesAt(Tobserver& ob, double& fromSun, double& fromMoon)
{
    Tobserver at;
    at.setObserver(ob.Observer());
    Tsun calc(&at);
    at.setGmt(ob.gmt() + 1.0 / 60);
    calc.sun();
    calc.Moon();
    at.setGmt(ob.gmt());
    calc.sun();
    calc.Moon();
    fromSun = calc.VelocityFromSun();
    fromMoon = calc.VelocityFromMoon();
}

} // namespace

QString Tsplash::defaultUrl() { return defaultSiteUrl(); }

Tsplash::Tsplash(QWidget* aowner) : QWidget(aowner)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // moves are followed without a button held, for the quit-on-move rule
    setMouseTracking(true);
    setUrl(defaultUrl());
}

Tsplash::~Tsplash() = default;

bool Tsplash::tooSmall() const { return width() < minSize || height() < minSize; }

void Tsplash::setUrl(const QString& value)
{
    // the setting is free text: the panel takes no more of it than the credit line shows
    furl = creditAddress(value);
    setCursor(Qt::PointingHandCursor);
}

void Tsplash::resizeEvent(QResizeEvent*)
{
    if (tooSmall()) return;
    bm = newBitmap(width(), height(), 32);
    fdrawn.clear();
    redraw();
    setToolTip(furl);
}

void Tsplash::redraw()
{
    if (bm.width() < minSize || bm.height() < minSize || !sunBase) return;
    const QRegion changed = drawLines(QRect(0, 0, width(), height()));
    if (!changed.isEmpty()) update(changed);
}

void Tsplash::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    if (tooSmall() || bm.isNull()) {
        p.fillRect(rect(), QColor(toQRgb(sunBase ? sunBase->backcolour : clBlack)));
        return;
    }
    // Only the boxes asked for, each as a plain copy: the whole picture through a clip of several
    // boxes is blended over Qt's pool threads, whose wake-ups cost more than the copy.
    for (const QRect& box : event->region()) p.drawImage(box.topLeft(), bm, box);
}

// ---- the figures ----

QString Tsplash::timeText(double hours) const
{
    const TDateTime t = hours / 24;
    return sunBase->use24 ? dateMan->TimeStrDT(t, false) : dateMan->TimeStrDTampm(t, false);
}

QString Tsplash::lengthText(double metres) const
{
    return units->LengthStrEx(metres, 0, sunBase->useMiles ? kUnitMiles : kUnitKm, true);
}

QString Tsplash::rateText(double kmPerHour, const QString& from, const QString& toward) const
{
    const double v = std::fabs(kmPerHour);
    const QString rate = sunBase->useMiles
                             ? units->LengthStrEx(v * 1000, 0, kUnitMiles, true) + QStringLiteral("/hr")
                             : units->commaize(QString::number(roundEven(v))) + QLatin1Char(' ') + wd("km/hr");
    return (kmPerHour > 0 ? from : toward) + QStringLiteral(": ") + rate;
}

TDateTime mapText::homeTime(TDateTime utc)
{
    if (homeZoneListed()) return dateMan->localtimeFromName(sunBase->homeTZname, utc);
    return utc + sunBase->homeTZdiffDT();
}

TDateTime mapText::homeEventTime(TDateTime local, double zoneHours)
{
    const int used = roundEven(zoneHours * 60);
    const TDateTime utc = local - zoneHours / 24;
    // whole minutes: the zone's rules give times to the millisecond only
    const int atEvent = roundEven((homeTime(utc) - utc) * 1440);
    return atEvent == used ? local : local + (atEvent - used) / 1440.0;
}

void Tsplash::renewSunTimes(double moonElevation)
{
    Tobserver* ob = sunBase->ob;
    // Home's offset is part of the key: the local times change with a change of daylight saving.
    if (fsunKnown && ob->day() == lastday && ob->lat() == lat && ob->lon() == flong &&
        sunBase->homeTZdiff() == foffset)
        return;
    ob->setTimeZone(sunBase->homeTZdiff() / 60.0);
    TDateTime rise = 0, set = 0;
    double riseBearing = 0, setBearing = 0;
    if (sunBase->sun->sunRiseSetDT(rise, set, riseBearing, setBearing)) {
        rise = mapText::homeEventTime(rise, ob->timeZone());
        set = mapText::homeEventTime(set, ob->timeZone());
        sunriseTime = (rise - std::floor(rise)) * 24;
        sunsetTime = (set - std::floor(set)) * 24;
        friseFound = fsetFound = true;
    } else {
        scanSunDay();
    }
    // The opposite of the moon's state as the next step judges it (up only above 0 degrees), so
    // that the next moon event is looked for again, whatever the sun does.
    moonUp = !(moonElevation > 0);
    lastday = ob->day();
    lat = ob->lat();
    flong = ob->lon();
    foffset = sunBase->homeTZdiff();
    fsunKnown = true;
}

// The search from noon finds no rise and set beyond the polar circles, in the polar night, under
// the midnight sun and on the days between. The day's own crossings of the horizon (at the height
// that search uses) are then taken from samples every five minutes, each refined by halving to a
// second; a day without one says so.
void Tsplash::scanSunDay()
{
    Tobserver* ob = sunBase->ob;
    Tsun* sun = sunBase->sun;
    const observerRec saved = ob->Observer();
    const double z = ob->timeZone() / 24;
    const TDateTime start = std::trunc(ob->DateTime()) - z;   // home's midnight of the observer's day
    const auto up = [&](TDateTime t) {
        ob->setDateTime(t);
        sun->sun();
        return sun->sunElevation() >= riseThreshold;
    };
    const auto crossing = [&](TDateTime a, TDateTime b, bool upAtA) {
        while (b - a > 1.0 / 86400) {
            const TDateTime m = (a + b) / 2;
            (up(m) == upAtA ? a : b) = m;
        }
        return b;
    };
    constexpr int kSteps = 288;
    friseFound = fsetFound = false;
    bool was = up(start);
    fupAtStart = was;
    for (int i = 1; i <= kSteps && !(friseFound && fsetFound); ++i) {
        const TDateTime a = start + (i - 1) / double(kSteps), b = start + i / double(kSteps);
        const bool now = up(b);
        if (now != was) {
            const TDateTime t = mapText::homeEventTime(crossing(a, b, was) + z, ob->timeZone());
            const double hours = (t - std::floor(t)) * 24;
            if (now && !friseFound) {
                sunriseTime = hours;
                friseFound = true;
            } else if (!now && !fsetFound) {
                sunsetTime = hours;
                fsetFound = true;
            }
        }
        was = now;
    }
    ob->setObserver(saved);
}

QString Tsplash::sunTimesText() const
{
    const QString colon = QStringLiteral(": ");
    const QString rise = wd("Sunrise time") + colon + timeText(sunriseTime);
    const QString set = wd("Sunset time") + colon + timeText(sunsetTime);
    const QString noRise = wd("The sun does not rise today"), noSet = wd("The sun does not set today");
    if (!friseFound && !fsetFound) return fupAtStart ? noSet : noRise;
    return (friseFound ? rise : noRise) + QStringLiteral("    ") + (fsetFound ? set : noSet);
}

void Tsplash::renewMoonEvent(double elevation)
{
    const bool up = elevation > 0;
    if (up == moonUp) return;
    moonUp = up;
    double bearing = 0;
    if (up)
        sunBase->sun->NextMoonSetDT(moondt, bearing);
    else
        sunBase->sun->NextMoonRiseDT(moondt, bearing);
}

const QFont& Tsplash::fontOf(double points)
{
    const QString face = os->fontname();
    for (const Made& m : ffonts)
        if (m.points == points && m.face == face) return m.font;
    if (ffonts.size() >= 6) ffonts.clear();   // the sizes of a few layouts at most
    ffonts.push_back({face, points, makeFont(face, points)});
    return ffonts.back().font;
}

// A line's width in a font, measured again only when its text or the font changed.
int Tsplash::widthAt(QPainter& canvas, size_t index, const Line& line, double points)
{
    const QFont& font = fontOf(points);
    if (fmeasured.size() <= index) fmeasured.resize(index + 1);
    Measured& m = fmeasured[index];
    if (m.text != line.text || m.font != font) {
        canvas.setFont(font);
        m = {line.text, font, canvasTextWidth(&canvas, line.text)};
    }
    return m.width;
}

int Tsplash::leastHeight() const
{
    if (!os) return minSize;
    // The closest lines stand 15 parts of 202 of the panel's height apart; they need the ink of
    // the figures and words at the interface font and a clear row.
    const QFont font = makeFont(os->fontname(), std::max(1, os->fontsize()));
    const double ink =
        QFontMetricsF(font).tightBoundingRect(QStringLiteral("GMT/UTC: 0123456789,.%° Bearing of the moon (jpqy)")).height();
    const double design = os->gp(202) > 0 ? os->gp(202) : 202, step = os->gp(15) > 0 ? os->gp(15) : 15;
    return std::max(minSize, int(std::ceil((ink + 2) * design / step)));
}

const Tsplash::Ink& Tsplash::inkOf(QPainter& canvas, const QString& chars, double points)
{
    const QFont& font = fontOf(points);
    for (const Ink& k : finks)
        if (k.chars == chars && k.font == font) return k;
    if (finks.size() >= 6) finks.clear();   // the two fonts of each pass of a fit
    canvas.setFont(font);
    const QRectF ink = QFontMetricsF(font, canvas.device()).tightBoundingRect(chars);
    finks.push_back({chars, font, std::max(0.0, -ink.top()), std::max(0.0, ink.bottom()),
                     fontMan->VisualFontHeight(&canvas)});
    return finks.back();
}

double Tsplash::heightFit(QPainter& canvas, const std::vector<Line>& lines, const std::vector<int>& tops, int B,
                          double small, double large)
{
    // The ink of each font over the characters its lines use (the same few from second to
    // second), above and below the baseline; each line's capitals stand at its top.
    QString smallChars, largeChars;
    for (const Line& l : lines) (l.large ? largeChars : smallChars) += l.text;
    const auto distinct = [](QString t) {
        std::sort(t.begin(), t.end());
        t.erase(std::unique(t.begin(), t.end()), t.end());
        return t;
    };
    const Ink fs = inkOf(canvas, distinct(smallChars), small);
    const Ink fl = inkOf(canvas, distinct(largeChars), large);
    constexpr int kGap = 2;   // a clear row between two lines, past the smoothed edges
    double k = 1;
    const auto limit = [&k](double room, double need) {
        if (need > 0) k = std::min(k, std::max(0.0, room) / need);
    };
    // a line's baseline stands its capitals' height, in whole pixels, below its top
    const auto cap = [](const Ink& f) { return double(roundEven(f.cap)); };
    for (size_t i = 0; i < lines.size() && i < tops.size(); ++i) {
        const Ink& f = lines[i].large ? fl : fs;
        if (i == 0) limit(tops[0], f.above - cap(f));
        if (i + 1 < lines.size() && i + 1 < tops.size()) {
            const Ink& g = lines[i + 1].large ? fl : fs;
            limit(tops[i + 1] - tops[i] - kGap, cap(f) + f.below + g.above - cap(g));
        } else {
            limit(B - 1 - tops[i], cap(f) + f.below);
        }
    }
    return k;
}

std::vector<Tsplash::Line> Tsplash::panelLines()
{
    Tobserver* ob = sunBase->ob;
    Tsun* sun = sunBase->sun;
    ob->setLat(sunBase->homeLat());
    ob->setLon(sunBase->homeLong());

    std::vector<Line> lines;
    const QString colon = QStringLiteral(": ");
    const QString deg = QStringLiteral("°");

    const double jd = ob->juliandate();
    lines.push_back({wd("GMT/UTC") + colon + dateMan->TimeStrDT(dateMan->DateTimeFromJulian(jd)) +
                         QStringLiteral("  ") + wd("Julian date") + colon + decimals(jd, 5),
                     true, false, 20});
    Tlocation home;
    home.name = sunBase->homePlace;
    // Without a home place the line starts at its position.
    const QString homeName = home.shownName();
    lines.push_back({(homeName.isEmpty() ? QString() : homeName + QStringLiteral(",  ")) + wd("Latitude") + colon +
                         units->NorthSouthStr(sunBase->homeLat(), 201, 0, true) +
                         QStringLiteral(",  ") + wd("Longitude") + colon +
                         units->EastWestStr(sunBase->homeLong(), 201, 0, true),
                     false, true, 25});
    lines.push_back({wd("Bearing of the sun") + colon + decimals(sun->sunBearing(), 2) + deg + QStringLiteral("   ") +
                         wd("Elevation of the sun") + colon + decimals(sun->sunElevation(), 2) + deg,
                     false, false, 15});
    renewSunTimes(sun->MoonElevation());
    lines.push_back({sunTimesText(), false, false, 15});
    lines.push_back({wd("Distance to the sun") + colon + lengthText(sun->DistanceToSun()), true, false, 15});
    // Under a fixed time every computation is of the one moment (or of a rise or set search), which
    // leaves the shared calculator no rate of that moment.
    double sunRate = 0, moonRate = 0;
    if (sunBase->useFixedTime) ratesAt(*ob, sunRate, moonRate);
    lines.push_back({rateText(sunBase->useFixedTime ? sunRate : sun->VelocityFromSun(), wd("Velocity from the sun"),
                              wd("Velocity toward the sun")),
                     true, false, 20});
    const double moonElevation = sun->MoonElevation();
    lines.push_back({wd("Bearing of the moon") + colon + decimals(sun->MoonBearing(), 2) + deg + QStringLiteral("   ") +
                         wd("Elevation of the moon") + colon + decimals(moonElevation, 2) + deg,
                     false, false, 15});
    renewMoonEvent(moonElevation);
    const TDateTime event = mapText::homeTime(moondt);
    lines.push_back({wd("Moon phase") + colon + decimals(sun->Phase(), 2) + QStringLiteral("%  ") +
                         (sun->waxing() ? wd("waxing moon") : wd("waning moon")) + QStringLiteral("   ") +
                         (moonUp ? wd("Next moon set time") : wd("Next moon rise time")) + colon +
                         timeText((event - std::floor(event)) * 24),
                     false, false, 15});
    lines.push_back({wd("Distance to the moon") + colon + lengthText(sun->DistanceToMoon()), true, false, 15});
    lines.push_back({rateText(sunBase->useFixedTime ? moonRate : sun->VelocityFromMoon(), wd("Velocity from the moon"),
                              wd("Velocity toward the moon")),
                     true, false, 20});
    return lines;
}

QRegion Tsplash::drawLines(const QRect& R)
{
    flines.clear();
    if (!os || !fontMan || !units || !dateMan || !sunBase->ob || !sunBase->sun) {
        fillBitmap(bm, sunBase->backcolour);
        fdrawn.clear();
        return QRegion(bm.rect());
    }
    const std::vector<Line> lines = panelLines();
    QPainter canvas(&bm);
    canvas.setRenderHint(QPainter::TextAntialiasing);

    // Fonts by the panel's height, never below the interface font while the lines fit there (a
    // short panel, a 4:3 window, made them too small to read). A panel too narrow or too short
    // for them at those sizes (a narrow window, a small host) shrinks both fonts alike until the
    // widest line fits and no line touches the next, rather than lose their ends under the dials
    // or run them into each other.
    const int B = R.bottom() + 1, T = R.top();
    const int design = os->gp(202) > 0 ? os->gp(202) : 202;
    auto s = [&](int n) { return roundEven(double(B) / design * os->gp(n)); };
    std::vector<int> tops;
    for (int y = s(14); const Line& l : lines) {
        tops.push_back(y);
        y += s(l.step);
    }
    const double floor = std::max(1, os->fontsize());
    double small = std::max<double>(floor, (B - T) / 22), large = std::max<double>(floor * 22 / 18, (B - T) / 18);
    const int room = R.width() - 2 * s(6);
    // (text widths and heights follow the size only roughly, so the fit is measured again)
    for (int pass = 0; pass < 4; ++pass) {
        int widest = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            int w = 0;
            if (pass == 0) {
                w = widthAt(canvas, i, l, l.large ? large : small);
            } else {
                canvas.setFont(fontOf(l.large ? large : small));
                w = canvasTextWidth(&canvas, l.text);
            }
            widest = std::max(widest, w);
        }
        double k = heightFit(canvas, lines, tops, B, small, large);
        if (room > 0 && widest > room) k = std::min(k, double(room) / widest);
        if (k >= 1 || k <= 0) break;
        small *= k;
        large *= k;
    }
    fsmall = small;
    flarge = large;

    Look look;
    look.size = bm.size();
    look.back = sunBase->backcolour;
    look.main = sunBase->backFontcolour();
    look.dim = Tos::FadeColour(look.main, look.back, 50);
    look.face = os->fontname();
    look.small = small;
    look.large = large;
    look.opaque = fontMan->opaque;
    look.tops = tops;
    const int x = width() / 2;
    // Where a line's ink may lie: its advance and the font's height about the baseline, with
    // room for overhanging glyphs and the smoothed edge.
    auto boxOf = [&](size_t i) {
        const Line& l = lines[i];
        canvas.setFont(fontOf(l.large ? large : small));
        const QFontMetricsF fm(canvas.font(), &bm);
        const int m = 2 + int(std::ceil(fm.ascent() / 4));
        const int w = canvasTextWidth(&canvas, l.text);
        const int baseline = look.tops[i] + roundEven(fontMan->VisualFontHeight(&canvas));
        const int top = baseline - int(std::ceil(fm.ascent())) - m;
        return QRect(x - w / 2 - m, top, w + 2 * m, baseline + int(std::ceil(fm.descent())) + m - top);
    };

    QRegion dirty;
    const bool whole = !(look == flook) || fdrawn.size() != lines.size();
    if (whole) {
        canvas.fillRect(bm.rect(), QColor(toQRgb(look.back)));
        fdrawn.assign(lines.size(), {});
        dirty = QRegion(bm.rect());
    } else {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].text == fdrawn[i].text) continue;
            dirty += fdrawn[i].box;
            dirty += boxOf(i);
        }
        dirty &= QRegion(bm.rect());
        // the lines that reach into the changed part are drawn there again, in their order
        if (!dirty.isEmpty()) {
            canvas.setClipRegion(dirty);
            canvas.fillRect(dirty.boundingRect(), QColor(toQRgb(look.back)));
        }
    }
    flook = look;

    setTextAlign(&canvas, TA_CENTER);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        flines << l.text;
        if (!whole && lines[i].text == fdrawn[i].text && !dirty.intersects(fdrawn[i].box)) continue;
        if (whole || lines[i].text != fdrawn[i].text) fdrawn[i] = {l.text, boxOf(i)};
        if (dirty.isEmpty()) continue;
        canvas.setFont(fontOf(l.large ? large : small));
        canvas.setPen(QColor(toQRgb(l.dim ? look.dim : look.main)));
        fontMan->TopTextOut(&canvas, x, look.tops[i], l.text);
    }
    return dirty;
}

// ---- the mouse ----

void Tsplash::mouseReleaseEvent(QMouseEvent* event)
{
    if (!furl.isEmpty() && !isSaver) {
        if (os) os->gotoWeb(furl);
    } else if (map) {
        map->click(event->button() == Qt::LeftButton);
    }
}

void Tsplash::mouseMoveEvent(QMouseEvent* event)
{
    if (quitOnMoveEnds(lastx, roundEven(event->position().x()))) closeWindowLater(this);
}
