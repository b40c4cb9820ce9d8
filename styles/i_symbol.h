#pragma once
// User symbols: small vector drawings of elements (lines, polygons, circles, ellipses, rectangles,
// texts, images and other symbols) in a frame from -100 to 100, stored as key=value definition
// text; and the symbol manager that keeps them in a style set and builds the basic symbols.
#include "types.h"
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class Tsymbol;
class Tstylesetrec;
class TliteDB;

class Telement {
public:
    Telement() { clear(); }
    virtual ~Telement() = default;
    Telement(const Telement&) = delete;
    Telement& operator=(const Telement&) = delete;

    void clear();
    void assign(const Telement& e);
    double rotation() const { return frotation; }
    void setRotation(double radians);
    void rotate(double a);
    void getboundingbox(double& x1, double& y1, double& x2, double& y2);
    void setboundingbox(double x1, double y1, double x2, double y2, double fixedx, double fixedy);
    void setboundingbox(double x1, double y1, double x2, double y2) { setboundingbox(x1, y1, x2, y2, x1, y1); }
    // Reads one definition key; the kind ("type") must come before the keys of that kind.
    void setProperty(const QString& key, const QString& value);
    // "element.<index>.key=value" lines, defaults left out; numbers always with a point.
    QString definition() const;
    // Takes the lines of this element's index from a symbol's definition text.
    void setDefinition(const QString& text);

    int index = 0;   // position in the owning symbol
    bool changed = false;
    Tsymbol* parent = nullptr;
    int tag = 0;
    QString symbolName;
    QImage* bm = nullptr;   // not owned
    int obType = -1;        // 0 line, 1 polygon, 3 text, 4 circle, 6 rectangle, 7 ellipse, 8 symbol, 9 image
    QString text;
    QString fontname = QStringLiteral("Arial");
    QString bitmapfile;
    double frotation = 0;   // radians
    double multiply = 1, size = 10, fontsize = 100, rwidth = 0, rheight = 0, width = 200, height = 200;
    double cx = 0, cy = 0;
    bool bold = false, italic = false, underline = false, outline = false, transparent = false, HalfTones = true;
    TColor linecolour = -1, fillcolour = -1, fontcolour = -1, symbolcolour = -1, transparentColour = -1;
    int outlinewidth = 5;
    TColor linec = -1, fillc = -1, fontc = -1, symbolc = -1, tranc = -1;
    int linet = 100, fillt = 100, fontt = 100, symbolt = 100, trant = 100;
    int repeats = 1;
    Txyvalues xy;   // vertices (line, polygon) or the two corners of the box (text, rectangle, ellipse, image)

private:
    void setCorners();
};

class Tsymbol {
public:
    Tsymbol();
    virtual ~Tsymbol();
    Tsymbol(const Tsymbol&) = delete;
    Tsymbol& operator=(const Tsymbol&) = delete;

    void clear();
    int add();
    int duplicate(const Telement& ele);
    void deleteElement(int index);
    int indexof(const Telement* ele) const;
    void Swap(int a, int b);
    int count() const { return int(elements.size()); }
    bool containsSymbols() const;
    bool containsBitmaps() const;
    QString symbolRefs() const;
    void assign(const Tsymbol& source);
    void setProperty(const QString& key, const QString& value);
    // The symbol's lines, then each element's lines (their parent and index set first).
    QString definition();
    // Clears, then reads the symbol's own keys before the element lines.
    void setDefinition(const QString& text);
    const QString& name() const { return fname; }
    void setName(const QString& n) { fname = n; }

    QString fname;
    int uid = 0;   // 15 font symbol, 18 bitmap symbol, 19 font-based symbol, else a basic-symbol code
    bool isPredefined = false;
    Tstylesetrec* ssr = nullptr;   // not owned
    QImage preview;
    int listHeight = 0;
    QString description;
    QString fontname;
    QImage* bm = nullptr;   // not owned
    QString ch;
    std::vector<std::unique_ptr<Telement>> elements;
    TColor colour = -1;
    TColor colourc = -1;
    int colourt = 100;
    double anchorx = 0, anchory = 0;
    bool hidden = false, readonly = false, transparent = true, bold = false, italic = false;
};

// Fills sym with the elements of the basic symbol of that name, as the manager builds its "basic
// symbols" table; false, with sym empty, for names that have no shape.
bool basicSymbolShape(const QString& name, Tsymbol& sym);

class TsymbolMan {
public:
    // Builds the "basic symbols" table in the library database when one is open.
    TsymbolMan();
    // The same on the given database (null: none).
    explicit TsymbolMan(TliteDB* libraryDb);
    // The same with "split circle" among the basic symbols or not, whatever the locale.
    TsymbolMan(TliteDB* libraryDb, bool withSplitCircle);
    virtual ~TsymbolMan();
    TsymbolMan(const TsymbolMan&) = delete;
    TsymbolMan& operator=(const TsymbolMan&) = delete;

    void SymbolList(Tstylesetrec* ssr, QStringList& list);
    void DeleteAllSymbols(Tstylesetrec* ssr);
    bool symbolExists(Tstylesetrec* ssr, const QString& name);
    QString NewSymbol(Tstylesetrec* ssr);
    QString DuplicateSymbol(Tstylesetrec* ssr, const QString& name);
    // False, with nothing changed, when a symbol named newname exists already.
    bool RenameSymbol(Tstylesetrec* ssr, const QString& oldname, const QString& newname);
    void DeleteSymbol(Tstylesetrec* ssr, const QString& name);
    QString SymbolRefs(Tstylesetrec* ssr, const QString& name);
    // The bitmap of an image file: from the set's cache, else its "bitmap" rows, else a file of
    // that name inside the set's symbol folder (then stored as a row); null when none gives one.
    // The cache owns it.
    QImage* getBitmap(Tstylesetrec* ssr, const QString& name);
    // The same from the cache and the rows only.
    QImage* storedBitmap(Tstylesetrec* ssr, const QString& name);
    // Stores bm (taking it) under name, or, for a null bm, drops the name's bitmap and rows.
    void UpdateBitmap(Tstylesetrec* ssr, const QString& name, std::unique_ptr<QImage>& bm);
    bool BitmapList(Tstylesetrec* ssr, QStringList& list);
    void PurgeBitmaps(Tstylesetrec* ssr);
    // The basic symbol of that name, owned by the manager and overwritten by the next call; null
    // when the name is no basic symbol.
    Tsymbol* getbasic(const QString& name);

    bool debug = false;
    // Names of the basic symbols in order, with their ids.
    QStringList basicSymbols;
    std::vector<int> basicIds;

private:
    QString getdesc(Tstylesetrec* ssr, const QString& name);
    void setdesc(Tstylesetrec* ssr, const QString& name, const QString& value);
    void build(TliteDB* db, bool withSplitCircle);
    std::unique_ptr<Tsymbol> symb;
    TliteDB* fdb = nullptr;
};
