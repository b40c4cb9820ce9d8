#pragma once
// The panel of astronomical figures in the middle of the map page's bottom strip: UTC and
// Julian date, home and its position, sun and moon bearings, elevations, rise and set times,
// the moon's phase, and the distances to the sun and the moon with their rates.
#include "types.h"
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPainter;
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    friend struct TsplashAccess;

    bool tooSmall() const;
    void drawLines(QPainter& canvas, const QRect& R);
    void renewSunTimes(double moonElevation); // sunrise and sunset, when the day or home changed
    void renewMoonEvent(double elevation); // the next moonrise or moonset, when the moon crossed the horizon
    QString timeText(double hours) const;
    QString lengthText(double metres) const;
    QString rateText(double kmPerHour, const QString& from, const QString& toward) const;
    TDateTime homeTime(TDateTime utc) const;

    TsunMap* map = nullptr;
    QImage bm;
    QString furl;
    int lastday = 0, lastx = 0;
    bool moonUp = false;
    TDateTime moondt = 0;
    double lat = 0, flong = 0;
    double sunriseTime = 0, sunsetTime = 0;
    QStringList flines;                    // the lines as last drawn, top first
    double fsmall = 0, flarge = 0;         // their two font sizes (points) as last drawn
};
