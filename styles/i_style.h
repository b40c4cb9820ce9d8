#pragma once
// The style manager: the defaults every style starts from, style sizes in pixels, and the colour
// notation of style texts ("red:40", "255,128,0", "$FF", "none") with its 23 named colours.
//
// It also owns the default style and records, the renderers of the drawing front end, the symbol
// manager and the line hierarchy, and carries the style store's operations on style sets.
#include "types.h"
#include <QMargins>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Tblend;
class Ttrans;
class Tstyledef;
class Tstylesetrec;
class TLineData;
class TFillData;
class TSymbolData;
class TFontData;
class TsymbolMan;
class Tsymbol;
class TfillDraw;
class TlineDraw;
class TsymbolDraw;
class TtextDraw;
class TcaptionDraw;
class ThierarchyLines;
class TliteDB;
class TliteRead;
class Tmacro;
class TcolourRange;
class Tview;
class QPainter;
class QImage;

// A name with its code, as the type lists hold them.
struct TnamedCode {
    QString name;
    int code = 0;
    bool operator==(const TnamedCode&) const = default;
};

// Which style rows an operation takes: every condition given must hold. Values are compared as
// values (quoted into the SQL), never taken as SQL.
struct TstyleFilter {
    std::optional<QStringList> types;   // only these type words (an empty list: no row)
    std::optional<QStringList> names;   // only these names (an empty list: no row)
    std::optional<QString> basedOn;     // only the styles based on this name
};

class TstyleMan {
public:
    // Stores itself in styleMan before anything else (the default style reads the global), then
    // builds what it owns in a fixed order.
    TstyleMan();
    virtual ~TstyleMan();
    TstyleMan(const TstyleMan&) = delete;
    TstyleMan& operator=(const TstyleMan&) = delete;

    // ---- defaults ----
    double defLineWidth = 0.2;
    double defLineGap = 1.0;
    double defLineDot = 0.5;
    double defLineDash = 2.0;
    TColor defaultColour = 0xDCFFFF;
    int defOpacity = 60;
    QString defFontName = QStringLiteral("Arial");
    QString defLegendCaption = QStringLiteral("Abc");
    double defFontSize = 3.5;
    double defSymbolSize = 4.0;
    int defSymbolCode = 1;
    double defPointLabelOffset = 8.0;
    int mintextheight = 6;
    TColor ghostcolour = 0xDCDCDC;

    // ---- scale state ----
    double ppmm = 4.0;        // pixels per millimetre
    double currentMp = 1.0;   // ground metres per pixel
    bool grayscale = false;   // every colour read from the notation becomes its grey

    // ---- drawing switches ----
    bool quickpolys = false, ghost = false, showLineEnds = false, showvertices = false, quicktransparent = false,
         invisible = false, supressBoundaries = false, actualSizePointsInPatch = false, selected = false,
         focused = false, fillOnly = false;
    bool withpolys = true, withlines = true, withpoints = true, withtext = true;
    int roadstatus = 0;
    QString currentPolygonStyle = QStringLiteral("none");
    QString currentLinestyle = QStringLiteral("none");
    QString currentPointstyle = QStringLiteral("none");
    QString currentTextStyle = QStringLiteral("none");
    QString currentCaption;
    QRect LastCaptionBox;
    double LastCaptionAngle = 0;
    double pendingArea = 0;
    std::vector<TnamedCode> basicstyles;

    // ---- sizes ----
    // A style size in pixels: metres / currentMp when the current style has its sizes on the
    // ground, else millimetres x ppmm; a positive size is raised to min.
    double PixelWidthD(double size, double min);
    double PixelWidthD(double size) { return PixelWidthD(size, 1); }
    int PixelWidth(double size) { return roundEven(PixelWidthD(size)); }

    // ---- vocabulary ----
    // The words style texts store for each enumerated choice. A name operation gives the word of a
    // code, a code operation the code of a word (exact match, the last equal entry wins); each table
    // has its own answer for a code or word it does not hold.
    static QString arrowName(int code);
    static int arrowCode(const QString& s);
    static QString arrowPathName(int code);
    static int arrowPathCode(const QString& s);
    static QString captionbackName(int code);
    static int captionbackCode(const QString& s);
    static QString captionfillName(int code);
    static int captionfillCode(const QString& s);
    static QString captionName(int code);
    static int captionCode(const QString& s);
    static QString captionChoiceName(int code);
    static int captionChoiceCode(const QString& s);
    static QString lineName(int code);
    static int lineCode(const QString& s);
    static QString alignmentName(int code);
    static int alignmentCode(const QString& s);
    static QString FillName(int code);
    static int FillCode(const QString& s);   // -1 for the empty text
    static QString JustifyName(int code);
    static int JustifyCode(const QString& s);
    static QString lineJustifyName(int code);
    static int lineJustifyCode(const QString& s);
    static QString textName(int code);
    static int textCode(const QString& s);
    static QString endtypeName(int code);
    static int endtypeCode(const QString& s);
    static QString anchorName(int code);
    static int anchorCode(const QString& s);
    static QString borderName(int code);
    static int borderCode(const QString& s);
    static QString furnitureName(int code);
    static int furnitureCode(const QString& s);
    static QString paperName(int code);
    static int paperCode(const QString& s);
    static QString TreeFromCode(int code);
    static int TreeFromName(const QString& s);   // any capitalisation
    static QString ModName(int code);
    static int ModCode(const QString& s);
    static QString labelName(int code);
    static int labelCode(const QString& s);
    static QString EffectFromCode(int code);
    static int EffectFromName(const QString& s);
    static QString sizeFromCode(int code);
    static int sizeFromName(const QString& s);
    static QString criteriaFromCode(int code);
    static int criteriaFromName(const QString& s);
    static QString RelationFromCode(int code);
    static int RelationFromName(const QString& s);
    static QString FindFromCode(int code);
    static int FindFromName(const QString& s);
    static QString NameFromCollar(int code);
    static int CollarFromName(const QString& s);
    static QString NameFromGrid(int code);
    static int gridFromName(const QString& s);
    static QString NameFromTime(int code);
    static int TimeFromName(const QString& s);
    static QString opStr(int code);
    static int OpCode(const QString& s);
    static QString DataRuleName(int code);
    static int DataRuleCode(const QString& s);
    static QString TokenName(int code);
    static int TokenCode(const QString& s);
    static QString ruleName(int code);
    static int ruleCode(const QString& s);
    static QString BasicStyleName(int code);
    static int BasicStyleCode(const QString& s);
    static QString ChartName(int code);
    static int ChartCode(const QString& s);
    // Style types of style rows and definitions; ObjectNames is the plural shown in lists.
    static QString ObjectName(int code);
    static QString ObjectNames(int code);
    static int ObjectCode(const QString& s);   // "fill" and any unknown text are polygons (6)
    // Point symbols; the code operation accepts any capitalisation.
    static QString SymbolName(int code);
    static int SymbolCode(const QString& s);
    static bool isHatchFill(int code);
    // The map tools, by the service object's tool table.
    static QString toolname(quint32 id);
    static int ToolCode(const QString& name);

    // Style sizes typed by the user: ground sizes in the current linear unit, paper sizes in the
    // current paper unit; stored as metres (ground) and millimetres (paper).
    static QString worldToMetric(const QString& s);
    static QString ToMetric(const QString& s);
    static QString worldFromMetric(double metres);
    static QString FromMetric(double millimetres);
    static QString worldUnitStr();
    static QString UnitStr(bool sizeOnTheGround);
    // The translated caption left of the control and the unit's name right of it.
    static void SizeCaption(class QPainter* canvas, const class QWidget* edit, const QString& caption,
                            bool sizeOnGround);

    // ---- colour notation ----
    // Parses "none", a whole number (decimal, $hex, 0xhex), "r,g,b" or a colour name, with an
    // optional ":tint". Always true.
    bool colourFromName(const QString& name, TColor& colour, int& tint) const;
    // The colour with its tint applied (faded from white); -1 for "none".
    TColor colourFromName(const QString& name) const;
    static int colourCodeFromName(const QString& name);
    static TColor colourFromCode(int code);
    static QString colourNameFromCode(int code);
    // The name of a named colour (the last of equal values wins), else the decimal value.
    static QString colourNameFromRGB(TColor rgb);
    static int colourCodeFromRGB(TColor rgb);
    static TColor colourToGray(TColor rgb);
    static void colourList(QStringList& strings);

    // Resets a canvas to a one-pixel solid black pen, a solid white brush and Arial 9 pt regular.
    static void DefaultCanvas(class QPainter* canvas);

    // ---- owned objects ----
    std::unique_ptr<Tstyledef> defStyleDef;   // the default style
    std::unique_ptr<TLineData> defLine, defBlankLine;
    std::unique_ptr<TFillData> defFill;
    std::unique_ptr<TSymbolData> defSymbol;
    std::unique_ptr<TFontData> defFont;
    std::unique_ptr<Tblend> blend;   // blending object of the renderers
    std::unique_ptr<TsymbolMan> symbolMan;
    std::unique_ptr<Tsymbol> fsym;   // scratch symbol handed out by getSymbol
    std::unique_ptr<TfillDraw> fill;
    std::unique_ptr<TlineDraw> line;
    std::unique_ptr<TsymbolDraw> symbol;
    std::unique_ptr<TtextDraw> text;
    std::unique_ptr<TcaptionDraw> caption;
    std::unique_ptr<ThierarchyLines> LineHierarchy;
    std::unique_ptr<Ttrans> trans;   // canvas world transform
    // The current style: never null, the default style when none is set.
    Tstyledef* styleDef() const { return fstyleDef; }

    // ---- store (style rows) ----
    // Style rows live in the table "qv_styles" of a style set, one named style of one object type a
    // row (the last of equal rows is read), as key=value lines. Every write runs in a transaction.
    static void initStylesTable(TliteDB* db);
    static void initStylesTable(TliteDB* db, const QString& tablename);
    bool styleExists(Tstylesetrec* ssr, int obtype, const QString& name);
    // Keeps an existing name; otherwise the first style of the type in table order, else "none".
    void checkDefaultStyle(Tstylesetrec* ssr, int obType, QString& name);
    // The sorted names of the point, line, polygon and text styles that meet the filter.
    void getStyleList(Tstylesetrec* ssr, QStringList& list, const TstyleFilter& filter);
    void getStyleList(Tstylesetrec* ssr, QStringList& list);
    // Resolves a style through its based-on chain into sd: modifiers over own lines over inherited
    // lines; a name that reads wholly as a number above 0 selects by style number. A missing style
    // leaves the defaults (and with allownew makes its row). False only without a style set.
    bool getStyle(Tstylesetrec* ssr, const QString& name, Tstyledef* sd, const QStringList* modifiers, int obtype,
                  bool allownew);
    bool getStyle(Tstylesetrec* ssr, const QString& name, int obtype, Tstyledef* sd, const QStringList* modifiers,
                  bool allownew);
    bool getStyle(Tstylesetrec* ssr, const QString& name, int obtype, Tstyledef* sd, const QStringList* modifiers);
    // A name beginning "qv_based on=" is a whole style text: its based-on line names the style and
    // its other lines are the modifiers.
    bool getStyle(Tstylesetrec* ssr, const QString& name, int obtype, Tstyledef* sd);
    // Appends the resolved lines of style name whose keys the list does not hold yet (the nearest
    // ancestor wins). A chain that comes back to a style already in it ends there.
    void getBasedon(Tstylesetrec* ssr, const QString& name, int obtype, QStringList& list);
    // The styles of the type that name may be based on (neither itself nor its descendants), and
    // the condition "qv_name IN (...)" on them (names quoted); empty when there are none.
    QString getAllowableBasedOn(Tstylesetrec* ssr, const QString& name, int obtype, QStringList& list);
    QString getAllowableBasedOn(Tstylesetrec* ssr, const QString& name, int obtype);
    // False when basing name on basedon would close a loop.
    bool CanBeBasedOn(Tstylesetrec* ssr, int obtype, const QString& name, const QString& basedon);
    // A key of a resolved style: modifiers, own lines, inherited lines, else the polygon default.
    QString getProperty(Tstyledef* sd, const QString& key);
    int GetPriority(Tstylesetrec* ssr, const QString& name, int obtype);
    // Inserts a style; a "type" line of the list sets its type word. False (nothing written) for a
    // based-on name that would close a loop (with a beep) and for a name the type already holds.
    bool addStyle(Tstylesetrec* ssr, const QString& name, const QString& basedon, int obType, double styleNum,
                  const QStringList& list);
    bool addStyle(Tstylesetrec* ssr, const QString& name, const QString& basedon, const QStringList& list);
    // Adds a style written on one line, name=item,item,... or, as the text export writes it,
    // name,item,...; a part in double quotes may hold commas, "=", line breaks and doubled quotes.
    // Items "type=", "based on=" and "style number=" set those; nothing is added when the type
    // already holds the name.
    bool AddStyle(Tstylesetrec* ssr, const QString& definition);
    // Merges the lines into the style (added when missing), dropping lines whose value is the
    // key's default text exactly.
    bool amendStyle(Tstylesetrec* ssr, int obtype, double styleNum, const QString& name, const QStringList& list);
    // Saves sd under a new name (based on sd's style, or standing alone with its own lines) and
    // resolves sd from it; false, with nothing written, when the type already holds newname.
    bool saveModifiedStyle(Tstylesetrec* ssr, Tstyledef* sd, const QString& newname, bool asBasedOn);
    // Writes one key of a stored style; "style number" and "type" go to their columns. A type
    // that already holds the name is refused (false).
    bool setProperty(Tstylesetrec* ssr, int obtype, const QString& name, const QString& key, const QString& value);
    // Renames the style and the based-on names that point at it. False (nothing changed) when
    // the type already holds newname.
    bool RenameStyle(Tstylesetrec* ssr, int obtype, const QString& oldname, const QString& newname);
    // Styles based on it keep the name.
    void deleteStyle(Tstylesetrec* ssr, int obtype, const QString& name);
    // Commands 90 "define style" and 91 "delete style" on the style set its "filename" names
    // (an existing file only) or on ssr.
    bool macro(Tmacro* mc);
    bool macro(Tmacro* mc, Tstylesetrec* ssr);
    // The basic styles, from the library settings database when one is open.
    void loadBasicStyles();
    // The style lines of a definition text (empty lines left out) and the text of lines.
    static QStringList definitionLines(const QString& text);
    static QString definitionText(const QStringList& lines);

    // ---- exchange ----
    // Copies the named styles (null: every row; each name with its type code) from one set to
    // another; an existing style is updated with overwrite, else the copy takes a free name
    // ("name (1)" ...). Bitmaps named by "symbol.filename=" lines go along. All in one transaction:
    // false, and the target as it was, when a write failed.
    bool Importstyles(Tstylesetrec* source, Tstylesetrec* target, const std::vector<TnamedCode>* names,
                      bool overwrite);
    // Imports a sectioned file ([section], "style type", "name", key=value lines). With replace the
    // table is emptied first, all in one transaction: a failure keeps the old table. False when
    // the file cannot be read or a write failed.
    bool Importstyles(Tstylesetrec* ssr, const QString& filename, bool replace, bool overwrite);
    // Writes the rows that meet the filter: ".txt" one line a style (read back by AddStyle),
    // ".csv" RFC 4180, ".QVstyle" a style-set file. Text files are written beside and renamed.
    bool ExportStyles(Tstylesetrec* ssr, const TstyleFilter& filter, const QString& filename);
    // Script lines, type style."name".key=value; names (null: all) holds "type word,name" items.
    bool ExportStyles(Tstylesetrec* ssr, const QStringList* names, const QString& filename);
    // The records of a ".txt" export: one a line, except that a quoted value may hold line breaks.
    static QStringList styleLineRecords(const QString& text);
    // Redraws the 140 x 50 JPEG preview of every point, line, polygon and text style.
    void UpdatePreviews(Tstylesetrec* ssr);
    // The same on a style-set file (an existing one only), then compacts it.
    bool UpdatePreviews(const QString& filename);
    // ---- end of store ----

    // ---- range and symbol rows ----
    // Rows of the style table beside the styles: named colour ranges and charts (the type word
    // "range" or "chart", typestr below), user symbols ("symbol") and their bitmaps ("bitmap").
    // Files named here are opened without being created, except as targets of a copy.

    // The names of the ranges of that type, sorted; for "chart" each code is the row's chart code
    // (ChartCode of its "type" line). Empty without a style set or a style table in the file.
    void getRangeList(const QString& typestr, Tstylesetrec* ssr, std::vector<TnamedCode>& list);
    void getRangeList(const QString& typestr, Tstylesetrec* ssr, QStringList& list);
    void getRangeList(const QString& typestr, const QString& filename, std::vector<TnamedCode>& list);
    void getRangeList(const QString& typestr, const QString& filename, QStringList& list);
    bool RangeExists(const QString& typestr, Tstylesetrec* ssr, const QString& name);
    // The definition of the range (its last row); false, definition unchanged, when there is none.
    bool getRange(const QString& typestr, Tstylesetrec* ssr, const QString& name, QString& definition);
    // Stores a new range and gives the name it was stored under: the translated "default" for an
    // empty name, and a free "name n" when a range of that name exists, so that none is hidden.
    QString addRange(const QString& typestr, Tstylesetrec* ssr, const QString& name, const QString& definition);
    void UpdateRange(const QString& typestr, Tstylesetrec* ssr, const QString& name, const QString& definition);
    // False, with nothing changed, when a range named newname exists.
    bool RenameRange(const QString& typestr, Tstylesetrec* ssr, const QString& oldname, const QString& newname);
    // original when it is free, else "original n" for the first free n from 1.
    QString NewRangeName(const QString& typestr, Tstylesetrec* ssr, const QString& original);
    QString NewRangeName(const QString& typestr, Tstylesetrec* ssr);
    void deleteRange(const QString& typestr, Tstylesetrec* ssr, const QString& name);
    // Copies the named ranges: with overwrite the target's ranges of those names are replaced,
    // without it a name the target holds is stored as "name n".
    void ImportRanges(const QString& typestr, Tstylesetrec* source, Tstylesetrec* target, const QStringList& names,
                      bool overwrite);
    // Every range of the type from a style-set file; false when it holds none.
    bool ImportRanges(const QString& typestr, Tstylesetrec* ssr, const QString& filename, bool overwrite = true);
    // Every range of the type from one file into another, whose style table is made when missing.
    bool ImportRanges(const QString& typestr, const QString& source, const QString& target, bool overwrite = true);
    // Copies the named ranges (all of them without names) into a style-set file, replacing those of
    // the same names; false when nothing could be written.
    bool ExportRanges(const QString& typestr, Tstylesetrec* ssr, const QString& filename, const QStringList& names);
    bool ExportRanges(const QString& typestr, Tstylesetrec* ssr, const QString& filename);

    // Stores a user symbol and the bitmaps its elements show; nothing without a style set.
    void addSymbol(Tsymbol* symbol, Tstylesetrec* ssr);
    // A user symbol of the set, else a basic symbol (the "solid circle" for an unknown name);
    // false and null when there is none. The symbol is the manager's and overwritten by the
    // next call; its bitmaps are the set's, loaded once.
    bool getSymbol(Tstylesetrec* ssr, const QString& name, Tsymbol*& sym);
    // The names of all symbol rows read through the cursor, in table order.
    static void getSymbolList(TliteRead* lr, QStringList& list);
    // ---- end of range and symbol rows ----

    // ---- leader paths ----
    static void ArrowPath(QPainter* canvas, int tipsize, int x, int y, int tipx, int tipy, int pathType,
                          double labelRotation, const QRect& extent, Tpoints& a, double& arrowangle);
    // ---- end of leader paths ----

    // ---- symbol hook ----
    // Draws a point symbol from the renderer's fields (type, set, symbol object, bitmap, colour,
    // size, rotation, position, canvas); unset, the renderer draws the symbol itself.
    std::function<void(TsymbolDraw* sender)> onSymbolDraw;
    // ---- end of symbol hook ----

    // ---- front end ----
    // Every drawing operation takes the view's pixels per millimetre as the manager's ppmm first;
    // coordinates are the view canvas's pixels. Nothing is drawn without a view or canvas.
    // Makes sd the current style (null: the default style) and resets the renderers to it.
    void setStyleDef(Tstyledef* sd);
    // A style that is going away stops being the current one (the default style takes its place).
    void styleFreed(const Tstyledef* sd);
    // Puts the current style (and whether point previews keep their real size) back when it goes,
    // also when drawing fails: operations that switch the style never leave it behind.
    class StyleKeeper {
    public:
        explicit StyleKeeper(TstyleMan* m) : man(m), kept(m->styleDef()), actualSize(m->actualSizePointsInPatch) {}
        ~StyleKeeper()
        {
            man->setStyleDef(kept);
            man->actualSizePointsInPatch = actualSize;
        }
        StyleKeeper(const StyleKeeper&) = delete;
        StyleKeeper& operator=(const StyleKeeper&) = delete;

    private:
        TstyleMan* man;
        Tstyledef* kept;
        bool actualSize;
    };

    // The current style's symbol at (x, y); with sd, in that style (the current style is kept).
    void Point(Tview* view, int x, int y);
    void Point(Tview* view, int x, int y, Tstyledef* sd);
    // A line in the current line style: nothing below 2 points; quick and ghost modes draw with the
    // canvas pen. Vertex markers and end marks follow when switched on.
    void Polyline(Tview* view, const Tpoints& a, bool closed);
    void Polyline(Tview* view, const Tpoints& a);
    // Each part (polys holds the part lengths) as an open line.
    void Polyline(Tview* view, const Tpoints& a, const TiList& polys);
    // Rings (polys holds their lengths; empty: one ring) filled in the current fill style, then
    // outlined in the line style unless supressBoundaries. Nothing for 3 points or fewer.
    void Polygon(Tview* view, const Tpoints& a, const TiList& polys);
    void Polygon(Tview* view, const TpolyPoints& a);
    // A text object: pixel points, height in pixels, rotation in radians (world sense: counter-
    // clockwise), the world line it came from.
    void TextObject(Tview* view, const Tpoints& a, int TextHeight, int hJustify, int Vjustify, double rotation,
                    const QString& value, double maxgap, const Txyvalues& original);
    void TextObject(Tview* view, int x, int y, int TextHeight, const QString& value);
    // World points in their own style, the text height in ground metres; nothing for a style
    // without a text record (the current style is kept).
    void TextObject(Tview* view, const Txyvalues& xy, Tstyledef* sd);
    // A caption of the current style; "§" marks are dropped and an empty text draws nothing.
    // LastCaptionBox and LastCaptionAngle tell where it went. The default symbol draws nothing
    // while the caption is drawn and is put back afterwards.
    void DrawCaption(Tview* vw, int x, int y, int tipx, int tipy, double rotation, const QString& value);
    void DrawCaption(Tview* vw, int x, int y, const QString& value);
    void DrawCaption(Tview* vw, int x, int y, int tipx, int tipy, const QString& value);
    // Where that caption would go, drawing nothing; empty for an empty text.
    QRect MeasureCaption(Tview* vw, int x, int y, int tipx, int tipy, double rotation, const QString& value);
    // The caption of a line at (x, y) running in direction (dx, dy) (pixels, y down), placed by the
    // caption's location: 1 horizontal, 2 on the line, 3 above, 4 below, 5 and 6 beside; kept upright.
    void DrawLineCaption(Tview* vw, int x, int y, double dx, double dy, const QString& value);

    // A preview of the current style in box; true when something was painted. The canvas is reset
    // (DefaultCanvas) at the end, also when nothing was painted.
    bool Patch(QPainter* canvas, const QRect& box, double ppmm, bool withborder, bool enabled);
    bool Patch(QPainter* canvas, const QRect& box, double ppmm);
    // A colour range as a strip of band cells; style bands are looked up in ssr. The current style
    // is the one before the call again afterwards.
    void RangePatch(QPainter* canvas, const QRect& box, Tstylesetrec* ssr, TcolourRange* cr, double ppmm,
                    bool enabled = true);
    // One style band's cell of a range patch: the named style ("default" for none) resolved into
    // scratch with the band's colour (-1: the style's own) and symbol size (0: the style's own).
    // Nothing when the style cannot be resolved. Leaves scratch as the current style.
    void drawRangeStylePatch(QPainter* canvas, Tstylesetrec* ssr, TcolourRange* cr, Tstyledef* scratch,
                             const QString& stylename, const QRect& cell, TColor colour, double size, bool enabled);
    // A colour range's style swatch, for range patches and legends alike: the named style ("default"
    // for none) of the range kind type resolved into scratch, the cell framed silver on white (silver
    // when disabled), the style's kind forced, a point band's colour (-1: the style's own) and symbol
    // size (0: the style's own) set, and the preview painted into the cell less inset at aPpmm, ground
    // sizes at the style's preview scale. The manager's scale comes back afterwards; scratch stays the
    // current style. False when the style cannot be resolved.
    bool rangeStyleSwatch(QPainter* canvas, Tstylesetrec* ssr, const QString& type, Tstyledef* scratch,
                          const QString& stylename, const QRect& cell, TColor colour, double size, double aPpmm,
                          const QMargins& inset, bool withborder, bool enabled);
    // A point band that changes between its ends: half(box, upper) paints the left half of the cell and
    // then the right one (upper: the band's maximum), and an arrow at arrowPoints goes between them;
    // the canvas font is the interface font afterwards.
    static void splitRangeSwatch(QPainter* canvas, const QRect& cell, double arrowPoints,
                                 const std::function<void(const QRect& half, bool upper)>& half);
    // The vertex markers (blue gray, blue), 10 x 10 with a transparent background; made on first use.
    std::unique_ptr<QImage> vertexBM, vertexBM2;

private:
    void drawVertexMarkers(QPainter* c, const Tpoints& a, bool closed);
    void selectionOutline(QPainter* c, const std::vector<Tpoints>& rings);
    void quickPolygon(Tview* view, const std::vector<Tpoints>& rings, const class QPainterPath& path);
    void fullPolygon(Tview* view, const Tpoints& a, const TiList& polys, const std::vector<Tpoints>& rings,
                     const class QPainterPath& path);
    void drawText(Tview* view, const Tpoints& a, int TextHeight, int hJustify, int Vjustify, double rotation,
                  const QString& value, double maxgap, const Txyvalues& original);
    bool patchArea(QPainter* canvas, const QRect& box, bool withborder, bool enabled);

public:
    // ---- end of front end ----

    const std::vector<TnamedCode>& filltypes() const { return ffilltypes; }
    const std::vector<TnamedCode>& linetypes() const { return flinetypes; }

    // ---- key defaults ----
    // The value kind of a style key, as a data-type code: 1 text or choice, 3 integer, 5 yes/no,
    // 6 number, 51 colour. Only the part after the last "." counts; unknown keys are numbers.
    static int PropertyType(const QString& key);
    // The default text of a style key for an object type (1 point, 2 line, 6 polygon); empty for
    // keys without one. Numbers are written with a point whatever the locale; those taken from
    // this manager's defaults with 6 decimals ("0.200000"), colours of the notation as names or,
    // for the fill colour, as a decimal integer.
    QString defProp(int obtype, const QString& key) const;
    // The value of key in the inherited key=value lines when they hold it, else the default.
    QString defProp(int obtype, const QString& key, const QStringList& basedOn) const;
    // Polygon defaults, as text, whole number (halves to even) and number; 0 when not a number.
    QString defProp(const QString& key) const { return defProp(6, key); }
    int defPropI(const QString& key) const;
    double defPropD(const QString& key) const;

private:
    Tstyledef* fstyleDef = nullptr;
    std::vector<TnamedCode> ffilltypes;
    std::vector<TnamedCode> flinetypes;
};

// The one manager; empty until first use.
extern TstyleMan* styleMan;
// The manager, created when there is none yet.
TstyleMan* ensureStyleMan();
// Frees the manager and empties the global (the style unit's shut-down).
void freeStyleMan();
