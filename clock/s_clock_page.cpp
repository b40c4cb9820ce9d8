// The clock page: the year clock with home's captions under it and the other places' local times
// in one column (beside a clock at the right) or two (at both edges of a wide screen). The page
// paints from its own bitmap; the place list is drawn into it once a minute and stays there
// while the clock is laid over its own square each second.
#include "s_clock.h"
#include "s_pagemouse.h"
#include "bitmap.h"
#include "clocklog.h"
#include "i_Font.h"
#include "i_date.h"
#include "i_sqlite.h"
#include "s_Map_panel.h"
#include "s_base.h"
#include "s_credit.h"
#include "s_locations.h"
#include <QGuiApplication>
#include <QMetaObject>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <exception>

namespace {

int gp(double pixels) { return os ? os->gp(pixels) : roundEven(pixels); }

constexpr int kCreditFoot = 4;   // the product line's baseline above the page's foot, and its left

// The product line as a page W wide shows it in the font given.
QString creditText(const QFontMetrics& fm, int W)
{
    const QString url = sunBase && sunBase->ini ? sunBase->ini->readIni(QStringLiteral("url"), Tsplash::defaultUrl())
                                                : Tsplash::defaultUrl();
    return fm.elidedText(creditLine(productName, url), Qt::ElideRight, std::max(0, W - 2 * kCreditFoot));
}

QColor colourOf(TColor c) { return QColor::fromRgb(toQRgb(c)); }

// Hours and minutes of a date-time, in the 24- or 12-hour form the settings ask for.
QString clockTime(TDateTime t)
{
    if (!dateMan) return QString();
    int y, mo, d, h, mi, s;
    dateMan->DecodeDateTime(t, y, mo, d, h, mi, s);
    return sunBase && sunBase->use24 ? dateMan->TimeStr(h, mi) : dateMan->TimeStrAMPM(h, mi);
}

// The weekday of a date-time, Monday first.
QString weekday(TDateTime t)
{
    if (!dateMan) return QString();
    int y, mo, d, h, mi, s;
    dateMan->DecodeDateTime(t, y, mo, d, h, mi, s);
    return dateMan->DayName((dateMan->dayOfWeek(y, mo, d) + 6) % 7);
}

// Sets the cursor for the life of the object.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Where the clock stands on the page for a clock width w: at the right edge only when a list of
// places stands beside it in one column.
QPoint clockOrigin(int W, int H, int w, bool wide, bool listBeside)
{
    const int x = wide || !listBeside ? (W - w) / 2 : W - w - gp(8);
    return QPoint(x, (H - w) / 5);
}

// The size at which a line of two texts, one from the clock's left edge and one up to its right
// edge, keeps them apart by two spaces: the size asked for, or less where they would meet.
double apartPoints(QFont f, double points, const QString& left, const QString& right, int width)
{
    auto need = [&](double pt) {
        f.setPointSizeF(pt);
        const QFontMetrics fm(f);
        return fm.horizontalAdvance(left) + fm.horizontalAdvance(right) + 2 * fm.horizontalAdvance(QLatin1Char(' '));
    };
    const int n = need(points);
    if (n <= width || width <= 0) return points;
    // widths do not shrink quite in proportion (hinting): step down from the proportional size
    double pt = points * width / n;
    while (pt > 1 && need(pt) > width) pt *= 0.95;
    return std::max(1.0, pt);
}

} // namespace

// ---------------------------------------------------------------- layout

int TclockPageLayout::rowTop(int i) const
{
    return i < rowsLeft ? firstTop + spacingLeft * i : firstTop + spacingRight * (i - rowsLeft);
}

bool clockPageWide(int W, int H) { return H > 0 && double(W) / H > 1.5; }

double clockPageScale(int H)
{
    // Design pixels of a 1080-pixel page drawn at the interface magnification of such a screen
    // (1.5), and in proportion to the page's height: the same picture on every size, whatever
    // the magnification (which grows with the screen too, so counting both made the captions
    // of a 2160-pixel page run off its foot).
    return 1.5 * std::max(0.7, H / 1080.0);
}

TclockPageLayout clockPageLayout(int W, int H, bool wideformat, bool withList, int entries)
{
    TclockPageLayout L;
    const int a = wideformat ? roundEven(W / 2.0) : roundEven(W * 0.75);
    if (a <= 0 || H <= 0) return L;
    L.clockWidth = withList ? std::min(roundEven(H * 0.9), a) : H;
    const bool beside = withList && entries > 0;
    L.clock = clockOrigin(W, H, L.clockWidth, wideformat, beside);
    // Home's captions: the time and name, then the date line; their sizes by the page's scale,
    // never below the interface font.
    const double k = clockPageScale(H);
    const double dpiShare = 96.0 / std::max(1, os ? os->fontDPI() : 96);
    const double floor = os ? std::max(1, os->fontsize()) : 8;
    L.listPoints = std::max(floor, k * 14 * dpiShare);
    L.timePoints = std::max(floor, k * 24 * dpiShare);
    L.lineGap = std::max(roundEven(k * 35), roundEven(L.timePoints * 96 / 72));
    L.captionHeight = L.lineGap + roundEven(L.listPoints * 96 / 72 * 1.1);   // to the descenders' foot
    // the product line along the page's foot, where it reaches under the clock, stays clear of them
    L.creditPoints = std::max(1, os ? os->fontsize(7.0) : 7);
    const QFontMetrics credit(makeFont(os ? os->fontname() : QString(), L.creditPoints));
    L.creditTop = H - kCreditFoot - credit.ascent();
    const bool creditUnder = kCreditFoot + credit.horizontalAdvance(creditText(credit, W)) + gp(4) > L.clock.x();
    const int below = L.captionHeight + (creditUnder ? H - L.creditTop + 2 : 0);
    if (withList && L.clock.y() + L.clockWidth + 2 + below > H) {
        // the clock gives up what the captions need
        L.clockWidth = std::max(0, std::min(L.clockWidth, (H - below - 2) * 5 / 4 - H / 4));
        while (L.clockWidth > 0 && clockOrigin(W, H, L.clockWidth, wideformat, beside).y() + L.clockWidth + 2 + below > H)
            --L.clockWidth;
        L.clock = clockOrigin(W, H, L.clockWidth, wideformat, beside);
    }
    L.captionTop = L.clock.y() + L.clockWidth + 2;
    entries = std::max(0, entries);
    L.rowsLeft = wideformat ? entries / 2 : entries;
    const int rowsRight = entries - L.rowsLeft;
    const int span = H - gp(40) - gp(40);
    // a column of one row has no spacing: its row stands at the top
    L.spacingLeft = L.rowsLeft > 1 ? span / (L.rowsLeft - 1) : 0;
    L.spacingRight = rowsRight > 1 ? span / (rowsRight - 1) : 0;
    L.firstTop = gp(20);
    L.columnLeft = gp(30);
    L.columnRight = W - gp(30);
    return L;
}

// ---------------------------------------------------------------- the page

TclockPage::TclockPage(QWidget* aowner) : QWidget(aowner)
{
    fancy = new TfancyClock;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);   // moves without a button, for the quit-on-move rule
}

TclockPage::~TclockPage() { delete fancy; }

QString TclockPage::displayName(const QString& name)
{
    const int bar = name.indexOf(QLatin1Char('|'));
    QString s = bar >= 0 ? name.mid(bar + 1) : name;
    if (s.size() >= 2 && s.startsWith(QLatin1Char('(')) && s.endsWith(QLatin1Char(')'))) s = s.mid(1, s.size() - 2);
    return s;
}

int TclockPage::listed() const
{
    if (!locations || !sunBase) return 0;
    return int(std::count_if(locations->a.begin(), locations->a.end(),
                             [](const auto& loc) { return loc && loc->name != sunBase->homePlace; }));
}

std::vector<TclockEntry> TclockPage::entries() const
{
    std::vector<TclockEntry> list;
    if (!locations || !sunBase) return list;
    for (const auto& loc : locations->a) {
        if (!loc || loc->name == sunBase->homePlace) continue;
        TclockEntry e;
        e.t = sunBase->LocalTime(locations->zoneOf(*loc));
        e.name = loc->name;
        e.shown = displayName(loc->name);
        e.time = clockTime(e.t) + QStringLiteral(", ") + weekday(e.t);
        list.push_back(e);
    }
    // by the time written with six decimals, then the full name, ignoring case
    auto key = [](const TclockEntry& e) { return QString::number(e.t, 'f', 6) + e.name; };
    std::stable_sort(list.begin(), list.end(), [&key](const TclockEntry& a, const TclockEntry& b) {
        return key(a).compare(key(b), Qt::CaseInsensitive) < 0;
    });
    return list;
}

void TclockPage::reenter()
{
    BusyCursor busy;
    if (sunBase && !sunBase->useFixedTime && dateMan) sunBase->setGmt(dateMan->gmtSystemTime());
    const int W = width(), H = height();
    // by the page's own shape: a 4:3 window on a wide screen keeps the 4:3 layout
    wideformat = clockPageWide(W, H);
    const bool withList = sunBase && sunBase->locationsOnClock;
    const TclockPageLayout L = clockPageLayout(W, H, wideformat, withList, listed());
    if (L.clockWidth <= 0) return;
    if (!initialized) fancy->hour = -1;   // the next time update draws the whole dial
    // A new page: the clock lays itself whole at the next paint, where the new layout puts it.
    fancy->forgetCanvas();
    fdialLaid = false;
    fbm = QImage();
    fbm = QImage(W, H, QImage::Format_RGB32);
    fbm.fill(colourOf(sunBase ? sunBase->backcolour : clBlack));
    fancy->setWidth(L.clockWidth);
    fshownSecond = -1;
    doMoment(nullptr);
    lastMin = kNoMinute;
    update();
    initialized = true;
}

void TclockPage::leave() {}

void TclockPage::doMoment(QObject*)
{
    if (!sunBase) return;
    const TDateTime t = sunBase->LocalTime(sunBase->homeTZid());
    // Ticks come faster than seconds; the clock moves on whole seconds only.
    const qint64 s = qint64(std::floor(t * 86400.0 + 1e-6));
    if (s == fshownSecond) return;
    fshownSecond = s;
    fancy->setLocaltime(t);
    // Only what changed goes to the screen: the clock's cells (it lays them into fbm itself),
    // or the whole page when it is laid anew or the place list is due.
    const QRect changed = fancy->takeCanvasChanges();
    if (!fdialLaid || listDue())
        update();
    else if (!changed.isEmpty())
        update(changed);
}

bool TclockPage::listDue() const
{
    return sunBase && sunBase->locationsOnClock && (lastMin == kNoMinute || listMinute() != lastMin);
}

void TclockPage::paintEvent(QPaintEvent* event)
{
    Paint();
    QPainter p(this);
    const QRect r = event->rect();
    if (fbm.isNull())
        p.fillRect(r, colourOf(sunBase ? sunBase->backcolour : clBlack));
    else
        p.drawImage(r.topLeft(), fbm, r);
}

void TclockPage::Paint()
{
    if (fbm.size() != size()) {
        if (width() <= 0 || height() <= 0) return;
        fancy->forgetCanvas();
        fdialLaid = false;
        fbm = QImage();
        fbm = QImage(size(), QImage::Format_RGB32);
        fbm.fill(colourOf(sunBase ? sunBase->backcolour : clBlack));
        lastMin = kNoMinute;
    }
    const bool withList = sunBase && sunBase->locationsOnClock;
    const bool drawListNow = listDue();
    if (fdialLaid && !drawListNow) return;
    try {
        const int w = fancy->width();
        const QPoint o = clockOrigin(width(), height(), w, wideformat, withList && listed() > 0);
        QPainter p(&fbm);
        if (!fdialLaid) {
            fancy->Draw(&p, o.x(), o.y());
            fdialLaid = true;
        }
        if (drawListNow) {
            drawList(p, o.x(), o.y() + w + 2);
            lastMin = listMinute();
            // A long name may run into the clock's square: the next paint lays the clock over it.
            fdialLaid = false;
        }
    } catch (const std::exception& e) {
        // drawing fails only for want of memory; the next minute tries again
        qCInfo(lcClock) << "clock page drawing failed:" << e.what();
    }
}

void TclockPage::drawList(QPainter& p, int x, int top)
{
    if (!sunBase || !os || !fontMan || !dateMan) return;
    const int W = fbm.width(), H = fbm.height(), w = fancy->width();
    const std::vector<TclockEntry> list = entries();
    const TclockPageLayout L = clockPageLayout(W, H, wideformat, true, int(list.size()));
    const double c = clockPageScale(H);
    const QColor back = colourOf(sunBase->backcolour);
    const QColor ink = colourOf(sunBase->backFontcolour());
    p.setFont(makeFont(os->fontname(), L.listPoints));
    p.setPen(ink);
    // everything but the clock
    p.fillRect(QRect(QPoint(0, 0), QPoint(x - 1, H - 1)), back);
    p.fillRect(QRect(QPoint(x + w, 0), QPoint(W - 1, H - 1)), back);
    p.fillRect(QRect(QPoint(0, top - 2), QPoint(W - 1, H - 1)), back);

    const int timeGap = roundEven(c * 20);
    for (int i = 0; i < int(list.size()); ++i) {
        const bool left = i < L.rowsLeft;
        setTextAlign(&p, left ? TA_LEFT : TA_RIGHT);
        const int cx = left ? L.columnLeft : L.columnRight, y = L.rowTop(i);
        fontMan->TopTextOut(&p, cx, y, list[i].shown);
        fontMan->TopTextOut(&p, cx, y + timeGap, list[i].time);
    }

    // home's captions along the clock's lower edge
    const TDateTime home = sunBase->LocalTime(sunBase->homeTZid());
    int yy, mo, d, h, mi, s;
    dateMan->DecodeDateTime(home, yy, mo, d, h, mi, s);
    // Each line's two texts share the clock's width; on a small clock they shrink rather than meet.
    const int line2 = top + L.lineGap;
    const QString yearDay = QStringLiteral("Day of year: ") + QString::number(fancy->dayofyear) +
                            QStringLiteral("  Week: ") + QString::number(fancy->weekofyear);
    const QString date = weekday(home) + QStringLiteral(", ") + dateMan->LongDateStr(yy, mo, d);
    QFont f = p.font();
    f.setPointSizeF(apartPoints(f, L.listPoints, date, yearDay, w));
    p.setFont(f);
    setTextAlign(&p, TA_RIGHT);
    fontMan->TopTextOut(&p, x + w, line2, yearDay);
    setTextAlign(&p, TA_LEFT);
    fontMan->TopTextOut(&p, x, line2, date);
    const QString time = clockTime(home), name = displayName(sunBase->homePlace);
    f.setPointSizeF(apartPoints(f, L.timePoints, name, time, w));
    p.setFont(f);
    setTextAlign(&p, TA_RIGHT);
    fontMan->TopTextOut(&p, x + w, top, time);
    setTextAlign(&p, TA_LEFT);
    fontMan->TopTextOut(&p, x, top, name);

    // the product line
    f.setPointSize(L.creditPoints);
    p.setFont(f);
    p.setPen(colourOf(Tos::FadeColour(sunBase->backcolour, sunBase->backFontcolour(), 50)));
    fontMan->BaseTextOut(&p, kCreditFoot, H - kCreditFoot, creditText(p.fontMetrics(), W));
}

void TclockPage::resizeEvent(QResizeEvent*) { reenter(); }

void TclockPage::mouseReleaseEvent(QMouseEvent* event)
{
    saverOrWallClick(this, event->button() == Qt::LeftButton, setupwin);
}

void TclockPage::mouseMoveEvent(QMouseEvent* event)
{
    if (quitOnMoveEnds(lastX, event->position().toPoint().x())) closeWindowLater(this);
}
