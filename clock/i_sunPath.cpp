// The sun path page: the table, the day path and the hour figures on the clock's observer, the
// page drawing (screen and printer), the layout and the one click handler.
#include "i_sunPath.h"

#include "clocklog.h"
#include "i_Edit_date.h"
#include "i_Edit_fields.h"
#include "i_Edit_lists.h"
#include "i_Font.h"
#include "i_Sun.h"
#include "i_base.h"
#include "i_message.h"
#include "i_print.h"
#include "i_trans.h"
#include "i_units.h"
#include "s_base.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

using widgets::TcomboBox;
using widgets::Tmemo;
using widgets::Tbutton;

namespace {

constexpr int kSteps = 288;           // 5-minute steps in a day
constexpr double kMargin = 100;       // page margin, 0.1 mm
constexpr double kGraphTop = 280;     // top of the graph's frame, 0.1 mm
const QString kFace = QStringLiteral("Arial");

QString wd(const QString& group, const QString& term) { return os ? os->wd(group, term) : term; }

QColor colourOf(TColor c) { return widgets::qcolour(c); }

bool ready() { return sunBase && sunBase->ob && sunBase->sun; }

void ensureDateService()
{
    if (!dateMan) dateMan = new TdateMan();
}

// The clock's observer as it was, put back (and its sun recomputed) when the work is done: the
// page borrows the observer the clock itself runs on.
class ObserverKeeper {
public:
    ObserverKeeper() : saved(sunBase->ob->Observer()) {}
    ~ObserverKeeper()
    {
        sunBase->ob->setObserver(saved);
        sunBase->sun->sun();
    }
    ObserverKeeper(const ObserverKeeper&) = delete;
    ObserverKeeper& operator=(const ObserverKeeper&) = delete;

private:
    observerRec saved;
};

// Puts the observer on a local calendar date in a zone (hours ahead of UT) at home.
void placeObserver(int year, int month, int day, double zoneHours)
{
    Tobserver* ob = sunBase->ob;
    ob->setYear(year);
    ob->setMonth(month);
    ob->setDay(day);
    ob->setTimeZone(zoneHours);
    ob->setLat(sunBase->homeLat());
    ob->setLon(sunBase->homeLong());
}

QString lonText()
{
    const double v = sunBase ? sunBase->homeLong() : 0;
    return units ? units->EastWestStr(v, 201, 2, true) : QString::number(v, 'f', 2);
}

QString latText()
{
    const double v = sunBase ? sunBase->homeLat() : 0;
    return units ? units->NorthSouthStr(v, 201, 2, true) : QString::number(v, 'f', 2);
}

// Local time of a day fraction as hours and minutes ("24:00" for the end of the day).
QString timeText(double hour)
{
    int total = int(std::floor(hour * 1440 + 1e-6));
    if (total < 0) total += 1440;
    return QStringLiteral("%1:%2").arg(total / 60, 2, 10, QLatin1Char('0')).arg(total % 60, 2, 10, QLatin1Char('0'));
}

// The hour of a day fraction as the page labels it: 1 to 12 (0 stays 0).
int labelHour(double hour)
{
    int h = int(std::floor(hour * 24 + 1e-6)) % 24;
    if (h > 12) h -= 12;
    return h;
}

// ---- drawing helpers (units 0.1 mm) ----

// A pen of the given width in page units, never thinner than one device pixel.
QPen unitPen(const QColor& c, double units, double pxPerUnit, Qt::PenStyle style = Qt::SolidLine)
{
    QPen p(c, std::max(units, pxPerUnit > 0 ? 1.0 / pxPerUnit : units), style);
    p.setCapStyle(Qt::FlatCap);
    return p;
}

// Text of a height in page units; hAlign TA_LEFT, TA_RIGHT or TA_CENTER; by its top or centred
// on y by its capitals.
void pageText(QPainter* c, double x, double y, const QString& s, double height, int hAlign, bool vCentre)
{
    setFontName(c, kFace);
    setFontHeight(c, -std::max(1, roundEven(height)));
    const QFontMetricsF fm(c->font());
    const double baseline = vCentre ? y + fm.capHeight() / 2 : y + fm.ascent();
    setTextAlign(c, hAlign | TA_BASELINE);
    canvasTextOut(c, x, baseline, s);
    setTextAlign(c, TA_LEFT | TA_TOP);
}

struct Graph {
    QRectF frame;
    double cw = 1;          // column width: 15 degrees of bearing or of elevation
    double pxPerUnit = 1;   // device pixels per page unit
    double textScale = 1;   // paper height / 210

    QPointF at(const Tmoment& m) const
    {
        return QPointF(frame.left() + m.bearing * cw / 15, frame.bottom() - m.ele * cw / 15);
    }
};

// The step into point i of a path in page units, taken the short way across north; the step out
// of the first point for i = 0.
QPointF stepAt(const Tmoments& list, int i, const Graph& g)
{
    if (list.count() < 2) return QPointF();
    const int a = i == 0 ? 0 : i - 1;
    const int b = i == 0 ? 1 : i;
    QPointF d = g.at(list[b]) - g.at(list[a]);
    const double w = g.frame.width();
    if (d.x() > w / 3) d.rx() -= w;
    if (d.x() < -w / 3) d.rx() += w;
    return d;
}

// A tick of 4 mm perpendicular to the step d at p (to the left of the way for a home
// north of the equator, to the right otherwise), with a dot on the path; the tick's end.
QPointF tick(QPainter* c, const QPointF& p, const QPointF& d, const Graph& g)
{
    const double len = std::hypot(d.x(), d.y());
    if (len <= 0) return p;
    const bool north = sunBase && sunBase->homeLat() > 0;
    const QPointF n = north ? QPointF(d.y(), -d.x()) : QPointF(-d.y(), d.x());
    const QPointF end = p + n * (40 / len);
    c->setPen(unitPen(Qt::black, 2, g.pxPerUnit));
    c->drawLine(p, end);
    c->setPen(Qt::NoPen);
    c->setBrush(Qt::black);
    const double r = 10;
    c->drawEllipse(p, r, r);
    c->setBrush(Qt::NoBrush);
    return end;
}

void drawLines(QPainter* c, const std::vector<QLineF>& lines)
{
    if (!lines.empty()) c->drawLines(lines.data(), int(lines.size()));
}

void drawGraph(TSunPath& page, QPainter* c, const Graph& g, double paperHeight);

} // namespace

// ---------------------------------------------------------------------------------- Tmoments

int Tmoments::add(double hour, double bearing, double ele)
{
    a.push_back(Tmoment{hour, ele, bearing});
    return count() - 1;
}

// ---------------------------------------------------------------------------------- the page

TSunPath::TSunPath(QWidget* aowner) : TCustomControl(aowner)
{
    ensureDateService();
    ensurePrint();
    auto route = [this](QObject* sender) { click(sender); };
    dateBut = new Tbutton(this);
    dateBut->setCaption(wd(QStringLiteral("brivane"), QStringLiteral("Pick date")));
    if (dateMan) date = *dateMan->localNow();
    memo = new Tmemo(this);
    memo->setVerticalScroll(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    copyBut = new Tbutton(this);
    copyBut->setCaption(wd(QStringLiteral("brivane"), QStringLiteral("Copy")));
    copyBut->autoSize = false;
    copyBut->setToolTip(wd(QStringLiteral("brivane"), QStringLiteral("Copy to clipboard")));
    printersBox = new TcomboBox(this);
    optbox = new TcomboBox(this);
    printBut = new Tbutton(this);
    printBut->setCaption(wd(QStringLiteral("general"), QStringLiteral("Print to")));
    for (Tbutton* b : {dateBut, copyBut, printBut}) b->onClick = route;
    for (TcomboBox* b : {printersBox, optbox}) b->onClick = route;
}

TSunPath::~TSunPath() = default;

QStringList TSunPath::optionNames()
{
    const QString g = QStringLiteral("brivane");
    return {wd(g, QStringLiteral("Sky graph")),
            wd(g, QStringLiteral("Annual sky graph")),
            wd(g, QStringLiteral("Dial")),
            wd(g, QStringLiteral("Annual dial")),
            wd(g, QStringLiteral("Dial with inclided gnomon")),
            wd(g, QStringLiteral("Annual dial with inclided gnomon"))};
}

void TSunPath::reenter()
{
    memo->hide();
    memo->setPlainText(tableLines().join(QLatin1Char('\n')));
    memo->show();
    computePaths();
    update();
}

TSunPath::TpathKey TSunPath::pathKey() const
{
    TpathKey k{date.year, date.month, date.day};
    if (sunBase) {
        k.lat = sunBase->homeLat();
        k.lon = sunBase->homeLong();
        k.zone = sunBase->homeTZname;
    }
    return k;
}

// A repaint draws what is stored: the annual graph alone takes some 1,800 samples, each with a
// zone look-up.
void TSunPath::computePaths()
{
    if (!ready()) {   // nothing to compute: the lists stay empty until there is a home place
        moments.clear();
        for (Tmoments& m : hours) m.clear();
        for (Tmoments& m : months) m.clear();
        dayKey.reset();
        yearKey.reset();
        return;
    }
    const TpathKey key = pathKey();
    if (dayKey != key) {
        int offset = 0;
        bool dst = false;
        dayPath(date.year, date.month, date.day, moments, offset, dst);
        daylightSaving = dst;
        dayKey = key;
    }
    if (option != 1) return;
    TpathKey annual = key;
    annual.month = annual.day = 0;   // the year is what counts
    if (yearKey == annual) return;
    hourFigures(date.year);
    for (int m = 1; m <= 12; ++m) dayPath(date.year, m, 1, months[size_t(m - 1)]);
    yearKey = annual;
}

// ---- computations

double TSunPath::liftElevation(double e)
{
    return e < 15 ? e + (15 - e) * 0.55 / 15 : e;
}

void TSunPath::sunAt(double hour, Tmoments& list)
{
    if (!ready()) return;
    sunBase->ob->setLocalTime(hour * 24);
    sunBase->sun->sun();
    const double e = sunBase->sun->sunElevation();
    list.add(hour, sunBase->sun->sunBearing(), liftElevation(e));
}

void TSunPath::dayPath(int year, int month, int day, Tmoments& list)
{
    int offset = 0;
    bool dst = false;
    dayPath(year, month, day, list, offset, dst);
}

void TSunPath::dayPath(int year, int month, int day, Tmoments& list, int& offsetMinutes, bool& dst)
{
    list.clear();
    offsetMinutes = 0;
    dst = false;
    if (!ready()) return;
    ensureDateService();
    const QString zone = sunBase->homeTZname;
    const TDateTime noonUT = dateMan->EncodeDateTime(year, month, day, 12, 0, 0);
    offsetMinutes = roundEven((dateMan->localtimeFromName(zone, noonUT) - noonUT) * 1440);
    dst = dateMan->isDaylightSaving(zone, dateMan->DateTimeToSysTime(noonUT));

    ObserverKeeper keep;
    placeObserver(year, month, day, offsetMinutes / 60.0);
    // UT noon of the date: the search looks at the local day of the observer's UT date.
    sunBase->ob->setGmt(12);
    TDateTime rise = 0, set = 0;
    double riseBearing = 0, setBearing = 0;
    double from = 0, to = 1;
    if (sunBase->sun->sunRiseSetDT(rise, set, riseBearing, setBearing)) {
        const TDateTime midnight = dateMan->EncodeDateTime(year, month, day, 0, 0, 0);
        from = rise - midnight;
        to = set - midnight;
    } else {
        // No crossing within a day of noon, and no times come back: with the sun up at noon a
        // polar day (the whole day, midnight to midnight); otherwise no sunrise, and no path.
        sunBase->ob->setLocalTime(12);
        sunBase->sun->sun();
        if (sunBase->sun->sunElevation() < riseThreshold) return;
    }
    sunAt(from, list);
    for (int i = 0; i <= kSteps; ++i) {
        const double t = double(i) / kSteps;
        if (t > from && t < to) sunAt(t, list);
    }
    sunAt(to, list);
}

void TSunPath::hourFigures(int year)
{
    for (Tmoments& m : hours) {
        m.clear();
        m.caption.clear();
    }
    if (!ready()) return;
    ensureDateService();
    const QString zone = sunBase->homeTZname;
    const TIME_ZONE_INFORMATION tzi = dateMan->getTzi(zone);
    ObserverKeeper keep;
    // One sample at a UT instant: the sun there, tabulated at the zone's local (clock) time.
    auto sample = [&](TDateTime ut, Tmoments& list) {
        const TDateTime local = dateMan->localtimeFromName(zone, ut);
        const double day = std::floor(local);
        int y, mo, d, h, mi, s;
        dateMan->DecodeDateTime(day, y, mo, d, h, mi, s);
        placeObserver(y, mo, d, roundEven((local - ut) * 1440) / 60.0);
        sunAt(local - day, list);
    };
    for (int h = 0; h < 24; ++h) {
        // h:00 local standard time on 21 December of the year before, as UT (UTC = local + bias).
        TDateTime ut = dateMan->EncodeDateTime(year - 1, 12, 21, h, 0, 0) + tzi.Bias / 1440.0;
        Tmoments& winter = hours[size_t(h)];
        for (int k = 0; k < 37; ++k) {
            if (k > 0) ut += 5;
            sample(ut, winter);
        }
        if (winter.count() > 0) winter.caption = QString::number(labelHour(winter[0].hour));
        Tmoments& summer = hours[size_t(h + 24)];
        for (int k = 0; k < 38; ++k) {
            if (k > 0) ut += 5;
            sample(ut, summer);
        }
    }
}

// ---- texts

QString TSunPath::homeName()
{
    const QString name = sunBase ? sunBase->homePlace : QString();
    const int bar = name.indexOf(QLatin1Char('|'));
    return bar < 0 ? name : name.left(bar);
}

QString TSunPath::offsetText(int minutes) { return gmtOffsetText(minutes); }

QStringList TSunPath::tableLines()
{
    ensureDateService();
    int offset = 0;
    bool dst = false;
    dayPath(date.year, date.month, date.day, moments, offset, dst);
    daylightSaving = dst;
    if (ready()) dayKey = pathKey();
    const QString b = QStringLiteral("brivane"), u = QStringLiteral("units");
    const QString sep = QStringLiteral("  \t");
    QStringList lines;
    lines << homeName();
    lines << dateMan->LongDateStr(date.year, date.month, date.day);
    lines << wd(u, QStringLiteral("Longitude")) + QStringLiteral(": ") + lonText();
    lines << wd(u, QStringLiteral("Latitude")) + QStringLiteral(": ") + latText();
    lines << wd(b, QStringLiteral("Time zone")) + QStringLiteral(": ") + (sunBase ? sunBase->homeTZname : QString());
    QString zoneLine = offsetText(offset);
    if (dst) zoneLine += QStringLiteral("  ") + wd(b, QStringLiteral("Dayight Saving time"));
    lines << zoneLine;
    lines << QString();
    lines << wd(b, QStringLiteral("time")) + sep + wd(b, QStringLiteral("bearing")) + sep +
                 wd(b, QStringLiteral("elevation")) + sep;
    for (const Tmoment& m : moments.a)
        lines << timeText(m.hour) + sep + QString::number(m.bearing, 'f', 1) + sep + QString::number(m.ele, 'f', 1);
    return lines;
}

void TSunPath::copyTable()
{
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(memo->toPlainText());
}

// ---- the page

std::vector<QLineF> TSunPath::pathLines(const Tmoments& list, const QRectF& frame)
{
    std::vector<QLineF> out;
    Graph g;
    g.frame = frame;
    g.cw = frame.width() / 24;
    const double w = frame.width();
    for (int i = 1; i < list.count(); ++i) {
        const QPointF a = g.at(list[i - 1]), b = g.at(list[i]);
        const double dx = b.x() - a.x();
        if (dx > w / 3) {          // across north towards the west: out at the left, in at the right
            out.emplace_back(a, QPointF(b.x() - w, b.y()));
            out.emplace_back(QPointF(a.x() + w, a.y()), b);
        } else if (dx < -w / 3) {  // across north towards the east
            out.emplace_back(a, QPointF(b.x() + w, b.y()));
            out.emplace_back(QPointF(a.x() - w, a.y()), b);
        } else {
            out.emplace_back(a, b);
        }
    }
    return out;
}

void TSunPath::drawPage(QPainter* canvas, double offsetX, double offsetY, double dpmm)
{
    if (!canvas || !(dpmm > 0)) return;
    ensureDateService();
    TPrint* pr = ensurePrint();
    const double pw = pr->paperWidth(), ph = pr->paperHeight();
    if (!(pw > 0) || !(ph > 0)) return;
    const double W = pw * 10, H = ph * 10;
    if (!trans) trans = new Ttrans();

    computePaths();
    Graph g;
    g.pxPerUnit = dpmm / 10;
    g.textScale = ph / 210;
    const double fw = W - 2 * kMargin;
    g.frame = QRectF(kMargin, kGraphTop, fw, fw / 4);
    g.cw = fw / 24;

    canvas->save();
    canvas->setRenderHint(QPainter::Antialiasing, true);
    trans->move(canvas, offsetX, offsetY, 0, 1, dpmm / 10);

    // The paper's edge, one pixel inside it.
    const double px = 1 / g.pxPerUnit;
    canvas->setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 0, Qt::DotLine));
    canvas->setBrush(Qt::NoBrush);
    canvas->drawRect(QRectF(0, 0, W - px, H - px));
    canvas->setPen(unitPen(Qt::black, 2, g.pxPerUnit));

    // The heading. The daylight-saving note is that of the date shown (its times are in that zone time).
    const double f = g.textScale;
    const QString u = QStringLiteral("units");
    pageText(canvas, 100, 100,
             homeName() + QStringLiteral(",   ") + wd(u, QStringLiteral("Longitude")) + QStringLiteral(": ") +
                 lonText() + QStringLiteral(",  ") + wd(u, QStringLiteral("Latitude")) + QStringLiteral(": ") +
                 latText(),
             35 * f, TA_LEFT, false);
    QString second;
    if (option == 1) {
        second = QString::number(date.year);
    } else {
        second = dateMan->LongDateStr(date.year, date.month, date.day);
        if (daylightSaving)
            second += QStringLiteral("  (") + wd(QStringLiteral("brivane"), QStringLiteral("Daylight Saving Time")) +
                      QLatin1Char(')');
    }
    pageText(canvas, 100, 160, second, 35 * f, TA_LEFT, false);

    if (option == 0 || option == 1) drawGraph(*this, canvas, g, H);

    trans->clear();
    canvas->restore();
}

namespace {

// A path in the frame, wrapping round north; clipped to the frame.
void drawPathIn(QPainter* c, const Tmoments& list, const Graph& g, const QColor& colour)
{
    c->setPen(unitPen(colour, 2, g.pxPerUnit));
    drawLines(c, TSunPath::pathLines(list, g.frame));
}

// Ticks, dots and hours at the whole hours of a day path.
void labelDayPath(QPainter* c, const Tmoments& list, const Graph& g)
{
    for (int i = 1; i < list.count(); ++i) {
        const double steps = list[i].hour * 24;
        if (std::fabs(steps - std::round(steps)) > 1e-6) continue;
        const QPointF p = g.at(list[i]);
        const QPointF end = tick(c, p, stepAt(list, i, g), g);
        c->setPen(Qt::black);
        pageText(c, end.x(), end.y(), QString::number(labelHour(list[i].hour)), 25 * g.textScale,
                 end.x() < p.x() ? TA_RIGHT : TA_LEFT, true);
    }
}

// The graph's frame, its grid of 15 degrees and the bearing and elevation labels.
void drawFrame(QPainter* c, const Graph& g)
{
    const QRectF& r = g.frame;
    c->setPen(unitPen(QColor(0x80, 0x80, 0x80), 1, g.pxPerUnit));
    for (int i = 1; i < 24; ++i) c->drawLine(QPointF(r.left() + i * g.cw, r.top()), QPointF(r.left() + i * g.cw, r.bottom()));
    for (int i = 1; i < 6; ++i) c->drawLine(QPointF(r.left(), r.bottom() - i * g.cw), QPointF(r.right(), r.bottom() - i * g.cw));
    c->setPen(unitPen(Qt::black, 2, g.pxPerUnit));
    c->drawRect(r);
    const double th = 25 * g.textScale;
    for (int i = 2; i < 24; i += 2)
        pageText(c, r.left() + i * g.cw, r.bottom() + 15, QString::number(i * 15), th, TA_CENTER, false);
    for (int i : {2, 4})
        pageText(c, r.left() + 15, r.bottom() - i * g.cw, QString::number(i * 15), th, TA_LEFT, true);
}

// The annual graph: the hour figures, the first day of each month with its leader to its name.
void drawAnnual(TSunPath& page, QPainter* c, const Graph& g, double paperHeight)
{
    trans->clip(c, int(std::floor(g.frame.left())), int(std::floor(g.frame.top())),
                int(std::ceil(g.frame.right())) + 1, int(std::ceil(g.frame.bottom())) + 1);
    for (int h = 0; h < 48; ++h) drawPathIn(c, page.hours[size_t(h)], g, h < 24 ? Qt::red : Qt::black);
    for (const Tmoments& figure : page.hours) {
        if (figure.caption.isEmpty() || figure.count() < 2) continue;
        const QPointF p = g.at(figure[0]);
        const QPointF end = tick(c, p, stepAt(figure, 0, g), g);
        const QPointF high = end.y() < p.y() ? end : p;
        c->setPen(Qt::black);
        pageText(c, high.x(), high.y(), figure.caption, 25 * g.textScale, high.x() < p.x() ? TA_RIGHT : TA_LEFT, true);
    }
    trans->unclip();

    // The month names stand below the graph, one row each; their spacing shrinks where the
    // paper has no room for twelve rows below the graph.
    const double room = paperHeight - kMargin - g.frame.bottom();
    const double k = room > 0 ? std::min(1.0, room / 1500) : 1.0;
    const double cx = g.frame.center().x();
    auto nameY = [&](int m) { return g.frame.bottom() + 100 * (m + 2) * k; };
    for (int m = 1; m <= 12; ++m) {
        const Tmoments& mon = page.months[size_t(m - 1)];
        if (mon.count() == 0) continue;
        const QColor colour = m <= 6 ? Qt::red : Qt::black;
        trans->clip(c, int(std::floor(g.frame.left())), int(std::floor(g.frame.top())),
                    int(std::ceil(g.frame.right())) + 1, int(std::ceil(g.frame.bottom())) + 1);
        drawPathIn(c, mon, g, colour);
        trans->unclip();
        const QPointF p = g.at(m <= 6 ? mon[0] : mon[mon.count() - 1]);
        const QPointF turn(p.x(), nameY(m));
        c->setPen(unitPen(colour, 1, g.pxPerUnit));
        c->drawLine(p, turn);
        c->drawLine(turn, QPointF(cx, nameY(m)));
    }
    c->fillRect(QRectF(cx - 350 * k, g.frame.bottom() + 100 * k, 700 * k, 1400 * k), Qt::white);
    c->setPen(Qt::black);
    const double th = std::min(35 * g.textScale, 80 * k);
    for (int m = 1; m <= 12; ++m) pageText(c, cx, nameY(m), dateMan->MonthName(m - 1), th, TA_CENTER, true);
}

void drawGraph(TSunPath& page, QPainter* c, const Graph& g, double paperHeight)
{
    drawFrame(c, g);
    if (page.option == 1) {
        drawAnnual(page, c, g, paperHeight);
        return;
    }
    trans->clip(c, int(std::floor(g.frame.left())), int(std::floor(g.frame.top())),
                int(std::ceil(g.frame.right())) + 1, int(std::ceil(g.frame.bottom())) + 1);
    drawPathIn(c, page.moments, g, Qt::red);
    labelDayPath(c, page.moments, g);
    trans->unclip();
}

} // namespace

bool TSunPath::printPage()
{
    TPrint* pr = ensurePrint();
    pr->setLandscape(true);
    QPainter* canvas = pr->startEX(10);
    if (!canvas) {
        qCWarning(lcClock) << "the sun path page could not start a print job";
        errorMessage(wd(QStringLiteral("general"), QStringLiteral("The page could not be printed: no print job could be started.")));
        return false;
    }
    drawPage(canvas, 0, 0, 10);
    if (pr->finish())
        return true;
    qCWarning(lcClock) << "the sun path page's print job did not end well";
    errorMessage(wd(QStringLiteral("general"), QStringLiteral("The page could not be printed: the print job did not end well.")));
    return false;
}

// ---- screen

void TSunPath::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), colourOf(os ? os->levelcolour(1) : TColor(0xF0F0F0)));
    if (os && fontMan) {
        setFontName(&p, os->fontname());
        setFontSize(&p, os->fontsize());
        fontMan->CaptionL(&p, optbox, wd(QStringLiteral("general"), QStringLiteral("Option")));
    }
    TPrint* pr = ensurePrint();
    pr->setLandscape(true);
    const double pw = pr->paperWidth(), ph = pr->paperHeight();
    const int left = memo->geometry().right() + 1;
    auto gp = [](int v) { return os ? os->gp(v) : v; };
    if (!(pw > 0) || !(ph > 0)) return;
    const double scale = std::min((height() - gp(34)) / ph, (width() - left - gp(20)) / pw);
    if (!(scale > 0)) return;
    const QSize size(std::max(1, roundEven(pw * scale)), std::max(1, roundEven(ph * scale)));
    if (bm.size() != size) bm = QImage(size, QImage::Format_ARGB32_Premultiplied);
    bm.fill(Qt::white);
    {
        QPainter page(&bm);
        drawPage(&page, 0, 0, scale);
    }
    p.drawImage(left + (width() - left - bm.width()) / 2, gp(24), bm);
}

void TSunPath::resizeEvent(QResizeEvent* event)
{
    TCustomControl::resizeEvent(event);
    layout();
}

void TSunPath::layout()
{
    auto gp = [](int v) { return os ? os->gp(v) : v; };
    const int g2 = gp(2), h = gp(20);
    dateBut->setGeometry(g2, g2, dateBut->captionWidth(), h);
    copyBut->setGeometry(g2, height() - gp(22), dateBut->width(), h);
    memo->setGeometry(dateBut->geometry().right() + 1 + gp(4), g2, gp(220), std::max(0, height() - g2 - gp(4)));
    const QString caption = wd(QStringLiteral("general"), QStringLiteral("Option"));
    const int captionWidth = os && fontMan ? fontMan->TextWidth(os->fontname(), os->fontsize(), caption) : 0;
    optbox->setGeometry(memo->geometry().right() + 1 + gp(16) + captionWidth, g2, gp(250), h);
    printersBox->setGeometry(width() - gp(250), g2, gp(248), h);
    printBut->setGeometry(printersBox->x() - g2 - printBut->captionWidth(), g2, printBut->captionWidth(), h);
    if (!ffilled) fillBoxes();
}

void TSunPath::fillBoxes()
{
    ffilled = true;
    const QStringList printers = TPrint::printerNames();
    const QString current = ensurePrint()->printername();
    for (int i = 0; i < printers.size(); ++i) {
        printersBox->add(printers[i], i);
        if (printers[i] == current) printersBox->setCurrentIndex(i);
    }
    const QStringList names = optionNames();
    for (int i = 0; i < names.size(); ++i) optbox->add(names[i], i);
    optbox->setCurrentIndex(0);
}

void TSunPath::click(QObject* sender)
{
    if (sender == dateBut) {
        pickDate();
    } else if (sender == copyBut) {
        copyTable();
    } else if (sender == printersBox) {
        ensurePrint()->setPrintername(printersBox->text());
    } else if (sender == printBut) {
        printPage();
    } else if (sender == optbox) {
        option = optbox->selId();
        computePaths();
        update();
    }
}

void TSunPath::pickDate()
{
    widgets::TpickDate picker;
    picker.wantTime = false;
    TlongTime value = date;
    picker.setLongTime(value);
    if (!picker.execute(dateBut)) return;
    date = picker.longTime();
    reenter();
}
