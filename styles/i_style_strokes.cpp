// Point symbols and single strokes, the two renderers every other line, end, panel and fill
// renderer is built from.
#include "i_Geom.h"
#include "i_style.h"
#include "i_style_draw.h"
#include "i_style_drawkit.h"
#include "i_symbol.h"
#include "i_trans.h"
#include <QFont>
#include <QHash>
#include <QSet>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

using namespace drawkit;

namespace {

// ---- the basic shapes ----
// The geometric basic symbols and a few plain pictorial ones draw with the symbol manager's own
// elements, so a symbol looks the same whether or not they are loaded; the other pictorial ones
// draw as a solid circle.

// The basic shape of a name; null for names without one.
std::unique_ptr<Tsymbol> makeBasic(const QString& name)
{
    // The set limits which names reach basicSymbolShape, so a name outside it never gets a built
    // shape even if the symbol manager could make one; it is built on first use and shared by
    // every call.
    static const QSet<QString> drawn{
        QStringLiteral("solid circle"),     QStringLiteral("empty circle"),     QStringLiteral("solid square"),
        QStringLiteral("empty square"),     QStringLiteral("solid triangle"),   QStringLiteral("empty triangle"),
        QStringLiteral("solid star"),       QStringLiteral("empty star"),       QStringLiteral("arrow"),
        QStringLiteral("narrow arrow 75%"), QStringLiteral("narrow arrow 50%"), QStringLiteral("narrow arrow 25%"),
        QStringLiteral("arrow head"),       QStringLiteral("question mark"),    QStringLiteral("target"),
        QStringLiteral("diagonal cross"),   QStringLiteral("cross"),            QStringLiteral("benchmark"),
        QStringLiteral("flow direction")};
    auto s = std::make_unique<Tsymbol>();
    // Null comes back both for a name outside the set and for one basicSymbolShape declines to
    // fill.
    if (!drawn.contains(name) || !basicSymbolShape(name, *s))
        return nullptr;
    return s;
}

// The basic shape of a name, a solid circle for names without one; built once per name.
const Tsymbol& basicShape(const QString& name)
{
    // Keyed by the name asked for, so each unknown name keeps its own copy of the solid circle;
    // the symbols live on the heap behind shared pointers, so the returned reference stays put
    // when the hash grows.
    static QHash<QString, std::shared_ptr<Tsymbol>> shapes;
    auto it = shapes.constFind(name);
    if (it == shapes.constEnd()) {
        std::shared_ptr<Tsymbol> s = makeBasic(name);
        if (!s)
            s = std::shared_ptr<Tsymbol>(makeBasic(QStringLiteral("solid circle")));
        it = shapes.insert(name, s);
    }
    return **it;
}

// ---- drawing symbol elements ----

struct ElementPainter {
    QPainter* p;
    // Element coordinates are multiplied by this; the point symbol passes size / 200.
    double scale;    // pixels per frame unit
    TColor colour;   // for elements that take the style's colour

    // Frame y grows upward and pixel y downward, so y is negated: (10, 20) at scale 0.5 lands on
    // (5, -10).
    QPointF at(double x, double y) const { return QPointF(x * scale, -y * scale); }
    // A colour of -1 in an element means the style's colour.
    TColor own(TColor c) const { return c == -1 ? colour : c; }

    void setPen(const Telement& e) const
    {
        const double w = e.size * scale;
        QPen pen(qcolour(own(e.linecolour)), w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        // A pen of a pixel or less is made a one-pixel cosmetic pen, so the painter's transform
        // cannot thin a hairline out of sight: size 2 at scale 0.02 gives 0.04, drawn as one
        // pixel.
        pen.setCosmetic(w <= 1);
        if (w <= 1)
            pen.setWidth(1);
        p->setPen(pen);
    }
    void setBrush(const Telement& e) const
    {
        p->setBrush(e.transparent ? QBrush(Qt::NoBrush) : QBrush(qcolour(own(e.fillcolour))));
    }
    // The element's box in pixels: width x height centred on (cx, cy).
    QRectF centredBox(const Telement& e, double w, double h) const
    {
        // For cx 0, cy 10, width 40, height 20 at scale 0.5, the centre is (0, -5) and the box is
        // 20 x 10 from (-10, -10).
        const QPointF c = at(e.cx, e.cy);
        return QRectF(c.x() - w * scale / 2, c.y() - h * scale / 2, w * scale, h * scale);
    }
    // Turns the painter about the element's centre by its rotation (clockwise).
    void turn(const Telement& e, const QPointF& centre) const
    {
        if (e.frotation == 0)
            return;
        p->translate(centre);
        // Element rotation is in radians and QPainter::rotate takes degrees; with y pointing down
        // a positive angle turns clockwise on screen.
        p->rotate(e.frotation * 180 / M_PI);
        p->translate(-centre);
    }

    void draw(const Tsymbol& s, int depth) const
    {
        for (const auto& ep : s.elements)
            if (ep)
                drawElement(*ep, depth);
    }

    void drawElement(const Telement& e, int depth) const
    {
        // Each element is wrapped in save and restore, so its turn, translation, pen, brush and
        // font do not reach the next element.
        p->save();
        // Type 0 is an open polyline and 1 a filled polygon, 4 and 7 ellipses, 6 a turned
        // rectangle, 9 an image, 3 text and 8 a nested symbol; any other type draws nothing.
        switch (e.obType) {
        case 0:
        case 1: {
            QPolygonF poly;
            for (const xyrec& v : e.xy)
                poly << at(v.x, v.y);
            setPen(e);
            if (e.obType == 0)
                p->drawPolyline(poly);
            else {
                setBrush(e);
                p->drawPolygon(poly);
            }
            break;
        }
        case 4:
        case 7:
            setPen(e);
            setBrush(e);
            // Type 4 uses the width for both axes, so it is always a circle.
            p->drawEllipse(centredBox(e, e.width, e.obType == 4 ? e.width : e.height));
            break;
        case 6: {
            const QRectF box = centredBox(e, e.width, e.height);
            turn(e, box.center());
            setPen(e);
            setBrush(e);
            p->drawRect(box);
            break;
        }
        case 9:
            if (e.bm && !e.bm->isNull()) {
                const QRectF box = centredBox(e, e.width, e.height);
                turn(e, box.center());
                p->drawImage(box, *e.bm);
            }
            break;
        case 3: {
            // The text's box runs from cy up by its height.
            const QPointF top = at(e.cx - e.width / 2, e.cy + e.height);
            const QRectF box(top, QSizeF(e.width * scale, e.height * scale));
            turn(e, box.center());
            QFont font(e.fontname);
            // The pixel size is kept at 1 or more, so a tiny scale still yields a valid font.
            font.setPixelSize(std::max(1, roundEven(e.fontsize * scale)));
            font.setBold(e.bold);
            font.setItalic(e.italic);
            font.setUnderline(e.underline);
            p->setFont(font);
            p->setPen(qcolour(own(e.fontcolour)));
            p->drawText(box, Qt::AlignCenter, e.text);
            break;
        }
        case 8:
            // A symbol inside a symbol: the basic shapes are at hand here, user symbols are not.
            if (depth < 2) {
                const QPointF c = at(e.cx, e.cy);
                p->translate(c);
                p->rotate(e.frotation * 180 / M_PI);
                // The nested symbol is scaled by the element's size and takes symbolcolour, or the
                // outer colour when that is -1.
                ElementPainter inner{p, scale * e.size, own(e.symbolcolour)};
                inner.draw(basicShape(e.symbolName), depth + 1);
            }
            break;
        default:
            break;
        }
        p->restore();
    }
};

// Matches either of two spellings of a type name.
bool isName(const QString& s, const char16_t* a, const char16_t* b) { return s == a || s == b; }

}   // namespace

// ---- point symbols ----

TsymbolDraw::TsymbolDraw() : trans(std::make_unique<Ttrans>()) {}
TsymbolDraw::~TsymbolDraw() = default;

void TsymbolDraw::clear()
{
    symb = nullptr;
    symbolType = QStringLiteral("solid circle");
    colour = 0;
    // The default size is 4 millimetres in pixels at the style manager's pixels per millimetre.
    size = 4 * ensureStyleMan()->ppmm;
    setname.clear();
    rotation = 0;
}

// Without a record the style manager's default symbol is used; without that either, the current
// settings are left as they are.
void TsymbolDraw::load(TSymbolData* syd)
{
    TstyleMan* sm = ensureStyleMan();
    if (!syd)
        syd = sm->defSymbol.get();
    if (!syd)
        return;
    fsd = syd->fsd;
    symbolType = syd->symbolType;
    setname = syd->symbolset;
    colour = tinted(syd->colour, syd->tint);
    size = sm->PixelWidthD(syd->size, 4);
    spacing = sm->PixelWidthD(syd->spacing, 2);
    rotation = syd->rotation;
    bm = syd->bm;
    // The record keeps its symbol as definition text; the object is rebuilt when that changes.
    if (!loaded || loadedName != syd->symbName || loadedDefinition != syd->symbDefinition) {
        if (!loaded)
            loaded = std::make_unique<Tsymbol>();
        loaded->setDefinition(syd->symbDefinition);
        loaded->setName(syd->symbName);
        loadedName = syd->symbName;
        loadedDefinition = syd->symbDefinition;
    }
    // symb always points at the object owned here; the font, character and bitmap fields are
    // copied on every load, even when the definition is unchanged.
    symb = loaded.get();
    symb->fontname = syd->fontname;
    symb->bold = syd->bold;
    symb->italic = syd->italic;
    symb->ch = syd->ch;
    symb->bm = syd->bm;
    symb->transparent = syd->transparent;
}

void TsymbolDraw::Draw(QPainter* c, int x, int y)
{
    // An empty type or "none" draws nothing and leaves canvas, position and extent as they were.
    if (!c || symbolType.isEmpty() || symbolType == u"none")
        return;
    TstyleMan* sm = ensureStyleMan();
    c->setPen(QPen(qcolour(sm->ghost ? sm->ghostcolour : clBlack), 1, Qt::SolidLine));
    canvas = c;
    xi = x;
    yi = y;
    // extent is a square of side 2a centred on (x, y): a size of 10 gives a = 5 and a box from x -
    // 5 to x + 5.
    const int a = roundEven(size / 2);
    extent = QRect(x - a, y - a, 2 * a, 2 * a);
    // A handler set on the style manager replaces the drawing; it receives this object with
    // canvas, xi, yi and extent already set.
    if (sm->onSymbolDraw)
        sm->onSymbolDraw(this);
    else
        drawItself();
}

void TsymbolDraw::Draw(QPainter* c, int x, int y, double sing, double cosg)
{
    if (!c)
        return;
    // The transform is set before and cleared after, so the inner Draw works at 0, 0 in the
    // symbol's own turned frame.
    trans->move(c, x, y, sing, cosg);
    Draw(c, 0, 0);
    trans->clear();
}

void TsymbolDraw::drawItself()
{
    // styleMan is read directly and may be null; the ghost colour is used only when it exists and
    // is ghosting.
    const TstyleMan* sm = styleMan;
    const TColor c = sm && sm->ghost ? sm->ghostcolour : colour;
    canvas->save();
    canvas->translate(xi, yi);
    // rotation here is passed to rotate as degrees, unlike the radians of element rotation.
    if (rotation != 0)
        canvas->rotate(rotation);
    // A bitmap set by load takes precedence over the symbol's own.
    const QImage* image = bm ? bm : (symb ? symb->bm : nullptr);
    // The type name or the symbol's uid (18 for bitmap, 15 for font) chooses the kind; when the
    // chosen kind has no usable image or character, drawing falls to the elements below.
    const bool bitmapSymbol = isName(symbolType, u"bitmap", u"bitmap symbol") || (symb && symb->uid == 18);
    const bool fontSymbol = isName(symbolType, u"font", u"font symbol") || (symb && symb->uid == 15);
    if (bitmapSymbol && image && !image->isNull()) {
        // Fitted into the symbol's square; a transparent bitmap leaves out its bottom-left colour.
        QImage picture = image->convertToFormat(QImage::Format_ARGB32);
        if (!symb || symb->transparent) {
            // Converted to ARGB32 so each scan line reads as QRgb; every pixel exactly equal to
            // the bottom-left one becomes fully transparent.
            const QRgb key = picture.pixel(0, picture.height() - 1);
            for (int row = 0; row < picture.height(); ++row) {
                auto* line = reinterpret_cast<QRgb*>(picture.scanLine(row));
                for (int col = 0; col < picture.width(); ++col)
                    if (line[col] == key)
                        line[col] = 0;
            }
        }
        // The image keeps its aspect ratio inside a size x size square: 40 x 20 pixels at size 10
        // becomes 10 x 5, centred on the origin.
        const QSizeF fitted = QSizeF(picture.size()).scaled(QSizeF(size, size), Qt::KeepAspectRatio);
        canvas->drawImage(QRectF(QPointF(-fitted.width() / 2, -fitted.height() / 2), fitted), picture);
    } else if (fontSymbol && symb && !symb->ch.trimmed().isEmpty()) {
        QFont font(symb->fontname.isEmpty() ? QStringLiteral("Arial") : symb->fontname);
        font.setPixelSize(std::max(1, roundEven(size)));
        font.setBold(symb->bold);
        font.setItalic(symb->italic);
        canvas->setFont(font);
        canvas->setPen(qcolour(c));
        canvas->drawText(QRectF(-size, -size, 2 * size, 2 * size), Qt::AlignCenter, symb->ch);
    } else {
        // One frame unit is size / 200 pixels, so at size 20 a coordinate of 100 lies 10 pixels
        // from the centre; a symbol with no elements falls back to the basic shape named by
        // symbolType.
        const ElementPainter ep{canvas, size / 200, c};
        ep.draw(symb && symb->count() > 0 ? *symb : basicShape(symbolType), 0);
    }
    canvas->restore();
}

// ---- simple strokes ----

TSimplelineDraw::TSimplelineDraw() = default;

TSimplelineDraw::~TSimplelineDraw() { step.clear(); }

// A colour of -1 for dots or back line means none; line type 20 has an empty step list and so
// draws solid.
void TSimplelineDraw::clear()
{
    onSymbol = nullptr;
    hasSecondSymbol = false;
    isSecondSymbol = false;
    steps = 0;
    step.clear();
    patternRepeat = 0;
    offset = 0;
    width = 1;
    dot = 1;
    gap = 2;
    dash = 4;
    linetype = 20;
    colour = 0;
    dotcolour = -1;
    backcolour = -1;
    backwidth = 0;
}

void TSimplelineDraw::load(TLineData* ld)
{
    clear();
    // Set after clear so a null record leaves type 19, which Draw skips entirely.
    linetype = 19;
    if (!ld)
        return;
    TstyleMan* sm = ensureStyleMan();
    width = sm->PixelWidth(ld->width);
    colour = tinted(ld->colour, ld->tint);
    // Dots share the line colour when the record has none or the type is 22.
    dotcolour = (ld->dotcolour == -1 || ld->linetype == 22) ? colour : tinted(ld->dotcolour, ld->dottint);
    linetype = ld->linetype;
    // Lower limits, kept in the record so that it shows what is drawn.
    if (ld->gap < 0.1)
        ld->gap = 2.0;
    if (ld->dot < 0.1)
        ld->dot = 0.1;
    if (ld->dash < 0.3)
        ld->dash = 3.0;
    if (ld->spacing < 0.3)
        ld->spacing = 2.0;
    gap = sm->PixelWidthD(ld->gap, 2);
    dot = sm->PixelWidthD(ld->dot);
    dash = sm->PixelWidthD(ld->dash, 3);
    spacing = sm->PixelWidthD(ld->spacing, 5);
    if (!ld->withBackLine)
        backcolour = -1;
    else {
        backcolour = tinted(ld->backcolour, ld->backtint);
        // For type 25 the back line's width is the extra width alone; for the others it is the
        // line width plus the extra.
        backwidth = linetype == 25 ? sm->PixelWidth(ld->backextrawidth) : sm->PixelWidth(ld->width + ld->backextrawidth);
        // With a positive extra width the back line is at least 2 pixels wider than the line:
        // width 1 and back width 2 give 3.
        if (ld->backextrawidth > 0 && backwidth < width + 2)
            backwidth = width + 2;
    }
    // The steps alternate drawn and gap lengths, even indices drawn: type 23 is dash, gap, dot,
    // gap.
    switch (linetype) {
    case 21: step = {dash, gap}; break;
    case 22: step = {dot, gap}; break;
    case 23: step = {dash, gap, dot, gap}; break;
    case 24: step = {dash, gap, dot, gap, dot, gap}; break;
    case 25:
        // Two half spacings put symbols one spacing apart, with the symbol offset alternating sign
        // from 1.
        step = {spacing / 2, spacing / 2};
        offset = 1;
        break;
    case 26:
        // The zigzag's vertices lie one dash apart along the line, displaced sideways by the gap.
        step = {dash, dash};
        offset = gap;
        break;
    default: break;   // solid, and the kinds drawn solid
    }
    steps = int(step.size());
    // The sum of one round of steps: a dash of 12 and a gap of 6 give 18.
    patternRepeat = 0;
    for (double s : step)
        patternRepeat += s;
}

void TSimplelineDraw::Draw(QPainter* canvas, const Tpoints& xy)
{
    if (!canvas || xy.size() < 2 || linetype == 19)
        return;
    const TstyleMan* sm = ensureStyleMan();
    fcanvas = canvas;
    const int n = int(xy.size());
    // roadstatus below 2 draws the back line; roadstatus 1 then stops, so it draws back lines
    // only, while 2 or more draws the line without them.
    if (backcolour != -1 && sm->roadstatus < 2) {
        canvas->setPen(pixelPen(backcolour, backwidth, false));
        canvas->drawPolyline(xy.data(), n);
    }
    if (sm->roadstatus == 1)
        return;
    // Types 22 to 24 take two passes when wide or when the dots have their own colour: dashes in
    // colour first, then dots in dotcolour.
    const bool twoPass = linetype >= 22 && linetype <= 24 && (width > 1 || colour != dotcolour);
    canvas->setPen(pixelPen(colour, width, true));
    canvas->setBrush(QBrush(qcolour(colour)));
    // A walk needs a pattern that moves on: without one (line types 20, 27 and up) the stroke is solid.
    bool patterned = steps > 0 && steps == int(step.size()) && patternRepeat > 0 && std::isfinite(patternRepeat);
    // A negative step would walk backward, so it also makes the stroke solid.
    for (double s : step)
        patterned = patterned && s >= 0;
    if (!patterned) {
        canvas->drawPolyline(xy.data(), n);
        return;
    }
    walk(xy, 0, twoPass);
    if (twoPass) {
        canvas->setPen(pixelPen(dotcolour, width, false));
        walk(xy, 1, twoPass);
    }
}

void TSimplelineDraw::DrawPath(QPainter* canvas, const QPainterPath& path)
{
    // Each subpath is rounded to pixels and drawn on its own, so the pattern restarts at every
    // subpath.
    for (const QPolygonF& figure : path.toSubpathPolygons()) {
        Tpoints xy;
        xy.reserve(figure.size());
        for (const QPointF& p : figure)
            xy.push_back(QPoint(roundEven(p.x()), roundEven(p.y())));
        Draw(canvas, xy);
    }
}

void TSimplelineDraw::walk(const Tpoints& xy, int pass, bool twoPass)
{
    // fd is the distance from the current segment's start to the next step boundary, fk the step
    // just entered (-1 before the first) and fpiece the points of the piece being built.
    fpass = pass;
    ftwoPass = twoPass;
    fd = 0;
    if (linetype == 25 && spacing > 0) {
        // Symbols centred on the line: the part of a spacing left over is shared by both ends.
        ensureLineMan();
        const double q = lineMan->linelength(xy) / spacing;
        // The leftover part of a spacing is split between both ends: length 23 and spacing 5 give
        // q 4.6, leftover 3, so the first symbol sits 1.5 in.
        fd = (q - std::floor(q)) * spacing / 2;
    }
    fk = -1;
    fcount = 0;
    fpiece.clear();
    fpiece << xy[0];
    // Index of the last segment's start point; Draw has already ensured at least two points.
    const size_t last = xy.size() - 2;
    for (size_t i = 0; i + 1 < xy.size(); ++i) {
        const QPoint& p = xy[i];
        const QPoint& q = xy[i + 1];
        const double len = segmentLength(p, q);
        if (linetype == 26)
            walkZigzag(p, q, len, i == last);
        else if (linetype == 25)
            walkSymbols(p, q, len);
        else
            walkDashes(p, q, len);
    }
    // A walk that ends inside a drawn step moves fk to the following gap, so endPiece strokes the
    // last piece in the pass that owns it.
    if (fk % 2 == 0)
        ++fk;
    endPiece();
}

// Strokes the piece just ended, in the pass that draws it: dashes (ending at step 1) in the
// first pass of a two-pass stroke, dots (later steps) in the second.
void TSimplelineDraw::endPiece()
{
    // A one-pass stroke strokes every piece; in two passes, fk 1 closes a dash and strokes in pass
    // 0, while fk 3 or 5 closes a dot and strokes in pass 1.
    const bool stroke = !ftwoPass || (fk == 1 && fpass == 0) || (fk > 1 && fpass == 1);
    if (stroke && fpiece.size() >= 2)
        fcanvas->drawPolyline(fpiece);
    fpiece.clear();
}

// The pixel is filled in the line colour, whatever the pass.
void TSimplelineDraw::setPixel(const QPoint& x) { fcanvas->fillRect(QRect(x, QSize(1, 1)), qcolour(colour)); }

void TSimplelineDraw::walkDashes(const QPoint& p, const QPoint& q, double len)
{
    // With dash 4, gap 2 and a segment of 10 from fd 0, fk -1 (which C++ treats as odd): a piece
    // starts at 0, ends at 4 and is stroked, a new one starts at 6; the loop stops at 10 in a
    // drawn step, so q is added and fd returns 0.
    while (fd < len) {
        const QPoint x = pointAlong(p, q, len, fd);
        if (fk % 2 != 0) {   // the end of a gap, or the start
            endPiece();
            fpiece << x;
        } else if (fd > 0) {
            fpiece << x;
            setPixel(x);
        }
        fk = (fk + 1) % steps;
        fd += step[fk];
    }
    if (fk % 2 == 0)
        fpiece << q;
    // The remainder carries the pattern across the corner into the next segment.
    fd -= len;
}

void TSimplelineDraw::walkZigzag(const QPoint& p, const QPoint& q, double len, bool last)
{
    // Odd steps put points on the line, even ones displaced sideways; every point joins a single
    // piece, which fk -1 starts fresh.
    while (fd < len) {
        QPoint x;
        if (fk % 2 != 0)
            x = pointAlong(p, q, len, fd);
        else {
            // Displaced to the right of the direction of travel on screen for a positive offset.
            x = QPoint(roundEven(p.x() + fd / len * (q.x() - p.x()) - offset / len * (q.y() - p.y())),
                       roundEven(p.y() + fd / len * (q.y() - p.y()) + offset / len * (q.x() - p.x())));
            // The sign flips on each displaced vertex, and offset is a member, so the alternation
            // carries on across segments.
            offset = -offset;
        }
        if (fk % 2 != 0) {
            if (fk == -1)
                fpiece = QPolygon{x};
            else
                fpiece << x;
        } else if (fd > 0) {
            fpiece << x;
            setPixel(x);
        }
        fk = (fk + 1) % steps;
        fd += step[fk];
    }
    if (last)
        fpiece << q;
    fd -= len;
}

void TSimplelineDraw::walkSymbols(const QPoint& p, const QPoint& q, double len)
{
    // The unit direction is kept for the symbol handler; a zero-length segment leaves the previous
    // one.
    if (len > 0) {
        symboldx = (q.x() - p.x()) / len;
        symboldy = (q.y() - p.y()) / len;
    }
    // The fallback circle's radius is a quarter of the first step, an eighth of the spacing.
    const int r = roundEven(step[0] / 4);
    while (fd < len) {
        // Symbols fall on odd steps, one spacing apart, starting at fd.
        if (fk % 2 != 0) {
            const QPoint x = pointAlong(p, q, len, fd);
            symbolx = x.x();
            symboly = x.y();
            // With a second symbol, every other one is flagged second.
            isSecondSymbol = hasSecondSymbol && fcount % 2 != 0;
            if (onSymbol)
                onSymbol(this);
            else
                fcanvas->drawEllipse(QRect(symbolx - r, symboly - r, 2 * r, 2 * r));
            offset = -offset;
            ++fcount;
        }
        fk = (fk + 1) % steps;
        fd += step[fk];
    }
    fd -= len;
}
