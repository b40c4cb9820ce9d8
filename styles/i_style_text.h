#pragma once
// Text, caption panels with their leaders, and captions of the style system.
#include "i_style_records.h"
#include "types.h"
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>

class QPainter;
class Tview;
class TSimplelineDraw;
class TsymbolDraw;

class TtextDraw {
public:
    TtextDraw();
    virtual ~TtextDraw();
    TtextDraw(const TtextDraw&) = delete;
    TtextDraw& operator=(const TtextDraw&) = delete;

    void clear();
    void load(TFontData* fd);   // null: the manager's default text
    bool Draw(QPainter* canvas, const Tpoints& a, int TextHeight, int hjustify, int vjustify, double rotation,
              const QString& value, Tview* view, const QRect* pbox, double maxgap, const Txyvalues& original,
              bool justExtent);
    bool Draw(QPainter* canvas, int x, int y, int TextHeight, const QString& value, const QRect* pbox);
    const QRect& extent() const { return fextent; }

    QImage temp;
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
    QRect fextent;
};

class TrectPanel {
public:
    TrectPanel();
    virtual ~TrectPanel();
    TrectPanel(const TrectPanel&) = delete;
    TrectPanel& operator=(const TrectPanel&) = delete;

    void clear();
    void load(TpanelData* panel);
    void Draw(QPainter* canvas, const QRect& box, double rotation);
    void Draw(QPainter* canvas, const QRect& box, double rotation, const QPoint* tip);

    std::unique_ptr<TSimplelineDraw> line;
    QImage bm, sbm;
    TColor colour = 0xFFFFFF;
    int opacity = 60;
    int arrowType = 0, arrowPath = 5, backType = 1;
    int vmargin = 4, hmargin = 8, tipsize = 12, shadow = 0;
};

class TcaptionDraw {
public:
    TcaptionDraw();
    virtual ~TcaptionDraw();
    TcaptionDraw(const TcaptionDraw&) = delete;
    TcaptionDraw& operator=(const TcaptionDraw&) = delete;

    void load(TcaptionData* cap);
    QRect draw(QPainter* canvas, int xi, int yi);
    QRect draw(QPainter* canvas, int xi, int yi, int tipx, int tipy);
    QRect draw(QPainter* canvas, int xi, int yi, int tipx, int tipy, double rotation, double offsety,
               double offsetpercent);
    QRect measure(QPainter* canvas, int xi, int yi, int tipx, int tipy, double rotation, double offsety,
                  double offsetpercent);
    QString caption() const { return list.join(QLatin1Char('\n')); }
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
};
