// Text as a path: straight at a point, or letter by letter along a smooth curve.
#include "i_Geom.h"
#include "astronomylog.h"
#include "i_Font.h"
#include "i_GeomCurve.h"
#include "i_base.h"
#include "i_trans.h"
#include "i_trig.h"
#include "i_view.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

Ttrans& canvasTrans()
{
    if (!trans)
        trans = new Ttrans();
    return *trans;
}

// A font whose characters, without their internal leading, are height pixels tall: measured at 100
// pixels, where ascent less internal leading is the em less the descent.
QFont fontForHeight(const QString& fontname, int height)
{
    QFont f = makeFont(fontname);
    f.setPixelSize(100);
    const double charHeight = 100 - QFontMetricsF(f).descent();
    int px = height;
    if (charHeight > 0 && std::isfinite(charHeight))
        px = roundEven(height * 100.0 / charHeight);
    else
        qCInfo(lcAstronomy) << "GetTextPath: font" << fontname << "has no character height; sized by the em";
    f.setPixelSize(std::max(1, px));
    return f;
}

// Baseline offset in pixels (y down) of the vertical justification codes; 0 for undefined codes.
int baselineOffset(int vJustify, int textHeight)
{
    if (vJustify == 0)
        return textHeight / 2;
    if (vJustify >= 100 && vJustify <= 499)
        return -roundEven((vJustify - 100) / 100.0 * textHeight);
    if (vJustify >= 500 && vJustify <= 899)
        return roundEven(((vJustify - 500) / 100.0 + 1) * textHeight);
    return 0;
}

// The characters of a text, a surrogate pair kept as one.
QStringList characters(const QString& s)
{
    QStringList out;
    for (int i = 0; i < s.size(); ++i) {
        const int len = s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate() ? 2 : 1;
        out << s.mid(i, len);
        i += len - 1;
    }
    return out;
}

// Draws text into the path under the transform the canvas was last moved by.
void addText(QPainterPath& path, double x, double y, const QFont& font, const QString& text)
{
    QPainterPath p;
    p.addText(x, y, font, text);
    path.addPath(canvasTrans().space.map(p));
}

}  // namespace

void TlineMan::GetTextPath(QPainter* canvas, const QString& fontname, const Tpoints& a, int TextHeight,
                           int hJustify, int vJustify, double rotation, const QString& value, Tview* view,
                           double maxgap, const Txyvalues& original, QPainterPath& path)
{
    if (!canvas || a.empty() || value.isEmpty() || TextHeight <= 0) {
        qCInfo(lcAstronomy) << "GetTextPath: nothing to draw (canvas" << bool(canvas) << "anchors" << a.size()
                            << "height" << TextHeight << "text" << value.size() << ")";
        return;
    }
    if (a.size() >= 2)
        rotation = std::atan2(double(a[1].y() - a[0].y()), double(a[1].x() - a[0].x()));
    bool curved = hJustify >= 1000 && a.size() >= 2;
    if (curved && (!view || !curve || original.size() < 2)) {
        qCInfo(lcAstronomy) << "GetTextPath: no view or curve for text along a line; drawn straight";
        curved = false;
    }
    QFont font = fontForHeight(fontname, TextHeight);
    const bool spaced = hJustify >= 0 && hJustify <= 2 && maxgap != 0 && value.size() > 1;
    if (spaced)
        font.setLetterSpacing(QFont::AbsoluteSpacing, roundEven(maxgap * TextHeight / 100));
    canvas->setFont(font);
    canvas->setBackgroundMode(Qt::TransparentMode);
    setTextAlign(canvas, TA_BASELINE);
    const QString text = canvasText(canvas, value);
    const QFontMetrics fm(font);
    const int w = fm.horizontalAdvance(text);

    if (!curved) {
        int xoff = 0;
        if (hJustify == 0)
            xoff = -(w / 2);
        else if (hJustify == 2)
            xoff = -w;
        canvasTrans().move(canvas, a[0].x(), a[0].y(), rotation);
        addText(path, xoff, baselineOffset(vJustify, TextHeight), font, text);
        canvasTrans().clear();
        if (spaced) {
            font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
            canvas->setFont(font);
        }
        return;
    }

    curve->setXy(original);
    const double total = curve->totalLength();
    const double mp = view->mp();
    const QStringList chars = characters(text);
    const int n = int(chars.size());
    // Spacing and start in map units. The gap limit is maxgap percent of the text's height, taken
    // in map units too (TextHeight pixels times mp).
    const double heightMap = TextHeight * mp;
    const double free = total - w * mp;
    double s = 0, offset = 0;
    if (n >= 2) {
        s = free / (n - 1);
        if (heightMap > 0 && s / heightMap * 100 > maxgap) {
            s = maxgap / 100 * heightMap;
            offset = (hJustify - 1000) / 100.0 * free / 2;
        }
    }
    double before = 0;   // width of the characters before this one, pixels
    for (int i = 0; i < n; ++i) {
        const double cw = fm.horizontalAdvance(chars[i]);
        const double dist = offset + before * mp + i * s + cw / 2 * mp;
        const double u = total > 0 ? dist / total : 0;
        double x = 0, y = 0;
        curve->getXY(x, y, u);
        int xi = 0, yi = 0;
        view->screenXY(x, y, xi, yi);
        // the letter stands on the curve, centred on its point, its baseline along the direction
        canvasTrans().move(canvas, xi, yi, curve->getDirection(u));
        addText(path, -cw / 2, 0, font, chars[i]);
        canvasTrans().clear();
        before += cw;
    }
}

void TlineMan::GetTextBounds(const QString& fontname, double TextHeight, int hJustify, int vJustify,
                             double rotation, const QString& value, double maxgap, const Txyvalues& xy,
                             double& x1, double& y1, double& x2, double& y2)
{
    if (xy.empty()) {
        qCInfo(lcAstronomy) << "GetTextBounds: no anchor point";
        x1 = y1 = x2 = y2 = 0;
        return;
    }
    const double x0 = xy[0].x, y0 = xy[0].y;
    x1 = x2 = x0;
    y1 = y2 = y0;
    if (!(TextHeight > 0) || std::isinf(TextHeight)) {
        qCInfo(lcAstronomy) << "GetTextBounds: text height" << TextHeight << "refused";
        return;
    }
    QImage bitmap(1, 1, QImage::Format_RGB32);
    QPainter canvas(&bitmap);
    Tview view;
    view.canvas = &canvas;
    view.setMp(TextHeight / 1000);
    view.centrex = x0;
    view.centrey = y0;
    view.box = QRect(0, 0, 0, 0);   // the first point lands on pixel (0, 0)
    const double mp = view.mp();
    Tpoints a;
    view.screenXY(xy, a);
    QPainterPath path;
    GetTextPath(&canvas, fontname, a, roundEven(TextHeight / mp), hJustify, vJustify, rotation, value, &view,
                maxgap, xy, path);
    canvas.end();
    if (path.elementCount() == 0) {
        qCInfo(lcAstronomy) << "GetTextBounds: the text" << value << "gives no outline";
        return;
    }
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (i == 0 || e.x < minX) minX = e.x;
        if (i == 0 || e.x > maxX) maxX = e.x;
        if (i == 0 || e.y < minY) minY = e.y;
        if (i == 0 || e.y > maxY) maxY = e.y;
    }
    x1 = minX * mp + x0;
    y1 = y0 - maxY * mp;
    x2 = maxX * mp + x0;
    y2 = y0 - minY * mp;
}
