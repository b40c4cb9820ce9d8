#pragma once
// The year clock and the clock page.
//
// TfancyClock is a round dial of nine rings around a small globe: from the outside in the days of
// the year, the months, the zodiac, the moon's phases, the days of the month, the weekdays, the
// hours, the minutes and the seconds, each with its current cell highlighted. It is a plain
// object: it draws at twice its nominal width into its own bitmap and keeps a halved copy that
// its Draw routines lay onto a canvas. Angles are radians clockwise from 12 o'clock.
//
// TclockPage shows the year clock with home's name, time and date under it and, when the
// settings ask for it, the local times of the other places in one or two columns beside it.
#include "i_base.h"
#include "types.h"
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class QPainter;
class TglobeDial;
class Tlocations;
struct TfancyClockAccess;
struct TclockPageAccess;

// The ring kinds, numbered as the dial knows them.
enum TringKind {
    ringMonths = 1,
    ringMonthDays = 2,
    ringWeekdays = 3,
    ringHours = 4,
    ringMinutes = 5,
    ringSeconds = 6,
    ringMoon = 7,
    ringZodiac = 8,
    ringYearDays = 9,
};

// One cell of a ring: its span (end may be raised past 2 pi so that end > start) and its label.
struct TclockCell {
    double start = 0, end = 0;
    QString label;
};

// A ring as it is drawn: radii as fractions of the dial's radius, the current cell, the cells.
struct TclockRing {
    int kind = 0;
    double outer = 0, inner = 0;
    int current = 0;
    std::vector<TclockCell> cells;
};

// A season word of the days ring and the angle of the middle of its day.
struct TseasonLabel {
    QString text;
    double angle = 0;
};

class TfancyClock {
public:
    TfancyClock();
    virtual ~TfancyClock();
    TfancyClock(const TfancyClock&) = delete;
    TfancyClock& operator=(const TfancyClock&) = delete;

    int width() const { return fwidth / 2; }
    void setWidth(int value);                  // rebuilds
    // The globe's texture (not owned; the caller keeps it alive); rebuilds.
    void setImage(const QImage* value);
    TDateTime localtime() const { return ftime; }
    // The per-second update: the second cells, the minute rings each minute, everything each hour.
    void setLocaltime(TDateTime t);

    // Lays the dial at half size with its top left at (x, y) and remembers where: later
    // per-second updates copy their changed cells there. A canvas that draws on no image is not
    // remembered.
    void Draw(QPainter* canvas, int x, int y);
    // Lays the part box of the dial (dial pixels), halved, onto the remembered canvas.
    void Draw(QPainter* canvas, const QRect& box, int x, int y);
    // What the updates copied onto the remembered canvas since the last call (canvas pixels).
    QRect takeCanvasChanges();
    // The remembered canvas is no longer drawn on (the owner makes a new one, or moves the dial).
    void forgetCanvas();

    // The dial at full size (between rebuilds only its inner square, whose top left is
    // pictureOrigin), and halved as Draw lays it.
    const QImage& picture() const { return bm; }
    QPoint pictureOrigin() const { return forigin; }
    const QImage& halfPicture() const { return fhalf; }

    // The ring as the last rebuild (or per-minute update) drew it, from the current state.
    TclockRing ring(int kind) const;
    std::vector<TseasonLabel> seasonLabels() const;
    // The moon ring's current cell for a phase (percent lit): half the phase, counted back from
    // 100 while waxing, kept within the ring's 100 cells.
    static int moonCell(double phase, bool waxing);
    // Where the dial centre is, and a point at angle theta and distance d from it (dial pixels).
    QPointF at(double theta, double d) const;

    int daysInYear = 365;
    int dayofyear = 1;
    int weekofyear = 1;
    int eq1 = 0, sol1 = 0, eq2 = 0, sol2 = 0;
    int cnt = 0;
    int fx = 0, fy = 0;
    double r0 = 0, r1 = 0, r2 = 0, r3 = 0, r4 = 0, r5 = 0, r6 = 0;
    int hour = 0, minute = 0, second = 0, dayofweek = 0, day = 1, month = 1;
    int year = 2000;                           // of the time shown
    TNotifyEvent onWantGlobe;                  // not used by either program
    bool mycolours = true;

private:
    friend struct TfancyClockAccess;
    void rebuild();
    void globeStep(int step);
    void yearState();
    void drawRing(QPainter& p, int kind, double o, double i);
    void ringColours(int kind, TColor& H, TColor& F, TColor& P) const;
    void drawYearDays(QPainter& p, const TclockRing& ring, int q, int pi, TColor H, TColor F);
    void drawToday(QPainter& p, int q, int pi);
    void drawSeparator(QPainter& p, const TclockRing& ring, int k, int q, int pi, TColor P);
    void drawLabel(QPainter& p, const TclockRing& ring, int k, int q, int pi, TColor F);
    // The second cell k, highlighted or not; gives the box its number stands in.
    QRect secondCell(QPainter& p, int k, bool highlighted);
    void moonIcon(QPainter& p, int k, double theta, double distance, TColor H, bool highlighted);
    void setFontPoints(QPainter& p, double points);
    int moonCurrent() const;
    void halve(const QRect& box);              // refreshes fhalf from bm over box (dial pixels)
    void copyOut();                            // lays what halve refreshed onto the remembered canvas

    std::unique_ptr<TglobeDial> globe;
    QImage bm;                                 // the dial, or its inner square at forigin
    QImage fhalf;
    QImage* fcanvas = nullptr;                 // the image last drawn on; not owned
    QRect funlaid;                             // dial pixels halved and not yet laid on the canvas
    QRect fcanvasChanged;                      // canvas pixels laid since takeCanvasChanges
    int fwidth = 0;
    TDateTime ftime = 0;
    bool fbuilt = false;                       // bm holds a complete dial
    bool fglobeDue = false;                    // step 0 came: step 16 draws a new globe
    QPoint forigin;                            // dial pixel of bm's top left
    bool fkeepWhole = false;                   // a seam: the whole dial is kept, for comparison
    QRect dialRect() const { return QRect(0, 0, fwidth, fwidth); }
    QRect globeBox() const;                    // where the centre globe is laid, inside the seconds ring
    QRect innerBox() const;                    // what the seconds and minutes draw on, halve and lay
};

// Where the clock page puts things, for a page of W x H.
struct TclockPageLayout {
    int clockWidth = 0;        // the year clock's width (0: the page is too narrow to draw)
    QPoint clock;              // its top left
    int captionTop = 0;        // the first line of home's captions
    int rowsLeft = 0;          // rows of the first (left) column; the rest go to the right
    int spacingLeft = 0, spacingRight = 0;
    int columnLeft = 0, columnRight = 0;   // x of the left column (left-aligned) and right (right-aligned)
    // The top of entry i's name.
    int rowTop(int i) const;
    int firstTop = 0;
    double listPoints = 0;     // font of the list and of home's date line (points)
    double timePoints = 0;     // font of home's time and name (points)
    int lineGap = 0;           // from the first caption line's top to the second's
    int captionHeight = 0;     // from the first caption line's top to the second's foot
    int creditPoints = 0;      // the product line at the page's foot: its font (points)
    int creditTop = 0;         // and its top; home's captions end above it where it reaches under the clock
};
TclockPageLayout clockPageLayout(int W, int H, bool wideformat, bool withList, int entries);
// The page is wide (two columns, the clock centred) when it is more than 1.5 times as wide as high.
bool clockPageWide(int W, int H);
// Design pixels to page pixels: the captions' and the list's sizes follow the page's height.
double clockPageScale(int H);

// One line of the place list.
struct TclockEntry {
    TDateTime t = 0;
    QString name;              // the full name
    QString shown;             // what the list shows
    QString time;              // "time, weekday"
};

class TclockPage : public QWidget {
public:
    explicit TclockPage(QWidget* aowner);
    ~TclockPage() override;

    void reenter();                            // the page is shown or resized
    void leave();                              // another page is shown
    void doMoment(QObject* sender);            // once a second while shown

    // The other places, sorted by their local time, then by name ignoring case.
    std::vector<TclockEntry> entries() const;
    // How many places the list shows (all but home).
    int listed() const;
    // A place's name as the list shows it: after the first "|", round brackets taken off.
    static QString displayName(const QString& name);

    bool initialized = false;
    Tlocations* locations = nullptr;           // not owned
    QWidget* setupwin = nullptr;               // shown by a right click in saver or wall mode; not owned
    TfancyClock* fancy = nullptr;              // owned

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    friend struct TclockPageAccess;
    void Paint();
    void drawList(QPainter& p, int x, int top);

    // The minute of home time the list shows (whole minutes, not the minute of the hour: after a
    // jump of whole hours the minute's number is the same but the list's times and date are not).
    static constexpr qint64 kNoMinute = -1;
    qint64 listMinute() const { return fshownSecond < 0 ? kNoMinute : fshownSecond / 60; }
    bool listDue() const;                      // the list is shown and its minute has passed
    qint64 lastMin = kNoMinute;
    int lastX = 0;
    bool wideformat = false;
    qint64 fshownSecond = -1;                   // whole second of home time last handed to the clock
    QImage fbm;                                // the page as painted
    bool fdialLaid = false;                    // fbm holds the whole dial; the clock keeps it current
};
