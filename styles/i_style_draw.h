#pragma once
// Line and point renderers of the style system: a point symbol, one stroke of a line record,
// the decorations at a line's ends and the compound line built from them. Sizes in the records
// are millimetres, turned into pixels through the style manager's current scale.
#include "i_style_records.h"
#include "types.h"
#include <QImage>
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
    void load(TSymbolData* syd);   // null: the manager's default symbol
    void Draw(QPainter* canvas, int xi, int yi);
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
};

class TSimplelineDraw {
public:
    TSimplelineDraw();
    virtual ~TSimplelineDraw();
    TSimplelineDraw(const TSimplelineDraw&) = delete;
    TSimplelineDraw& operator=(const TSimplelineDraw&) = delete;

    void clear();
    void load(TLineData* ld);
    void Draw(QPainter* canvas, const Tpoints& xy);
    // Along the painter path last handed to the canvas helpers (flattened, a polyline per figure).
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
};

class TlineEnd {
public:
    explicit TlineEnd(TlineDraw* line);
    virtual ~TlineEnd();
    TlineEnd(const TlineEnd&) = delete;
    TlineEnd& operator=(const TlineEnd&) = delete;

    void load(TlineEndData* led);
    void clear() { endType = 0; }
    void PreDraw(QPainter* canvas, int x1, int y1, int x2, int y2);
    void Draw(QPainter* canvas, int x1, int y1, int x2, int y2);

    int endType = 0;
    double size = 1;
    QImage bm;   // work bitmap, 32-bit with a transparent background
    QRect bmbox, box;
    TlineDraw* line = nullptr;   // owner
    bool isStart = false;
    std::unique_ptr<Ttrans> trans;
};

class TlineDraw {
public:
    TlineDraw();
    virtual ~TlineDraw();
    TlineDraw(const TlineDraw&) = delete;
    TlineDraw& operator=(const TlineDraw&) = delete;

    void clear();
    void load(Tstyledef* sd);
    void Draw(QPainter* canvas, const Tpoints& xy, bool closed);
    void drawLineSymbol(TSimplelineDraw* sender);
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
};
