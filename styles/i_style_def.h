#pragma once
// A resolved style (its own, inherited and modified key=value lines and the property records built
// from them), the style set a style comes from (one SQLite database with its "qv_styles" table),
// and the line drawer that picks a line style by hierarchy level.
#include "i_style_records.h"
#include "types.h"
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TliteDB;
class TliteRead;
class Tstylesetrec;
class TlineDraw;
class Tview;
class Tmacro;

class Tstyledef {
public:
    Tstyledef();
    virtual ~Tstyledef();
    Tstyledef(const Tstyledef&) = delete;
    Tstyledef& operator=(const Tstyledef&) = delete;

    void clear();
    void setProperty(const QString& key, const QString& value);
    void setProperties(const QStringList& values);
    void setProperties(const QString& text);
    void revert(const QString& key);
    void slideProperty(const QString& key, double value, double percent);
    void properties(QStringList& list);
    // Modifiers, then own lines, then inherited lines, after a "type=" line; each key once.
    const QStringList& resolvedList();
    void refresh();

    // Fills second with the polygon style of that name from the set; true when it was found.
    // The style manager's getStyle unless a test puts its own here.
    using TsecondFillResolver = std::function<bool(Tstyledef* second, Tstylesetrec* ssr, const QString& name)>;
    static TsecondFillResolver secondFillResolver;
    // How deep second fills may nest before the chain is cut.
    static constexpr int maxSecondFillDepth = 8;

    std::function<void(Tstyledef* sender)> onChanged;
    QString modifiedKey;
    bool debug = false;
    bool storeValues = false;
    bool storeModifiedValues = false;
    QStringList modifiers;
    QStringList thisdef;
    QStringList basedondef;
    Tstylesetrec* ssr = nullptr;   // not owned
    QString name, basedon, caption, description;
    int obType = 6;
    bool sizeOnTheGround = false;
    bool showInLegend = true;
    int priority = 0;
    double styleNum = 0;
    std::unique_ptr<TcaptionData> cap;
    std::unique_ptr<TFillData> Fill;
    std::unique_ptr<TFancyLineData> Line;
    std::unique_ptr<TSymbolData> Symbol;
    std::unique_ptr<TFontData> Text;
    QImage preview;
    double previewscale = 10000;
    bool rectangularPreview = true, straightPreview = false;
    int listheight = 0;

private:
    void freeRecords();
    // Records a changed key in one of the change lists, only when it differs from the default.
    void storeChange(QStringList& list, const QString& key, const QString& value);
    void resolveSecondFill();
    TcaptionData& capRec();
    TFillData& fillRec();
    TFancyLineData& lineRec();
    TSymbolData& symbolRec();
    TFontData& textRec();
    QStringList resList;
};

// One style set: the connection (not owned), a cursor on its style table and the bitmaps its
// symbols use, cached by name. Answers the property records' symbol and bitmap questions.
class Tstylesetrec : public TsymbolStore {
public:
    // Opens the set, filling an empty database from the default styles.
    explicit Tstylesetrec(TliteDB* db);
    // Opens the set on whatever the database holds, making an empty style table when missing.
    static std::unique_ptr<Tstylesetrec> createEmpty(TliteDB* db);
    ~Tstylesetrec() override;
    Tstylesetrec(const Tstylesetrec&) = delete;
    Tstylesetrec& operator=(const Tstylesetrec&) = delete;

    void reload();
    void loaddefaults();
    int StyleLevel(const QString& stylename, int obType);
    // Runs the style manager's macro commands ("define style", "delete style") on the set.
    bool macro(Tmacro* mc);

    TliteDB* db() const { return fdb; }
    TliteRead* styles() const { return lr.get(); }
    // The bitmap cache: names with the bitmaps it owns.
    std::vector<std::pair<QString, std::unique_ptr<QImage>>>& bitmaps() { return fBitmaps; }
    const QStringList& StylesWithCapSymbols() const { return fCapSymb; }

    bool bitmapschanged = false;
    QString pointstyle = QStringLiteral("none"), linestyle = QStringLiteral("none"),
            polystyle = QStringLiteral("none"), textstyle = QStringLiteral("none");
    QStringList stylesUsed;   // sorted, no duplicates
    // Where bitmap files named in style text may be read from; empty: none are read.
    QString symbolFolder;

    // TsymbolStore
    bool getSymbol(const QString& name, QString& definition) override;
    QImage* cachedBitmap(const QString& name) override;
    QImage* cacheBitmap(const QString& name, std::unique_ptr<QImage> bm) override;
    bool bitmapRow(const QString& name, QByteArray& data) override;
    bool addBitmapRow(const QString& name, const QByteArray& data) override;
    QString bitmapFolder() const override { return symbolFolder; }

private:
    struct EmptyTag {};
    Tstylesetrec(TliteDB* db, EmptyTag);
    QStringList list;
    TliteDB* fdb = nullptr;
    std::unique_ptr<TliteRead> lr;
    std::vector<std::pair<QString, std::unique_ptr<QImage>>> fBitmaps;
    QStringList fCapSymb;
};

// Draws a line in the style of its level: a loaded definition line per level, else a built-in one.
class ThierarchyLines {
public:
    ThierarchyLines() = default;
    // The built-in line of a level: key and value pairs for levels 0 to 4, a gray line beyond.
    static QStringList builtInLine(int level);
    void loadDefs(const QStringList& list) { flist = list; }
    void clear() { flist.clear(); }
    void DrawHierarchicalLine(Tview* vw, int level, const Txyvalues& xy);

    Tstyledef* styledef = nullptr;   // not owned
    TlineDraw* line = nullptr;       // not owned
    QStringList flist;
};
