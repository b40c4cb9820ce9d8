#pragma once
// The font service and text drawing: fonts are measured by the height of their capitals, and text is
// placed by the top, baseline or middle of its capitals.
//
// Canvases are QPainters. What a Windows canvas keeps beside pen, brush and font is kept here per
// painter (text alignment, the turn of a rotated font); the rest maps onto the painter's own state:
// - the font: QPainter::font(); its face name is the name the program gave (fontName), rendered in the
//   installed family that stands for it (platformFontFamily; see makeFont);
// - the text colour is the pen's colour (as Qt draws text);
// - opaque or transparent text background: backgroundMode() with background() as its colour;
// - extra character spacing: the font's absolute letter spacing;
// - advanced graphics mode (world transforms honoured): worldMatrixEnabled().
#include "types.h"
#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QImage;
class QPainter;
class QPainterPath;
class QRect;
class QWidget;

// Text alignment flags (the Windows values).
constexpr int TA_LEFT = 0;
constexpr int TA_RIGHT = 2;
constexpr int TA_CENTER = 6;
constexpr int TA_TOP = 0;
constexpr int TA_BOTTOM = 8;
constexpr int TA_BASELINE = 24;

// ---- canvas font and text primitives ----

// A font for a face name as the program names it ("Arial", "Wingdings", "Open Sans" ...): the face
// stays its family() while the installed family that stands for it draws. points <= 0 leaves the size.
QFont makeFont(const QString& face, double points = 0);
// The face name of a font (its first family).
QString faceName(const QFont& font);

// Canvas font name and size (points; a font set by pixel height is converted at the canvas's DPI).
QString fontName(const QPainter* canvas);
void setFontName(QPainter* canvas, const QString& face);
double fontSize(const QPainter* canvas);
void setFontSize(QPainter* canvas, double points);
// The font height of the Windows canvas: negative = character (em) height in pixels, positive =
// cell height; 0 leaves the font alone. fontHeightPx gives the current one (always negative).
void setFontHeight(QPainter* canvas, int height);
int fontHeightPx(const QPainter* canvas);

// Text alignment of the canvas (TA_* flags); a painter starts at TA_LEFT | TA_TOP.
int textAlign(const QPainter* canvas);
void setTextAlign(QPainter* canvas, int flags);

// Text as the canvas font draws it (symbol faces give their signs).
QString canvasText(const QPainter* canvas, const QString& s);
// Width in pixels of s in the canvas font (letter spacing included).
int canvasTextWidth(const QPainter* canvas, const QString& s);
// Draws s at (x, y) as the Windows canvas does: by the text alignment, turned by a rotated font,
// with the background filled in opaque mode.
void canvasTextOut(QPainter* canvas, double x, double y, const QString& s);
// The outline of s as canvasTextOut would draw it at (x, y) (rotation left out).
QPainterPath canvasTextPath(const QPainter* canvas, double x, double y, const QString& s);

// A rotated font: the font and its turn in tenths of a degree, positive clockwise.
struct TangleFont {
    QFont font;
    int angle10 = 0;
    bool valid = false;     // false: the font could not be made (the null handle)
    bool isNull() const { return !valid; }
};
// Gives the canvas a rotated font; the turn holds until the canvas font is changed.
void setAngleFont(QPainter* canvas, const TangleFont& f);

// ---- font service ----

// The measures of one font, per point of font size.
struct TfontRec {
    double top = 0;          // top of the text cell to the top of "A", reference pixels per point
    double baseline = 0;     // top of the cell to the baseline
    double pttomm = 0;       // height of "A" in millimetres per point
    double pttommLower = 0;  // height of "m" in millimetres per point
    double height = 1;       // font factor: the reference font's "A" over this font's
};

class TfontMan {
public:
    TfontMan();
    virtual ~TfontMan();
    TfontMan(const TfontMan&) = delete;
    TfontMan& operator=(const TfontMan&) = delete;

    // The screen's font names (and the face names that stand for installed families), sorted.
    const QStringList& fonts() const { return ffonts; }
    // The cached measures of a listed font, nullptr until measured (or when not listed).
    const TfontRec* fontRec(const QString& fontname) const;

    // When true the drawing operations paint the text background.
    bool opaque = false;

    // Makes a font file available to this program; true when name is (now) listed.
    bool addTTF(const QString& filename, const QString& name);

    // The font factor (reference font's capital height over this font's) with the measures.
    double fontfactor(const QString& fontname, double& topgap, double& baseline, double& pttomm,
                      double& pttommLower);
    double fontfactor(const QString& fontname, double& topgap, double& baseline);
    double fontfactor(const QString& fontname, double& topgap);
    double fontfactor(const QString& fontname);

    // Point size at which the capitals are mms millimetres high, and back.
    double fontsize(const QString& fontname, double mms);
    int fontsizePx(const QString& fontname, double mms);
    double fontsizemm(const QString& fontname, double points);

    static double ppmm(const QPainter* canvas);
    int fontHeight(const QPainter* canvas, const QString& fontname, double mms);
    int fontHeight(const QPainter* canvas, const QString& fontname, double ppmm, double mms);
    int fontHeight(const QPainter* canvas, int visualHeight);
    // Capital-letter height in pixels of the canvas's current font.
    double VisualFontHeight(const QPainter* canvas);

    // The reference canvas with its font set (valid until the next call of the service).
    QPainter* refCanvas(const QString& fontname, int fontsize);
    int TextWidth(const QString& fontname, int fontsize, const QString& s);
    QSize TextExtent(const QString& fontname, int fontsize, const QString& s);
    QSize TextExtent(QPainter* canvas, const QString& s);

    static TangleFont anglefont(int height, int angle10, bool bold, bool italic, const QString& font);
    static void align(QPainter* canvas, int value);
    static void fontSpace(QPainter* canvas, int percent);

    // Text placed by its capitals.
    void BaseTextOut(QPainter* canvas, int x, int y, const QString& s);
    void TopTextOut(QPainter* canvas, int x, int y, const QString& s);
    void VCentredText(QPainter* canvas, int x, int y, const QString& text);
    void VCentredText(QPainter* canvas, int x, int y1, int y2, const QString& text);
    // As TopTextOut with a black outline 4 pixels wide behind the letters; the pen is kept.
    void ShadowTopTextOut(QPainter* canvas, int x, int y, const QString& s);
    // Ink box centred on y; hAlign 0 left, 2 right, 6 centre (others draw nothing).
    void drawVerticallyCentredText(QPainter* canvas, const QString& text, int x, int y, int hAlign);
    void drawCentredText(QPainter* canvas, const QString& text, int x, int y);
    // One glyph as large as fits box, centred, turned by degrees clockwise.
    void drawCharInBox(QPainter* canvas, const QString& ch, const QString& fontname, const QRect& box,
                       double degrees);
    void drawCharInBox(QPainter* canvas, const QString& ch, const QString& fontname, const QRect& box);

    // Captions beside a box (right and bottom exclusive) or a control.
    void CaptionL(QPainter* canvas, const QRect& box, const QString& caption);
    void CaptionR(QPainter* canvas, const QRect& box, const QString& caption);
    void CaptionT(QPainter* canvas, const QRect& box, const QString& caption);
    void CaptionB(QPainter* canvas, const QRect& box, const QString& caption);
    void CaptionL(QPainter* canvas, const QWidget* c, const QString& caption);
    void CaptionLT(QPainter* canvas, const QWidget* c, const QString& caption);
    void CaptionR(QPainter* canvas, const QWidget* c, const QString& caption);
    void CaptionT(QPainter* canvas, const QWidget* c, const QString& caption);
    void CaptionB(QPainter* canvas, const QWidget* c, const QString& caption);

    // text, then " [", the bracket part in blue, then "]".
    void BracketText(QPainter* canvas, int x, int y, const QString& text, const QString& bracketText);
    void VcentredBracketText(QPainter* canvas, int x, int y, const QString& text, const QString& bracketText);
    int BracketTextWidth(QPainter* canvas, const QString& text, const QString& bracketText);

    // Paragraphs wrapped into width; returns the height used.
    int WordWrap(QPainter* canvas, int x, int y, int width, const QString& caption, bool drawit,
                 double lineSpacing);
    int WordWrap(QPainter* canvas, int x, int y, int width, const QString& caption, bool drawit);
    int WordWrap(QPainter* canvas, int x, int y, int width, const QString& caption);

    // Text along a circle (angle in radians, 0 at the top, clockwise; gap: letter spacing as a
    // fraction of the font size), after a prefix in another font.
    void Arctext(QPainter* canvas, int cx, int cy, double radius, double angle, double gap, const QString& s,
                 const QString& prefix, const QString& prefixfont);
    void ArcText(QPainter* canvas, int cx, int cy, double radius, double angle, double gap, const QString& s);

private:
    struct Box {
        double left = 0, top = 0, right = 0, bottom = 0;
        double height() const { return bottom - top; }
    };
    void ensureRef();
    Box traceBox(const QFont& font, const QString& face, const QString& s);
    void arcChar(QPainter* canvas, int cx, int cy, double radius, double a, bool lower, const QString& ch);
    void sortFonts();
    int indexOfFont(const QString& name) const;
    void drawBracketed(QPainter* canvas, int x, int y, const QString& text, const QString& bracketText,
                     TColor grey, bool centred);

    QStringList ffonts;
    std::vector<std::unique_ptr<TfontRec>> frecs;     // parallel to ffonts
    QImage* refbm = nullptr;
    QPainter* fref = nullptr;
    bool fhaveArial = false;
    Box farialA, farialM;
};

extern TfontMan* fontMan;
