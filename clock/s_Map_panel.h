#pragma once
// The panel of astronomical figures in the middle of the map page's bottom strip: UTC and
// Julian date, home and its position, sun and moon bearings, elevations, rise and set times,
// the moon's phase, and the distances to the sun and the moon with their rates.
#include "types.h"
#include <QImage>
#include <QString>
#include <QStringList>
#include <QFont>
#include <QRect>
#include <QWidget>
#include <vector>

class QPainter;
class QRegion;
class TsunMap;

class Tsplash : public QWidget {
public:
    explicit Tsplash(QWidget* aowner);
    ~Tsplash() override;

    void redraw();
    QString url() const { return furl; }
    void setUrl(const QString& value);
    void setMap(TsunMap* value) { map = value; }
    // The font sizes (points) of the ordinary and the larger lines as last drawn.
    double smallFont() const { return fsmall; }
    double largeFont() const { return flarge; }
    const QStringList& lines() const { return flines; }   // as last drawn, top first
    // The maker's web site: the address a new panel opens, until the setting "url" gives another.
    static QString defaultUrl();
    static constexpr int minSize = 100;    // a smaller panel is neither sized nor drawn
    // The least height at which the lines, at the interface font, stand apart.
    int leastHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    friend struct TsplashAccess;

    // One line of the panel: its text, dim or main colour, the larger font, the step to the next.
    struct Line {
        QString text;
        bool dim, large;
        int step;
    };
    // What every line's pixels depend on besides its own text; while it stays the same, a line
    // whose text did not change keeps its pixels.
    struct Look {
        QSize size;
        TColor back = 0, main = 0, dim = 0;
        QString face;
        double small = 0, large = 0;
        bool opaque = false;
        std::vector<int> tops;             // each line's top
        bool operator==(const Look&) const = default;
    };
    struct Drawn {
        QString text;
        QRect box;                         // where its ink may lie
    };

    bool tooSmall() const;
    std::vector<Line> panelLines();
    QRegion drawLines(const QRect& R);     // the part of bm it changed
    const QFont& fontOf(double points);
    int widthAt(QPainter& canvas, size_t index, const Line& line, double points);
    // A font's ink over some characters, above and below the baseline, and its capitals' height.
    struct Ink { QString chars; QFont font; double above = 0, below = 0, cap = 0; };
    const Ink& inkOf(QPainter& canvas, const QString& chars, double points);
    // The factor (at most 1) by which both fonts shrink for every line to clear the next and to
    // stay inside the panel's height B, from their sizes now.
    double heightFit(QPainter& canvas, const std::vector<Line>& lines, const std::vector<int>& tops, int B,
                     double small, double large);
    void renewSunTimes(double moonElevation); // sunrise and sunset, when the day, home or its offset changed
    void scanSunDay();                     // the day's crossings of the horizon, where the search from noon finds none
    QString sunTimesText() const;          // the sunrise and sunset line
    void renewMoonEvent(double elevation); // the next moonrise or moonset, when the moon crossed the horizon
    QString timeText(double hours) const;
    QString lengthText(double metres) const;
    QString rateText(double kmPerHour, const QString& from, const QString& toward) const;

    TsunMap* map = nullptr;
    QImage bm;
    QString furl;
    int lastday = 0, lastx = 0;
    bool moonUp = false;
    TDateTime moondt = 0;
    double lat = 0, flong = 0;
    double sunriseTime = 0, sunsetTime = 0;
    bool fsunKnown = false;                // sunrise and sunset computed for lastday, lat, flong and foffset
    int foffset = 0;                       // home's offset (minutes) they were computed with
    bool friseFound = false, fsetFound = false;   // the day has a sunrise, a sunset
    bool fupAtStart = false;               // the sun was up at the day's start (a day with neither: up all day)
    QStringList flines;                    // the lines as last drawn, top first
    double fsmall = 0, flarge = 0;         // their two font sizes (points) as last drawn

    // Kept from second to second: the fonts made, each line's width at the unfitted size, and
    // the lines on bm with their look (invalid after a resize).
    struct Made { QString face; double points; QFont font; };
    std::vector<Made> ffonts;
    struct Measured { QString text; QFont font; int width = 0; };
    std::vector<Measured> fmeasured;
    std::vector<Ink> finks;
    Look flook;
    std::vector<Drawn> fdrawn;
};
