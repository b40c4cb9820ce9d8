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
#include "s_base.h"
#include "s_locations.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kMinSize = 100;    // a smaller panel is neither sized nor drawn
constexpr int kUnitKm = 1, kUnitMiles = 51;

// The lines are drawn only while the foundation's services are up (drawLines checks).
QString wd(const char* term) { return os->wd(QStringLiteral("brivane"), QString::fromLatin1(term)); }

QString decimals(double v, int places) { return os->DoubleToStr(v, places); }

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

bool Tsplash::tooSmall() const { return width() < kMinSize || height() < kMinSize; }

void Tsplash::setUrl(const QString& value)
{
    furl = value;
    setCursor(Qt::PointingHandCursor);
}

void Tsplash::resizeEvent(QResizeEvent*)
{
    if (tooSmall()) return;
    bm = newBitmap(width(), height(), 32);
    redraw();
    setToolTip(furl);
}

void Tsplash::redraw()
{
    if (bm.width() < kMinSize || bm.height() < kMinSize || !sunBase) return;
    fillBitmap(bm, sunBase->backcolour);
    {
        QPainter canvas(&bm);
        canvas.setRenderHint(QPainter::TextAntialiasing);
        drawLines(canvas, QRect(0, 0, width(), height()));
    }
    update();
}

void Tsplash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (tooSmall() || bm.isNull()) {
        p.fillRect(rect(), QColor(toQRgb(sunBase ? sunBase->backcolour : clBlack)));
        return;
    }
    p.drawImage(0, 0, bm);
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

// Home's local time of a UTC moment, by the clock state's zone rule: the home zone's own rules
// when the zone list knows the home id; otherwise the home offset, which is then the computer's.
TDateTime Tsplash::homeTime(TDateTime utc) const
{
    if (homeZoneListed()) return dateMan->localtimeFromName(sunBase->homeTZname, utc);
    return utc + sunBase->homeTZdiffDT();
}

void Tsplash::renewSunTimes(double moonElevation)
{
    Tobserver* ob = sunBase->ob;
    if (sunriseTime != 0 && ob->day() == lastday && ob->lat() == lat && ob->lon() == flong) return;
    ob->setTimeZone(sunBase->homeTZdiff() / 60.0);
    TDateTime rise = 0, set = 0;
    double riseBearing = 0, setBearing = 0;
    if (!sunBase->sun->sunRiseSetDT(rise, set, riseBearing, setBearing)) return;
    sunriseTime = (rise - std::floor(rise)) * 24;
    sunsetTime = (set - std::floor(set)) * 24;
    // The opposite of the moon's state as the next step judges it (up only above 0 degrees), so
    // that the next moon event is looked for again.
    moonUp = !(moonElevation > 0);
    lastday = ob->day();
    lat = ob->lat();
    flong = ob->lon();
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

void Tsplash::drawLines(QPainter& canvas, const QRect& R)
{
    flines.clear();
    if (!os || !fontMan || !units || !dateMan || !sunBase->ob || !sunBase->sun) return;
    Tobserver* ob = sunBase->ob;
    Tsun* sun = sunBase->sun;
    ob->setLat(sunBase->homeLat());
    ob->setLon(sunBase->homeLong());

    // The lines, top first: text, dim or main colour, the larger font, the step to the next.
    struct Line {
        QString text;
        bool dim, large;
        int step;
    };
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
    lines.push_back({wd("Sunrise time") + colon + timeText(sunriseTime) + QStringLiteral("    ") + wd("Sunset time") +
                         colon + timeText(sunsetTime),
                     false, false, 15});
    lines.push_back({wd("Distance to the sun") + colon + lengthText(sun->DistanceToSun()), true, false, 15});
    lines.push_back({rateText(sun->VelocityFromSun(), wd("Velocity from the sun"), wd("Velocity toward the sun")), true,
                     false, 20});
    const double moonElevation = sun->MoonElevation();
    lines.push_back({wd("Bearing of the moon") + colon + decimals(sun->MoonBearing(), 2) + deg + QStringLiteral("   ") +
                         wd("Elevation of the moon") + colon + decimals(moonElevation, 2) + deg,
                     false, false, 15});
    renewMoonEvent(moonElevation);
    const TDateTime event = homeTime(moondt);
    lines.push_back({wd("Moon phase") + colon + decimals(sun->Phase(), 2) + QStringLiteral("%  ") +
                         (sun->waxing() ? wd("waxing moon") : wd("waning moon")) + QStringLiteral("   ") +
                         (moonUp ? wd("Next moon set time") : wd("Next moon rise time")) + colon +
                         timeText((event - std::floor(event)) * 24),
                     false, false, 15});
    lines.push_back({wd("Distance to the moon") + colon + lengthText(sun->DistanceToMoon()), true, false, 15});
    lines.push_back({rateText(sun->VelocityFromMoon(), wd("Velocity from the moon"), wd("Velocity toward the moon")),
                     true, false, 20});

    // Fonts by the panel's height; on a panel too narrow for a line at those sizes both fonts
    // shrink alike until the widest line fits, rather than lose its ends.
    const int B = R.bottom() + 1, T = R.top();
    const int design = os->gp(202) > 0 ? os->gp(202) : 202;
    auto s = [&](int n) { return roundEven(double(B) / design * os->gp(n)); };
    // Never below the interface font: a short panel (a 4:3 window) made them too small to read.
    const double floor = std::max(1, os->fontsize());
    double small = std::max<double>(floor, (B - T) / 22), large = std::max<double>(floor * 22 / 18, (B - T) / 18);
    const int room = R.width() - 2 * s(6);
    // (text widths follow the size only roughly, so the fit is measured again)
    for (int pass = 0; pass < 3 && room > 0; ++pass) {
        int widest = 0;
        for (const Line& l : lines) {
            canvas.setFont(makeFont(os->fontname(), l.large ? large : small));
            widest = std::max(widest, canvasTextWidth(&canvas, l.text));
        }
        if (widest <= room || small <= floor) break;
        const double k = std::max(double(room) / widest, floor / small);
        small *= k;
        large *= k;
    }
    fsmall = small;
    flarge = large;

    const TColor main = sunBase->backFontcolour();
    const TColor dim = Tos::FadeColour(main, sunBase->backcolour, 50);
    setTextAlign(&canvas, TA_CENTER);
    const int x = width() / 2;
    int y = s(14);
    for (const Line& l : lines) {
        canvas.setFont(makeFont(os->fontname(), l.large ? large : small));
        canvas.setPen(QColor(toQRgb(l.dim ? dim : main)));
        fontMan->TopTextOut(&canvas, x, y, l.text);
        flines << l.text;
        y += s(l.step);
    }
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
