#pragma once
// The world map page: the finished day/night map stretched to the page width with the sun and
// moon marks, the places and their times, the date strip above it and the bottom strip below
// it (analogue clock, time strip, astronomical panel, globe dial, news ticker). It owns the
// per-second schedule that spreads the map work over the minute.
#include "i_smoothscale.h"
#include "types.h"
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <utility>
#include <vector>

class Tlocations;
class Tanalogue;
class Tsplash;
class TrssStrip;
class TglobeDial;
class TtopStrip;
class TtimeStrip;
class TbottomStrip;
class TmapBox;
class QGlyphRun;
class QMouseEvent;
class QPainter;
class QScreen;
struct TsunMapAccess;

class TsunMap : public QWidget {
public:
    explicit TsunMap(QWidget* aowner);
    ~TsunMap() override;

    TColor colour() const { return fcolour; }
    void setColour(TColor value);          // also colours the strips, the panel and the clock
    TColor fontcolour() const { return ffontcolour; }

    void doSecond(QObject* sender);        // the work of the UTC second sunBase was last set to
    void Redraw();                         // rebuilds the page bitmap and paints it
    void RedrawAll();                      // Redraw, globe, clock hands, date strip
    void Reenter();                        // the page is shown
    void Leave();                          // another page is shown; lets the page's pictures go
    // Screen-saver or wall mode: left closes the program, another button shows setUpWin.
    // False (nothing done) in a normal window.
    bool click(bool left);

    QWidget* PaintBox1 = nullptr;          // the map surface
    bool initialized = false;              // the globe was drawn since the page was (re)entered
    QWidget* setUpWin = nullptr;           // shown by a right click in saver or wall mode; not owned
    Tlocations* locations = nullptr;       // sunBase's places; not owned
    TtopStrip* topStrip = nullptr;
    QImage mini;                           // 720 x 360 copy of the finished map: the globe's texture
    TbottomStrip* bottomStrip = nullptr;
    double minLat = -90, MaxLat = 90;
    bool centreOnHome = false;
    bool withTopStrip = true;
    // A window wider than 4:3: on a wide screen the page shows the wide band (72 N to 58 S, no
    // date strip).
    static bool wideWindow(QSize window);
    // The screen a window is on: the one under its middle, else the one the toolkit gives it.
    static QScreen* screenOf(const QWidget* window);
    // Laid out again as a resize lays it out, for the screen its window is on now and with the
    // strips' heights of the magnification of the moment (the window went to another screen);
    // the caller draws it again.
    void layOutAgain();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TmapBox;
    friend struct TsunMapAccess;
    void FrameResize();
    void setBand(bool wide);                   // the latitudes and the date strip of a mode
    bool wideScreen = false;                   // the window's screen is wider than 4:3 (sunBase's isWide at creation)
    QPointer<QScreen> fscreen;                 // the screen wideScreen is of
    void followScreen();                       // takes the shape of the screen the window is on now
    void PaintBox1Paint(QPainter& canvas);
    void PaintBox1MouseMove(int X, int Y);
    void PaintBox1MouseUp(Qt::MouseButton button);
    void PaintBox1MouseLeave();
    void drawPage(const QRect& box);           // the page bitmap for the map at box
    int centringShift(int W) const;            // the page's shift that puts home in the middle
    QRect mapBox() const;                      // where the map stands on the page at its size
    int placeAt(int X, int Y) const;           // index of the place under a paint-box point, or -1

    TColor fcolour = clBlack;
    TColor ffontcolour = clWhite;
    int offsetx = 0;
    int hitbox = -1;
    int lastx = 0;
    double flong = 0, flat = 0;
    QImage topbm;
    bool fplacesDrawn = false;                 // the places are on topbm (wide enough)
    double fredrawScale = 0;                   // font magnification the last redraw drew with
    bool fleft = false;                        // another page shows: nothing of topbm is held
    bool fmapMissing = false;                  // the last redraw had no map to draw (logged)
    std::pair<QSize, QRect> flaidOut;          // the page's size at the last layout and the map's place
    void letGo();                              // drops topbm and the finished map while left
};

// Date strip above the map: which day, and which half of it, each part of the world is in.
class TtopStrip : public QWidget {
public:
    explicit TtopStrip(QWidget* aowner);
    ~TtopStrip() override;
    void redraw();
    TsunMap* map = nullptr;
    TColor fontcolour = clWhite;

protected:
    bool event(QEvent* event) override;        // the rescale message: its height again
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend struct TsunMapAccess;
    struct Drawn { QString text; int x, w; };   // a text as drawn: its left end and width
    void drawHalf(QPainter& canvas, int x0, const QString& left, const QString& right, TColor fill);
    QImage bm;
    std::vector<Drawn> ftexts;                 // the texts of the last redraw and where they start
};

// Home's local date and time; sets the analogue clock.
class TtimeStrip : public QWidget {
public:
    explicit TtimeStrip(QWidget* aowner);
    ~TtimeStrip() override;
    void redraw();
    TsunMap* map = nullptr;

protected:
    bool event(QEvent* event) override;        // the rescale message: its height again
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend struct TsunMapAccess;               // the held-memory benchmark counts its pictures
    const QFont& fontOf(double points);
    QImage bm;
    QImage fprevious;                          // bm as the last redraw left it
    QImage fshown;                             // bm smoothed down to the strip's size
    TsmoothScale fscale;                       // from bm's size to the strip's
    // What bm holds: the line, and all else its pixels depend on; glyphs is empty when unknown.
    struct Line {
        QString text;
        QFont font;
        TColor back = 0, pen = 0;
        double width = 0;
        std::vector<QGlyphRun> glyphs;
    };
    Line fline;
    QFont ffont;                               // the last font made, of fface at fpoints
    QString fface;
    double fpoints = 0;
};

// Holds and lays out the clock, the time strip, the panel, the globe dial and the ticker.
class TbottomStrip : public QWidget {
public:
    explicit TbottomStrip(QWidget* aowner);
    ~TbottomStrip() override;
    TsunMap* map() const { return fmap; }
    void setMap(TsunMap* value);
    TtimeStrip* timeStrip() const { return timestrip; }
    int leastHeight() const;                   // the time strip, the smallest panel drawn and the ticker
    void layoutChildren();                     // at its size, and after its parts measured themselves again

    Tanalogue* clock = nullptr;
    Tsplash* splash = nullptr;
    TrssStrip* rss = nullptr;
    TglobeDial* globe = nullptr;
    bool withclock = true, withglobe = true;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TsunMap* fmap = nullptr;
    TtimeStrip* timestrip = nullptr;
};
