// The analogue clock: the cached face (rings, ticks, the shaded moon, numerals, captions) and the
// hands drawn over a copy of it every second.
#include "s_Map_clock.h"

#include "bitmap.h"
#include "bitmapio.h"
#include "clocklog.h"
#include "i_Font.h"
#include "i_Sun.h"
#include "i_base.h"
#include "i_blend.h"
#include "i_date.h"
#include "i_sqlite.h"
#include "i_trans.h"
#include "rasterops.h"
#include "s_Map.h"
#include "s_base.h"
#include "s_locations.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

constexpr double kScale = 2.4;      // the face is drawn at this multiple of the control's size
constexpr int kMinSize = 50;        // a smaller control draws nothing
constexpr TColor clNavy = RGB(0, 0, 128);

constexpr double d2r = M_PI / 180;

QColor qcol(TColor c) { return QColor(toQRgb(c)); }

// A point at an angle (degrees clockwise from 12) and a distance from the centre, in whole pixels.
QPoint dialPoint(int cx, int cy, double degrees, double d)
{
    return QPoint(cx + roundEven(d * std::sin(degrees * d2r)), cy - roundEven(d * std::cos(degrees * d2r)));
}

QRect circleBox(int cx, int cy, int radius) { return QRect(cx - radius, cy - radius, 2 * radius, 2 * radius); }

// Home's zone as the clock shows it: the computer's own zone for an id the zone list lacks.
QString shownZoneName()
{
    if (homeZoneListed()) return sunBase->homeTZname;
    return dateMan ? dateMan->TimeZone() : sunBase->homeTZname;
}

double inDegrees(double value, double full)
{
    const double a = std::fmod(value / full * 360, 360);
    return a < 0 ? a + 360 : a;
}

} // namespace

bool homeZoneListed()
{
    const QString id = sunBase->homeTZid();
    return id == QLatin1String("UTC") || sunBase->tzdiff.strings.contains(id, Qt::CaseInsensitive);
}

QString zoneOffsetCaption(const QString& zoneId, const QString& zoneName, int offsetMinutes,
                          const QString& daylightNote)
{
    if (zoneId == QLatin1String("UTC"))
        return zoneName;
    QString s = gmtOffsetText(offsetMinutes);
    if (!daylightNote.isEmpty())
        s += QStringLiteral(" (") + daylightNote + QLatin1Char(')');
    return s;
}

QString placeZoneCaption(const QString& place, const QString& zoneName, int maxWidth,
                         const std::function<int(const QString&)>& widthOf)
{
    if (place.isEmpty())   // no home place yet: no dangling separator
        return zoneName;
    const QString whole = place + QStringLiteral("  -  ") + zoneName;
    return widthOf(whole) > maxWidth ? zoneName : whole;
}

Tanalogue::Tanalogue(QWidget* aowner) : QWidget(aowner)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

Tanalogue::~Tanalogue() = default;

double Tanalogue::hourAngle() const { return inDegrees(hour, 12); }
double Tanalogue::minuteAngle() const { return inDegrees(min, 60); }
double Tanalogue::secondAngle() const { return inDegrees(sec, 60); }

bool Tanalogue::tooSmall() const { return width() < kMinSize || height() < kMinSize; }

void Tanalogue::setTime(TDateTime t)
{
    ftime = t;
    int y = 0, mo = 0, d = 0, h = 0, m = 0, s = 0;
    if (dateMan) dateMan->DecodeDateTime(t, y, mo, d, h, m, s);
    hour = h + m / 60.0;
    min = m + s / 60.0;
    sec = s;
    // Set-up may have changed home, colours or font while the clock stood, or a new day begun:
    // the face follows at the next tick.
    if (!facebm.isNull() && !tooSmall() && !(faceKey() == fface))
        redrawface();
    else
        redrawHands();
}

QString Tanalogue::captionKey() const
{
    if (!sunBase) return QString();
    const QString zone = shownZoneName();
    const bool daylight = dateMan && dateMan->isDaylightSaving(zone, sunBase->gmt());
    return sunBase->homePlace + QLatin1Char('\n') + sunBase->homeTZid() + QLatin1Char('\n') + zone +
           QLatin1Char('\n') + QString::number(sunBase->homeTZdiff()) + (daylight ? QStringLiteral("\nDST") : QString());
}

Tanalogue::FaceKey Tanalogue::faceKey() const
{
    FaceKey k;
    k.captions = captionKey();
    k.page = pageColour();
    k.back = backcolour;
    k.dial = dialcolour;
    k.ring = redringcolour;
    if (sunBase) {
        k.font = sunBase->backFontcolour();
        k.moonSource = sunBase->data();
    }
    if (os) {
        k.face = os->fontname();
        k.dpi = os->fontDPI();
    }
    k.day = std::isfinite(ftime) ? int(std::floor(ftime)) : 0;
    return k;
}

TColor Tanalogue::pageColour() const
{
    if (map) return map->colour();
    return sunBase ? sunBase->backcolour : clBlack;
}

void Tanalogue::resizeEvent(QResizeEvent*)
{
    if (tooSmall()) return;
    const int w = roundEven(width() * kScale), h = roundEven(height() * kScale);
    bm = newBitmap(w, h, 32);
    facebm = newBitmap(w, h, 32);
    cx = w / 2;
    cy = h / 2;
    r = w * 0.43;
    redrawface();
}

void Tanalogue::redrawface()
{
    if (tooSmall() || facebm.isNull()) return;
    fface = faceKey();
    fhands = QRect();
    try {
        fillBitmap(facebm, pageColour());
        QPainter canvas(&facebm);
        canvas.setRenderHint(QPainter::Antialiasing);
        canvas.setRenderHint(QPainter::TextAntialiasing);
        drawDial(canvas);
        drawMoon(canvas);
        drawNumerals(canvas);
        drawCaptions(canvas);
    } catch (...) {
        // bad_alloc from the pictures and masks: the face keeps what was drawn, the hands go on
        qCInfo(lcClock) << "The clock face could not be drawn in full";
    }
    redrawHands();
}

void Tanalogue::drawDial(QPainter& canvas)
{
    QPen ring(qcol(redringcolour), 2);
    canvas.setPen(ring);
    canvas.setBrush(qcol(dialcolour == -1 ? Tos::FadeColour(clNavy, clWhite, 30) : dialcolour));
    canvas.drawEllipse(circleBox(cx, cy, roundEven(r)));
    canvas.setBrush(qcol(backcolour == -1 ? Tos::FadeColour(pageColour(), clBlack, 40) : backcolour));
    canvas.drawEllipse(circleBox(cx, cy, roundEven(0.74 * r)));

    canvas.setPen(QPen(QColor(255, 180, 180), 1));
    for (int i = 1; i <= 60; ++i) {
        const double a = 6.0 * i;
        canvas.drawLine(dialPoint(cx, cy, a, 0.74 * r), dialPoint(cx, cy, a, (i % 5 == 0 ? 0.79 : 0.77) * r));
    }
}

const QImage& Tanalogue::moonPicture()
{
    if (!sunBase || !sunBase->db) {
        fmoon = QImage();
        fmoonRead = false;
        return fmoon;
    }
    if (fmoonRead && fmoonSource == sunBase->data()) return fmoon;
    fmoonRead = true;
    fmoonSource = sunBase->data();
    fmoon = QImage();
    QByteArray blob;
    // BMP or JPEG, told apart by the first bytes
    if (!sunBase->db->getColumnBlob(QStringLiteral("ini"), QStringLiteral("blob"), QStringLiteral("`key` = 'moon'"),
                                    blob) ||
        blob.isEmpty() || !decodeImage(blob, fmoon)) {
        fmoon = QImage();
        qCInfo(lcClock) << "No moon picture in" << fmoonSource << "; the clock is drawn without it";
    }
    return fmoon;
}

void Tanalogue::drawMoon(QPainter& canvas)
{
    const QImage& moon = moonPicture();
    const int m = roundEven(0.7 * r);
    const int D = m + 4;
    const QRect box(cx - D, cy - D + 1, 2 * D, 2 * D);
    if (m <= 0) return;
    // The picture and its shading are made on a tile of the box and laid in through the round
    // clip, so nothing outside the moon's circle changes.
    QImage tile = facebm.copy(box);
    if (!moon.isNull()) {
        QPainter p(&tile);
        p.setBrush(canvas.brush());
        Tos::BitmapToBox(&p, moon, QRect(QPoint(0, 0), box.size()));
    }
    shadeMoon(tile, box.topLeft(), D);
    QPainterPath circle;
    circle.addEllipse(QPointF(cx, cy), m, m);
    canvas.save();
    canvas.setClipPath(circle);
    canvas.drawImage(box.topLeft(), tile);
    canvas.restore();
}

void Tanalogue::shadeMoon(QImage& tile, const QPoint& origin, int radius)
{
    if (!sunBase || !sunBase->sun || tile.format() != QImage::Format_RGB32) return;
    Tsun* sun = sunBase->sun;
    const double phase = sun->Phase();
    const int w = tile.width(), h = tile.height();
    // Eleven passes, each with the dark part of the disc a little further along the shading
    // angle; bit i of a pixel's pattern is set where it is dark in pass i.
    std::vector<quint16> pattern(size_t(w) * size_t(h), 0);
    QImage mask = newMono(w, h, true);
    Tpoints shape;
    double angle = 0;
    for (int i = 0; i <= 10; ++i) {
        fillBitmap(mask, clWhite);
        int x = cx - origin.x(), y = cy - origin.y();
        if (i == 0) {
            angle = sun->moonShade(shape, x, y, radius, phase);
        } else {
            x += roundEven(2 * i * std::cos(angle));
            y -= roundEven(2 * i * std::sin(angle));
            sun->moonShade(shape, x, y, radius, phase, angle);
        }
        raster::fillPolygon(mask, shape, {}, clBlack);
        for (int row = 0; row < h; ++row) {
            const uchar* bits = mask.constScanLine(row);
            quint16* p = pattern.data() + size_t(row) * w;
            for (int col = 0; col < w; ++col)
                if (!monoBit(bits, col)) p[col] |= quint16(1u << i);
        }
    }
    // Every pass tints 10 percent toward white where the pixel is lit and toward grey (128)
    // where it is dark, with the blend of Tblend::Tint; the passes are applied at once through a
    // table of the eleven blends for each pattern that occurs (a few dozen along the terminator).
    const int a = Tblend::opacity(10);
    std::unordered_map<quint16, std::array<uchar, 256>> tables;
    auto tableOf = [&](quint16 code) -> const std::array<uchar, 256>& {
        auto it = tables.find(code);
        if (it != tables.end()) return it->second;
        std::array<uchar, 256> t;
        for (int v = 0; v < 256; ++v) t[size_t(v)] = uchar(v);
        std::array<uchar, 256> target;
        for (int i = 0; i <= 10; ++i) {
            target.fill((code >> i) & 1 ? 128 : 255);
            raster::blendBytes(t.data(), target.data(), 256, a);
        }
        return tables.emplace(code, t).first->second;
    };
    quint16 last = pattern.empty() ? 0 : pattern[0];
    const std::array<uchar, 256>* t = &tableOf(last);
    for (int row = 0; row < h; ++row) {
        uchar* px = tile.scanLine(row);
        const quint16* p = pattern.data() + size_t(row) * w;
        for (int col = 0; col < w; ++col, px += 4) {
            if (p[col] != last) {
                last = p[col];
                t = &tableOf(last);
            }
            px[0] = (*t)[px[0]];
            px[1] = (*t)[px[1]];
            px[2] = (*t)[px[2]];
        }
    }
}

void Tanalogue::drawNumerals(QPainter& canvas)
{
    if (!os || !fontMan) return;
    const int dpi = os->fontDPI() > 0 ? os->fontDPI() : 96;
    canvas.setFont(makeFont(os->fontname(), roundEven(r / 7 * 96 / dpi)));
    canvas.setPen(Qt::white);
    setTextAlign(&canvas, TA_CENTER);
    for (int i = 1; i <= 12; ++i) {
        const QPoint p = dialPoint(cx, cy, i / 12.0 * 360, 0.88 * r);
        fontMan->VCentredText(&canvas, p.x(), p.y(), QString::number(i));
    }
}

void Tanalogue::drawCaptions(QPainter& canvas)
{
    fupper.clear();
    flower.clear();
    if (!os || !fontMan || !sunBase) return;
    canvas.setFont(makeFont(os->fontname(), roundEven(facebm.height() / 30.0)));
    canvas.setPen(qcol(sunBase->backFontcolour()));
    setTextAlign(&canvas, TA_CENTER);

    Tlocation home;
    home.name = sunBase->homePlace;
    const QString zone = shownZoneName();
    flower = placeZoneCaption(home.shownName(), zone, facebm.width(),
                              [&canvas](const QString& s) { return canvasTextWidth(&canvas, s); });
    fontMan->TopTextOut(&canvas, cx, cy + roundEven(1.04 * r), flower);

    const bool daylight = dateMan && dateMan->isDaylightSaving(zone, sunBase->gmt());
    fupper = zoneOffsetCaption(sunBase->homeTZid(), zone, sunBase->homeTZdiff(),
                               daylight ? os->wd(QStringLiteral("brivane"), QStringLiteral("Daylight saving")) : QString());
    fontMan->BaseTextOut(&canvas, cx, cy - roundEven(1.04 * r), fupper);
}

// One hand in a frame at the centre turned so that +y runs from the centre along the hand.
QRect Tanalogue::drawHand(QPainter& canvas, double degrees, int widthParameter, int knobParameter, TColor colour,
                          double length, bool second)
{
    const double k = height() / 400.0;
    const int w = roundEven(k * widthParameter), n = roundEven(k * knobParameter);
    const int f = roundEven(r * length), g = f - 8, l = roundEven(0.7 * g);
    const int e = second ? -roundEven(0.1 * r) : 0;
    const QColor c = qcol(colour);
    canvas.setPen(QPen(c, 1));
    canvas.setBrush(c);
    trans->move(&canvas, cx, cy, (degrees + 180) * d2r);
    canvas.drawLine(QPoint(0, g), QPoint(0, g + 8));
    const QPoint blade[] = {{-w, e}, {-w, l - 2 * w}, {0, l}, {w, l - 2 * w}, {w, e}};
    canvas.drawPolygon(blade, 5);
    canvas.drawEllipse(circleBox(0, 0, n));
    canvas.drawEllipse(circleBox(0, l, n));
    const int p = roundEven(0.8 * n);
    const QPoint pointer[] = {{0, g}, {p, l}, {-p, l}};
    canvas.drawPolygon(pointer, 3);
    if (second) canvas.drawRect(QRect(QPoint(-n, -roundEven(0.2 * r)), QPoint(n, e)));
    // everything above lies in this box of the hand's frame; the pen and the smoothed edges
    // reach a little beyond
    const int side = std::max({w, n, p});
    const int back = std::min({-n, e, second ? -roundEven(0.2 * r) : 0});
    const QRectF local(QPointF(-side, back), QPointF(side, std::max(g + 8, l + n)));
    const QRect box = canvas.worldTransform().mapRect(local).toAlignedRect().adjusted(-3, -3, 3, 3);
    trans->clear();
    return box;
}

// What the hands are drawn over: the face, or inside fhourBox the face with the hour hand.
template <class F>
void Tanalogue::overBase(int y, int x0, int x1, bool withHour, F&& f) const
{
    const auto* face = reinterpret_cast<const quint32*>(facebm.constScanLine(y));
    const QRect& h = fhourBox;
    if (!withHour || fhourbm.isNull() || y < h.top() || y > h.bottom() || x1 < h.left() || x0 > h.right()) {
        f(face + x0, x0, x1);
        return;
    }
    if (x0 < h.left()) f(face + x0, x0, h.left() - 1);
    const int a = std::max(x0, h.left()), b = std::min(x1, h.right());
    f(reinterpret_cast<const quint32*>(fhourbm.constScanLine(y - h.top())) + (a - h.left()), a, b);
    if (x1 > h.right()) f(face + h.right() + 1, h.right() + 1, x1);
}

void Tanalogue::differences(const QRect* boxes, int n, bool withHour, std::vector<Run>& out) const
{
    out.clear();
    QRect all;
    for (int i = 0; i < n; ++i) all |= boxes[i];
    all &= bm.rect();
    // Unchanged gaps this short are taken into the run: fewer, longer runs cost less than the
    // few pixels copied and scaled again.
    constexpr int kGap = 8;
    constexpr int kBlock = 32;
    std::array<std::pair<int, int>, 8> spans;
    for (int y = all.top(); y <= all.bottom(); ++y) {
        int m = 0;
        for (int i = 0; i < n && m < int(spans.size()); ++i) {
            const QRect b = boxes[i] & bm.rect();
            if (y >= b.top() && y <= b.bottom()) spans[size_t(m++)] = {b.left(), b.right()};
        }
        std::sort(spans.begin(), spans.begin() + m);
        const auto* now = reinterpret_cast<const quint32*>(bm.constScanLine(y));
        int start = -1, end = -1;   // the open run
        const auto scan = [&](const quint32* base, int x, int last) {
            base -= x;   // indexed by column below
            while (x <= last) {
                // most of a hand's box is what lies under it: equal blocks are passed over whole
                const int block = std::min(kBlock, last - x + 1);
                if (std::memcmp(now + x, base + x, size_t(block) * 4) == 0) {
                    x += block;
                    continue;
                }
                for (const int e = x + block; x < e; ++x) {
                    if (now[x] == base[x]) continue;
                    if (start >= 0 && x - end > kGap) {
                        out.push_back({y, start, end});
                        start = -1;
                    }
                    if (start < 0) start = x;
                    end = x;
                }
            }
        };
        int scanned = -1;           // the boxes overlap: each column is looked at once
        for (int k = 0; k < m; ++k) {
            const int first = std::max(spans[size_t(k)].first, scanned + 1), last = spans[size_t(k)].second;
            if (first <= last) overBase(y, first, last, withHour, scan);
            scanned = std::max(scanned, last);
        }
        if (start >= 0) out.push_back({y, start, end});
    }
}

bool Tanalogue::rescale(std::initializer_list<const std::vector<Run>*> changes, QRect& changed)
{
    // Tos::BitmapToBox scales bm to the whole of shown only when the proportions agree (its rule)
    const int sw = bm.width(), sh = bm.height(), w = shown.width(), h = shown.height();
    const bool fills = double(w) / h >= double(sw) / sh ? roundEven(double(sw) * h / sh) == w
                                                         : roundEven(double(sh) * w / sw) == h;
    if (!fills) return false;
    if (fscale.from() != bm.size() || fscale.to() != shown.size()) fscale = TsmoothScale(bm.size(), shown.size());
    if (!fscale.covers(bm, shown)) return false;
    frows.resize(size_t(h));
    int top = h, bottom = -1, left = w, right = -1;
    for (const std::vector<Run>* runs : changes)
        for (const Run& run : *runs) {
            int y0, y1, x0, x1;
            fscale.reachY(run.y, run.y, y0, y1);
            fscale.reachX(run.x0, run.x1, x0, x1);
            for (int y = y0; y <= y1; ++y) frows[size_t(y)].emplace_back(x0, x1);
            top = std::min(top, y0);
            bottom = std::max(bottom, y1);
            left = std::min(left, x0);
            right = std::max(right, x1);
        }
    for (int y = top; y <= bottom; ++y) {
        auto& spans = frows[size_t(y)];
        std::sort(spans.begin(), spans.end());
        for (size_t i = 0; i < spans.size();) {
            int x0 = spans[i].first, x1 = spans[i].second;
            for (++i; i < spans.size() && spans[i].first <= x1 + 1; ++i) x1 = std::max(x1, spans[i].second);
            fscale.scaleRow(bm, shown, y, x0, x1);
        }
        spans.clear();
    }
    changed = top <= bottom ? QRect(QPoint(left, top), QPoint(right, bottom)) : QRect();
    return true;
}

void Tanalogue::redrawHands()
{
    if (tooSmall() || bm.isNull() || facebm.size() != bm.size()) return;
    QRect changed = rect();
    try {
        const bool whole = fhands.isEmpty();
        const QRect old = fhands.intersected(bm.rect());
        // The hour hand moves once a minute: the face with it drawn is kept in its box (fhourbm)
        // and the other hands are drawn over that.
        const bool newHour = whole || fhourbm.isNull() || hour != fhourAt;
        if (whole) {
            std::memcpy(bm.bits(), facebm.constBits(), size_t(facebm.sizeInBytes()));
        } else {
            // bm is the face with the last hands: only where they differ from it is put back
            for (const Run& run : fruns)
                overBase(run.y, run.x0, run.x1, true, [&](const quint32* from, int x0, int x1) {
                    std::memcpy(bm.scanLine(run.y) + x0 * 4, from, size_t(x1 - x0 + 1) * 4);
                });
            if (newHour)
                for (const Run& run : fhourRuns)
                    std::memcpy(bm.scanLine(run.y) + run.x0 * 4, facebm.constScanLine(run.y) + run.x0 * 4,
                                size_t(run.x1 - run.x0 + 1) * 4);
        }
        fhands = QRect();
        QRect boxes[3];
        std::vector<Run> hourRuns;   // where the face with the new hour hand differs from the face
        if (newHour) {
            fhourbm = QImage();
            {
                QPainter canvas(&bm);
                canvas.setRenderHint(QPainter::Antialiasing);
                boxes[0] = drawHand(canvas, hour / 12 * 360, 6, 14, clBlack, 0.6, false).intersected(bm.rect());
            }
            differences(boxes, 1, false, hourRuns);
            fhourbm = bm.copy(boxes[0]);
            fhourBox = boxes[0];
            fhourAt = hour;
        } else {
            boxes[0] = fhourBox;
        }
        {
            QPainter canvas(&bm);
            canvas.setRenderHint(QPainter::Antialiasing);
            boxes[1] = drawHand(canvas, min / 60 * 360, 4, 8, clBlack, 0.79, false);
            boxes[2] = drawHand(canvas, sec / 60.0 * 360, 1, 4, clRed, 0.9, true);
        }
        std::vector<Run> runs;
        differences(boxes + 1, 2, true, runs);
        fhands = (boxes[0] | boxes[1] | boxes[2]).intersected(bm.rect());
        if (shown.size() != size()) {
            shown = newBitmap(width(), height(), 32);
        } else if (!whole && rescale({&fruns, &runs, &fhourRuns, &hourRuns}, changed)) {
            // shown follows the pixels the hands changed, as a whole scale would give them (the
            // old hour hand's and the new one's only when it moved)
            fruns.swap(runs);
            if (newHour) fhourRuns.swap(hourRuns);
            update(changed);
            return;
        } else if (!whole) {
            // the part of the control the old and the new hands fall in, by the scale, two pixels wider
            const QRect src = old | fhands;
            const double kx = double(width()) / bm.width(), ky = double(height()) / bm.height();
            changed = QRect(QPoint(int(std::floor(src.left() * kx)) - 2, int(std::floor(src.top() * ky)) - 2),
                            QPoint(int(std::ceil((src.right() + 1) * kx)) + 2, int(std::ceil((src.bottom() + 1) * ky)) + 2))
                          .intersected(rect());
        }
        fruns.swap(runs);
        if (newHour) fhourRuns.swap(hourRuns);
        QPainter p(&shown);
        Tos::BitmapToBox(&p, bm, shown.rect());
    } catch (...) {
        // bad_alloc from the copies: the last picture stays up
        qCInfo(lcClock) << "The clock hands could not be drawn";
        fhands = QRect();
        fhourbm = QImage();
        return;
    }
    update(changed);
}

void Tanalogue::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (shown.isNull())
        p.fillRect(rect(), qcol(pageColour()));
    else
        p.drawImage(0, 0, shown);
}

void Tanalogue::mouseReleaseEvent(QMouseEvent* event)
{
    if (map) map->click(event->button() == Qt::LeftButton);
}
