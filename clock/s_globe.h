#pragma once
// A small day/night globe seen from straight above home, set in a compass dial; the globe's
// rim is home's horizon, and the day's paths of the sun and the moon are drawn over it.
//
// The picture is built at twice the control's size in steps (0 the globe, 1..15 the rim
// brightening, 16 the dial and the sky) so that an owner can spread the work over several
// ticks; the year clock drives the same steps onto its own bitmap, without a parent. Bearings
// are degrees clockwise from north: on the dial, north is up and east to the right.
#include "types.h"
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QPainter;
class QPainterPath;
namespace i_LL {
class Tortho;
}

// Rows of a picture halved: each of the n pixels of out is the average of its 2 x 2 block of the
// two rows (2n pixels each), (sum + round) / 4 in each channel, and opaque.
void halvePixels(const quint32* row0, const quint32* row1, quint32* out, int n, quint32 round);

class TglobeDial : public QWidget {
public:
    explicit TglobeDial(QWidget* aowner = nullptr);
    ~TglobeDial() override;

    // Steps 0..16 at the control's size, then a repaint. A failure leaves the last complete
    // picture on screen.
    void redraw();
    // One drawing step into the picture: 0 the globe, 1..15 the rim brightening, 16 the dial.
    // Steps 1..15 need only the picture step 0 made; other steps do nothing. Nothing is drawn
    // without a clock state (sunBase) or for a size of 0.
    void doStep(int width, int height, int step);
    // The final copy (step 17), clipped to the circle inside the box.
    void doStep(QPainter* canvas, int x, int y, int width, int height, int step);
    // The picture as the steps so far made it (rim steps waiting are laid first).
    const QImage& picture();
    // Lets the picture the steps made go (the last complete one shown stays); step 0 makes a new one.
    void dropPicture();

    // One text the last dial step wrote: what it reads, the bearing it is centred on (degrees)
    // and the radius of the circle it follows (picture pixels).
    struct TglobeText {
        QString text;
        double bearing = 0;
        double radius = 0;
        double span = 0;                   // the arc it covers, degrees
    };
    const std::vector<TglobeText>& texts() const { return ftexts; }
    // Home's offset changed since the last redraw: the rise and set times shown are of the old one.
    bool offsetChanged() const;
    // The dial's radius in picture pixels (0.9 x the width given, times fit).
    double radius() const { return r; }
    // The share of the width the dial is drawn to. The moon's labels stand outside the dial's
    // ring and at the full width run past the picture's edge, so the control (redraw) draws just
    // small enough to keep them whole. The steps called directly (the year clock's centre, which
    // sizes its box by wordsReach instead) keep the full width.
    double fit = 1.0;
    static double controlFit();
    // How far out the dial's words reach, in dial radii: the moon's labels follow the circle of
    // 1.06 r, centred on their capitals, in the interface font at 0.075 r points (0.1 r pixels);
    // the farther of their ascent and descent beyond that circle.
    static double wordsReach();

    // The moon's phase in words: "New moon", "Full moon", or "Waxing moon"/"Waning moon" with the
    // percent lit. phase is the lit part of the disc in percent.
    static QString phaseText(double phase, bool waxing);

    double startx = 0, starty = 0, finishx = 0, finishy = 0;
    const QImage* mini = nullptr;          // the texture; not owned
    TColor backColour = -1;
    TColor moonfontcolour = 0x808080;
    TColor sunfontcolour = 0xFFFFFF;
    TColor dialcolour = -1;
    TColor lineColour = 0xFFFFFF;
    TColor redringcolour = 0x000080;
    TColor qiblahColour = 0x00FF00;
    std::function<void(bool left)> onMouseUp;
    std::function<void()> onClick;         // a left-button click

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Step 0.
    void drawGlobe(int width, int height);
    void drapeTexture(i_LL::Tortho& ortho);
    // Steps 1..15: each is noted, and the steps noted are laid in one pass over the picture
    // before it is next drawn on or read (layRim). With a reach (picture pixels from the centre)
    // only the pixels within it are laid, for a step that covers the rest.
    void brightenRim(int step);
    void layRim(int reach = -1);
    // Step 17's copy of a picture of twice the box's size.
    void layHalved(QPainter* canvas, int x, int y, int width, int height);
    // Step 16 and its parts.
    void drawDial(int width);
    void drawRings(QPainter& p);
    void drawTicks(QPainter& p);
    // What the fixed part of the dial (outside the globe: the back, the rings and the ticks)
    // depends on, and its pixels kept as runs of one colour.
    struct TdialKey {
        QSize size;
        double r = 0;
        int g = 0;
        TColor back = 0, base = 0, dial = 0, backColour = 0, redRing = 0, line = 0;
        bool operator==(const TdialKey&) const = default;
    };
    struct TdialRuns {
        static constexpr quint8 kPass = 255;   // a run of the globe's pixels, left as they are
        struct Run {
            quint16 length;
            quint8 colour;                     // into the palette, or kPass
        };
        TdialKey key;
        std::vector<QRgb> palette;
        std::vector<Run> runs;
        std::vector<int> rowStart;             // each row's first run; one more at the end
    };
    TdialKey dialKey(int g) const;
    void dialColours(QColor& disc, QColor& tick) const;
    void takeDialRuns(const QPainterPath& outside, const TdialKey& key);
    void layDial(QPainter& p);
    void moonLabels(QPainter& p, bool& found, TDateTime& rise, TDateTime& set);
    void sunLabels(QPainter& p, bool& found, TDateTime& rise, TDateTime& set);
    void bodyPath(QPainter& p, bool moon, bool found, TDateTime rise, TDateTime set);
    void drawQiblah(QPainter& p);
    // A label of the sun or the moon kind; hours 0 = no time. Sets fq. The text is shown as it
    // is: callers translate the fixed words it is made of (a computed text is never a term).
    void label(QPainter& p, const QString& text, bool moon, double hours, double bearing);
    void arcText(QPainter& p, const QString& s, double radius, double bearing, double gap, TColor colour);
    void setFontPoints(QPainter& p, double factor);
    void radial(QPainter& p, double bearing, double from, double to);
    QPoint at(double bearing, double distance) const;
    QPoint position(bool moon, TDateTime local, double& elevation, double& bearing);

    QImage bm;
    QImage fshown;                         // the last complete picture: what paintEvent shows
    std::vector<int> frim;                 // radii of the rim steps noted and not yet laid
    double r = 0;
    double offsetlong = 0;
    double meccax = 0, meccay = 0;

    // State of the dial step.
    int fcx = 0, fcy = 0;                  // the picture's centre
    int fq = 0;                            // inner radius of the labels' radial lines
    TColor fback = 0;                      // the dial's back colour
    TColor fline = 0;                      // colour of the labels' radial lines
    TColor ffont = 0;                      // colour of the labels' texts
    double fsunBearing = 0;                // the sun's bearing now
    std::vector<TglobeText> ftexts;
    static constexpr int kNoOffset = -100000;
    int fdrawnOffset = kNoOffset;          // home's offset (minutes) at the last redraw; kNoOffset before one
    TdialRuns fdial;                       // the fixed part of the last dial drawn
    int fdrapeRows = 90;                   // rows of the picture draped at a time (0: all)
    friend struct TglobeDialAccess;
};
