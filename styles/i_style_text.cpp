// The text renderer of the style system: labels at a point, blocks of lines, text stretched
// between two points or laid along a line, with halo, opacity, rotation and justification.
#include "i_style_text.h"
#include "bitmap.h"
#include "i_Font.h"
#include "i_Geom.h"
#include "i_GeomCurve.h"
#include "i_base.h"
#include "i_style.h"
#include "i_style_area.h"
#include "i_trans.h"
#include "i_view.h"
#include "styleslog.h"
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

namespace {

QColor qcolour(TColor c) { return QColor::fromRgb(toQRgb(c)); }

void setSpacing(QPainter* canvas, int pixels)
{
    QFont f = canvas->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, pixels);
    canvas->setFont(f);
}

// The canvas font height (negative: em pixels) at which capitals are h pixels high.
int capitalHeight(QPainter* canvas, int h)
{
    if (fontMan)
        return fontMan->fontHeight(canvas, h);
    // without the font service: measured on the capital "A" here
    QFont f = canvas->font();
    f.setPixelSize(1000);
    QPainterPath p;
    p.addText(0, 0, f, QStringLiteral("A"));
    const double cap = p.boundingRect().height();
    return -std::max(1, roundEven(cap > 0 ? h * 1000.0 / cap : h * 1.4));
}

// The rectangle from the smallest to the largest coordinates (right and bottom exclusive).
QRect spanOf(double x1, double y1, double x2, double y2)
{
    const int l = roundEven(std::min(x1, x2)), t = roundEven(std::min(y1, y2));
    return QRect(l, t, roundEven(std::max(x1, x2)) - l, roundEven(std::max(y1, y2)) - t);
}

}  // namespace

// What one drawing needs in its passes.
struct TtextDraw::Pass {
    QPainter* canvas = nullptr;
    const Tpoints* a = nullptr;
    int TextHeight = 0, hjustify = 0, vjustify = 0;
    double rotation = 0, maxgap = 0;
    QString value;
    QStringList lines;
    Tview* view = nullptr;
    const Txyvalues* original = nullptr;
    bool curved = false;    // stretched along original
    QRect curveBounds;      // original's pixels, grown by 50
    int yo = 0;             // baseline offset
    int spacing = 0;        // extra character spacing of the text
    int natural = 0;        // the widest line's own width, before any stretch
    QPen halo;
};

TtextDraw::TtextDraw() : ftrans(std::make_unique<Ttrans>())
{
    font = os && !os->fontname().isEmpty() ? os->fontname() : QStringLiteral("Arial");
    opacity = 100;
    height = 3;
}

TtextDraw::~TtextDraw() = default;

void TtextDraw::clear()
{
    TstyleMan* sm = ensureStyleMan();
    font = sm->defFontName;
    bold = italic = outline = underline = false;
    colour = 0;
    opacity = 100;
    outlinecolour = 0;
    outlinewidth = 3;
    outlinePixelwidth = 0;
    height = sm->defFontSize;
}

void TtextDraw::load(TFontData* fd)
{
    if (!fd)
        fd = ensureStyleMan()->defFont.get();
    if (!fd) {
        clear();
        return;
    }
    font = fd->font;
    bold = fd->bold;
    italic = fd->italic;
    outline = fd->outline;
    underline = fd->underline;
    opacity = fd->opacity;
    outlinewidth = fd->outlinewidth;
    colour = Tos::FadeColour(clWhite, fd->colour, fd->tint);
    outlinecolour = Tos::FadeColour(clWhite, fd->outlinecolour, fd->outlinetint);
    height = fd->percentSize * fd->height / 100.0;
}

bool TtextDraw::Draw(QPainter* canvas, int x, int y, int TextHeight, const QString& value, const QRect* pbox)
{
    return Draw(canvas, Tpoints{QPoint(x, y)}, TextHeight, 0, 0, 0, value, nullptr, pbox, 0, Txyvalues(), false);
}

bool TtextDraw::Draw(QPainter* canvas, const Tpoints& a, int TextHeight, int hjustify, int vjustify, double rotation,
                     const QString& value, Tview* view, const QRect* pbox, double maxgap, const Txyvalues& original,
                     bool justExtent)
{
    if (!canvas || !canvas->isActive())
        return false;
    const bool result = TextHeight > 3;
    if (!std::isfinite(rotation))
        rotation = 0;   // no direction to turn to
    if (a.size() >= 2)
        rotation = std::atan2(double(a[1].y() - a[0].y()), double(a[1].x() - a[0].x()));
    if (!isTextObject)
        opacity = 100;

    const int savedAlign = textAlign(canvas);
    canvas->save();
    try {
        Pass p;
        p.canvas = canvas;
        p.a = &a;
        p.TextHeight = TextHeight;
        p.hjustify = hjustify;
        p.vjustify = vjustify;
        p.rotation = rotation;
        p.value = value;
        p.lines = list ? *list : QStringList{value};
        p.view = view;
        p.maxgap = maxgap;
        p.original = &original;

        QFont f = makeFont(font);
        f.setBold(bold);
        f.setItalic(italic);
        f.setUnderline(underline);
        canvas->setFont(f);
        setFontHeight(canvas, 100);
        if (outline || outlinePixelwidth >= 1) {
            outline = true;
            const int w = outlinePixelwidth >= 1 ? outlinePixelwidth
                                                 : std::max(1, roundEven(TextHeight * outlinewidth / 100));
            p.halo = QPen(qcolour(outlinecolour), w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        }

        if (TextHeight <= 3) {
            substituteLine(p, !justExtent);   // measuring draws nothing
        } else {
            setFontHeight(canvas, capitalHeight(canvas, TextHeight));
            canvas->setBackgroundMode(Qt::TransparentMode);
            if (value.size() == 1 && p.hjustify >= 1000)
                p.hjustify = 1;
            if (p.hjustify < 3 && maxgap != 0 && value.size() > 1) {
                p.spacing = roundEven(maxgap * TextHeight / 100);
                setSpacing(canvas, p.spacing);
            }
            p.curved = p.hjustify >= 1000 && original.size() >= 2 && view && view->mp() > 0;
            if (p.curved) {
                double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                TlineMan local;
                (lineMan ? lineMan : &local)->bounds(x1, y1, x2, y2, original);
                // the world box's corners in pixels (the view may be turned)
                double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
                for (const auto& c : {xyrec{x1, y1}, xyrec{x2, y1}, xyrec{x2, y2}, xyrec{x1, y2}}) {
                    double px = 0, py = 0;
                    view->screenXYd(c.x, c.y, px, py);
                    l = std::min(l, px);
                    r = std::max(r, px);
                    t = std::min(t, py);
                    b = std::max(b, py);
                }
                p.curveBounds = spanOf(l, t, r, b).adjusted(-50, -50, 50, 50);
            }
            strWidth = 0;
            for (const QString& s : p.lines)
                strWidth = std::max(strWidth, canvasTextWidth(canvas, s));
            p.natural = strWidth;
            if (vjustify == 0)
                p.yo = TextHeight / 2;
            else if (vjustify >= 100 && vjustify <= 499)
                p.yo = -roundEven((vjustify - 100) / 100.0 * TextHeight);
            else if (vjustify >= 500 && vjustify <= 899)
                p.yo = roundEven(((vjustify - 500) / 100.0 + 1) * TextHeight);
            else
                p.yo = 0;

            const bool semi = opacity >= 1 && opacity <= 99;
            drawPass(p, (semi && pbox) || justExtent ? 0 : 1);
            if (semi && pbox && !justExtent) {
                // drawn at full strength over a copy of what lies under it, then the copy laid back
                TsavedArea saved;
                if (saveArea(canvas, *pbox & fextent, temp, saved)) {
                    const double o = canvas->opacity();
                    if (!saved.image)
                        canvas->setOpacity(o * opacity / 100.0);
                    drawPass(p, 1);
                    canvas->setOpacity(o);
                    restoreArea(saved, temp, 100 - opacity);
                } else {
                    qCInfo(lcStyles) << "text background could not be saved:" << (*pbox & fextent);
                }
            }
            if (outline && semi && !justExtent)
                drawPass(p, 2);   // the halo at full strength
        }
    } catch (const std::exception& e) {
        qCInfo(lcStyles) << "text not drawn:" << e.what();
    }
    canvas->restore();
    setTextAlign(canvas, savedAlign);
    return result;
}

// mode 0 measures, 1 draws the text (and the halo when the text is opaque), 2 the halo only.
void TtextDraw::drawPass(Pass& p, int mode)
{
    if (p.curved) {
        alongCurve(p, mode);
    } else {
        const Tpoints& a = *p.a;
        if (a.empty())
            return;
        QPainter* canvas = p.canvas;
        ftrans->move(canvas, a[0].x(), a[0].y(), p.rotation);
        setTextAlign(canvas, TA_BASELINE | TA_LEFT);
        canvas->setBackgroundMode(Qt::TransparentMode);
        const bool stretched = p.hjustify >= 1000;
        int xo = 0;
        if (p.hjustify == 0)
            xo = -(strWidth / 2);
        else if (p.hjustify == 2)
            xo = -strWidth;
        const int LH = p.TextHeight;
        for (int i = 0; i < p.lines.size(); ++i) {
            const QString& s = p.lines[i];
            bool drawIt = true;
            if (stretched) {
                if (a.size() < 2)
                    drawIt = false;   // nothing to stretch between
                else if (s.size() >= 2) {
                    // the characters spread so the line runs from a[0] to a[1]
                    const int d = roundEven(std::hypot(double(a[1].x() - a[0].x()), double(a[1].y() - a[0].y())));
                    // from the natural width, so a second pass or line stretches as the first did
                    setSpacing(canvas, roundEven(double(d - p.natural) / (s.size() - 1)));
                    strWidth = d;
                }
            }
            if (drawIt)
                drawPiece(p, xo, p.yo + i * LH, s, mode);
            // the stretch is this line's own; the text's spacing holds for every line
            setSpacing(canvas, p.spacing);
        }
        ftrans->clear();
        // the block's corners, turned as the drawing was, at a[0]
        const int n = int(p.lines.size());
        const double sn = std::sin(p.rotation), cs = std::cos(p.rotation);
        const double corners[4][2] = {{double(xo), double(p.yo - LH)},
                                      {double(xo + strWidth), double(p.yo - LH)},
                                      {double(xo + strWidth), double(p.yo + LH * (n - 1))},
                                      {double(xo), double(p.yo + LH * (n - 1))}};
        int l = 0, t = 0, r = 0, b = 0;
        for (int k = 0; k < 4; ++k) {
            const int x = roundEven(corners[k][0] * cs - corners[k][1] * sn) + a[0].x();
            const int y = roundEven(corners[k][0] * sn + corners[k][1] * cs) + a[0].y();
            if (k == 0 || x < l) l = x;
            if (k == 0 || x > r) r = x;
            if (k == 0 || y < t) t = y;
            if (k == 0 || y > b) b = y;
        }
        fextent = QRect(l, t, r - l, b - t);
    }
    if (isTextObject && opacity >= 1 && opacity <= 99)
        fextent.adjust(-50, -50, 50, 50);
}

void TtextDraw::drawPiece(Pass& p, double x, double y, const QString& s, int mode)
{
    if (mode == 0 || s.isEmpty())
        return;
    QPainter* canvas = p.canvas;
    if (mode == 1 && opacity > 0 && colour >= 0) {
        canvas->setPen(qcolour(colour));
        canvasTextOut(canvas, x, y, s);
    }
    if (outline && (mode == 2 || opacity == 0 || opacity == 100) && outlinecolour >= 0)
        canvas->strokePath(canvasTextPath(canvas, x, y, s), p.halo);
}

// Each character on the smooth curve through the world line, turned to the curve's direction.
void TtextDraw::alongCurve(Pass& p, int mode)
{
    QPainter* canvas = p.canvas;
    const QString& value = p.value;
    Tsinuous curve;
    curve.setXy(*p.original);
    const double T = curve.totalLength();
    const double mp = p.view->mp();
    const qsizetype n = value.size();
    const double spare = T - strWidth * mp;   // the length the text leaves
    double g = 0, s = 0;
    if (n >= 2) {
        g = spare / (n - 1);
        // maxgap is a percentage of the text height, in pixels; g is in world units
        if (p.maxgap > 0 && p.TextHeight > 0 && p.maxgap < 100 * (g / mp) / p.TextHeight) {
            g = p.maxgap * p.TextHeight / 100 * mp;
            // the block placed at p percent of the length left over
            s = (spare - (n - 1) * g) * (p.hjustify - 1000) / 100;
        }
    }
    setTextAlign(canvas, TA_BASELINE | TA_CENTER);
    canvas->setBackgroundMode(Qt::TransparentMode);
    fextent = p.curveBounds;
    const QFontMetricsF fm(canvas->font(), canvas->device());
    const double rot = p.view->rotation * std::numbers::pi / 180;
    for (qsizetype k = 1; k <= n; ++k) {
        const QString ch = value.mid(k - 1, 1);
        const double before = k == 1 ? 0 : canvasTextWidth(canvas, value.left(k - 1)) * mp + (k - 1) * g;
        const double cw = canvasTextWidth(canvas, ch);
        const double u = T > 0 ? (s + before + cw * mp / 2) / T : 0;
        double wx = 0, wy = 0, px = 0, py = 0;
        curve.getXY(wx, wy, u);
        p.view->screenXYd(wx, wy, px, py);
        const double direction = curve.getDirection(u) + rot;
        // the character's box: a square round its centre that holds it however it is turned
        const double chh = fm.height();
        const double x0 = px - cw / 2, y0 = py - fm.ascent();
        const int h = roundEven(std::hypot(cw, chh) / 2);
        const int bx = roundEven(x0 + cw / 2), by = roundEven(y0 + chh / 2);
        fextent |= QRect(bx - h, by - h, 2 * h, 2 * h);
        int y = 0;
        if (p.vjustify == 0)
            y = p.TextHeight / 2;
        else if (p.vjustify == 100)
            y = 0;
        else if (p.vjustify == 500)
            y = p.TextHeight;
        else
            continue;
        ftrans->move(canvas, px, py, direction);
        drawPiece(p, 0, y, ch, mode);
        ftrans->clear();
    }
}

// Text too small to read: a line as long as the text would be.
void TtextDraw::substituteLine(Pass& p, bool drawIt)
{
    const Tpoints& a = *p.a;
    if (a.empty())
        return;
    QPainter* canvas = p.canvas;
    const int th = std::max(1, p.TextHeight);
    int w100 = 0;   // at the font height of 100 set before
    for (const QString& s : p.lines)
        w100 = std::max(w100, canvasTextWidth(canvas, s));
    double w = double(w100) * th / 100;
    double x1 = -w / 2, x2 = w / 2;
    if (p.hjustify == 1) {
        x1 = 0;
        x2 = w;
    } else if (p.hjustify == 2) {
        x1 = 0;
        x2 = -w;
    } else if (p.hjustify >= 1000) {
        if (a.size() >= 2)
            w = std::hypot(double(a[1].x() - a[0].x()), double(a[1].y() - a[0].y()));
        x1 = 0;
        x2 = w;
    }
    if (drawIt && colour >= 0) {
        setFontHeight(canvas, th);
        canvas->setPen(QPen(qcolour(colour), 1));
        ftrans->move(canvas, a[0].x(), a[0].y(), p.rotation);
        canvas->drawLine(QPointF(x1, 0), QPointF(x2, 0));
        ftrans->clear();
    }
    const int e = std::max(10, roundEven(w));
    fextent = QRect(a[0].x() - e, a[0].y() - e, 2 * e, 2 * e);
}
