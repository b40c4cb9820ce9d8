#include "i_Font.h"
#include "fontnames.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

TfontMan* fontMan = nullptr;

namespace {

constexpr double kPi = std::numbers::pi;
// Fonts are traced at this pixel size: large enough for exact measures, DPI-free.
constexpr int kTracePx = 1000;
// The font every other is measured against.
const QString kReference = QStringLiteral("Arial");
// Measures of the reference face (Liberation Sans) where no font can be traced (no GUI).
constexpr double kFallbackTop = 0.2897;        // per point at 96 dpi
constexpr double kFallbackBaseline = 1.2070;
constexpr double kFallbackPttomm = 0.24271;
constexpr double kFallbackPttommLower = 0.18983;

bool haveGui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// The DPI at which fonts without a device (paths, bare metrics) are resolved.
int defaultDpi()
{
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        return 96;
    if (haveGui())
        if (const QScreen* s = QGuiApplication::primaryScreen())
            return qRound(s->logicalDotsPerInchY());
    return 96;
}

int deviceDpi(const QPainter* p)
{
    const QPaintDevice* d = p ? p->device() : nullptr;
    const int dpi = d ? d->logicalDpiY() : 0;
    return dpi > 0 ? dpi : defaultDpi();
}

// A copy of the painter's font that draws at the same pixel size without a device.
QFont deviceFreeFont(const QPainter* p)
{
    QFont f = p->font();
    if (f.pixelSize() <= 0 && f.pointSizeF() > 0) {
        const int dd = deviceDpi(p);
        const int def = defaultDpi();
        if (dd != def)
            f.setPointSizeF(f.pointSizeF() * dd / def);
    }
    return f;
}

// What the Windows canvas keeps beside the painter's own state.
struct Extras {
    const QPaintDevice* device = nullptr;
    int align = TA_LEFT | TA_TOP;
    int angle10 = 0;
    QFont angleFont;    // the font the turn belongs to
};

thread_local QHash<const QPainter*, Extras> tExtras;

// A painter that has extras carries this render hint (a bit Qt 6 leaves unused, ignored by every
// paint engine). A new painter at the address of an ended one lacks it, so it cannot inherit the
// old one's alignment; a restore() to a state from before the extras drops them, as restoring a
// saved Windows canvas state would.
constexpr auto kExtrasMark = QPainter::RenderHint(0x20);

// The extras of a painter; entries of an ended painter or one moved to another device are dropped.
const Extras* findExtras(const QPainter* p)
{
    auto it = tExtras.find(p);
    if (it == tExtras.end())
        return nullptr;
    if (!p->isActive() || it->device != p->device() || !p->testRenderHint(kExtrasMark)) {
        tExtras.erase(it);
        return nullptr;
    }
    return &it.value();
}

Extras& extrasFor(QPainter* p)
{
    findExtras(p);
    Extras& e = tExtras[p];
    e.device = p->device();
    p->setRenderHint(kExtrasMark, true);
    return e;
}

void tidyExtras(const QPainter* p)
{
    auto it = tExtras.find(p);
    if (it != tExtras.end() && it->align == (TA_LEFT | TA_TOP) && it->angle10 == 0)
        tExtras.erase(it);
}

int angleOf(const QPainter* p)
{
    const Extras* e = findExtras(p);
    if (!e || !e->angle10)
        return 0;
    return p->font() == e->angleFont ? e->angle10 : 0;
}

struct Cell {
    double width, ascent, descent;
};

Cell cellOf(const QPainter* p, const QString& t)
{
    const QFontMetricsF fm(p->font(), p->device());
    return {fm.horizontalAdvance(t), fm.ascent(), fm.descent()};
}

// Offset of the text origin (left end of the baseline) from the reference point.
QPointF alignOffset(int align, const Cell& c)
{
    double dx = 0;
    if ((align & TA_CENTER) == TA_CENTER)
        dx = -c.width / 2;
    else if (align & TA_RIGHT)
        dx = -c.width;
    double dy = c.ascent;
    if ((align & TA_BASELINE) == TA_BASELINE)
        dy = 0;
    else if (align & TA_BOTTOM)
        dy = -c.descent;
    return {dx, dy};
}

QPainterPath textPath(const QPainter* p, double x, double y, const QString& s, int align, bool turned)
{
    QPainterPath path;
    if (s.isEmpty())
        return path;
    const QString t = canvasText(p, s);
    const QPointF o = alignOffset(align, cellOf(p, t));
    path.addText(o, deviceFreeFont(p), t);
    QTransform m;
    m.translate(x, y);
    if (const int a = turned ? angleOf(p) : 0)
        m.rotate(a / 10.0);
    return m.map(path);
}

// Pixel box of a path, as a region made from it would cover.
QRect pixelBox(const QPainterPath& path)
{
    const QRectF r = path.boundingRect();
    if (r.isEmpty())
        return {};
    const int l = int(std::floor(r.left())), t = int(std::floor(r.top()));
    return QRect(l, t, int(std::ceil(r.right())) - l, int(std::ceil(r.bottom())) - t);
}

void setPenColour(QPainter* p, const QColor& c)
{
    QPen pen = p->pen();
    pen.setColor(c);
    p->setPen(pen);
}

TColor penColour(const QPainter* p)
{
    const QColor c = p->pen().color();
    return RGB(c.red(), c.green(), c.blue());
}

QColor qcolour(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

void setBackground(QPainter* p, bool opaque) { p->setBackgroundMode(opaque ? Qt::OpaqueMode : Qt::TransparentMode); }

// The canvas font size as a whole number of points (the Windows canvas keeps it so).
int intSize(const QPainter* p) { return roundEven(fontSize(p)); }

// Right and bottom of a rectangle as exclusive coordinates.
int rightOf(const QRect& r) { return r.x() + r.width(); }
int bottomOf(const QRect& r) { return r.y() + r.height(); }

}  // namespace

// ---- canvas font and text primitives ----

QFont makeFont(const QString& face, double points)
{
    QFont f;
    const QString family = platformFontFamily(face);
    if (family.compare(face, Qt::CaseInsensitive) == 0 || face.isEmpty())
        f.setFamily(face);
    else
        f.setFamilies({face, family});
    if (points > 0)
        f.setPointSizeF(points);
    // unhinted: the capitals keep the height they are measured at (hinting moves them by more
    // than a pixel at some sizes)
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QString faceName(const QFont& font)
{
    const QStringList fams = font.families();
    return fams.isEmpty() ? font.family() : fams.first();
}

QString fontName(const QPainter* canvas) { return faceName(canvas->font()); }

void setFontName(QPainter* canvas, const QString& face)
{
    QFont f = makeFont(face);
    const QFont old = canvas->font();
    if (old.pixelSize() > 0)
        f.setPixelSize(old.pixelSize());
    else if (old.pointSizeF() > 0)
        f.setPointSizeF(old.pointSizeF());
    f.setWeight(old.weight());
    f.setItalic(old.italic());
    f.setUnderline(old.underline());
    f.setStrikeOut(old.strikeOut());
    f.setLetterSpacing(old.letterSpacingType(), old.letterSpacing());
    canvas->setFont(f);
}

double fontSize(const QPainter* canvas)
{
    const QFont f = canvas->font();
    if (f.pointSizeF() > 0)
        return f.pointSizeF();
    if (f.pixelSize() > 0)
        return f.pixelSize() * 72.0 / deviceDpi(canvas);
    return 0;
}

void setFontSize(QPainter* canvas, double points)
{
    if (points <= 0)
        return;
    QFont f = canvas->font();
    f.setPointSizeF(points);
    canvas->setFont(f);
}

void setFontHeight(QPainter* canvas, int height)
{
    if (height == 0)
        return;
    QFont f = canvas->font();
    if (height < 0) {
        f.setPixelSize(-height);
    } else {
        // a cell height: scale the em so that ascent + descent make it
        f.setPixelSize(kTracePx);
        const QFontMetricsF fm(f);
        const double cell = fm.ascent() + fm.descent();
        f.setPixelSize(std::max(1, cell > 0 ? roundEven(height * kTracePx / cell) : height));
    }
    canvas->setFont(f);
}

int fontHeightPx(const QPainter* canvas)
{
    const QFont f = canvas->font();
    if (f.pixelSize() > 0)
        return -f.pixelSize();
    return -roundEven(f.pointSizeF() * deviceDpi(canvas) / 72.0);
}

int textAlign(const QPainter* canvas)
{
    const Extras* e = findExtras(canvas);
    return e ? e->align : (TA_LEFT | TA_TOP);
}

void setTextAlign(QPainter* canvas, int flags)
{
    extrasFor(canvas).align = flags;
    tidyExtras(canvas);
}

void setAngleFont(QPainter* canvas, const TangleFont& f)
{
    if (!f.valid)
        return;
    canvas->setFont(f.font);
    Extras& e = extrasFor(canvas);
    e.angle10 = f.angle10;
    e.angleFont = canvas->font();
    tidyExtras(canvas);
}

QString canvasText(const QPainter* canvas, const QString& s) { return platformText(fontName(canvas), s); }

int canvasTextWidth(const QPainter* canvas, const QString& s)
{
    if (s.isEmpty())
        return 0;
    return roundEven(QFontMetricsF(canvas->font(), canvas->device()).horizontalAdvance(canvasText(canvas, s)));
}

void canvasTextOut(QPainter* canvas, double x, double y, const QString& s)
{
    if (s.isEmpty())
        return;
    const QString t = canvasText(canvas, s);
    const Cell c = cellOf(canvas, t);
    const QPointF o = alignOffset(textAlign(canvas), c);
    const int angle = angleOf(canvas);
    const QTransform saved = canvas->worldTransform();
    if (angle) {
        QTransform m;
        m.translate(x, y);
        m.rotate(angle / 10.0);
        canvas->setWorldTransform(m, true);
        x = y = 0;
    }
    const Qt::BGMode mode = canvas->backgroundMode();
    if (mode == Qt::OpaqueMode) {
        canvas->fillRect(QRectF(x + o.x(), y + o.y() - c.ascent, c.width, c.ascent + c.descent), canvas->background());
        canvas->setBackgroundMode(Qt::TransparentMode);
    }
    // the text is drawn in the pen's colour whatever the pen's style
    const QPen pen = canvas->pen();
    if (pen.style() != Qt::SolidLine)
        canvas->setPen(QPen(pen.color()));
    canvas->drawText(QPointF(x + o.x(), y + o.y()), t);
    if (pen.style() != Qt::SolidLine)
        canvas->setPen(pen);
    canvas->setBackgroundMode(mode);
    if (angle)
        canvas->setWorldTransform(saved);
}

QPainterPath canvasTextPath(const QPainter* canvas, double x, double y, const QString& s)
{
    return textPath(canvas, x, y, s, textAlign(canvas), true);
}

// ---- font service ----

TfontMan::TfontMan()
{
    if (!haveGui())
        return;
    for (const QString& f : QFontDatabase::families())
        if (!f.startsWith(QLatin1Char('@')))
            ffonts << f;
    // the face names the program uses stand for installed families: list them too
    for (const char* face : {"Arial", "Times New Roman", "Tahoma", "Wingdings", "Webdings"}) {
        const QString n = QString::fromLatin1(face);
        if (!ffonts.contains(n, Qt::CaseInsensitive) && ffonts.contains(platformFontFamily(n), Qt::CaseInsensitive))
            ffonts << n;
    }
    sortFonts();
}

TfontMan::~TfontMan()
{
    delete fref;
    delete refbm;
}

void TfontMan::sortFonts()
{
    std::vector<std::pair<QString, std::unique_ptr<TfontRec>>> items;
    items.reserve(ffonts.size());
    for (qsizetype i = 0; i < ffonts.size(); ++i)
        items.emplace_back(ffonts[i], i < qsizetype(frecs.size()) ? std::move(frecs[i]) : nullptr);
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    ffonts.clear();
    frecs.clear();
    for (auto& it : items) {
        ffonts << it.first;
        frecs.push_back(std::move(it.second));
    }
}

int TfontMan::indexOfFont(const QString& name) const
{
    // the list is sorted ignoring case
    auto it = std::lower_bound(ffonts.begin(), ffonts.end(), name, [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    if (it != ffonts.end() && it->compare(name, Qt::CaseInsensitive) == 0)
        return int(it - ffonts.begin());
    return -1;
}

const TfontRec* TfontMan::fontRec(const QString& fontname) const
{
    const int i = indexOfFont(fontname);
    return i >= 0 ? frecs[size_t(i)].get() : nullptr;
}

bool TfontMan::addTTF(const QString& filename, const QString& name)
{
    if (indexOfFont(name) >= 0)
        return true;
    if (!QFileInfo::exists(filename))
        return false;
    // for this program only: nothing is installed for other users or programs
    if (haveGui())
        QFontDatabase::addApplicationFont(filename);
    ffonts << name;
    sortFonts();
    return true;
}

void TfontMan::ensureRef()
{
    if (!refbm) {
        refbm = new QImage(16, 16, QImage::Format_RGB32);
        refbm->fill(Qt::white);
        fref = new QPainter(refbm);
    }
    if (!fhaveArial) {
        QFont f = makeFont(kReference);
        f.setPixelSize(kTracePx);
        farialA = traceBox(f, kReference, QStringLiteral("A"));
        farialM = traceBox(f, kReference, QStringLiteral("m"));
        fhaveArial = true;
    }
}

// The ink box of s drawn from (0, 0) with its cell top at 0.
TfontMan::Box TfontMan::traceBox(const QFont& font, const QString& face, const QString& s)
{
    QPainterPath path;
    path.addText(0, 0, font, platformText(face, s));
    const QRectF r = path.boundingRect();
    if (r.isEmpty())
        return {};
    const double ascent = QFontMetricsF(font).ascent();
    return {r.left(), r.top() + ascent, r.right(), r.bottom() + ascent};
}

double TfontMan::fontfactor(const QString& fontname, double& topgap, double& baseline, double& pttomm,
                            double& pttommLower)
{
    const int i = indexOfFont(fontname);
    if (i >= 0 && frecs[size_t(i)]) {
        const TfontRec& r = *frecs[size_t(i)];
        topgap = r.top;
        baseline = r.baseline;
        pttomm = r.pttomm;
        pttommLower = r.pttommLower;
        return r.height;
    }
    if (!haveGui()) {
        topgap = kFallbackTop;
        baseline = kFallbackBaseline;
        pttomm = kFallbackPttomm;
        pttommLower = kFallbackPttommLower;
        return 1;
    }
    ensureRef();
    QFont f = makeFont(fontname);
    f.setPixelSize(kTracePx);
    // a symbol face has no capital "A" of its own (only a stand-in sign)
    Box R = isSymbolFace(fontname) ? Box() : traceBox(f, fontname, QStringLiteral("A"));
    Box M;
    double factor = 1;
    if (R.height() > 0 && farialA.height() > 0) {
        factor = farialA.height() / R.height();
        M = traceBox(f, fontname, QStringLiteral("m"));
        if (M.height() <= 0)
            M = farialM;
    } else {
        // no capital to measure (a symbol font): size it as the reference font
        R = farialA;
        M = farialM;
    }
    // the traced pixels at 100 points on the reference canvas
    const double refDpi = refbm->logicalDpiY() > 0 ? refbm->logicalDpiY() : 96;
    const double scale = 100.0 * refDpi / 72.0 / kTracePx;
    const double pxPerMm100 = refDpi * 100 / 25.4;
    topgap = R.top * scale / 100;
    baseline = R.bottom * scale / 100;
    pttomm = R.height() * scale / pxPerMm100;
    pttommLower = M.height() * scale / pxPerMm100;
    if (pttomm <= 0)
        pttomm = kFallbackPttomm;
    if (i >= 0) {
        auto rec = std::make_unique<TfontRec>();
        rec->top = topgap;
        rec->baseline = baseline;
        rec->pttomm = pttomm;
        rec->pttommLower = pttommLower;
        rec->height = factor;
        frecs[size_t(i)] = std::move(rec);
    }
    return factor;
}

double TfontMan::fontfactor(const QString& fontname, double& topgap, double& baseline)
{
    double pttomm, lower;
    return fontfactor(fontname, topgap, baseline, pttomm, lower);
}

double TfontMan::fontfactor(const QString& fontname, double& topgap)
{
    double baseline, pttomm, lower;
    return fontfactor(fontname, topgap, baseline, pttomm, lower);
}

double TfontMan::fontfactor(const QString& fontname)
{
    double topgap;
    return fontfactor(fontname, topgap);
}

double TfontMan::fontsize(const QString& fontname, double mms)
{
    double topgap, baseline, pttomm, lower;
    fontfactor(fontname, topgap, baseline, pttomm, lower);
    return pttomm > 0 ? mms / pttomm : 0;
}

int TfontMan::fontsizePx(const QString& fontname, double mms) { return roundEven(fontsize(fontname, mms)); }

double TfontMan::fontsizemm(const QString& fontname, double points)
{
    double topgap, baseline, pttomm, lower;
    fontfactor(fontname, topgap, baseline, pttomm, lower);
    return points * pttomm;
}

double TfontMan::ppmm(const QPainter* canvas) { return deviceDpi(canvas) / 25.4; }

int TfontMan::fontHeight(const QPainter* canvas, const QString& fontname, double mms)
{
    return -roundEven(deviceDpi(canvas) * fontsize(fontname, mms) / 72);
}

int TfontMan::fontHeight(const QPainter* canvas, const QString& fontname, double ppmm, double mms)
{
    return -roundEven(fontsize(fontname, mms) * ppmm * 25.4 / 72);
}

int TfontMan::fontHeight(const QPainter* canvas, int visualHeight)
{
    return fontHeight(canvas, fontName(canvas), visualHeight / ppmm(canvas));
}

double TfontMan::VisualFontHeight(const QPainter* canvas)
{
    double topgap, baseline, pttomm, lower;
    fontfactor(fontName(canvas), topgap, baseline, pttomm, lower);
    return std::fabs(fontSize(canvas) * pttomm * ppmm(canvas));
}

QPainter* TfontMan::refCanvas(const QString& fontname, int fontsize)
{
    if (!haveGui())
        return nullptr;
    ensureRef();
    fref->setFont(makeFont(fontname, fontsize));
    return fref;
}

int TfontMan::TextWidth(const QString& fontname, int fontsize, const QString& s)
{
    QPainter* p = refCanvas(fontname, fontsize);
    return p ? canvasTextWidth(p, s) : 0;
}

QSize TfontMan::TextExtent(const QString& fontname, int fontsize, const QString& s)
{
    QPainter* p = refCanvas(fontname, fontsize);
    if (!p)
        return {};
    return QSize(canvasTextWidth(p, s), roundEven(VisualFontHeight(p)));
}

QSize TfontMan::TextExtent(QPainter* canvas, const QString& s)
{
    return QSize(canvasTextWidth(canvas, s), roundEven(VisualFontHeight(canvas)));
}

TangleFont TfontMan::anglefont(int height, int angle10, bool bold, bool italic, const QString& font)
{
    QString face = font;
    const qsizetype b = face.indexOf(QLatin1Char('['));
    if (b >= 0)
        face = face.left(b > 0 ? b - 1 : 0);   // "Arial [Bold]" is Arial; a name that opens with "[" has none
    TangleFont r;
    r.font = makeFont(face);
    if (height < 0) {
        r.font.setPixelSize(-height);
    } else if (height > 0) {
        QFont t = r.font;
        t.setPixelSize(kTracePx);
        const QFontMetricsF fm(t);
        const double cell = fm.ascent() + fm.descent();
        r.font.setPixelSize(std::max(1, cell > 0 ? roundEven(height * kTracePx / cell) : height));
    }
    r.font.setWeight(bold ? QFont::Bold : QFont::Normal);
    r.font.setItalic(italic);
    r.font.setStyleStrategy(QFont::PreferAntialias);
    r.angle10 = angle10;
    r.valid = true;
    return r;
}

void TfontMan::align(QPainter* canvas, int value)
{
    if (value == TA_BOTTOM)
        value |= textAlign(canvas) & 7;
    setTextAlign(canvas, value);
}

void TfontMan::fontSpace(QPainter* canvas, int percent)
{
    QFont f = canvas->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, roundEven(percent * std::abs(fontHeightPx(canvas)) / 100.0));
    canvas->setFont(f);
}

// ---- text placed by its capitals ----

namespace {
// s on a baseline `rise` capital heights below y; a font too small to read draws nothing.
void capitalsText(TfontMan& fm, QPainter* canvas, int x, int y, double rise, const QString& s)
{
    if (s.isEmpty())
        return;
    const double h = fm.VisualFontHeight(canvas);
    const int saved = textAlign(canvas);
    setTextAlign(canvas, (saved & ~TA_BOTTOM) | TA_BASELINE);
    if (h > 2) {
        setBackground(canvas, fm.opaque);
        canvasTextOut(canvas, x, y + roundEven(h * rise), s);
    }
    setTextAlign(canvas, saved);
}
}  // namespace

void TfontMan::BaseTextOut(QPainter* canvas, int x, int y, const QString& s)
{
    capitalsText(*this, canvas, x, y, 0, s);
}

void TfontMan::TopTextOut(QPainter* canvas, int x, int y, const QString& s)
{
    capitalsText(*this, canvas, x, y, 1, s);
}

void TfontMan::VCentredText(QPainter* canvas, int x, int y, const QString& text)
{
    capitalsText(*this, canvas, x, y, 0.5, text);
}

void TfontMan::VCentredText(QPainter* canvas, int x, int y1, int y2, const QString& text)
{
    VCentredText(canvas, x, (y1 + y2) / 2, text);
}

void TfontMan::ShadowTopTextOut(QPainter* canvas, int x, int y, const QString& s)
{
    if (s.isEmpty())
        return;
    const double h = VisualFontHeight(canvas);
    if (h <= 2)
        return;
    const int align = (textAlign(canvas) & ~TA_BOTTOM) | TA_BASELINE;
    const QPainterPath path = textPath(canvas, x, y + roundEven(h), s, align, true);
    // the text keeps its colour (the pen's); only the outline is black
    const QPen pen = canvas->pen();
    canvas->strokePath(path, QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    canvas->setPen(pen);
    TopTextOut(canvas, x, y, s);
}

void TfontMan::drawVerticallyCentredText(QPainter* canvas, const QString& text, int x, int y, int hAlign)
{
    if (text.isEmpty())
        return;
    const QRect B = pixelBox(textPath(canvas, 0, 0, text, TA_LEFT | TA_TOP, false));
    setTextAlign(canvas, TA_LEFT);
    setBackground(canvas, opaque);
    const int yy = y - B.height() / 2;
    const int top = yy - B.y();
    switch (hAlign) {
    case 0:
        canvasTextOut(canvas, x, top, text);
        break;
    case 2:
        canvasTextOut(canvas, x + B.x() - rightOf(B), top, text);
        break;
    case 6:
        canvasTextOut(canvas, x - B.width() / 2 - B.x(), top, text);
        break;
    default:
        break;
    }
}

void TfontMan::drawCentredText(QPainter* canvas, const QString& text, int x, int y)
{
    drawVerticallyCentredText(canvas, text, x, y, 6);
}

void TfontMan::drawCharInBox(QPainter* canvas, const QString& ch, const QString& fontname, const QRect& box,
                             double degrees)
{
    if (ch.isEmpty() || !haveGui())
        return;
    ensureRef();
    // the glyph's ink at 100 points (or a 100-pixel cell when turned) on the reference canvas
    const int angle10 = roundEven(degrees * 10);
    QFont f;
    if (degrees == 0)
        f = makeFont(fontname, 100);
    else
        f = anglefont(100, angle10, false, false, fontname).font;
    fref->setFont(f);
    QPainterPath path;
    path.addText(0, 0, deviceFreeFont(fref), platformText(fontname, ch));
    if (degrees != 0) {
        QTransform m;
        m.rotate(angle10 / 10.0);
        path = m.map(path);
    }
    const QRect G = pixelBox(path);
    if (G.isEmpty() || box.width() <= 0 || box.height() <= 0)
        return;
    const double scale = std::min(double(box.width()) / G.width(), double(box.height()) / G.height());
    const double size = ppmm(fref) / ppmm(canvas) * scale * 100;

    const QFont saved = canvas->font();
    if (degrees == 0) {
        setFontName(canvas, fontname);
        setFontSize(canvas, roundEven(size));
    } else {
        setAngleFont(canvas, anglefont(roundEven(size), angle10, false, false, fontname));
    }
    setTextAlign(canvas, TA_CENTER);
    setBackground(canvas, false);
    VCentredText(canvas, (box.x() + rightOf(box)) / 2, box.y() - 1, bottomOf(box) - 1, ch);
    setTextAlign(canvas, TA_LEFT);
    canvas->setFont(saved);
}

void TfontMan::drawCharInBox(QPainter* canvas, const QString& ch, const QString& fontname, const QRect& box)
{
    drawCharInBox(canvas, ch, fontname, box, 0);
}

// ---- captions ----

void TfontMan::CaptionL(QPainter* canvas, const QRect& box, const QString& caption)
{
    setTextAlign(canvas, TA_RIGHT);
    setBackground(canvas, opaque);
    VCentredText(canvas, box.x() - intSize(canvas) / 2, (box.y() + bottomOf(box)) / 2, caption);
    setTextAlign(canvas, TA_LEFT);
}

void TfontMan::CaptionR(QPainter* canvas, const QRect& box, const QString& caption)
{
    setTextAlign(canvas, TA_LEFT);
    VCentredText(canvas, rightOf(box) + intSize(canvas) / 4, (box.y() + bottomOf(box)) / 2, caption);
}

void TfontMan::CaptionT(QPainter* canvas, const QRect& box, const QString& caption)
{
    setTextAlign(canvas, TA_LEFT);
    BaseTextOut(canvas, box.x(), box.y() - roundEven(VisualFontHeight(canvas) / 2), caption);
}

void TfontMan::CaptionB(QPainter* canvas, const QRect& box, const QString& caption)
{
    setTextAlign(canvas, TA_LEFT);
    TopTextOut(canvas, box.x(), bottomOf(box) + roundEven(VisualFontHeight(canvas) / 2), caption);
}

namespace {
bool shown(const QWidget* c) { return c && !c->isHidden(); }
// The control's own enabled flag (the Windows control's Enabled).
bool ownEnabled(const QWidget* c) { return c->isEnabledTo(c->parentWidget()); }

// Draws a shown control's caption in black, or grey while the control itself is disabled
// (then the pen goes back to black).
template <class Draw>
void controlCaption(QPainter* canvas, const QWidget* c, Draw draw)
{
    if (!shown(c))
        return;
    const bool enabled = ownEnabled(c);
    setPenColour(canvas, enabled ? Qt::black : QColor(0xC0, 0xC0, 0xC0));
    draw(c->geometry());
    if (!enabled)
        setPenColour(canvas, Qt::black);
}
}  // namespace

void TfontMan::CaptionL(QPainter* canvas, const QWidget* c, const QString& caption)
{
    if (!shown(c))
        return;
    setPenColour(canvas, c->isEnabled() ? Qt::black : QColor(0xC0, 0xC0, 0xC0));
    CaptionL(canvas, c->geometry(), caption);
    setPenColour(canvas, Qt::black);
}

void TfontMan::CaptionLT(QPainter* canvas, const QWidget* c, const QString& caption)
{
    controlCaption(canvas, c, [&](const QRect& r) {
        setTextAlign(canvas, TA_RIGHT);
        setBackground(canvas, opaque);
        const int size = intSize(canvas);
        VCentredText(canvas, r.x() - size / 2, r.y(), r.y() + roundEven(2.0 * size), caption);
        setTextAlign(canvas, TA_LEFT);
    });
}

void TfontMan::CaptionR(QPainter* canvas, const QWidget* c, const QString& caption)
{
    controlCaption(canvas, c, [&](const QRect& r) { CaptionR(canvas, r, caption); });
}

void TfontMan::CaptionT(QPainter* canvas, const QWidget* c, const QString& caption)
{
    controlCaption(canvas, c, [&](const QRect& r) { CaptionT(canvas, r, caption); });
}

void TfontMan::CaptionB(QPainter* canvas, const QWidget* c, const QString& caption)
{
    if (!shown(c))
        return;
    const bool enabled = ownEnabled(c);
    if (!enabled)
        setPenColour(canvas, QColor(0xC0, 0xC0, 0xC0));
    CaptionB(canvas, c->geometry(), caption);
    if (!enabled)
        setPenColour(canvas, Qt::black);
}

// ---- bracketed text ----

void TfontMan::drawBracketed(QPainter* canvas, int x, int y, const QString& text, const QString& bracketText,
                           TColor grey, bool centred)
{
    auto out = [&](int xx, const QString& s) {
        if (centred)
            VCentredText(canvas, xx, y, s);
        else
            TopTextOut(canvas, xx, y, s);
    };
    if (bracketText.isEmpty()) {
        out(x, text);
        return;
    }
    const QColor c = canvas->pen().color();
    const TColor tc = penColour(canvas);
    const QString first = text + QStringLiteral(" [");
    out(x, first);
    const int w = canvasTextWidth(canvas, first);
    const int w2 = canvasTextWidth(canvas, bracketText);
    if (tc != clWhite && tc != grey)
        setPenColour(canvas, qcolour(clBlue));
    out(x + w, bracketText);
    setPenColour(canvas, c);
    out(x + w + w2, QStringLiteral("]"));
}

void TfontMan::BracketText(QPainter* canvas, int x, int y, const QString& text, const QString& bracketText)
{
    drawBracketed(canvas, x, y, text, bracketText, RGB(128, 128, 128), false);
}

void TfontMan::VcentredBracketText(QPainter* canvas, int x, int y, const QString& text, const QString& bracketText)
{
    drawBracketed(canvas, x, y, text, bracketText, RGB(180, 180, 180), true);
}

int TfontMan::BracketTextWidth(QPainter* canvas, const QString& text, const QString& bracketText)
{
    if (bracketText.isEmpty())
        return canvasTextWidth(canvas, text);
    return canvasTextWidth(canvas, text + QStringLiteral(" [") + bracketText + QLatin1Char(']'));
}

// ---- word wrap ----

int TfontMan::WordWrap(QPainter* canvas, int x, int y, int width, const QString& caption, bool drawit,
                       double lineSpacing)
{
    // paragraphs at CR LF, LF or CR; a final line break opens no further paragraph
    QString text = caption;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList paragraphs = text.split(QLatin1Char('\n'));
    if (text.isEmpty() || text.endsWith(QLatin1Char('\n')))
        paragraphs.removeLast();

    const int spaceWidth = canvasTextWidth(canvas, QStringLiteral(" "));
    const double lineHeight = std::fabs(fontSize(canvas)) * lineSpacing;
    const int step = roundEven(lineHeight);
    int total = 0;
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const int top = y + total;
        QString line;
        int run = -spaceWidth;
        int advance = 0;
        for (const QString& word : paragraphs[p].split(QLatin1Char(' '))) {
            const int ww = canvasTextWidth(canvas, word);
            if (width < run + spaceWidth + ww) {
                if (drawit)
                    TopTextOut(canvas, x, top + advance, line);
                line.clear();
                run = -spaceWidth;
                advance += step;
            }
            line = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            run += spaceWidth + ww;
        }
        if (drawit)
            TopTextOut(canvas, x, top + advance, line);
        total += advance + (p == paragraphs.size() - 1 ? roundEven(VisualFontHeight(canvas)) : step);
    }
    return total;
}

int TfontMan::WordWrap(QPainter* canvas, int x, int y, int width, const QString& caption, bool drawit)
{
    return WordWrap(canvas, x, y, width, caption, drawit, 1.5);
}

int TfontMan::WordWrap(QPainter* canvas, int x, int y, int width, const QString& caption)
{
    return WordWrap(canvas, x, y, width, caption, true, 1.5);
}

// ---- text along a circle ----

void TfontMan::arcChar(QPainter* canvas, int cx, int cy, double radius, double a, bool lower, const QString& ch)
{
    const double s = std::sin(a), c = std::cos(a);
    const QPoint P(cx + roundEven(s * radius), cy - roundEven(c * radius));
    const QTransform m = lower ? QTransform(-c, -s, s, -c, P.x(), P.y()) : QTransform(c, s, -s, c, P.x(), P.y());
    const QTransform saved = canvas->worldTransform();
    const bool enabled = canvas->worldMatrixEnabled();
    canvas->setWorldMatrixEnabled(true);
    canvas->setWorldTransform(m, true);
    VCentredText(canvas, 0, 0, ch);
    canvas->setWorldTransform(saved);
    canvas->setWorldMatrixEnabled(enabled);
}

void TfontMan::Arctext(QPainter* canvas, int cx, int cy, double radius, double angle, double gap, const QString& s,
                       const QString& prefix, const QString& prefixfont)
{
    if (radius <= 0 || !std::isfinite(angle) || (s.isEmpty() && prefix.isEmpty()))
        return;
    auto chars = [](const QString& t) {
        QStringList out;
        for (char32_t u : t.toUcs4())
            out << QString::fromUcs4(&u, 1);
        return out;
    };
    const QStringList sc = chars(s), pc = chars(prefix);
    const int spacing = roundEven(fontSize(canvas) * gap);
    double total = canvasTextWidth(canvas, s) + (double(sc.size()) - 1) * spacing;
    QString fontname;
    if (!prefix.isEmpty()) {
        fontname = fontName(canvas);
        setFontName(canvas, prefixfont);
        total += canvasTextWidth(canvas, prefix) + double(pc.size()) * spacing;
    }
    const double arc = total / radius;
    setTextAlign(canvas, TA_LEFT);
    // into (-pi, pi]: any turn of the circle reads the same
    angle = std::remainder(angle, 2 * kPi);
    if (angle <= -kPi)
        angle += 2 * kPi;
    const bool lower = std::fabs(angle) > kPi / 2;
    double a = lower ? angle + arc / 2 : angle - arc / 2;
    auto run = [&](const QStringList& cs) {
        for (const QString& ch : cs) {
            arcChar(canvas, cx, cy, radius, a, lower, ch);
            const double step = (canvasTextWidth(canvas, ch) + spacing) / radius;
            a = lower ? a - step : a + step;
        }
    };
    if (!prefix.isEmpty()) {
        run(pc);
        setFontName(canvas, fontname);
    }
    run(sc);
}

void TfontMan::ArcText(QPainter* canvas, int cx, int cy, double radius, double angle, double gap, const QString& s)
{
    Arctext(canvas, cx, cy, radius, angle, gap, s, QString(), QString());
}
