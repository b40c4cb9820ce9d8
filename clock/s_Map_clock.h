#pragma once
// The analogue clock at the left end of the map page's bottom strip: home's local time with
// the moon shaded to its phase in the dial's centre. The face is cached; each second only the
// hands are drawn over a copy of it. Everything is drawn at 2.4 times the control's size and
// scaled down into it, which smooths the edges; the scaled picture is kept, and each second only
// its pixels that read what the hands changed are scaled again.
#include "i_smoothscale.h"
#include "types.h"
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <vector>

class QPainter;
class TsunMap;

class Tanalogue : public QWidget {
public:
    explicit Tanalogue(QWidget* aowner);
    ~Tanalogue() override;

    TDateTime time() const { return ftime; }
    // Sets the hands and redraws them; the whole face when its captions no longer match the
    // clock state's home (a new home or zone, a new offset or daylight saving).
    void setTime(TDateTime t);
    void redrawface();                     // face, then hands
    void setMap(TsunMap* value) { map = value; }

    // Where the hands stand for the time last set, in degrees clockwise from 12 (0 <= a < 360).
    double hourAngle() const;
    double minuteAngle() const;
    double secondAngle() const;

    TColor backcolour = -1;                // inner dial; -1: the page colour darkened
    TColor dialcolour = -1;                // outer ring; -1: navy lightened
    TColor redringcolour = 0x000080;       // ring outlines (maroon)

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend struct TanalogueAccess;

    void redrawHands();
    // Pixels x0..x1 of bm's row y; where bm differs from what lies under the hands is kept as such runs.
    struct Run {
        int y, x0, x1;
    };
    // Where bm differs inside the boxes from what the hands are drawn over: the face, or with
    // withHour the face with the hour hand (fhourbm) inside its box.
    void differences(const QRect* boxes, int n, bool withHour, std::vector<Run>& out) const;
    // Calls f(from, x0, x1) for pixels x0..x1 of row y, in up to three pieces, with from at what
    // the hands are drawn over for pixel x0.
    template <class F>
    void overBase(int y, int x0, int x1, bool withHour, F&& f) const;
    // Scales again the pixels of shown whose source windows read any of the runs; returns the
    // box of shown they lie in. False when shown cannot be kept so (other sizes or formats).
    bool rescale(std::initializer_list<const std::vector<Run>*> changes, QRect& changed);
    bool tooSmall() const;
    TColor pageColour() const;
    void drawDial(QPainter& canvas);
    void drawMoon(QPainter& canvas);
    void shadeMoon(QImage& tile, const QPoint& origin, int radius);
    void drawNumerals(QPainter& canvas);
    void drawCaptions(QPainter& canvas);
    // Returns the box of bm the hand may cover.
    QRect drawHand(QPainter& canvas, double degrees, int widthParameter, int knobParameter, TColor colour,
                   double length, bool second);
    const QImage& moonPicture();

    TsunMap* map = nullptr;
    TDateTime ftime = 0;
    double hour = 0, min = 0, r = 0;
    int sec = 0, cx = 0, cy = 0;
    QImage bm, facebm;
    QImage shown;                          // bm scaled into the control: what paintEvent draws
    QRect fhands;                          // where bm differs from facebm (the hands); empty: anywhere
    std::vector<Run> fruns;                // where bm differs from the face with the hour hand
    QImage fhourbm;                        // the face with the hour hand, in fhourBox; null: none kept
    QRect fhourBox;
    double fhourAt = 0;                    // the hour fhourbm shows
    std::vector<Run> fhourRuns;            // where fhourbm differs from the face
    TsmoothScale fscale;                   // bm's size to shown's, for scaling the hands' part again
    std::vector<std::vector<std::pair<int, int>>> frows;   // per row of shown: its columns to scale again
    QImage fmoon;                          // the decoded moon picture, read once per map database
    QString fmoonSource;                   // the database it was read from
    bool fmoonRead = false;
    QString fupper, flower;                // the captions as last drawn
    QString captionKey() const;
    // What the face is drawn from besides the moon's shading, and the day (the shading is
    // renewed daily: it moves with every computation of the moon, too often to follow).
    struct FaceKey {
        QString captions;                  // captionKey
        TColor page = 0, back = 0, dial = 0, ring = 0, font = 0;
        QString face;
        int dpi = 0;
        QString moonSource;
        int day = 0;
        bool operator==(const FaceKey&) const = default;
    };
    FaceKey faceKey() const;
    FaceKey fface;                         // what the face was last drawn from
};

// The clock state's rule for home's zone: an id the zone list holds (or "UTC") is shown by its
// own zone name and rules; any other id by the computer's own zone, whose offset the clock state
// then gives the observer and the home offset. Needs sunBase.
bool homeZoneListed();

// The caption above the dial: the zone name for the zone id "UTC"; otherwise the offset from GMT
// as "GMT+5:30" (sign "-" only for a negative offset, minutes always two digits), followed by
// " (" + daylightNote + ")" when daylightNote is not empty.
QString zoneOffsetCaption(const QString& zoneId, const QString& zoneName, int offsetMinutes,
                          const QString& daylightNote);
// The caption below the dial: place + "  -  " + zone name; the zone name alone when the whole is
// wider than maxWidth by widthOf.
QString placeZoneCaption(const QString& place, const QString& zoneName, int maxWidth,
                         const std::function<int(const QString&)>& widthOf);
