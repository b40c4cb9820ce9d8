#pragma once
// Line and point renderers of the style system: a point symbol, one stroke of a line record,
// the decorations at a line's ends and the compound line built from them. Sizes in the records
// are millimetres, turned into pixels through the style manager's current scale (`load`); the
// drawing routines take pixel positions on a QPainter. Colours are faded from white by their
// tint. Rectangles are QRects whose right and bottom edges are exclusive.
#include "i_style_records.h"
#include "types.h"
#include <QImage>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

class QPainter;
class Tstyledef;
class Tsymbol;
class Ttrans;
class TlineDraw;
class TbufferLite;

class TsymbolDraw {
public:
    TsymbolDraw();
    virtual ~TsymbolDraw();
    TsymbolDraw(const TsymbolDraw&) = delete;
    TsymbolDraw& operator=(const TsymbolDraw&) = delete;

    void clear();
    // Takes the record's symbol in pixels (size at least 4, spacing at least 2); null: the
    // manager's default symbol. `symb` is then the record's symbol object, with the record's font,
    // character, bitmap and transparency.
    void load(TSymbolData* syd);
    // Centred at (xi, yi); "none" or an empty type draws nothing and leaves `extent`. The
    // manager's `onSymbolDraw` draws it when set; otherwise the symbol draws itself: a bitmap or
    // font symbol, the elements of a loaded user symbol, else the basic shape of its name (a
    // solid circle for names without one), in `colour` at `size`, turned by `rotation` degrees
    // clockwise.
    void Draw(QPainter* canvas, int xi, int yi);
    // Turned about (xi, yi) by the angle of that sine and cosine (clockwise on screen), drawn at
    // the turned origin.
    void Draw(QPainter* canvas, int xi, int yi, double sing, double cosg);

    Tstyledef* fsd = nullptr;
    QString symbolType = QStringLiteral("solid circle");
    QString setname;
    Tsymbol* symb = nullptr;   // not owned
    QImage* bm = nullptr;      // not owned
    TColor colour = 0;
    double size = 16, spacing = 0, rotation = 0;
    QRect extent;
    int xi = 0, yi = 0;
    QPainter* canvas = nullptr;
    std::unique_ptr<Ttrans> trans;

private:
    void drawItself();
    std::unique_ptr<Tsymbol> loaded;   // the record's symbol, built from its definition text
    QString loadedName, loadedDefinition;
};

class TSimplelineDraw {
public:
    TSimplelineDraw();
    virtual ~TSimplelineDraw();
    TSimplelineDraw(const TSimplelineDraw&) = delete;
    TSimplelineDraw& operator=(const TSimplelineDraw&) = delete;

    void clear();
    // The stroke of the record in pixels, with its step pattern; the record's lengths below their
    // lower limits are corrected in the record itself. Null: nothing is drawn (line type 19).
    void load(TLineData* ld);
    // Along the polyline, with the back line under it, as the manager's `roadstatus` says (0 both,
    // 1 back line only, 2 stroke only). Fewer than 2 points draw nothing; line types without a
    // step pattern draw solid.
    void Draw(QPainter* canvas, const Tpoints& xy);
    // Along the path, flattened into one polyline per figure, each drawn with Draw.
    void DrawPath(QPainter* canvas, const class QPainterPath& path);

    QPainter* fcanvas = nullptr;
    std::function<void(TSimplelineDraw* sender)> onSymbol;
    bool hasSecondSymbol = false;
    bool isSecondSymbol = false;
    int symbolx = 0, symboly = 0;
    int steps = 0;
    double symboldx = 0, symboldy = 0;
    double offset = 0;
    double patternRepeat = 0;
    Tdlist step;
    int width = 1;
    double dot = 1, gap = 2, dash = 4, spacing = 0;
    int linetype = 20;
    TColor colour = 0, dotcolour = -1;
    TColor backcolour = -1;
    int backwidth = 0;

private:
    // The walk along the polyline: carried distance, step index, symbols placed, the drawn
    // piece so far, and whether the stroke takes two passes.
    void walk(const Tpoints& xy, int pass, bool twoPass);
    void walkDashes(const QPoint& p, const QPoint& q, double len);
    void walkZigzag(const QPoint& p, const QPoint& q, double len, bool last);
    void walkSymbols(const QPoint& p, const QPoint& q, double len);
    void endPiece();
    void setPixel(const QPoint& x);
    double fd = 0;
    int fk = -1, fcount = 0, fpass = 0;
    bool ftwoPass = false;
    QPolygon fpiece;
};

class TlineEnd {
public:
    explicit TlineEnd(TlineDraw* line);
    virtual ~TlineEnd();
    TlineEnd(const TlineEnd&) = delete;
    TlineEnd& operator=(const TlineEnd&) = delete;

    // Type and size (pixels, at least 1) of the record; null: no end.
    void load(TlineEndData* led);
    void clear() { endType = 0; }
    // Before the line: the casing round the end in the base stroke's back colour, when the base
    // has a back line. (x1, y1) is the end point, (x2, y2) its neighbour on the line.
    void PreDraw(QPainter* canvas, int x1, int y1, int x2, int y2);
    // After the line: the end shape in the base stroke's colour, outlined by the side strokes.
    // Junctions and roundabouts (codes 7 to 9) and ends of no size draw nothing.
    void Draw(QPainter* canvas, int x1, int y1, int x2, int y2);

    int endType = 0;
    double size = 1;
    QImage bm;   // work bitmap, 32-bit with a transparent background
    QRect bmbox, box;   // the bitmap's own extent, and its place on the canvas (cut to what shows)
    TlineDraw* line = nullptr;   // owner
    bool isStart = false;
    std::unique_ptr<Ttrans> trans;

private:
    bool drawsSomething() const { return endType != 0 && endType != 7 && endType != 9 && size > 0; }
    bool prepare(QPainter* canvas, int x1, int y1);
    void turn(QPainter* p, int x1, int y1, int x2, int y2);
    int halfBase() const;
};

class TlineDraw {
public:
    TlineDraw();
    virtual ~TlineDraw();
    TlineDraw(const TlineDraw&) = delete;
    TlineDraw& operator=(const TlineDraw&) = delete;

    void clear();
    // The compound line record of the style; no style or no record clears.
    void load(Tstyledef* sd);
    // Base stroke, centre, sides with their effects, and for an open line the ends. With the
    // manager's `roadstatus` 1 only back lines and end casings are drawn.
    void Draw(QPainter* canvas, const Tpoints& xy, bool closed);
    // The base stroke's symbol callback: the first or second symbol, upright, across or along.
    void drawLineSymbol(TSimplelineDraw* sender);
    // Marks every effect spacing along the points, the same at every redraw (random widths and
    // spacings from a generator seeded 0). Centred marks straddle the line; reversed walks the
    // points backwards, so left-side marks face away from the line as right-side ones do.
    void drawEffect(QPainter* canvas, const Tpoints& points, bool centred, bool reversed, TColor colour, int width,
                    TeffectData* effect);

    QPainter* canvas = nullptr;
    std::unique_ptr<Ttrans> trans;
    std::unique_ptr<TSimplelineDraw> base, left, right, centre;
    std::unique_ptr<TsymbolDraw> symbol1, symbol2;
    std::unique_ptr<TlineEnd> start, finish;
    std::unique_ptr<TbufferLite> buffer;
    std::unique_ptr<TeffectData> righteffect, lefteffect, centreeffect;
    int symbolorientation = 0;

private:
    void bindSymbols();
    // One side: its stroke along the offset lines at signed distance, and its effect.
    void drawSide(const Tpoints& xy, bool closed, double distance, TSimplelineDraw* stroke, TeffectData* effect,
                  bool reversed, char& marker);
};
