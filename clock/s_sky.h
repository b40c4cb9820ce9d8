#pragma once
// The sky seen from home at the clock's moment: a perspective view from an eye a little above
// the ground, looking along a compass bearing and elevation. Day, twilight or night background by
// the sun's elevation, a grid of elevation circles and bearing lines, the ground with a compass
// rose lying on it, the astronomical layers, a caption and a credit line.
//
// World frame: x east, y north, z up, the ground z = 0; the sky is a sphere of radius 1000 about
// the origin; the eye stands 400 units behind the centre (opposite the view) and 100 up.
#include "i_Geom3D.h"
#include "types.h"

#include <QBrush>
#include <QImage>
#include <QLine>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

class QPainter;
class Tstretch;
class Tgradient;
class Tblend;
class Ttrans;
class TliteRead;

class Tsky {
public:
    Tsky();
    virtual ~Tsky();
    Tsky(const Tsky&) = delete;
    Tsky& operator=(const Tsky&) = delete;

    // The view bearing (degrees clockwise from north) and elevation (degrees up). Nothing drawn.
    void setView(double skyLong, double skyLat);
    // Paints the whole picture into canvas (made width x height when its size differs).
    void Draw(QImage& canvas, int width, int height);
    // The pixel of a sky direction; false (x, y untouched) when it is not in front of the image plane.
    bool project(double bearing, double elevation, int& x, int& y);
    // Image-plane point to pixel: xid, yid unrounded, x, y rounded (halves to even).
    void imageToPixel(double ix, double iy, int& x, int& y);

    // The point of the sky sphere in a direction (degrees).
    static void skyPoint(double bearing, double elevation, double& x, double& y, double& z);
    // Daylight level 0..100 for a sun elevation: 0 at eleDown and below, 100 at eleUp and above.
    double lightFor(double sunElevation) const;
    // The background for a sun elevation: night below eleDown, day above 0, twilight (the day
    // sky blended over the night sky at 2 x light percent) between, both ends included.
    enum TskyKind { skyNight, skyTwilight, skyDay };
    TskyKind backgroundFor(double sunElevation) const;
    // The caption's bearing text: the bearing rounded and brought into 0..359, with a degree sign.
    static QString bearingText(double bearing);
    // The credit line: the sources of the star data.
    static QString creditText();

    TTranslate3D tran;
    double xc = 0, yc = 0;          // the eye's x and y (its z is 100)
    double fl = 1.0;                // focal length
    double xid = 0, yid = 0;        // unrounded pixel of the last point projected as visible
    QRect viewbox;                  // (0, 0, width, height) of the last Draw
    int width = 0, height = 0;
    double light = 0;               // daylight level 0..100
    double timediff = 0;            // the computer's local time minus UTC, hours, at the last Draw
    matrixRec mx;                   // the view matrix
    QRect sunMoonBox;               // the sky page's orientation selector; written by the page
    double centreLong = 0, centreLat = 0;   // view bearing and elevation, degrees
    double eleUp = 4, eleDown = -4; // sun elevations of full daylight and of full night
    QImage starsbm;                 // the star field; loaded at first need
    QImage northBM;                 // the compass rose laid on the ground (one bit)
    QImage dayBm;                   // scratch for the twilight blend
    std::unique_ptr<Tstretch> stretch;
    std::unique_ptr<Tgradient> grad;
    std::unique_ptr<Tblend> blend;
    std::unique_ptr<Ttrans> shift;  // transform stack for rotated labels
    bool wantstarsbm = true;        // "want stars bitmap" is "yes"
    std::unique_ptr<TliteRead> stars, constellations, boundaries;

    bool starsLoaded() const { return fstarsTried; }
    // What the last Draw wrote where: the "Earth shadow" label (empty when not drawn), and the
    // notice of a view centred on a moon below the horizon (empty when there was none).
    QRect shadowLabel;
    QString moonNotice;
    // The sun's disc and its "Sun" (the box holds both), and the sunrise and sunset texts, as the
    // last Draw wrote them; empty when not drawn.
    struct TskyLabel {
        QString text;
        QRect box;
    };
    TskyLabel sunLabel, riseLabel, setLabel;
    // The hours written along today's sun path, as the last Draw wrote them.
    std::vector<TskyLabel> hourLabels;
    // The moon's disc and its "Moon"; the caption, the bearing line and the credit (the box of
    // all its lines) along the foot of the picture.
    TskyLabel moonLabel, captionLabel, bearingLabel, creditLabel;

private:
    // ---- background and frame (s_sky.cpp) ----
    void skyBackground(QImage& canvas);
    void dayPainter(QImage& canvas);
    void nightPainter(QImage& canvas);
    // The dome's triangles in drawing order, their corners' pixels and colours.
    struct TdomeTriangle {
        int x[3], y[3];
        TColor c[3];
    };
    std::vector<TdomeTriangle> domeTriangles();
    // The dome on white laid from the kept layer (false: not kept, for a picture that is not
    // 32-bit or a fill routine not the built-in one). The layer is kept with the triangles it was
    // shaded from; the next picture shades again only where colours changed.
    bool layDome(QImage& canvas);
    struct TdomeKept {
        QImage layer;               // the picture's top rows: all, or those above the ground's cover
        std::vector<TdomeTriangle> triangles;
    };
    std::unique_ptr<TdomeKept> fdome;
    // The star field on the rows above `rows` (from there down the picture is the ground's).
    void drawStarField(QPainter& canvas, int rows);
    int fstarBandRows = 90;         // rows of the picture the star field is laid in at a time (0: all)
    bool loadStarField();
    // Calls onTriangle with the two pixel triangles of every sky cell whose corners are all
    // visible and that touch the view box; the corners come with their bearings and elevations.
    template <typename F> void forEachSkyTriangle(double cell, F&& onTriangle);
    // What every pixel a direction projects to depends on: the view matrix, the focal length and
    // the picture's size. What is kept for a view is kept with these.
    struct TviewKey {
        matrixRec mx;
        double fl = 0;
        QSize size;
    };
    TviewKey viewKey() const;
    static bool sameView(const TviewKey& a, const TviewKey& b);
    // The row from which down the ground's fan covers the picture's whole width, for a view: the
    // dome there is drawn over before it is seen, so the kept layer stops above it.
    struct TgroundCover {
        TviewKey view;
        int top = 0;
    };
    std::unique_ptr<TgroundCover> fcover;
    int domeRows() const;
    // The cells' corners as projected; kept with the view and the cell they were projected for,
    // with the unrounded pixel of the last visible one (what projecting them leaves in xid, yid).
    struct TskyCorner {
        bool visible = false;
        int x = 0, y = 0;
    };
    struct TskyGrid {
        TviewKey view;
        double cell = 0;
        std::vector<TskyCorner> corners;
        bool anyVisible = false;
        double xid = 0, yid = 0;
    };
    TskyGrid fskyGrid;
    const std::vector<TskyCorner>& skyCorners(double cell, int cols, int rows);
    void drawGrid(QPainter& canvas, double step);
    // The grid on the picture: drawn, or on a 32-bit picture of a view already drawn, its pixels
    // written again. The dotted pen writes one plain colour, whatever lies beneath, and the view,
    // the picture's size and the step decide where; those are kept with the pixels.
    void layGrid(QImage& canvas, double step);
    struct TgridKept {
        TviewKey view;
        double step = 0;
        qsizetype bytesPerLine = 0;
        bool plain = false;             // every pixel the pen wrote has the one colour
        QRgb colour = 0;
        std::vector<quint32> pixels;    // offsets in the picture, in pixels
    };
    std::unique_ptr<TgridKept> fgrid;
    void drawGround(QImage& canvas, double fanStep);
    void drawRose(QImage& canvas);
    void layRose(QImage& canvas, QImage rose, const QRect& box);
    // The ground's fan and the rose's warp depend only on the view, the picture's size and the
    // ground's colours, not on the moment: each is kept with the very inputs it was drawn from
    // and drawn again only when they differ.
    struct TfanTriangle {
        int x0, y0, x1, y1, x2, y2;
        TColor centre, rim;
        bool operator==(const TfanTriangle&) const = default;
    };
    struct TroseCell {
        int s[6], t[12];            // source corners of both triangles, then their target corners
        bool operator==(const TroseCell&) const = default;
    };
    std::vector<TfanTriangle> ffan;
    QRect ffanBox;                  // the fan's pixels: fgroundLayer's place on the picture
    QImage fgroundLayer;            // the fan over transparency
    QImage::Format ffanFormat = QImage::Format_Invalid;
    struct TfanRun {                // a row's run of the fan's pixels, in fgroundLayer
        int y, x0, x1;
    };
    std::vector<TfanRun> ffanRuns;
    std::vector<TroseCell> frose;
    QRect froseBox;
    qint64 froseSource = 0;         // northBM's cache key
    QImage froseMask;               // the warped rose in froseBox, one bit (white: no rose)
    QImage::Format froseFormat = QImage::Format_Invalid;
    // The rose laid on the kept fan: where the rose is, the picture beneath is the fan's own
    // pixels, so the blend there gives what it gave before while the fan, the rose and the
    // daylight stay; elsewhere in the box it left the picture as it was. Dropped when the fan or
    // the rose is drawn again.
    struct TroseLaid {
        double light = 0;
        qsizetype bytesPerLine = 0;
        std::vector<quint32> pixels;    // offsets in the picture, in pixels
        std::vector<QRgb> colours;
    };
    std::unique_ptr<TroseLaid> froseLaid;
    void keepRoseLaid(const QImage& before, const QImage& canvas, const QRect& box);
    // The view the kept rose's cells were found for, and the unrounded pixel their last corner
    // left in xid and yid: the same view finds the same cells.
    struct TroseView {
        TviewKey view;
        double xid = 0, yid = 0;
    };
    std::unique_ptr<TroseView> froseView;
    // The rose of the kept one-bit warp on its box: its kept blended pixels, or blended afresh.
    void layKeptRose(QImage& canvas, const QRect& box);
    void buildNorthBM();
    void drawCaption(QImage& canvas);
    void drawMoonNotice(QImage& canvas);
    bool visibleGround(double x, double y, double z, double& px, double& py);

    // A polyline through visible points: a line from the previous point when that one was
    // visible, else a move; an invisible point breaks the line.
    void lineThrough(QPainter& canvas, bool visible, int x, int y);
    void breakLine() { fpenDown = false; }
    bool fpenDown = false;
    std::vector<QLine>* flinesInto = nullptr;   // when set, lineThrough gathers its lines there, undrawn
    QPoint fpenAt;

    // ---- astronomical layers (s_sky_overlays.cpp) ----
    // In their order: analemmas, month paths, solstices and equinox; then the sun, the shadow and the moon.
    void dayOverlays(QPainter& canvas);
    // In their order: boundaries and constellations, stars, galactic equator, ecliptic, planets;
    // then the sun, the shadow and the moon.
    void nightOverlays(QPainter& canvas);
    // A sampled sun: whether it is used (visible, or near enough the picture), and its pixel.
    struct TsunSample {
        bool used = false;
        int x = 0, y = 0;
    };
    // Today's sun path as sampled: rise and set, the central UTC hour, and the sun every quarter
    // hour twelve hours either side of it. Rise and set are home's date-times in the observer's
    // offset; each is written in the offset of its moment, worked out as it is drawn.
    struct TsunPath {
        bool riseAndSet = false;    // the sun rises and sets today
        TDateTime rise = 0, set = 0;
        double riseBearing = 0, setBearing = 0;
        int central = 0;
        std::vector<TsunSample> samples;
    };
    // The sampled suns of the day layers hold for the day: they depend on the view, the picture's
    // size, the observer's place, date and time zone and the computer's offset from UTC, not on
    // the moment. They are kept with those, with the unrounded pixel the sampling left in xid and
    // yid, and sampled again only when one changes.
    struct TdayKey {
        TviewKey view;
        double centreLong = 0, centreLat = 0;
        int year = 0, month = 0, day = 0;
        double lat = 0, lon = 0, timeZone = 0, timediff = 0;
    };
    struct TdaySamples {
        TdayKey key;
        std::vector<TsunSample> analemmas, monthPaths;
        TsunPath sunPath;
        bool projected = false;     // a sample was projected: xid and yid are what it left
        double xid = 0, yid = 0;
    };
    std::unique_ptr<TdaySamples> fdaySamples;
    static bool sameDay(const TdayKey& a, const TdayKey& b);
    // The day layers' samples, kept or sampled now; the observer and the sun are left as the
    // sampling leaves them.
    const TdaySamples& daySamples();
    void sampleAnalemmas(std::vector<TsunSample>& into);
    void drawAnalemmas(QPainter& canvas, const std::vector<TsunSample>& samples);
    // Month paths, solstices and equinox; sampling restores the observer's month, day and UTC hour.
    void sampleMonthPaths(std::vector<TsunSample>& into);
    void drawMonthPaths(QPainter& canvas, const std::vector<TsunSample>& samples);
    void sampleDayPath(std::vector<TsunSample>& into, int day, int month);
    // The segments lineThrough would draw through n samples, gathered in into for one call,
    // with the pen left where lineThrough leaves it.
    void linesThrough(std::vector<QLine>& into, const TsunSample* samples, int n);
    void drawDayPath(QPainter& canvas, const TsunSample* samples, int index, const QString& text, int percent,
                     bool below, TColor labelColour);
    // The sun's path of the day with hour marks, sunrise and sunset, then the sun itself.
    // Sampling puts the observer's UTC hour back; the sun stays at the last sample.
    void sampleSunPath(TsunPath& path);
    void drawSunPath(QPainter& canvas, const TsunPath& path);
    // The sun path's marks are smoothed over the pixels beneath them (Tos::Ellipse). Each is
    // kept as last drawn: its box, pen and brush, the pixels beneath and the pixels it left (of
    // the box's part on the picture); the same mark over the same pixels is laid from those.
    struct TmarkKept {
        QRect area;
        QPen pen;
        QBrush brush;
        QImage before, after;
    };
    std::vector<TmarkKept> fmarks;
    void drawMark(QPainter& canvas, size_t index, int x1, int y1, int x2, int y2);
    // A disc of radius 6 at the position and its name under it, in the canvas's font; empty
    // when the position is not in view.
    QRect discBox(QPainter& canvas, double bearing, double elevation, const QString& name);
    void drawSun(QPainter& canvas);
    void drawShadowAndMoon(QPainter& canvas);
    void drawConstellations(QPainter& canvas);
    void drawStars(QPainter& canvas);
    void drawGalacticEquator(QPainter& canvas);
    void drawEcliptic(QPainter& canvas);
    void drawPlanets(QPainter& canvas);
    void drawPlanet(QPainter& canvas, const QString& name, int stepDays, int steps);
    // Writes text along a polyline of pixel points at index (or at percent of its length) and empties points.
    void labelAlongLine(QPainter& canvas, Txyvalues& points, int index, const QString& text, int colour, int percent,
                        bool below);
    // The catalogue, read from the map database at the first night picture and kept (the
    // database does not change while the program runs). Positions are unit vectors of the
    // ecliptic frame: x to longitude 0, y to longitude 90, z to the north pole.
    struct TeclipticPoint {
        double x, y, z;
    };
    using TeclipticLine = std::vector<TeclipticPoint>;
    struct TcatalogueStar {
        TeclipticPoint at;
        int c;                      // the magnitude in tenths
    };
    struct TcatalogueRow {          // a row of "constellations": a name at a point, or figure lines
        QString name;
        TeclipticPoint at;
        std::vector<TeclipticLine> parts;
    };
    void loadCatalogue();
    static TeclipticPoint eclipticPoint(double lonDeg, double latDeg);
    // Ecliptic to horizon (east, north, up) for the observer now, as a rotation matrix.
    void eclipticMatrix(double m[3][3]);
    // The pixel of an ecliptic direction through that matrix; as project otherwise.
    bool projectEcliptic(const double m[3][3], const TeclipticPoint& p, int& x, int& y);
    void drawCatalogueLine(QPainter& canvas, const double m[3][3], const TeclipticLine& line);
    bool fcatalogueRead = false;
    std::vector<TcatalogueStar> fstars;
    std::vector<TcatalogueRow> fconstellations;
    std::vector<TeclipticLine> fboundaries;

    bool fstarsTried = false;       // the star field's load was attempted (never retried)

    friend struct TskyAccess;       // the held-memory benchmark counts the kept images; tests
};
