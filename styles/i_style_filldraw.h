#pragma once
// The area fill renderer: a tinted background, hatches, symbol and dot lattices, a second fill
// on top, and a soft inner band along the boundary.
#include "i_style_records.h"
#include "types.h"
#include <QImage>
#include <QRect>
#include <memory>

class QPainter;
class Tview;
class Tstyledef;
class TSimplelineDraw;
class TsymbolDraw;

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
    QImage bm0, bm1, bm2;
    Tstyledef* secondSD = nullptr;   // not owned
    std::unique_ptr<TfillDraw> secondFd;
};
