#pragma once
// The user's places: named points with a time zone, drawn on the map with a symbol and a label that
// gives their local time; kept in table "locations" of the user database and exchanged as a places
// file (one ini-style section per place). The list also carries the home place.
//
// The list reaches the clock state through TlocationsHost (settings, local times, the map pixel of
// a point, the home position); the list made on a TsunBase links itself to it.
#include "types.h"
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

class QImage;
class QPainter;
class TliteDB;
class TliteIni;
class TliteRead;
class Tobserver;
class TsunBase;

// What the places need of the clock state.
class TlocationsHost {
public:
    virtual ~TlocationsHost() = default;

    // The settings table "ini" of the user database; nullptr while there is none (defaults apply).
    virtual TliteIni* placeSettings() = 0;
    // The current time in a zone id, and the zone id at a point (found through the zone map).
    virtual TDateTime placeTimeInZone(const QString& zoneId) = 0;
    virtual QString placeZoneAt(double lon, double lat) = 0;
    // The pixel of a point on a map copy `width` pixels wide whose top edge is latitude maxLat.
    virtual void placePixel(int width, double maxLat, double lon, double lat, int& xi, int& yi) = 0;

    // Home: homePlace := place, homeTZid := zoneId (which sets the home offset), homeLong and
    // homeLat := lon, lat (which move the observer there).
    virtual void setHomePosition(const QString& place, double lon, double lat, const QString& zoneId) = 0;
    virtual QString homePlaceName() = 0;
    virtual double homeLongitude() = 0;
    // The home zone's offset from UTC in minutes, and the observer at home (may be nullptr).
    virtual int homeZoneOffset() = 0;
    virtual Tobserver* homeObserver() = 0;

    // Options of the clock state.
    virtual bool timesIn24Hours() = 0;
    virtual bool symbolFilesEnabled() = 0;   // the symbol folder exists
    virtual int mapFontPercent() = 0;
    virtual void setMapFontPercent(int percent) = 0;
};

// Text-alignment codes stored in a place (the platform's values).
constexpr int locLeft = 0, locRight = 2, locCentre = 6;       // hjustify
constexpr int locTop = 0, locVCentre = 6, locBottom = 8;      // vjustify

// One place.
class Tlocation {
public:
    std::array<QPoint, 4> p{};   // the label's pointer: the place's pixel, two points on the box, the pixel
    QStringList list;            // the label's lines, filled by the layout pass
    TColor colour = 0;           // label background by the local time
    int xi = 0, yi = 0;          // pixel on the map being drawn; both 0 = not yet placed
    int dxi = 0, dyi = 0;
    QString name, zone, symbolname, text;
    bool singleline = false;
    double lon = 0, lat = 0;     // degrees, east and north positive
    QRect box;                   // label box while drawing; afterwards the 6 x 6 hit square of the place
    int vjustify = locTop, hjustify = locLeft;
    qint64 rowid = 0;            // its row of table "locations"; 0 = a place without a row
    QStringList stored;          // what that row held when last read or written (Tlocations::rowValues)

    // What the last layout measured, kept while the texts and the font it measured stay: the
    // minute's redraw measures again only the lines that changed, and a label whose box and
    // pointer stay keeps its outline.
    struct Laid {
        int fontStamp = -1;          // the list's font at the time; -1 = nothing kept
        QString name, text;          // the fixed lines came from these
        QStringList note;            // the note's lines
        bool single = false, dated = false;
        int fixedWidth = 0;          // the widest fixed line (the name in bold, the note's lines)
        QString singleLine;          // a single-line label's one line, and its width in bold
        int singleWidth = 0;
        QRect outlineBox;            // the outline below was made for this box and pointer
        std::array<QPoint, 4> outlineP{};
        QPainterPath outline;
    };
    Laid laid;

    // The name shown: the part after the first "|", or the whole name.
    QString shownName() const;
};

class Tlocations {
public:
    // Each reads the colours and "with label back" from the settings. The first is the places of
    // the clock state (the clock state owns and frees the list); the others take another host,
    // the last one owning it.
    explicit Tlocations(TsunBase* state);
    explicit Tlocations(TlocationsHost* host);
    explicit Tlocations(std::unique_ptr<TlocationsHost> host);
    ~Tlocations();
    Tlocations(const Tlocations&) = delete;
    Tlocations& operator=(const Tlocations&) = delete;

    TliteDB* fdb = nullptr;                      // the database the list was loaded from
    std::vector<std::unique_ptr<Tlocation>> a;   // the places in table order
    TColor amColour = clWhite, pmColour = RGB(255, 255, 220);
    TColor labelDotColour = clRed, labelringcolour = clBlack;
    // The home setting as last read (load) or written by the places page: another window may
    // have changed it since, and a write over it would undo that window's home.
    QString homeStored;
    bool showdate = false;
    bool centreAligned = false;
    bool withBack = true;

    int count() const { return static_cast<int>(a.size()); }
    // The home place's name; when no place has that name the home is reset first (0 E 51 N, "GBR")
    // and the name is empty.
    QString home();
    void setHome(const QString& name);
    // Whether the place at index is the home: the first place of the home's name.
    bool isHome(int index) const;
    // The zone a place's local time and offset are of: its own, or when it has none, the zone
    // found at its position. What is stored stays as it is.
    QString zoneOf(const Tlocation& loc) const;

    int add(const QString& name, double lon, double lat);
    int find(const QString& name) const;         // exact name; -1 when none
    void Delete(const QString& name);            // the first place of that name
    void clear();
    Tlocation* getitem(int index) const;         // nullptr outside 0..count-1
    int hit(double lon, double lat, double snap) const;

    // Makes table "locations" in the database when it has none; false when it could not, and
    // when the database could not be asked whether it has one (another program holding the
    // file): then nothing is made.
    static bool makeTable(TliteDB* db);
    // Reads the places from table "locations" (adding the columns "symbol" and "text" when
    // missing), the label settings, and the home place. False when the table could not be read
    // (another program holding the file): that is no empty table, and the list, the settings
    // and the home stay as they were.
    bool load(TliteDB* db);
    // A place's row as last read or written: the values of the cursor's current row of
    // "locations" a place is made from. Another window may have changed or removed the row, and
    // SQLite gives a removed row's id to the next row added: a row that no longer holds these is
    // another place's.
    static QStringList rowValues(TliteRead& lr);
    // The values of the row `rowid` (rowValues); false when there is no such row, and when the
    // row could not be read (another program holding the file): `answered`, when given, is
    // false then.
    static bool readRow(TliteRead& lr, qint64 rowid, QStringList& values, bool* answered = nullptr);
    // The places file. Import writes into the table the list was loaded from and loads again;
    // a kept place is updated in the rows the list shows that still hold what the list read
    // there (rows it leaves out, and rows another window changed, stay as they are). False when
    // the table could not be written: the import then changes nothing (unless the caller holds
    // the transaction); true also when the file held no place to import. zones, when given,
    // gets the zone of each place written, each zone once, in file order.
    bool loadfromfile(const QString& inifile, bool keepExisting, QStringList* zones = nullptr);
    // False when the file could not be written (the old file, if any, is left as it was); true
    // with nothing written when there are no places.
    bool SaveToFile(const QString& inifile);

    // All places on a map copy whose top edge is latitude maxlat (the canvas draws on the map;
    // its transform is honoured). Nothing here throws; a failure ends the drawing quietly.
    // Only what can show is drawn: a label or symbol outside the canvas (or its clip), or hidden
    // under labels drawn after it, is left out; the picture is the same.
    void draw(QPainter* canvas, double maxlat);
    void draw(QImage& bm, double maxlat);
    // One symbol about (x, y), sized by the canvas's font; a symbol file that cannot be read (or
    // whose name would lead out of the symbol folder) gives the plain dot.
    void drawSymbol(QPainter* canvas, int x, int y, const QString& name);

    // The folder symbol files are read from: basedir + "data/symbols/".
    static QString symbolFolder();
    // The stored words of the label alignment codes ("left", "centre", "right"; "top", "centre",
    // "bottom").
    static QString hText(int code);
    static QString vText(int code);
    // A symbol file is named inside the symbol folder: a name that could lead out of it (a
    // separator, "..", a control character) or an empty one is refused.
    static bool safeSymbolFile(const QString& file);

private:
    std::unique_ptr<TlocationsHost> fownHost;
    TlocationsHost* fhost;

    struct Measure;
    void resetHome();
    void layout(QPainter* canvas, Tlocation& loc, TDateTime t, int L, Measure& m);
    void drawLabel(QPainter* canvas, Tlocation& loc, int dx, int L);
    QString flastFont;    // the font of the last drawing, and its stamp in the places' layouts
    int ffontStamp = 0;
    // False when a symbol file could not be drawn and no shape stands in for it.
    bool drawnSymbol(QPainter* canvas, int x, int y, const QString& name);
    bool drawFileSymbol(QPainter* canvas, int x, int y, const QString& file);
    bool drawShape(QPainter* canvas, int x, int y, const QString& name);
    void drawDot(QPainter* canvas, int x, int y, bool isHome);
};
