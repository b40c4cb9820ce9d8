#pragma once
// The area fill renderer: a tinted background, hatches, symbol and dot lattices, a second fill
// on top, and a soft inner band along the boundary.
#include "i_style_records.h"
#include "types.h"
#include <QImage>
#include <QRect>
#include <memory>
#include <vector>

class QPainter;
class Tview;
class Tstyledef;
class TSimplelineDraw;
class TsymbolDraw;

// The geometry of one pattern drawing, in canvas pixels: the two spacings, the cell and the box
// the pattern covers (right and bottom exclusive).
struct Tpattern {
    double spacing1 = 0, spacing2 = 0, c = 0;
    double left = 0, top = 0, right = 0, bottom = 0;
};
// One hatch line; second: drawn with the second stroke.
struct ThatchLine {
    QPoint a, b;
    bool second = false;
    bool operator==(const ThatchLine&) const = default;
};
// One lattice point; second: the second symbol; dot: the dot's side in pixels (dots only).
struct TlatticePoint {
    int x = 0, y = 0;
    bool second = false;
    int dot = 0;
    bool operator==(const TlatticePoint&) const = default;
};

class TfillDraw {
public:
    TfillDraw();
    virtual ~TfillDraw();
    TfillDraw(const TfillDraw&) = delete;
    TfillDraw& operator=(const TfillDraw&) = delete;

    void clear();
    void load(Tstyledef* sd);   // null or no fill record: the manager's default fill
    void Draw(QPainter* canvas, const QRect& box);
    void DrawPerimeter(QPainter* canvas, const Tpoints& a, const TiList& polys, const QRect& xybox);
    void DrawPerimeter(QPainter* canvas, const Tpoints& a, const QRect& xybox);
    void DrawPerimeter(QPainter* canvas, const QRect& xybox);

    // The layout Draw follows, for the loaded fill: the cell and spacings of the fill type, the
    // box squared for diagonal hatches and anchored to the view's world grid when there is a view.
    Tpattern pattern(const QRect& box) const;
    // The hatch lines of the fill type over the pattern's box, in drawing order.
    void hatchLines(const Tpattern& p, std::vector<ThatchLine>& lines) const;
    // The staggered lattice of a symbol or dot fill over the pattern's box; the jitter comes from
    // a generator of its own seeded with 1, so every drawing of an area gives the same points.
    void latticePoints(const Tpattern& p, std::vector<TlatticePoint>& points) const;

    Tview* view = nullptr;   // not owned; null for previews
    QImage tempbm;
    int filltype = 1;
    TColor colour = 0xDCFFFF;
    int opacity = 60;
    std::unique_ptr<TSimplelineDraw> hatch1, hatch2;
    bool hassecondhatch = false;
    std::unique_ptr<TsymbolDraw> symbol1, symbol2;
    bool hassecondsymbol = false, symbolsspillout = false;
    double randomness = 0, dotsize = 1, dotspacing = 4, dotsizerandomness = 0;
    TColor dotcolour = 0;
    int dottint = 100;
    TColor edgecolour = 0;
    int edgewidth = 0, edgeopacity = 10;
    bool edgegraded = false;
    QImage bm0, bm1, bm2;   // 32-bit with a transparent background, so white symbols stay
    Tstyledef* secondSD = nullptr;   // not owned
    std::unique_ptr<TfillDraw> secondFd;

private:
    void background(QPainter* canvas, const QRect& box);
    void drawLattice(QPainter* canvas, const Tpattern& p);
    void symbolBitmap(TsymbolDraw& sym, QImage& out);
};
