#pragma once
// The typed property records of a resolved style: one record per group of style-text keys
// ("line.", "symbol.", "text.", "caption.", "fill."). The style definition strips the group
// prefix and feeds each record key by key; the renderers read the fields.
//
// Conventions shared by every record:
// - created with the style definition it belongs to (not owned, may be null) and cleared to its
//   defaults; sub-records it owns are freed by clear or on destruction;
// - numbers are read with a point whatever the locale (style texts are stored that way), text
//   that is not a number reads 0; yes/no is "yes", "true", "1", "y" or "t" in any case; colours
//   go through the manager's colour notation; choice words through its vocabulary tables;
//   unknown keys are ignored;
// - slideProperty moves a number (value - old) x percent / 100 of the way, a colour by fading;
// - properties appends "key=default" lines, choice keys followed by their choices in
//   parentheses; it reads defaults only, never the record's current values.
#include "types.h"
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Tstyledef;   // the resolved style the records belong to

// What a symbol record needs from the style set of its style: symbols by name and a cache of
// bitmaps by name backed by "bitmap" rows of the set.
class TsymbolStore {
public:
    virtual ~TsymbolStore() = default;
    // The definition text of the symbol of that name (a user symbol of the set, else a basic
    // symbol); false when neither knows it.
    virtual bool getSymbol(const QString& name, QString& definition) = 0;
    // The cached bitmap of that name, owned by the set; null when not cached.
    virtual QImage* cachedBitmap(const QString& name) = 0;
    // Takes the bitmap into the cache and gives back where it is kept.
    virtual QImage* cacheBitmap(const QString& name, std::unique_ptr<QImage> bm) = 0;
    // The image data of the set's "bitmap" row of that name; false when there is no such row.
    virtual bool bitmapRow(const QString& name, QByteArray& data) = 0;
    // Adds a "bitmap" row (in a transaction of its own); false when it could not be stored.
    virtual bool addBitmapRow(const QString& name, const QByteArray& data) = 0;
    // The only folder bitmap files are read from when neither cache nor rows hold a name; empty:
    // no files are read.
    virtual QString bitmapFolder() const = 0;
};

namespace styleRecords {
// What the records read from their style definition. Style definitions answer these once they
// exist; until then (and for a null definition) a record has no style set and object type 0.
extern std::function<TsymbolStore*(const Tstyledef*)> styleSetOf;
extern std::function<int(const Tstyledef*)> objectTypeOf;   // 1 point, 2 line, 6 polygon

// Readings of style-text values.
double readNumber(const QString& s);   // point decimals; 0 when not a number
int readWhole(const QString& s);       // rounded half to even; 0 when not a number or out of range
bool readBool(const QString& s);
void readColour(const QString& s, TColor& colour, int& tint);
// A manager default as listed: at most 6 decimals, no trailing zeros, a point.
QString numberText(double d);
// "parent.key=value", or "key=value" for an empty parent.
QString keyLine(const QString& parent, const QString& key, const QString& value);
// Splits at the first "."; false for a key without one.
bool splitKey(const QString& key, QString& first, QString& rest);
double slideNumber(double old, double value, double percent);
TColor slideColour(TColor old, double value, double percent);
inline QString lit(const char* s) { return QString::fromLatin1(s); }
// A sub-group's parent: "parent.sub", or "sub" at the top.
QString subParent(const QString& parent, const char* sub);
// The file of a bitmap name inside folder; empty unless the name is a relative path that stays
// in the folder (links followed), so a style set from elsewhere cannot make us read any file.
QString bitmapFile(const QString& folder, const QString& name);
}   // namespace styleRecords

// Common base of the records.
class TpropertyRecord {
public:
    explicit TpropertyRecord(Tstyledef* sd) : fsd(sd) {}
    virtual ~TpropertyRecord() = default;
    TpropertyRecord(const TpropertyRecord&) = delete;
    TpropertyRecord& operator=(const TpropertyRecord&) = delete;

    virtual void setProperty(const QString& key, const QString& value) = 0;
    virtual void slideProperty(const QString& /*key*/, double /*value*/, double /*percent*/) {}
    virtual void properties(const QString& parent, QStringList& list) = 0;
    virtual void clear() = 0;

    Tstyledef* fsd;   // not owned
};

// One stroke.
class TLineData : public TpropertyRecord {
public:
    explicit TLineData(Tstyledef* sd = nullptr) : TpropertyRecord(sd) { clear(); }
    void setProperty(const QString& key, const QString& value) override;
    void slideProperty(const QString& key, double value, double percent) override;
    void properties(const QString& parent, QStringList& list) override;
    void clear() override;

    int linetype = 20;
    TColor colour = 0;
    int tint = 100;
    TColor dotcolour = -1;
    int dottint = 100;
    double width = 0.2, dot = 0.5, gap = 1.0, dash = 2.0, spacing = 3.0;
    bool withBackLine = false;
    TColor backcolour = 0;
    int backtint = 100;
    double backextrawidth = 0;
};

// An effect along one side of a compound line.
class TeffectData : public TpropertyRecord {
public:
    explicit TeffectData(Tstyledef* sd = nullptr) : TpropertyRecord(sd) { clear(); }
    void setProperty(const QString& key, const QString& value) override;
    void slideProperty(const QString& key, double value, double percent) override;
    void properties(const QString& parent, QStringList& list) override;
    void clear() override;
    // Clears, then copies the five fields of source when there is one.
    void assign(const TeffectData* source);

    int effectType = 0;
    double width = 6.0, spacing = 10.0;
    int randomwidth = 0, randomspacing = 0;
};

// The start or finish of a line.
class TlineEndData : public TpropertyRecord {
public:
    explicit TlineEndData(Tstyledef* sd = nullptr) : TpropertyRecord(sd) { clear(); }
    void setProperty(const QString& key, const QString& value) override;
    void properties(const QString& parent, QStringList& list) override;
    void clear() override;

    int endType = 0;
    double size = 3.0;
};

class TSymbolData;

// The "line." group: a base stroke with side strokes, effects, ends and symbols, each created on
// first use.
class TFancyLineData : public TpropertyRecord {
public:
    explicit TFancyLineData(Tstyledef* sd = nullptr);
    ~TFancyLineData() override;
    void setProperty(const QString& key, const QString& value) override;
    void slideProperty(const QString& key, double value, double percent) override;
    void properties(const QString& parent, QStringList& list) override;
    void clear() override;

    int symbolOrientation = 0;
    bool hassecondsymbol = false;   // clear leaves it
    bool curved = false;
    double maxgap = 10.0;
    std::unique_ptr<TLineData> base, right, left, centre;
    std::unique_ptr<TeffectData> righteffect, lefteffect, centreeffect;
    std::unique_ptr<TlineEndData> startEnd, finishEnd;
    std::unique_ptr<TSymbolData> symbol, symbol2;

private:
    TLineData& baseLine();
    // The side's stroke (created with type "none" for setting, "solid" for sliding) or effect;
    // null for a word that is no side.
    std::unique_ptr<TLineData>* sideLine(const QString& side);
    std::unique_ptr<TeffectData>* sideEffect(const QString& side);
};

// A point symbol: the "symbol." group and the symbols of compound lines, fills and captions.
class TSymbolData : public TpropertyRecord {
public:
    explicit TSymbolData(Tstyledef* sd = nullptr);
    // Keys are ignored when the record's style has no style set.
    void setProperty(const QString& key, const QString& value) override;
    void slideProperty(const QString& key, double value, double percent) override;
    void properties(const QString& parent, QStringList& list) override;
    void clear() override;

    QString symbolType;
    // The loaded symbol: its name and definition text, copied from the style set.
    QString symbName, symbDefinition;
    TsymbolStore* ssr = nullptr;   // the style set at creation; not owned
    QString symbolset;
    QString fontname = QStringLiteral("Arial");
    QString ch = QStringLiteral(" ");
    QString filename;
    QImage* bm = nullptr;   // held by the style set's bitmap cache
    TColor colour = 0;
    int tint = 100;
    bool transparent = true;
    double size = 4.0, rotation = 0, spacing = 5.0;
    bool bold = false, italic = false;

private:
    void loadSymbol(const QString& name);
    void loadBitmap(const QString& name);
};

// Text settings: the "text." group and the text of captions.
class TFontData : public TpropertyRecord {
public:
    explicit TFontData(Tstyledef* sd = nullptr) : TpropertyRecord(sd) { clear(); }
    void setProperty(const QString& key, const QString& value) override;
    void slideProperty(const QString& key, double value, double percent) override;
    void properties(const QString& parent, QStringList& list) override;
    void clear() override;
    // Copies every field of fd but its style definition.
    void assign(const TFontData& fd);

    QString font = QStringLiteral("Arial");
    bool bold = false, italic = false, outline = false, underline = false;
    TColor colour = 0;
    int tint = 100;
    int opacity = 100;
    TColor outlinecolour = 0;
    int outlinetint = 100;
    double outlinewidth = 3.0;
    double height = 3.5;
    int hJustify = 0, vjustify = 0;
    int percentSize = 100;
};

// The panel behind a caption's text, with its border stroke.
class TpanelData : public TpropertyRecord {
public:
    explicit TpanelData(Tstyledef* sd = nullptr);
    void setProperty(const QString& key, const QString& value) override;
    void slideProperty(const QString& key, double value, double percent) override;
    void properties(const QString& parent, QStringList& list) override;
    void clear() override;

    int backType = 1;
    TColor colour = 0xFFFFFF;
    int tint = 100;
    int opacity = 100;
    double vmargin = 0.8, hmargin = 1.5, shadow = 0;
    std::unique_ptr<TLineData> linedata;   // the "border." sub-group
};

// The "caption." group: text, panel, optional symbol and leader arrow.
class TcaptionData : public TpropertyRecord {
public:
    explicit TcaptionData(Tstyledef* sd = nullptr);
    ~TcaptionData() override;
    void setProperty(const QString& key, const QString& value) override;
    void slideProperty(const QString& key, double value, double percent) override;
    void properties(const QString& parent, QStringList& list) override;
    void clear() override;

    int location = 1;
    double lineJustify = 50, rotation = 0;
    double labeloffsetX = 0, labelOffsetY = 0, pointLabelOffsetY = -8;
    double arrowx = 0, arrowy = 0;
    double tipsize = 3.5;
    int arrowType = 0, arrowPath = 5;
    std::unique_ptr<TFontData> font;
    std::unique_ptr<TpanelData> panel;
    std::unique_ptr<TSymbolData> symbol;   // none until first used

private:
    TFontData& fontRec();
    TpanelData& panelRec();
};

// The "fill." group of a polygon style.
class TFillData : public TpropertyRecord {
public:
    explicit TFillData(Tstyledef* sd = nullptr);
    ~TFillData() override;
    void setProperty(const QString& key, const QString& value) override;
    void slideProperty(const QString& key, double value, double percent) override;
    void properties(const QString& parent, QStringList& list) override;
    void clear() override;

    int filltype = 1;
    TColor colour = 0xDCFFFF;
    int tint = 100;
    int opacity = 60;
    double randomness = 0;
    double dotsize = 0.3;
    TColor dotcolour = 0;
    int dottint = 100;
    double dotsizerandomness = 0, dotspacing = 1.0, dotspacerandomness = 0;
    TColor edgecolour = 0x00FF00;
    int edgetint = 100;
    double edgewidth = 0;
    int edgeopacity = 10;
    bool edgegraded = false, hassecondhatch = false, hassecondsymbol = false, symbolsspillout = false;
    QString secondfill;
    // The resolved second style, set by the style store (which gives it its deleter).
    std::shared_ptr<Tstyledef> secondSD;
    std::unique_ptr<TLineData> hatch, hatch2;
    std::unique_ptr<TSymbolData> symbol, symbol2;
    std::unique_ptr<QImage> tile;

private:
    std::unique_ptr<TLineData>* hatchOf(const QString& group);
    std::unique_ptr<TSymbolData>* symbolOf(const QString& group);
};
