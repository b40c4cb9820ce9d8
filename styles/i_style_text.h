#pragma once
// Text, caption panels with their leaders, and captions of the style system.
//
// Rectangles are QRects whose right and bottom edges are exclusive (x + width, y + height), as the
// style system's boxes are everywhere. Rotations are radians, clockwise on screen.
#include "i_style_records.h"
#include "types.h"
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>

class QPainter;
class Tview;
class Ttrans;
class TSimplelineDraw;
class TsymbolDraw;

// Draws (and measures) the text of a style: a label at a point, a block of lines, or text fitted
// between two points or along a line, with an optional halo, at an opacity, turned and justified.
// Horizontal justification: 0 centre, 1 left, 2 right, 1000 + p stretched along the line. Vertical:
// 0 centre, 100 bottom (baseline on the point), 500 top, 101..499 and 501..899 in between.
class TtextDraw {
public:
    TtextDraw();
    virtual ~TtextDraw();
    TtextDraw(const TtextDraw&) = delete;
    TtextDraw& operator=(const TtextDraw&) = delete;

    void clear();
    void load(TFontData* fd);   // null: the manager's default text
    // Draws value (or the lines of list) at a[0], or along original seen through view; true when
    // TextHeight is above 3 pixels (smaller text is drawn as a line of its width). pbox: the box
    // a semi-opaque text object is blended in. justExtent: measure only.
    bool Draw(QPainter* canvas, const Tpoints& a, int TextHeight, int hjustify, int vjustify, double rotation,
              const QString& value, Tview* view, const QRect* pbox, double maxgap, const Txyvalues& original,
              bool justExtent);
    bool Draw(QPainter* canvas, int x, int y, int TextHeight, const QString& value, const QRect* pbox);
    // What the last text drawn or measured covers.
    const QRect& extent() const { return fextent; }

    QImage temp;   // background of semi-opaque text, laid back over it
    int strWidth = 0;
    bool isTextObject = false;
    QString font;
    bool bold = false, italic = false, outline = false, underline = false;
    TColor colour = 0;
    int opacity = 100;
    TColor outlinecolour = 0;
    double outlinewidth = 3;
    int outlinePixelwidth = 0;
    double height = 3;
    const QStringList* list = nullptr;   // lines of a multi-line text, set for one drawing

private:
    struct Pass;
    void drawPass(Pass& p, int mode);
    void drawPiece(Pass& p, double x, double y, const QString& s, int mode);
    void alongCurve(Pass& p, int mode);
    void substituteLine(Pass& p, bool drawIt);

    QRect fextent;
    std::unique_ptr<Ttrans> ftrans;
};

// The panel behind a caption, with its shadow, border and the leader to the point it names.
class TrectPanel {
public:
    TrectPanel();
    virtual ~TrectPanel();
    TrectPanel(const TrectPanel&) = delete;
    TrectPanel& operator=(const TrectPanel&) = delete;

    void clear();
    void load(TpanelData* panel);   // null: cleared
    void Draw(QPainter* canvas, const QRect& box, double rotation);
    // tip: the point the leader runs to, or null.
    void Draw(QPainter* canvas, const QRect& box, double rotation, const QPoint* tip);

    std::unique_ptr<TSimplelineDraw> line;   // border and leader stroke
    QImage bm, sbm;                          // saved background; shadow work bitmap
    TColor colour = 0xFFFFFF;
    int opacity = 60;
    int arrowType = 0, arrowPath = 5, backType = 1;
    int vmargin = 4, hmargin = 8, tipsize = 12, shadow = 0;
    // What the last Draw laid down: the outline and the leader's path (empty without a leader).
    Tpoints outline, leader;

private:
    std::unique_ptr<Ttrans> clips;
};

// A caption: lines of text, optionally on a panel, with a symbol, placed about an anchor and
// optionally joined by a leader to a tip. A tipx of -1000 means no tip.
class TcaptionDraw {
public:
    TcaptionDraw();
    virtual ~TcaptionDraw();
    TcaptionDraw(const TcaptionDraw&) = delete;
    TcaptionDraw& operator=(const TcaptionDraw&) = delete;

    static constexpr int noTip = -1000;

    void load(TcaptionData* cap);   // null: cleared
    // The rectangle the caption occupies (empty when only its symbol shows).
    QRect draw(QPainter* canvas, int xi, int yi);
    QRect draw(QPainter* canvas, int xi, int yi, int tipx, int tipy);
    QRect draw(QPainter* canvas, int xi, int yi, int tipx, int tipy, double rotation, double offsety,
               double offsetpercent);
    // As draw, drawing nothing.
    QRect measure(QPainter* canvas, int xi, int yi, int tipx, int tipy, double rotation, double offsety,
                  double offsetpercent);
    QString caption() const { return list.join(QLatin1Char('\n')); }
    // The lines; an empty text or "just_symbol" shows the symbol only.
    void setCaption(const QString& value);

    std::unique_ptr<TrectPanel> panel;
    std::unique_ptr<TtextDraw> text;
    std::unique_ptr<TsymbolDraw> symbol;
    QStringList list;
    bool justSymbol = false;
    int location = 1;
    int hjustify = 0, vjustify = 0;
    double lineJustify = 50, rotation = 0;
    double labeloffsetX = 0, labelOffsetY = 0, arrowx = 0, arrowy = 0;
    QString chart;

private:
    QRect place(QPainter* canvas, int xi, int yi, int tipx, int tipy, double rot, double offsety,
                double offsetpercent, bool measuring);
    void drawSymbol(QPainter* canvas, int xi, int yi, int tipx, int tipy);
};
