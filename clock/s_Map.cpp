#include "s_Map.h"
#include "s_pagemouse.h"
#include "s_Map_format.h"

#include "bitmap.h"
#include "clocklog.h"
#include "i_Font.h"
#include "i_base.h"
#include "i_date.h"
#include "i_sqlite.h"
#include "s_Map_clock.h"
#include "s_Map_panel.h"
#include "s_Map_rss.h"
#include "s_MouseHint.h"
#include "s_base.h"
#include "s_base_map.h"
#include "s_credit.h"
#include "s_globe.h"
#include "s_locations.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------- texts of dates and times

namespace mapText {

namespace {

struct Moment {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

Moment decode(TDateTime t)
{
    Moment p;
    if (dateMan && std::isfinite(t))
        dateMan->DecodeDateTime(t, p.year, p.month, p.day, p.hour, p.minute, p.second);
    return p;
}

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString month(const Moment& p) { return dateMan ? dateMan->MonthName(p.month - 1) : QString(); }

QString weekday(const Moment& p)
{
    if (!dateMan) return QString();
    // dayOfWeek counts from Sunday, DayName from Monday
    return dateMan->DayName(dateMan->dayOfWeek(p.year, p.month, p.day) + 6);
}

// "hh:nn" or "h:nn", with ":ss" when asked, and " am"/" pm" in the 12-hour form.
QString clockText(const Moment& p, bool use24, bool seconds)
{
    const QString s = seconds ? QLatin1Char(':') + two(p.second) : QString();
    if (use24) return two(p.hour) + QLatin1Char(':') + two(p.minute) + s;
    const int h = p.hour % 12 == 0 ? 12 : p.hour % 12;
    return QString::number(h) + QLatin1Char(':') + two(p.minute) + s +
           (p.hour < 12 ? QStringLiteral(" am") : QStringLiteral(" pm"));
}

} // namespace

QString hintText(TDateTime t, bool use24)
{
    const Moment p = decode(t);
    return clockText(p, use24, false) + QStringLiteral(", ") + QString::number(p.day) + QLatin1Char(' ') + month(p);
}

QString stripTime(TDateTime t, bool use24)
{
    const Moment p = decode(t);
    return clockText(p, use24, true) + QStringLiteral("  ") + weekday(p) + QLatin1Char(' ') + QString::number(p.day) +
           QLatin1Char(' ') + month(p) + QLatin1Char(' ') + QString::number(p.year);
}

QString longDate(TDateTime t)
{
    const Moment p = decode(t);
    return weekday(p) + QStringLiteral(", ") + QString::number(p.day) + QLatin1Char(' ') + month(p) +
           QLatin1Char(' ') + QString::number(p.year);
}

} // namespace mapText

// ---------------------------------------------------------------- the paint box

// The map surface: its events go to the page's handlers.
class TmapBox : public QWidget {
public:
    explicit TmapBox(TsunMap* page) : QWidget(page), fpage(page)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter canvas(this);
        fpage->PaintBox1Paint(canvas);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        fpage->PaintBox1MouseMove(at.x(), at.y());
    }
    void mouseReleaseEvent(QMouseEvent* event) override { fpage->PaintBox1MouseUp(event->button()); }
    void leaveEvent(QEvent*) override { fpage->PaintBox1MouseLeave(); }

private:
    TsunMap* fpage;
};

// ---------------------------------------------------------------- the page

namespace {

// y of a latitude on the page: plate carree at width / 360 pixels per degree.
int pageY(int width, double maxLat, double lat)
{
    int x = 0, y = 0;
    sunmap::mapPixel(width, maxLat, 0, lat, x, y);
    return y;
}

// The font magnification set for as long as it lives, put back after.
class MagnificationScope {
public:
    explicit MagnificationScope(double m) : fsaved(os ? os->fontMagnification() : 1)
    {
        if (os) os->setFontMagnification(m);
    }
    ~MagnificationScope()
    {
        if (os) os->setFontMagnification(fsaved);
    }
    MagnificationScope(const MagnificationScope&) = delete;
    MagnificationScope& operator=(const MagnificationScope&) = delete;

private:
    double fsaved;
};

void setBackground(QWidget* w, TColor colour)
{
    if (!w) return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor(toQRgb(colour)));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

} // namespace

TsunMap::TsunMap(QWidget* aowner) : QWidget(aowner)
{
    setColour(clBlack);
    mini = QImage(720, 360, QImage::Format_RGB32);
    mini.fill(Qt::black);
    PaintBox1 = new TmapBox(this);
    topStrip = new TtopStrip(this);
    topStrip->map = this;
    bottomStrip = new TbottomStrip(this);
    bottomStrip->setMap(this);
    hitbox = -1;
    // The shape the main window read is that of the screen its window is on now.
    fscreen = screenOf(window());
    wideScreen = sunBase && sunBase->isWide;
    setBand(wideScreen);
    locations = sunBase ? sunBase->locations() : nullptr;
    // The page is drawn once its size is known; the globe and the year clock drape the map's
    // copy from the start.
    if (sunBase && !sunBase->finished().isNull()) {
        QPainter p(&mini);
        Tos::BitmapToBox(&p, sunBase->finished(), mini.rect());
    }
}

TsunMap::~TsunMap()
{
    // the globe keeps a pointer to mini; it goes with the children, after this body
    if (bottomStrip && bottomStrip->globe) bottomStrip->globe->mini = nullptr;
}

void TsunMap::setColour(TColor value)
{
    fcolour = value;
    setBackground(this, value);
    const int sum = GetRValue(value) + GetGValue(value) + GetBValue(value);
    ffontcolour = sum >= 255 ? clBlack : clWhite;
    if (sunBase) sunBase->fontcolour = ffontcolour;
    if (bottomStrip) {
        setBackground(bottomStrip, value);
        setBackground(bottomStrip->splash, value);
        setBackground(bottomStrip->clock, value);
        setBackground(topStrip, value);
    }
}

bool TsunMap::click(bool left)
{
    return saverOrWallClick(this, left, setUpWin);
}

void TsunMap::RedrawAll()
{
    Redraw();
    if (bottomStrip) {
        if (bottomStrip->globe) bottomStrip->globe->redraw();
        if (bottomStrip->clock) bottomStrip->clock->setTime(bottomStrip->clock->time());
    }
    if (withTopStrip && topStrip) topStrip->redraw();
}

void TsunMap::Reenter()
{
    fleft = false;
    initialized = false;
    if (sunBase) sunBase->preparedStep = 0;
    RedrawAll();
    if (bottomStrip && bottomStrip->rss && sunBase) {
        TrssStrip* rss = bottomStrip->rss;
        rss->setUrl(sunBase->withRSS ? sunBase->RSSurl : QString());
        if (rss->hasFeed()) rss->setScrolling(true);
    }
    show();
    raise();
}

void TsunMap::Leave()
{
    if (bottomStrip && bottomStrip->rss && bottomStrip->rss->hasFeed()) bottomStrip->rss->setScrolling(false);
    hide();
    fleft = true;
    letGo();
}

void TsunMap::letGo()
{
    // Entering the page again makes a new map and draws the page afresh; until then only the
    // globe's copy of the map (mini) is used, by the other pages.
    topbm = QImage();
    fplacesDrawn = false;
    if (sunBase) sunBase->releaseMap();
}

// ---- the per-second schedule

void TsunMap::doSecond(QObject*)
{
    if (!sunBase || !dateMan) return;
    try {
        const int sec = dateMan->fsec;
        switch (sec) {
        case 10: sunBase->getcloudfile(nullptr); break;
        case 45: sunBase->prepareMap1(); break;
        case 50: sunBase->prepareMap2(); break;
        case 55: sunBase->prepareMap3(); break;
        case 0: Redraw(); break;
        default: break;
        }
        if (sec == 0 && !sunBase->place().isEmpty() && MouseHint) {
            const TDateTime t = sunBase->LocalTime(flong, flat);
            MouseHint->setTimestr(mapText::hintText(t, sunBase->use24));
            MouseHint->update();
        }
        if (bottomStrip && bottomStrip->withclock) {
            if (bottomStrip->timeStrip()) bottomStrip->timeStrip()->redraw();
            // and at once when home's offset changed: its rise and set times are local
            if (bottomStrip->globe && (sec == 43 || !initialized || bottomStrip->globe->offsetChanged())) {
                bottomStrip->globe->redraw();
                initialized = true;
            }
            if (bottomStrip->splash) bottomStrip->splash->redraw();
        }
    } catch (...) {
        qCInfo(lcClock) << "map page: a second's work stopped on an error";
    }
}

// ---- layout

void TsunMap::resizeEvent(QResizeEvent*) { FrameResize(); }

QScreen* TsunMap::screenOf(const QWidget* window)
{
    if (!window) return QGuiApplication::primaryScreen();
    // A window inside another program's window (a saver host) is on that window's screen, which
    // the toolkit does not know: the one under its middle.
    const QWindow* own = window->windowHandle();
    if (own && own->parent())
        if (QScreen* s = QGuiApplication::screenAt(own->mapToGlobal(window->rect().center()))) return s;
    return window->screen();
}

void TsunMap::followScreen()
{
    QScreen* now = screenOf(window());
    if (!now || now == fscreen) return;
    fscreen = now;
    wideScreen = wideWindow(now->geometry().size());   // the same measure as a window's
}

void TsunMap::layOutAgain()
{
    FrameResize();
    // The bottom strip may keep its size (a wide band that fits whole) while its time strip and
    // ticker took other heights: laid out again all the same.
    if (bottomStrip) bottomStrip->layoutChildren();
}

// Wide mode shows 72 N to 58 S without the date strip, so that a window wider than 4:3 keeps
// room for the bottom strip; otherwise the whole world under the date strip.
void TsunMap::setBand(bool wide)
{
    if (sunBase) sunBase->isWide = wide;
    if (wide && !(sunBase && sunBase->justMap)) {
        minLat = -58;
        MaxLat = 72;
        withTopStrip = false;
    } else {
        minLat = -90;
        MaxLat = 90;
        withTopStrip = true;
    }
}

bool TsunMap::wideWindow(QSize window) { return window.height() > 0 && window.width() * 3 > window.height() * 4; }

QRect TsunMap::mapBox() const
{
    const int W = width(), H = height();
    const double band = MaxLat - minLat;
    const int h = roundEven(band / 360.0 * W);
    const int th = (withTopStrip && topStrip) ? topStrip->height() : 0;
    if (sunBase && sunBase->justMap) return QRect(0, (withTopStrip ? std::max(0, (H - h - th) / 2) : 0) + th, W, h);
    // A short wide window: the map as wide as the page would leave the bottom strip little or
    // nothing, so the strip keeps the room its panel needs (but no more than half the page) and
    // the map is fitted whole into the rest, centred. (A page under 100 pixels keeps its layout,
    // and with it the page's width.)
    const int strip = bottomStrip ? std::min(H / 2, bottomStrip->leastHeight()) : 0;
    const int room = H - th - strip;
    if (H < 100 || h <= room || band <= 0) return QRect(0, th, W, h);
    const int w = std::clamp(int(std::max(0, room) * 360.0 / band), 0, W);
    return QRect((W - w) / 2, th, w, roundEven(band / 360.0 * w));
}

void TsunMap::FrameResize()
{
    followScreen();
    if (height() < 100) return;
    try {
        const int W = width(), H = height();
        // By the screen's shape; a window of 4:3 or narrower on a wide screen is laid out as 4:3.
        // (A maximised window on a 4:3 screen is a little wider than 4:3 without its title bar.)
        const bool wide = wideScreen && wideWindow(window() ? window()->size() : size());
        if (!sunBase || wide != sunBase->isWide) setBand(wide);
        const QRect box = mapBox();
        flaidOut = {size(), box};
        if (withTopStrip) {
            // over the map: its days follow the map's longitudes
            const int th = topStrip->height();
            topStrip->setGeometry(box.x(), box.top() - th, box.width(), th);
            topStrip->show();
        } else {
            topStrip->hide();
        }
        if (sunBase) sunBase->preparedStep = 0;
        PaintBox1->setGeometry(box);
        bottomStrip->hide();
        if (!(sunBase && sunBase->justMap)) {
            const int top = box.top() + box.height();
            bottomStrip->setGeometry(0, top, W, std::max(0, H - top));
            bottomStrip->show();
        }
    } catch (...) {
        qCInfo(lcClock) << "map page: the layout stopped on an error";
    }
}

// ---- the page bitmap

void TsunMap::Redraw()
{
    // While another page shows, the map let go would be made again only to give the globe's copy
    // the same map: that copy stays as it is.
    if (fleft && sunBase && sunBase->mapReleased()) return;
    // The map's place as the layout gave it (the ticker may have come or gone since), or, when
    // the page's resize is still to come, as it will give it; found before the magnification
    // below changes the strips' sizes.
    const QRect box = flaidOut.first == size() ? flaidOut.second : mapBox();
    const int W = box.width();
    {
        MagnificationScope scale(std::max(0.7, W / 1920.0));
        fredrawScale = os ? os->fontMagnification() : 0;
        try {
            drawPage(box);
        } catch (...) {
            qCInfo(lcClock) << "map page: the redraw stopped on an error";
        }
    }
    if (fleft) {
        letGo();
        return;
    }
    // The page holds its picture now: the map is made again only for a redraw within the minute.
    if (sunBase) sunBase->letGoFinished();
    if (PaintBox1) PaintBox1->repaint();
}

void TsunMap::drawPage(const QRect& box)
{
    const int W = box.width(), H = height();
    if (W <= 0 || H <= 0 || !sunBase) {
        fplacesDrawn = false;
        return;
    }
    const QImage& finished = sunBase->finished();
    if (finished.isNull() || finished.width() <= 0 || finished.height() <= 0) {
        // No map could be made (the map database became unreadable, say): the page keeps the
        // last map it drew, and says so once until a map can be made again.
        if (!fmapMissing)
            qCWarning(lcClock) << "map page: no map could be made from the map database; the last map stays shown";
        fmapMissing = true;
        if (!topbm.isNull()) return;
    } else {
        fmapMissing = false;
    }
    fplacesDrawn = false;
    const int y90 = pageY(W, MaxLat, 90), ybottom = pageY(W, MaxLat, minLat);
    // Only the rows the paint box shows (and the map's foot, where the credit line sits): in a
    // wide window the rest of the page is the bottom strip's.
    const int rows = std::clamp(std::max(ybottom, box.height()), 1, H);
    if (topbm.size() != QSize(W, rows) || topbm.format() != QImage::Format_RGB32)
        topbm = QImage(W, rows, QImage::Format_RGB32);
    topbm.fill(QColor(toQRgb(fcolour)));
    if (fmapMissing) return;

    {
        QPainter p(&mini);
        Tos::BitmapToBox(&p, finished, mini.rect());
    }

    // The mini clocks go on a copy: the clock state's map stays as its stages left it. The copy
    // lives for this drawing only, not through the minute.
    const QImage* bm = &finished;
    QImage mapCopy;
    if (sunBase->ini &&
        sunBase->ini->readIni(QStringLiteral("with mini clocks"), QStringLiteral("no")) == QLatin1String("yes")) {
        toRgb32(finished, mapCopy);
        const int h = sunBase->isWide ? roundEven(double(mapCopy.width()) / W * (ybottom - y90)) : mapCopy.height();
        sunBase->doclocks(mapCopy, h);
        bm = &mapCopy;
    }

    {
        QPainter p(&topbm);
        p.setClipRect(QRect(0, 0, W, ybottom));
        const QRect target(0, y90, W, W / 2);
        if (bm->size() == target.size()) {
            p.drawImage(target.topLeft(), *bm);
        } else {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, TsmoothScale::smoothScaled(bm->convertToFormat(QImage::Format_RGB32), target.size()));
        }
    }

    if (W > 400) {
        if (sunBase->showSunAndMoon) {
            sunBase->drawSun(topbm, MaxLat);
            sunBase->drawMoon(topbm, MaxLat);
        }
        if (locations) {
            for (auto& loc : locations->a) sunmap::mapPixel(W, MaxLat, loc->lon, loc->lat, loc->xi, loc->yi);
            locations->draw(topbm, 90);
            fplacesDrawn = true;
        }
    }

    // Product and address at the bottom right of the shown map, as the wallpaper has them.
    const QString url = sunBase->ini ? sunBase->ini->readIni(QStringLiteral("url"), Tsplash::defaultUrl())
                                     : Tsplash::defaultUrl();
    const QString credit = creditLine(productName, url);
    const int shift = centringShift(W);
    // the map's foot, or the frame's when the map runs past it
    const int yb = std::min(ybottom, H - std::max(0, box.top()));
    if (shift == 0) {
        drawCreditLine(topbm, QRect(0, 0, W, yb), credit);
        return;
    }
    // Centred on home, the bitmap is shown turned by the shift: the line goes on the columns that
    // end up at the right, gathered into one picture and laid back.
    const int ch = std::min(yb, 160), cw = W / 2;
    if (ch <= 0 || cw <= 0) return;
    QImage corner(cw, ch, QImage::Format_RGB32);
    const auto column = [&](int cx) { return (((W - cw + cx - shift) % W) + W) % W; };
    for (int y = 0; y < ch; ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(topbm.constScanLine(yb - ch + y));
        QRgb* to = reinterpret_cast<QRgb*>(corner.scanLine(y));
        for (int cx = 0; cx < cw; ++cx) to[cx] = from[column(cx)];
    }
    drawCreditLine(corner, corner.rect(), credit);
    for (int y = 0; y < ch; ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(corner.constScanLine(y));
        QRgb* to = reinterpret_cast<QRgb*>(topbm.scanLine(yb - ch + y));
        for (int cx = 0; cx < cw; ++cx) to[column(cx)] = from[cx];
    }
}

int TsunMap::centringShift(int W) const
{
    // puts the home longitude at W / 2
    return (centreOnHome && sunBase) ? roundEven(sunBase->homeLong() / -360.0 * W) : 0;
}

// ---- painting

void TsunMap::PaintBox1Paint(QPainter& canvas)
{
    try {
        const int W = PaintBox1->width();
        offsetx = centringShift(W);
        if (topbm.isNull() || W < 300 || topbm.width() < 300) return;
        if (topbm.width() == W) {
            canvas.drawImage(offsetx, 0, topbm);
            if (offsetx < 0)
                canvas.drawImage(offsetx + W, 0, topbm);
            else if (offsetx > 0)
                canvas.drawImage(offsetx - W, 0, topbm);
        } else {
            // resized since the last redraw: the map part stretched to the new width (the page's
            // colour under the rows the bitmap does not keep)
            QImage whole(topbm.width(), topbm.width() / 2, QImage::Format_RGB32);
            whole.fill(QColor(toQRgb(fcolour)));
            {
                QPainter p(&whole);
                p.drawImage(0, 0, topbm);
            }
            const QImage part = whole.scaled(W, W / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            canvas.drawImage(offsetx, 0, part);
            if (offsetx < 0)
                canvas.drawImage(offsetx + W, 0, part);
            else if (offsetx > 0)
                canvas.drawImage(offsetx - W, 0, part);
        }
    } catch (...) {
        qCInfo(lcClock) << "map page: painting stopped on an error";
    }
}

// ---- the mouse

int TsunMap::placeAt(int X, int Y) const
{
    if (!fplacesDrawn || !locations) return -1;
    const int W = topbm.width();
    if (W <= 0) return -1;
    // the point on the page bitmap, which is drawn shifted when centred on home
    int x = (X - offsetx) % W;
    if (x < 0) x += W;
    for (int i = 0; i < locations->count(); ++i) {
        const Tlocation* loc = locations->getitem(i);
        // the list's hit square, about the pixel this page gave the place
        const QRect box(loc->xi - 3, loc->yi - 3, 6, 6);
        if (box.contains(x, Y) || box.contains(x + W, Y) || box.contains(x - W, Y)) return i;
    }
    return -1;
}

void TsunMap::PaintBox1MouseMove(int X, int Y)
{
    if (!sunBase) return;
    try {
        if (quitOnMoveEnds(lastx, X)) closeWindowLater(this);
        const QString oldPlace = sunBase->place();
        hitbox = placeAt(X, Y);
        if (hitbox >= 0) {
            PaintBox1->setCursor(Qt::PointingHandCursor);
            if (MouseHint) MouseHint->hide();
            return;
        }
        PaintBox1->unsetCursor();
        const int W = PaintBox1->width();
        if (W <= 0) return;
        double lon = double(X - offsetx) / W * 360 - 180;
        if (!std::isfinite(lon)) return;
        lon = std::remainder(lon, 360.0);   // into -180..180
        flong = lon;
        flat = MaxLat - double(Y) / W * 360;
        const TDateTime t = sunBase->LocalTime(flong, flat);
        const QString text = mapText::hintText(t, sunBase->use24);
        if (!MouseHint) return;
        const QString place = sunBase->place();
        if (!place.isEmpty()) {
            if (!oldPlace.isEmpty() && oldPlace != place) MouseHint->hide();
            const QPoint screen = mapToGlobal(QPoint(X, Y) + PaintBox1->pos());
            MouseHint->setTimestr(text);
            MouseHint->setGeometry(screen.x() - MouseHint->width() - 2, screen.y() + 2, MouseHint->width(),
                                   MouseHint->height());
            MouseHint->show();
        } else {
            MouseHint->hide();
        }
    } catch (...) {
        qCInfo(lcClock) << "map page: the mouse handler stopped on an error";
    }
}

void TsunMap::PaintBox1MouseUp(Qt::MouseButton button)
{
    try {
        if (hitbox >= 0 && locations) {
            const Tlocation* loc = locations->getitem(hitbox);
            if (loc) {
                const QString name = loc->name;
                locations->setHome(name);
                if (sunBase && sunBase->ini) sunBase->ini->writeIni(QStringLiteral("home"), name);
            }
            hitbox = -1;
            RedrawAll();
            return;
        }
        if (!click(button == Qt::LeftButton)) Redraw();
    } catch (...) {
        qCInfo(lcClock) << "map page: the click handler stopped on an error";
    }
}

void TsunMap::PaintBox1MouseLeave()
{
    if (MouseHint) MouseHint->hide();
}
