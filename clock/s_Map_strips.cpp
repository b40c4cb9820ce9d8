// The strips around the world map: the date strip above it, the time strip and the bottom
// strip that holds the clock, the panel, the globe dial and the ticker.
#include "s_Map.h"
#include "s_Map_format.h"

#include "bitmap.h"
#include "clocklog.h"
#include "i_Font.h"
#include "i_Sun.h"
#include "i_base.h"
#include "i_date.h"
#include "i_sqlite.h"
#include "s_Map_clock.h"
#include "s_Map_panel.h"
#include "s_Map_rss.h"
#include "s_base.h"
#include "s_globe.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

namespace {

QColor qc(TColor c) { return QColor(toQRgb(c)); }

constexpr double kDialShare = 0.3;   // the widest share of the bottom strip a dial may take

int readInt(const QString& key, int defaultValue)
{
    return (sunBase && sunBase->ini) ? sunBase->ini->readIniI(key, defaultValue) : defaultValue;
}

} // namespace

// ================================================================ date strip

TtopStrip::TtopStrip(QWidget* aowner) : QWidget(aowner)
{
    resize(width(), os ? os->gp(18) : 18);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TtopStrip::~TtopStrip() = default;

bool TtopStrip::event(QEvent* e)
{
    // The interface magnification changed: the height it is made with, at the new one.
    if (e->type() == QEvent::Type(Tos::rescaleEvent)) {
        resize(width(), os ? os->gp(18) : 18);
        return true;
    }
    return QWidget::event(e);
}

void TtopStrip::resizeEvent(QResizeEvent*)
{
    if (bm.size() != size()) bm = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    redraw();
}

void TtopStrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (map) map->click(event->button() == Qt::LeftButton);
}

void TtopStrip::drawHalf(QPainter& canvas, int x0, const QString& left, const QString& right, TColor fill)
{
    const int W = bm.width(), H = bm.height();
    const auto s = [W](int n) { return roundEven(W * double(os->gp(n)) / 1920); };
    const int x1 = roundEven(W / 2.0 + x0);
    const QColor line = qc(map ? map->fontcolour() : clWhite);

    canvas.fillRect(QRect(x0, 0, x1 - x0, H), qc(fill));
    canvas.setPen(line);
    canvas.drawLine(x0, 0, x0, H);
    for (int i = 1; i <= 11; ++i) {
        const int x = roundEven(W * i / 24.0) + x0;
        canvas.drawLine(x, H - s(4), x, H);
    }

    canvas.setClipRect(QRect(x0 + 1, 0, x1 - x0 - 1, H - 1));
    canvas.setPen(qc(fontcolour));
    int x = x0 + s(3);
    // where the left text ends: the right text must start beyond it, not only inside the strip
    int leftEnd = INT_MIN;
    QString leftText = left;
    int lw = canvasTextWidth(&canvas, leftText);
    if (x + lw > 0) {
        // Nor past the strip's right edge (nor its half's): a date keeps its weekday, anything
        // else that does not fit is left out.
        const int from = std::max(x, 0), end = std::min(W, x1);
        if (from + lw > end && leftText.contains(QLatin1Char(','))) {
            leftText = leftText.left(leftText.indexOf(QLatin1Char(',')));
            lw = canvasTextWidth(&canvas, leftText);
        }
        if (from + lw <= end) {
            setTextAlign(&canvas, TA_LEFT | TA_TOP);
            fontMan->TopTextOut(&canvas, from, s(3), leftText);
            ftexts.push_back({leftText, from, lw});
            leftEnd = from + lw;
        }
    }
    QString text = right;
    int tw = canvasTextWidth(&canvas, text);
    if (W - x > os->gp(100) && x - tw < W) {
        const int anchor = std::min(x1 - s(3), W);
        const int room = leftEnd == INT_MIN ? 0 : std::max(0, leftEnd + std::max(s(8), 4));
        if (anchor - tw < room && text.contains(QLatin1Char(','))) {
            text = text.left(text.indexOf(QLatin1Char(',')));
            tw = canvasTextWidth(&canvas, text);
        }
        if (anchor - tw >= room) {
            setTextAlign(&canvas, TA_RIGHT | TA_TOP);
            fontMan->TopTextOut(&canvas, anchor, s(3), text);
            ftexts.push_back({text, anchor - tw, tw});
        }
    }
    canvas.setClipping(false);
    setTextAlign(&canvas, TA_LEFT | TA_TOP);
}

void TtopStrip::redraw()
{
    ftexts.clear();
    try {
        const int W = bm.width(), H = bm.height();
        if (!sunBase || !os || !fontMan || W <= 1 || H <= 1 || width() <= 0) return;
        fontcolour = (sunBase->ini && sunBase->ini->keyExists(QStringLiteral("top strip font colour")))
                         ? sunBase->ini->readIniI(QStringLiteral("top strip font colour"), 0)
                         : sunBase->backFontcolour();

        // x of midnight: half a strip west of the sub-solar point
        const double sunLong = std::isfinite(sunBase->sunLong()) ? std::fmod(sunBase->sunLong(), 360.0) : 0.0;
        int d = roundEven(W * sunLong / 360 + W / 2.0);
        while (d > W) d -= W;
        while (d < 0) d += W;
        d -= W / 2;

        QPainter canvas(&bm);
        canvas.setFont(makeFont(os->fontname(), std::max(1, roundEven(H * 0.5))));
        canvas.setBackgroundMode(Qt::TransparentMode);
        canvas.setRenderHint(QPainter::TextAntialiasing);

        const TColor page = map ? map->colour() : sunBase->backcolour;
        const TColor morning = Tos::FadeColour(page, clWhite, 10);
        const QString morningWord = os->wd(QStringLiteral("brivane"), QStringLiteral("Morning"));
        const QString afternoonWord = os->wd(QStringLiteral("brivane"), QStringLiteral("Afternoon"));
        const TDateTime t = sunBase->GMTdt();
        const struct { TDateTime day; int x0; } days[] = {{t, d}, {t - 1, d - W}, {t + 1, d + W}};
        for (const auto& day : days) {
            const QString date = mapText::longDate(day.day);
            drawHalf(canvas, day.x0, date, morningWord, morning);
            drawHalf(canvas, day.x0 + W / 2, afternoonWord, date, page);
        }
        // the date line
        canvas.setPen(QColor(Qt::red));
        canvas.drawLine(0, 0, 0, H);
    } catch (...) {
        qCInfo(lcClock) << "date strip: the redraw stopped on an error";
    }
    // Asked for, not painted at once: a paint from within a layout goes by the toolkit's record of
    // what covered the page before it, and leaves the corners the strip uncovered as they were.
    update();
}

void TtopStrip::paintEvent(QPaintEvent*)
{
    QPainter canvas(this);
    canvas.fillRect(rect(), palette().color(QPalette::Window));
    if (bm.isNull()) return;
    const int W = width();
    if (map && map->centreOnHome && sunBase) {
        const int x = roundEven(sunBase->homeLong() / -360.0 * W);
        canvas.drawImage(x, 0, bm);
        canvas.drawImage(x <= 0 ? x + W : x - W, 0, bm);
    } else {
        canvas.drawImage(0, 0, bm);
    }
}

// ================================================================ time strip

TtimeStrip::TtimeStrip(QWidget* aowner) : QWidget(aowner)
{
    resize(width(), os ? os->gp(24) : 24);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TtimeStrip::~TtimeStrip() = default;

bool TtimeStrip::event(QEvent* e)
{
    // The interface magnification changed: the height it is made with, at the new one.
    if (e->type() == QEvent::Type(Tos::rescaleEvent)) {
        resize(width(), os ? os->gp(24) : 24);
        return true;
    }
    return QWidget::event(e);
}

void TtimeStrip::resizeEvent(QResizeEvent*)
{
    const QSize twice(std::max(1, 2 * width()), std::max(1, 2 * height()));
    if (bm.size() != twice) bm = QImage(twice, QImage::Format_RGB32);
    fprevious = QImage();
    fshown = QImage();
    fline = Line();
    redraw();
}

void TtimeStrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (map) map->click(event->button() == Qt::LeftButton);
}

const QFont& TtimeStrip::fontOf(double points)
{
    if (points != fpoints || os->fontname() != fface) {
        fface = os->fontname();
        fpoints = points;
        ffont = makeFont(fface, points);
    }
    return ffont;
}

namespace {

constexpr int kBlock = 16;   // pixels compared at once where two rows are mostly alike

// The first x in [from, to) where rows p and q differ, or `to`.
int firstDifferent(const QRgb* p, const QRgb* q, int from, int to)
{
    if (to <= from || std::memcmp(p + from, q + from, size_t(to - from) * sizeof(QRgb)) == 0) return to;
    int x = from;
    while (to - x >= kBlock && std::memcmp(p + x, q + x, kBlock * sizeof(QRgb)) == 0) x += kBlock;
    while (x < to && p[x] == q[x]) ++x;
    return x;
}

// The last x in [from, to) where rows p and q differ, or from - 1.
int lastDifferent(const QRgb* p, const QRgb* q, int from, int to)
{
    if (to <= from || std::memcmp(p + from, q + from, size_t(to - from) * sizeof(QRgb)) == 0) return from - 1;
    int x = to;
    while (x - from >= kBlock && std::memcmp(p + x - kBlock, q + x - kBlock, kBlock * sizeof(QRgb)) == 0) x -= kBlock;
    while (x > from && p[x - 1] == q[x - 1]) --x;
    return x - 1;
}

// The box of the pixels in which two pictures of one size and format (32 bits a pixel) differ;
// empty when alike. Each row is searched only outside the columns already known to differ.
QRect changedBox(const QImage& a, const QImage& b)
{
    const int W = a.width();
    int first = W, last = -1, top = -1, bottom = -1;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        bool differs = false;
        const int x = firstDifferent(p, q, 0, first);
        if (x < first) {
            first = x;
            differs = true;
        }
        const int from = std::max(last + 1, first);
        const int r = lastDifferent(p, q, from, W);
        if (r >= from) {
            last = r;
            differs = true;
        }
        // between first and last: the row counts only if it differs there
        if (!differs && first <= last)
            differs = std::memcmp(p + first, q + first, size_t(last - first + 1) * sizeof(QRgb)) != 0;
        if (differs) {
            if (top < 0) top = y;
            bottom = y;
        }
    }
    if (top < 0) return QRect();
    return QRect(QPoint(first, top), QPoint(last, bottom));
}

// The line's glyphs as the painter lays them out from its origin: per run the font, the glyphs
// and where they stand.
std::vector<QGlyphRun> glyphsOf(const QString& t, const QFont& font, QPaintDevice* device, Qt::LayoutDirection dir)
{
    QTextLayout layout(t, font, device);
    QTextOption option;
    option.setTextDirection(dir);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    return {runs.begin(), runs.end()};
}

// The columns from the line's origin in which the glyphs of two layouts of lines of one width
// differ, each glyph's ink box with `margin` either side; false when they cannot be matched glyph
// for glyph (other runs, fonts or numbers of glyphs) or stand outside the line's width.
bool differingColumns(const std::vector<QGlyphRun>& a, const std::vector<QGlyphRun>& b, double width, double margin,
                      double& left, double& right)
{
    if (a.empty() || a.size() != b.size()) return false;
    left = std::numeric_limits<double>::max();
    right = std::numeric_limits<double>::lowest();
    for (size_t r = 0; r < a.size(); ++r) {
        const QList<quint32> ia = a[r].glyphIndexes(), ib = b[r].glyphIndexes();
        const QList<QPointF> pa = a[r].positions(), pb = b[r].positions();
        if (ia.size() != ib.size() || pa.size() != ia.size() || pb.size() != ib.size() ||
            a[r].rawFont() != b[r].rawFont() || a[r].flags() != b[r].flags())
            return false;
        for (qsizetype k = 0; k < ia.size(); ++k) {
            // the line's layout is the painter's only while it starts at the origin
            if (pb[k].x() < 0 || pb[k].x() > width) return false;
            if (ia[k] == ib[k] && pa[k] == pb[k]) continue;
            for (const auto& [run, index, at] : {std::tuple(&a[r], ia[k], pa[k]), std::tuple(&b[r], ib[k], pb[k])}) {
                const QRectF ink = run->rawFont().boundingRect(index).translated(at);
                left = std::min(left, ink.left() - margin);
                right = std::max(right, ink.right() + margin);
            }
        }
    }
    return true;
}

} // namespace

void TtimeStrip::redraw()
{
    if (width() < 50 || height() <= 0) return;
    QRect changed = rect();
    try {
        if (!sunBase || !sunBase->ob || !dateMan || !os || !fontMan || bm.isNull()) return;
        const double jd = sunBase->ob->juliandate() + sunBase->ob->timeZone() / 24;
        const TDateTime dt = dateMan->DateTimeFromJulian(jd);
        if (map && map->bottomStrip && map->bottomStrip->clock) map->bottomStrip->clock->setTime(dt);

        Line line;
        line.text = mapText::stripTime(dt, sunBase->use24);
        line.back = sunBase->backcolour;
        line.pen = sunBase->backFontcolour();
        QRect band;   // where bm alone is drawn again; empty: all of it
        {
            QPainter canvas(&bm);
            canvas.setFont(fontOf(std::max(1, roundEven(bm.height() * 0.5))));
            // a strip narrower than the line: the font shrinks until it fits, rather than lose
            // both ends of the line
            const int room = bm.width() - bm.height() / 2;
            const int tw = canvasTextWidth(&canvas, line.text);
            if (tw > room && room > 0)
                canvas.setFont(fontOf(std::max(1.0, fontSize(&canvas) * room / tw)));
            line.font = canvas.font();
            const QString t = canvasText(&canvas, line.text);
            line.width = QFontMetricsF(line.font, &bm).horizontalAdvance(t);
            line.glyphs = glyphsOf(t, line.font, &bm, canvas.layoutDirection());
            // The line stands centred, so with the same width, font and colours its glyphs stand
            // where they stood: only the columns of the glyphs that differ are drawn again.
            // Antialiasing and hinting reach a pixel or two beyond a glyph's box.
            if (fscale.from() != bm.size() || fscale.to() != size()) fscale = TsmoothScale(bm.size(), size());
            double left = 0, right = 0;
            if (fscale.covers(bm, fshown) && line.font == fline.font && line.back == fline.back &&
                line.pen == fline.pen && line.width == fline.width &&
                differingColumns(fline.glyphs, line.glyphs, line.width, 4, left, right)) {
                const double origin = bm.width() / 2 - line.width / 2;
                if (left <= right)
                    band = QRect(QPoint(int(std::floor(origin + left)), 0),
                                 QPoint(int(std::ceil(origin + right)), bm.height() - 1))
                               .intersected(bm.rect());
                if (band.isEmpty()) band = QRect(0, 0, 1, 1);   // no glyph differs
            }
        }
        const QImage before = band.isEmpty() ? QImage() : bm.copy(band);
        if (band.isEmpty()) {
            std::swap(bm, fprevious);
            if (bm.size() != fprevious.size() || bm.format() != fprevious.format())
                bm = QImage(fprevious.size(), fprevious.format());
        }
        {
            QPainter canvas(&bm);
            if (!band.isEmpty()) canvas.setClipRect(band);
            canvas.fillRect(band.isEmpty() ? bm.rect() : band, qc(line.back));
            canvas.setRenderHint(QPainter::TextAntialiasing);
            canvas.setFont(line.font);
            canvas.setBackgroundMode(Qt::TransparentMode);
            canvas.setPen(qc(line.pen));
            setTextAlign(&canvas, TA_CENTER | TA_TOP);
            fontMan->VCentredText(&canvas, bm.width() / 2, 0, bm.height(), line.text);
        }
        fline = std::move(line);
        // The double-size picture smoothed down: the text comes out cleaner. Only the shown
        // pixels whose averaging reads a pixel that changed since the last second are smoothed
        // again, as Qt's whole scale has them.
        if (fscale.from() != bm.size() || fscale.to() != size()) fscale = TsmoothScale(bm.size(), size());
        if (!band.isEmpty()) {
            changed = fscale.reach(changedBox(bm.copy(band), before).translated(band.topLeft()));
            fscale.scale(bm, fshown, changed);
        } else if (fshown.size() == size() && fprevious.size() == bm.size() && fprevious.format() == bm.format() &&
                   fscale.covers(bm, fshown)) {
            changed = fscale.reach(changedBox(bm, fprevious));
            fscale.scale(bm, fshown, changed);
        } else {
            fshown = bm.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    } catch (...) {
        fline = Line();
        qCInfo(lcClock) << "time strip: the redraw stopped on an error";
    }
    if (!changed.isEmpty()) update(changed);
}

void TtimeStrip::paintEvent(QPaintEvent*)
{
    QPainter canvas(this);
    if (fshown.size() == size()) {
        canvas.drawImage(0, 0, fshown);
    } else {
        canvas.setBrush(palette().color(QPalette::Window));
        Tos::BitmapToBox(&canvas, bm, rect());
    }
}

// ================================================================ bottom strip

TbottomStrip::TbottomStrip(QWidget* aowner) : QWidget(aowner)
{
    clock = new Tanalogue(this);
    clock->backcolour = readInt(QStringLiteral("dial back colour"), -1);
    clock->dialcolour = readInt(QStringLiteral("dial colour"), -1);
    clock->redringcolour = readInt(QStringLiteral("red ring colour"), 128);

    globe = new TglobeDial(this);
    globe->backColour = readInt(QStringLiteral("dial back colour"), -1);
    globe->dialcolour = readInt(QStringLiteral("dial colour"), -1);
    globe->sunfontcolour = readInt(QStringLiteral("sun font colour"), 16777215);
    globe->moonfontcolour = readInt(QStringLiteral("moon font colour"), 8421504);
    globe->redringcolour = readInt(QStringLiteral("red ring colour"), 128);
    globe->onMouseUp = [this](bool left) {
        if (fmap) fmap->click(left);
    };

    splash = new Tsplash(this);
    splash->setUrl((sunBase && sunBase->ini) ? sunBase->ini->readIni(QStringLiteral("url"), Tsplash::defaultUrl())
                                             : Tsplash::defaultUrl());

    timestrip = new TtimeStrip(this);

    rss = new TrssStrip(this);
    rss->setUrl(sunBase ? sunBase->RSSurl : QString());
    // the ticker comes and goes with its feed; the strip makes room for it
    rss->installEventFilter(this);

    withclock = withglobe = true;
}

TbottomStrip::~TbottomStrip()
{
    if (rss) rss->removeEventFilter(this);
}

void TbottomStrip::setMap(TsunMap* value)
{
    fmap = value;
    clock->setMap(value);
    splash->setMap(value);
    timestrip->map = value;
    globe->mini = value ? &value->mini : nullptr;
    if (value && sunBase) value->setColour(sunBase->backcolour);
}

void TbottomStrip::paintEvent(QPaintEvent*)
{
    QPainter canvas(this);
    if (os) canvas.setFont(makeFont(os->fontname(), os->fontsize()));
}

void TbottomStrip::resizeEvent(QResizeEvent*) { layoutChildren(); }

bool TbottomStrip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == rss && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        layoutChildren();
    return QWidget::eventFilter(watched, event);
}

int TbottomStrip::leastHeight() const
{
    const int th = timestrip ? timestrip->height() : 0;
    const int a = (rss && rss->isVisibleTo(this)) ? (os ? os->gp(15) : 15) : 0;
    return th + (splash ? splash->leastHeight() : Tsplash::minSize) + a;
}

void TbottomStrip::layoutChildren()
{
    try {
        if (!clock || !globe || !splash || !timestrip || !rss) return;
        const int W = width(), H = height();
        const int th = timestrip->height();
        const int a = rss->isVisibleTo(this) ? (os ? os->gp(15) : 15) : 0;
        // The dials are squares as high as the strip, but on a tall strip (a 4:3 or 5:4 window)
        // no wider than 0.3 of it each, so the panel between them keeps the room its lines need.
        const int side = std::max(0, std::min(H - a, roundEven(W * kDialShare)));
        // A strip taller than the panel between the dials would be wide (a portrait window): the
        // dials stand side by side over the panel, which takes the strip's whole width; between
        // them its lines were small and far apart, and the room under the dials empty.
        const int pair = std::min(W / 2, H - a - th - splash->leastHeight());
        if (W - 2 * side < H - th - a && pair >= side) {
            const int x = (W - 2 * pair) / 2;
            clock->setGeometry(x, 0, pair, pair);
            globe->setGeometry(x + pair, 0, pair, pair);
            timestrip->setGeometry(0, pair, W, th);
            splash->setGeometry(0, pair + th, W, std::max(0, H - pair - th - a));
            rss->setGeometry(0, H - a, W, a);
            return;
        }
        clock->setGeometry(0, 0, side, side);
        const int b = side;
        globe->setGeometry(W - side, 0, side, side);
        const QRect panel(b, th, std::max(0, W - b - side), std::max(0, H - th - a));
        splash->setGeometry(panel);
        timestrip->setGeometry(panel.left(), 0, panel.width(), th);
        rss->setGeometry(0, side, W, a);
    } catch (...) {
        qCInfo(lcClock) << "bottom strip: the layout stopped on an error";
    }
}
