#pragma once
// The clock's central state: folders and databases, the settings, the home zone and the
// current UTC time with the observer and the sun-and-moon calculator, and the day/night map
// composed in three stages (month image and clouds; grid and zone tint; moonlight, twilight and
// night through the day masks). One instance per process, in the global sunBase.
#include "i_base.h"
#include "types.h"
#include "zones.h"
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>

class QObject;
class QPainter;
class QTimer;
class TliteDB;
class TliteRead;
class TliteIni;
class Tlingua;
class Tobserver;
class Tsun;
class Tblend;
class Tlocations;     // the places; made and freed in s_base_places.cpp
class TcloudThread;   // the cloud download; started and ended in s_base_cloud.cpp

class TsunBase {
public:
    TsunBase();
    virtual ~TsunBase();
    TsunBase(const TsunBase&) = delete;
    TsunBase& operator=(const TsunBase&) = delete;

    // ---- state shared with the pages ----
    TcloudThread* cloudThread = nullptr;   // the running cloud download, nullptr when none
    bool initialized = false;              // sun, moon, month images and masks done since the last fixedTime write
    bool cloudsInitialized = false;        // a cloud download has finished once in this run
    bool seasons = false;                  // the map database has a day image for the current month
    TliteDB* tzDb = nullptr;               // "timezones.db", nullptr when absent
    TliteRead* maps = nullptr;             // table "map" of the map database
    TliteRead* zones = nullptr;            // table "zones", with ROWIDs
    TliteIni* shadowIni = nullptr;         // table "maps" of the user database: the mask cache
    TColor miniclockcolour = RGB(2, 5, 148);

    QString data() const { return fdata; }
    void setData(const QString& path);     // opens everything and reads the settings
    QString place() const { return fplace; }   // place of the zone found by the last look-up at a point
    QString homeTZid() const { return ftzid; }
    void setHomeTZid(const QString& id);
    QString homePlace;                     // name of the home place; empty for none
    QString homeTZname = QStringLiteral("GMT Standard Time");
    QString RSSurl;                        // the news feed; read only with "with rss" on
    static QString defaultRSSurl();        // "rss url" when the settings hold none
    QString fcloudfile;                    // per-user folder + "clouds.bmp"

    TDateTime GMTdt() const { return fgmtDt; }
    SYSTEMTIME gmt() const { return fgmt; }
    void setGmt(const SYSTEMTIME& t);      // drives the clock: call once a tick with the UTC time
    TDateTime fixedTime() const { return ffixedTime; }
    void setFixedTime(TDateTime t);        // 0 = now

    int fmonth = 0;                        // month of the loaded images
    void setMonth(int m);                  // reads the month's day image when m changes
    int daymemMonth = 0;                   // month key the cloud layer was last read for

    QImage daybm, hitbm;                   // day map being composed, zone hit bitmap (see hitBitmap)
    // The zone hit bitmap, made (or read from its cache) at its first use rather than at the start:
    // the first background does not wait for it.
    const QImage& hitBitmap();
    bool isWall() const { return fisWall; }
    void setIsWall(bool v) { fisWall = v; }
    QImage fsunBM, fmoonBM, fmono;         // day masks of sun and moon (centred on 0 E), sun's mask shifted
    QImage fup;                            // sun's or moon's mask, shifted
    QImage tzBm;                           // zone tint (made on first use)
    QImage miniclock, miniface, minimono, minimini;   // mini-clock drawing (made on first use)

    int homeTZdiff() const { return ftzdiff; }          // minutes ahead of UTC
    double homeTZdiffDT() const { return ftzdiffDT; }   // the same in days
    double homeLong() const { return fhomeLong; }
    void setHomeLong(double v);
    double homeLat() const { return fhomeLat; }
    void setHomeLat(double v);
    double sunLat() const { return fsunLat; }
    void setSunLat(double v);              // rebuilds the sun's mask when the half degree changes
    double moonLat() const { return fmoonLat; }
    void setMoonLat(double v);
    double fsunLat2 = -100, fmoonLat2 = -100;   // last rounded declinations (-100: none)
    double sunLong() const { return fsunLong; }   // sub-solar longitude, not wrapped
    double moonLong() const { return fmoonLong; }
    Tlocations* locations() const { return flocations; }

    TNotifyEvent onCloudUpdate;            // after a new cloud layer is in
    int preparedStep = 0;                  // last finished map stage 0..3 (or kMapReleased); set 0 to force a rebuild
    bool locationChanged = false;
    bool wantclouds = false;
    TidStrings tzdiff;                     // zone id -> minutes ahead of UTC ("UTC" last)

    TliteDB* userDB = nullptr;
    // What opening "user.db" and "words.db" found wrong and did about it; empty: all well.
    QString userDataNotice;
    // Set by the program: says notice and starts the program again; false when the new copy
    // could not be started (the program said so), and then a later change tries again. Called
    // from the event loop once "user.db" or "words.db", held by another program when the run
    // began (which then went on with defaults), is free: found so by a look every few seconds,
    // or at a write; that write and any before the program starts again are refused. Called
    // only once set: a program sets it when its start is done.
    std::function<bool(const QString& notice)> onHeldFileFree;
    Tobserver* ob = nullptr;               // the observer at home
    Tsun* sun = nullptr;
    TliteDB* db = nullptr;                 // the map database
    TliteIni* ini = nullptr;               // the settings
    QByteArray* daymem = nullptr;          // set while the cloud layer read for the month holds; freeing it reads it again
    Tlingua* lingua = nullptr;
    Tblend* b = nullptr;
    bool useFixedTime = false;
    int resolution = 1920;                 // width of the cloud layer
    int MonitorUsed = 0;
    int TZopacity = 0;                     // percent of the zone tint; 0 = none
    int LLintensity = 22;                  // percent of the grid lines
    bool isWide = false;
    bool useMiles = false, use24 = false, multiMonitor = false, locationsOnClock = true, withRSS = false,
         justMap = false, showQiblah = true, showSunAndMoon = true, showLatLong = true, symbolsEnabled = false,
         refreshZones = false, rotateDisplay = false, quitOnMove = false, showZodiac = false;
    int rotateInterval = 1;
    TColor backcolour = clBlack, fontcolour = clWhite;
    int nightBackgroundIntensity = 100, mapFontPercent = 100, saverChoice = 0;
    TColor basecolour = RGB(0, 0, 128);
    int skyOption = -1;

    // ---- times and zones ----
    TDateTime LocalTime(const QString& id) const;   // now in a zone; UTC for an unknown id
    TDateTime LocalTime(double lon, double lat);    // now at a point, through the zone hit bitmap; sets place
    // The zone id at a point, through the zone hit bitmap; "UTC" where the point lies in no zone,
    // as its local time is then UTC's. Sets place.
    QString zoneAt(double lon, double lat);
    void computeZoneOffsets();
    static QString SkyOptionName(int option);
    TColor backFontcolour() const;

    // ---- the day/night map ----
    void prepareMap1();                    // month image with clouds
    void prepareMap2();                    // grid lines and zone tint
    void prepareMap3();                    // moonlight, twilight and night
    const QImage& finished();              // runs what is missing; the finished map
    // Gives the finished map's pixels back once it has been used: the map becomes the month image
    // the next one starts from (its width stays for the masks), and finished() makes it again.
    void releaseFinished();
    // Lets the finished map's pixels go while no page shows it (the map page was left): entering
    // the page makes a new map anyway. A map under a zone tint is kept, as the tint is made from
    // its pixels, and so is a map whose stages are under way. False when the map is kept.
    bool releaseMap();
    bool mapReleased() const { return preparedStep == kMapReleased; }
    static constexpr int kMapReleased = -1;   // preparedStep after releaseMap
    // Lets the finished map's pixels go once the minute's page is drawn from it (the page keeps
    // its own picture): what the map was made from is kept, and finished() makes the same map
    // again for a redraw within the minute (a click, a place edited). A map under a zone tint
    // (the tint is made from its pixels), one drawn on since its stages, or one whose stages are
    // under way is kept. False when the map is kept.
    bool letGoFinished();
    bool finishedLetGo() const { return preparedStep == kMapLetGo; }
    static constexpr int kMapLetGo = -2;      // preparedStep after letGoFinished
    const QImage& sunBM();                 // the sun's mask at its longitude (fmono)
    const QImage& moonBM();                // sun's or moon's up (fup)
    // Pixel of a point on a copy of the map of any size whose top edge is latitude maxLat.
    static void getxy(const QImage& bm, double maxLat, int& xi, int& yi, double lon, double lat);
    void drawSun(QImage& bm, double maxLat);
    void drawMoon(QImage& bm, double maxLat);
    void doclocks(QImage& bm, int h);      // the mini clocks along a line near h

    // ---- the cloud layer ----
    void getcloudfile(QObject* sender);    // the check; nullptr is the per-minute call
    long cloudTimeoutMs = 300000;          // longest a cloud download may take

private:
    friend struct TsunBaseAccess;

    // Seams of the places and the cloud layer.
    void createLocations();
    void freeLocations();
    void endCloudThread();
    friend class TcloudThread;
    void cloudDone(TcloudThread* thread);
    bool cloudIsFresh();                   // "clouds.bmp" is at most 0.15 day old by "cloud time"
    bool fcloudChecks = false;             // the per-minute cloud checks act (the first check has run)
    bool fcloudFailReported = false;       // a failed completion was reported; none more until one succeeds

    void openData();
    void openUserData();
    void readSettings();
    void writeBackup();
    // The connections' onFreed (changeRefused) and the look at the held files: d is free.
    bool heldFileFree(TliteDB* d, bool changeRefused);
    void watchHeldFiles();   // looks at the held files every few seconds until one is free
    void lookAtHeldFiles();
    void takeUpHeldFile();   // onHeldFileFree, once a held file was found free
    bool readZoneOffsets();   // true when an offset changed
    void updateHomeOffset();
    int offsetOf(const QString& id, bool& found) const;

    // map composition
    void terminatorMask(QImage& mask, double d);
    void keepMask(const QString& key, const QImage& mask);
    QString maskKey(int width, double d) const;
    void ensureMask(QImage& mask, double lat2);
    void buildZoneHitmap();
    QByteArray zonesSignature();
    void buildZoneTint();
    void readClouds();    // the cloud file's values into fclouds; null when there are none
    bool loadMapImage(const QString& key, QImage& bm);   // false (said in the log) when unreadable
    // Month key k's day image, else the last one read; null for none. read: the key it is of.
    QImage readDayImage(int k, int* read = nullptr);
    // Lays the night image over the map where the sun is down (and moonlight where up is set).
    void layNight(const QImage& nightbm, const QImage& lit, const QImage* up, double moonPercent);
    void remakeFinished();        // the let-go map again, from fmoment
    void drawMark(QImage& bm, double maxLat, double lon, double lat, TColor colour, const QString& word);
    void drawMiniFace(int p);
    void drawMiniHands(double hours, int p);

    QString fdata;
    QString fplace;
    // Zone rows by hit colour: the zones table never changes while it is open, and many places
    // without a zone of their own each ask once a minute.
    struct ZoneRow {
        QString place, name;
    };
    QHash<TColor, ZoneRow> zoneRows;
    QString ftzid = QStringLiteral("GBR");
    SYSTEMTIME fgmt;
    TDateTime fgmtDt = 0;
    TDateTime ffixedTime = 0;
    bool fisWall = false;
    int ftzdiff = 0;
    double ftzdiffDT = 0;
    double fhomeLong = 0, fhomeLat = 52;
    double fsunLat = 0, fmoonLat = 0;
    double fsunLong = 0, fmoonLong = 0;
    Tlocations* flocations = nullptr;
    bool fmapWritable = false;             // the map database takes the zone bitmap cache
    QString fheldFreeFile;                 // the held file found free; empty: none yet
    bool fchangeRefused = false;           // a change was refused since
    bool fheldFreeSaid = false;            // onHeldFileFree was called (and did not fail)
    bool fheldFreeFailed = false;          // its last call could not start the program again
    TliteDB* fwordsDB = nullptr;           // the words' connection (the translations own it)
    std::unique_ptr<QTimer> fheldPoll;     // the look at the held files
    bool fplacesMade = false;              // this run made the places table (empty or the shipped ones)
    bool fbackupRefused = false;           // the backup's name is a folder or the settings' own file
    std::shared_ptr<int> falive = std::make_shared<int>();   // expires with the state: for calls queued
    bool fmaskRefused = false;             // the user database refused a mask: none kept till the folder changes
    bool fmaskFolderWritable = false;      // whether the user's folder took writes, as far as the system said, then
    bool fhitbmMade = false;               // hitbm is the bitmap of the zones now open
    qint64 fzoneMinute = -1;               // UTC minute of the last zone-offset computation
    int fminiP = 0;                        // size unit of the mini clocks, fixed at first use for a screen's shape
    bool fminiWide = false;                // the shape (isWide) the mini clocks were made for
    // The map's pixels are 32 bit from decoding on. Between minutes only the finished map is held:
    // each map reads its month's day image, and stage 3 the night image, from the database.
    QImage fdayBase;                       // a day image read ahead for the next stage 1; null once taken
    int fdayBaseMonth = 0;                 // its month key
    int fdayGoodMonth = 0;                 // month key of the last day image read; 0 for none
    int fdayBadMonth = 0;                  // month key whose image could not be read this month; 0 for none
    int fdayBaseRead = 0;                  // month key fdayBase's pixels are of (a fall-back month's, when its own was unreadable)
    QImage fclouds;                        // the cloud layer as an 8-bit plane (see sunmap::cloudValues); null for none
    // What the map of the last stages was made from, taken as each stage ran: enough to make the
    // same pixels again after letGoFinished, though the clock has moved on since (the sun and
    // moon at second 33, the month, settings changed without a new map).
    struct TmapMoment {
        int dayRead = 0;                   // month key of the day image read; 0 for none
        qint64 clouds = 0;                 // cacheKey of the cloud plane laid on it; 0 for none
        bool grid = false;                 // grid lines laid, at gridPercent
        int gridPercent = 0;
        bool tint = false;                 // a zone tint laid: such a map is never let go
        bool night = false;                // the night image laid, through the masks below
        double sunLat2 = -100, sunLong = 0, moonLat2 = -100, moonLong = 0;
        bool up = false;                   // moonlight laid (sun and moon shown)
        double moonPercent = 0;
        qint64 made = 0;                   // cacheKey of the finished map; another key: drawn on since
    };
    TmapMoment fmoment;
    // The finished map was let go and fmoment makes it again: until the next stage 1 the map's
    // pixels are those (a zone tint switched on meanwhile is made from them).
    bool fletGo = false;
    struct Tshifted {                      // what a shifted mask was made from, and its own key then
        qint64 mask = 0, moon = 0;
        int shift = -1, moonShift = -1;
        qint64 made = 0;
        bool operator==(const Tshifted&) const = default;
    };
    Tshifted fmonoOf, fupOf;
    QImage fminis[7];                      // the mini clocks as last drawn, west to east
    double fminiHours[7] = {};             // the hours each shows
    TColor fminiColour = clBlack;          // in the colour they were drawn in
};

// Globals of the clock state.
extern TsunBase* sunBase;
extern QString baseFolder;     // installation folder, with "/"; Tos::basedir when empty
extern QString productName;    // names the backup database
extern int dataVariant;        // picks the map database (Quorvel 2, Vantrel 0)
extern bool isSaver;           // running as the screen saver

// The map database file of a data variant, and the width of the cloud layer that goes with it.
QString mapDatabaseName(int variant, const QString& resourceFolder);
int variantResolution(int variant);

// The range of the map font size slider (percent). A stored "map font percent" is held to it
// when read: the value is free text in the settings, and labels grow with it.
constexpr int mapFontPercentMin = 100;
constexpr int mapFontPercentMax = 160;
int clampMapFontPercent(int percent);

// Frees sunBase (the unit's end); safe to call more than once.
void finalizeSunBase();

// What a program says when its new copy could not be started (why: the system's reason, may be
// empty): it goes on as it is.
QString restartFailedNotice(const QString& why);

// A cloud download abandoned at the end is still running. Its TLS and curl state must not be
// torn down under it, so the program then ends without static teardown.
bool cloudDownloadRunning();
