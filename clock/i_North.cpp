// North symbols: the rose drawn from rays (closed triangles of centre, tip and side point, a light
// and a dark half per point), the arrows and the sun-angle figure.
#include "i_North.h"
#include "i_Edit_base.h"   // widgets::qcolour
#include "i_Font.h"
#include "i_base.h"
#include "i_style.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygon>
#include <QRect>
#include <algorithm>
#include <cmath>

namespace {

using widgets::qcolour;

constexpr double kDeg = 3.14159265358979323846 / 180;
constexpr TColor kDraftGrey = 0xDCDCDC;

int rightOf(const QRect& r) { return r.x() + r.width(); }
int bottomOf(const QRect& r) { return r.y() + r.height(); }

// The size every symbol is measured by: the smaller side of the box (never negative).
int boxSize(const QRect& box) { return std::max(0, std::min(box.width(), box.height())); }

// For example, angle 0 and radius 20 give (cx, cy + 20), straight below the centre; 180 degrees
// gives (cx, cy - 20), above it.
QPoint polar(int cx, int cy, double r, double a)
{
    return {cx + roundEven(r * std::sin(a)), cy + roundEven(r * std::cos(a))};
}

// GDI pens wider than one pixel end and join round.
QPen widePen(TColor c, int width)
{
    // std::max keeps a width that rounded down to 0 at one pixel.
    return QPen(qcolour(c), std::max(1, width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Only the colour changes, so the width and the round ends set by widePen stay on the pen.
void setPenColour(QPainter* canvas, TColor c)
{
    QPen p = canvas->pen();
    p.setColor(qcolour(c));
    canvas->setPen(p);
}

void setBrushColour(QPainter* canvas, TColor c) { canvas->setBrush(QBrush(qcolour(c), Qt::SolidPattern)); }

// Face and size are kept; only the two style flags are set.
void setFontStyle(QPainter* canvas, bool bold, bool italic)
{
    QFont f = canvas->font();
    f.setBold(bold);
    f.setItalic(italic);
    canvas->setFont(f);
}

// Capital-height text centred on (x, y), transparent, whatever the font manager's opaque flag.
void centredLetter(QPainter* canvas, int x, int y, const QString& s)
{
    if (!fontMan)
        return;
    // Alignment and the opaque flag are saved first and restored afterwards, so the caller's
    // canvas and font manager end as they began.
    const int align = textAlign(canvas);
    const bool opaque = fontMan->opaque;
    fontMan->opaque = false;
    setTextAlign(canvas, TA_CENTER);
    fontMan->VCentredText(canvas, x, y, s);
    setTextAlign(canvas, align);
    fontMan->opaque = opaque;
}

}  // namespace

Tnorth::Tnorth() = default;
Tnorth::~Tnorth() = default;

void Tnorth::assign(const Tnorth& nr)
{
    northType = nr.northType;
    fontname = nr.fontname;
    bold = nr.bold;
    italic = nr.italic;
    colour = nr.colour;
    symbolFont = nr.symbolFont;
    northstring = nr.northstring;
    NESWstring = nr.NESWstring;
    colour1 = nr.colour1;
    colour2 = nr.colour2;
    latitude = nr.latitude;
}

// ---- rose ----

Tnorth::RoseLayout Tnorth::roseLayout(const QRect& box, int choice)
{
    RoseLayout L;
    L.b = boxSize(box);
    // b / 2 is integer division before the factor 0.8. For example, a 101 x 120 box gives b = 101
    // and R = roundEven(40.0) = 40. Then q = 14, or 20 for choices 2 and 3, or roundEven(9.8) = 10
    // for choice 7.
    L.R = roundEven((L.b / 2) * 0.8);
    L.q = roundEven(L.R * 0.35);
    if (choice == 2 || choice == 3)
        L.q = L.R / 2;
    else if (choice == 7)
        L.q = roundEven(L.q * 0.7);
    // The right edge is exclusive. A box at x 10, width 100, has its centre at (10 + 110) / 2 =
    // 60.
    L.cx = (box.x() + rightOf(box)) / 2;
    L.cy = (box.y() + bottomOf(box)) / 2;
    // The letters stand beyond the points. With R = 40, t = 42 * 1.08 = 45.36, so N is centred at
    // roundEven(cy - 45.36).
    const double t = roundEven(L.R * 1.05) * 1.08;
    L.letters[0] = {L.cx, roundEven(L.cy - t)};
    L.letters[1] = {roundEven(L.cx + t), L.cy};
    L.letters[2] = {L.cx, roundEven(L.cy + t)};
    L.letters[3] = {roundEven(L.cx - t), L.cy};
    return L;
}

std::vector<std::vector<QPoint>> Tnorth::rayOutlines(int cx, int cy, bool lightSide, double halfWidthDeg, int ri,
                                                     int ro, double offsetDeg, bool shorten)
{
    // Only a half width of exactly 45 selects four rays; any other value gives eight.
    const bool four = halfWidthDeg == 45;
    const int count = four ? 4 : 8;
    const double spacing = four ? 90 : 45;
    std::vector<std::vector<QPoint>> out;
    out.reserve(count);
    for (int k = 0; k < count; ++k) {
        const double theta = (offsetDeg + k * spacing) * kDeg;
        const double tip = (shorten && k % 2 == 1) ? 0.8 * ro : ro;
        // The side point lies on the inner radius, turned half a width to one side of the ray's
        // axis. The light and dark calls therefore make the two halves of one kite. For example,
        // with half width 22.5 and offset 0, the light side point is at 22.5 degrees.
        const double side = theta + (lightSide ? halfWidthDeg : -halfWidthDeg) * kDeg;
        out.push_back({QPoint(cx, cy), polar(cx, cy, tip, theta), polar(cx, cy, ri, side)});
    }
    return out;
}

void Tnorth::rays(QPainter* canvas, int cx, int cy, TColor light, TColor dark, double halfWidthDeg, int ri, int ro,
                  double offsetDeg, bool shorten)
{
    // All light halves are filled before the dark ones; their outlines take whatever pen the
    // caller set.
    for (const bool lightSide : {true, false}) {
        setBrushColour(canvas, lightSide ? light : dark);
        for (const auto& ray : rayOutlines(cx, cy, lightSide, halfWidthDeg, ri, ro, offsetDeg, shorten))
            canvas->drawPolygon(ray.data(), int(ray.size()));
    }
}

void Tnorth::Rose(QPainter* canvas, const QRect& box, int choice)
{
    if (!canvas)
        return;
    RoseLayout L = roseLayout(box, choice);
    // In draft the three colour fields themselves are set to grey, as Draw does with colour.
    if (draft)
        colour = colour1 = colour2 = kDraftGrey;
    const int b = L.b, R = L.R, cx = L.cx, cy = L.cy;
    // q follows roseLayout's rule step by step: 0.35 R here, R / 2 for choices 2 and 3 further
    // down, and 0.7 of it for choice 7. The drawn inner radius therefore matches L.q.
    int q = roundEven(R * 0.35);
    auto fadeToWhite = [](TColor c) { return Tos::FadeColour(c, clWhite, 60); };

    setBrushColour(canvas, clWhite);
    // The pen width is 0.2% of the box. b = 101 rounds to 0 and is raised to 1; b = 1000 gives 2.
    const int penWidth = std::max(1, roundEven(b * 0.2 / 100));
    canvas->setPen(widePen(colour, penWidth));

    // eight thin points between the main ones
    if (choice >= 0 && choice <= 5) {
        setPenColour(canvas, colour1);
        // These are drawn first, so the main points cover them. Their inner radius is still 0.35 R
        // even for choices 2 and 3, because q widens only afterwards.
        rays(canvas, cx, cy, fadeToWhite(colour1), colour1, 22.5, q, R, 22.5, false);
    }
    // sixteen fine points
    if (choice == 1 || choice == 3 || choice == 5) {
        setPenColour(canvas, colour2);
        const int ri = roundEven(R * 0.4), ro = roundEven(R * 0.9);
        // Offsets of +11.25 and -11.25, eight rays each, put sixteen fine points at 11.25 + 22.5
        // k. They run from 0.4 R to 0.9 R.
        rays(canvas, cx, cy, fadeToWhite(colour2), colour2, 11.25, ri, ro, 11.25, false);
        rays(canvas, cx, cy, fadeToWhite(colour2), colour2, 11.25, ri, ro, -11.25, false);
    }
    const int h = R / 2;
    if (choice == 2 || choice == 3)
        q = h;
    setPenColour(canvas, colour);
    if (choice == 4 || choice == 5) {
        setBrushColour(canvas, clWhite);
        // The disc of radius R / 2 is drawn after the thin and fine points, so it hides their
        // inner parts under the main points.
        Tos::Ellipse(canvas, cx - h, cy - h, cx + h, cy + h);
    }
    // the main points, the intercardinal ones shorter
    if (choice >= 0 && choice <= 5)
        rays(canvas, cx, cy, fadeToWhite(colour), colour, 22.5, q, R, 0, true);
    if (choice == 6 || choice == 7) {
        if (choice == 7)
            q = roundEven(q * 0.7);
        // The four rays lie at 0, 90, 180 and 270 degrees. Each half spans from a tip to the side
        // point 45 degrees away.
        rays(canvas, cx, cy, fadeToWhite(colour), colour, 45, q, R, 0, false);
    }
    // The letters are drawn last, over the points.
    roseLetters(canvas, L);
}

void Tnorth::roseLetters(QPainter* canvas, const RoseLayout& L)
{
    if (!fontMan)
        return;
    if (!fontname.isEmpty())
        setFontName(canvas, fontname);
    const double canvasPpmm = TfontMan::ppmm(canvas);
    if (canvasPpmm > 0) {
        // The letter height is 7.5% of the box in millimetres; for example, b = 101 at 4 pixels
        // per mm gives about 1.9 mm. A result of 0 or less leaves the size unchanged.
        const int points = fontMan->fontsizePx(fontName(canvas), L.b * 0.075 / canvasPpmm);
        if (points > 0)
            setFontSize(canvas, points);
    }
    setFontStyle(canvas, bold, italic);
    setPenColour(canvas, colour);
    // Truncation on, so the string becomes exactly four characters. "NE" becomes "NE  ", and S and
    // W are then blanks.
    const QString letters = NESWstring.leftJustified(4, QLatin1Char(' '), true);
    for (int i = 0; i < 4; ++i)
        centredLetter(canvas, L.letters[i].x(), L.letters[i].y(), letters.mid(i, 1));
}

// ---- the other symbols ----

void Tnorth::Draw(QPainter* canvas, const QRect& box, double appmm)
{
    if (!canvas)
        return;
    ppmm = appmm;
    if (draft)
        colour = kDraftGrey;
    setFontStyle(canvas, false, false);
    canvas->setPen(widePen(colour, 1));
    setBrushColour(canvas, colour);
    switch (northType) {
    case 0: glyphArrow(canvas, box, 217, 1.0); break;
    case 1: glyphArrow(canvas, box, 225, 0.8); break;
    case 2: glyphArrow(canvas, box, 233, 0.8); break;
    case 3: glyphArrow(canvas, box, 241, 1.0); break;
    case 4: drawnArrow(canvas, box); break;
    case 13: sunAngle(canvas, box); break;
    case 14:
        if (fontMan)
            fontMan->drawCharInBox(canvas, QString(fch), symbolFont, box);
        break;
    default:
        // Types 5 to 12 become rose choices 0 to 7; type 9, for example, is choice 4.
        if (northType >= 5 && northType <= 12)
            Rose(canvas, box, northType - 5);
        break;
    }
    TstyleMan::DefaultCanvas(canvas);
}

void Tnorth::glyphArrow(QPainter* canvas, const QRect& box, int code, double scale)
{
    if (!fontMan)
        return;
    const int b = boxSize(box);
    // The glyph takes 60% of the box, and the word below it the remaining b - g.
    const int g = roundEven(b * 0.6);
    const int cx = (box.x() + rightOf(box)) / 2;
    fch = QChar(code);
    const QString glyph(fch);
    const int align = textAlign(canvas);
    setTextAlign(canvas, TA_CENTER);
    setFontName(canvas, QStringLiteral("Wingdings"));
    setFontHeight(canvas, g);
    const double measured = canvasTextPath(canvas, 0, 0, glyph).boundingRect().height();
    // The glyph's height grows with the font height. The new height therefore makes the glyph
    // about 1.4 * scale * g tall. For example, g = 60 with a measured 40 gives height 126. An
    // empty outline keeps height g.
    if (measured > 0)
        setFontHeight(canvas, roundEven(g * (g / measured) * 1.4 * scale));
    // The glyph starts b / 12 above the box top: 8 pixels for b = 100.
    fontMan->TopTextOut(canvas, cx, box.y() - roundEven(b / 12.0), glyph);

    if (!fontname.isEmpty())
        setFontName(canvas, fontname);
    setFontStyle(canvas, bold, italic);
    setFontHeight(canvas, b - g);
    const int width = canvasTextWidth(canvas, northstring);
    if (width > roundEven(0.9 * b))
        setFontHeight(canvas, roundEven(0.9 * b / width * 0.4 * b));
    fontMan->TopTextOut(canvas, cx, box.y() + g, northstring);
    setTextAlign(canvas, align);
}

void Tnorth::drawnArrow(QPainter* canvas, const QRect& box)
{
    if (!fontMan)
        return;
    const int b = boxSize(box);
    const int cx = (box.x() + rightOf(box)) / 2;
    const int cy = (box.y() + bottomOf(box)) / 2;
    const int align = textAlign(canvas);
    setTextAlign(canvas, TA_CENTER);
    if (!fontname.isEmpty())
        setFontName(canvas, fontname);
    setFontStyle(canvas, bold, italic);
    setFontHeight(canvas, roundEven(b * 0.7));
    // Only the first cardinal letter is drawn, 0.7 b high, starting 0.15 b down. The arrow is
    // filled afterwards, over it.
    fontMan->TopTextOut(canvas, cx, box.y() + roundEven(b * 0.15), NESWstring.left(1));
    setTextAlign(canvas, align);

    // The outline sits on a 1000-unit grid over the b x b square centred in the box, and its last
    // point repeats the first. With b = 200, the tip (500, 100) lands at (x0 + 100, y0 + 20).
    static const int arrow[8][2] = {{500, 100}, {600, 300}, {520, 235}, {520, 900},
                                    {480, 900}, {480, 235}, {400, 300}, {500, 100}};
    const int x0 = cx - b / 2, y0 = cy - b / 2;
    QPolygon path;
    for (const auto& p : arrow)
        path << QPoint(x0 + roundEven(p[0] * b / 1000.0), y0 + roundEven(p[1] * b / 1000.0));
    setBrushColour(canvas, colour);
    canvas->drawPolygon(path);
}

void Tnorth::sunAngle(QPainter* canvas, const QRect& box)
{
    const double eps = 0.41015237421866746;   // 23.5 degrees, the obliquity the figure is drawn for
    const double a = std::sin(eps) * std::tan(latitude * kDeg);
    // Beyond the polar circles the sun does not rise (or set) on a solstice: the root goes negative
    // there and is held at 0, the figure of the polar circle itself.
    const double root = std::cos(eps) * std::cos(eps) - a * a;
    // The root equals 1 - sin²ε / cos²(latitude). At latitude 0, psi = 90 - 23.5 = 66.5 degrees;
    // near 66.5 degrees the root falls to about 0, and so does psi.
    const double psi = std::asin(std::sqrt(std::clamp(root, 0.0, 1.0)));
    const int b = boxSize(box);
    const int R = roundEven((b / 2) * 0.8);
    const int cx = (box.x() + rightOf(box)) / 2;
    const int cy = (box.y() + bottomOf(box)) / 2;
    // In southern latitudes the fans are mirrored top to bottom.
    const double flip = latitude < 0 ? -1 : 1;
    canvas->setPen(widePen(colour2, roundEven(b / 100.0)));

    auto fan = [&](TColor c, int radius, double start) {
        setPenColour(canvas, c);
        setBrushColour(canvas, Tos::FadeColour(c, clWhite, 50));
        QPolygon path;
        path << QPoint(cx, cy);
        for (int i = 0; i <= 40; ++i) {
            // 41 points run from start down to -start in steps of start / 20. This gives a sector
            // 2 * start wide, centred on angle 0 (below the centre when flip is 1).
            const double ang = start - i * start / 20;
            path << QPoint(cx + roundEven(radius * std::sin(ang)), cy + roundEven(flip * radius * std::cos(ang)));
        }
        path << QPoint(cx, cy);
        canvas->drawPolygon(path);
    };
    // The wide outer fan is drawn first; the fan of 2 psi at 0.9 R is then drawn over it.
    fan(colour2, R, 3.14159265358979323846 - psi);
    fan(colour1, roundEven(R * 0.9), psi);

    // The fans need no font manager; only the character above them does.
    if (!fontMan)
        return;
    const int align = textAlign(canvas);
    setTextAlign(canvas, TA_CENTER);
    setPenColour(canvas, colour);
    setFontName(canvas, QStringLiteral("Wingdings"));
    setFontHeight(canvas, roundEven(b * 0.4));
    fontMan->TopTextOut(canvas, cx, box.y(), QString(QChar(0xE1)));
    setTextAlign(canvas, align);
}
