#pragma once
// North symbols drawn into a box of a canvas: compass roses of four or sixteen points with their
// cardinal letters, glyph arrows, a drawn arrow, a sun-angle figure and a symbol-font character.
// The clock uses only the rose (the sky lays it on its ground); the rest is reached through Draw.
//
// Boxes are Windows rectangles in QRect form: right and bottom exclusive (x + width, y + height).
// Colours are 0x00BBGGRR. Angles of the rose grow from straight down towards the right-hand side of
// the picture: a point at angle a and radius r lies at (cx + round(r sin a), cy + round(r cos a)).
#include "types.h"
#include <QChar>
#include <QPoint>
#include <QString>
#include <vector>

class QPainter;
class QRect;

class Tnorth {
public:
    Tnorth();
    virtual ~Tnorth();

    // Character of the symbol font for type 14; "N" after construction.
    QChar ch() const { return fch; }
    void setCh(QChar c) { fch = c; }

    bool draft = false;        // light grey 0xDCDCDC instead of the colours
    int northType = 0;         // symbol type for Draw: 0..3 glyph arrows, 4 arrow, 5..12 roses, 13, 14
    QString fontname;          // letters and the word under arrows; empty keeps the canvas's face
    bool bold = false, italic = false;
    TColor colour = 0;         // main colour
    QString symbolFont;        // font of type 14
    QString northstring;       // word under the glyph arrows
    QString NESWstring;        // cardinal letters N, E, S, W; padded with blanks to four
    TColor colour1 = 0, colour2 = 0;   // secondary and tertiary points; the two fans of type 13
    double latitude = 0;       // degrees, for type 13

    // A rose of choice 0..7 centred in the box:
    //   0 eight points over eight thin ones; 1 the same with sixteen fine points between;
    //   2, 3 as 0, 1 with wider main points; 4, 5 as 0, 1 with a white disc under the main points;
    //   6 four broad points; 7 four broad points with a smaller inner radius.
    void Rose(QPainter* canvas, const QRect& box, int choice);
    // The symbol of northType in the main colour; the canvas is reset to its defaults afterwards.
    void Draw(QPainter* canvas, const QRect& box, double ppmm);
    // Copies the settings (not draft, ch or ppmm).
    void assign(const Tnorth& nr);

    // Geometry of the rose for a box, as Rose draws it (exposed so it can be checked without pixels).
    struct RoseLayout {
        int b = 0;          // the smaller side of the box
        int R = 0;          // outer radius
        int q = 0;          // inner radius of the main points
        int cx = 0, cy = 0; // centre
        QPoint letters[4];  // N, E, S, W letter centres
    };
    static RoseLayout roseLayout(const QRect& box, int choice);

    // The closed outlines one call of the ray rule draws: each is centre, tip, side point. With
    // halfWidthDeg 45 four rays 90 degrees apart, otherwise eight rays 45 degrees apart; shorten
    // pulls the tips of the odd rays in to 0.8 of the outer radius.
    static std::vector<std::vector<QPoint>> rayOutlines(int cx, int cy, bool lightSide, double halfWidthDeg,
                                                        int ri, int ro, double offsetDeg, bool shorten);

private:
    QChar fch = QLatin1Char('N');
    double ppmm = 0;

    void rays(QPainter* canvas, int cx, int cy, TColor light, TColor dark, double halfWidthDeg, int ri, int ro,
              double offsetDeg, bool shorten);
    void roseLetters(QPainter* canvas, const RoseLayout& L);
    void glyphArrow(QPainter* canvas, const QRect& box, int code, double scale);
    void drawnArrow(QPainter* canvas, const QRect& box);
    void sunAngle(QPainter* canvas, const QRect& box);
};
