// The service object's drawing and colour helpers.
#include "i_base.h"
#include "i_Font.h"
#include "bmpcodec.h"
#include "i_smoothscale.h"

#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPicture>
#include <QRadioButton>
#include <QTableWidget>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

QColor qcolour(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

bool isNoColour(TColor c) { return c < 0 || c == clNone; }

// A Windows rectangle (left, top, right, bottom; right and bottom exclusive).
QRect winRect(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

// Lines as the Windows canvas draws them: aliased, in the pen of the canvas.
void line(QPainter* p, int x1, int y1, int x2, int y2) { p->drawLine(x1, y1, x2, y2); }

void scaleFont(QWidget* w, double ratio, const QString& name)
{
    QFont f = w->font();
    QFont n = name.isEmpty() ? f : makeFont(name);
    if (f.pixelSize() > 0)
        n.setPixelSize(std::max(1, roundEven(f.pixelSize() * ratio)));
    else if (f.pointSizeF() > 0)
        n.setPointSize(std::max(1, roundEven(f.pointSizeF() * ratio)));
    n.setWeight(f.weight());
    n.setItalic(f.italic());
    w->setFont(n);
}

void takeParentColour(QWidget* w)
{
    if (!w->parentWidget())
        return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, w->parentWidget()->palette().color(QPalette::Window));
    w->setPalette(pal);
}

}  // namespace

// ---- colours ----

TColor Tos::FadeColour(TColor original, TColor target, double percent)
{
    if (isNoColour(original))
        return original;
    if (target < 0)
        return -1;
    if (target == clNone)
        return clNone;
    if (!(percent >= 0))   // below 0 or not a number
        percent = 0;
    if (percent > 100)
        percent = 100;
    auto channel = [percent](int o, int t) {
        const int v = roundEven((t - o) * percent / 100 + o);
        return std::clamp(v, 0, 255);
    };
    return RGB(channel(GetRValue(original), GetRValue(target)), channel(GetGValue(original), GetGValue(target)),
               channel(GetBValue(original), GetBValue(target)));
}

TColor Tos::levelcolour(double level) const { return FadeColour(baseColourHigh, basecolour, level * 3); }

TColor Tos::SmoothenColour(const QImage* bm, double x, double y, bool continuous)
{
    if (!bm || bm->isNull())
        return clWhite;
    const int w = bm->width(), h = bm->height();
    if (!(x >= 0 && x < w && y >= 0 && y < h))
        return clWhite;
    const int c = int(std::floor(x)), d = int(std::floor(y));
    const double e = x - c, f = y - d;
    auto col = [&](int i) { return i < 0 ? (continuous ? w - 1 : 0) : i >= w ? (continuous ? 0 : w - 1) : i; };
    auto row = [&](int j) { return j < 0 ? (continuous ? h - 1 : 0) : j >= h ? (continuous ? 0 : h - 1) : j; };
    const struct {
        int x, y;
        double weight;
    } samples[4] = {{c, d, (1 - f) * (1 - e)}, {c + 1, d, (1 - f) * e}, {c, d + 1, f * (1 - e)}, {c + 1, d + 1, f * e}};
    long sr = 0, sg = 0, sb = 0;
    double total = 0;
    for (const auto& s : samples) {
        const QRgb px = bm->pixel(col(s.x), row(s.y));
        sr += roundEven(qRed(px) * s.weight);
        sg += roundEven(qGreen(px) * s.weight);
        sb += roundEven(qBlue(px) * s.weight);
        total += s.weight;
    }
    if (total <= 0)
        return clWhite;
    auto ch = [total](long sum) { return std::min(255, roundEven(sum / total)); };
    return RGB(ch(sr), ch(sg), ch(sb));
}

// ---- pens ----

QPen Tos::dottedpen(TColor colour)
{
    // A width of 0 makes a cosmetic one-pixel pen. The pattern of one unit on and one unit off
    // then gives alternating single dots.
    QPen pen(qcolour(colour), 0, Qt::CustomDashLine, Qt::FlatCap);
    pen.setDashPattern({1, 1});
    return pen;
}

QPen Tos::dottedpen(TColor colour, int width, int gap)
{
    // A width below 1 becomes 1. A gap of zero or less gives a solid pen of that width instead of
    // a dashed one.
    const int w = std::max(1, width);
    if (gap <= 0)
        return QPen(qcolour(colour), w, Qt::SolidLine, Qt::FlatCap);
    QPen pen(qcolour(colour), w, Qt::CustomDashLine, Qt::FlatCap);
    // Qt measures dash patterns in pen widths, so dividing by w turns pixels into those units.
    // Width 3 and gap 6 give the pattern {1, 2}, which draws a 3-pixel dash followed by a 6-pixel
    // space.
    pen.setDashPattern({double(std::max(1, width)) / w, double(gap) / w});   // in units of the width
    return pen;
}

// Gives one-pixel dashes separated by gap pixels, or a solid line when gap is zero or less.
QPen Tos::dottedpensparse(TColor colour, int gap) { return dottedpen(colour, 1, gap); }

// Width 0 makes a cosmetic pen, one pixel wide whatever the painter's scale.
QPen Tos::solidpen(TColor colour) { return QPen(qcolour(colour), 0, Qt::SolidLine); }

// ---- marks and text ----

void Tos::tick(QPainter* canvas, int x, int y) const
{
    // The mark is drawn three times, also one pixel above and one pixel below, so its stroke is
    // three pixels tall. Its shape comes from offsets that gp computes from x and y.
    for (int dy : {0, -1, 1}) {
        const QPoint pts[3] = {{x, y + dy + gp(7)}, {x + gp(2), y + dy + gp(9)}, {x + gp(7), y + dy + gp(1)}};
        canvas->drawPolyline(pts, 3);
    }
}

void Tos::anchor(QPainter* canvas, int x, int y)
{
    // Unlike tick, the anchor uses fixed pixel offsets, so it always has one size. It is built
    // from a vertical stem, a five-point arc near the bottom and two horizontal bars near the top.
    line(canvas, x, y - 8, x, y + 10);
    const QPoint arc[5] = {{x - 7, y + 5}, {x - 5, y + 7}, {x, y + 8}, {x + 5, y + 7}, {x + 8, y + 5}};
    canvas->drawPolyline(arc, 5);
    line(canvas, x - 6, y - 4, x + 6, y - 4);
    line(canvas, x - 1, y - 8, x + 2, y - 8);
}

int Tos::TextWidthBracket(QPainter* canvas, const QString& value, const QString& bracketvalue)
{
    // Measures the same strings TextOutBracket draws, including "  [" and "]", so callers can size
    // a column for it. An empty bracket value adds nothing.
    int w = canvasTextWidth(canvas, value);
    if (!bracketvalue.isEmpty())
        w += canvasTextWidth(canvas, QStringLiteral("  [") + bracketvalue + QLatin1Char(']'));
    return w;
}

void Tos::TextOutBracket(QPainter* canvas, int x, int y, const QString& value, const QString& bracketvalue)
{
    if (bracketvalue.isEmpty()) {
        canvasTextOut(canvas, x, y, value);
        return;
    }
    // The three pieces are placed side by side from explicit x positions, so alignment is set to
    // left-top while drawing and restored afterwards. Of the caller's alignment only centring is
    // honoured, by moving x back half the total width: widths 40, 20 and 4 shift x by 32.
    const int align = textAlign(canvas);
    setTextAlign(canvas, TA_LEFT | TA_TOP);
    // The pen colour is saved so the closing bracket can return to it after the blue bracket
    // value.
    const QColor colour = canvas->pen().color();
    const QString first = value + QStringLiteral("  [");
    const int w1 = canvasTextWidth(canvas, first);
    const int w2 = canvasTextWidth(canvas, bracketvalue);
    const int w3 = canvasTextWidth(canvas, QStringLiteral("]"));
    if ((align & TA_CENTER) == TA_CENTER)
        x -= roundEven((w1 + w2 + w3) / 2.0);
    canvasTextOut(canvas, x, y, first);
    QPen pen = canvas->pen();
    pen.setColor(qcolour(clBlue));
    canvas->setPen(pen);
    canvasTextOut(canvas, x + w1, y, bracketvalue);
    pen.setColor(colour);
    canvas->setPen(pen);
    canvasTextOut(canvas, x + w1 + w2, y, QStringLiteral("]"));
    setTextAlign(canvas, align);
}

void Tos::textOut(QPainter* canvas, int x, int y, const QString& s) { canvasTextOut(canvas, x, y, s); }

void Tos::textOutMultiline(QPainter* canvas, int x, int y, const QString& s)
{
    QStringList lines;
    QString current;
    for (QChar c : s) {
        // Both a carriage return and '|' end a line. An empty piece between two breaks stays as a
        // blank line, but an empty tail after the last break is dropped, so "a|b|" draws two
        // lines.
        if (c == QLatin1Char('\r') || c == QLatin1Char('|')) {
            lines << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        lines << current;
    // abs is used because a font height may be stored as a negative number. Each line moves down
    // one full font height.
    const int step = std::abs(fontHeightPx(canvas));
    for (const QString& l : lines) {
        canvasTextOut(canvas, x, y, l);
        y += step;
    }
}

void Tos::CharOut(QPainter* canvas, const QString& fontname, int x, int y, quint16 code)
{
    // Only the font name is swapped and put back. The transparent background mode set here stays
    // on the canvas after the call.
    const QString saved = fontName(canvas);
    setFontName(canvas, fontname);
    canvas->setBackgroundMode(Qt::TransparentMode);
    canvasTextOut(canvas, x, y, QString(QChar(code)));
    setFontName(canvas, saved);
}

void Tos::CharOut(QPainter* canvas, int x, int y, quint16 code)
{
    CharOut(canvas, QStringLiteral("Arial"), x, y, code);
}

void Tos::setTextHeight(QPainter* canvas, int h)
{
    const QString name = fontName(canvas);
    double factor = 1.0;
    // Faces not listed keep a factor of 1. The listed faces each get a fixed enlargement.
    if (name == QLatin1String("Arial"))
        factor = 1.1;
    else if (name == QLatin1String("Times New Roman"))
        factor = 1.18;
    else if (name == QLatin1String("Webdings") || name == QLatin1String("Wingdings"))
        factor = 1.06;
    // The font is first set to height -1000 so its metrics are read at a large size. Subtracting
    // the descent from 1000 leaves the part above the baseline, which h must fill. With a descent
    // of 212, capBox is 788, and h = 20 in Arial gives -roundEven(20 * 1000 / 788 * 1.1) = -28.
    setFontHeight(canvas, -1000);
    // ascent less the internal leading: the em less the descent
    const double capBox = 1000 - QFontMetricsF(canvas->font(), canvas->device()).descent();
    // A descent of 1000 or more leaves the font at the probe height of -1000.
    if (capBox > 0)
        setFontHeight(canvas, -roundEven(h * 1000 / capBox * factor));
}

// ---- pictures in boxes ----

void Tos::BitmapToBox(QPainter* canvas, const QImage& bm, const QRect& box, QRect& used, int bmwidth, int bmheight)
{
    const int a = box.width(), b = box.height();
    // used starts as an empty rectangle at the box's corner. It stays that way whenever there is
    // nothing to draw.
    used = QRect(box.topLeft(), QSize(0, 0));
    if (a <= 0 || b <= 0 || bmwidth <= 0 || bmheight <= 0 || bm.isNull())
        return;
    const int l = box.x(), t = box.y(), r = l + a, btm = t + b;
    int dw, dh;
    QPoint offset;
    const QBrush brush = canvas->brush();
    // The picture is fitted whole and keeps its shape. When the box is relatively wider, the
    // heights match and the sides get margins; otherwise the widths match and the top and bottom
    // get margins. For a 200x100 box and a 100x100 picture, dw = 100 and margin = 50, so 50-pixel
    // bands on the left and right are filled with the canvas's current brush, and used becomes
    // 100x100 at 50 pixels in.
    if (double(a) / b >= double(bmwidth) / bmheight) {
        dh = b;
        dw = roundEven(double(bmwidth) * b / bmheight);
        const int margin = (a - dw) / 2;
        if (margin > 0) {
            canvas->fillRect(winRect(l, t, l + margin, btm), brush);
            canvas->fillRect(winRect(r - margin, t, r, btm), brush);
        }
        offset = QPoint(margin, 0);
    } else {
        dw = a;
        dh = roundEven(double(bmheight) * a / bmwidth);
        const int margin = (b - dh) / 2;
        if (margin > 0) {
            canvas->fillRect(winRect(l, t, r, t + margin), brush);
            canvas->fillRect(winRect(l, btm - margin, r, btm), brush);
        }
        offset = QPoint(0, margin);
    }
    used = QRect(box.topLeft() + offset, QSize(dw, dh));
    if (dw <= 0 || dh <= 0)
        return;
    // halftone: an averaging scale, then a plain copy
    // The part used, read in place: a copy of a large source would cost more than the scale.
    const int pw = std::min(bmwidth, bm.width()), ph = std::min(bmheight, bm.height());
    QImage part = bm;
    if (pw != bm.width() || ph != bm.height()) {
        // A QImage built over constBits shares the source's memory without copying it, so the line
        // stride stays at bm.bytesPerLine. The colour table, pixel ratio and resolution are copied
        // across because this constructor carries none of them.
        part = QImage(bm.constBits(), pw, ph, bm.bytesPerLine(), bm.format());
        part.setColorTable(bm.colorTable());
        part.setDevicePixelRatio(bm.devicePixelRatio());
        part.setDotsPerMeterX(bm.dotsPerMeterX());
        part.setDotsPerMeterY(bm.dotsPerMeterY());
    }
    // An image that already has the target size is drawn as it is, without scaling.
    const QImage scaled = part.size() == QSize(dw, dh) ? part : TsmoothScale::smoothScaled(part, QSize(dw, dh));
    const QPainter::CompositionMode mode = canvas->compositionMode();
    // Source mode writes the scaled pixels unchanged, alpha included, instead of blending them
    // over what was there. The caller's mode is put back afterwards.
    canvas->setCompositionMode(QPainter::CompositionMode_Source);
    canvas->drawImage(used.topLeft(), scaled);
    canvas->setCompositionMode(mode);
}

void Tos::BitmapToBox(QPainter* canvas, const QImage& bm, const QRect& box, QRect& used)
{
    BitmapToBox(canvas, bm, box, used, bm.width(), bm.height());
}

void Tos::BitmapToBox(QPainter* canvas, const QImage& bm, const QRect& box, int bmwidth, int bmheight)
{
    QRect used;
    BitmapToBox(canvas, bm, box, used, bmwidth, bmheight);
}

void Tos::BitmapToBox(QPainter* canvas, const QImage& bm, const QRect& box)
{
    QRect used;
    BitmapToBox(canvas, bm, box, used, bm.width(), bm.height());
}

namespace {
// A graphic painted onto the shared scratch bitmap (made on first use) over white.
template <class Paint>
const QImage& onWhiteStrip(QImage*& strip, QSize size, Paint paint)
{
    // The image object is created once and kept through the given pointer. Each call replaces its
    // contents with a fresh white RGB32 image of the requested size.
    if (!strip)
        strip = new QImage();
    *strip = QImage(size, QImage::Format_RGB32);
    strip->fill(Qt::white);
    {
        // The painter lives in its own block so that it ends, and finishes its painting, before
        // the image is returned.
        QPainter p(strip);
        paint(p);
    }
    // The returned reference stays valid only until the next call reuses the same strip.
    return *strip;
}
}  // namespace

void Tos::GraphicToBox(QPainter* canvas, const QImage& g, const QRect& box)
{
    if (g.isNull())
        return;
    // Drawing onto white first means transparent parts of g appear white in the box.
    BitmapToBox(canvas, onWhiteStrip(stripBM, g.size(), [&](QPainter& p) { p.drawImage(0, 0, g); }), box);
}

void Tos::GraphicToBox(QPainter* canvas, const QPicture& g, const QRect& box)
{
    const QRect r = g.boundingRect();
    if (r.isEmpty())
        return;
    // The picture's bounding rectangle may not start at the origin, so it is drawn shifted by
    // -topLeft to land inside the strip.
    BitmapToBox(canvas, onWhiteStrip(stripBM, r.size(), [&](QPainter& p) { p.drawPicture(-r.topLeft(), g); }), box);
}

void Tos::MetafileToBox(QPainter* canvas, const QPicture& emf, const QRect& box)
{
    const QRect r = emf.boundingRect();
    const int a = box.width(), b = box.height();
    if (a <= 0 || b <= 0 || r.isEmpty())
        return;
    // the picture's size in hundredths of a millimetre
    const double mw = r.width() * 2540.0 / std::max(1, emf.logicalDpiX());
    const double mh = r.height() * 2540.0 / std::max(1, emf.logicalDpiY());
    const int l = box.x(), t = box.y(), rr = l + a, btm = t + b;
    const QBrush brush = canvas->brush();
    QRect inner = box;
    // The fit works as in BitmapToBox, but the picture is drawn as vectors into inner. A 960x480
    // picture at 96 dpi gives mw = 25400 and mh = 12700. In a 300x300 box the else branch finds
    // margin (300 - 150) / 2 = 75, so inner is 300x150 starting 75 pixels below the top.
    if (double(a) / b >= mw / mh) {
        const int margin = (a - roundEven(mw * b / mh)) / 2;
        if (margin > 0) {
            canvas->fillRect(winRect(l, t, l + margin, btm), brush);
            canvas->fillRect(winRect(rr - margin, t, rr, btm), brush);
            inner = winRect(l + margin, t, rr - margin, btm);
        }
    } else {
        const int margin = (b - roundEven(mh * a / mw)) / 2;
        if (margin > 0) {
            canvas->fillRect(winRect(l, t, rr, t + margin), brush);
            canvas->fillRect(winRect(l, btm - margin, rr, btm), brush);
            inner = winRect(l, t + margin, rr, btm - margin);
        }
    }
    canvas->save();
    canvas->translate(inner.topLeft());
    // Translating and then scaling maps the picture's bounding rectangle exactly onto inner. save
    // and restore put the caller's transform back.
    canvas->scale(double(inner.width()) / r.width(), double(inner.height()) / r.height());
    canvas->drawPicture(-r.topLeft(), emf);
    canvas->restore();
}

// ---- fills and tests ----

void Tos::NullFill(QPainter* canvas, const QRect& box, TColor colour, TColor backColour)
{
    // A solid background goes down first, then a cross-hatch in colour over it.
    canvas->fillRect(box, qcolour(backColour));
    canvas->fillRect(box, QBrush(qcolour(colour), Qt::CrossPattern));
    // The brush is left solid in colour on the canvas, so what the caller draws next uses it.
    canvas->setBrush(QBrush(qcolour(colour), Qt::SolidPattern));
}

void Tos::NullFill(QPainter* canvas, const QRect& box) { NullFill(canvas, box, 0xFFF0E1, 0xFFFAF0); }

void Tos::PaleFill(QPainter* canvas, const QRect& box) { NullFill(canvas, box, 0xF5F5F5, 0xFFFFFF); }

bool Tos::PtInRect(const QRect& rect, int x, int y)
{
    // Right and bottom edges are exclusive, as in winRect: the rectangle (0,0,10,10) holds x = 9
    // but not x = 10.
    return x >= rect.x() && x < rect.x() + rect.width() && y >= rect.y() && y < rect.y() + rect.height();
}

int Tos::hitbox(const QRect& box, int x, int y, int snap, int& cursor)
{
    const int l = box.x(), t = box.y(), r = l + box.width(), b = t + box.height();
    int result = 0;
    // Each edge owns a band reaching snap pixels to either side of it. The bits are 1 for top, 2
    // for left, 4 for bottom, 8 for right and 512 for inside the box proper; a corner sets two
    // edge bits. For box (0,0,100,50) with snap 3, the point (1,1) gives 1 + 2 + 512 = 515,
    // (50,25) gives 512 and (101,25) gives 8.
    if (PtInRect(winRect(l - snap, t - snap, r + snap, b + snap), x, y)) {
        if (PtInRect(winRect(l - snap, t - snap, l + snap, b + snap), x, y))
            result += 2;
        if (PtInRect(winRect(r - snap, t - snap, r + snap, b + snap), x, y))
            result += 8;
        if (PtInRect(winRect(l - snap, t - snap, r + snap, t + snap), x, y))
            result += 1;
        if (PtInRect(winRect(l - snap, b - snap, r + snap, b + snap), x, y))
            result += 4;
        if (PtInRect(box, x, y))
            result += 512;
    }
    // The cursor code follows the edge bits with 512 masked off. Inside alone gives -22, a top or
    // bottom edge -7, a left or right edge -9, the top-left and bottom-right corners -8, the other
    // two corners -6, and anything else, outside included, 0.
    if (result == 512) {
        cursor = -22;
    } else {
        switch (result & ~512) {
        case 1:
        case 4: cursor = -7; break;
        case 2:
        case 8: cursor = -9; break;
        case 1 + 2:
        case 4 + 8: cursor = -8; break;
        case 2 + 4:
        case 1 + 8: cursor = -6; break;
        default: cursor = 0; break;
        }
    }
    return result;
}

int Tos::hitbox(const QRect& box, int x, int y, int snap)
{
    int cursor;
    return hitbox(box, x, y, snap, cursor);
}

void Tos::polygon(QPainter* canvas, const Tpoints& a, const TiList& polys)
{
    if (a.empty())
        return;
    // With more than one count, a is read as consecutive rings, and polys gives each ring's point
    // count. Reading stops at the first count that is zero, negative or runs past the points, and
    // the rings built so far are kept. Odd-even filling makes a ring inside another a hole. With
    // no counts or a single count, the whole list is drawn as one polygon.
    if (polys.size() > 1) {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        size_t at = 0;
        for (int n : polys) {
            if (n <= 0 || at + size_t(n) > a.size())
                break;
            QPolygon ring(n);
            for (int i = 0; i < n; ++i)
                ring[i] = a[at + size_t(i)];
            path.addPolygon(ring);
            // closeSubpath ends each ring so the next one starts a separate figure.
            path.closeSubpath();
            at += size_t(n);
        }
        canvas->drawPath(path);
    } else {
        canvas->drawPolygon(a.data(), int(a.size()), Qt::OddEvenFill);
    }
}

void Tos::Ellipse(QPainter* canvas, int x1, int y1, int x2, int y2)
{
    if (!canvas)
        return;
    // The corners may arrive in any order. They are sorted so that x1, y1 is the top-left.
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    const QPen pen = canvas->pen();
    // w is the pen width rounded: at least 1 for a visible pen and 0 for no pen. h is half of w
    // rounded down, the distance the pen reaches outside the corners at the top-left.
    const int w = pen.style() == Qt::NoPen ? 0 : std::max(1, roundEven(pen.widthF()));
    const int h = w / 2;
    // The area the ellipse and its pen cover, in the canvas's coordinates.
    const qint64 aw = qint64(x2) + w - x1, ah = qint64(y2) + w - y1;
    const qint64 ax = qint64(x1) - h, ay = qint64(y1) - h;

    // Drawn at double size into the scratch bitmap over a copy of the background, then scaled
    // back: that needs the canvas's pixels in memory, reached without turning or scaling, and a
    // size worth the copying. Anything else gets a smooth ellipse drawn directly.
    QPaintDevice* dev = canvas->device();
    const QTransform t = canvas->combinedTransform();
    // The direct path is taken unless all of these hold: the device is a QImage, the transform is
    // a pure whole-pixel translation, the area is 1 to 2048 pixels each way, and its coordinates
    // lie within 2^28.
    const bool direct = !dev || dev->devType() != QInternal::Image || t.type() > QTransform::TxTranslate
        || t.dx() != std::trunc(t.dx()) || t.dy() != std::trunc(t.dy()) || aw <= 0 || ah <= 0 || aw > 2048
        || ah > 2048 || std::abs(ax) > (1 << 28) || std::abs(ay) > (1 << 28);
    if (direct) {
        // the pen runs along the ellipse through the centres of the outer pixels
        const double off = w / 2.0 - h;
        const bool aa = canvas->testRenderHint(QPainter::Antialiasing);
        // Antialiasing is forced on for this draw, and the caller's setting is restored
        // afterwards.
        canvas->setRenderHint(QPainter::Antialiasing, true);
        canvas->drawEllipse(QRectF(QPointF(x1 + off, y1 + off), QPointF(x2 + off, y2 + off)));
        canvas->setRenderHint(QPainter::Antialiasing, aa);
        return;
    }

    const QRect area{int(ax), int(ay), int(aw), int(ah)};
    // The device was checked above to be a QImage, which is what lets it be read as one here.
    const QImage& target = *static_cast<QImage*>(dev);
    QImage local;
    QImage* e = os ? os->ebm : &local;
    if (os && !e)
        e = os->ebm = new QImage();
    const QSize twice(int(2 * aw), int(2 * ah));
    // The image is remade only when its size or format differs, so repeated ellipses of the same
    // size reuse it.
    if (e->size() != twice || e->format() != QImage::Format_ARGB32_Premultiplied)
        *e = QImage(twice, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(e);
        // the background, each pixel made four (what lies off the canvas stays clear)
        const QRect from = area.translated(int(t.dx()), int(t.dy()));
        if (!target.rect().contains(from))
            e->fill(Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // Source composition copies the background in unblended and doubled in each direction. The
        // pen and brush then paint over it with normal blending.
        p.drawImage(QRect(QPoint(0, 0), twice), target, from);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QPen big = pen;
        // At double size the pen is doubled too and made non-cosmetic so it scales with the
        // drawing. The ellipse is inset by w, half the doubled width, so the stroke stays inside
        // the image.
        big.setWidthF(2.0 * w);
        big.setCosmetic(false);
        p.setPen(big);
        p.setBrush(canvas->brush());
        p.drawEllipse(QRectF(w, w, twice.width() - 2.0 * w, twice.height() - 2.0 * w));
    }
    // halftone: an averaging scale, then a plain copy
    const QPainter::CompositionMode mode = canvas->compositionMode();
    canvas->setCompositionMode(QPainter::CompositionMode_Source);
    // Smooth scaling averages each 2x2 block back to one pixel. Source mode then writes the
    // result, background included, straight onto the canvas.
    canvas->drawImage(area.topLeft(), e->scaled(area.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    canvas->setCompositionMode(mode);
}

// ---- bitmaps and controls ----

void Tos::SaveBitmap(const QImage& bm, QByteArray& mem) { mem = writeBmp(bm); }

namespace {

// Whether a class carries the given name: its own name without the namespace, in any case (a
// class name is an identifier, and identifiers are not told apart by case).
bool classNamed(const char* qualified, const char* name)
{
    // Only the part after the last "::" is compared, so "ns::TEditPlus" matches "teditplus". A
    // name without "::" is compared whole.
    const QByteArray full(qualified);
    const int cut = full.lastIndexOf("::");
    return full.mid(cut < 0 ? 0 : cut + 2).compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

void Tos::RescaleControl(QWidget* win)
{
    // An old magnification of zero would make the ratio infinite, so nothing is done.
    if (!win || oldmagnification == 0)
        return;
    // With ffontMagnification 1.5 and oldmagnification 1.0 the ratio is 1.5.
    const double ratio = ffontMagnification / oldmagnification;
    const QObjectList& kids = win->children();
    // Children are walked from last to first. Separate windows among them are skipped, and every
    // other child widget is descended into after its own adjustment.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        if (!w || w->isWindow())
            continue;
        const QMetaObject* mo = w->metaObject();
        const char* cls = mo->className();
        // Combo boxes are matched with qobject_cast, which includes subclasses. The label, list,
        // table, check box and radio button cases compare the exact meta-object, so their
        // subclasses get no adjustment beyond the descent into their children.
        if (qobject_cast<QComboBox*>(w)) {
            // combo boxes that keep an item height publish it as the property "itemHeight"
            const QVariant ih = w->property("itemHeight");
            if (ih.isValid())
                w->setProperty("itemHeight", roundEven(ih.toInt() * ratio));
        } else if (classNamed(cls, "TEditPlus")) {
            // When gp(10) is zero, the height is left alone.
            const int g = gp(10);
            if (g != 0)
                w->resize(w->width(), roundEven(w->height() * 10.0 / g));
        } else if (classNamed(cls, "TQVbutton")) {
            scaleFont(w, ratio, ffontname);
            // The posted event is delivered later by the event loop, after this pass has finished,
            // and reaches the button once its font has been scaled.
            QCoreApplication::postEvent(w, new QEvent(QEvent::Type(rescaleEvent)));
        } else if (mo == &QLabel::staticMetaObject || mo == &QListWidget::staticMetaObject) {
            scaleFont(w, ratio, ffontname);
        } else if (mo == &QTableWidget::staticMetaObject) {
            auto* grid = static_cast<QTableWidget*>(w);
            scaleFont(w, ratio, ffontname);
            // Row height comes from fontsize(14.0), and each column width is passed through gp.
            grid->verticalHeader()->setDefaultSectionSize(fontsize(14.0));
            for (int c = 0; c < grid->columnCount(); ++c)
                grid->setColumnWidth(c, gp(grid->columnWidth(c)));
        } else if (mo == &QCheckBox::staticMetaObject) {
            // Check boxes keep their font; only their background takes the parent's colour.
            takeParentColour(w);
        } else if (mo == &QRadioButton::staticMetaObject) {
            scaleFont(w, ratio, ffontname);
            takeParentColour(w);
        }
        RescaleControl(w);
    }
}
